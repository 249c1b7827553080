/*
 * Gathers every station form's registration into one call, RegisterStationDialogs, which calls
 * each form's own Register function in turn. Each of those functions comes from one of the headers
 * included here, so adding a form takes both its include and its call below.
 */
#include "app/uStationDialogs.h"

#include "app/fAbout.h"
#include "app/fMachine.h"
#include "bins/fBinScreen.h"
#include "labels/fBatch.h"
#include "labels/fEmpPtr.h"
#include "labels/fTest.h"
#include "records/fBarCode.h"
#include "records/fDownTime.h"
#include "records/fFilm.h"
#include "records/fIcaBagger.h"
#include "records/fProcd.h"
#include "records/fProcs.h"
#include "records/fSafety.h"
#include "records/fWebProc.h"
#include "records/fWebSft.h"
#include "weighing/fBagWgt.h"
#include "weighing/fCalibr.h"
#include "weighing/fFilAdj.h"
#include "weighing/fNetWgt.h"
#include "weighing/fScale.h"
#include "weighing/fWarning.h"
#include "workflow/fAction.h"
#include "workflow/fCaseEnt.h"
#include "workflow/fLogin.h"
#include "workflow/fMsg4U.h"
#include "workflow/fMspec.h"
#include "workflow/fOEEGraph.h"
#include "workflow/fPassw.h"
#include "workflow/fProduct.h"
#include "workflow/fSearch.h"
#include "workflow/fVorn.h"

// Takes no arguments and returns nothing: it only calls each Register function once, in the order
// listed, and whatever those do with the dialog host happens inside them.
void RegisterStationDialogs() {
    RegisterAboutDialog();
    RegisterMachineSetupDialog();
    RegisterFillAdjustDialog();
    RegisterProductionWarningDialog();
    RegisterScaleSetupDialog();
    RegisterProductScreenDialog();
    RegisterSearchDialog();
    RegisterBatchDialog();
    RegisterEmptyLabellerDialog();
    RegisterTestBarcodeDialog();
    RegisterActionDialog();
    RegisterBagTareDialog();
    RegisterCalibrationDialog();
    RegisterNetWeightDialog();
    RegisterCaseEntryDialog();
    RegisterNewProductDialog();
    RegisterSpecCheckDialog();
    RegisterLoginDialog();
    RegisterPasswordsDialog();
    RegisterPackagingMaterialsDialog();
    RegisterMessageForYouDialog();
    RegisterSafetyDialog();
    RegisterWebSafetyDialog();
    RegisterBarCodeCheckDialog();
    RegisterIcaBaggerDialog();
    RegisterDownTimeDialog();
    RegisterProcedureListDialog();
    RegisterProcedureEditorDialog();
    RegisterProcedurePageDialog();
    RegisterEfficiencyDialogs();
    RegisterBinScreenDialogs();
}
