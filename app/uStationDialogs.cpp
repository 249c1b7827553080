#include "app/uStationDialogs.h"

#include "app/fAbout.h"
#include "labels/fBatch.h"
#include "labels/fEmpPtr.h"
#include "labels/fTest.h"
#include "weighing/fFilAdj.h"
#include "weighing/fScale.h"
#include "weighing/fWarning.h"
#include "workflow/fLogin.h"
#include "workflow/fMspec.h"
#include "workflow/fPassw.h"
#include "workflow/fSearch.h"

void RegisterStationDialogs() {
    RegisterAboutDialog();
    RegisterFillAdjustDialog();
    RegisterProductionWarningDialog();
    RegisterScaleSetupDialog();
    RegisterProductScreenDialog();
    RegisterSearchDialog();
    RegisterBatchDialog();
    RegisterEmptyLabellerDialog();
    RegisterTestBarcodeDialog();
    RegisterLoginDialog();
    RegisterPasswordsDialog();
}
