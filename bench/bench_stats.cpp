// ProcessSample per sample without a screen (the statistics, the store, the chart
// data once per set, the sample log's SQL text), with the store at different fill
// levels to show the cost does not grow with it; and a full RedrawChart of
// 2 x 20 sets. A bag every second at 60 bags/min leaves 10 ms for 1 %.
#include "base/uClock.h"
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "weighing/uGraph.h"
#include "weighing/uNetContent.h"
#include "weighing/uStats.h"
#include "weighing/uWeighState.h"
#include "workflow/uWorkState.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
QTemporaryDir* g_dir;

void setUpProduct() {
    Shared().reset();
    Shared().IniFileName = g_dir->filePath("vorn.ini");
    TIniFile(Shared().IniFileName).WriteInteger("Setup", "#OfAvgs", 3);
    TSharedState& g = Shared();
    g.Setup.MachineNo = 5;
    Workflow().CurrentSpec.DeclWt = 340;
    Workflow().CurrentSpec.Tolerance = 9;
    Workflow().CurrentSpec.LoLimit = Workflow().CurrentSpec.HiLimit = 5;
    DeriveLimits(Weighing().WeighLimits, Workflow().CurrentSpec, 5);
    Weighing().WeighLimits.Tare = 12;
    Workflow().ActionList = {{"01 Production", "Prod", 'P', false}};
    Workflow().CurrentAction = 0;
    Weighing().AutoToggle = true;
    StationDisplay().SetText(TStationDisplay::Decl, "340.00");
}
} // namespace

// Bags of exactly the declared weight (no advice, no message; one set in three), the
// store held at the fill level of the benchmark's argument.
static void weighAtFill(benchmark::State& state) {
    const int fill = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int h = 0; h < 2; ++h) {
            Weighing().SampleCount[size_t(h)] = fill;
            Weighing().RunningSum[size_t(h)] = 340.0 * fill;
        }
        state.ResumeTiming();
        ProcessSample(352.0);
    }
}

static void BM_ProcessSample(benchmark::State& state) {
    setUpProduct();
    weighAtFill(state);
    state.SetLabel("store filled to " + std::to_string(state.range(0)));
}
BENCHMARK(BM_ProcessSample)->Arg(0)->Arg(30)->Arg(240)->Arg(480)->Unit(benchmark::kMicrosecond);

// The same with the run's net content and capability kept and shown: the cost a bag
// adds for them, beside the one above.
static void BM_ProcessSampleInARun(benchmark::State& state) {
    setUpProduct();
    StartRun();
    weighAtFill(state);
    state.SetLabel("store filled to " + std::to_string(state.range(0)) + ", " +
                   std::to_string(Weighing().Run.Net.Bags.Count) + " bags in the run");
    EndRun();
}
BENCHMARK(BM_ProcessSampleInARun)->Arg(0)->Arg(480)->Unit(benchmark::kMicrosecond);

// The run's own update alone: one bag into the verdict and a head's capability.
static void BM_RunAdd(benchmark::State& state) {
    TRun run;
    run.Start(QDateTime::currentDateTime(), 512, 5, "JD", 340, 331, 349, true);
    double w = 340;
    for (auto _ : state) {
        run.Add(int(run.Net.Bags.Count & 1), w);
        w = w > 345 ? 335 : w + 0.37;
    }
    benchmark::DoNotOptimize(run.Net.Bags.Mean);
}
BENCHMARK(BM_RunAdd);

static void BM_RedrawChart(benchmark::State& state) {
    setUpProduct();
    for (int h = 0; h < 2; ++h) {
        for (int i = 0; i < 80; ++i)
            Weighing().SampleRing[size_t(h)][size_t(i)].Weight = 338 + (i % 5);
        Weighing().SampleCount[size_t(h)] = 80;
    }
    for (auto _ : state)
        RedrawChart();
    state.SetLabel("2 heads x 20 sets of 3");
}
BENCHMARK(BM_RedrawChart)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PinLocalTimeZone(); // as the station does at its start
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
