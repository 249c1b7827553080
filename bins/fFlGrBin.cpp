/*
 * Sets up system 8's flavour ground bins: a fixed title, the key help, selection shapes, and bins
 * 3 and 4 above 1 and 2. At each show it writes the machine number before the shared show.
 */
#include "bins/fFlGrBin.h"

#include "base/uShared.h"

#include <QLabel>

TfrmFlGrdBins::TfrmFlGrdBins(QWidget* parent) : TfrmBinScreen(TBinScreen::FlavourGroundBins, parent) {
    setObjectName(QStringLiteral("frmFlGrdBins"));
    setTitle(QStringLiteral("Flavour Ground Bins"));
    lblErrorMsg->setText(QStringLiteral("Error Messages - "));
    lblInstructions->setText(QStringLiteral("Tab-Bin  D-Dump   E-End   A-Close   V-Vibrate"));
    m_shapes = true;
    placeBins({{2, 3}, {0, 1}});
}

void TfrmFlGrdBins::FormShow() {
    lblMachineNumber->setText(QStringLiteral("MACHINE NUMBER %1").arg(Shared().Setup.MachineNo));
    TfrmBinScreen::FormShow();
}
