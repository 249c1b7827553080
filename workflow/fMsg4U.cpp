/*
 * Shows this machine's message from management and marks it read when the operator confirms it.
 * Every show clears the held TNotifyMsg, sets its machine to the station's machine number, loads
 * the notification and puts its lines into the text box one per line. Only "&OK" calls
 * ClearNotification; closing the dialog any other way leaves the message in place for the next
 * time.
 */
#include "workflow/fMsg4U.h"

#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMessageForYou::TfrmMessageForYou(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMessageForYou"));
    setWindowTitle(QStringLiteral("Message from Management ..."));
    memoMsg = new QPlainTextEdit(this);
    memoMsg->setObjectName(QStringLiteral("memoMsg"));
    // Tab leaves the box instead of inserting a tab, and together with ClickFocus it keeps the
    // text out of the keyboard path.
    memoMsg->setTabChangesFocus(true);
    memoMsg->setFocusPolicy(Qt::ClickFocus); // no tab stop
    SetPointSize(memoMsg, 16);
    SetTextCells(memoMsg, 50, 8);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(memoMsg);
    lay->addWidget(cmdOK, 0, Qt::AlignCenter);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmMessageForYou::cmdOKClick);
}

// Runs after the base show on every show event, spontaneous ones included, so each appearance
// reloads the message.
void TfrmMessageForYou::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TfrmMessageForYou::FormShow() {
    setCursor(Qt::ArrowCursor);
    m_msg.Clear();
    m_msg.Machine = Shared().Setup.MachineNo;
    m_msg.LoadNotification();
    memoMsg->clear();
    memoMsg->setPlainText(m_msg.Lines.join(QLatin1Char('\n')));
    // The focus on OK lets Enter confirm at once.
    cmdOK->setFocus();
}

void TfrmMessageForYou::cmdOKClick() {
    // The machine the load left: -1 when there was no row, which clears nothing.
    m_msg.ClearNotification();
    accept();
}

// The request's answer is true only when the message was confirmed with OK.
void RegisterMessageForYouDialog() {
    RegisterDialog<TMessageForYouRequest>([](TMessageForYouRequest&) {
        TfrmMessageForYou dlg(DialogParent());
        return dlg.exec() == QDialog::Accepted;
    });
}
