// Split, split from voices and two chord-line operations over every staff of generated
// orchestral-size scores, beside loading and saving every layer of the same scores. Each runs
// in an edit, as a task does, and changes the score, so every iteration starts afresh.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/generatedscore.h"
#include "host/finale.h"
#include "model/entrylayers.h"
#include "model/records.h"
#include "model/region.h"
#include "shell/hostinterface.h"
#include "tasks/chordlines/noteentryprocessing.h"
#include "tasks/layers/layersplit.h"

namespace {

// The layers the baselines load and save. The scores here fill only the first of them, so the
// other three are timed empty.
constexpr int Layers = 4;
constexpr std::uint32_t VoiceTwoFlag = 0x10000000;
constexpr std::uint32_t VoiceTwoLaunchFlag = 0x20000000;

using generated::EntrySize;
using generated::PutChord;
using generated::PutRest;

// Quarter chords of one to four notes with a rest now and then, in layer 1 only.
host::Bytes ChordMeasure(int staff, int measure, int) {
    // The seed makes the music vary by place yet come out the same in each run. Staff 1, measure 1
    // has seed 10: beat 0 gets a chord of 1 + 10 % 4 = 3 notes from 10 % 7 - 3 = 0 up, and beat 1
    // a rest, since 11 % 11 is 0.
    int seed = staff * 7 + measure * 3;
    host::Bytes entries(4 * EntrySize, 0);
    for (int beat = 0; beat < 4; ++beat) {
        std::uint8_t* entry = entries.data() + EntrySize * beat;
        if ((seed + beat) % 11 == 0) {
            PutRest(entry, 1024);
        } else {
            PutChord(entry, 1024, 1 + (seed + beat) % 4, (seed + beat) % 7 - 3);
        }
    }
    return entries;
}

// Two halves of voice 1 with four voice-2 quarters under the first, in every other measure;
// voice 1 alone in the others.
host::Bytes VoicesMeasure(int staff, int measure, int) {
    int seed = staff + measure;
    if (measure % 2 == 0) {
        host::Bytes entries(2 * EntrySize, 0);
        PutChord(entries.data(), 2048, 1, seed % 5 + 2);
        PutChord(entries.data() + EntrySize, 2048, 2, seed % 3 + 2);
        return entries;
    }
    // The order of the six entries matters: the launching half at index 0, its four voice-2
    // quarters right after it at 1 to 4, and the second half of voice 1 at 5.
    host::Bytes entries(6 * EntrySize, 0);
    PutChord(entries.data(), 2048, 1, seed % 5 + 2);
    // PutChord overwrites the whole flag word at byte 8, so the voice flag is added after it, with
    // an OR that keeps the flag PutChord set.
    bytes::Write32(entries.data(), 8, bytes::Read32(entries.data(), 8) | VoiceTwoLaunchFlag);
    for (int beat = 1; beat <= 4; ++beat) {
        std::uint8_t* entry = entries.data() + EntrySize * beat;
        // Voice 2 lies at -6 to -3, below the lowest note of voice 1, which is 2 or higher, so the
        // voices do not cross.
        PutChord(entry, 1024, 1, (seed + beat) % 4 - 6);
        bytes::Write32(entry, 8, bytes::Read32(entry, 8) | VoiceTwoFlag);
    }
    PutChord(entries.data() + 5 * EntrySize, 2048, 2, seed % 3 + 2);
    return entries;
}

// Times one operation in an edit of its own; the score is built again, untimed, before each run.
template <typename Operation>
void RunOnFreshScores(benchmark::State& state, const generated::MeasureMusic& music,
                      Operation operation) {
    int staves = static_cast<int>(state.range(0));
    int measures = static_cast<int>(state.range(1));
    host::Finale& finale = host::Finale::Instance();
    // Stays true only while each run reports success. The operation stands on the left of &&
    // below, so it runs even after an earlier one has returned false.
    bool changed = true;
    for (auto _ : state) {
        state.PauseTiming();
        generated::BuildScore(finale, staves, measures, 1, music);
        // The selection has to be made before SetCurrentSelection reads it into the region. Both
        // happen while the clock is stopped, as does building the score.
        finale.Select(host::Region::Measures(1, staves, 1, measures));
        FCMusicRegion region;
        region.SetCurrentSelection();
        state.ResumeTiming();
        fx::StartFinaleEdit("Benchmark");
        changed = operation(region, staves) && changed;
        // Closing the edit falls inside the timing, so each benchmark and its baseline pay for it
        // alike.
        fx::EndFinaleEdit();
    }
    if (finale.ProtocolViolations() != 0) state.SkipWithError("the host saw protocol violations");
    if (!changed) state.SkipWithError("the operation changed nothing");
}

// Save runs only after a Load that succeeded. Because the earlier result comes last in the &&, one
// failure does not keep the later layers from being loaded and saved, and the amount of work stays
// comparable.
bool LoadAndSaveEveryLayer(int staves) {
    bool saved = true;
    for (int staff = 1; staff <= staves; ++staff) {
        for (int layer = 0; layer < Layers; ++layer) {
            FCNoteEntryLayer loader(layer, staff, 1, -1);
            saved = loader.Load() && loader.Save() && saved;
        }
    }
    return saved;
}

// Shares ChordMeasure with the layer split and the chord-line benchmarks, so their times can be
// set against this one. What it returns is whether all went through, so a refused load or save
// also ends in the error RunOnFreshScores reports for a false result.
void LoadAndSaveChordScoreBaseline(benchmark::State& state) {
    RunOnFreshScores(state, ChordMeasure,
                     [](FCMusicRegion&, int staves) { return LoadAndSaveEveryLayer(staves); });
}

// Voice-2 entries make this score differ from the chord score in entry count and flags, so
// SplitVoices needs a baseline of its own.
void LoadAndSaveVoicesScoreBaseline(benchmark::State& state) {
    RunOnFreshScores(state, VoicesMeasure,
                     [](FCMusicRegion&, int staves) { return LoadAndSaveEveryLayer(staves); });
}

void SplitLayer(benchmark::State& state) {
    RunOnFreshScores(state, ChordMeasure, [](FCMusicRegion& region, int) {
        FCSplitLayerProcessor split(&region);
        split.SetCenterRests(true);
        return split.Run();
    });
}

void SplitVoices(benchmark::State& state) {
    RunOnFreshScores(state, VoicesMeasure, [](FCMusicRegion& region, int) {
        FCSplitVoicesProcessor split(&region);
        split.SetKeepStemDirection(true);
        return split.Run();
    });
}

// The options go into the handler before the region is processed, since the handler is what
// ProcessRegionEntries works with. A new handler for each call keeps state from passing between
// runs.
bool ProcessChordLines(FCMusicRegion& region, int task, const FCChordLineOptions& options) {
    FCNoteEntryProcessingHandler handler(nullptr, task, FCNoteEntryProcessingHandler::AnyNote);
    handler.SetOptions(options);
    return ProcessRegionEntries(&region, &handler);
}

void AddChordLine(benchmark::State& state) {
    RunOnFreshScores(state, ChordMeasure, [](FCMusicRegion& region, int) {
        // Options not named here keep the defaults of FCChordLineOptions.
        return ProcessChordLines(region, FCNoteEntryProcessingHandler::AddTask,
                                 {.addInterval = 1, .addReference = 2});
    });
}

void TransposeChords(benchmark::State& state) {
    RunOnFreshScores(state, ChordMeasure, [](FCMusicRegion& region, int) {
        return ProcessChordLines(region, FCNoteEntryProcessingHandler::TransposeTask,
                                 {.transposeMode = 0, .transposeInterval = 4});
    });
}

// Staves, then measures. Each step doubles both, so the cells go from 1,000 to 4,000 to 16,000,
// and an operation that grows in line with the score takes about four times as long at each step.
void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({10, 100})->Args({20, 200})->Args({40, 400})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(LoadAndSaveChordScoreBaseline)->Apply(Sizes);
BENCHMARK(SplitLayer)->Apply(Sizes);
BENCHMARK(AddChordLine)->Apply(Sizes);
BENCHMARK(TransposeChords)->Apply(Sizes);
BENCHMARK(LoadAndSaveVoicesScoreBaseline)->Apply(Sizes);
BENCHMARK(SplitVoices)->Apply(Sizes);
