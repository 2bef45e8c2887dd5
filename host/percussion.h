// Driver API for percussion fixtures: the records that make a staff a percussion staff with a
// layout, and the instruments that play its layers. Each writes around the plug-in's back, in
// the record layout of the current host version; the note names of the maps come from
// Finale::SetPercussionMap.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/finale.h"

namespace host {

// One sound of a layout: the note-type word (number in the low 12 bits, copy number − 1 in
// the high 4) and the staff position where the sound sits.
struct LayoutNote {
    std::uint16_t noteType;
    std::int16_t staffPosition;
};

// Sets the staff's percussion flag and the type-code and number fields of its percussion staff
// record, and writes that record (code 0x6F740000 | typeCode) with the layout number. The staff
// record is made when it is missing; otherwise only those fields change.
void PutPercussionStaff(Finale& finale, std::uint16_t staffID, std::uint16_t typeCode,
                        std::uint16_t recordNumber, std::uint16_t layoutNumber);

// The layout's notes as increments 0, 1, ... of the layout number.
void PutPercussionLayout(Finale& finale, std::uint16_t layoutNumber,
                         const std::vector<LayoutNote>& notes);

// The staff's playback data record, named in the staff record, with each layer's instrument
// value (the instrument definition's number − 1).
void PutLayerInstruments(Finale& finale, std::uint16_t staffID, std::uint16_t playbackNumber,
                         const std::array<std::uint16_t, 4>& instrumentValues);

void PutInstrumentDefinition(Finale& finale, std::uint16_t number, std::uint16_t mapNumber);

}  // namespace host
