#pragma once
// The bin screens, asked for by kind through the dialog host (the "Bins" command, the
// filler screen at the end of a shift on PM21 and PM22); each screen registers itself
// with the bin control.
#include "base/uDialogs.h"
#include "base/uMachine.h"

struct TBinScreenRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("BinScreen")
    TBinScreen Screen = TBinScreen::None;
};
