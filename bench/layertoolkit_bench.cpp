// The layer toolkit's operations over every staff and measure of generated orchestral-size
// scores, beside the load-and-save baseline of entrylayers_bench.cpp. Each iteration rebuilds
// the score outside the timing, so that every run starts from the same music.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include "bench/generatedscore.h"
#include "host/finale.h"
#include "model/region.h"
#include "tasks/layers/layeroperations.h"
#include "tasks/layers/layertoolkit.h"

namespace {

// Four quarter notes in layers 1 and 2; layers 3 and 4 are left empty for copies and moves.
host::Bytes MeasureEntries(int staff, int measure, int layer) {
    host::Bytes entries(4 * generated::EntrySize, 0);
    for (int beat = 0; beat < 4; ++beat) {
        // The layer counts from 0 here, and lowest stays within 0 to 6: staff 1, measure 1, layer
        // 0 starts at 2 and climbs to 5 by the last beat.
        generated::PutChord(entries.data() + generated::EntrySize * beat, 1024, 1,
                            (staff + measure + layer + beat) % 7);
    }
    return entries;
}

// The selection comes last because it spans staves and measures that must exist by then, and
// RunOnFreshScores takes its region from it.
void BuildScore(host::Finale& finale, int staves, int measures) {
    generated::BuildScore(finale, staves, measures, 2, MeasureEntries);
    finale.Select(host::Region::Measures(1, staves, 1, measures));
}

void RunOnFreshScores(benchmark::State& state,
                      const std::function<bool(const FCMusicRegion&)>& operation) {
    int staves = static_cast<int>(state.range(0));
    int measures = static_cast<int>(state.range(1));
    host::Finale& finale = host::Finale::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        BuildScore(finale, staves, measures);
        FCMusicRegion region;
        region.SetCurrentSelection();
        state.ResumeTiming();
        // Declared after the clock starts and destroyed at the end of the loop body, before the
        // next pause, so both opening and closing the edit are timed.
        generated::Edit edit;
        benchmark::DoNotOptimize(operation(region));
    }
    // Each cell of a staff and a measure holds 8 entries, four quarters in each of two layers, so
    // 10 staves by 100 measures make 8,000. The rate flag multiplies this by the iterations before
    // dividing by the time, so the value is given for one run.
    state.counters["entries"] = benchmark::Counter(static_cast<double>(staves) * measures * 8,
                                                   benchmark::Counter::kIsIterationInvariantRate);
    if (finale.ProtocolViolations() != 0) state.SkipWithError("the host saw protocol violations");
}

void CopyLayer(benchmark::State& state) {
    // One toolkit serves all the iterations, while the score and the region are new in each.
    FCLayerToolkit toolkit;
    RunOnFreshScores(state, [&](const FCMusicRegion& region) {
        // Layer numbers in these options count from 1, unlike the layer passed to MeasureEntries:
        // 3 is one of the layers left empty.
        return toolkit.CopyLayer(
            region, {.sourceLayer = 1, .destinationLayer = 3, .copyExpressions = true});
    });
}

// A move goes through CopyLayer too, with isMove set. It takes layer 2, the second filled one, to
// the empty layer 4.
void MoveLayer(benchmark::State& state) {
    FCLayerToolkit toolkit;
    RunOnFreshScores(state, [&](const FCMusicRegion& region) {
        return toolkit.CopyLayer(
            region, {.sourceLayer = 2, .destinationLayer = 4, .isMove = true, .overwrite = true});
    });
}

void MoveNonConflictingMeasures(benchmark::State& state) {
    FCLayerToolkit toolkit;
    RunOnFreshScores(state, [&](const FCMusicRegion& region) {
        // Layer 4 is empty throughout the fresh score, so no measure holds music there that could
        // stand in the way.
        return toolkit.MoveNonConflictingMeasures(region, 2, 4);
    });
}

void SwapLayers(benchmark::State& state) {
    // The benchmark of the same name hides the operation from ordinary lookup. The call reaches it
    // through the namespace of its FCMusicRegion argument, so the operation has to be declared in
    // that namespace. RemoveLayers below depends on the same rule.
    RunOnFreshScores(state, [](const FCMusicRegion& region) { return SwapLayers(region, 0b0011); });
}

void RemoveLayers(benchmark::State& state) {
    RunOnFreshScores(
        state, [](const FCMusicRegion& region) { return RemoveLayers(region, 0b0010, true); });
}

}  // namespace

// The arguments are staves and measures, read as range(0) and range(1). The largest size makes 40
// * 400 * 8 = 128,000 entries, 16 times those of the smallest.
BENCHMARK(CopyLayer)->Args({10, 100})->Args({20, 200})->Args({40, 400})->Unit(
    benchmark::kMillisecond);
BENCHMARK(MoveLayer)->Args({10, 100})->Args({20, 200})->Args({40, 400})->Unit(
    benchmark::kMillisecond);
BENCHMARK(MoveNonConflictingMeasures)
    ->Args({10, 100})
    ->Args({20, 200})
    ->Args({40, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SwapLayers)
    ->Args({10, 100})
    ->Args({20, 200})
    ->Args({40, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveLayers)
    ->Args({10, 100})
    ->Args({20, 200})
    ->Args({40, 400})
    ->Unit(benchmark::kMillisecond);
