#pragma once
// The run's net-content verdict and each head's capability: the average-quantity rules
// for prepackages sold by weight (the e-mark rules, OIML R 87) applied to every bag the
// station weighs in production, and Cp/Cpk of each filling head against the product's
// tolerance limits. One update per bag, in constant time and without allocation; the
// figures are kept apart from the sample store, so its resets and its wrap at 500 do
// not touch them.
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>

// The tolerable negative error of a nominal quantity (grams), by the rules' table;
// percentages rounded up to the next tenth of a gram. 0 below 5 g, where the rules
// give none.
double TolerableNegativeError(double qn);

// Count, mean and spread of a stream of values by Welford's update: no sum of squares
// that grows with the run, so a long run does not lose its digits.
struct TRunningStat {
    std::int64_t Count = 0;
    double Mean = 0;
    double M2 = 0; // sum of squared deviations from the mean

    void Add(double x) {
        ++Count;
        const double delta = x - Mean;
        Mean += delta / double(Count);
        M2 += delta * (x - Mean);
    }
    // The sample standard deviation (n − 1); 0 below two values.
    double StdDev() const;
};

enum class TNetVerdict { NotApplicable, TooFew, Meets, AtRisk, Fails };

struct TNetContent {
    double Qn = 0, Tne = 0, T1 = 0, T2 = 0;
    TRunningStat Bags;
    std::int64_t BelowT1 = 0, BelowT2 = 0;

    static constexpr int kLeastBags = 30;
    static constexpr double kMaxShareBelowT1 = 0.025; // 2.5 %
    static constexpr double kRiskShareBelowT1 = 0.020;

    void Start(double qn);
    void Add(double net);
    double MeanMinusQn() const { return Bags.Count ? Bags.Mean - Qn : 0; }
    // The mean is below Qn by more than the rounding of a running mean (a run whose
    // bags average exactly Qn is not below it).
    bool meanBelowQn() const { return Bags.Mean < Qn - 1e-9 * std::max(1.0, Qn); }
    double ShareBelowT1() const { return Bags.Count ? double(BelowT1) / double(Bags.Count) : 0; }
    // The standard error of the mean.
    double StdError() const;
    TNetVerdict Verdict() const;
};

// One head's capability against the tolerance limits (LSL, USL).
struct THeadCapability {
    TRunningStat Bags;
    // 0 when there is no spread yet (fewer than two bags, or all alike).
    double Cp(double lsl, double usl) const;
    double Cpk(double lsl, double usl) const;
    // Cpk below 1.0 (a head without spread is not flagged: it has no figure).
    bool Low(double lsl, double usl) const {
        return Bags.Count >= kLeastBags && Bags.StdDev() > 0 && Cpk(lsl, usl) < 1.0;
    }
    // Fewer bags give a Cp and Cpk that swing with every bag: none is shown, nor flagged.
    static constexpr int kLeastBags = 10;
};

// The run: from the change-over's bag tare to the next change-over, the end of the
// shift or the station's close. A re-tare (F12) goes on with it.
struct TRun {
    bool Active = false;
    bool NetContentCheck = false; // single bags, net of their tare
    QDateTime Started;
    int ProdCode = 0;
    int MachineNo = 0;
    QString Operator;
    double Lsl = 0, Usl = 0;
    TNetContent Net;
    std::array<THeadCapability, 2> Heads;
    // Every bag weighed in production in the run, a net-content check or not.
    std::int64_t Weighed = 0;

    // `netContentCheck`: what the scale gives are single bags net of their tare.
    void Start(const QDateTime& at, int prodCode, int machineNo, const QString& op, double declared,
               double lsl, double usl, bool netContentCheck);
    void Add(int head, double net);
    static constexpr double kLeastCpk = 1.0;
};

// The words the panel and the summary give a verdict.
QString VerdictText(TNetVerdict v);
// The panel's lines: the verdict with its figures, and the heads' capability.
QString NetFiguresText(const TRun& run);
QString CapabilityText(const TRun& run);

// The run's row in `vorn_run_summary`.
QString RunSummarySql(const TRun& run, const QDateTime& ended);
