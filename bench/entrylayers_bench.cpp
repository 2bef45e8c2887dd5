// Loading and saving every layer of every staff of an orchestral-size score through the
// layer loader, at growing score sizes. Each iteration rebuilds the score outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/generatedscore.h"
#include "host/finale.h"
#include "model/entrylayers.h"

namespace {

constexpr int Layers = 4;

// Four quarters: chords of one to three notes, and now and then a rest, varied by place.
host::Bytes MeasureEntries(int staff, int measure, int layer) {
    host::Bytes entries(4 * generated::EntrySize, 0);
    for (int beat = 0; beat < 4; ++beat) {
        std::uint8_t* entry = entries.data() + generated::EntrySize * beat;
        int seed = staff * 7 + measure * 3 + layer * 5 + beat;
        if (seed % 11 == 0) {
            generated::PutRest(entry, 1024);
        } else {
            generated::PutChord(entry, 1024, 1 + seed % 3, seed % 7 - 3);
        }
    }
    return entries;
}

void BuildScore(host::Finale& finale, int staves, int measures) {
    generated::BuildScore(finale, staves, measures, Layers, MeasureEntries);
}

void LoadAndSaveEveryLayer(benchmark::State& state) {
    int staves = static_cast<int>(state.range(0));
    int measures = static_cast<int>(state.range(1));
    host::Finale& finale = host::Finale::Instance();
    std::int64_t entries = 0;
    for (auto _ : state) {
        // A fresh score each time: the undo history and the frame addresses a document keeps
        // would otherwise grow with the iterations, and with them each one's cost.
        state.PauseTiming();
        BuildScore(finale, staves, measures);
        state.ResumeTiming();
        generated::Edit edit;
        for (int staff = 1; staff <= staves; ++staff) {
            for (int layer = 0; layer < Layers; ++layer) {
                FCNoteEntryLayer loader(layer, staff, 1, -1);
                bool loaded = loader.Load();
                bool saved = loader.Save();
                benchmark::DoNotOptimize(loaded && saved);
                entries += loader.GetCount();
            }
        }
    }
    state.counters["entries"] =
        benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsRate);
    if (finale.ProtocolViolations() != 0) state.SkipWithError("the host saw protocol violations");
}

void LoadEveryLayer(benchmark::State& state) {
    int staves = static_cast<int>(state.range(0));
    int measures = static_cast<int>(state.range(1));
    host::Finale& finale = host::Finale::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        BuildScore(finale, staves, measures);
        state.ResumeTiming();
        for (int staff = 1; staff <= staves; ++staff) {
            for (int layer = 0; layer < Layers; ++layer) {
                FCNoteEntryLayer loader(layer, staff, 1, -1);
                benchmark::DoNotOptimize(loader.Load());
            }
        }
    }
    if (finale.ProtocolViolations() != 0) state.SkipWithError("the host saw protocol violations");
}

}  // namespace

BENCHMARK(LoadEveryLayer)
    ->Args({10, 100})
    ->Args({20, 200})
    ->Args({40, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndSaveEveryLayer)
    ->Args({10, 100})
    ->Args({20, 200})
    ->Args({40, 400})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
