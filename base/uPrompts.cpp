#include "base/uPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {
QPointer<QWidget> g_parent;

QMessageBox::Icon iconOf(TMsgKind kind) {
    switch (kind) {
    case TMsgKind::Warning:
        return QMessageBox::Warning;
    case TMsgKind::Error:
        return QMessageBox::Critical;
    case TMsgKind::Information:
        return QMessageBox::Information;
    case TMsgKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString titleOf(TMsgKind kind) {
    switch (kind) {
    case TMsgKind::Warning:
        return QStringLiteral("Warning");
    case TMsgKind::Error:
        return QStringLiteral("Error");
    case TMsgKind::Information:
        return QStringLiteral("Information");
    case TMsgKind::Confirmation:
        return QStringLiteral("Confirm");
    }
    return {};
}

// The station's screens hide the pointer; a message over one of them does too. A
// screen that shows the default pointer (product specification, login, ...) keeps it
// under its messages.
void matchCursor(QMessageBox& box) {
    QWidget* under = QApplication::activeModalWidget();
    if (!under) under = QApplication::activeWindow();
    if (!under) under = g_parent.data();
    if (!under || under->cursor().shape() == Qt::BlankCursor) box.setCursor(Qt::BlankCursor);
}

// A message belongs to the window in front (a screen that stays open beside the main
// window gets its keys back when the message goes), else to the main window.
QWidget* owner() {
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
    return g_parent.data();
}

// The alarm box: read from two metres while the operator walks to the machine. Its
// headline's line is a tenth of the screen's height, wrapped rather than shrunk; it sits
// in the screen's upper part, over the chart, so the figures and the line of bags
// waiting stay in sight under it.
class TAlarmBox final : public QDialog {
public:
    TAlarmBox(const QString& headline, const QString& detail, const QColor& severity, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("msgAlarm"));
        setWindowTitle(QStringLiteral("Warning"));
        setModal(true);
        const QRect screen = screenRect(parent);
        const int h = screen.height();
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, severity);
        p.setColor(QPalette::WindowText, Qt::white);
        setPalette(p);
        auto* lay = new QVBoxLayout(this);
        const int margin = h / 40;
        lay->setContentsMargins(margin, margin, margin, margin);
        lay->setSpacing(h / 60);
        lay->addWidget(text(QStringLiteral("lblHeadline"), headline, h * 88 / 1000, true));
        lay->addWidget(text(QStringLiteral("lblDetail"), detail, h * 42 / 1000, false));
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("cmdOK"));
        ok->setDefault(true);
        QFont f = ok->font();
        f.setPixelSize(h * 4 / 100);
        f.setBold(true);
        ok->setFont(f);
        ok->setMinimumWidth(h / 4);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        lay->addWidget(ok, 0, Qt::AlignHCenter);
        const int width = screen.width() * 9 / 10;
        setFixedWidth(width);
        // The texts wrap to the width first; the height follows from them.
        lay->activate();
        const int height = std::min(heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height(),
                                    screen.height() * 9 / 10);
        setFixedHeight(height);
        move(screen.left() + (screen.width() - width) / 2, screen.top() + h / 24);
    }

private:
    QLabel* text(const QString& name, const QString& t, int px, bool bold) {
        auto* l = new QLabel(t, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPixelSize(std::max(px, 12));
        f.setBold(bold);
        l->setFont(f);
        return l;
    }
    static QRect screenRect(QWidget* parent) {
        // The main window covers the screen the operator reads.
        if (QWidget* main = PromptParent(); main && main->isVisible()) return main->geometry();
        if (parent && parent->window()->isVisible()) return parent->window()->screen()->geometry();
        if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry();
        return {0, 0, 1024, 768};
    }
};

class TBoxPrompter final : public TPrompter {
public:
    void Alarm(const QString& headline, const QString& detail, const QColor& severity) override {
        TAlarmBox box(headline, detail, severity, owner());
        if (QWidget* under = QApplication::activeModalWidget();
            !under || under->cursor().shape() == Qt::BlankCursor)
            box.setCursor(Qt::BlankCursor);
        box.exec();
    }

    TMsgResult Ask(const QString& text, TMsgKind kind, TMsgButtons buttons) override {
        QMessageBox box(iconOf(kind), titleOf(kind), text, QMessageBox::NoButton, owner());
        switch (buttons) {
        case TMsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case TMsgButtons::Yes:
            box.setStandardButtons(QMessageBox::Yes);
            break;
        case TMsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case TMsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case TMsgButtons::RetryCancel:
            box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            break;
        }
        matchCursor(box);
        switch (box.exec()) {
        case QMessageBox::Ok:
            return TMsgResult::Ok;
        case QMessageBox::Yes:
            return TMsgResult::Yes;
        case QMessageBox::No:
            return TMsgResult::No;
        case QMessageBox::Retry:
            return TMsgResult::Retry;
        default:
            return TMsgResult::Cancel;
        }
    }

    void Plain(const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, owner());
        matchCursor(box);
        box.exec();
    }
};

TBoxPrompter g_boxPrompter;
TPrompter* g_prompter = &g_boxPrompter;
} // namespace

TMsgResult ShowMessageBox(const QString& text, TMsgKind kind, TMsgButtons buttons) {
    return g_prompter->Ask(text, kind, buttons);
}

void ShowMessage(const QString& text) {
    g_prompter->Plain(text);
}

void ShowAlarm(const QString& headline, const QString& detail, const QColor& severity) {
    g_prompter->Alarm(headline, detail, severity);
}

TPrompter* SetPrompter(TPrompter* prompter) {
    TPrompter* old = g_prompter;
    g_prompter = prompter ? prompter : &g_boxPrompter;
    return old;
}

void SetPromptParent(QWidget* window) {
    g_parent = window;
}

QWidget* PromptParent() {
    return g_parent.data();
}

QWidget* DialogParent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return g_parent.data();
}
