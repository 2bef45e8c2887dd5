/*
 * Turns typed values into the raw bytes of the record store: a key block for each kind of key, and
 * the packed region record. The key makers gather their parts into one integer and leave the byte
 * layout to BlockOf. FromRecord and ToRecord use the same offsets and must change together.
 */
#include "host/store.h"

#include "host/bytes.h"
#include "host/keys.h"

namespace host {

KeyBlock OtherKey(std::uint16_t cmper, std::uint16_t inci) {
    return BlockOf(KeyKind::Other, Join(cmper, inci));
}

KeyBlock DetailKey(std::uint16_t first, std::uint16_t second, std::uint16_t inci) {
    return BlockOf(KeyKind::Detail, Join(KeyOrder{first} << 16 | second, inci));
}

KeyBlock CellDetailKey(std::uint16_t staffID, std::uint16_t measure, std::uint16_t inci) {
    return BlockOf(KeyKind::CellDetail, Join(KeyOrder{staffID} << 16 | measure, inci));
}

KeyBlock EntryDetailKey(std::uint32_t entryNumber, std::uint16_t inci) {
    return BlockOf(KeyKind::EntryDetail, Join(entryNumber, inci));
}

KeyBlock StaffPositionKey(std::uint16_t staffID, std::uint16_t measure, std::int32_t position) {
    // The cast to unsigned keeps a negative position from sign-extending over the staff and
    // measure bits: -1 fills the low 32 bits and no more.
    return BlockOf(KeyKind::StaffPosition, KeyOrder{staffID} << 48 | KeyOrder{measure} << 32 |
                                               static_cast<std::uint32_t>(position));
}

// Both staff lists and startPosition keep their default 0, so the region begins at the start of
// its first measure and, with EndOfMeasure, takes in the whole last one.
Region Region::Measures(int startSlot, int endSlot, int startMeasure, int endMeasure) {
    Region region;
    region.startSlot = static_cast<std::int16_t>(startSlot);
    region.endSlot = static_cast<std::int16_t>(endSlot);
    region.startMeasure = static_cast<std::int16_t>(startMeasure);
    region.endMeasure = static_cast<std::int16_t>(endMeasure);
    region.endPosition = EndOfMeasure;
    return region;
}

Region Region::FromRecord(const void* record) {
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    Region region;
    region.startStaffList = Read16(bytes);
    region.startSlot = static_cast<std::int16_t>(Read16(bytes + 2));
    region.startMeasure = static_cast<std::int16_t>(Read16(bytes + 4));
    // The record is packed, with this 32-bit field at offset 6. The struct aligns such members, so
    // the two cannot be copied onto each other in one piece.
    region.startPosition = static_cast<std::int32_t>(Read32(bytes + 6));
    region.endStaffList = Read16(bytes + 10);
    region.endSlot = static_cast<std::int16_t>(Read16(bytes + 12));
    region.endMeasure = static_cast<std::int16_t>(Read16(bytes + 14));
    region.endPosition = static_cast<std::int32_t>(Read32(bytes + 16));
    return region;
}

void Region::ToRecord(void* record) const {
    auto* bytes = static_cast<std::uint8_t*>(record);
    Write16(bytes, startStaffList);
    Write16(bytes + 2, static_cast<std::uint16_t>(startSlot));
    Write16(bytes + 4, static_cast<std::uint16_t>(startMeasure));
    Write32(bytes + 6, static_cast<std::uint32_t>(startPosition));
    Write16(bytes + 10, endStaffList);
    Write16(bytes + 12, static_cast<std::uint16_t>(endSlot));
    Write16(bytes + 14, static_cast<std::uint16_t>(endMeasure));
    Write32(bytes + 16, static_cast<std::uint32_t>(endPosition));
}

}  // namespace host
