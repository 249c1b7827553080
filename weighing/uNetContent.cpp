/*
 * Computes a run's net-content figures. TRun::Start clears everything and, through
 * TNetContent::Start, fixes Qn, the tolerable negative error and the T1/T2 limits. Each TRun::Add
 * feeds one net weight to the run's totals and to its head's capability statistics. The text and
 * SQL functions then only read the result. Bags are counted only while the run is active, and
 * enter the statistics only when the machine does a net-content check.
 */
#include "weighing/uNetContent.h"

#include "data/uSql.h"

#include <cmath>

namespace {
// A percentage of Qn, rounded up to the next tenth of a gram. The product is computed
// in tenths, and a hair above a whole tenth (10.2000000001 from 3 % of 340) is that
// tenth, not the next.
double percentRoundedUp(double qn, double percent) {
    // For example, Qn 150 g at 4.5 % gives 67.5 tenths, which ceils to 68, so 6.8 g.
    const double tenths = qn * percent / 10.0;
    return std::ceil(tenths - 1e-7) / 10.0;
}

QString signedFixed(double v, int decimals) {
    return (v >= 0 ? QStringLiteral("+") : QString()) + QString::number(v, 'f', decimals);
}
} // namespace

double TolerableNegativeError(double qn) {
    // Written negated so that a NaN Qn also gives 0, which Verdict and NetFiguresText treat as no
    // net-content check.
    if (!(qn >= 5)) return 0;
    // The fixed values meet the percentage bands at their edges (9 % of 50 is 4.5, 4.5 % of 200 is
    // 9, 3 % of 500 and 1.5 % of 1000 are 15, 1.5 % of 10000 and 1 % of 15000 are 150), so the
    // error does not jump at a boundary.
    if (qn <= 50) return percentRoundedUp(qn, 9);
    if (qn <= 100) return 4.5;
    if (qn <= 200) return percentRoundedUp(qn, 4.5);
    if (qn <= 300) return 9;
    if (qn <= 500) return percentRoundedUp(qn, 3);
    if (qn <= 1000) return 15;
    if (qn <= 10000) return percentRoundedUp(qn, 1.5);
    if (qn <= 15000) return 150;
    return percentRoundedUp(qn, 1);
}

double TRunningStat::StdDev() const {
    // M2 over Count − 1 is the sample variance; max with 0 keeps a rounding negative from the
    // square root, and fewer than two bags give 0 instead of dividing by zero.
    return Count >= 2 ? std::sqrt(std::max(0.0, M2 / double(Count - 1))) : 0.0;
}

void TNetContent::Start(double qn) {
    *this = TNetContent();
    Qn = qn;
    Tne = TolerableNegativeError(qn);
    T1 = Qn - Tne;
    T2 = Qn - 2 * Tne;
}

void TNetContent::Add(double net) {
    Bags.Add(net);
    if (net < T1) ++BelowT1;
    // T2 lies below T1, so a bag below T2 is counted in both.
    if (net < T2) ++BelowT2;
}

double TNetContent::StdError() const {
    return Bags.Count >= 2 ? Bags.StdDev() / std::sqrt(double(Bags.Count)) : 0.0;
}

TNetVerdict TNetContent::Verdict() const {
    if (Tne <= 0) return TNetVerdict::NotApplicable;
    // No bag may be below T2, however few were weighed: that rule needs no sample.
    if (BelowT2 > 0) return TNetVerdict::Fails;
    if (Bags.Count < kLeastBags) return TNetVerdict::TooFew;
    // Shares compared in whole numbers: 2.5 % of the bags is BelowT1 × 1000 ≤ 25 × n.
    const std::int64_t n = Bags.Count;
    // The failing tests come before the at-risk ones, so the stricter verdict wins. With 200 bags,
    // 6 below T1 fails (6000 > 5000), and 5 below T1 is at risk (5000 > 4000).
    if (meanBelowQn() || BelowT1 * 1000 > 25 * n) return TNetVerdict::Fails;
    // At risk when the mean is above Qn by less than twice its standard error, or when more than 2
    // % of the bags are below T1.
    if (Bags.Mean - Qn < 2 * StdError() || BelowT1 * 1000 > 20 * n) return TNetVerdict::AtRisk;
    return TNetVerdict::Meets;
}

double THeadCapability::Cp(double lsl, double usl) const {
    const double s = Bags.StdDev();
    // Specification width over six standard deviations; 0 when there is no spread, instead of
    // dividing by zero.
    return s > 0 ? (usl - lsl) / (6 * s) : 0.0;
}

double THeadCapability::Cpk(double lsl, double usl) const {
    const double s = Bags.StdDev();
    // Distance from the mean to the nearer limit over three standard deviations. With limits 490
    // and 530, mean 505 and sd 5, Cp is 40/30 ≈ 1.33 and Cpk is 15/15 = 1.0.
    return s > 0 ? std::min(usl - Bags.Mean, Bags.Mean - lsl) / (3 * s) : 0.0;
}

void TRun::Start(const QDateTime& at, int prodCode, int machineNo, const QString& op, double declared,
                 double lsl, double usl, bool netContentCheck) {
    *this = TRun();
    Active = true;
    NetContentCheck = netContentCheck;
    Started = at;
    ProdCode = prodCode;
    MachineNo = machineNo;
    Operator = op;
    Lsl = lsl;
    Usl = usl;
    Net.Start(declared);
}

void TRun::Add(int head, double net) {
    if (!Active) return;
    // Weighed counts every bag of an active run, even without a net-content check, so it can
    // exceed Net.Bags.Count.
    ++Weighed;
    // Figures of averages or of gross weights would say something false.
    if (!NetContentCheck) return;
    Net.Add(net);
    // A bag of any other head number is in the run's totals but in no head's figures.
    if (head == 0 || head == 1) Heads[size_t(head)].Bags.Add(net);
}

QString VerdictText(TNetVerdict v) {
    switch (v) {
    case TNetVerdict::NotApplicable:
        return QStringLiteral("not a net-content check");
    case TNetVerdict::TooFew:
        return QStringLiteral("too few bags");
    case TNetVerdict::Meets:
        return QStringLiteral("meets");
    case TNetVerdict::AtRisk:
        return QStringLiteral("at risk");
    case TNetVerdict::Fails:
        return QStringLiteral("fails");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString NetFiguresText(const TRun& run) {
    if (!run.Active) return QStringLiteral("No run: the change-over's bag tare starts one");
    const TNetContent& n = run.Net;
    if (!run.NetContentCheck)
        return QStringLiteral(
            "Not a net-content check on this machine: its samples are not single bags net of "
            "their tare");
    if (n.Tne <= 0)
        return QStringLiteral("Not a net-content check: Qn %1 g is below 5 g").arg(n.Qn, 0, 'f', 2);
    QString t = QStringLiteral("Qn %1  T1 %2  T2 %3 | ")
                    .arg(n.Qn, 0, 'f', 1)
                    .arg(n.T1, 0, 'f', 1)
                    .arg(n.T2, 0, 'f', 1);
    t += QStringLiteral("mean−Qn %1 g | below T1 %2 % | below T2 %3 | bags %4")
             .arg(signedFixed(n.MeanMinusQn(), 2))
             .arg(100.0 * n.ShareBelowT1(), 0, 'f', 1)
             .arg(n.BelowT2)
             .arg(n.Bags.Count);
    return t;
}

QString CapabilityText(const TRun& run) {
    if (!run.Active || !run.NetContentCheck) return QString();
    QStringList heads;
    const char* const names[] = {"Left", "Right"};
    for (int h = 0; h < 2; ++h) {
        const THeadCapability& c = run.Heads[size_t(h)];
        // Below the least count, only the progress towards it is shown, not indices from too few
        // bags.
        if (c.Bags.Count < THeadCapability::kLeastBags) {
            heads << QStringLiteral("%1: n %2 of %3")
                         .arg(QLatin1String(names[h]))
                         .arg(c.Bags.Count)
                         .arg(THeadCapability::kLeastBags);
            continue;
        }
        // With no spread, Cp and Cpk would be 0, so they are left out.
        if (c.Bags.StdDev() <= 0) {
            heads << QStringLiteral("%1: n %2  mean %3  no spread")
                         .arg(QLatin1String(names[h]))
                         .arg(c.Bags.Count)
                         .arg(c.Bags.Mean, 0, 'f', 2);
            continue;
        }
        const double cpk = c.Cpk(run.Lsl, run.Usl);
        heads << QStringLiteral("%1: n %2  mean %3  sd %4  Cp %5  Cpk %6%7")
                     .arg(QLatin1String(names[h]))
                     .arg(c.Bags.Count)
                     .arg(c.Bags.Mean, 0, 'f', 2)
                     .arg(c.Bags.StdDev(), 0, 'f', 2)
                     .arg(c.Cp(run.Lsl, run.Usl), 0, 'f', 2)
                     .arg(cpk, 0, 'f', 2)
                     .arg(c.Low(run.Lsl, run.Usl) ? QStringLiteral("  LOW") : QString());
    }
    return heads.join(QStringLiteral("   |   "));
}

QString RunSummarySql(const TRun& run, const QDateTime& ended) {
    const TNetContent& n = run.Net;
    TSql s;
    s.AddInt(QStringLiteral("mach_no"), run.MachineNo);
    s.AddInt(QStringLiteral("prod_code"), run.ProdCode);
    s.Add(QStringLiteral("op_init"), run.Operator, true);
    s.Add(QStringLiteral("started"), run.Started.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), true);
    s.Add(QStringLiteral("ended"), ended.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), true);
    s.AddFloat(QStringLiteral("qn"), n.Qn);
    s.AddFloat(QStringLiteral("tne"), n.Tne);
    s.AddFloat(QStringLiteral("t1"), n.T1);
    s.AddFloat(QStringLiteral("t2"), n.T2);
    // The bags column is Weighed, but mean, std_dev and the below counts come from the net-content
    // bags.
    s.AddInt(QStringLiteral("bags"), int(run.Weighed));
    s.AddFloat(QStringLiteral("mean"), n.Bags.Mean);
    s.AddFloat(QStringLiteral("std_dev"), n.Bags.StdDev());
    s.AddInt(QStringLiteral("below_t1"), int(n.BelowT1));
    s.AddInt(QStringLiteral("below_t2"), int(n.BelowT2));
    // Without a net-content check the verdict is recorded as not applicable, whatever Net holds.
    const TNetVerdict v = run.NetContentCheck ? n.Verdict() : TNetVerdict::NotApplicable;
    s.Add(QStringLiteral("verdict"), VerdictText(v), true);
    s.AddFloat(QStringLiteral("lsl"), run.Lsl);
    s.AddFloat(QStringLiteral("usl"), run.Usl);
    const char* const prefix[] = {"l_", "r_"};
    for (int h = 0; h < 2; ++h) {
        const THeadCapability& c = run.Heads[size_t(h)];
        const QString p = QLatin1String(prefix[h]);
        s.AddInt(p + QStringLiteral("bags"), int(c.Bags.Count));
        s.AddFloat(p + QStringLiteral("mean"), c.Bags.Mean);
        s.AddFloat(p + QStringLiteral("std_dev"), c.Bags.StdDev());
        s.AddFloat(p + QStringLiteral("cp"), c.Cp(run.Lsl, run.Usl));
        s.AddFloat(p + QStringLiteral("cpk"), c.Cpk(run.Lsl, run.Usl));
    }
    return s.InsertText(QStringLiteral("INSERT INTO vorn_run_summary"), QStringLiteral("VALUES"), QString());
}
