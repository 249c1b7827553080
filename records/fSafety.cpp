/*
 * Runs the text safety check. The message is read from safemsg.txt in the data folder, decoded and
 * joined into one string, and shown once in a dialog that only Accept or Decline can close. The
 * time from first showing to the answer goes through RecordSafetyWait, which borrows the shared
 * workflow state for one RecordAction call and then puts it back. The registered handler returns
 * true only when the dialog ends Accepted.
 */
#include "records/fSafety.h"

#include "base/uClock.h"
#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uSetup.h"
#include "base/uShared.h"
#include "workflow/uAction.h"
#include "workflow/uWorkState.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

QString SafetyFileName() {
    return DataFile(QStringLiteral("safemsg.txt"));
}

QString SafetyMessage() {
    const QString name = SafetyFileName();
    QFile f(name);
    // A file that cannot be opened does not stop the check: its path, with native separators,
    // becomes the message itself.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Safety Check File ") + QDir::toNativeSeparators(name) +
               QStringLiteral(" is missing.");
    const QByteArray bytes = f.readAll();
    // Written by a plant editor: UTF-8 when it is valid UTF-8, else the plant's
    // single-byte code page, of which Latin-1 reads the letters that matter.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    // The lines run together with nothing between them, as the plant's file expects.
    QString joined;
    // Splitting on LF and dropping one trailing CR handles both LF and CRLF files; "A\r\nB\r\n"
    // becomes "AB".
    for (const QString& line : text.split(QLatin1Char('\n')))
        joined += line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
    return joined;
}

void RecordSafetyWait(const QDateTime& shown, const QDateTime& answered) {
    TWorkflowState& w = Workflow();
    // The current action and its description are saved, replaced with the safety-wait
    // pseudo-action and the elapsed milliseconds, and restored after RecordAction. An answer 4.5
    // seconds after showing records "4500".
    const int action = w.CurrentAction;
    const QString description = w.ActionDescription;
    w.CurrentAction = PseudoAction::SafetyWait;
    w.ActionDescription = QString::number(shown.msecsTo(answered));
    RecordAction();
    w.CurrentAction = action;
    w.ActionDescription = description;
}

TfrmSafety::TfrmSafety(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmSafety"));
    setWindowTitle(QStringLiteral("Safety"));
    memMsg = new QPlainTextEdit(this);
    memMsg->setObjectName(QStringLiteral("memMsg"));
    memMsg->setReadOnly(true);
    // The text takes no focus, so keys go to the buttons and Enter reaches Accept, the default.
    memMsg->setFocusPolicy(Qt::NoFocus);
    memMsg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetPointSize(memMsg, 16);
    // The plant's safety text in lines short enough to read from the operator's place.
    SetTextCells(memMsg, 60, 8);
    cmdAccept = new QPushButton(QStringLiteral("&Accept"), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    cmdAccept->setDefault(true);
    cmdDecline = new QPushButton(QStringLiteral("&Decline"), this);
    cmdDecline->setObjectName(QStringLiteral("cmdDecline"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {cmdAccept, cmdDecline}) {
        buttons->addWidget(b);
        // Both buttons go through cmdClick, which tells them apart by the pointer passed in.
        connect(b, &QPushButton::clicked, this, [this, b] { cmdClick(b); });
    }
    buttons->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(memMsg, 1);
    lay->addLayout(buttons);
}

void TfrmSafety::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    setCursor(Qt::BlankCursor);
    // showEvent runs on every show, restores included. A set m_shown means the text is already in,
    // and resetting the start time would shorten the recorded wait.
    if (m_shown.isValid()) return;
    memMsg->appendPlainText(SafetyMessage());
    m_shown = StationNow();
    cmdAccept->setFocus();
}

void TfrmSafety::cmdClick(QPushButton* button) {
    // One answer, one record, however fast the keys come.
    if (m_answered) return;
    m_answered = true;
    m_declined = button == cmdDecline;
    // If no show time was set, both times are now and the recorded wait is close to 0 ms.
    RecordSafetyWait(m_shown.isValid() ? m_shown : StationNow(), StationNow());
    // done() is called directly, not the empty reject(), so Decline still closes the window.
    done(m_declined ? QDialog::Rejected : QDialog::Accepted);
}

bool ShowSafety() {
    TSafetyRequest request;
    return RunDialog(request);
}

void RegisterSafetyDialog() {
    RegisterDialog<TSafetyRequest>([](TSafetyRequest&) {
        TfrmSafety dlg(DialogParent());
        return dlg.exec() == QDialog::Accepted;
    });
}
