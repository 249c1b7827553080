#pragma once
// The operator workflow's part of the shared state: who is logged in, the actions
// and the current one, the product being packed, and the change-over and action
// variables.
#include "base/uShared.h"
#include "workflow/uAction.h"
#include "workflow/uMspec.h"

#include <QString>

struct TWorkflowState final : TStatePart {
    QString OperatorInitials; // empty: nobody logged in
    TActionArray ActionList;
    int CurrentAction = -1;
    int ChosenActionIndex = 0;
    TMspec CurrentSpec;

    // Change-over and action state.
    int PendingProductCode = 0;
    int Fon = 0;
    int CaseCount = 0;
    bool CaseCountEntered = false;
    bool LineClearanceDone = false;
    bool SampleSaved = false;
    bool NetWeightDone = false;
    double DeclaredWeight = 0;
    int BlendNo = 0;
    bool QcReleasedThisSession = false;
    QString ActionDescription;

    void reset() override { *this = TWorkflowState(); }
};

inline TWorkflowState& Workflow() {
    return StatePart<TWorkflowState>();
}
