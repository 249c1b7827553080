#pragma once
// The bin screens, asked for by kind through the dialog host (the "Bins" command, the
// filler screen at the end of a shift on PM21 and PM22); each screen registers itself
// with the bin control. `TfrmBins` is the four-bin screen of a machine's system.
#include "base/uDialogs.h"
#include "base/uMachine.h"
#include "bins/fBinScreen.h"

struct TBinScreenRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("BinScreen")
    TBinScreen Screen = TBinScreen::None;
};

class TfrmBins : public TfrmBinScreen {
    Q_OBJECT
public:
    explicit TfrmBins(QWidget* parent = nullptr);

protected:
    void FormShow() override;
};

// Whether this version of the station has that screen.
bool BinScreenBuilt(TBinScreen screen);
