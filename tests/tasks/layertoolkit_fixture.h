// The scores and records the layer toolkit's tests build and read around the plug-in's back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/entrydetails.h"
#include "host/finale.h"
#include "host/frames.h"
#include "model/records.h"
#include "model/region.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace layertoolkit_testing {

// An expression of a measure as the tasks see it: its staff, layer assignment and second layer.
struct Expression {
    std::uint16_t staff;
    int layer;
    int secondLayer = 0;
    std::uint16_t value = 0;
    bool operator==(const Expression&) const = default;
};

inline void PrintTo(const Expression& e, std::ostream* out) {
    *out << "{staff " << e.staff << ", layer " << e.layer << ", second " << e.secondLayer
         << ", value " << e.value << "}";
}

class LayerToolkitTest : public HostTest {
protected:
    void TearDown() override {
        for (const std::string& fault : host::EntryDetailFaults()) ADD_FAILURE() << fault;
        HostTest::TearDown();
    }

    FCMusicRegion Select(int startSlot, int endSlot, int startMeasure, int endMeasure) {
        finale.Select(host::Region::Measures(startSlot, endSlot, startMeasure, endMeasure));
        FCMusicRegion region;
        EXPECT_TRUE(region.SetCurrentSelection());
        return region;
    }

    // Appended after the measure's other expressions. The flags word carries bits beside the
    // layer fields, which the tasks must keep.
    void PutExpression(std::uint16_t measure, const Expression& e) {
        host::Bytes data(24, 0);
        data[0] = static_cast<std::uint8_t>(e.value);
        data[8] = static_cast<std::uint8_t>(e.staff);
        std::uint16_t flags = static_cast<std::uint16_t>(0x8800 | e.layer | e.secondLayer << 4);
        data[10] = static_cast<std::uint8_t>(flags);
        data[11] = static_cast<std::uint8_t>(flags >> 8);
        auto inci = static_cast<std::uint16_t>(Expressions(measure).size());
        finale.PutRecord(ExpressionTag, host::OtherKey(measure, inci), data);
    }

    // Every expression record of the measure, in key order.
    std::vector<Expression> Expressions(std::uint16_t measure) const {
        std::vector<Expression> found;
        for (const auto& [keys, data] : finale.Records(ExpressionTag)) {
            if ((keys[0] | keys[1] << 8) != measure) continue;
            std::uint16_t flags = static_cast<std::uint16_t>(data[10] | data[11] << 8);
            EXPECT_EQ(flags & 0xFF88, 0x8800) << "bits beside the layer fields changed";
            found.push_back({static_cast<std::uint16_t>(data[8] | data[9] << 8), flags & 7,
                             flags >> 4 & 7, data[0]});
        }
        return found;
    }

    std::uint32_t EntryNumber(std::uint16_t staff, std::uint16_t measure, int layerIndex,
                              int index) const {
        host::Bytes entries = finale.Entries(staff, measure, layerIndex);
        return bytes::Read32(host::EntryAt(entries, index), host::entryfield::Number);
    }

    // Sets flag bits of one entry's record, as the host keeps it.
    void SetEntryFlags(std::uint16_t staff, std::uint16_t measure, int layerIndex, int index,
                       std::uint32_t flags, std::uint16_t secondFlags = 0) {
        host::Bytes entries = finale.Entries(staff, measure, layerIndex);
        std::uint8_t* entry = host::EntryAt(entries, index);
        std::uint32_t first = bytes::Read32(entry, host::entryfield::Flags);
        std::uint16_t second = bytes::Read16(entry, host::entryfield::SecondFlags);
        bytes::Write32(entry, host::entryfield::Flags, first | flags);
        bytes::Write16(entry, host::entryfield::SecondFlags,
                       static_cast<std::uint16_t>(second | secondFlags));
        finale.PutEntries(staff, measure, layerIndex, entries);
    }

    // An entry detail record of the given kind at the entry, with the entry's flags set.
    void PutDetail(std::uint32_t tag, std::uint16_t staff, std::uint16_t measure, int layerIndex,
                   int index, std::uint32_t flags, host::Bytes data) {
        SetEntryFlags(staff, measure, layerIndex, index, flags);
        finale.PutRecord(tag, host::EntryDetailKey(EntryNumber(staff, measure, layerIndex, index)),
                         std::move(data));
    }

    // The records of a kind held by the entry at a place.
    int DetailCount(std::uint32_t tag, std::uint16_t staff, std::uint16_t measure, int layerIndex,
                    int index) const {
        std::uint32_t number = EntryNumber(staff, measure, layerIndex, index);
        int count = 0;
        for (const auto& [keys, data] : finale.Records(tag)) {
            if (bytes::Read32(keys.data(), 0) == number) ++count;
        }
        return count;
    }
};

}  // namespace layertoolkit_testing
