// Field offsets of the records that a document is built from besides entries (host/frames.h has
// those), and the size a record type has at a host version, so that code writing records names
// what it writes and takes each size from the host's table of record types.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The data size of a record type at a host version, from the table of record types; a type the
// host does not know there is a caller's mistake (std::logic_error).
std::size_t RecordSize(std::uint32_t tag, std::uint32_t hostVersion);

namespace measurefield {
constexpr int Key = 2;
// The newer, wider measure record moves the time signature and the flags up by four bytes.
constexpr std::size_t WideSize = 30;
struct TimeFields {
    int beats;
    int beatDuration;
    int flags;
};
constexpr TimeFields TimeFieldsOf(std::size_t recordSize) {
    return recordSize >= WideSize ? TimeFields{8, 10, 12} : TimeFields{4, 6, 8};
}
}  // namespace measurefield

namespace stafffield {
constexpr int PercussionFlags = 10;
constexpr int KeyFlags = 22;
}  // namespace stafffield

namespace clefield {
constexpr int MiddleCPosition = 0;
}

namespace frameholdfield {
constexpr int Clef = 0;
constexpr int Value = 4;
}  // namespace frameholdfield

namespace independentcellfield {
constexpr int Key = 0;
constexpr int Flags = 8;
}  // namespace independentcellfield

// A composite time signature's records: the beat groups two to a record (count, then 1),
// the beat durations three to a record (duration, then 1).
namespace compositefield {
constexpr int TopElementsPerRecord = 2;
constexpr int TopElementSize = 6;
constexpr int TopBeats = 0;
constexpr int TopCount = 4;
constexpr int BottomElementsPerRecord = 3;
constexpr int BottomElementSize = 4;
constexpr int BottomDuration = 0;
constexpr int BottomCount = 2;
}  // namespace compositefield

namespace articulationfield {
constexpr int Definition = 0;
}

namespace expressionfield {
constexpr int Definition = 0;
constexpr int Position = 4;
constexpr int Staff = 8;
constexpr int Layer = 10;
}  // namespace expressionfield

// A smart shape: its type and flags, then its left and right ends (staff, measure, and an entry
// number or a measure position).
namespace smartshapefield {
constexpr int Type = 0;
constexpr int Flags = 2;
constexpr int LeftEnd = 6;
constexpr int RightEnd = 36;
constexpr int EndStaff = 0;
constexpr int EndMeasure = 2;
constexpr int EndValue = 4;
constexpr std::uint32_t BaseFlags = 0x00000200;
}  // namespace smartshapefield

namespace shapemarkfield {
constexpr int Shape = 0;
constexpr int CenterShape = 2;  // measure marks only
}  // namespace shapemarkfield

namespace percussionnotefield {
constexpr int NoteID = 0;
constexpr int NoteType = 2;
}  // namespace percussionnotefield

}  // namespace host
