/*
 * Holds a modal prompt open until the port's labeller reports it is empty, then accepts it. Each
 * non-spontaneous show runs FormShow, which clears the cancelled flag and starts Timer1 at 100 ms.
 * Both Timer1 and the sender given to WakeOn call CheckStatus, which reads the status function and
 * accepts once IsEmpty holds; hiding the prompt stops the timer. The Cancel button, Esc and reject
 * all go through cmdCancelClick, which sets m_cancelled so that a status that arrives later cannot
 * accept a prompt that was already rejected.
 */
#include "labels/fEmpPtr.h"

#include "base/uForms.h"
#include "base/uPrompts.h"
#include "labels/uPrint.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TfrmEmptyPtr::TfrmEmptyPtr(int port, std::function<int()> printerStatus, QWidget* parent)
    : QDialog(parent), m_port(port), m_printerStatus(std::move(printerStatus)) {
    setObjectName(QStringLiteral("frmEmptyPtr"));
    setWindowTitle(QStringLiteral("Label Format Download ..."));
    setCursor(Qt::BlankCursor);
    lblComment = NamedLabel(this, "lblComment", 32);
    lblComment->setAlignment(Qt::AlignCenter);
    // Port 1 is the second labeller; every other port, including 0, gets the plain text.
    lblComment->setText(port == 1 ? QStringLiteral("Empty 2nd Labeller Please...")
                                  : QStringLiteral("Empty Labeller Please..."));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel Download"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // With auto-default off, pressing Enter does not press this button and cancel the download.
    cmdCancel->setAutoDefault(false);
    auto* hint = new QLabel(QStringLiteral("Esc: cancel the download"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setAlignment(Qt::AlignCenter);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblComment);
    lay->addWidget(hint);
    lay->addWidget(cmdCancel, 0, Qt::AlignCenter);
    connect(Timer1, &QTimer::timeout, this, &TfrmEmptyPtr::Timer1Timer);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmEmptyPtr::cmdCancelClick);
}

void TfrmEmptyPtr::showEvent(QShowEvent* e) {
    // Spontaneous shows come from the window system, for example when the window is restored; only
    // the dialog's own show restarts the poll.
    if (!e->spontaneous()) FormShow();
    QDialog::showEvent(e);
}

void TfrmEmptyPtr::hideEvent(QHideEvent* e) {
    Timer1->stop();
    QDialog::hideEvent(e);
}

void TfrmEmptyPtr::FormShow() {
    m_cancelled = false;
    Timer1->setInterval(100);
    Timer1->start();
}

void TfrmEmptyPtr::Timer1Timer() {
    CheckStatus();
}

void TfrmEmptyPtr::CheckStatus() {
    // The engine's signal can still fire while the prompt is hidden or after a cancel, and neither
    // case may accept.
    if (!isVisible() || m_cancelled) return;
    if (!IsEmpty(m_printerStatus())) return;
    Timer1->stop();
    accept();
}

void TfrmEmptyPtr::cmdCancelClick() {
    m_cancelled = true;
    Timer1->stop();
    // This calls the base reject, not the override, which would call back into cmdCancelClick.
    QDialog::reject();
}

void TfrmEmptyPtr::reject() {
    cmdCancelClick();
}

void TfrmEmptyPtr::closeEvent(QCloseEvent* e) {
    // Only the labeller or the operator's cancel end the prompt, not a window close.
    e->ignore();
}

void RegisterEmptyLabellerDialog() {
    RegisterDialog<TEmptyLabellerRequest>([](TEmptyLabellerRequest& r) {
        // A request without an engine, or for a port other than 0 or 1, returns false without
        // showing anything.
        if (!r.Engine || (r.Port != 0 && r.Port != 1)) return false;
        const TLabeller* engine = r.Engine;
        const int port = r.Port;
        TfrmEmptyPtr dlg(
            port, [engine, port] { return engine->Port(port).PrinterStatus; }, DialogParent());
        dlg.WakeOn(engine, &TLabeller::statusText);
        return dlg.exec() == QDialog::Accepted;
    });
}
