#pragma once
// The net weight dialog: a left and a right bag weighed net at the start of
// production, written with the operator's shift. Asked for through the dialog host;
// the form registers itself with the weighing dialogs.
#include "base/uDialogs.h"

struct TNetWeightRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("NetWeight")
};
