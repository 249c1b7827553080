#pragma once
// A product running at the station, set up as the change-over would leave it.
#include "app/uShared.h"
#include "weighing/uStats.h"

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
        g.CurrentSpec.ClearSpec();
        g.CurrentSpec.ProdCode = ProductCode;
        g.CurrentSpec.DeclWt = Declared;
        g.CurrentSpec.Target = Target;
        g.CurrentSpec.Tolerance = Tolerance;
        g.CurrentSpec.LoLimit = LoLimit;
        g.CurrentSpec.HiLimit = HiLimit;
        g.CurrentSpec.GriNd = 1;
        for (int m = 1; m <= 22; ++m) {
            g.CurrentSpec.SetSigmaLeft(m, Sigma);
            g.CurrentSpec.SetSigmaRight(m, Sigma);
        }
        // Only machine 1 has fill-adjust values, as the product table holds them.
        g.CurrentSpec.SetFillAdjustLeft(1, FillAdjust);
        g.CurrentSpec.SetFillAdjustRight(1, FillAdjust);
        DeriveLimits(g.WeighLimits, g.CurrentSpec, Machine);
        g.WeighLimits.Tare = Tare;
        g.ActionList = {{"00 Start of Shift", "Start", 'S', false},
                        {"01 Production", "Prod", 'P', false},
                        {"02 Pause", "Pause", 'D', false},
                        {"03 Standby", "Standby", ' ', false}};
        g.CurrentAction = ActionType == 'P' ? 1 : ActionType == 'S' ? 0 : ActionType == 'D' ? 2 : 3;
        g.ChosenActionIndex = g.CurrentAction;
        StationDisplay().SetText(TStationDisplay::Decl, QString::asprintf("%.2f", Declared));
        StationDisplay().SetProductRunning(true);
    }
};
