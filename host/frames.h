// The entry records of a frame as the host keeps and hands them out: field offsets, the form
// that frame normalization leaves an entry in, the tuplets of a frame and how the host lays a
// frame out (measure positions, actual durations, clef) whenever it stores or hands one out.
//
// The host keeps only the entry records of a cell; the tuplet table of a frame is derived from
// the tuplet records (entry details keyed by the tuplet's first entry and its number there) of
// entries that carry the tuplet-start flag, the span running over the entries whose notated
// durations fill the tuplet, a tuplet inside it counting at its reference duration.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/store.h"

namespace host {

constexpr int EntrySize = 146;
constexpr int NoteSize = 10;
constexpr int MaximumNotes = 12;
constexpr int TupletElementSize = 40;
constexpr int TupletDescriptionSize = 30;

namespace entryfield {
constexpr int Number = 0;
constexpr int Duration = 4;
constexpr int Flags = 8;
constexpr int SecondFlags = 12;
constexpr int NoteCount = 14;
constexpr int Notes = 16;
constexpr int Position = 136;
constexpr int ActualDuration = 140;
constexpr int Clef = 144;
}  // namespace entryfield

namespace notefield {
constexpr int Displacement = 0;
constexpr int Alteration = 2;
constexpr int ID = 4;
constexpr int Flags = 6;
}  // namespace notefield

constexpr std::uint32_t NoteEntryFlag = 0x40000000;
constexpr std::uint32_t VoiceTwoFlag = 0x10000000;
constexpr std::uint32_t EmptyRestFlag = 0x01000000;
constexpr std::uint32_t GraceFlag = 0x00800000;
constexpr std::uint32_t TupletStartFlag = 0x00080000;
constexpr std::uint32_t NoteCreatedFlag = 0x80000000;
constexpr std::uint32_t TieFlag = 0x40000000;
constexpr std::uint16_t RestNoteID = 31;

constexpr std::uint32_t TupletTag = 0x45035450;

// Tuplet description, the host's layout: `count` notes of `unit` EDUs in the time of
// `referenceCount` of `referenceUnit` EDUs (3 eighths in the time of 2: 3, 512, 2, 512).
struct TupletRatio {
    std::uint16_t count;
    std::uint16_t unit;
    std::uint16_t referenceCount;
    std::uint16_t referenceUnit;
};
using TupletDescription = std::array<std::uint8_t, TupletDescriptionSize>;
TupletDescription DescribeTuplet(const TupletRatio& ratio);
TupletRatio RatioOf(const TupletDescription& description);

// One element of a frame's tuplet table.
struct TupletSpan {
    std::int16_t first;
    std::int16_t last;
    std::uint16_t number;  // 0, 1 ... among the tuplets starting at the first entry
    TupletDescription description;
    bool operator==(const TupletSpan&) const = default;
};

Bytes EncodeTuplets(const std::vector<TupletSpan>& spans);
std::vector<TupletSpan> DecodeTuplets(const std::uint8_t* table, int count);

// Entry records of one frame, 146 bytes each; inline, since every walk of a frame asks.
inline int EntryCount(const Bytes& entries) { return static_cast<int>(entries.size() / EntrySize); }
inline std::uint8_t* EntryAt(Bytes& entries, int index) {
    return entries.data() + index * EntrySize;
}
inline const std::uint8_t* EntryAt(const Bytes& entries, int index) {
    return entries.data() + index * EntrySize;
}
inline std::uint8_t* NoteAt(std::uint8_t* entry, int index) {
    return entry + entryfield::Notes + index * NoteSize;
}
inline const std::uint8_t* NoteAt(const std::uint8_t* entry, int index) {
    return entry + entryfield::Notes + index * NoteSize;
}

// What keeps an entry from being in the form frame normalization gives it; none when it is.
std::optional<std::string> NormalizationFault(const std::uint8_t* entry);

// The description of tuplet `number` at an entry, none when it has no such tuplet record.
using TupletLookup =
    std::function<std::optional<TupletDescription>(std::uint32_t entryNumber, std::uint16_t)>;
std::vector<TupletSpan> TupletSpans(const Bytes& entries, const TupletLookup& lookup);

// Writes each entry's measure position and actual duration (tuplets scale, grace entries take
// no time, a voice-2 passage starts where the voice-1 entry before it starts) and the clef in
// effect.
void LayOut(Bytes& entries, const std::vector<TupletSpan>& spans, std::uint16_t clef);

// The tuplet table after deleting `count` entries from `index`: tuplets before the deletion
// stay, tuplets after it move up, a tuplet that loses entries after its first shrinks, and a
// tuplet whose first entry is deleted goes (its record belongs to that entry).
std::vector<TupletSpan> AfterDeletion(const std::vector<TupletSpan>& spans, int index, int count);
// The tuplet table after inserting `count` entries at `index`: tuplets from the index on move
// down, and a tuplet that reaches over the index grows.
std::vector<TupletSpan> AfterInsertion(std::vector<TupletSpan> spans, int index, int count);

}  // namespace host
