#pragma once
// The weighing's view of a running product — its limits, a production action — for
// tests of the weighing alone, without a station or a database. A station's tests start
// their product as an operator does, through StartProduction (ChangeOverRoad.h).
#include "base/uShared.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/uWorkState.h"

struct RunningProduct {
    int Machine = 5;
    double Declared = 340;
    double Target = 2;
    double Tolerance = 9;
    double Tare = 12;
    double LoLimit = 5, HiLimit = 5;
    double Sigma = 1.5;
    double FillAdjust = 1.2;
    char ActionType = 'P';
    int ProductCode = 512;

    void Apply() const {
        TSharedState& g = Shared();
        g.Setup.MachineNo = Machine;
        Workflow().CurrentSpec.ClearSpec();
        Workflow().CurrentSpec.ProdCode = ProductCode;
        Workflow().CurrentSpec.DeclWt = Declared;
        Workflow().CurrentSpec.Target = Target;
        Workflow().CurrentSpec.Tolerance = Tolerance;
        Workflow().CurrentSpec.LoLimit = LoLimit;
        Workflow().CurrentSpec.HiLimit = HiLimit;
        Workflow().CurrentSpec.GriNd = 1;
        for (int m = 1; m <= 22; ++m) {
            Workflow().CurrentSpec.SetSigmaLeft(m, Sigma);
            Workflow().CurrentSpec.SetSigmaRight(m, Sigma);
        }
        // Only machine 1 has fill-adjust values, as the product table holds them.
        Workflow().CurrentSpec.SetFillAdjustLeft(1, FillAdjust);
        Workflow().CurrentSpec.SetFillAdjustRight(1, FillAdjust);
        DeriveLimits(Weighing().WeighLimits, Workflow().CurrentSpec, Machine);
        Weighing().WeighLimits.Tare = Tare;
        Workflow().ActionList = {{"00 Start of Shift", "Start", 'S', false},
                                 {"01 Production", "Prod", 'P', false},
                                 {"02 Pause", "Pause", 'D', false},
                                 {"03 Standby", "Standby", ' ', false}};
        Workflow().CurrentAction = ActionType == 'P' ? 1 : ActionType == 'S' ? 0 : ActionType == 'D' ? 2 : 3;
        Workflow().ChosenActionIndex = Workflow().CurrentAction;
        StationDisplay().SetText(TStationDisplay::Decl, QString::asprintf("%.2f", Declared));
        StationDisplay().SetProductRunning(true);
    }
};
