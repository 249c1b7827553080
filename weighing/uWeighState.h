#pragma once
// The weighing's part of the shared state: the scale settings, the limits of the
// product being packed, the per-head sample store, the open weighing dialogs that
// take the scale's readings, and the guard that holds the scale data back while a
// message is on screen.
#include "base/uShared.h"
#include "weighing/uLimits.h"
#include "weighing/uNetContent.h"
#include "weighing/uScaleDefs.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

// Weighing dialogs that take scale readings while they are open. Each dialog
// registers itself in the shared state for as long as it is shown.
class TBagWeightView {
public:
    virtual ~TBagWeightView() = default;
    virtual void SetBagActWgt(const QString& text) = 0; // txtBagActWgt
};

class TCalibrateView {
public:
    virtual ~TCalibrateView() = default;
    virtual void SetScaleWeight(const QString& text) = 0; // lblScaleWeight
};

class TNetWeightView {
public:
    virtual ~TNetWeightView() = default;
    virtual bool LeftWeightEmpty() const = 0;
    virtual void SetLeftWeight(const QString& text) = 0;  // txtLeftWgt, then focus to txtRightWgt
    virtual void SetRightWeight(const QString& text) = 0; // txtRightWgt, then focus to cboShift
};

class TScaleSetupView {
public:
    virtual ~TScaleSetupView() = default;
    virtual void SetScaleWgt(const QString& text) = 0; // txtScaleWgt
};

struct TWeighingState final : TStatePart {
    bool AutoToggle = true;
    TScaleSettings ScaleSettings;
    TWeighLimits WeighLimits;
    bool ChartResetPending = false;

    // Per-head sample store.
    TSampleRing SampleRing{};
    std::array<int, kHeads> SampleCount{};
    std::array<int, kHeads> RejectCount{};
    std::array<double, kHeads> RunningSum{};
    std::array<int, kHeads> AdjustScore{};
    int CurrentHead = 0;
    int SampleSeq = 0;
    int ProductionSamples = 0;

    // Where scale readings go while a weighing dialog is open.
    TCalibrateView* CalibrateDialog = nullptr;
    TBagWeightView* BagWeightDialog = nullptr;
    TNetWeightView* NetWeightDialog = nullptr;
    TScaleSetupView* ScaleSetupDialog = nullptr;

    // Set while a tolerance or fill-adjust message is on screen, so the scale link
    // holds the frames back; check-weigher averaging; the machine's average weight.
    bool Busy = false;
    double AverageSum = 0;
    int AverageCount = 0;
    TAvgWgt AvgWgt;
    // The production run: its net content and the heads' capability.
    TRun Run;
    // The run that ended last, kept on the panel marked as such until the next starts:
    // a supervisor walking up after the shift still reads how it went.
    TRun LastRun;

    void reset() override { *this = TWeighingState(); }
};

inline TWeighingState& Weighing() {
    return StatePart<TWeighingState>();
}

// What the weighing tells the scale link.
class TWeighingSignals : public QObject {
    Q_OBJECT
signals:
    // A message that holds the scale data back has come (bags weighed meanwhile wait).
    void busySet();
    // A message that held the scale data back has gone.
    void busyCleared();
};
TWeighingSignals& WeighingSignals();

// Sets `Busy`; clearing it lets the frames that waited be handled at once.
void SetBusy(bool on);

// `Start Up` / `Auto Toggle` into or from `AutoToggle`. A write returns false when
// the file could not be written, with the reason.
void ReadAutoToggle();
bool WriteAutoToggle(QString* error = nullptr);
QStringList StartUpSettingKeys();
