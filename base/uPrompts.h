#pragma once
// Every message the station puts in front of the operator goes through here, so
// that one place decides how it is shown (and tests can answer it).
#include <QColor>
#include <QString>

class QWidget;

enum class TMsgKind { Warning, Error, Information, Confirmation };
enum class TMsgButtons { Ok, Yes, YesNo, OkCancel, RetryCancel };
enum class TMsgResult { Ok, Cancel, Yes, No, Retry };

class TPrompter {
public:
    virtual ~TPrompter() = default;
    // A modal message box; returns the button pressed.
    virtual TMsgResult Ask(const QString& text, TMsgKind kind, TMsgButtons buttons) = 0;
    // The platform's plain message box with an OK button.
    virtual void Plain(const QString& text) = 0;
    // A warning that must be read from two metres: its headline large on the colour of
    // its severity, the detail under it, one OK. A prompter that draws no alarm of its
    // own shows it as a warning box of both texts, the headline first.
    virtual void Alarm(const QString& headline, const QString& detail, const QColor& severity) {
        Q_UNUSED(severity);
        Ask(headline + QStringLiteral("\r\n") + detail, TMsgKind::Warning, TMsgButtons::Ok);
    }
};

// Modal message box over the window in front (the main window, or a screen open
// beside it), without help context.
TMsgResult ShowMessageBox(const QString& text, TMsgKind kind, TMsgButtons buttons);
// The plain message box.
void ShowMessage(const QString& text);
// The large warning of TPrompter::Alarm, answered by OK.
void ShowAlarm(const QString& headline, const QString& detail, const QColor& severity);

// The prompter in use; the station's own shows real message boxes. Returns the
// previous one; passing nullptr puts the station's own back.
TPrompter* SetPrompter(TPrompter* prompter);
// The window message boxes and modal forms are centred on (the main window).
void SetPromptParent(QWidget* window);
QWidget* PromptParent();
// What a form opened now is centred on and returns to: the dialog open now, or the
// main window.
QWidget* DialogParent();
