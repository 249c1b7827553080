// ProcessSample per sample without a screen (the statistics, the store, the chart
// data once per set, the sample log's SQL text), with the store at different fill
// levels to show the cost does not grow with it; and a full RedrawChart of
// 2 x 20 sets. A bag every second at 60 bags/min leaves 10 ms for 1 %.
#include "app/uIniFile.h"
#include "app/uShared.h"
#include "weighing/uGraph.h"
#include "weighing/uStats.h"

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
    g.CurrentSpec.DeclWt = 340;
    g.CurrentSpec.Tolerance = 9;
    g.CurrentSpec.LoLimit = g.CurrentSpec.HiLimit = 5;
    DeriveLimits(g.WeighLimits, g.CurrentSpec, 5);
    g.WeighLimits.Tare = 12;
    g.ActionList = {{"01 Production", "Prod", 'P', false}};
    g.CurrentAction = 0;
    g.AutoToggle = true;
    StationDisplay().SetText(TStationDisplay::Decl, "340.00");
}
} // namespace

static void BM_ProcessSample(benchmark::State& state) {
    setUpProduct();
    const int fill = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int h = 0; h < 2; ++h) {
            Shared().SampleCount[size_t(h)] = fill;
            Shared().RunningSum[size_t(h)] = 340.0 * fill;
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
            Shared().SampleRing[size_t(h)][size_t(i)].Weight = 338 + (i % 5);
        Shared().SampleCount[size_t(h)] = 80;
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
