/*
 * Helpers that build the station's forms at a scale taken from the screen height.
 * SetStationScreenHeight sets a global factor that ScaledPx and PointsPx apply, so it must run
 * before the forms are built for their fonts to follow. The named-widget makers set an object name
 * and a pixel font size, and EnterMovesToNextField makes Enter act as Tab. Custom widgets add a
 * check box whose caption wraps, a layout that flows into rows, a label that shrinks its font to
 * fit its widest text inside a cell carrying its size, and a round lamp.
 */
#include "base/uForms.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <cmath>

// The replay is posted with a zero-delay timer owned by the window, so it runs after the current
// event handling returns; the QPointer drops it if the window is gone by then.
void ReplayKey(QWidget* window, QKeyCombination key) {
    if (!window) return;
    // After the message is gone and the window has the keyboard back.
    QTimer::singleShot(0, window, [w = QPointer<QWidget>(window), key] {
        if (!w) return;
        // A window that came up meanwhile (a message) was not what the key was for.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w->window()) return;
        const QKeySequence sequence(key);
        // A matching action takes the key even when it is disabled; the key then does nothing and
        // goes nowhere else.
        for (QAction* a : w->findChildren<QAction*>()) {
            if (a->shortcut() != sequence) continue;
            if (a->isEnabled()) a->trigger();
            return;
        }
        // Where the key would have gone: the control with the focus (a list's arrows),
        // which hands what it does not take to its window.
        QWidget* to = w->focusWidget() ? w->focusWidget() : w.data();
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
        QApplication::sendEvent(to, &release);
    });
}

namespace {
// The panel the forms were drawn on.
constexpr int kDesignLines = 768;
constexpr double kDesignDpi = 96;
double g_scale = 1;
} // namespace

void SetStationScreenHeight(int lines) {
    // The factor never scales down: a 600-line panel keeps 1, and a 1080-line one gets 1080/768 =
    // 1.40625. The application font follows only when a QApplication exists, so a console run just
    // sets the factor.
    g_scale = std::max(1.0, double(lines) / kDesignLines);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QFont f = QApplication::font();
    f.setPixelSize(ScaledPx(kBodyDesignPx));
    QApplication::setFont(f);
}

double StationScale() {
    return g_scale;
}

// Rounded to the nearest pixel: 13 design px at 1.40625 is 18.28, which gives 18.
int ScaledPx(int designPx) {
    return int(std::lround(designPx * g_scale));
}

// At factor 1, 10 points are 10*96/72 = 13.33, so 13 px; at 1.40625 they are 18.75, so 19 px.
int PointsPx(int points) {
    // Pixels, not points: a panel that reports an odd dpi draws the form as designed.
    return int(std::lround(points * kDesignDpi / 72 * g_scale));
}

// A positive size also makes the label bold; a size of 0 or less keeps the inherited font as it
// is.
QLabel* NamedLabel(QWidget* parent, const char* name, int points) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    if (points > 0) {
        QFont f = l->font();
        f.setPixelSize(PointsPx(points));
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

void SetPointSize(QWidget* w, int points) {
    if (points <= 0) return;
    QFont f = w->font();
    f.setPixelSize(PointsPx(points));
    w->setFont(f);
}

QLineEdit* NamedEdit(QWidget* parent, const char* name, int points, bool readOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    // Read-only boxes drop out of the focus chain, so Tab and Enter skip them.
    if (readOnly) e->setFocusPolicy(Qt::NoFocus);
    SetPointSize(e, points);
    return e;
}

QComboBox* NamedList(QWidget* parent, const char* name, const QStringList& items, int points) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    c->addItems(items);
    SetPointSize(c, points);
    return c;
}

QCheckBox* NamedCheck(QWidget* parent, const char* name, const QString& caption, int points) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    SetPointSize(c, points);
    return c;
}

namespace {
// One filter is shared by every box of a form and owned by the form. It swallows a plain Enter,
// counting the keypad's Enter as plain, and moves the focus on; an Enter with a modifier is left
// to the box.
class TEnterMovesOn final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // An open combo list keeps Enter so that it can pick its item.
        if (auto* list = qobject_cast<QComboBox*>(watched); list && list->view()->isVisible()) return false;
        // The search starts after the watched widget and comes back to it if nothing else
        // qualifies; it then keeps the focus.
        if (QWidget* next = w ? w->nextInFocusChain() : nullptr) {
            // The next field that takes keys, as Tab would find it.
            while (next != w &&
                   !(next->isEnabled() && next->isVisible() && (next->focusPolicy() & Qt::TabFocus)))
                next = next->nextInFocusChain();
            next->setFocus(Qt::TabFocusReason);
        }
        // The Enter is consumed even when no other field follows, so neither the box nor its
        // window acts on it.
        return true;
    }
};
} // namespace

// Only boxes present now get the filter; boxes added later keep their own Enter.
void EnterMovesToNextField(QWidget* form) {
    auto* filter = new TEnterMovesOn(form);
    for (QWidget* w : form->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w))
            w->installEventFilter(filter);
}

QLabel* Caption(const QString& text, int points) {
    auto* l = new QLabel(text);
    SetPointSize(l, points);
    return l;
}

// Widths are keyed by column name. A column missing from the hash reads 0 and leaves the box's own
// maximum length in place.
void BoundToColumns(const QHash<QString, int>& widths, std::initializer_list<TBoxColumn> boxes) {
    for (const TBoxColumn& b : boxes) {
        const int width = widths.value(QLatin1String(b.Column), 0);
        // A TEXT column tells a width far beyond what a box holds; the box keeps its own.
        if (width > 0 && width < 32767) b.Box->setMaxLength(width);
    }
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption, bool isDefault) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setDefault(isDefault);
    return b;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

// With rows 5 and 8 items, 5 rows show and the width allows for a scroll bar. A negative rows
// shows all items, and an empty list keeps one font line of height.
void FitListToItems(QListWidget* list, int rows) {
    const int count = list->count();
    const int shown = rows < 0 ? count : std::min(rows, count);
    const int frame = 2 * list->frameWidth();
    // Room for the scroll bar only where the rows do scroll.
    const int bar = shown < count ? list->verticalScrollBar()->sizeHint().width() : 0;
    list->setMinimumWidth(list->sizeHintForColumn(0) + frame + bar);
    const int row = count > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
    list->setMinimumHeight(std::max(shown, 1) * row + frame);
}

// For 40 columns of 7-px average width and a 1-px frame, the minimum width is 280 + 2*(1+4) = 290.
void SetTextCells(QAbstractScrollArea* box, int columns, int lines) {
    const QFontMetrics fm(box->font());
    // The document's own margin, 4 px each side, is inside the frame.
    const int inner = 2 * (box->frameWidth() + 4);
    box->setMinimumSize(columns * fm.averageCharWidth() + inner, lines * fm.lineSpacing() + inner);
}

// Height-for-width lets a layout give the check box more lines when a narrow width wraps the
// caption.
TWrapCheck::TWrapCheck(QWidget* parent, const char* name, const QString& caption, int points)
    : QCheckBox(caption, parent) {
    setObjectName(QLatin1String(name));
    SetPointSize(this, points);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The caption starts past the indicator plus the style's gap between indicator and text.
int TWrapCheck::captionLeft() const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, this);
}

QRect TWrapCheck::captionRect(int width) const {
    const int left = captionLeft();
    // A very tall rectangle (2^20) keeps the returned height the wrapped text's and never clips
    // it; a width under 1 is raised to 1.
    const QRect r = fontMetrics().boundingRect(QRect(left, 0, std::max(1, width - left), 1 << 20),
                                               Qt::TextWordWrap | Qt::TextShowMnemonic, text());
    return {left, 0, width - left, r.height()};
}

QSize TWrapCheck::sizeHint() const {
    // On one line when the form has the room.
    const QSize line = fontMetrics().size(Qt::TextShowMnemonic, text());
    return {captionLeft() + line.width() + 1,
            std::max(line.height(), style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this))};
}

// The narrowest the box can go is its longest single word, since the caption wraps only at spaces.
QSize TWrapCheck::minimumSizeHint() const {
    int word = 0;
    for (const QString& w : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().horizontalAdvance(w));
    return {captionLeft() + word + 1, sizeHint().height()};
}

int TWrapCheck::heightForWidth(int width) const {
    return std::max(captionRect(width).height(),
                    style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this));
}

void TWrapCheck::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The caption is centred vertically in whatever height the layout gave, and the indicator is
    // centred the same way below.
    const QRect caption = captionRect(width()).translated(0, (height() - captionRect(width()).height()) / 2);
    QStyleOptionButton box = opt;
    box.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    box.rect.moveTop((height() - box.rect.height()) / 2);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, this);
    style()->drawItemText(&p, caption,
                          int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic),
                          palette(), isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = caption.adjusted(-1, 0, 1, 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

TFlowLayout::TFlowLayout(QWidget* parent, int gap, int rowGap)
    : QLayout(parent), m_gap(gap), m_rowGap(rowGap) {
    setContentsMargins(0, 0, 0, 0);
}

TFlowLayout::~TFlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* TFlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// Lays items left to right and starts a new row when the next item would pass the right edge,
// unless it is first in its row; with apply false it only measures. For width 100 and items 60 and
// 50 wide with gap 5, the second item starts at 65, 65+50 > 100, so it wraps to a second row.
int TFlowLayout::place(const QRect& rect, bool apply) const {
    const QRect r = rect.marginsRemoved(contentsMargins());
    int x = r.x(), y = r.y(), rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        if (x > r.x() && x + s.width() > r.x() + r.width()) {
            x = r.x();
            y += rowHeight + m_rowGap;
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + m_gap;
        rowHeight = std::max(rowHeight, s.height());
    }
    // The height counts from the rectangle's top; the top margin is already in y, so only the
    // bottom margin is added.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

int TFlowLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

// Wide enough for the widest item alone, since any item may sit in a row of its own.
QSize TFlowLayout::minimumSize() const {
    QSize s;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) s = s.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
    // All in one row when the window has the room.
    int width = 0, height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        width += (width > 0 ? m_gap : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void TFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

QWidget* KeyLegend(QWidget* parent, const char* name, const QStringList& items, int points) {
    auto* legend = new QWidget(parent);
    legend->setObjectName(QLatin1String(name));
    SetPointSize(legend, points);
    // Three spaces between two keys, as the screens have always set them apart.
    const QFontMetrics fm(legend->font());
    // Rows are set apart by the font's leading.
    auto* flow = new TFlowLayout(legend, fm.horizontalAdvance(QStringLiteral("   ")), fm.leading());
    for (const QString& item : items) {
        auto* key = new QLabel(item, legend);
        key->setObjectName(QStringLiteral("lblKey"));
        flow->addWidget(key);
    }
    return legend;
}

namespace {
// Holds one label in a layout's place: takes its size from it and gives it its whole
// area. Without a layout of its own, the label's geometry requests stop here.
class TFitCell : public QWidget {
public:
    // An ignored width lets the layout make the cell as narrow or wide as it likes, while the
    // height stays fixed at the label's hint.
    explicit TFitCell(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return label() ? label()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return label() ? label()->minimumSizeHint() : QSize(); }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (QWidget* l = label()) l->setGeometry(rect());
    }

private:
    QWidget* label() const { return findChild<TFitLabel*>(QString(), Qt::FindDirectChildrenOnly); }
};
} // namespace

// The label's own parent is a new cell on `parent`, and the cell sizes the label to its whole area
// on each resize.
TFitLabel::TFitLabel(QWidget* parent, const char* name, QString widest)
    : QLabel(new TFitCell(parent)), m_cell(parentWidget()), m_widest(std::move(widest)) {
    setObjectName(QLatin1String(name));
    m_cell->setObjectName(QLatin1String(name) + QStringLiteral("Cell"));
    setTextFormat(Qt::PlainText);
    // The layout gives the width; the text never widens the window, and a new text
    // never lays the window out again.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

// A size below kLeastPixelSize is raised to it, and an unchanged size does nothing. After
// refitting, the cell is told its hint changed, since the hint is built from the nominal size.
void TFitLabel::SetNominalPixelSize(int px) {
    if (std::max(px, kLeastPixelSize) == m_nominal) return;
    m_nominal = std::max(px, kLeastPixelSize);
    refit();
    m_cell->updateGeometry();
}

void TFitLabel::setVisible(bool visible) {
    // The cell first: a label shown in a hidden cell would still not be seen.
    m_cell->setVisible(visible);
    QLabel::setVisible(visible);
}

QSize TFitLabel::sizeHint() const {
    QFont f = font();
    f.setPixelSize(m_nominal);
    const QFontMetrics fm(f);
    // Measured at the nominal size, never the shrunk one, so the layout's request does not follow
    // the fitting.
    return {fm.horizontalAdvance(m_widest) + 2 * margin() + 4, fm.height() + 2 * margin()};
}

QSize TFitLabel::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

bool TFitLabel::Fits(const QString& text) const {
    return fontMetrics().horizontalAdvance(text) <= contentsRect().width();
}

// Steps the pixel size down from the nominal one until the widest text fits the width, stopping at
// kLeastPixelSize even if it still does not fit. The font is set only when it changed.
void TFitLabel::refit() {
    const int width = contentsRect().width();
    QFont f = font();
    int px = m_nominal;
    for (; px > kLeastPixelSize; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(m_widest) <= width) break;
    }
    f.setPixelSize(px);
    if (f != font()) setFont(f);
}

void TFitLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    refit();
}

void TFitLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    const QRect r = contentsRect();
    // Text wider than the area, even at the least size, is cut with an ellipsis on the right.
    p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

TLamp::TLamp(QWidget* parent, const char* name, QColor lit) : QWidget(parent), m_colour(std::move(lit)) {
    setObjectName(QLatin1String(name));
}

void TLamp::SetLit(bool on) {
    if (on == m_lit) return;
    m_lit = on;
    update();
}

void TLamp::paintEvent(QPaintEvent*) {
    if (!m_lit) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    // The circle is inset half a pixel so its antialiased edge stays inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
