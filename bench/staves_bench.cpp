// The staff split, split from layers and staff swap over generated orchestral-size scores,
// beside loading and saving every layer of the same scores. The staves come in groups of four:
// the first holds the music, the three below it are empty, so that every group can be split.
// The staff counts are multiples of four, so that each size has whole groups only and sixteen
// times the cells are sixteen times the work.
// Each iteration rebuilds the score outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include "bench/generatedscore.h"
#include "host/finale.h"
#include "model/entrylayers.h"
#include "model/region.h"
#include "shell/hostinterface.h"
#include "tasks/staves/staffsplit.h"
#include "tasks/staves/staffswap.h"
#include "tasks/staves/stavesfromlayers.h"

namespace {

constexpr int GroupSize = 4;

bool IsGroupSource(int staff) { return staff % GroupSize == 1; }

host::Bytes QuarterChords(int notes, int seed) {
    host::Bytes entries(4 * generated::EntrySize, 0);
    for (int beat = 0; beat < 4; ++beat) {
        generated::PutChord(entries.data() + generated::EntrySize * beat, 1024, notes,
                            (seed + beat) % 5 - 2);
    }
    return entries;
}

// Four-note chords in layer 1 of each group's first staff.
host::Bytes ChordStaves(int staff, int measure, int layer) {
    if (!IsGroupSource(staff) || layer != 0) return {};
    return QuarterChords(4, staff + measure);
}

// Four layers of single notes on each group's first staff.
host::Bytes LayeredStaves(int staff, int measure, int layer) {
    if (!IsGroupSource(staff)) return {};
    return QuarterChords(1, staff + measure + 2 * layer);
}

// Layers 1 and 2 of every staff.
host::Bytes FullStaves(int, int measure, int layer) {
    if (layer > 1) return {};
    return QuarterChords(2, measure + layer);
}

// One edit per operation, as the edit block opens it around a task.
using Operation = std::function<bool(host::Finale&, int staves, int measures)>;

void RunOnFreshScores(benchmark::State& state, int layers, const generated::MeasureMusic& music,
                      const Operation& operation) {
    int staves = static_cast<int>(state.range(0));
    int measures = static_cast<int>(state.range(1));
    host::Finale& finale = host::Finale::Instance();
    bool succeeded = true;
    for (auto _ : state) {
        state.PauseTiming();
        generated::BuildScore(finale, staves, measures, layers, music);
        fx::StartFinaleEdit("Benchmark");
        state.ResumeTiming();
        succeeded = operation(finale, staves, measures) && succeeded;
        state.PauseTiming();
        fx::EndFinaleEdit();
        state.ResumeTiming();
    }
    if (!succeeded) state.SkipWithError("the operation failed");
    if (finale.ProtocolViolations() != 0) state.SkipWithError("the host saw protocol violations");
}

FCMusicRegion SelectStaves(host::Finale& finale, int first, int last, int measures) {
    finale.Select(host::Region::Measures(first, last, 1, measures));
    FCMusicRegion region;
    region.SetCurrentSelection();
    return region;
}

bool EachGroup(host::Finale& finale, int staves, int measures,
               const std::function<bool(const FCMusicRegion&)>& split) {
    bool all = true;
    for (int source = 1; source + GroupSize - 1 <= staves; source += GroupSize) {
        all = split(SelectStaves(finale, source, source, measures)) && all;
    }
    return all;
}

void SplitOneLinePerStaff(benchmark::State& state) {
    RunOnFreshScores(state, 1, ChordStaves, [](host::Finale& finale, int staves, int measures) {
        return EachGroup(finale, staves, measures, [](const FCMusicRegion& region) {
            FCSplitStavesHandler handler(0, false, 0, 0);
            return handler.Prepare(region, false, nullptr) && handler.Split(region);
        });
    });
}

void SplitFromLayers(benchmark::State& state) {
    RunOnFreshScores(state, 4, LayeredStaves, [](host::Finale& finale, int staves, int measures) {
        return EachGroup(finale, staves, measures, [](const FCMusicRegion& region) {
            FCStavesFromLayersHandler handler(0);
            return handler.Split(region);
        });
    });
}

// Every pair of neighbouring staves exchanges its music.
void SwapStaves(benchmark::State& state) {
    RunOnFreshScores(state, 2, FullStaves, [](host::Finale& finale, int staves, int measures) {
        bool all = true;
        for (int top = 1; top + 1 <= staves; top += 2) {
            SelectStaves(finale, top, top + 1, measures);
            FCStavesSwapper swapper(false);
            all = swapper.SwapStaves() && all;
        }
        return all;
    });
}

// Loading and saving every layer of every staff of the swap's scores, the most music of the
// three.
void StavesLoadAndSaveBaseline(benchmark::State& state) {
    RunOnFreshScores(state, 2, FullStaves, [](host::Finale&, int staves, int) {
        bool all = true;
        for (int staff = 1; staff <= staves; ++staff) {
            for (int layer = 0; layer < 4; ++layer) {
                FCNoteEntryLayer loader(layer, staff, 1, -1);
                all = loader.Load() && loader.Save() && all;
            }
        }
        return all;
    });
}

}  // namespace

BENCHMARK(StavesLoadAndSaveBaseline)
    ->Args({8, 100})
    ->Args({16, 200})
    ->Args({32, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SplitOneLinePerStaff)
    ->Args({8, 100})
    ->Args({16, 200})
    ->Args({32, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SplitFromLayers)
    ->Args({8, 100})
    ->Args({16, 200})
    ->Args({32, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SwapStaves)
    ->Args({8, 100})
    ->Args({16, 200})
    ->Args({32, 400})
    ->Unit(benchmark::kMillisecond);
