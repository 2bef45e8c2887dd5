// Percussion: the note-name reference of each percussion map, and the fixture writers.
#include "host/percussion.h"

#include <cstring>
#include <stdexcept>

#include "host/bytes.h"
#include "host/functions.h"
#include "host/recordtypes.h"
#include "host/score.h"
#include "host/session.h"
#include "host/text.h"

namespace host {
namespace {

// Builds percussion records as raw bytes: a record is fetched or zero-filled, 16-bit fields are
// set at fixed offsets through bounds-checked helpers, and the result goes back to the document
// under its tag and key. PutPercussionStaff and PutLayerInstruments both read, change and rewrite
// the staff record at different offsets, so they can run in either order for one staff. Map names
// take another path: SetPercussionMap stores them in the host state, not in a record, and
// FX_GetPercMapRefData looks them up by map number.
constexpr std::uint32_t InstrumentTag = 0x6F744F43;
constexpr std::uint32_t PlaybackTag = 0x4F04504C;
constexpr std::uint32_t PercussionStaffCodeBase = 0x6F740000;
constexpr std::uint16_t PercussionFlag = 0x2000;

// A field beyond the record is a fault of the fixture, not a write into the void.
void CheckWord(const Bytes& data, std::size_t offset) {
    // The whole word must fit: offset 90 needs a record of at least 92 bytes.
    if (offset + 2 > data.size()) throw std::out_of_range("a field beyond the record");
}

void PutWord(Bytes& data, std::size_t offset, std::uint16_t value) {
    CheckWord(data, offset);
    Write16(data.data() + offset, value);
}

std::uint16_t WordAt(const Bytes& data, std::size_t offset) {
    CheckWord(data, offset);
    return Read16(data.data() + offset);
}

// A zeroed record of the size the type has at the current host version.
Bytes NewRecord(const Finale& finale, std::uint32_t tag) {
    const RecordType* type = FindRecordType(tag);
    // A tag without a type and a type without a layout at this version both end in the throw
    // below.
    const RecordLayout* layout = type != nullptr ? type->LayoutAt(finale.HostVersion()) : nullptr;
    if (layout == nullptr)
        throw std::invalid_argument("no record " + DescribeTag(tag) + " at this host");
    return Bytes(static_cast<std::size_t>(layout->size), 0);
}

Bytes StaffRecord(const Finale& finale, std::uint16_t staffID) {
    // The argument of value_or is evaluated even when the record exists, so a host version without
    // a staff layout throws here in either case.
    return finale.Record(StaffTag, OtherKey(staffID)).value_or(NewRecord(finale, StaffTag));
}

std::uint32_t LayoutNoteTag(const Finale& finale) {
    return finale.HostVersion() >= FirstUnicodeHost ? 0x534F4469 : 0x4F024469;
}

}  // namespace

void PutPercussionStaff(Finale& finale, std::uint16_t staffID, std::uint16_t typeCode,
                        std::uint16_t recordNumber, std::uint16_t layoutNumber) {
    Bytes staff = StaffRecord(finale, staffID);
    // The flag is OR-ed in so that the other bits of this word survive.
    PutWord(staff, 10, WordAt(staff, 10) | PercussionFlag);
    PutWord(staff, 90, typeCode);
    PutWord(staff, 92, recordNumber);
    finale.PutRecord(StaffTag, OtherKey(staffID), staff);
    // The type code fills the low 16 bits, so each type code has its own record tag: 3 gives
    // 0x6F740003.
    std::uint32_t code = PercussionStaffCodeBase | typeCode;
    Bytes percussionStaff = NewRecord(finale, code);
    PutWord(percussionStaff, 0, layoutNumber);
    finale.PutRecord(code, OtherKey(recordNumber), percussionStaff);
}

void PutPercussionLayout(Finale& finale, std::uint16_t layoutNumber,
                         const std::vector<LayoutNote>& notes) {
    std::uint32_t tag = LayoutNoteTag(finale);
    // One buffer serves all notes, since each pass overwrites both fields. An empty list stores
    // nothing, and increments beyond the list's end are left as they were.
    Bytes record = NewRecord(finale, tag);
    std::uint16_t inci = 0;
    for (const LayoutNote& note : notes) {
        PutWord(record, 0, note.noteType);
        // The cast keeps the bit pattern of a negative position: -3 is stored as 0xFFFD.
        PutWord(record, 2, static_cast<std::uint16_t>(note.staffPosition));
        finale.PutRecord(tag, OtherKey(layoutNumber, inci++), record);
    }
}

void PutLayerInstruments(Finale& finale, std::uint16_t staffID, std::uint16_t playbackNumber,
                         const std::array<std::uint16_t, 4>& instrumentValues) {
    Bytes staff = StaffRecord(finale, staffID);
    PutWord(staff, 84, playbackNumber);
    finale.PutRecord(StaffTag, OtherKey(staffID), staff);
    Bytes playback = NewRecord(finale, PlaybackTag);
    for (std::size_t layer = 0; layer < instrumentValues.size(); ++layer) {
        // Layer entries are 8 bytes apart, so the four values land at offsets 16, 24, 32 and 40.
        PutWord(playback, 16 + 8 * layer, instrumentValues[layer]);
    }
    finale.PutRecord(PlaybackTag, OtherKey(playbackNumber), playback);
}

void PutInstrumentDefinition(Finale& finale, std::uint16_t number, std::uint16_t mapNumber) {
    Bytes instrument = NewRecord(finale, InstrumentTag);
    PutWord(instrument, 6, mapNumber);
    finale.PutRecord(InstrumentTag, OtherKey(number), instrument);
}

void Finale::SetPercussionMap(std::int32_t mapNumber, PercussionMap map) {
    // A second call with the same number replaces the earlier map.
    state_->percussionMaps[mapNumber] = std::move(map);
}

}  // namespace host

using namespace host;

// The path as the host version writes paths, the list name as 8-bit text; an unknown map, or
// a text that does not fit its buffer, fails.
extern "C" fx::Result16 FXAPI FX_GetPercMapRefData(std::int32_t mapNumber, void* pathBuffer,
                                                   char* nameBuffer, std::int32_t nameSize,
                                                   fx::Stamp stamp) {
    constexpr const char* function = "FX_GetPercMapRefData";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (pathBuffer == nullptr || nameBuffer == nullptr || nameSize <= 0) {
        return Refuse(state, function, "no path buffer, no name buffer or no room for a name");
    }
    auto map = state.percussionMaps.find(mapNumber);
    if (map == state.percussionMaps.end()) return 0;
    const std::string& name = map->second.listName;
    // The terminator counts too: a name of 5 characters needs a size of 6.
    if (name.size() + 1 > static_cast<std::size_t>(nameSize)) {
        nameBuffer[0] = '\0';
        return 0;
    }
    // The name is written before the path, so it is already in its buffer if the path then fails
    // and the result is 0.
    std::memcpy(nameBuffer, name.c_str(), name.size() + 1);
    return WritePathBuffer(state.hostVersion, map->second.documentPath, pathBuffer) ? 1 : 0;
}
