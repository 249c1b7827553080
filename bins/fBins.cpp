/*
 * Builds the four-bin screen of a machine's system and sends each bin-screen request to the dialog
 * class for its kind. The dialog host hands a TBinScreenRequest to runBinScreen, which shows the
 * matching screen modally and answers true once it closes; kinds without a class answer false.
 * BinScreenBuilt answers the same question without showing anything, so its list of kinds must
 * stay in step with runBinScreen's switch.
 */
#include "bins/fBins.h"

#include "base/uPrompts.h"
#include "base/uShared.h"
#include "bins/fBin10.h"
#include "bins/fBin8.h"
#include "bins/fCanline.h"
#include "bins/fFlGrBin.h"
#include "bins/fFlavSacks.h"
#include "bins/fGlAck.h"
#include "bins/fGlWb.h"
#include "bins/fPM22.h"
#include "bins/fPm21.h"
#include "bins/fSingleB.h"
#include "bins/fVelteco.h"

#include <QLabel>

TfrmBins::TfrmBins(QWidget* parent) : TfrmBinScreen(TBinScreen::Bins, parent) {
    setObjectName(QStringLiteral("frmBins"));
    lblInstructions->setText(QStringLiteral("Tab-Bin  D-Dump   E-End   A-Close   V-Vibrate"));
    // Bins 3 and 4 above, 1 and 2 below.
    placeBins({{2, 3}, {0, 1}});
}

// The title is set at each show from the layout's system and the setup's machine number; for
// example, system 3 on machine 12 reads "System #3 - PM #12 - Bin Control".
void TfrmBins::FormShow() {
    const int machine = Shared().Setup.MachineNo;
    setTitle(QStringLiteral("System #%1 - PM #%2 - Bin Control").arg(m_layout.System).arg(machine));
    lblMachineNumber->setText(QStringLiteral("MACHINE NUMBER %1").arg(machine));
    TfrmBinScreen::FormShow();
}

namespace {
// The screen lives on the stack for the modal run only, with the host's dialog parent, and is
// destroyed once exec returns.
template <class TScreen> bool run() {
    TScreen screen(DialogParent());
    screen.exec();
    return true;
}

// Every kind that has a class reports true however the screen was closed; None and any other kind
// report false, which tells the host that nothing was shown.
bool runBinScreen(TBinScreenRequest& request) {
    switch (request.Screen) {
    case TBinScreen::Bins:
        return run<TfrmBins>();
    case TBinScreen::FlavourGroundBins:
        return run<TfrmFlGrdBins>();
    case TBinScreen::Bin8:
        return run<TfrmBin8>();
    case TBinScreen::Bin10:
        return run<TfrmBin10>();
    case TBinScreen::Velteco:
        return run<TfrmVelteco>();
    case TBinScreen::Canline:
        return run<TfrmCanline>();
    case TBinScreen::WholeBeanTotes:
        return run<TfrmGlWb>();
    case TBinScreen::Pm21Filler:
        return run<TfrmPm21>();
    case TBinScreen::Pm22Filler:
        return run<TfrmPm22>();
    default:
        return false;
    }
}
} // namespace

bool BinScreenBuilt(TBinScreen screen) {
    switch (screen) {
    case TBinScreen::Bins:
    case TBinScreen::FlavourGroundBins:
    case TBinScreen::Bin8:
    case TBinScreen::Bin10:
    case TBinScreen::Velteco:
    case TBinScreen::Canline:
    case TBinScreen::WholeBeanTotes:
    case TBinScreen::Pm21Filler:
    case TBinScreen::Pm22Filler:
        return true;
    default:
        return false;
    }
}

// Along with the bin-screen request, this registers three further dialogs, so one call at startup
// covers all of them.
void RegisterBinScreenDialogs() {
    RegisterDialog<TBinScreenRequest>(runBinScreen);
    RegisterSingleBinDialog();
    RegisterFlavSacksDialog();
    RegisterGlBinAckDialog();
}
