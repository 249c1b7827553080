#include "base/uPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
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

class TBoxPrompter final : public TPrompter {
public:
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
