#include "weighing/uStats.h"

#include "base/uColours.h"
#include "base/uMachine.h"
#include "base/uPrompts.h"
#include "base/uShared.h"
#include "data/uRecWriter.h"
#include "weighing/uGraph.h"
#include "weighing/uWeighState.h"
#include "workflow/uWorkState.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

namespace {
TStationDisplay& display() {
    return StationDisplay();
}

QString fixed2(double v) {
    return QString::asprintf("%.2f", v);
}

double displayedNumber(TStationDisplay::Field f) {
    bool ok = false;
    const double v = display().Text(f).trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

bool isCheckWeigher() {
    return Weighing().ScaleSettings.CheckWeigher;
}

char currentActionType() {
    return ActionTypeAt(Workflow().ActionList, Workflow().CurrentAction);
}

// Set while a modal message is up, so the scale link leaves its bytes in the port.
class TBusy {
public:
    TBusy() { SetBusy(true); }
    ~TBusy() { SetBusy(false); }
};
} // namespace

void DeriveLimits(TWeighLimits& l, const TMspec& product, int m) {
    l.Target = product.Target;
    l.Declared = product.DeclWt;
    l.ChartSpanAbove = product.HiLimit;
    l.ChartSpanBelow = product.LoLimit;
    l.Tolerance = product.Tolerance;
    l.Grind = product.GriNd;
    l.SigmaLeft = product.SigmaLeft(m);
    l.SigmaRight = product.SigmaRight(m);
    l.FillAdjustLeft = product.FillAdjustLeft(m);
    l.FillAdjustRight = product.FillAdjustRight(m);
    const TMachineProfile machine(m);
    if (const std::optional<int> factor = machine.ChartSpanFactor())
        l.ChartSpanAbove = l.ChartSpanBelow = *factor * std::max(product.LoLimit, product.HiLimit);
    if (const std::optional<double> p = machine.TolerancePercent(l.Declared, l.Grind)) {
        l.Minimum = l.Declared - l.Declared * *p / 100;
        l.Maximum = l.Declared + l.Declared * *p / 100;
    } else {
        l.Minimum = l.Declared - l.Tolerance;
        l.Maximum = l.Declared + l.Tolerance;
    }
    l.ChartMaximum = l.Declared + l.ChartSpanAbove;
    l.ChartMinimum = l.Declared - l.ChartSpanBelow;
}

int ValidCount(int head) {
    return Weighing().SampleCount[size_t(head)] - Weighing().RejectCount[size_t(head)];
}

int ValidSlots(int head, std::array<int, kSlotsPerHead>& out) {
    const auto& ring = Weighing().SampleRing[size_t(head)];
    int n = 0;
    for (int slot = 1; slot <= Weighing().SampleCount[size_t(head)]; ++slot)
        if (!ring[size_t(slot - 1)].OutOfTolerance) out[size_t(n++)] = slot;
    return n;
}

void ShowHeadCounter() {
    ShowHeadCounter(ReadNumberOfAvgs());
}

void ShowHeadCounter(int n) {
    const int h = Weighing().CurrentHead;
    display().SetText(TStationDisplay::Head, (h == 0 ? QStringLiteral("LEFT ") : QStringLiteral("RIGHT ")) +
                                                 QString::number(n - ValidCount(h) % n));
    display().SetColours(TStationDisplay::Head,
                         {PlantColour::Black, h == 0 ? PlantColour::White : PlantColour::Yellow});
}

void ResetHeadCounters() {
    Weighing().SampleCount.fill(0);
    Weighing().RejectCount.fill(0);
    Weighing().RunningSum.fill(0);
    Weighing().AdjustScore.fill(0);
}

void ResetSamples() {
    ResetHeadCounters();
    Weighing().CurrentHead = 0;
}

int AdjustStep(double dev) {
    if (dev < 1) return 1;
    if (dev < 2) return 2;
    if (dev < 3) return 4;
    return 8;
}

int AdjustTurns(double diff, double fillAdjust) {
    const double t = diff / fillAdjust;
    int times = int(t);
    if (t - times > 0.5)
        ++times;
    else if (times < 1)
        times = 1;
    return times;
}

TFillAdvice MakeFillAdvice(double declared, double wa, int head, double fillAdjust) {
    const bool over = wa - declared > 0;
    const double diff = std::fabs(declared - wa);
    TFillAdvice a;
    a.Raise = over ? QStringLiteral("Lower") : QStringLiteral("Raise");
    a.Side = head == 0 ? QStringLiteral("Left Side") : QStringLiteral("Right Side");
    a.Difference = fixed2(diff);
    if (fillAdjust > 0)
        a.Toggle = QStringLiteral("Toggle Adjusting device") +
                   (over ? QStringLiteral(" DOWN ") : QStringLiteral(" UP ")) +
                   QString::asprintf(" %3d ", AdjustTurns(diff, fillAdjust)) + QStringLiteral("Time(s)");
    return a;
}

void FillAdjustCheck(int h) {
    const size_t hh = size_t(h);
    const int n = ReadNumberOfAvgs();
    double sum = 0;
    int taken = 0;
    // The set just completed: the newest N samples within tolerance.
    for (int slot = Weighing().SampleCount[hh]; slot >= 1 && taken < n; --slot) {
        const TGraphInfo& s = Weighing().SampleRing[hh][size_t(slot - 1)];
        if (s.OutOfTolerance) continue;
        sum += s.Weight;
        ++taken;
    }
    if (taken == 0) return;
    const double wa = sum / taken;
    const double declared = Weighing().WeighLimits.Declared;
    const double diff = wa - declared;
    if (diff == 0) {
        Weighing().AdjustScore[hh] = 0;
        return;
    }
    const double sigma = h == 0 ? Weighing().WeighLimits.SigmaLeft : Weighing().WeighLimits.SigmaRight;
    const double dev = sigma != 0 ? std::fabs(diff) / sigma : std::fabs(diff);
    const int step = AdjustStep(dev);
    int& score = Weighing().AdjustScore[hh];
    bool due;
    if (diff > 0) {
        score = score > 0 ? score + step : step;
        due = score >= 8;
    } else {
        score = score < 0 ? score - step : -step;
        due = score <= -8;
    }
    if (!due) return;
    {
        TBusy busy;
        const TFillAdvice advice = MakeFillAdvice(declared, wa, h,
                                                  h == 0 ? Weighing().WeighLimits.FillAdjustLeft
                                                         : Weighing().WeighLimits.FillAdjustRight);
        // A check weigher's station gets no advice on screen: its filler is not the
        // operator's to turn.
        TFillAdjustRequest request;
        request.Advice = advice;
        if (!isCheckWeigher()) RunDialog(request);
    }
    Weighing().AdjustScore[hh] = 0;
}

void StartRun(const QDateTime& at) {
    EndRun(at);
    Weighing().LastRun = TRun();
    const TWeighLimits& lim = Weighing().WeighLimits;
    // Single bags net of their tare only: the check weigher's samples are averages of
    // several readings, and machines 14 and 18 weigh without a tare.
    const bool netContent = Profile().SubtractsTare() && !isCheckWeigher();
    Weighing().Run.Start(at, Workflow().CurrentSpec.ProdCode, Shared().Setup.MachineNo,
                         Workflow().OperatorInitials, lim.Declared, lim.Minimum, lim.Maximum, netContent);
    ShowRun();
}

void EndRun(const QDateTime& at) {
    TRun& run = Weighing().Run;
    if (!run.Active) {
        ShowRun();
        return;
    }
    if (run.Weighed > 0) RunRecordSql(RunSummarySql(run, at), at);
    if (run.Weighed > 0) Weighing().LastRun = run;
    run = TRun();
    ShowRun();
    // Its levels leave the chart with it.
    TChartData chart = StationDisplay().Chart();
    if (!chart.Lines.isEmpty()) {
        chart.Lines.clear();
        StationDisplay().SetChart(chart);
    }
}

void ShowRun() {
    // After the run ends its verdict stays, marked, until the next run starts.
    const bool last = !Weighing().Run.Active && Weighing().LastRun.Active;
    const TRun& run = last ? Weighing().LastRun : Weighing().Run;
    const TNetVerdict v = !run.Active            ? TNetVerdict::NotApplicable
                          : !run.NetContentCheck ? TNetVerdict::NotApplicable
                                                 : run.Net.Verdict();
    // Named for its span: the run's mean beside a head's average of the last sets
    // are two figures, and may rightly differ.
    QString verdict = (last ? QStringLiteral("Net content of the last run: ")
                            : QStringLiteral("Net content of the run: ")) +
                      VerdictText(v).toUpper();
    if (!run.Active) verdict = QStringLiteral("Net content: no run");
    if (v == TNetVerdict::TooFew)
        verdict += QStringLiteral(" (%1 of %2)").arg(run.Net.Bags.Count).arg(TNetContent::kLeastBags);
    if (v == TNetVerdict::Fails) {
        // Which rule, in words: colour alone tells nothing from across the line.
        QStringList broken;
        const bool enough = run.Net.Bags.Count >= TNetContent::kLeastBags;
        if (enough && run.Net.meanBelowQn()) broken << QStringLiteral("mean below Qn");
        if (enough && run.Net.BelowT1 * 1000 > 25 * run.Net.Bags.Count)
            broken << QStringLiteral("too many below T1");
        if (run.Net.BelowT2 > 0) broken << QStringLiteral("a bag below T2");
        verdict += QStringLiteral(": ") + broken.join(QStringLiteral(", "));
    }
    const QColor background = v == TNetVerdict::Meets    ? PlantColour::Green
                              : v == TNetVerdict::AtRisk ? PlantColour::Yellow
                              : v == TNetVerdict::Fails  ? PlantColour::RedUnderText
                                                         : QColor();
    const QColor foreground = v == TNetVerdict::AtRisk ? PlantColour::Black
                              : background.isValid()   ? PlantColour::White
                                                       : QColor();
    display().SetText(TStationDisplay::NetVerdict, verdict);
    display().SetColours(TStationDisplay::NetVerdict, {foreground, background});
    const QString mark = last ? QStringLiteral("Last run: ") : QString();
    display().SetText(TStationDisplay::NetFigures, mark + NetFiguresText(run));
    const QString capability = CapabilityText(run);
    display().SetText(TStationDisplay::Capability, capability.isEmpty() ? capability : mark + capability);
    bool low = false;
    for (const THeadCapability& c : run.Heads)
        low = low || c.Low(run.Lsl, run.Usl);
    display().SetColours(TStationDisplay::Capability,
                         low ? TStationDisplay::Colours{PlantColour::Yellow, QColor()}
                             : TStationDisplay::Colours{});
}

QString ToleranceAdvice(double weight, double limit, bool below, int head) {
    const QString side = head == 0 ? QStringLiteral("left") : QStringLiteral("right");
    QString line = head < 0 ? QString() : side.at(0).toUpper() + side.mid(1) + QStringLiteral(" head, ");
    line += QStringLiteral("%1 g (%2 %3 g): re-weigh this bag; if it is %4 again, %5 ")
                .arg(fixed2(weight), below ? QStringLiteral("min") : QStringLiteral("max"), fixed2(limit),
                     below ? QStringLiteral("light") : QStringLiteral("heavy"),
                     below ? QStringLiteral("raise") : QStringLiteral("lower"));
    line += head < 0 ? QStringLiteral("the fill.") : QStringLiteral("the %1 head's fill.").arg(side);
    return line;
}

void ProcessSample(double gross, const QDateTime& at) {
    const int h = Weighing().CurrentHead;
    const size_t hh = size_t(h);
    const TWeighLimits& lim = Weighing().WeighLimits;
    // The set size is read once per sample, at the moment of use.
    const int n = ReadNumberOfAvgs();
    double x = Profile().SubtractsTare() ? gross - lim.Tare : gross;
    const double upper = lim.Declared + lim.Target;
    // The reading as the scale gave it: a check weigher's sample is the mean of several.
    const QString reading = fixed2(x);

    if (isCheckWeigher()) {
        // Several readings of the check weigher make one sample.
        const bool skipped = Weighing().ScaleSettings.ManualCheck && (x < lim.Minimum || x > lim.Maximum);
        if (!skipped) {
            Weighing().AverageCount += 1;
            Weighing().AverageSum += x;
        }
        if (skipped || Weighing().AverageCount < Weighing().ScaleSettings.NoAvgs) {
            display().SetText(TStationDisplay::Wgt, reading);
            return;
        }
        x = Weighing().AverageSum / Weighing().AverageCount;
        Weighing().AverageSum = 0;
        Weighing().AverageCount = 0;
    }

    if (Weighing().SampleCount[hh] < kSlotsPerHead) Weighing().SampleCount[hh] += 1;
    const int slotNo = Weighing().SampleCount[hh];
    TGraphInfo& slot = Weighing().SampleRing[hh][size_t(slotNo - 1)];
    std::snprintf(slot.TimeText, sizeof slot.TimeText, "%02d:%02d", at.time().hour(), at.time().minute());
    slot.Date = at.date();
    slot.TakenAtMs = at.toMSecsSinceEpoch();
    slot.Weight = x;
    slot.Reject = false;
    slot.OutOfTolerance = false;
    slot.Seq = Weighing().SampleSeq++;
    Weighing().RunningSum[hh] += x;
    // Every bag weighed in production counts for the run, in tolerance or not.
    const char type = currentActionType();
    const bool inRun = Weighing().Run.Active && type == 'P';
    if (inRun) Weighing().Run.Add(h, x);

    // The bag is a record before it is a figure on the screen: it is in the durable queue
    // before any widget changes, and so before the operator is asked anything about it.
    if (type == 'P' || isCheckWeigher()) LogSample(slot, h);

    display().SetText(TStationDisplay::Wgt, reading);
    display().SetText(TStationDisplay::OffTarget, fixed2(x - lim.Declared));
    display().SetText(TStationDisplay::ProdMin, fixed2(lim.Declared - lim.Tolerance));

    // A bag outside the tolerance is counted and reported, but completes no set: it
    // neither moves the head nor draws the chart nor scores the filler.
    const bool rejected = !isCheckWeigher() && (x < lim.Minimum || x > lim.Maximum);
    if (rejected) {
        slot.OutOfTolerance = true;
        Weighing().RejectCount[hh] += 1;
        Weighing().RunningSum[hh] -= x;
        const bool below = x < lim.Minimum;
        // The cells say it before the message does, and while it is up.
        for (TStationDisplay::Field f : {TStationDisplay::Wgt, TStationDisplay::OffTarget})
            display().SetColours(f, {PlantColour::White, PlantColour::RedUnderText});
        // On the chart too while the message is up: the bag it is about, where it lies.
        RedrawBags(n);
        TBusy busy;
        ShowAlarm(below ? QStringLiteral("Sample is below Minimum tolerance.")
                        : QStringLiteral("Sample is above Maximum tolerance."),
                  ToleranceAdvice(x, below ? lim.Minimum : lim.Maximum, below, h),
                  below ? PlantColour::RedUnderText : PlantColour::AmberUnderText);
    } else {
        display().SetColours(TStationDisplay::Wgt, {});
    }

    const int v = ValidCount(h);
    const double average = v >= 1 ? Weighing().RunningSum[hh] / v : 0.0;
    slot.RunningAverage = average;
    display().SetText(TStationDisplay::Average, fixed2(average));
    display().SetText(TStationDisplay::AverageCaption, h == 0 ? QStringLiteral("Run Avg (left head):")
                                                              : QStringLiteral("Run Avg (right head):"));

    if (Workflow().ChosenActionIndex == 1) {
        Weighing().ProductionSamples += 1;
        display().SetText(TStationDisplay::Samples, QString::number(Weighing().ProductionSamples));
    }
    display().SetText(TStationDisplay::Message, QStringLiteral("Message..."));
    Weighing().AvgWgt.Average = displayedNumber(TStationDisplay::Average);

    const double declaredShown = displayedNumber(TStationDisplay::Decl);
    // The plant's red, green and olive, in the shades yellow text reads on.
    const QColor background = average < declaredShown ? PlantColour::RedUnderText
                              : average <= upper      ? PlantColour::Green
                                                      : PlantColour::OliveUnderText;
    for (TStationDisplay::Field f : {TStationDisplay::Average, TStationDisplay::Decl})
        display().SetColours(f, {PlantColour::Yellow, background});
    // Off target is this bag's: out of tolerance it stays red whatever the average.
    if (!rejected) display().SetColours(TStationDisplay::OffTarget, {PlantColour::Yellow, background});

    // A set is N valid samples: a head whose samples were all rejected has none.
    if (!rejected && v > 0 && v % n == 0) {
        StationDisplay().SetChart(ComputeChart(n));
        if (Weighing().AutoToggle) Weighing().CurrentHead = 1 - Weighing().CurrentHead;
    }
    // Every bag shows as it is weighed, a bad one too; the sets' lines wait for their set.
    RedrawBags(n);
    ShowHeadCounter(n);
    if (inRun) ShowRun();

    if (type == 'P' && Weighing().SampleCount[hh] >= 498) ResetHeadCounters();
    if (!rejected && !isCheckWeigher() && type != 'P' && ValidCount(h) == 1) {
        TBusy busy;
        TProductionWarningRequest warning;
        RunDialog(warning);
    }
    if (!rejected && type == 'P' && ValidCount(h) > 0 && ValidCount(h) % n == 0) FillAdjustCheck(h);
}
