/*
 * Fills a new host document with generated music. BuildScore asks the caller's function for the
 * entry bytes of each staff, measure and layer; such functions lay them out with PutRest and
 * PutChord, which both write notes through PutNote. These writers set only some fields, so they
 * count on a zeroed buffer.
 */
#include "bench/generatedscore.h"

#include <cstdlib>
#include <vector>

#include "model/records.h"
#include "shell/exports.h"
#include "shell/hostinterface.h"

namespace generated {
namespace {

constexpr std::uint32_t NoteEntryFlag = 0x40000000;
constexpr std::uint32_t CreatedNoteFlag = 0x80000000;
constexpr std::uint32_t NewestHost = 0x12050000;

// With ZK_BENCH_COLD_CACHES set, every freshly built score is pushed out of the caches before
// the timing starts, as a score opened a while before a task is; a small score is otherwise
// still in cache from being built, and a large one cannot be.
void EmptyTheCachesWhenAsked() {
    static const bool asked = std::getenv("ZK_BENCH_COLD_CACHES") != nullptr;
    if (!asked) return;
    constexpr std::size_t BeyondTheLastLevelCache = std::size_t{128} << 20;
    // Static and behind the early return, so the 128 MiB are allocated once, and only in runs that
    // ask for the sweep.
    static std::vector<std::uint8_t> sweep(BeyondTheLastLevelCache);
    for (std::size_t at = 0; at < sweep.size(); at += 64) ++sweep[at];
}

}  // namespace

Edit::Edit() { fx::StartFinaleEdit("Benchmark"); }

Edit::~Edit() { fx::EndFinaleEdit(); }

void PutNote(std::uint8_t* entry, int index, std::int16_t displacement, std::uint16_t noteID) {
    // Notes of 10 bytes follow a 16-byte header, so an entry of 146 bytes has room for 13; a
    // higher index would write into the next entry.
    std::uint8_t* note = entry + 16 + 10 * index;
    bytes::Write16(note, 0, static_cast<std::uint16_t>(displacement));
    bytes::Write16(note, 4, noteID);
    // Note ID 2 gives 0x80020000.
    bytes::Write32(note, 6, CreatedNoteFlag | std::uint32_t{noteID} << 16);
}

void PutRest(std::uint8_t* entry, std::uint16_t duration) {
    bytes::Write16(entry, 4, duration);
    // A rest still counts one note, and differs from a chord by leaving NoteEntryFlag unset.
    bytes::Write16(entry, 14, 1);
    PutNote(entry, 0, 0, RestNoteID);
}

void PutChord(std::uint8_t* entry, std::uint16_t duration, int notes, int lowest) {
    bytes::Write16(entry, 4, duration);
    bytes::Write32(entry, 8, NoteEntryFlag);
    bytes::Write16(entry, 14, static_cast<std::uint16_t>(notes));
    for (int note = 0; note < notes; ++note) {
        // Four notes from -2 get displacements -2, 0, 2, 4 and IDs 1 to 4.
        PutNote(entry, note, static_cast<std::int16_t>(lowest + 2 * note),
                static_cast<std::uint16_t>(note + 1));
    }
}

void BuildScore(host::Finale& finale, int staves, int measures, int layers,
                const MeasureMusic& music) {
    finale.NewDocument();
    finale.SetHostVersion(NewestHost);
    FinaleExtensionVersion(NewestHost);
    finale.AddDefaultPreferences();
    for (int staff = 0; staff < staves; ++staff) finale.AddStaff();
    finale.AddMeasures(measures);
    for (int staff = 1; staff <= staves; ++staff) {
        for (int measure = 1; measure <= measures; ++measure) {
            for (int layer = 0; layer < layers; ++layer) {
                // Staves and measures count from 1 here, layers from 0.
                finale.PutEntries(static_cast<std::uint16_t>(staff),
                                  static_cast<std::uint16_t>(measure), layer,
                                  music(staff, measure, layer));
            }
        }
    }
    EmptyTheCachesWhenAsked();
}

}  // namespace generated
