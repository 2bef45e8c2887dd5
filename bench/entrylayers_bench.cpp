// Loading and saving every layer of every staff of an orchestral-size score through the
// layer loader, at growing score sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/finale.h"
#include "model/entrylayers.h"
#include "model/records.h"
#include "shell/exports.h"

namespace {

constexpr int Layers = 4;
constexpr std::uint32_t NoteEntryFlag = 0x40000000;
constexpr std::uint32_t CreatedNoteFlag = 0x80000000;
constexpr std::uint16_t RestNoteID = 31;

void PutNote(std::uint8_t* entry, int index, std::int16_t displacement, std::uint16_t noteID) {
    std::uint8_t* note = entry + 16 + 10 * index;
    bytes::Write16(note, 0, static_cast<std::uint16_t>(displacement));
    bytes::Write16(note, 4, noteID);
    bytes::Write32(note, 6, CreatedNoteFlag | std::uint32_t{noteID} << 16);
}

// Four quarters: chords of one to three notes, and now and then a rest, varied by place.
host::Bytes MeasureEntries(int staff, int measure, int layer) {
    host::Bytes entries(4 * 146, 0);
    for (int beat = 0; beat < 4; ++beat) {
        std::uint8_t* entry = entries.data() + 146 * beat;
        bytes::Write16(entry, 4, 1024);
        int seed = staff * 7 + measure * 3 + layer * 5 + beat;
        if (seed % 11 == 0) {
            bytes::Write16(entry, 14, 1);
            PutNote(entry, 0, 0, RestNoteID);
            continue;
        }
        int notes = 1 + seed % 3;
        bytes::Write32(entry, 8, NoteEntryFlag);
        bytes::Write16(entry, 14, static_cast<std::uint16_t>(notes));
        for (int note = 0; note < notes; ++note) {
            PutNote(entry, note, static_cast<std::int16_t>(seed % 7 - 3 + 2 * note),
                    static_cast<std::uint16_t>(note + 1));
        }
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
            for (int layer = 0; layer < Layers; ++layer) {
                finale.PutEntries(static_cast<std::uint16_t>(staff),
                                  static_cast<std::uint16_t>(measure), layer,
                                  MeasureEntries(staff, measure, layer));
            }
        }
    }
}

void LoadAndSaveEveryLayer(benchmark::State& state) {
    int staves = static_cast<int>(state.range(0));
    int measures = static_cast<int>(state.range(1));
    host::Finale& finale = host::Finale::Instance();
    BuildScore(finale, staves, measures);
    std::int64_t entries = 0;
    for (auto _ : state) {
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
    BuildScore(finale, staves, measures);
    for (auto _ : state) {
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

BENCHMARK(LoadEveryLayer)->Args({10, 100})->Args({20, 200})->Args({40, 400})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndSaveEveryLayer)->Args({10, 100})->Args({20, 200})->Args({40, 400})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
