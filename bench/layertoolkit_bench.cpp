// The layer toolkit's operations over every staff and measure of generated orchestral-size
// scores, beside the load-and-save baseline of entrylayers_bench.cpp. Each iteration rebuilds
// the score outside the timing, so that every run starts from the same music.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include "host/finale.h"
#include "model/region.h"
#include "model/records.h"
#include "shell/exports.h"
#include "tasks/layers/layeroperations.h"
#include "tasks/layers/layertoolkit.h"

namespace {

constexpr std::uint32_t NoteEntryFlag = 0x40000000;
constexpr std::uint32_t CreatedNoteFlag = 0x80000000;

// Four quarter notes in layers 1 and 2; layers 3 and 4 are left empty for copies and moves.
host::Bytes MeasureEntries(int staff, int measure, int layer) {
    host::Bytes entries(4 * 146, 0);
    for (int beat = 0; beat < 4; ++beat) {
        std::uint8_t* entry = entries.data() + 146 * beat;
        bytes::Write16(entry, 4, 1024);
        bytes::Write32(entry, 8, NoteEntryFlag);
        bytes::Write16(entry, 14, 1);
        std::uint8_t* note = entry + 16;
        bytes::Write16(note, 0, static_cast<std::uint16_t>((staff + measure + layer + beat) % 7));
        bytes::Write16(note, 4, 1);
        bytes::Write32(note, 6, CreatedNoteFlag | std::uint32_t{1} << 16);
    }
    return entries;
}

void BuildScore(host::Finale& finale, int staves, int measures) {
    finale.NewDocument();
    finale.SetHostVersion(0x12050000);
    FinaleExtensionVersion(0x12050000);
    finale.AddDefaultPreferences();
    for (int staff = 0; staff < staves; ++staff) finale.AddStaff();
    finale.AddMeasures(measures);
    for (int staff = 1; staff <= staves; ++staff) {
        for (int measure = 1; measure <= measures; ++measure) {
            for (int layer = 0; layer < 2; ++layer) {
                finale.PutEntries(static_cast<std::uint16_t>(staff),
                                  static_cast<std::uint16_t>(measure), layer,
                                  MeasureEntries(staff, measure, layer));
            }
        }
    }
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
        benchmark::DoNotOptimize(operation(region));
    }
    state.counters["entries"] = benchmark::Counter(
        static_cast<double>(staves) * measures * 8, benchmark::Counter::kIsIterationInvariantRate);
    if (finale.ProtocolViolations() != 0) state.SkipWithError("the host saw protocol violations");
}

void CopyLayer(benchmark::State& state) {
    FCLayerToolkit toolkit;
    RunOnFreshScores(state, [&](const FCMusicRegion& region) {
        return toolkit.CopyLayer(region, false, 1, 3, false, true, 0);
    });
}

void MoveLayer(benchmark::State& state) {
    FCLayerToolkit toolkit;
    RunOnFreshScores(state, [&](const FCMusicRegion& region) {
        return toolkit.CopyLayer(region, true, 2, 4, true, false, 0);
    });
}

void MoveNonConflictingMeasures(benchmark::State& state) {
    FCLayerToolkit toolkit;
    RunOnFreshScores(state, [&](const FCMusicRegion& region) {
        return toolkit.MoveNonConflictingMeasures(region, 2, 4);
    });
}

void SwapLayers(benchmark::State& state) {
    RunOnFreshScores(state, [](const FCMusicRegion& region) { return SwapLayers(region, 0b0011); });
}

void RemoveLayers(benchmark::State& state) {
    RunOnFreshScores(state,
                     [](const FCMusicRegion& region) { return RemoveLayers(region, 0b0010, true); });
}

}  // namespace

BENCHMARK(CopyLayer)->Args({10, 100})->Args({20, 200})->Args({40, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MoveLayer)->Args({10, 100})->Args({20, 200})->Args({40, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MoveNonConflictingMeasures)->Args({10, 100})->Args({20, 200})->Args({40, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SwapLayers)->Args({10, 100})->Args({20, 200})->Args({40, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveLayers)->Args({10, 100})->Args({20, 200})->Args({40, 400})
    ->Unit(benchmark::kMillisecond);
