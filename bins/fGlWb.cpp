/*
 * Shows the four whole-bean totes as a single row on the shared bin screen, with the grind and
 * last-dump labels hidden because totes have neither. The caption and system number come from the
 * station's profile, while the machine number comes from the setup. No key does anything here.
 */
#include "bins/fGlWb.h"

#include "base/uShared.h"

#include <QLabel>
#include <QPushButton>

TfrmGlWb::TfrmGlWb(QWidget* parent) : TfrmBinScreen(TBinScreen::WholeBeanTotes, parent) {
    setObjectName(QStringLiteral("frmGlWb"));
    setTitle(QStringLiteral("WHOLE BEAN TOTES"));
    lblSysNum->setObjectName(QStringLiteral("lblSys"));
    cmdExit->setObjectName(QStringLiteral("btnExit"));
    lblErrorMsg->setText(QStringLiteral("Error Messages:"));
    lblInstructions->setText(QStringLiteral("Tab-Bin"));
    m_shapes = true;
    for (TBinControls& c : Bins) {
        c.Grind->hide();
        c.LastDump->hide();
    }
    placeBins({{0, 1, 2, 3}});
}

void TfrmGlWb::FormShow() {
    // The machine number is read before the base show runs.
    const int machine = Shared().Setup.MachineNo;
    TfrmBinScreen::FormShow();
    // The totes are the plant's, but the errors and the caption are the machine's system.
    const int system = Profile().SystemNo();
    lblSysNum->setText(QString::number(system));
    setTitle(QStringLiteral("System #%1 - PM #%2 - WB Tote Control").arg(system).arg(machine));
    lblMachineNumber->setText(QStringLiteral("MACHINE NUMBER %1").arg(machine));
}

bool TfrmGlWb::OwnKey(QChar) {
    // Every key is claimed and nothing is done with it.
    return true; // a view
}
