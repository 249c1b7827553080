#pragma once
// The packaging material window: the film, valve, filter, can or end lots loaded on
// the machine. Asked for through the dialog host; the form registers itself with the
// line records.
#include "base/uDialogs.h"

struct TPackagingMaterialsRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("PackagingMaterials")
};
