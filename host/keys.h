// How a key block reads for each key kind. The store orders records by one number per key,
// made of the kind's fields from the most significant down, so that key order is numeric order.
#pragma once

#include <cstdint>

#include "host/store.h"

namespace host {

enum class KeyKind {
    Other,          // cmper @0, inci @2
    Detail,         // first @0, second @2, inci @4
    CellDetail,     // staff @0, measure @2, inci @4
    EntryDetail,    // entry number (32-bit) @0, inci @4
    StaffPosition,  // staff @0, measure @2, measure position (32-bit) @4
};

using KeyOrder = std::uint64_t;

// The value that asks the host to assign a key.
constexpr std::uint16_t Unassigned = 0xFFFF;

KeyOrder OrderOf(KeyKind kind, const KeyBlock& keys);
// Writes the kind's fields into the block; bytes the kind does not use stay as they are.
void WriteKeys(KeyKind kind, KeyOrder order, KeyBlock& keys);
KeyBlock BlockOf(KeyKind kind, KeyOrder order);

// Every kind but StaffPosition ends in an inci, the low 16 bits of the order; the rest of the
// order is the group the inci counts in.
bool HasInci(KeyKind kind);
constexpr std::uint16_t InciOf(KeyOrder order) { return static_cast<std::uint16_t>(order); }
constexpr KeyOrder GroupOf(KeyOrder order) { return order >> 16; }
constexpr KeyOrder Join(KeyOrder group, std::uint16_t inci) { return group << 16 | inci; }

// Only the other kind has a cmper, the group itself.
bool HasCmper(KeyKind kind);

// The orders of the key blocks of host/store.h, for lookups that would only read the block back.
constexpr KeyOrder OtherOrder(std::uint16_t cmper, std::uint16_t inci = 0) {
    return Join(cmper, inci);
}
constexpr KeyOrder CellDetailOrder(std::uint16_t staffID, std::uint16_t measure,
                                   std::uint16_t inci = 0) {
    return Join(KeyOrder{staffID} << 16 | measure, inci);
}
constexpr KeyOrder EntryDetailOrder(std::uint32_t entryNumber, std::uint16_t inci = 0) {
    return Join(entryNumber, inci);
}
constexpr KeyOrder StaffPositionOrder(std::uint16_t staffID, std::uint16_t measure,
                                      std::int32_t position) {
    return KeyOrder{staffID} << 48 | KeyOrder{measure} << 32 | static_cast<std::uint32_t>(position);
}

}  // namespace host
