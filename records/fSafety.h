#pragma once
// The safety check every operator answers after logging in: the plant's safety
// message, read from the data folder's safemsg.txt when the station does not show the
// web page. How long the operator took to answer is recorded with the "Safety Wait"
// pseudo-action; declining logs the operator out (the caller does, once the window
// has closed and the answer is recorded).
#include "base/uDialogs.h"

#include <QDateTime>
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// ShowSafety: true when the operator accepted.
struct TSafetyRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("Safety")
};
void RegisterSafetyDialog();
bool ShowSafety();

// The safety text file: safemsg.txt in the data folder (`Path`).
QString SafetyFileName();
// The text the window shows: the file's lines run together, or the line that says
// the file is missing.
QString SafetyMessage();

// Records action 96 with the milliseconds from `shown` to `answered` as its
// description; the current action and description are put back afterwards.
void RecordSafetyWait(const QDateTime& shown, const QDateTime& answered);

class TfrmSafety : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSafety(QWidget* parent = nullptr);

    QPlainTextEdit* memMsg;
    QPushButton* cmdAccept;
    QPushButton* cmdDecline;

    // Shared by both buttons.
    void cmdClick(QPushButton* button);
    bool Declined() const { return m_declined; }

protected:
    void showEvent(QShowEvent* e) override;
    // Only an answer closes it.
    void reject() override {}

private:
    QDateTime m_shown;
    bool m_declined = false;
    bool m_answered = false;
};
