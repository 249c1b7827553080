#include "base/uForms.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

void ReplayKey(QWidget* window, QKeyCombination key) {
    if (!window) return;
    // After the message is gone and the window has the keyboard back.
    QTimer::singleShot(0, window, [w = QPointer<QWidget>(window), key] {
        if (!w) return;
        // A window that came up meanwhile (a message) was not what the key was for.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w->window()) return;
        const QKeySequence sequence(key);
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

QLabel* NamedLabel(QWidget* parent, const char* name, int points) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    if (points > 0) {
        QFont f = l->font();
        f.setPointSize(points);
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

void SetPointSize(QWidget* w, int points) {
    if (points <= 0) return;
    QFont f = w->font();
    f.setPointSize(points);
    w->setFont(f);
}

QLineEdit* NamedEdit(QWidget* parent, const char* name, int points, bool readOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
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
        if (auto* list = qobject_cast<QComboBox*>(watched); list && list->view()->isVisible()) return false;
        if (QWidget* next = w ? w->nextInFocusChain() : nullptr) {
            // The next field that takes keys, as Tab would find it.
            while (next != w &&
                   !(next->isEnabled() && next->isVisible() && (next->focusPolicy() & Qt::TabFocus)))
                next = next->nextInFocusChain();
            next->setFocus(Qt::TabFocusReason);
        }
        return true;
    }
};
} // namespace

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

TFitLabel::TFitLabel(QWidget* parent, const char* name, QString widest)
    : QLabel(parent), m_widest(std::move(widest)) {
    setObjectName(QLatin1String(name));
    setTextFormat(Qt::PlainText);
    // The layout gives the width; the text never widens the window, and a new text
    // never lays the window out again.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

void TFitLabel::SetNominalPixelSize(int px) {
    m_nominal = std::max(px, kLeastPixelSize);
    refit();
    updateGeometry();
}

QSize TFitLabel::sizeHint() const {
    QFont f = font();
    f.setPixelSize(m_nominal);
    const QFontMetrics fm(f);
    return {fm.horizontalAdvance(m_widest) + 2 * margin() + 4, fm.height() + 2 * margin()};
}

QSize TFitLabel::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

bool TFitLabel::Fits(const QString& text) const {
    return fontMetrics().horizontalAdvance(text) <= contentsRect().width();
}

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
    p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}
