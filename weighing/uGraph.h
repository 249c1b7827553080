#pragma once
// The trend chart of set means per head, and the sample and average-weight logs.
#include "base/uDisplay.h"
#include "weighing/uLimits.h"

#include <QDateTime>

// The chart's five series, empty, with their titles and colours.
TChartData SetupSeries();
// After a bag tare: the axis from the limits, two points at the declared weight,
// and the store's counters, sums, scores and sequence back to 0.
void ResetChart();
// The chart from the sample store: the 20 newest sets of each head at most, and
// every bag of them and of the sets in progress.
void RedrawChart();
TChartData ComputeChart(int setSize);
// The bags alone, after each bag (sets of `setSize`): the sets' lines are drawn only
// when a set completes.
void RedrawBags(int setSize);
double ClampToChart(double weight);

// One row of `weight`.
struct TGraphSave {
    int MachineNo = 0;
    double Declared = 0;
    double Actual = 0;
    int Head = 0;
    bool Defective = false;
    QString InsertText() const;
    // Through the record writer, as an event at `at`.
    void Save(const QDateTime& at) const;
};

// Writes a sample of head `head` to `weight`.
void LogSample(const TGraphInfo& sample, int head);
