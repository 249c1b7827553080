/*
 * Declares the request that opens the management-message dialog, its registration, and the dialog,
 * which keeps the loaded TNotifyMsg from FormShow until cmdOKClick clears it.
 */
#pragma once
// "Message from Management ...": the machine's message; "&OK" confirms it.
#include "base/uDialogs.h"
#include "workflow/uNotify.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

struct TMessageForYouRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("MessageForYou")
};
void RegisterMessageForYouDialog();

class TfrmMessageForYou : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMessageForYou(QWidget* parent = nullptr);

    QPlainTextEdit* memoMsg;
    QPushButton* cmdOK;

    void FormShow();
    void cmdOKClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TNotifyMsg m_msg;
};
