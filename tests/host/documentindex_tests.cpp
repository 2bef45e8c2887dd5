// The document's derived indexes against the walks they replace, over long runs of writes and
// removals in a fixed pseudo-random order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/document.h"
#include "host/score.h"

namespace {

// A small linear congruential generator: the same sequence on every platform.
struct Sequence {
    std::uint32_t state = 12345;
    int Next(int below) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(below));
    }
};

// Measures 1, 2 ... as far as each has a record of inci 0.
int WalkedMeasureCount(const host::Document& document) {
    int count = 0;
    while (document.FindRecord(host::MeasureTag, host::Join(count + 1, 0)) != nullptr) ++count;
    return count;
}

TEST(DocumentIndexTest, MeasureCountFollowsEveryWriteAndRemoval) {
    host::Document document(1);
    Sequence sequence;
    for (int step = 0; step < 2000; ++step) {
        auto measure = static_cast<host::KeyOrder>(sequence.Next(12));
        auto inci = static_cast<std::uint16_t>(sequence.Next(4) == 0 ? 1 : 0);
        host::Piece piece = host::RecordPiece(host::MeasureTag, host::Join(measure, inci));
        bool remove = sequence.Next(3) == 0;
        document.Write(piece, remove ? host::PieceState() : host::PieceState(host::Bytes(4)));
        ASSERT_EQ(host::MeasureCount(document), WalkedMeasureCount(document)) << "step " << step;
    }
}

TEST(DocumentIndexTest, SlotsFollowEveryStaffOrder) {
    host::Document document(1);
    Sequence sequence;
    for (int step = 0; step < 500; ++step) {
        std::int32_t part = sequence.Next(3);
        host::Piece piece = host::SpacePiece(host::Space::Parts, static_cast<host::KeyOrder>(part));
        std::vector<std::uint16_t> staves;
        for (int count = sequence.Next(6); count > 0; --count) {
            staves.push_back(static_cast<std::uint16_t>(1 + sequence.Next(5)));  // repeats too
        }
        bool remove = sequence.Next(5) == 0;
        document.Write(piece, remove ? host::PieceState() : host::EncodeStaves(staves));
        for (std::int32_t asked = 0; asked < 3; ++asked) {
            std::vector<std::uint16_t> order = host::StaffOrder(document, asked);
            ASSERT_EQ(host::StaffCount(document, asked), static_cast<int>(order.size()));
            for (std::uint16_t staff = 0; staff <= 6; ++staff) {
                auto found = std::find(order.begin(), order.end(), staff);
                int slot = found == order.end() ? 0 : static_cast<int>(found - order.begin()) + 1;
                ASSERT_EQ(host::SlotOf(document, asked, staff), slot)
                    << "step " << step << ", part " << asked << ", staff " << staff;
            }
            for (int slot = 0; slot <= 6; ++slot) {
                std::uint16_t staff = slot >= 1 && slot <= static_cast<int>(order.size())
                                          ? order[static_cast<std::size_t>(slot - 1)]
                                          : 0;
                ASSERT_EQ(host::StaffInSlot(document, asked, slot), staff);
            }
        }
    }
}

}  // namespace
