/*
 * Builds machine 8's bin screen on the shared bin screen: fixed captions, bins 2 and 3 in the
 * first row and 0 and 1 below, and a title with the current machine number at each show.
 */
#include "bins/fBin8.h"

#include "base/uShared.h"

#include <QLabel>
#include <QPushButton>

TfrmBin8::TfrmBin8(QWidget* parent) : TfrmBinScreen(TBinScreen::Bin8, parent) {
    setObjectName(QStringLiteral("frmBin8"));
    cmdExit->setObjectName(QStringLiteral("btnExit"));
    lblMachineNumber->setText(QStringLiteral("PM8 - Tavrin Bins"));
    lblInstructions->setText(QStringLiteral("Tab-Bin  D-Dump   E-End   A-Close   V-Vibrate"));
    m_shapes = true;
    placeBins({{2, 3}, {0, 1}});
}

void TfrmBin8::FormShow() {
    setTitle(QStringLiteral("System #4 - PM #%1 - Bin Control").arg(Shared().Setup.MachineNo));
    TfrmBinScreen::FormShow();
}
