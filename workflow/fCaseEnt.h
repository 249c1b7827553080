#pragma once
// The case count dialog ("Enter Case Count"): the cases packed since the last count.
// Asked for through the dialog host; the form registers itself with the change-over.
#include "base/uDialogs.h"

struct TCaseEntryRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("CaseEntry")
};
