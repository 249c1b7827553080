#include "base/uWindowFrames.h"

#include "base/uColours.h"
#include "base/uPrompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPolygonF>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

Q_LOGGING_CATEGORY(lcFrames, "vorn.frames", QtInfoMsg)

namespace {
using namespace WindowLook;

// Where the dimmed state lives: the style reads it from a button's window.
constexpr char kDimmedProperty[] = "vornUnderModal";

template <class T> using TReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atomIfExists(xcb_connection_t* c, const QByteArray& name) {
    // An atom nobody has made yet cannot name anything a window manager set.
    TReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window a WINDOW property names; none when it is missing, or the window is gone.
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    xcb_generic_error_t* error = nullptr;
    TReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), &error),
        &std::free);
    std::free(error);
    if (!r || r->type != XCB_ATOM_WINDOW || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
}

int titlePixelSize(const QWidget* window) {
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    const int lines = screen ? screen->geometry().height() : 768;
    return std::max(12, lines * 3 / 100);
}

QFont titleFont(const QWidget* window) {
    QFont f = window ? window->font() : QApplication::font();
    f.setPixelSize(titlePixelSize(window));
    f.setBold(true);
    return f;
}

QString titleOf(const QWidget* window) {
    QString t = window->windowTitle();
    t.remove(QStringLiteral("[*]"));
    // Qt names an untitled window after the program; so does its title bar.
    return t.isEmpty() ? QGuiApplication::applicationDisplayName() : t;
}

// A band of `width` pixels just inside `r`, in exact pixels: a picture of the screen
// finds it by its colour.
void band(QPainter* p, const QRect& r, int width, const QColor& colour) {
    if (width <= 0 || r.width() < 2 * width || r.height() < 2 * width) return;
    p->fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
    p->fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
    p->fillRect(QRect(r.left(), r.top() + width, width, r.height() - 2 * width), colour);
    p->fillRect(QRect(r.right() - width + 1, r.top() + width, width, r.height() - 2 * width), colour);
}

// The chevron of a tool or menu bar too narrow for its entries, drawn rather than read
// from the style's picture: the main window's menu bar asks for it when it is made, and
// reading that picture loads every image format the system has, before the login.
class TChevronIcon final : public QIconEngine {
public:
    explicit TChevronIcon(bool horizontal) : m_horizontal(horizontal) {}
    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(
            QPen(QApplication::palette().color(
                     mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText),
                 std::max(1.0, rect.width() / 8.0)));
        const QRectF r = QRectF(rect).adjusted(rect.width() / 4.0, rect.height() / 4.0, -rect.width() / 4.0,
                                               -rect.height() / 4.0);
        for (double shift : {0.0, r.width() / 2}) {
            if (m_horizontal)
                p->drawPolyline(QPolygonF{{r.left() + shift, r.top()},
                                          {r.left() + shift + r.width() / 2, r.center().y()},
                                          {r.left() + shift, r.bottom()}});
            else
                p->drawPolyline(QPolygonF{{r.left(), r.top() + shift},
                                          {r.center().x(), r.top() + shift + r.height() / 2},
                                          {r.right(), r.top() + shift}});
        }
        p->restore();
    }
    QIconEngine* clone() const override { return new TChevronIcon(m_horizontal); }

private:
    bool m_horizontal;
};

// The focus is seen from two metres: a thick outline, yellow on a dark form, dark blue
// on a light one, drawn over whatever outline the platform's style gives.
class TStationStyle final : public QProxyStyle {
public:
    explicit TStationStyle(const QString& base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return QIcon(new TChevronIcon(icon == SP_ToolBarHorizontalExtensionButton));
        return QProxyStyle::standardIcon(icon, option, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int m = QProxyStyle::pixelMetric(metric, option, widget);
        // A list's viewport covers all but its frame: the frame is made room for the
        // outline.
        if (metric == PM_DefaultFrameWidth && scrolledView(widget)) return std::max(m, kFocusWidth + 1);
        return m;
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, p, widget);
        if (element == PE_PanelLineEdit && focused(option, widget)) outline(p, option);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                     const QWidget* widget) const override {
        if (element == CE_PushButton && widget && TWindowFrames::Dimmed(widget->window())) {
            // Under a modal window a button looks as it would disabled, and is not: what
            // it does once the window is in front again is unchanged.
            if (const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                QStyleOptionButton dim(*b);
                dim.state &= ~(State_Enabled | State_HasFocus | State_MouseOver);
                dim.palette.setCurrentColorGroup(QPalette::Disabled);
                QProxyStyle::drawControl(element, &dim, p, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, p, widget);
        switch (element) {
        case CE_PushButton:
        case CE_CheckBox:
        case CE_RadioButton:
            if (focused(option, widget)) outline(p, option);
            break;
        case CE_ShapedFrame:
            if (scrolledView(widget) && focused(option, widget)) outline(p, option);
            break;
        default:
            break;
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                            const QWidget* widget) const override {
        QProxyStyle::drawComplexControl(control, option, p, widget);
        if (control == CC_ComboBox && focused(option, widget)) outline(p, option);
    }

private:
    static bool scrolledView(const QWidget* w) {
        if (!w || w->window()->windowType() == Qt::Popup) return false; // a list's drop-down
        return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
               qobject_cast<const QTextEdit*>(w);
    }
    static bool focused(const QStyleOption* option, const QWidget* widget) {
        return (option->state & State_HasFocus) && (option->state & State_Enabled) &&
               !(widget && TWindowFrames::Dimmed(widget->window()));
    }
    static void outline(QPainter* p, const QStyleOption* option) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        band(p, option->rect, kFocusWidth, QColor(FocusOutlineOn(option->palette.color(QPalette::Window))));
        p->restore();
    }
};

// The title bar the window manager would draw: the window's title in a font read
// from two metres, bright on the window in front, grey on one under a modal window.
// It holds the window's own contents margins, given back when the frame goes.
class TTitleBar final : public QWidget {
public:
    TTitleBar(QWidget* window, QMargins original) : QWidget(window), Original(original) {
        setObjectName(QStringLiteral("vornTitleBar"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    const QMargins Original;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool dim = TWindowFrames::Dimmed(window());
        p.fillRect(rect(), QColor(dim ? kTitleDimmed : kTitleActive));
        const QFont f = titleFont(window());
        p.setFont(f);
        p.setPen(QColor(dim ? kTitleDimmedText : kTitleActiveText));
        const int pad = QFontMetrics(f).height() / 3;
        const QRect r = rect().adjusted(pad, 0, -pad, 0);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(f).elidedText(titleOf(window()), Qt::ElideRight, r.width()));
    }
};

TTitleBar* titleBarOf(const QWidget* w) {
    return w->findChild<TTitleBar*>(QStringLiteral("vornTitleBar"), Qt::FindDirectChildrenOnly);
}

QPointer<TWindowFrames> g_installed;
} // namespace

QRgb FocusOutlineOn(const QColor& background) {
    // Whichever stands out more: an amber alarm is light, a red one dark.
    return ContrastRatio(QColor(kFocusOnDark), background) >= ContrastRatio(QColor(kFocusOnLight), background)
               ? kFocusOnDark
               : kFocusOnLight;
}

bool X11WindowManagerRuns(xcb_connection_t* c) {
    if (!c || xcb_connection_has_error(c)) return false;
    const xcb_atom_t check = atomIfExists(c, QByteArrayLiteral("_NET_SUPPORTING_WM_CHECK"));
    int screen = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem;
         xcb_screen_next(&it), ++screen) {
        // A window manager that left its check window behind when it died is no longer
        // there: the window it names must name itself.
        if (check != XCB_ATOM_NONE) {
            const xcb_window_t child = windowProperty(c, it.data->root, check);
            if (child != XCB_WINDOW_NONE && windowProperty(c, child, check) == child) return true;
        }
        const xcb_atom_t selection = atomIfExists(c, "WM_S" + QByteArray::number(screen));
        if (selection == XCB_ATOM_NONE) continue;
        TReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
        if (owner && owner->owner != XCB_WINDOW_NONE) return true;
    }
    return false;
}

TFrameDrawer DecideFrameDrawer() {
    const QByteArray forced = qgetenv("VORN_FRAMES").trimmed().toLower();
    if (forced == "own") return TFrameDrawer::Station;
    if (forced == "wm") return TFrameDrawer::WindowManager;
    if (!forced.isEmpty()) qCWarning(lcFrames) << "VORN_FRAMES is own or wm, not" << forced << "- ignored";
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 && X11WindowManagerRuns(x11->connection()) ? TFrameDrawer::WindowManager
                                                              : TFrameDrawer::Station;
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        // A compositor without server-side decorations gets Qt's own, drawn in the
        // window, unless this turns them off as a kiosk does.
        const QByteArray off = qgetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION").trimmed();
        return !off.isEmpty() && off != "0" ? TFrameDrawer::Station : TFrameDrawer::WindowManager;
    }
    // Desktop systems always frame their windows; the rest (offscreen, minimal, the
    // frame buffer, VNC) have nobody to do it.
    for (const char* framed : {"windows", "cocoa", "ios", "android", "haiku"})
        if (platform == QLatin1String(framed)) return TFrameDrawer::WindowManager;
    return TFrameDrawer::Station;
}

TWindowFrames::TWindowFrames(TFrameDrawer drawer) : QObject(qApp), m_drawer(drawer) {}

TWindowFrames* TWindowFrames::Install() {
    delete g_installed.data();
    auto* frames = new TWindowFrames(DecideFrameDrawer());
    qCInfo(lcFrames).noquote() << "window frames on" << QGuiApplication::platformName() << "drawn by"
                               << (frames->m_drawer == TFrameDrawer::Station ? "the station"
                                                                             : "the window manager");
    if (!dynamic_cast<TStationStyle*>(QApplication::style()))
        QApplication::setStyle(new TStationStyle(QApplication::style()->name()));
    qApp->installEventFilter(frames);
    g_installed = frames;
    // Windows made before: the splash on a slow start.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (frames->wantsFrame(w)) {
            frames->frame(w);
            if (w->isVisible()) frames->centre(w);
        }
    frames->refreshLater();
    return frames;
}

TWindowFrames* TWindowFrames::Installed() {
    return g_installed.data();
}

TWindowFrames::~TWindowFrames() {
    if (qApp) qApp->removeEventFilter(this);
    for (const QWidget* w : QSet<const QWidget*>(m_framed))
        unframe(const_cast<QWidget*>(w));
}

bool TWindowFrames::Framed(const QWidget* window) const {
    return m_framed.contains(window);
}

bool TWindowFrames::Dimmed(const QWidget* window) {
    return window && window->property(kDimmedProperty).toBool();
}

QFont TWindowFrames::TitleFont(const QWidget* window) {
    return titleFont(window);
}

int TWindowFrames::TitleHeight(const QWidget* window) {
    const QFontMetrics fm(titleFont(window));
    return fm.height() + fm.height() / 3;
}

bool TWindowFrames::wantsFrame(const QWidget* w) const {
    if (m_drawer != TFrameDrawer::Station || !w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet) return false;
    // A window made frameless on purpose stays so: the main window covers the screen,
    // the alarm draws its own edge.
    return !w->windowFlags().testFlag(Qt::FramelessWindowHint) &&
           !w->windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

void TWindowFrames::frame(QWidget* w) {
    TTitleBar* bar = titleBarOf(w);
    if (!bar) {
        bar = new TTitleBar(w, w->contentsMargins());
        bar->show();
        m_framed.insert(w);
        connect(w, &QObject::destroyed, this, [this, w] { m_framed.remove(w); });
    }
    // The layout keeps the form inside the frame and under the title bar; a message box
    // that sizes itself counts the margins in.
    const QMargins margins =
        bar->Original + QMargins(kFrameWidth, kFrameWidth + TitleHeight(w), kFrameWidth, kFrameWidth);
    if (w->contentsMargins() != margins) w->setContentsMargins(margins);
    placeTitleBar(w);
}

void TWindowFrames::unframe(QWidget* w) {
    m_framed.remove(w);
    disconnect(w, &QObject::destroyed, this, nullptr);
    if (TTitleBar* bar = titleBarOf(w)) {
        w->setContentsMargins(bar->Original);
        delete bar;
    }
    if (Dimmed(w)) {
        w->setProperty(kDimmedProperty, QVariant());
        w->update();
    }
    w->update();
}

void TWindowFrames::placeTitleBar(QWidget* w) {
    TTitleBar* bar = titleBarOf(w);
    if (!bar) return;
    bar->setGeometry(kFrameWidth, kFrameWidth, std::max(0, w->width() - 2 * kFrameWidth), TitleHeight(w));
    bar->raise();
}

void TWindowFrames::centre(QWidget* w) {
    // Over the window it belongs to, else over the main window, else the screen; never
    // partly off the screen.
    QWidget* over = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    if (!over || over == w || !over->isVisible()) over = PromptParent();
    if (over && (over == w || !over->isVisible())) over = nullptr;
    const QScreen* screen = over ? over->screen() : w->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect r(QPoint(), w->frameGeometry().size());
    r.moveCenter(over ? over->frameGeometry().center() : area.center());
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    if (w->frameGeometry().topLeft() != r.topLeft()) w->move(r.topLeft());
}

void TWindowFrames::paintFrame(QWidget* w) {
    // Before the window's own painting, after its background: a dialog paints nothing
    // of its own in the margins, and its children lie inside them.
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing, false);
    band(&p, w->rect(), 1, QColor(kFrameEdge));
    band(&p, w->rect().adjusted(1, 1, -1, -1), kFrameWidth - 1,
         QColor(Dimmed(w) ? kFrameDimmed : kFrameActive));
}

void TWindowFrames::refreshLater() {
    // Once the event that changed the windows is done: a window being shown is not
    // modal yet when it is told.
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, &TWindowFrames::refreshDimming);
}

void TWindowFrames::refreshDimming() {
    m_refreshQueued = false;
    QWidget* top = QApplication::activeModalWidget();
    for (const QWidget* framed : std::as_const(m_framed)) {
        auto* w = const_cast<QWidget*>(framed);
        bool under = top && w != top;
        // A window of the modal one's own is over it, not under it.
        for (const QWidget* p = w->parentWidget(); under && p; p = p->parentWidget())
            if (p == top) under = false;
        if (Dimmed(w) == under) continue;
        w->setProperty(kDimmedProperty, under ? QVariant(true) : QVariant());
        // The frame, the title bar and every button in it: a window's update leaves its
        // opaque children (the title bar) as they are.
        w->update();
        if (TTitleBar* bar = titleBarOf(w)) bar->update();
        for (QPushButton* b : w->findChildren<QPushButton*>())
            b->update();
    }
}

bool TWindowFrames::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::Polish:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Paint:
    case QEvent::WindowTitleChange:
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow()) return false;
    const bool framed = m_framed.contains(w);
    switch (e->type()) {
    case QEvent::Polish:
    case QEvent::Show:
        // Flags may change after the window was made: decided again at every show.
        if (wantsFrame(w))
            frame(w);
        else if (framed)
            unframe(w);
        if (e->type() == QEvent::Show) {
            if (m_framed.contains(w)) {
                centre(w);
                // Its final size is known once it has shown itself (a message box
                // sizes itself then).
                QTimer::singleShot(0, this, [this, p = QPointer<QWidget>(w)] {
                    if (p && m_framed.contains(p.data()) && p->isVisible()) centre(p);
                });
            }
            refreshLater();
        }
        break;
    case QEvent::Hide:
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked:
        refreshLater();
        break;
    case QEvent::Resize:
        if (!framed) break;
        placeTitleBar(w);
        if (w->isVisible()) centre(w);
        break;
    case QEvent::Move:
        // Qt places a dialog as if a window manager's frame were around it: put back.
        if (framed && w->isVisible() && !e->spontaneous()) centre(w);
        break;
    case QEvent::Paint:
        if (framed) paintFrame(w);
        break;
    case QEvent::WindowTitleChange:
        if (TTitleBar* bar = framed ? titleBarOf(w) : nullptr) bar->update();
        break;
    default:
        break;
    }
    return false;
}
