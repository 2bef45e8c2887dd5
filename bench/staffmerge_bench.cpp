// The staff merge (each duration-mismatch action) and the staff merge to layers over generated
// one-layer scores, beside loading and saving every layer of the same scores. The merge runs on
// each pair of staves and the merge to layers on each group of four, so that together they
// cover the score; every run starts from a freshly built score, inside one edit.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/generatedscore.h"
#include "host/finale.h"
#include "model/entrylayers.h"
#include "model/region.h"
#include "shell/hostinterface.h"
#include "tasks/staves/staffmerge.h"
#include "tasks/staves/stavestolayers.h"

namespace {

using generated::EntrySize;
using generated::PutChord;

// Odd staves hold quarter chords. Even staves hold the same rhythm in two measures of three,
// which joins the chords, and half notes in the third, which goes to a free layer or is
// tie-merged.
host::Bytes MeasureEntries(int staff, int measure, int) {
    int seed = staff * 7 + measure * 3;
    bool halves = staff % 2 == 0 && measure % 3 == 0;
    int count = halves ? 2 : 4;
    std::uint16_t duration = halves ? 2048 : 1024;
    host::Bytes entries(static_cast<std::size_t>(count * EntrySize), 0);
    for (int index = 0; index < count; ++index) {
        int lowest = (seed + index) % 7 - 3 - 4 * (staff % 4);
        PutChord(entries.data() + EntrySize * index, duration, 1 + (seed + index) % 2, lowest);
    }
    return entries;
}

// Times one operation on each group of slots; the score is built again, untimed, before each
// run.
template <typename Operation>
void RunOnGroups(benchmark::State& state, int groupSize, Operation operation) {
    int staves = static_cast<int>(state.range(0));
    int measures = static_cast<int>(state.range(1));
    host::Finale& finale = host::Finale::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        generated::BuildScore(finale, staves, measures, 1, MeasureEntries);
        state.ResumeTiming();
        fx::StartFinaleEdit("Merge");
        bool done = true;
        for (int first = 1; first + groupSize - 1 <= staves; first += groupSize) {
            finale.Select(host::Region::Measures(first, first + groupSize - 1, 1, measures));
            done = operation(staves) && done;
        }
        fx::EndFinaleEdit();
        if (!done) state.SkipWithError("a merge failed");
    }
    if (finale.ProtocolViolations() != 0) state.SkipWithError("the host saw protocol violations");
}

void LoadAndSaveStavesBaseline(benchmark::State& state) {
    RunOnGroups(state, 1, [](int) {
        FCMusicRegion region;
        region.SetCurrentSelection();
        int staff = region.CalcStaffInSlot(region.GetStartSlot());
        bool saved = true;
        for (int layer = 0; layer < 4; ++layer) {
            FCNoteEntryLayer loader(layer, staff, 1, -1);
            saved = loader.Load() && loader.Save() && saved;
        }
        return saved;
    });
}

void MergeStaves(benchmark::State& state, std::int32_t mode) {
    RunOnGroups(state, 2, [mode](int) {
        FCMergeStavesHandler merge;
        merge.SetMode(mode);
        merge.SetRemoveSources(true);
        merge.SetSortLayers(true);
        return merge.Merge();
    });
}

void MergeStavesFullMeasureLayers(benchmark::State& state) {
    MergeStaves(state, FCMergeStavesHandler::FullMeasureLayers);
}
void MergeStavesPartialLayers(benchmark::State& state) {
    MergeStaves(state, FCMergeStavesHandler::PartialLayers);
}
void MergeStavesTiedNotes(benchmark::State& state) {
    MergeStaves(state, FCMergeStavesHandler::TiedNotes);
}

void MergeStavesToLayers(benchmark::State& state) {
    RunOnGroups(state, 4, [](int) {
        FCStavesToLayersHandler merge;
        return merge.Merge();
    });
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({8, 100})->Args({16, 200})->Args({32, 400})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(LoadAndSaveStavesBaseline)->Apply(Sizes);
BENCHMARK(MergeStavesFullMeasureLayers)->Apply(Sizes);
BENCHMARK(MergeStavesPartialLayers)->Apply(Sizes);
BENCHMARK(MergeStavesTiedNotes)->Apply(Sizes);
BENCHMARK(MergeStavesToLayers)->Apply(Sizes);
