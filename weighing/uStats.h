#pragma once
// Sample statistics of the two filling heads: limits, the per-head store, the
// tolerance check, the run average and the fill-adjust advice.
#include "base/uClock.h"
#include "base/uDialogs.h"
#include "weighing/uLimits.h"

#include <array>

#include <QDateTime>
#include <QString>

class TMspec;

// The product's limits as the bag tare fixes them, by machine.
void DeriveLimits(TWeighLimits& limits, const TMspec& product, int machineNo);

// A gross bag weight accepted by the scale link, weighed at `at`.
void ProcessSample(double gross, const QDateTime& at = QDateTime::currentDateTime());
void FillAdjustCheck(int head);
// The line under the tolerance message: the bag, its head (-1: a scale without heads),
// the limit it broke and what to do.
QString ToleranceAdvice(double weight, double limit, bool below, int head);
void ShowHeadCounter();
// The same with the set size already read.
void ShowHeadCounter(int setSize);
// The production run (weighing/uNetContent.h). StartRun at the change-over's bag tare
// ends the run before and starts one for the product now running; EndRun writes the
// run's summary (when it has bags) and ends it. ShowRun puts its figures on the panel.
void StartRun(const QDateTime& at = StationNow());
void EndRun(const QDateTime& at = StationNow());
void ShowRun();

// Counters, sums and scores of both heads to 0; the head and the slots stay.
void ResetHeadCounters();
// As ResetHeadCounters, and the left head next.
void ResetSamples();

// Samples of a head that passed the tolerance check.
int ValidCount(int head);
// Slot numbers (1..) of the samples of a head that passed the tolerance check, oldest
// first; a set is N of them in a row. Returns how many were written to `out`.
int ValidSlots(int head, std::array<int, kSlotsPerHead>& out);

// What the "Filler Error ..." dialog says.
struct TFillAdvice {
    QString Raise;      // lblRaise: "Lower" or "Raise"
    QString Side;       // lblRightSide: "Left Side" or "Right Side"
    QString Difference; // lblDifference: |declared - WA| as "%.2f"
    QString Toggle;     // lblToggleAdjustmentDevice, empty without a fill adjust value
};

// Turns of the adjusting device for a difference of `diff` grams when one turn
// corrects `fillAdjust` grams: rounded up only above one half, at least one.
int AdjustTurns(double diff, double fillAdjust);
TFillAdvice MakeFillAdvice(double declared, double windowAverage, int head, double fillAdjust);

// The "Filler Error ..." dialog: the advice, shown until "&Ok".
struct TFillAdjustRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("FillAdjust")
    TFillAdvice Advice;
};

// The "Production Mode Warning": bags are weighed outside a production action.
struct TProductionWarningRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("ProductionWarning")
};

// Score step of a set whose mean is `dev` sigmas away from the declared weight.
int AdjustStep(double dev);
