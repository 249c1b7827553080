// Every form of the station on the plant's three panels (1024x768, 1280x1024,
// 1920x1080), in the station's font scale for that panel and with the widest texts it
// shows in service: the form fits the screen, no control lies outside its parent, no
// caption is cut, and nothing scrolls but the lists of records that scroll by nature.
#include "Database.h"
#include "DbfServer.h"
#include "PrivateCups.h"
#include "ScriptedPrompter.h"
#include "TestEnv.h"

#include "app/fAbout.h"
#include "app/fLinks.h"
#include "app/fMachine.h"
#include "base/uDisplay.h"
#include "base/uForms.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "bins/fBin10.h"
#include "bins/fBin8.h"
#include "bins/fBins.h"
#include "bins/fCanline.h"
#include "bins/fFlGrBin.h"
#include "bins/fFlavSacks.h"
#include "bins/fGlAck.h"
#include "bins/fGlWb.h"
#include "bins/fPM22.h"
#include "bins/fPm21.h"
#include "bins/fSingleB.h"
#include "bins/fVelteco.h"
#include "bins/fWBFlav.h"
#include "data/uDbfServ.h"
#include "labels/fBatch.h"
#include "labels/fEmpPtr.h"
#include "labels/fLoading.h"
#include "labels/fTest.h"
#include "records/fBarCode.h"
#include "records/fDownTime.h"
#include "records/fFilm.h"
#include "records/fIcaBagger.h"
#include "records/fProcd.h"
#include "records/fProcs.h"
#include "records/fSafety.h"
#include "weighing/fBagWgt.h"
#include "weighing/fCalibr.h"
#include "weighing/fFilAdj.h"
#include "weighing/fNetWgt.h"
#include "weighing/fScale.h"
#include "weighing/fWarning.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/fAction.h"
#include "workflow/fCaseEnt.h"
#include "workflow/fLogin.h"
#include "workflow/fMsg4U.h"
#include "workflow/fMspec.h"
#include "workflow/fOEEGraph.h"
#include "workflow/fOEEProdGraph.h"
#include "workflow/fPassw.h"
#include "workflow/fProduct.h"
#include "workflow/fSearch.h"
#include "workflow/fVorn.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
// The three panel sizes as width by height; the test sets the station's font scale from each
// height before it makes the form, and the form must fit inside the whole size.
const QSize kPanels[] = {{1024, 768}, {1280, 1024}, {1920, 1080}};

// The widest texts the plant's records hold in service.
const QString kBlendDesc = QStringLiteral("Breakfast Blend Decaf WB");
// The longest error line the plant sends, put into each bin screen's txtErrorMsg by fillBins.
const QString kPlantError =
    QStringLiteral("Dump gate 3 did not close within 30 seconds: check the gate sensor and its air supply");
// Written into every super sack record by fillPlant and chosen as the product's description in
// SetUp, so forms that read either source show the same widest text.
const QString kProductDesc = QStringLiteral("Hazelnut Cream Whole Bean 2 lb");

// ---- What is cut, outside or scrolling ------------------------------------------

QString nameOf(const QWidget* w) {
    // A fault line names the control by its object name, or by its class when it has none, and
    // adds up to 30 characters of a label's or button's text. For example, an unnamed push button
    // reading "Print" is reported as QPushButton "Print".
    QString n = w->objectName();
    if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
    if (const auto* l = qobject_cast<const QLabel*>(w))
        n += QStringLiteral(" \"%1\"").arg(l->text().left(30));
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        n += QStringLiteral(" \"%1\"").arg(b->text().left(30));
    return n;
}

// What a caption shows of its text: the mnemonic's "&" is not drawn.
QString shown(QString text) {
    // The doubled "&&" is first parked as \x01 so that removing the single mnemonic marks cannot
    // eat it; only then is it turned back into one drawn ampersand. For example, "Save && E&xit"
    // becomes "Save \x01 E&xit", then "Save \x01 Exit", then "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The largest advance of any string in the list, in pixels, or 0 for an empty list; the callers
// pass it lines, words or items.
int widest(const QFontMetrics& fm, const QStringList& lines) {
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    return w;
}

// True when some ancestor between w and the form is the viewport of a scroll area, so w is
// scrolled content that may lie beyond its parent on purpose. The walk starts at w's parent, so a
// viewport itself is still checked; it stops at the form, so a scroll area outside the form is
// never considered.
bool insideScrolled(const QWidget* w, const QWidget* form) {
    for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p)
            return true;
    return false;
}

// Empty labels and labels showing a pixmap are skipped. The text is measured in one of three ways,
// rich text, wrapped plain text or plain lines, each against the contents rectangle less the
// label's margin.
void checkLabel(const QLabel* l, QStringList& faults) {
    if (l->text().isEmpty() || !l->pixmap().isNull()) return;
    // The margin is taken from all four sides; a margin of 4 on a 200x30 contents rectangle leaves
    // 192x22.
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    // An AutoText label counts as rich only when Qt::mightBeRichText says so, which is the same
    // test QLabel uses to choose how to draw it.
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setHtml(l->text());
        if (l->wordWrap()) doc.setTextWidth(room.width());
        // A QTextDocument measures in fractions of a pixel, so one pixel of slack in each
        // direction keeps rounding from being reported as a cut.
        if (doc.idealWidth() > room.width() + 1 || doc.size().height() > room.height() + 1)
            faults << QStringLiteral("%1: its text needs %2x%3 px in %4x%5")
                          .arg(nameOf(l))
                          .arg(doc.idealWidth())
                          .arg(doc.size().height())
                          .arg(room.width())
                          .arg(room.height());
        return;
    }
    const QFontMetrics fm = l->fontMetrics();
    // QLabel treats "&" as a mnemonic only when it has a buddy, so only then is it dropped from
    // the measured text.
    const QString text = l->buddy() ? shown(l->text()) : l->text();
    if (l->wordWrap()) {
        // Wrapping breaks only between words, so the widest single word must fit the width, and
        // all the wrapped lines, measured in the room's width, must fit its height.
        const int words =
            widest(fm, text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
        const int height = fm.boundingRect(room, int(Qt::TextWordWrap | l->alignment()), text).height();
        if (words > room.width() || height > room.height())
            faults << QStringLiteral("%1: wrapped it needs %2 px high (a word %3 px wide) in %4x%5")
                          .arg(nameOf(l))
                          .arg(height)
                          .arg(words)
                          .arg(room.width())
                          .arg(room.height());
        return;
    }
    // Unwrapped plain text is measured line by line: the widest line against the width, and the
    // line count times the font height against the height. For example, two lines in an 18 px font
    // need 36 px and still pass in a room 35 px high, because of the one pixel of slack.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int width = widest(fm, lines);
    const int height = fm.height() * int(lines.size());
    if (width > room.width() || height > room.height() + 1)
        faults << QStringLiteral("%1: its text is %2x%3 px in %4x%5")
                      .arg(nameOf(l))
                      .arg(width)
                      .arg(height)
                      .arg(room.width())
                      .arg(room.height());
}

// Buttons without text and all tool buttons are skipped. A button that reports height-for-width
// wraps its caption, so its wrapped height and its minimum width are compared against its real
// size.
void checkButton(const QAbstractButton* b, QStringList& faults) {
    if (b->text().isEmpty() || qobject_cast<const QToolButton*>(b)) return;
    if (b->hasHeightForWidth()) {
        // A caption that wraps: its lines in the height, its longest word in the width.
        if (b->heightForWidth(b->width()) > b->height() || b->minimumSizeHint().width() > b->width())
            faults << QStringLiteral("%1: wrapped it needs %2x%3 in %4x%5")
                          .arg(nameOf(b))
                          .arg(b->minimumSizeHint().width())
                          .arg(b->heightForWidth(b->width()))
                          .arg(b->width())
                          .arg(b->height());
        return;
    }
    // The style option is rebuilt from the button so that the style's contents rectangle leaves
    // out the frame, and the indicator or icon, before the caption is measured.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    // Check boxes and radio buttons take their contents rectangle from their own sub-element,
    // which leaves room for the box or dot.
    if (qobject_cast<const QCheckBox*>(b)) contents = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(b)) contents = QStyle::SE_RadioButtonContents;
    const QRect room = b->style()->subElementRect(contents, &opt, b);
    const QFontMetrics fm = b->fontMetrics();
    const int width = fm.horizontalAdvance(shown(b->text()));
    // The caption must fit across the contents rectangle and one line of the font must fit the
    // whole button's height.
    if (width > room.width() || fm.height() > b->height())
        faults
            << QStringLiteral("%1: its caption is %2 px in %3").arg(nameOf(b)).arg(width).arg(room.width());
}

void checkGroup(const QGroupBox* g, QStringList& faults) {
    if (g->title().isEmpty()) return;
    // Two average character widths are added for the inset of the title from the frame's corner; a
    // title 150 px wide in a font averaging 8 px needs a box at least 166 px wide.
    const int width = g->fontMetrics().horizontalAdvance(shown(g->title()));
    // The title stands inside the frame, a little in from its corner.
    if (width + 2 * g->fontMetrics().averageCharWidth() > g->width())
        faults << QStringLiteral("%1: its title is %2 px in %3").arg(nameOf(g)).arg(width).arg(g->width());
}

// The edit field's rectangle is the room the closed box gives its current text, so every item and
// the placeholder must fit there; any of them can be the one shown.
void checkList(const QComboBox* c, QStringList& faults) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    if (!c->placeholderText().isEmpty()) items << c->placeholderText();
    const int width = widest(c->fontMetrics(), items);
    if (width > room.width())
        faults << QStringLiteral("%1: its widest item is %2 px in %3")
                      .arg(nameOf(c))
                      .arg(width)
                      .arg(room.width());
}

// Editable boxes are skipped because their text scrolls as it is typed, and so are empty ones;
// only read-only values are measured.
void checkValueBox(const QLineEdit* e, QStringList& faults) {
    // What the operator types scrolls in its box; a value the form shows must be read whole.
    if (!e->isReadOnly() || e->displayText().isEmpty()) return;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    // With a frame, the frame width comes from the style, as it does when QLineEdit builds its own
    // option; without one it is zero.
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    // The room is the style's contents rectangle less the box's text margins and two more pixels
    // on each side.
    const QRect room = e->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &opt, e)
                           .marginsRemoved(e->textMargins())
                           .adjusted(2, 0, -2, 0);
    const int width = e->fontMetrics().horizontalAdvance(e->displayText());
    if (width > room.width())
        faults << QStringLiteral("%1: \"%2\" is %3 px in %4")
                      .arg(nameOf(e), e->displayText())
                      .arg(width)
                      .arg(room.width());
}

// Only horizontal headers with a model have headings to measure. The margin counts PM_HeaderMargin
// on both sides of each section, and hidden sections are skipped.
void checkHeader(const QHeaderView* h, QStringList& faults) {
    if (h->orientation() != Qt::Horizontal || !h->model()) return;
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int s = 0; s < h->count(); ++s) {
        if (h->isSectionHidden(s)) continue;
        const QString text = h->model()->headerData(s, Qt::Horizontal).toString();
        // When the header wraps its text, each word plus the margin must fit across the section,
        // and every wrapped line must fit the header's height.
        if (h->defaultAlignment() & Qt::TextWordWrap) {
            // A heading on more lines: each word across, all its lines down.
            const int word =
                widest(h->fontMetrics(), text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) + margin;
            // The rectangle is given a height of 1 << 20 so the text can take as many lines as it
            // needs and boundingRect returns the full wrapped height.
            const int height = h->fontMetrics()
                                   .boundingRect(QRect(0, 0, h->sectionSize(s) - margin, 1 << 20),
                                                 int(Qt::TextWordWrap | h->defaultAlignment()), text)
                                   .height();
            if (word > h->sectionSize(s) || height > h->height())
                faults << QStringLiteral("%1: heading \"%2\" needs %3 px high and a word of %4 px in %5x%6")
                              .arg(nameOf(h->parentWidget()), text)
                              .arg(height)
                              .arg(word)
                              .arg(h->sectionSize(s))
                              .arg(h->height());
            continue;
        }
        // A heading that does not wrap must fit on one line with its margin inside the section's
        // width.
        const int width = h->fontMetrics().horizontalAdvance(text) + margin;
        if (width > h->sectionSize(s))
            faults << QStringLiteral("%1: heading \"%2\" is %3 px in %4")
                          .arg(nameOf(h->parentWidget()), text)
                          .arg(width)
                          .arg(h->sectionSize(s));
    }
}

// Cells are measured as wrapped text against their column width, less the focus frame margin plus
// one pixel on each side, and against their own row height. The break stops a column at its first
// bad cell, so each column reports at most one fault.
void checkCells(const QTableWidget* g, QStringList& faults) {
    const int margin = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
    const QFontMetrics fm = g->fontMetrics();
    for (int c = 0; c < g->columnCount(); ++c)
        for (int r = 0; r < g->rowCount(); ++r) {
            const QTableWidgetItem* item = g->item(r, c);
            if (!item || item->text().isEmpty()) continue;
            const QString text = item->text();
            const int room = g->columnWidth(c) - margin;
            // A cell's text wraps onto the lines its row has.
            const int word = widest(fm, text.split(QLatin1Char(' '), Qt::SkipEmptyParts));
            const int height = fm.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text).height();
            if (word > room || height > g->rowHeight(r)) {
                faults << QStringLiteral("%1: cell \"%2\" needs %3 px high (a word %4 px wide) in %5x%6")
                              .arg(nameOf(g), text)
                              .arg(height)
                              .arg(word)
                              .arg(room)
                              .arg(g->rowHeight(r));
                break;
            }
        }
}

void checkTabs(const QTabBar* t, QStringList& faults) {
    // tabRect(i).right() is the tab's last pixel, x + width - 1, so a tab whose right edge equals
    // the bar's width already reaches past the bar.
    for (int i = 0; i < t->count(); ++i)
        if (t->tabRect(i).right() >= t->width())
            faults << QStringLiteral("%1: tab \"%2\" beyond its bar").arg(nameOf(t), t->tabText(i));
}

// Only a message showing at that moment is measured. It must fit the bar's contents width less 8
// px.
void checkStatus(const QStatusBar* s, QStringList& faults) {
    const QString message = s->currentMessage();
    if (message.isEmpty()) return;
    const int width = s->fontMetrics().horizontalAdvance(message);
    if (width > s->contentsRect().width() - 8)
        faults << QStringLiteral("%1: \"%2\" is %3 px in %4")
                      .arg(nameOf(s), message)
                      .arg(width)
                      .arg(s->contentsRect().width());
}

// Every fault of the form as shown on a screen of that size; `scrolling` names the
// lists of records whose rows may scroll.
QStringList faultsOf(QWidget* form, QSize screen, const QStringList& scrolling) {
    // The form's own size is checked first. Then each visible descendant is checked, except
    // windows and scrolled content, for lying inside its parent and for the texts of its type.
    QStringList faults;
    if (form->width() > screen.width() || form->height() > screen.height())
        faults << QStringLiteral("the form is %1x%2").arg(form->width()).arg(form->height());
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Children of a hidden tab page are not visible, so only the page showing is checked here;
        // the test turns to each page in turn.
        if (!w->isVisible() || w->isWindow() || insideScrolled(w, form)) continue;
        const QWidget* parent = w->parentWidget();
        // The geometry is in the parent's coordinates, and the parent's rectangle must hold all of
        // it; a control that sticks out by a single pixel is reported.
        if (!QRect(QPoint(0, 0), parent->size()).contains(w->geometry()))
            faults << QStringLiteral("%1 at (%2,%3 %4x%5) is outside %6 (%7x%8)")
                          .arg(nameOf(w))
                          .arg(w->x())
                          .arg(w->y())
                          .arg(w->width())
                          .arg(w->height())
                          .arg(nameOf(parent))
                          .arg(parent->width())
                          .arg(parent->height());
        // The else-if chain runs only the first check that matches the type, and labels come
        // first.
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // A TFitLabel is judged by its own Fits on its current text rather than by checkLabel.
            if (auto* fit = qobject_cast<TFitLabel*>(l)) {
                if (!fit->Fits(fit->text())) faults << nameOf(fit) + QStringLiteral(": shortened");
            } else {
                checkLabel(l, faults);
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            checkButton(b, faults);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            checkGroup(g, faults);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            checkList(c, faults);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            checkValueBox(e, faults);
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            checkHeader(h, faults);
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            checkTabs(t, faults);
        } else if (auto* s = qobject_cast<QStatusBar*>(w)) {
            checkStatus(s, faults);
        }
        // A table widget is also a scroll area, so its cells are checked on top of its chain check
        // and its scroll bars are checked as well.
        if (auto* grid = qobject_cast<QTableWidget*>(w)) checkCells(grid, faults);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            // Scrolling sideways is always a fault; scrolling down is allowed only for the lists
            // named in the row's Scrolling.
            if (area->horizontalScrollBar()->isVisible())
                faults << nameOf(area) + QStringLiteral(": scrolls sideways");
            if (area->verticalScrollBar()->isVisible() && !scrolling.contains(area->objectName()))
                faults << nameOf(area) + QStringLiteral(": scrolls");
        }
    }
    return faults;
}

// ---- The forms --------------------------------------------------------------------

class FormsFit;

// One row of the parameterised test. Name becomes the test's name and its printed parameter; Make
// is given the fixture so a form can take fixture data, as TfrmSearch takes codes; an empty Fill
// is skipped.
struct TFormRow {
    const char* Name;
    // Makes the form as the station does, before it is shown.
    std::function<std::unique_ptr<QWidget>(FormsFit&)> Make;
    // Fills it, once shown, with the widest texts it shows in service.
    std::function<void(QWidget*)> Fill;
    // The lists of records on it whose rows scroll by nature.
    QStringList Scrolling;
};
// gtest uses this to print a row as its name in failure messages.
void PrintTo(const TFormRow& row, std::ostream* os) {
    *os << row.Name;
}

// An unchecked cast: a row's Fill must only be given the form its own Make built.
template <class T> T* as(QWidget* w) {
    return static_cast<T*>(w);
}

// The form is made with its default constructor and handed back as a plain QWidget owner.
template <class T> std::unique_ptr<QWidget> made() {
    return std::make_unique<T>();
}

// The screen's Timer1 is stopped before the texts are written, so the widest texts stay put while
// the form is measured. Each bin's controls get the same texts.
void fillBins(QWidget* w) {
    auto* s = as<TfrmBinScreen>(w);
    s->Timer1->stop();
    for (TfrmBinScreen::TBinControls& c : s->Bins) {
        c.Description->setText(kBlendDesc);
        c.BlendNo->setText(QStringLiteral("35012"));
        c.Weight->setText(QStringLiteral("12500"));
        c.Status->setText(QStringLiteral("603 Dump"));
        c.Grind->setText(QStringLiteral("12"));
        c.LastDump->setText(QStringLiteral("LD"));
    }
    s->txtErrorMsg->setText(kPlantError);
}

// One DBF server, seeded with the demo plant and filled with the widest records, is shared by
// every row. Each test then gets a fresh temporary directory, settings and product in SetUp.
class FormsFit : public DbTest, public ::testing::WithParamInterface<TFormRow> {
protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        // The server is loaded from the seed file kept with the sources.
        plant = std::make_unique<DbfServerProcess>(QString(),
                                                   SourceDir() + QStringLiteral("/plant/demo-plant.seed"));
        // fillPlant runs only when Start succeeds; the result is kept so that SetUp can fail each
        // test with a message instead of using a server that is not running.
        plantStarted = plant->Start() && fillPlant();
    }
    // The roasters, totes and super sacks with the widest texts the plant writes.
    static bool fillPlant() {
        // The records are written through a client on the loopback address, which is given 5000 ms
        // to connect; any failed write stops the filling and marks the plant as not started.
        TdbfServ client(QStringLiteral("127.0.0.1"), plant->Port());
        if (!client.WaitConnected(5000)) return false;
        const QString roaster =
            QStringLiteral("BLEND_DESC=%1|BLEND_NO=35012|WEIGHT=12500|TEMPER=755|RDY_AT=12:35")
                .arg(kBlendDesc);
        // Eighteen roaster records, 1 to 14 and 61 to 64, get the same widest blend texts.
        for (int r : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 61, 62, 63, 64})
            if (!WriteDbfFields(client, QStringLiteral("roaster"), r, roaster)) return false;
        const QString sack = QStringLiteral("ORDER_NO=214777|PROD_CODE=4711|PROD_DESC=%1|SAP_CODE=770310|"
                                            "BLEND_NO=35012|BLEND_DESC=%2|WEIGHT=1500|MACH_NO=113|"
                                            "DAT_E=2026-12-13|TIM_E=2359")
                                 .arg(kProductDesc, kBlendDesc);
        // Eighty-four super sack records, which are the sacks listed in sgSacks on the screens
        // that scroll them.
        for (int r = 1; r <= 84; ++r)
            if (!WriteDbfFields(client, QStringLiteral("icass"), r, sack)) return false;
        const QString bin =
            QStringLiteral("BLEND_DESC=%1|BLEND_NO=35012|WEIGHT=12500|GRIND_NO=12|GAS_FLG=1|RDY_AT=12:35")
                .arg(kBlendDesc);
        // Three grinder7 records with the widest blend texts.
        for (int r = 1; r <= 3; ++r)
            if (!WriteDbfFields(client, QStringLiteral("grinder7"), r, bin)) return false;
        return true;
    }
    // Stops the shared server and sets the font scale back to the 768-line panel, the same height
    // the StationScale test returns to.
    static void TearDownTestSuite() {
        plant.reset();
        SetStationScreenHeight(768);
    }
    // The plant check comes first, so that no database or form work is done when the server is
    // missing.
    void SetUp() override {
        ASSERT_TRUE(plantStarted) << "our DBF server did not start";
        DbTest::SetUp();
        // Shared state and the display are reset before they are set, because some rows' Make
        // change Shared().Setup, for example MachineNo to 5 or a long SATOPrinter, and those
        // changes must not reach the next row.
        Shared().reset();
        StationDisplay().Reset();
        LoadDemoPlant();
        TSetup& s = Shared().Setup;
        s.MachineNo = 10;
        s.ServerName = QStringLiteral("127.0.0.1");
        s.ServerPort = plant->Port();
        // The data path, the settings file and the flavour connection file all sit in this test's
        // own temporary directory.
        s.Path = m_dir.path();
        Shared().IniFileName = m_dir.filePath(QStringLiteral("vorn.ini"));
        Shared().FlavourDbFile = m_dir.filePath(QStringLiteral("flavourconn.ini"));
        ASSERT_TRUE(WriteConnectionFile(Shared().FlavourDbFile, Server().Settings(Schema())));
        TIniFile ini(Shared().IniFileName);
        // The settings name the one test server as the DBF host and as both the filler and flavour
        // DBF ports.
        ini.WriteString("Site", "DbfServerHost", "127.0.0.1");
        ini.WriteInteger("Site", "FillerDbfPort", plant->Port());
        ini.WriteInteger("Site", "FlavourDbfPort", plant->Port());
        // QFile::copy fails when the target already exists, which a fresh temporary directory for
        // each test rules out.
        ASSERT_TRUE(QFile::copy(SourceDir() + QStringLiteral("/plant/demo-safemsg.txt"),
                                m_dir.filePath(QStringLiteral("safemsg.txt"))));
        LoadActions();
        TWorkflowState& w = Workflow();
        w.OperatorInitials = QStringLiteral("JD");
        // The chosen product carries the long product, pack, shipper and blend texts that the
        // forms show from it.
        TMspec& product = w.CurrentSpec;
        product.ProdCode = 4711;
        product.CrdCode = QStringLiteral("CRD-20451-7781");
        product.ProdDesc = kProductDesc;
        product.PackSize = QStringLiteral("12 x 2 lb Valve Bag");
        product.BldNo = 35012;
        product.BldName = kBlendDesc;
        product.ShipNo = QStringLiteral("S-30454-12");
        product.ShipDesc = QStringLiteral("Shipper 12 x 2 lb Kraft Printed");
        product.DeclWt = 907.18;
        product.PackWt = 920;
        prompts.AllowAny();
    }
    // Shared state and the display are cleared before the database teardown, the reverse of the
    // order in SetUp.
    void TearDown() override {
        Shared().reset();
        StationDisplay().Reset();
        DbTest::TearDown();
    }

public:
    static std::unique_ptr<DbfServerProcess> plant;
    static bool plantStarted;
    QTemporaryDir m_dir;
    ScriptedPrompter prompts;
    // The product codes TfrmSearch is made with.
    QVector<int> codes{512, 620, 4711};
};
std::unique_ptr<DbfServerProcess> FormsFit::plant;
bool FormsFit::plantStarted = false;

// Builds the row for a bin screen of type T; T must derive from TfrmBinScreen, since Fill casts to
// it. Fill waits up to three seconds for the DBF connection, then the full 300 ms, since that
// predicate never turns true, then writes the widest texts and runs the row's own extra step on
// top.
template <class T>
TFormRow binScreen(const char* name, std::function<void(T*)> more = {}, QStringList scrolling = {}) {
    return {name, [](FormsFit&) { return made<T>(); },
            [more](QWidget* w) {
                // The first refresh from the plant, then the widest texts held still.
                auto* s = as<TfrmBinScreen>(w);
                WaitFor([s] { return s->Server()->IsDbfConnected(); }, std::chrono::seconds(3));
                WaitFor([] { return false; }, std::chrono::milliseconds(300));
                fillBins(w);
                if (more) more(as<T>(w));
            },
            scrolling};
}

// Every form the station makes (app/uStationDialogs.cpp), made as the station makes
// it. Each has the demo plant on the test database, our DBF server with the widest
// records above, a settings file naming that server as the site's DBF host and the
// flavour database, the demo safety text, the actions read and a product chosen; what
// a form needs beyond that is in its row.
const TFormRow kForms[] = {
    {"TfrmAbout", [](FormsFit&) { return made<TfrmAbout>(); }, {}, {}},
    {"TfrmMachine",
     [](FormsFit&) {
         // The long printer name and deep data path are set before the form is made.
         Shared().Setup.SATOPrinter = QStringLiteral("Line-5-Label-Printer");
         Shared().Setup.Path = QStringLiteral("/srv/plant/data/packaging/line5");
         return made<TfrmMachine>();
     },
     {},
     {}},
    {"TfrmSatoPrinter", [](FormsFit&) { return made<TfrmSatoPrinter>(); }, {}, {}},
    // A plant names its queues as it likes: the longest name is the list's widest item.
    {"TfrmSatoPrinterLongQueue",
     [](FormsFit&) {
         // A private CUPS server is started and the long queue is added before the form is made.
         // EXPECT rather than ASSERT lets the form still be made and measured when CUPS fails,
         // with the reason printed.
         PrivateCups cups;
         QString why;
         EXPECT_TRUE(cups.Start(&why)) << why.toStdString();
         EXPECT_TRUE(cups.AddQueue(QStringLiteral("Packing-Line-5-SATO-Label-Printer-East"),
                                   LabelPrinterPpd({{"w288h432", "4x6in", 288, 432, 0}}, {}, 203), &why))
             << why.toStdString();
         return made<TfrmSatoPrinter>();
     },
     {},
     {}},
    {"TfrmLinks",
     [](FormsFit&) {
         // The links mix up and down states with long details, the database line the longest of
         // them.
         StationDisplay().SetLinks(
             {{QStringLiteral("Scale"), true, QStringLiteral("weighing, 12345.67 g")},
              {QStringLiteral("Database"), false,
               QStringLiteral("not connected, 9999 records waiting: check the network cable of the station "
                              "and that the database server is running")},
              {QStringLiteral("Labeller 2"), false,
               QStringLiteral("no answer: check its power and its cable")},
              {QStringLiteral("DBF server"), true, QStringLiteral("connected to 127.0.0.1:6061")}});
         return made<TfrmLinks>();
     },
     {},
     {}},
    binScreen<TfrmBins>("TfrmBins"),
    binScreen<TfrmFlGrdBins>("TfrmFlGrdBins"),
    binScreen<TfrmBin8>("TfrmBin8"),
    binScreen<TfrmBin10>("TfrmBin10"),
    binScreen<TfrmVelteco>("TfrmVelteco"),
    binScreen<TfrmCanline>("TfrmCanline"),
    binScreen<TfrmGlWb>("TfrmGlWb"),
    binScreen<TfrmPm21>("TfrmPm21",
                        [](TfrmPm21* s) {
                            // The status bar message, the hold error and each filler's texts are
                            // written after fillBins.
                            s->StatusBar1->showMessage(
                                QStringLiteral("Destination is set to System #10 BulkT Bins"));
                            s->txtErrorMsg->setText(QStringLiteral(
                                "401 Filler Hopper is Full. Please Empty Hopper. PM21 on HOLD!"));
                            for (auto& f : s->Filler) {
                                f.Description->setText(kBlendDesc);
                                f.Level->setText(QStringLiteral("[Has Coffee]"));
                                f.TimeStat->setText(QStringLiteral("Wait Dump"));
                            }
                        },
                        {"sgSacks"}), // its 84 super sacks
    binScreen<TfrmPm22>("TfrmPm22",
                        [](TfrmPm22* s) {
                            // The same texts as TfrmPm21, with its own error line.
                            s->StatusBar1->showMessage(
                                QStringLiteral("Destination is set to System #10 BulkT Bins"));
                            s->txtErrorMsg->setText(QStringLiteral(
                                "401 Filler Hopper is Full. Please Empty Hopper. Pm22 on HOLD!"));
                            for (auto& f : s->Filler) {
                                f.Description->setText(kBlendDesc);
                                f.Level->setText(QStringLiteral("[Has Coffee]"));
                                f.TimeStat->setText(QStringLiteral("Wait Dump"));
                            }
                        },
                        {"sgSacks"}), // its 84 super sacks
    {"TfrmFlavSacks",
     [](FormsFit&) { return made<TfrmFlavSacks>(); },
     [](QWidget* w) {
         // The sacks as the plant holds them, then held still.
         auto* s = as<TfrmFlavSacks>(w);
         // Waits until column 3 of the first sack row has text, that is until the sacks have come
         // from the plant, then stops the timer so the table stays as loaded.
         WaitFor([s] { return s->sgSacks->item(0, 3) && !s->sgSacks->item(0, 3)->text().isEmpty(); });
         s->Timer1->stop();
     },
     // The plant's 84 super sacks.
     {"sgSacks"}},
    {"TfrmGlBinAck", [](FormsFit&) { return made<TfrmGlBinAck>(); }, {}, {}},
    {"TfSingleBin", [](FormsFit&) { return std::make_unique<TfSingleBin>(TSingleBinMode::Weight); }, {}, {}},
    {"TfrmWBFlavour",
     [](FormsFit&) { return made<TfrmWBFlavour>(); },
     [](QWidget* w) {
         // These texts are written straight into the form, not read from the plant.
         auto* s = as<TfrmWBFlavour>(w);
         s->txtProductDesc->setText(QStringLiteral("Hazelnut Cream Whole Bean 2 lb"));
         s->txtBlendDesc->setText(QStringLiteral("Breakfast Blend WB"));
         s->txtFlavourDesc->setText(QStringLiteral("Hazelnut Cream"));
         s->lblErrorMsg->setText(QStringLiteral("Product has different Blend Number than others in batch."));
         for (QLabel* l : {s->lblBinBlendDesc0, s->lblBinBlendDesc1})
             l->setText(QStringLiteral("Breakfast Blend WB"));
     },
     // The ingredients of the flavours in the order.
     {"flvlstView"}},
    {"TfrmBatch",
     [](FormsFit&) {
         // A labeller whose download always reports success and whose printing does nothing.
         TBatchLabeller none;
         none.DownloadFormat = [](const QString&, int) { return true; };
         none.PrintLabel = [](const QString&, const QString&, int) {};
         return std::unique_ptr<QWidget>(std::make_unique<TfrmBatch>(none, nullptr));
     },
     {},
     {}},
    {"TfrmEmptyPtr",
     [](FormsFit&) { return std::unique_ptr<QWidget>(std::make_unique<TfrmEmptyPtr>(1, [] { return 0; })); },
     {},
     {}},
    {"TfrmLoading", [](FormsFit&) { return made<TfrmLoading>(); }, {}, {}},
    {"TfrmTest",
     [](FormsFit&) { return made<TfrmTest>(); },
     [](QWidget* w) {
         // The form is shown as it is after a barcode is made for number 35012.
         auto* t = as<TfrmTest>(w);
         t->txtNumber->setText(QStringLiteral("35012"));
         t->btnBarcodeClick();
     },
     {}},
    {"TfrmBarCode", [](FormsFit&) { return made<TfrmBarCode>(); }, {}, {}},
    {"TfrmDownTime", [](FormsFit&) { return made<TfrmDownTime>(); }, {}, {}},
    {"TfrmFilm", [](FormsFit&) { return made<TfrmFilm>(); }, {}, {}},
    {"TfrmIcaBagger", [](FormsFit&) { return made<TfrmIcaBagger>(); }, {}, {}},
    {"TfrmProcedure", [](FormsFit&) { return made<TfrmProcedure>(); }, {}, {}},
    // The plant's procedures, as many as it writes.
    {"TfrmProcedures", [](FormsFit&) { return made<TfrmProcedures>(); }, {}, {"lbxProcedures"}},
    {"TfrmSafety", [](FormsFit&) { return made<TfrmSafety>(); }, {}, {}},
    {"TfrmBagWeight",
     [](FormsFit&) { return made<TfrmBagWeight>(); },
     [](QWidget* w) { as<TfrmBagWeight>(w)->SetBagActWgt(QStringLiteral("1234.56")); },
     {}},
    {"TfrmCalibrate",
     [](FormsFit&) { return made<TfrmCalibrate>(); },
     [](QWidget* w) { as<TfrmCalibrate>(w)->SetScaleWeight(QStringLiteral("1234.56")); },
     {}},
    {"TfrmFillAdj",
     [](FormsFit&) { return made<TfrmFillAdj>(); },
     [](QWidget* w) {
         // The four texts of an adjustment; the double space in the last one is kept as it is.
         as<TfrmFillAdj>(w)->Fill({QStringLiteral("Raise"), QStringLiteral("Right Side"),
                                   QStringLiteral("123.45"),
                                   QStringLiteral("Toggle Adjusting device DOWN  12 Time(s)")});
     },
     {}},
    {"TfrmNetWgt",
     [](FormsFit&) { return made<TfrmNetWgt>(); },
     [](QWidget* w) {
         // Both weights are seven characters wide, the width a reading of this scale takes.
         auto* n = as<TfrmNetWgt>(w);
         n->SetLeftWeight(QStringLiteral("1234.56"));
         n->SetRightWeight(QStringLiteral("1234.57"));
     },
     {}},
    {"TfrmScaleSettings",
     [](FormsFit&) { return made<TfrmScaleSettings>(); },
     [](QWidget* w) { as<TfrmScaleSettings>(w)->SetScaleWgt(QStringLiteral("12345.67")); },
     {}},
    {"TfrmWarning", [](FormsFit&) { return made<TfrmWarning>(); }, {}, {}},
    // The plant's actions, records of its own.
    {"TfrmAction", [](FormsFit&) { return made<TfrmAction>(); }, {}, {"lbxAction"}},
    {"TfrmCaseEntry", [](FormsFit&) { return made<TfrmCaseEntry>(); }, {}, {}},
    {"TfrmLogin", [](FormsFit&) { return made<TfrmLogin>(); }, {}, {}},
    {"TfrmSupervisor", [](FormsFit&) { return made<TfrmSupervisor>(); }, {}, {}},
    {"TfrmMessageForYou",
     [](FormsFit&) {
         // This form is made for machine 5 instead of the 10 set in SetUp; SetUp puts 10 back for
         // the next row.
         Shared().Setup.MachineNo = 5;
         return made<TfrmMessageForYou>();
     },
     {},
     {}},
    {"TfrmMspec", [](FormsFit&) { return made<TfrmMspec>(); }, {}, {}},
    {"TfrmOEE",
     [](FormsFit&) { return std::unique_ptr<QWidget>(std::make_unique<TfrmOEE>(QStringLiteral("JD"))); },
     {},
     {}},
    {"TfrmOEEProdGraph",
     [](FormsFit&) {
         return std::unique_ptr<QWidget>(std::make_unique<TfrmOEEProdGraph>(QStringLiteral("JD")));
     },
     {},
     {}},
    {"TfrmPassword", [](FormsFit&) { return made<TfrmPassword>(); }, {}, {}},
    {"TfrmProduct", [](FormsFit&) { return made<TfrmProduct>(); }, {}, {}},
    {"TfrmSearch",
     [](FormsFit& t) { return std::unique_ptr<QWidget>(std::make_unique<TfrmSearch>(t.codes)); },
     {},
     {}},
    {"TfrmVorn", [](FormsFit&) { return made<TfrmVorn>(); }, {}, {}},
};
} // namespace

// For each panel, in order: set the scale, make the form, show it, fill it, size it as the station
// opens it, and collect the faults of the first page and then of every other tab page. All faults
// are reported together, and the form is destroyed before the next panel.
TEST_P(FormsFit, OnEachPanelTheFormFitsAndShowsEveryTextWhole) {
    const TFormRow& row = GetParam();
    for (const QSize panel : kPanels) {
        SCOPED_TRACE(testing::Message() << row.Name << " at " << panel.width() << "x" << panel.height());
        // The scale must be set before Make, so that the form's fonts and sizes follow this panel.
        SetStationScreenHeight(panel.height());
        std::unique_ptr<QWidget> form = row.Make(*this);
        form->show();
        // An ASSERT here ends the whole test, so the panels after this one are not tried.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        if (row.Fill) row.Fill(form.get());
        // The new texts laid out, then the window as it opens: its own size within the
        // screen, as high as its wrapping parts need at that width.
        WaitFor([] { return false; }, std::chrono::milliseconds(50));
        // The layout is activated so that sizeHint takes in the texts Fill just wrote.
        form->layout()->activate();
        // For example, a hint of 1400x900 on the 1280x1024 panel gives 1280x900. A layout with
        // height-for-width then gets the height its wrapping parts need at 1280 px, but never more
        // than 1024.
        QSize size = form->sizeHint().boundedTo(panel);
        if (form->layout()->hasHeightForWidth())
            size.setHeight(std::min(panel.height(), form->layout()->totalHeightForWidth(size.width())));
        form->resize(size);
        WaitFor([] { return false; }, std::chrono::milliseconds(50)); // layouts settle
        QStringList faults = faultsOf(form.get(), panel, row.Scrolling);
        // The pages behind the first, each in turn.
        for (QTabWidget* tabs : form->findChildren<QTabWidget*>())
            for (int page = 1; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                WaitFor([] { return false; }, std::chrono::milliseconds(20));
                // Each fault found on a later page is prefixed with that page's tab text.
                for (const QString& f : faultsOf(form.get(), panel, row.Scrolling))
                    faults << tabs->tabText(page) + QStringLiteral(": ") + f;
            }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // The form is destroyed and pending events are run before the next panel makes a new one.
        form.reset();
        QApplication::processEvents();
    }
}

// One test for each row, named after the row, so each name must be unique and valid as a gtest
// name.
INSTANTIATE_TEST_SUITE_P(EveryForm, FormsFit, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<TFormRow>& info) {
                             return std::string(info.param.Name);
                         });

// Each case gives a screen height, the expected pixel size of the application font, and the pixel
// size of a 16-point caption. The 600 and 768 cases expect the same sizes, so a smaller panel
// never shrinks the fonts below those of 768 lines.
TEST(StationScale, FormsGrowWithThePanelAndNeverShrink) {
    const struct {
        int lines;
        int body, caption16;
    } cases[] = {{600, 18, 21}, {768, 18, 21}, {1024, 24, 28}, {1080, 25, 30}};
    for (const auto& c : cases) {
        SetStationScreenHeight(c.lines);
        EXPECT_EQ(QFontInfo(QApplication::font()).pixelSize(), c.body) << c.lines;
        EXPECT_EQ(PointsPx(16), c.caption16) << c.lines;
        // The label has no parent, so the test deletes it itself.
        QLabel* l = NamedLabel(nullptr, "lblBig", 16);
        EXPECT_EQ(l->font().pixelSize(), c.caption16) << c.lines;
        EXPECT_TRUE(l->font().bold());
        delete l;
    }
    // The 768-line scale is put back for the tests after this one.
    SetStationScreenHeight(768);
}

TEST(KeyLegend, WrapsBetweenTwoKeysAndNeverWithinOne) {
    // Five keys, some of them with several words, so a wrap inside a key would show up as an extra
    // row.
    const QStringList keys{"Tab - Bin", "F - Fill", "S - Cancel Fill", "A - Auto Fill", "L - Clear Bin A/B"};
    std::unique_ptr<QWidget> legend(KeyLegend(nullptr, "pnlKeys", keys));
    const int oneRow = legend->sizeHint().width();
    const struct {
        int width;
        int leastRows, mostRows;
    } cases[] = {{oneRow, 1, 1}, {oneRow * 2 / 3, 2, 2}, {legend->minimumSizeHint().width(), 3, 5}};
    for (const auto& c : cases) {
        // The legend is given the height it asks for at that width, and its layout is placed
        // directly, so the keys get their positions without the legend being shown.
        legend->resize(c.width, legend->heightForWidth(c.width));
        legend->layout()->setGeometry(legend->rect());
        QSet<int> rows;
        const QList<QLabel*> labels = legend->findChildren<QLabel*>();
        // Exactly one label per key, so any extra label, such as a separator, fails here.
        ASSERT_EQ(labels.size(), keys.size());
        for (QLabel* key : labels) {
            EXPECT_TRUE(keys.contains(key->text()));
            // A key at least as wide as its size hint is shown whole on one line, so it is never
            // wrapped within itself.
            EXPECT_GE(key->width(), key->sizeHint().width()) << key->text().toStdString() << " whole";
            EXPECT_TRUE(legend->rect().contains(key->geometry())) << key->text().toStdString() << " in view";
            // Each distinct top edge counts as one row of keys.
            rows.insert(key->y());
        }
        EXPECT_GE(rows.size(), c.leastRows) << c.width;
        EXPECT_LE(rows.size(), c.mostRows) << c.width;
    }
}
