#include "weighing/uGraph.h"

#include "base/uColours.h"
#include "base/uMachine.h"
#include "base/uShared.h"
#include "data/uDbfServ.h"
#include "data/uExpress.h"
#include "data/uRecWriter.h"
#include "data/uSql.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/uWorkState.h"

#include <QTime>

#include <algorithm>

namespace {
enum { ActualLeft = 0, AverageLeft = 1, Target = 2, ActualRight = 3, AverageRight = 4 };

constexpr int kSetsShown = 20;

// How many sets of a head with `valid` samples within tolerance are drawn, and the
// index of the valid sample the first of them starts at.
void setsShown(int valid, int n, int& sets, int& start) {
    sets = valid / n;
    start = 0;
    if (sets > kSetsShown) {
        // From the (v - 20N)-th valid sample on, as slot numbers count from 1.
        sets = kSetsShown;
        start = valid - kSetsShown * n - 1;
    }
}

// Every bag of the sets drawn and after them, at its set's x, `valid` being the
// head's count of good bags the sets are made of. A bag out of tolerance belongs to
// the set that was filling when it was weighed, the set of the next good bag. Once
// the window moves on, its sets end one good bag before the newest set does: that
// bag goes with the set in progress, so that none is lost.
// `asLastDrawn` takes the sets as they stood when the head's last set completed,
// which is when its line was drawn: between two sets the window must not slide
// under the line.
void addBags(QVector<TChartBag>& bags, int h, int n, int valid, bool asLastDrawn) {
    const auto& ring = Weighing().SampleRing[size_t(h)];
    int sets = 0, start = 0;
    setsShown(asLastDrawn ? valid - valid % n : valid, n, sets, start);
    // From the newest back to the first drawn: a bag costs the same whatever the
    // store holds before the window.
    const qsizetype first = bags.size();
    int before = valid; // good bags before the slot: the index of its own set's good bag
    for (int slot = Weighing().SampleCount[size_t(h)]; slot >= 1; --slot) {
        const TGraphInfo& s = ring[size_t(slot - 1)];
        if (!s.OutOfTolerance) --before;
        if (before < start) break;
        const int set = (before - start) / n + 1;
        bags.append({double(std::min(set, sets + 1)), s.Weight, h, s.OutOfTolerance});
    }
    std::reverse(bags.begin() + first, bags.end());
}
} // namespace

TChartData SetupSeries() {
    TChartData c;
    const struct {
        const char* title;
        QColor colour;
    } series[5] = {{"Actual [LH]", PlantColour::Blue},
                   {"Average [LH]", PlantColour::Aqua},
                   {"Target", PlantColour::Lime},
                   {"Actual [RH]", PlantColour::Yellow},
                   {"Average [RH]", PlantColour::Red}};
    for (size_t i = 0; i < 5; ++i) {
        c.Series[i].Title = QLatin1String(series[i].title);
        c.Series[i].Colour = series[i].colour;
    }
    const TWeighLimits& l = Weighing().WeighLimits;
    c.AxisMinimum = l.ChartMinimum;
    c.AxisMaximum = l.ChartMaximum;
    c.AxisIncrement = 0.01;
    // The run's net-content levels: the declared weight and the two error limits.
    const TRun& run = Weighing().Run;
    if (run.Active && run.NetContentCheck && run.Net.Tne > 0)
        c.Lines = {{QStringLiteral("Qn"), PlantColour::White, run.Net.Qn},
                   {QStringLiteral("T1"), QColor(0xFF, 0x8C, 0x00), run.Net.T1},
                   {QStringLiteral("T2"), QColor(0xFF, 0x00, 0xFF), run.Net.T2}};
    return c;
}

double ClampToChart(double weight) {
    const TWeighLimits& l = Weighing().WeighLimits;
    if (weight >= l.ChartMaximum) return l.ChartMaximum;
    if (weight <= l.ChartMinimum) return l.ChartMinimum;
    return weight;
}

void ResetChart() {
    TChartData c = SetupSeries();
    for (double x : {1.0, 2.0})
        for (int s : {ActualLeft, AverageLeft, ActualRight, AverageRight, Target}) {
            c.Series[size_t(s)].Points.append({x, Weighing().WeighLimits.Declared});
            c.Series[size_t(s)].Labels.append(QString());
        }
    ResetHeadCounters();
    Weighing().SampleSeq = 0;
    StationDisplay().SetChart(c);
}

TChartData ComputeChart(int n) {
    TChartData c = SetupSeries();
    // Sets are made of the samples within tolerance only: a bag outside it is in its
    // slot but in no set.
    std::array<std::array<int, kSlotsPerHead>, 2> valid;
    int sets[2], start[2], good[2];
    for (int h = 0; h < 2; ++h) {
        good[h] = ValidSlots(h, valid[size_t(h)]);
        setsShown(good[h], n, sets[h], start[h]);
    }
    const int m = std::max({sets[0], sets[1], 2});
    for (int x = 1; x <= m; ++x) {
        c.Series[Target].Points.append({double(x), Weighing().WeighLimits.Declared});
        c.Series[Target].Labels.append(QString());
    }
    const QString now = QTime::currentTime().toString(QStringLiteral("hh:mm"));
    for (int h = 0; h < 2; ++h) {
        TChartSeriesData& actual = c.Series[h == 0 ? ActualLeft : ActualRight];
        TChartSeriesData& average = c.Series[h == 0 ? AverageLeft : AverageRight];
        const auto& ring = Weighing().SampleRing[size_t(h)];
        int at = start[h];
        double sumW = 0, sumG = 0;
        for (int k = 1; k <= sets[h]; ++k) {
            sumW = 0;
            sumG = 0;
            int last = 0;
            for (int j = 0; j < n; ++j, ++at) {
                last = valid[size_t(h)][size_t(at)];
                sumW += ClampToChart(ring[size_t(last - 1)].Weight);
                sumG += ring[size_t(last - 1)].RunningAverage;
            }
            // Labelled with the time of the slot after the set, when there is one.
            const int after = last + 1;
            const QString label =
                after <= kSlotsPerHead ? QString::fromLatin1(ring[size_t(after - 1)].TimeText) : QString();
            actual.Points.append({double(k), sumW / n});
            actual.Labels.append(label);
            average.Points.append({double(k), sumG / n});
            average.Labels.append(QString());
        }
        // A head with fewer sets goes on flat at its last set mean (0 without one).
        for (int k = sets[h] + 1; k <= m; ++k) {
            actual.Points.append({double(k), sumW / n});
            actual.Labels.append(now);
            average.Points.append({double(k), sumG / n});
            average.Labels.append(QString());
        }
    }
    for (int h = 0; h < 2; ++h)
        addBags(c.Bags, h, n, good[h], false);
    return c;
}

void RedrawChart() {
    StationDisplay().SetChart(ComputeChart(ReadNumberOfAvgs()));
}

void RedrawBags(int n) {
    QVector<TChartBag> bags;
    // The good bags as the weighing counts them to complete its sets.
    for (int h = 0; h < kHeads; ++h)
        addBags(bags, h, n, ValidCount(h), true);
    if (bags == StationDisplay().Chart().Bags) return;
    TChartData c = StationDisplay().Chart();
    c.Bags = bags;
    StationDisplay().SetChart(c);
}

QString TGraphSave::InsertText() const {
    TSql s;
    s.AddInt(QStringLiteral("machine"), MachineNo);
    s.Add(QStringLiteral("dat_e"), QStringLiteral("curdate()"), false);
    s.Add(QStringLiteral("tim_e"), QStringLiteral("date_format(now(),'%H%i')"), false);
    s.AddFloat(QStringLiteral("pack_size"), Declared);
    s.AddFloat(QStringLiteral("act_wgt"), Actual);
    s.AddInt(QStringLiteral("fill_head"), Head);
    s.AddBool(QStringLiteral("defective"), Defective);
    return s.InsertText(QStringLiteral("insert into weight"), QStringLiteral("Values"), QString());
}

void TGraphSave::Save(const QDateTime& at) const {
    RunRecordSql(InsertText(), at);
}

void LogSample(const TGraphInfo& sample, int head) {
    Workflow().SampleSaved = true;
    TGraphSave row;
    row.MachineNo = Profile().RecordNo();
    bool ok = false;
    row.Declared = StationDisplay().Text(TStationDisplay::Decl).trimmed().toDouble(&ok);
    if (!ok) row.Declared = 0;
    row.Actual = sample.Weight;
    row.Head = head;
    row.Defective = sample.Reject;
    row.Save(QDateTime::fromMSecsSinceEpoch(sample.TakenAtMs));
}

void TAvgWgt::Save() const {
    if (MachineNo <= 0) return;
    // One statement right whatever the server holds when it is delivered (the row
    // there or not), so it can wait out an outage: insert, or update the machine's row.
    TSql row;
    row.AddInt(QStringLiteral("mach_no"), MachineNo);
    row.Add(QStringLiteral("average"), QString::asprintf("%7.2f", Average), false);
    row.AddInt(QStringLiteral("prod_code"), ProductCode);
    row.Add(QStringLiteral("decl_wt"), QString::asprintf("%7.2f", Declared), false);
    RunRecordRow(row, QStringLiteral("avgwgt"));
    const TSetup& s = Shared().Setup;
    TdbfServ client(s.ServerName, s.ServerPort);
    TStringListDbf rec;
    DbfAdd(rec, QStringLiteral("average"), QString::asprintf("%7.2f", Average));
    DbfAddInt(rec, QStringLiteral("prod_code"), ProductCode);
    DbfAdd(rec, QStringLiteral("decl_wt"), QString::asprintf("%7.2f", Declared));
    if (client.WaitConnected(3000)) client.WriteRecord(QStringLiteral("avgwgt"), MachineNo, rec);
}
