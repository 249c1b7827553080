// Frames per second through the framer and parser, beside what a 9600-baud line
// can carry: 10 bits per character (8N1; 7E1 is also 10 bits).
#include "scaleframes.h"

#include "weighing/uScale.h"

#include <benchmark/benchmark.h>

static void BM_FrameAndParse(benchmark::State& state) {
    const int type = int(state.range(0));
    TScaleSettings s;
    s.ScaleType = type;
    s.TakeTypeDefs();
    const QByteArray bytes = plant::MakeScaleFrame(type, 352.5);
    TScaleFramer framer;
    for (auto _ : state) {
        for (const QByteArray& frame : framer.Feed(bytes)) {
            TScaleReading r = ParseScaleFrame(frame, s);
            benchmark::DoNotOptimize(r);
        }
    }
    const double wireFramesPerSecond = 9600.0 / 10.0 / double(bytes.size());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["wire frames/s at 9600"] = wireFramesPerSecond;
    state.SetLabel(ScaleTypes[size_t(type)].Name);
}
BENCHMARK(BM_FrameAndParse)->DenseRange(0, 7);

BENCHMARK_MAIN();
