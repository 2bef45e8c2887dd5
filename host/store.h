// What the document's record store is made of, shared by the driver API and the host's inner
// parts: record bytes, key blocks and the region record.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace host {

using Bytes = std::vector<std::uint8_t>;
// A record's keys exactly as the plug-in passes them: 8 bytes, layout by key kind.
using KeyBlock = std::array<std::uint8_t, 8>;

// Key blocks of the four key kinds (the rest of the block zero).
KeyBlock OtherKey(std::uint16_t cmper, std::uint16_t inci = 0);
KeyBlock DetailKey(std::uint16_t first, std::uint16_t second, std::uint16_t inci = 0);
KeyBlock CellDetailKey(std::uint16_t staffID, std::uint16_t measure, std::uint16_t inci = 0);
KeyBlock EntryDetailKey(std::uint32_t entryNumber, std::uint16_t inci = 0);
// The staff specification in effect at a place: staff ID, measure, measure position (32-bit @4).
KeyBlock StaffPositionKey(std::uint16_t staffID, std::uint16_t measure, std::int32_t position);

// A region as the host's 20-byte region record holds it (staff lists, slots, measures, positions
// in EDUs; an end position of 0x7FFFFFFF is the end of the measure).
struct Region {
    std::uint16_t startStaffList = 0;
    std::int16_t startSlot = 0;
    std::int16_t startMeasure = 0;
    std::int32_t startPosition = 0;
    std::uint16_t endStaffList = 0;
    std::int16_t endSlot = 0;
    std::int16_t endMeasure = 0;
    std::int32_t endPosition = 0;

    static constexpr std::int32_t EndOfMeasure = 0x7FFFFFFF;
    // Whole measures of a range of slots.
    static Region Measures(int startSlot, int endSlot, int startMeasure, int endMeasure);
    static Region FromRecord(const void* record);
    void ToRecord(void* record) const;
    bool IsEmpty() const { return startMeasure == 0 && endMeasure == 0; }
    bool operator==(const Region&) const = default;
};
constexpr int RegionRecordSize = 20;

}  // namespace host
