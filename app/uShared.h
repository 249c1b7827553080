#pragma once
// The process-wide state of the station. Everything is touched on the window
// thread only, so nothing here is locked.
#include "app/uDisplay.h"
#include "app/uSetup.h"
#include "weighing/uLimits.h"
#include "weighing/uScaleDefs.h"
#include "workflow/uAction.h"
#include "workflow/uMspec.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>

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

struct TSharedState {
    TSharedState();

    QString IniFileName;
    TSetup Setup;
    bool AutoToggle = true;
    TScaleSettings ScaleSettings;
    QString OperatorInitials;
    TActionArray ActionList;
    int CurrentAction = -1;
    int ChosenActionIndex = 0;
    TMspec CurrentSpec;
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

    // Main window weighing state: set while a tolerance or fill-adjust message is on
    // screen, so the scale link leaves data unread; check-weigher averaging.
    bool Busy = false;
    double AverageSum = 0;
    int AverageCount = 0;
    TAvgWgt AvgWgt;

    // What the main window shows.
    std::unique_ptr<TStationDisplay> Display;

    // Everything back to its process-start value (tests).
    void reset();
};

TSharedState& Shared();
TStationDisplay& StationDisplay();

// What the weighing tells the scale link.
class TWeighingSignals : public QObject {
    Q_OBJECT
signals:
    // A message that held the scale data back has gone.
    void busyCleared();
};
TWeighingSignals& WeighingSignals();

// Sets `Busy`; clearing it lets the frames that waited be handled at once.
void SetBusy(bool on);
