// The layer merge, the expression merge and the rest formatter over every staff of generated
// orchestral-size scores, beside loading and saving every layer of the same scores. Each
// operation changes the score, so every iteration starts from a freshly built one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "bench/generatedscore.h"
#include "host/finale.h"
#include "model/entrylayers.h"
#include "model/records.h"
#include "model/region.h"
#include "tasks/layers/expressionmerge.h"
#include "tasks/layers/layermerge.h"
#include "tasks/layers/restformatter.h"

namespace {

constexpr int Layers = 4;
constexpr std::uint32_t ExpressionTag = 0x534F4459;

using generated::EntrySize;
using generated::PutChord;
using generated::PutRest;

// Layers 1 and 2 share a rhythm of quarters (a rest now and then at the same beat), so they
// merge, with a unison now and then; layer 3 holds rests for the formatter to join.
host::Bytes MeasureEntries(int staff, int measure, int layer) {
    int seed = staff * 7 + measure * 3;
    if (layer == 2) {
        host::Bytes entries(5 * EntrySize, 0);
        PutRest(entries.data(), 512);
        PutRest(entries.data() + EntrySize, 512);
        PutChord(entries.data() + 2 * EntrySize, 1024, 1, seed % 5);
        PutRest(entries.data() + 3 * EntrySize, 1024);
        PutRest(entries.data() + 4 * EntrySize, 1024);
        return entries;
    }
    host::Bytes entries(4 * EntrySize, 0);
    for (int beat = 0; beat < 4; ++beat) {
        std::uint8_t* entry = entries.data() + EntrySize * beat;
        if ((seed + beat) % 11 == 0) {
            PutRest(entry, 1024);
        } else {
            PutChord(entry, 1024, 1 + (seed + beat) % 2, (seed + beat) % 7 - 3 + 3 * layer);
        }
    }
    return entries;
}

// Copies of one expression for the three layers that hold music in the measure.
host::Bytes ExpressionRecord(int staff, int layer) {
    host::Bytes data(24, 0);
    bytes::Write16(data.data(), 0, 5);
    bytes::Write16(data.data(), 8, static_cast<std::uint16_t>(staff));
    bytes::Write16(data.data(), 10, static_cast<std::uint16_t>(layer));
    return data;
}

void BuildScore(host::Finale& finale, int staves, int measures) {
    generated::BuildScore(finale, staves, measures, Layers - 1, MeasureEntries);
    for (int staff = 1; staff <= staves; ++staff) {
        for (int measure = 1; measure <= measures; ++measure) {
            for (int layer = 0; layer < Layers - 1; ++layer) {
                finale.PutRecord(
                    ExpressionTag,
                    host::OtherKey(static_cast<std::uint16_t>(measure),
                                   static_cast<std::uint16_t>((staff - 1) * (Layers - 1) + layer)),
                    ExpressionRecord(staff, layer + 1));
            }
        }
    }
    finale.Select(host::Region::Measures(1, staves, 1, measures));
}

// Times one operation on the whole score; the score is built again, untimed, before each run.
template <typename Operation>
void RunOnFreshScores(benchmark::State& state, Operation operation) {
    int staves = static_cast<int>(state.range(0));
    int measures = static_cast<int>(state.range(1));
    host::Finale& finale = host::Finale::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        BuildScore(finale, staves, measures);
        FCMusicRegion region;
        region.SetCurrentSelection();
        state.ResumeTiming();
        generated::Edit edit;
        benchmark::DoNotOptimize(operation(region, staves));
    }
    if (finale.ProtocolViolations() != 0) state.SkipWithError("the host saw protocol violations");
}

void LoadAndSaveEveryLayerBaseline(benchmark::State& state) {
    RunOnFreshScores(state, [](FCMusicRegion&, int staves) {
        bool saved = true;
        for (int staff = 1; staff <= staves; ++staff) {
            for (int layer = 0; layer < Layers; ++layer) {
                FCNoteEntryLayer loader(layer, staff, 1, -1);
                saved = loader.Load() && loader.Save() && saved;
            }
        }
        return saved;
    });
}

void MergeLayers(benchmark::State& state) {
    RunOnFreshScores(state, [](FCMusicRegion& region, int) {
        FCMergeLayersProcessor merge(&region);
        merge.SetRemoveUnisons(true);
        merge.SetCenterOneLayerRests(true);
        return merge.Run();
    });
}

void MergeExpressions(benchmark::State& state) {
    RunOnFreshScores(state,
                     [](FCMusicRegion& region, int) { return MergeLayerExpressions(&region); });
}

void SimplifyRests(benchmark::State& state) {
    RunOnFreshScores(state, [](FCMusicRegion& region, int) {
        FCRestFormatter formatter(true);
        return formatter.SimplifyRegionRests(&region);
    });
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({5, 50})->Args({10, 100})->Args({20, 200})->Unit(benchmark::kMillisecond);
}

void SizesUpTo40By400(benchmark::internal::Benchmark* benchmark) {
    Sizes(benchmark);
    benchmark->Args({40, 400});
}

}  // namespace

BENCHMARK(LoadAndSaveEveryLayerBaseline)->Apply(SizesUpTo40By400);
BENCHMARK(MergeLayers)->Apply(SizesUpTo40By400);
BENCHMARK(MergeExpressions)->Apply(SizesUpTo40By400);
// The rest formatter still grows faster than the score, so it stops at 20 staves by 200.
BENCHMARK(SimplifyRests)->Apply(Sizes);
