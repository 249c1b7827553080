// ProcessSample per sample without a screen (the statistics, the store, the chart
// data once per set, the sample log's SQL text), with the store at different fill
// levels to show the cost does not grow with it; and a full RedrawChart of
// 2 x 20 sets. A bag every second at 60 bags/min leaves 10 ms for 1 %.
#include "base/uIniFile.h"
#include "base/uShared.h"
#include "weighing/uGraph.h"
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

static void BM_ProcessSample(benchmark::State& state) {
    setUpProduct();
    const int fill = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int h = 0; h < 2; ++h) {
            Weighing().SampleCount[size_t(h)] = fill;
            Weighing().RunningSum[size_t(h)] = 340.0 * fill;
        }
        state.ResumeTiming();
        // Exactly the declared weight: no advice, no message; one set in three.
        ProcessSample(352.0);
    }
    state.SetLabel("store filled to " + std::to_string(fill));
}
BENCHMARK(BM_ProcessSample)->Arg(0)->Arg(30)->Arg(240)->Arg(480)->Unit(benchmark::kMicrosecond);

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
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
