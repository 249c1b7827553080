// Dialogs and messages framed, titled and centred by the station where no window
// manager does it, the window under a modal one dimmed, and the focused control
// outlined: real widgets drawn offscreen and read back pixel by pixel.
#include "TestEnv.h"
#include "Xvfb.h"

#include "base/uPrompts.h"
#include "base/uWindowFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {
using namespace WindowLook;

// What the screen shows of the widget: its window's backing store once the updates
// asked for are painted (a fresh grab() would paint what the screen may not show).
QImage picture(QWidget* w) {
    // WaitFor is given a predicate that is always false, so the call is a fixed 30 ms spin of the
    // event loop and its result is ignored. The spin lets repaints already requested reach the
    // window's backing store before the screen is grabbed.
    WaitFor([] { return false; }, std::chrono::milliseconds(30));
    QWidget* window = w->window();
    // The whole top-level window is grabbed from its screen and converted to RGB32, so pixel()
    // returns plain QRgb values that compare equal to the frame constants whatever format the
    // screen uses.
    const QImage all =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // The widget's origin is mapped into window coordinates and only that rectangle is copied, so
    // callers index pixels from the widget's own top-left corner. For a top-level widget the
    // rectangle is the whole window.
    return all.copy(QRect(w->mapTo(window, QPoint()), w->size()));
}

// Colours are compared as "#rrggbb" strings so that a failing expectation prints readable colours.
// QColor built from a QRgb drops its alpha, so only RGB takes part in the comparison.
std::string hex(QRgb c) {
    return QColor(c).name().toStdString();
}

// The columns of the title bar that hold anything but its background: the title's ink.
std::pair<int, int> inkColumns(const QImage& img, const QRect& bar, QRgb background) {
    // Both ends stay -1 when no column holds ink, and callers check left before using the width.
    // Example: ink in columns 10..40 gives {10, 40}, a width of 31.
    int left = -1, right = -1;
    // The scan goes column by column from left to right. The first pixel in a column that differs
    // from the background ends that column's scan, so left is the first inked column and right
    // keeps moving to the last one.
    for (int x = bar.left(); x <= bar.right(); ++x)
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            if (img.pixel(x, y) != background) {
                if (left < 0) left = x;
                right = x;
                break;
            }
    return {left, right};
}

QRect titleBarRect(const QWidget* w) {
    // The bar begins inside the frame at (kFrameWidth, kFrameWidth) and spans the width between
    // the two side frames. Its height is whatever TWindowFrames::TitleHeight gives for that
    // widget.
    return QRect(kFrameWidth, kFrameWidth, w->width() - 2 * kFrameWidth, TWindowFrames::TitleHeight(w));
}

// A form as the station builds them: a layout of a caption, an entry and OK.
std::unique_ptr<QDialog> form(const QString& title, QWidget* parent = nullptr) {
    // The caller owns the dialog through the unique_ptr, and the label, entry and button are its
    // Qt children, so they are destroyed with it.
    auto d = std::make_unique<QDialog>(parent);
    d->setWindowTitle(title);
    auto* lay = new QVBoxLayout(d.get());
    lay->addWidget(new QLabel(QStringLiteral("Product Code"), d.get()));
    lay->addWidget(new QLineEdit(d.get()));
    auto* ok = new QPushButton(QStringLiteral("OK"), d.get());
    // The object name lets the dimming test find this button with findChild.
    ok->setObjectName(QStringLiteral("cmdOK"));
    lay->addWidget(ok);
    return d;
}

std::unique_ptr<QMessageBox> message(const QString& title, QWidget* parent = nullptr) {
    // A QMessageBox is a QDialog, so the centring test can hold the result in a
    // unique_ptr<QDialog>.
    return std::make_unique<QMessageBox>(QMessageBox::Warning, title,
                                         QStringLiteral("Please CONDUCT Line Clearance before you go on."),
                                         QMessageBox::Ok, parent);
}

class WindowFrames : public ::testing::Test {
protected:
    void SetUp() override {
        // The override variable is cleared before Install, so the drawer is chosen from the
        // display alone. Offscreen there is no window manager, and the first test asserts that
        // this gives Station.
        qunsetenv("VORN_FRAMES");
        // The main window: frameless over the whole screen, as the station's.
        main.setWindowFlag(Qt::FramelessWindowHint);
        // The main window covers the whole screen. The centring test expects dialogs created
        // without a parent to centre on this window's centre.
        main.setGeometry(main.screen()->geometry());
        main.show();
        SetPromptParent(&main);
        // The instance returned by Install is kept for the tests. TearDown instead deletes
        // whatever TWindowFrames::Installed() returns, which also reaches the instances the focus
        // and window-manager tests install again.
        frames = TWindowFrames::Install();
    }
    void TearDown() override {
        // The prompt parent is reset before the fixture's main window is destroyed, so no prompt
        // is left pointing at it.
        SetPromptParent(nullptr);
        delete TWindowFrames::Installed();
        qunsetenv("VORN_FRAMES");
    }
    // Shown, and its frame placed once the event loop has run.
    static bool shown(QWidget* w) {
        w->show();
        // The exposure result is taken before the extra 30 ms spin but returned after it, so the
        // frame's placement events are handled before the caller looks at geometry.
        const bool exposed = QTest::qWaitForWindowExposed(w);
        WaitFor([] { return false; }, std::chrono::milliseconds(30));
        return exposed;
    }

    // main is held by value, so it is built before SetUp and destroyed only after TearDown has
    // run.
    QWidget main;
    TWindowFrames* frames = nullptr;
};
} // namespace

TEST_F(WindowFrames, AMessageBoxAndAFormGetAFrameAndTheirTitleOverTheirContents) {
    // Every pixel check below assumes the station paints the frames. Without a window manager
    // offscreen that must be the case, so the test stops here if it is not.
    ASSERT_EQ(frames->Drawer(), TFrameDrawer::Station) << "offscreen: no window manager";
    const struct {
        const char* what;
        // The message() lambda returns a unique_ptr<QMessageBox>, which converts implicitly to the
        // unique_ptr<QDialog> that this std::function requires.
        std::function<std::unique_ptr<QDialog>(const QString&)> make;
        QString title;
    } cases[] = {
        {"message box", [](const QString& t) { return message(t); }, QStringLiteral("Warning")},
        {"form", [](const QString& t) { return form(t); }, QStringLiteral("New Product")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<QDialog> w = c.make(c.title);
        ASSERT_TRUE(shown(w.get()));
        EXPECT_TRUE(frames->Framed(w.get()));
        const QImage img = picture(w.get());
        // The corner pixel is the frame's outer edge. The points checked next lie inside the frame
        // band at the top-left, the middle of the left side, the bottom-right and the middle of
        // the bottom, and each must be the active frame colour.
        EXPECT_EQ(hex(img.pixel(0, 0)), hex(kFrameEdge));
        for (const QPoint p :
             {QPoint(1, 1), QPoint(kFrameWidth - 1, img.height() / 2),
              QPoint(img.width() - 2, img.height() - 2), QPoint(img.width() / 2, img.height() - 2)})
            EXPECT_EQ(hex(img.pixel(p)), hex(kFrameActive)) << p.x() << "," << p.y();

        // The title in its bar, as wide as its text in the bar's font.
        const QRect bar = titleBarRect(w.get());
        // One pixel inside the bar's corner must be the active title colour. inkColumns then
        // counts every other colour in the bar as the title's ink.
        EXPECT_EQ(hex(img.pixel(bar.topLeft() + QPoint(1, 1))), hex(kTitleActive));
        const auto [left, right] = inkColumns(img, bar, kTitleActive);
        ASSERT_GE(left, 0) << "no title drawn";
        const int advance = QFontMetrics(TWindowFrames::TitleFont(w.get())).horizontalAdvance(c.title);
        // The ink width must match the title's advance in the bar's font, capped at the bar width
        // for titles too long to fit. The 4 px tolerance lets glyph ink start or end slightly
        // inside the advance.
        EXPECT_NEAR(right - left + 1, std::min(advance, bar.width()), 4);
        // The title font must be at least 3 % of the screen height, using integer division. On a
        // screen 768 px tall that is 768 * 3 / 100 = 23 px.
        EXPECT_GE(TWindowFrames::TitleFont(w.get()).pixelSize(), w->screen()->geometry().height() * 3 / 100);

        // Nothing of the window's own lies under the frame or the title bar, and it is
        // not squeezed: every control has the room it asks for.
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The station's own title bar is a direct child named vornTitleBar and is the one
            // child allowed over the bar. Hidden children are skipped because their geometry is
            // not drawn.
            if (child->objectName() == QLatin1String("vornTitleBar") || !child->isVisible()) continue;
            SCOPED_TRACE(child->metaObject()->className());
            // Child geometry is in the dialog's own coordinates, frame included. So each visible
            // child must start below the bar and stay inside the frame band on the left, right and
            // bottom.
            EXPECT_GE(child->geometry().top(), bar.bottom() + 1);
            EXPECT_GE(child->geometry().left(), kFrameWidth);
            EXPECT_LE(child->geometry().right(), w->width() - 1 - kFrameWidth);
            EXPECT_LE(child->geometry().bottom(), w->height() - 1 - kFrameWidth);
            // A control shorter than its minimumSizeHint would mean the frame and bar took room
            // from the layout instead of the window growing.
            EXPECT_GE(child->height(), child->minimumSizeHint().height());
        }

        // A new title is drawn at once.
        w->setWindowTitle(QStringLiteral("W"));
        // No other trigger is applied, so the new title must be painted from the title change
        // alone, within picture()'s 30 ms wait.
        const QImage renamed = picture(w.get());
        const auto [l2, r2] = inkColumns(renamed, titleBarRect(w.get()), kTitleActive);
        // "W" is narrower than either title above, so its ink span must be shorter than the span
        // measured earlier. That can only hold if the bar was repainted.
        EXPECT_LT(r2 - l2, right - left) << "the bar shows the window's new title";
    }
}

TEST_F(WindowFrames, AWindowIsCentredOverItsParentAndKeptOnTheScreen) {
    // availableGeometry leaves out room the platform reserves. Each dialog's frame geometry must
    // lie wholly inside it.
    const QRect screen = main.screen()->availableGeometry();
    // Windows the dialogs belong to: frameless, so that they stay where they are put.
    QWidget besideMain(nullptr, Qt::FramelessWindowHint);
    // This parent is placed away from the main window's centre, so centring over it cannot be
    // mistaken for centring over main.
    besideMain.setGeometry(40, 260, 420, 260);
    ASSERT_TRUE(shown(&besideMain));
    QWidget inTheCorner(nullptr, Qt::FramelessWindowHint);
    // This window's bottom-right corner sits on the available area's bottom-right, so a dialog
    // centred on it would spill off the screen. That case only checks that the dialog is kept on
    // the screen.
    inTheCorner.setGeometry(screen.right() - 150, screen.bottom() - 90, 150, 90);
    ASSERT_TRUE(shown(&inTheCorner));
    const struct {
        const char* what;
        QWidget* parent;
        bool messageBox;
        QPoint centre; // expected; null: only kept on the screen
    } cases[] = {
        {"a form over its parent", &besideMain, false, besideMain.geometry().center()},
        {"a message over its parent", &besideMain, true, besideMain.geometry().center()},
        {"a form without a parent, over the main window", nullptr, false, main.geometry().center()},
        {"a message without a parent, over the main window", nullptr, true, main.geometry().center()},
        {"a form over a window in the screen's corner", &inTheCorner, false, QPoint()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both branches of the conditional must have one type, so the message box is wrapped
        // explicitly into a unique_ptr<QDialog>.
        std::unique_ptr<QDialog> w = c.messageBox ? std::unique_ptr<QDialog>(message("Confirm", c.parent))
                                                  : form(QStringLiteral("Bag Tare Weight"), c.parent);
        ASSERT_TRUE(shown(w.get()));
        // It is the frame geometry, not the inner geometry, that must fit on the screen and sit
        // centred.
        const QRect g = w->frameGeometry();
        EXPECT_TRUE(screen.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        if (c.centre.isNull()) continue;
        // The 1 px tolerance allows for odd sizes, whose integer centre rounds differently on each
        // side.
        EXPECT_NEAR(g.center().x(), c.centre.x(), 1);
        EXPECT_NEAR(g.center().y(), c.centre.y(), 1);
        // A screen that grows once it is up (its grid filled) stays centred.
        w->resize(w->width() + 60, w->height() + 40);
        // The re-centring is polled because it happens after the resize is processed. ASSERT ends
        // the whole test on a timeout, so later cases never run with a misplaced window.
        ASSERT_TRUE(WaitFor([&] { return w->frameGeometry().center() == g.center(); }))
            << w->frameGeometry().center().x() << "," << w->frameGeometry().center().y();
    }
}

TEST_F(WindowFrames, TheFormUnderAModalMessageIsDimmedAndBrightAgainAfter) {
    const std::unique_ptr<QDialog> under = form(QStringLiteral("Product Specification - MSPEC"));
    // The form is application-modal and so is the message shown over it, which leaves the form as
    // the blocked window underneath.
    under->setWindowModality(Qt::ApplicationModal);
    ASSERT_TRUE(shown(under.get()));
    auto* ok = under->findChild<QPushButton*>(QStringLiteral("cmdOK"));
    // Focus is cleared so the reference picture carries no focus ring. Later pictures of the
    // button can then differ from it only by dimming.
    ok->clearFocus();
    const QImage brightButton = picture(ok);
    const QRect bar = titleBarRect(under.get());
    // With no modal window above it, the form starts out undimmed.
    EXPECT_FALSE(TWindowFrames::Dimmed(under.get()));

    {
        // The message lives only in this block, so it is destroyed at the block's end, after it
        // has been hidden.
        const std::unique_ptr<QMessageBox> top = message(QStringLiteral("Confirm"), under.get());
        top->setWindowModality(Qt::ApplicationModal);
        ASSERT_TRUE(shown(top.get()));
        // Dimming may come some events after the message is shown, so it is polled rather than
        // read once.
        ASSERT_TRUE(WaitFor([&] { return TWindowFrames::Dimmed(under.get()); }))
            << "the form under the message";
        // Only the window underneath is dimmed; the modal window in front stays bright.
        EXPECT_FALSE(TWindowFrames::Dimmed(top.get()));
        const QImage dim = picture(under.get());
        EXPECT_EQ(hex(dim.pixel(1, 1)), hex(kFrameDimmed));
        EXPECT_EQ(hex(dim.pixel(bar.topLeft() + QPoint(1, 1))), hex(kTitleDimmed));
        // QImage's operator!= compares pixel data, so any change in the button's picture counts as
        // drawn dimmed.
        EXPECT_TRUE(picture(ok) != brightButton) << "its buttons are drawn dimmed";
        const QImage front = picture(top.get());
        EXPECT_EQ(hex(front.pixel(1, 1)), hex(kFrameActive));
        EXPECT_EQ(hex(front.pixel(titleBarRect(top.get()).topLeft() + QPoint(1, 1))), hex(kTitleActive));
        // Dimmed is a look only: the button still does what it does.
        EXPECT_TRUE(ok->isEnabled());
        QSignalSpy clicked(ok, &QPushButton::clicked);
        ok->click();
        EXPECT_EQ(clicked.count(), 1);
        top->hide();
    }
    // Undimming is polled as well. It is checked after the message box has been destroyed.
    ASSERT_TRUE(WaitFor([&] { return !TWindowFrames::Dimmed(under.get()); }))
        << "bright once the message is gone";
    const QImage bright = picture(under.get());
    EXPECT_EQ(hex(bright.pixel(1, 1)), hex(kFrameActive));
    EXPECT_EQ(hex(bright.pixel(bar.topLeft() + QPoint(1, 1))), hex(kTitleActive));
    // The button's picture must equal the one taken before the message appeared, pixel for pixel.
    EXPECT_TRUE(picture(ok) == brightButton);
}

TEST_F(WindowFrames, TheFocusedControlHasAThickOutlineWithOrWithoutAWindowManager) {
    // The same focus-ring rules are checked once with the station drawing frames and once with a
    // window manager named. Each pass sets VORN_FRAMES and installs again.
    for (const char* mode : {"own", "wm"}) {
        qputenv("VORN_FRAMES", mode);
        TWindowFrames::Install();
        // The outline stands out from the form's colour: the station's grey forms, the
        // main window's black, an alarm's red and its amber.
        const struct {
            const char* form;
            // A default-constructed QColor is invalid, so the light case keeps the platform
            // palette untouched.
            QColor background; // invalid: the platform's own
            // The expected ring colour depends on the background. The red (200, 0, 0) is paired
            // with kFocusOnDark and the amber (255, 191, 0) with kFocusOnLight.
            QRgb ring;
        } looks[] = {
            {"light form", QColor(), kFocusOnLight},
            {"dark form", QColor(Qt::black), kFocusOnDark},
            {"red alarm", QColor(200, 0, 0), kFocusOnDark},
            {"amber alarm", QColor(255, 191, 0), kFocusOnLight},
        };
        for (const auto& look : looks) {
            SCOPED_TRACE(std::string(mode) + ", " + look.form);
            QDialog d;
            if (look.background.isValid()) {
                // Only the Window role is changed, and the controls inherit it from the dialog's
                // palette.
                QPalette p = d.palette();
                p.setColor(QPalette::Window, look.background);
                d.setPalette(p);
            }
            auto* lay = new QVBoxLayout(&d);
            auto* list = new QListWidget(&d);
            list->addItems({QStringLiteral("01 Production"), QStringLiteral("04 Change Over")});
            auto* table = new QTableWidget(3, 2, &d);
            auto* combo = new QComboBox(&d);
            combo->addItems({QStringLiteral("A"), QStringLiteral("B")});
            // Controls of seven kinds are built here, and each must carry the same ring when it
            // holds focus.
            QWidget* controls[] = {new QLineEdit(&d),
                                   combo,
                                   new QCheckBox(QStringLiteral("Valve"), &d),
                                   new QPushButton(QStringLiteral("OK"), &d),
                                   list,
                                   table,
                                   new QPlainTextEdit(&d)};
            for (QWidget* c : controls)
                lay->addWidget(c);
            d.show();
            d.activateWindow();
            // Focus can only move into the active window, so activation is awaited before any
            // control is focused.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            const QRgb ring = look.ring;
            for (QWidget* c : controls) {
                SCOPED_TRACE(c->metaObject()->className());
                // TabFocusReason is the reason keyboard navigation gives. Focus is polled because
                // setFocus can take effect through the event loop.
                c->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(WaitFor([&] { return c->hasFocus(); }));
                const QImage img = picture(c);
                const int w = img.width(), h = img.height();
                // One pixel inside each edge at its middle, plus the point (kFocusWidth - 1,
                // kFocusWidth - 1), must all be the ring colour. So the ring is solid at least
                // kFocusWidth pixels deep at the corner.
                for (const QPoint p : {QPoint(1, h / 2), QPoint(w - 2, h / 2), QPoint(w / 2, 1),
                                       QPoint(w / 2, h - 2), QPoint(kFocusWidth - 1, kFocusWidth - 1)})
                    EXPECT_EQ(hex(img.pixel(p)), hex(ring)) << p.x() << "," << p.y();
                // The control left behind has none.
                QWidget* other = c == controls[0] ? controls[1] : controls[0];
                const QImage left = picture(other);
                EXPECT_NE(hex(left.pixel(1, left.height() / 2)), hex(ring))
                    << other->metaObject()->className();
            }
        }
    }
}

TEST_F(WindowFrames, AWindowManagerFramesTheWindowsItself) {
    const struct {
        const char* value;
        TFrameDrawer drawer;
    } cases[] = {
        {"wm", TFrameDrawer::WindowManager},
        {"WM", TFrameDrawer::WindowManager},
        {"own", TFrameDrawer::Station},
        {"sometimes", TFrameDrawer::Station}, // not understood: as the display says (offscreen: nobody)
    };
    // Matching is case-insensitive for "wm". An unknown value falls back to what the display
    // reports, and offscreen that means Station.
    for (const auto& c : cases) {
        qputenv("VORN_FRAMES", c.value);
        EXPECT_EQ(DecideFrameDrawer(), c.drawer) << c.value;
    }

    // A window framed before the window manager is trusted gets its own margins back.
    const std::unique_ptr<QDialog> before = form(QStringLiteral("Bag Tare Weight"));
    // These odd margins make it visible whether framing replaced them and whether exactly these
    // came back afterwards.
    before->setContentsMargins(2, 3, 4, 5);
    ASSERT_TRUE(shown(before.get()));
    ASSERT_TRUE(frames->Framed(before.get()));
    qputenv("VORN_FRAMES", "wm");
    // Installing again with "wm" switches drawers. The form framed by the station before the
    // switch must get its own margins back.
    TWindowFrames* wm = TWindowFrames::Install();
    ASSERT_EQ(wm->Drawer(), TFrameDrawer::WindowManager);
    EXPECT_EQ(before->contentsMargins(), QMargins(2, 3, 4, 5));

    const std::unique_ptr<QDialog> under = form(QStringLiteral("Product Specification - MSPEC"));
    under->setWindowModality(Qt::ApplicationModal);
    ASSERT_TRUE(shown(under.get()));
    const std::unique_ptr<QMessageBox> top = message(QStringLiteral("Confirm"), under.get());
    top->setWindowModality(Qt::ApplicationModal);
    ASSERT_TRUE(shown(top.get()));
    // The windows framed before the switch and those shown after it all get the same checks.
    for (QWidget* w : {static_cast<QWidget*>(before.get()), static_cast<QWidget*>(under.get()),
                       static_cast<QWidget*>(top.get())}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        // With the window manager drawing, none of these windows is framed or carries the
        // vornTitleBar child.
        EXPECT_FALSE(wm->Framed(w));
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("vornTitleBar")), nullptr);
        const QImage img = picture(w);
        // The pixel at (1, 1) must be neither station frame colour, so no frame was painted by the
        // station.
        EXPECT_NE(hex(img.pixel(1, 1)), hex(kFrameActive));
        EXPECT_NE(hex(img.pixel(1, 1)), hex(kFrameDimmed));
    }
    // A window shown after the switch keeps the default empty margins, with no room added for a
    // frame.
    EXPECT_EQ(under->contentsMargins(), QMargins());
    // The 50 ms spin gives any dimming time to happen before the check that it did not.
    WaitFor([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(TWindowFrames::Dimmed(under.get())) << "the window manager shows which window is in front";
}

namespace {
// The atom is interned synchronously, and only_if_exists = 0 creates it if needed. The reply is
// allocated by xcb, so it is released with std::free, and a failed request yields XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}
void setWindowProperty(xcb_connection_t* c, xcb_window_t on, xcb_atom_t property, xcb_window_t value) {
    // The property is replaced with exactly one 32-bit WINDOW value.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, property, XCB_ATOM_WINDOW, 32, 1, &value);
}
} // namespace

TEST(X11WindowManager, IsFoundByItsCheckWindowOrItsSelection) {
    // The test uses its own Xvfb server, so the properties set here touch no other display.
    XvfbDisplay display;
    ASSERT_TRUE(display.Ok()) << "Xvfb did not start";
    xcb_connection_t* c = xcb_connect(display.Name().toLatin1().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // A fresh server has neither the check property on the root nor an owner of WM_S0, so no
    // window manager is reported.
    EXPECT_FALSE(X11WindowManagerRuns(c)) << "a bare X server, as a plant kiosk";

    const xcb_window_t wm = xcb_generate_id(c);
    // A 1 x 1 input-only window that is never mapped is enough to carry the check property.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, wm, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    setWindowProperty(c, root, check, wm);
    // The root points at the window, but the window carries no property pointing back, so this
    // alone is not counted as a running window manager.
    EXPECT_FALSE(X11WindowManagerRuns(c))
        << "the root names a window that does not name itself: one that died";
    setWindowProperty(c, wm, check, wm);
    // With the root naming the window and the window naming itself, a window manager counts as
    // running.
    EXPECT_TRUE(X11WindowManagerRuns(c)) << "the check window names itself";
    // No window was created with the id wm + 1000 on this connection, so the root now names a
    // window that does not exist.
    setWindowProperty(c, root, check, wm + 1000);
    EXPECT_FALSE(X11WindowManagerRuns(c)) << "the root names a window that is gone";

    // With the check property removed, only the owner of the WM_S0 selection can make the
    // detection succeed.
    xcb_delete_property(c, root, check);
    // Owning the screen-0 window manager selection is the ICCCM sign of a running window manager.
    xcb_set_selection_owner(c, wm, atom(c, "WM_S0"), XCB_CURRENT_TIME);
    EXPECT_TRUE(X11WindowManagerRuns(c)) << "WM_S0 has an owner";
    // The connection is closed here, and the Xvfb server goes when its object leaves scope.
    xcb_disconnect(c);
}
