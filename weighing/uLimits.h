#pragma once
// Weighing limits of the product being packed and the per-head sample store.
#include <QDate>
#include <QString>

#include <array>

struct TWeighLimits {
    double Target = 0;
    double Tare = 0;
    double ChartSpanAbove = 0;
    double ChartSpanBelow = 0;
    double SigmaLeft = 0;
    double SigmaRight = 0;
    double Minimum = 0;
    double Maximum = 0;
    double FillAdjustLeft = 0;
    double FillAdjustRight = 0;
    double Tolerance = 0;
    double ChartMaximum = 0;
    double ChartMinimum = 0;
    double Declared = 0;
    int Grind = 0;
};

struct TGraphInfo {
    QDate Date;
    char TimeText[6] = {}; // "hh:nn"; fixed storage keeps a sample free of allocation
    double Weight = 0;
    double RunningAverage = 0;
    bool Reject = false;
    int Seq = 0;
    // Outside the tolerance limits: kept in its slot, but no part of any set.
    bool OutOfTolerance = false;
    qint64 TakenAtMs = 0; // when the bag was weighed (ms since the epoch)
};

inline constexpr int kHeads = 2;
inline constexpr int kSlotsPerHead = 500;

// Two heads (0 left, 1 right) x 500 slots; slot n (1..500) is index n-1.
using TSampleRing = std::array<std::array<TGraphInfo, kSlotsPerHead>, kHeads>;

// The machine's average-weight record (`avgwgt` in MySQL and on the DBF server).
struct TAvgWgt {
    int MachineNo = 0;
    int ProductCode = -1;
    double Average = 0;
    double Declared = 0;
    void Clear() { *this = TAvgWgt(); }
    // MySQL first (update, else insert), then the DBF server's record of the
    // machine when it connects within 3000 ms. Nothing at all for machine 0.
    void Save() const;
};
