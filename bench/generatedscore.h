// What the benchmarks share: the entry records of generated music and the empty score they fill.
#pragma once

#include <cstdint>
#include <functional>

#include "host/finale.h"

namespace generated {

constexpr int EntrySize = 146;
constexpr std::uint16_t RestNoteID = 31;

void PutNote(std::uint8_t* entry, int index, std::int16_t displacement, std::uint16_t noteID);
void PutRest(std::uint8_t* entry, std::uint16_t duration);
void PutChord(std::uint8_t* entry, std::uint16_t duration, int notes, int lowest);

using MeasureMusic = std::function<host::Bytes(int staff, int measure, int layer)>;

// An edit open around a timed operation, as the edit block opens one around a task: the host
// takes document changes only inside an edit. Ending it (with the host's check for attachments
// left on erased entries) is part of the time.
class Edit {
public:
    Edit();
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;
    ~Edit();
};

// A new document on the newest host with the given staves and measures, layers 1 to `layers`
// of every cell filled with `music`.
void BuildScore(host::Finale& finale, int staves, int measures, int layers,
                const MeasureMusic& music);

}  // namespace generated
