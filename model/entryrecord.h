// The byte layout of the host's entry records (146 bytes, with up to 12 note records of 10
// bytes) and of the elements of a frame's tuplet table, as the plug-in reads them.
#pragma once

#include <cstdint>

namespace entryrecord {

constexpr int NumberOffset = 0;
constexpr int DurationOffset = 4;
// The host's own 16-bit field; entries moved to another staff get it back at 0.
constexpr int HostLayoutOffset = 6;
constexpr int FlagsOffset = 8;
// The second flags word, 16 bits.
constexpr int SecondFlagsOffset = 12;
constexpr int NoteCountOffset = 14;
constexpr int FirstNoteOffset = 16;
constexpr int MeasurePosOffset = 136;
constexpr int ActualDurationOffset = 140;
constexpr int ClefIndexOffset = 144;

constexpr std::uint16_t UpdateFlag = 1 << 2;
constexpr std::uint16_t SmartShapeFlag = 1 << 5;
// A copied record keeps none of the markers of detail records: the details stay with the
// source entries.
constexpr std::uint32_t CopiedFlagsMask = 0xFF85AB3F;
constexpr std::uint16_t CopiedSecondFlagsMask = 0xFFDF;

// A note record, from its own start.
constexpr int DisplacementOffset = 0;
constexpr int RaiseLowerOffset = 2;
constexpr int NoteIDOffset = 4;
constexpr int NoteFlagsOffset = 6;
constexpr std::uint32_t CreatedNoteFlags = 0x80000000;
// The note ID's low five bits are mirrored into the note flags here.
constexpr int NoteIDMirrorShift = 16;
constexpr std::uint32_t NoteIDMirrorMask = 0x1F << NoteIDMirrorShift;

// A tuplet table element: the indexes of its first and last entry in the frame, its number
// among the tuplets starting at that entry, and the tuplet record's description.
constexpr int TupletFirstOffset = 0;
constexpr int TupletLastOffset = 2;
constexpr int TupletNumberOffset = 4;
constexpr int TupletDescriptionOffset = 10;
constexpr int TupletDescriptionSize = 30;

}  // namespace entryrecord
