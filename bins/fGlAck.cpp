/*
 * Asks the operator to acknowledge a GL bin the plant has flagged empty, and writes the answer
 * back to that bin's record. GlBinAck builds the one window on first use, runs Check over the bin
 * records, and opens the dialog through a request when a bin is found or `force` is set. The
 * dialog's Yes and No buttons both clear the bin's Empty flag; only Yes sets Zeroed. The window
 * and its DBF client are kept in the station state, so each check after the first reuses the same
 * connection and the bin remembered from the last hit.
 */
#include "bins/fGlAck.h"

#include "base/uForms.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "bins/uGl18.h"
#include "data/uDbfServ.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// The window lives with the main window (its parent), which frees it at the end of
// the run; a reset of the station's state frees it sooner.
struct TGlAckState final : TStatePart {
    // QPointer clears itself when the window is deleted elsewhere, so window() then builds a new
    // one.
    QPointer<TfrmGlBinAck> Window;
    void reset() override { delete Window.data(); }
};

TGlAckState& ackState() {
    return StatePart<TGlAckState>();
}

// Makes the window on first call, or again after a reset has deleted it.
TfrmGlBinAck& window() {
    QPointer<TfrmGlBinAck>& w = ackState().Window;
    if (!w) {
        w = new TfrmGlBinAck(PromptParent());
        // The first check needs the plant; later ones find the client connected.
        w->Server().WaitConnected(TdbfServ::kReplyTimeoutMs);
    }
    return *w;
}
} // namespace

TfrmGlBinAck::TfrmGlBinAck(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGlBinAck"));
    setWindowTitle(QStringLiteral("GL Bin Acknowledge ..."));
    const TSetup& setup = Shared().Setup;
    // The client talks to the server set up for the station, not the filler line's.
    m_server = std::make_unique<TdbfServ>(setup.ServerName, setup.ServerPort);
    lblBinMessage = NamedLabel(this, "lblBinMessage", 20);
    cmdYes = NamedButton(this, "cmdYes", QStringLiteral("&Yes"), true);
    cmdNo = NamedButton(this, "cmdNo", QStringLiteral("&No"));
    connect(cmdYes, &QPushButton::clicked, this, &TfrmGlBinAck::cmdYesClick);
    connect(cmdNo, &QPushButton::clicked, this, &TfrmGlBinAck::cmdNoClick);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblBinMessage);
    lay->addWidget(Caption(QStringLiteral("Enter - Empties Bin"), 12));
    lay->addWidget(Caption(QStringLiteral("Alt + N - Disregard"), 12));
    lay->addLayout(ButtonRow({cmdYes, cmdNo}));
}

TfrmGlBinAck::~TfrmGlBinAck() = default;

// Takes the lowest-numbered empty bin: if records 3 and 6 are both flagged, m_bin becomes 3. With
// no link, or no bin flagged, m_bin keeps its old value.
bool TfrmGlBinAck::Check() {
    if (!m_server->IsDbfConnected()) return false;
    for (int r = 1; r <= 8; ++r) {
        TGl18 bin;
        bin.Load(r, *m_server);
        if (bin.Empty) {
            m_bin = r;
            return true;
        }
    }
    return false;
}

void TfrmGlBinAck::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only shows made by the program, such as exec(), set the text and focus; a show that comes
    // from the window system leaves them as they are.
    if (e->spontaneous()) return;
    setCursor(Qt::BlankCursor);
    lblBinMessage->setText(QString::asprintf("Is GL Bin # %d Empty?", m_bin));
    raise();
    activateWindow();
    cmdYes->setFocus();
}

void TfrmGlBinAck::save(bool zeroed) {
    // With no bin found yet, as with `force` on a first check, the answer is shown but not
    // written.
    if (m_bin == 0 || !m_server->IsDbfConnected()) return;
    TGl18 bin;
    bin.Record = m_bin;
    bin.Empty = false;
    bin.Zeroed = zeroed;
    bin.SaveFlags(*m_server);
}

void TfrmGlBinAck::cmdYesClick() {
    save(true);
    accept();
}

void TfrmGlBinAck::cmdNoClick() {
    save(false);
    reject();
}

// Returns the bin asked about, or the last bin found when no dialog was run; 0 if none was ever
// found.
int GlBinAck(bool force) {
    TfrmGlBinAck& w = window();
    const bool found = w.Check();
    if (force || found) {
        TGlBinAckRequest request;
        request.Bin = w.Bin();
        RunDialog(request);
    }
    return w.Bin();
}

void RegisterGlBinAckDialog() {
    // The request counts as done only when the operator answered Yes.
    RegisterDialog<TGlBinAckRequest>([](TGlBinAckRequest&) { return window().exec() == QDialog::Accepted; });
}
