// The document's derived indexes against the walks they replace, over long runs of writes and
// removals in a fixed pseudo-random order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

#include "host/bytes.h"
#include "host/document.h"
#include "host/frames.h"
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

// Every piece that the shelves hold, by walking them, or null.
const host::Bytes* WalkedFind(const host::Document& document, const host::Piece& piece) {
    if (piece.space == host::Space::Frames && piece.kind == 0) {
        const host::Bytes* walked = nullptr;
        document.WalkFrames([&walked, &piece](host::KeyOrder cell, const host::Bytes& stored) {
            if (cell == piece.key) walked = &stored;
        });
        return walked;
    }
    const auto& pieces = document.Pieces(piece.space, piece.kind);
    auto found = pieces.find(piece.key);
    return found == pieces.end() ? nullptr : found->second.get();
}

// Pieces of two spaces and kinds that share keys, so that a lookup that mixed them up shows;
// a moved document must answer as the one it was moved from.
TEST(DocumentIndexTest, LookupsFollowEveryWriteRemovalAndMove) {
    host::Document document(1);
    Sequence sequence;
    auto pieceOf = [](int which, host::KeyOrder key) {
        return which == 0 ? host::SpacePiece(host::Space::Frames, key)
                          : host::RecordPiece(which == 1 ? host::MeasureTag : host::StaffTag, key);
    };
    for (int step = 0; step < 3000; ++step) {
        host::Piece piece =
            pieceOf(sequence.Next(3), static_cast<host::KeyOrder>(sequence.Next(20)));
        bool remove = sequence.Next(3) == 0;
        auto size = static_cast<std::size_t>(step % 7);
        document.Write(piece, remove ? host::PieceState() : host::PieceState(host::Bytes(size, 1)));
        if (step % 500 == 499) {
            host::Document moved = std::move(document);
            document = std::move(moved);
        }
        for (int which = 0; which < 3; ++which) {
            for (host::KeyOrder key = 0; key < 20; ++key) {
                host::Piece asked = pieceOf(which, key);
                ASSERT_EQ(document.Find(asked), WalkedFind(document, asked))
                    << "step " << step << ", piece " << which << "/" << key;
            }
        }
    }
}

// The frames are not a shelf of pieces: a listing of them must not pass for a score without music.
TEST(DocumentIndexTest, FramesAreNotListedAsPieces) {
    host::Document document(1);
    document.Write(host::SpacePiece(host::Space::Frames, 1), host::Bytes(146, 0));
    EXPECT_THROW(document.Pieces(host::Space::Frames), std::logic_error);
}

void AppendField(host::Bytes& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Frames in a staff's cells and beside them (a layer past the last, a key past 48 bits), some
// empty but present, among records and parts that sort before and after the frames: the
// snapshot must list every piece as one ordered map of them all would.
TEST(DocumentIndexTest, SnapshotListsEveryPieceInOrder) {
    constexpr host::KeyOrder frameKeys[] = {0,
                                            3,
                                            1 << 16 | 3,
                                            1 << 16 | 4,
                                            1 << 16 | 9,
                                            host::KeyOrder{2} << 32 | 5 << 16 | 1,
                                            host::KeyOrder{2} << 32 | 4,
                                            host::KeyOrder{1} << 48,
                                            host::KeyOrder{1} << 48 | 2};
    host::Document document(1);
    std::map<host::Piece, host::Bytes> expected;
    Sequence sequence;
    for (int step = 0; step < 2000; ++step) {
        int which = sequence.Next(4);
        host::Piece piece =
            which < 2 ? host::SpacePiece(host::Space::Frames,
                                         frameKeys[sequence.Next(std::size(frameKeys))])
            : which == 2
                ? host::RecordPiece(host::MeasureTag, static_cast<host::KeyOrder>(sequence.Next(3)))
                : host::SpacePiece(host::Space::Parts,
                                   static_cast<host::KeyOrder>(sequence.Next(3)));
        if (sequence.Next(3) == 0) {
            document.Write(piece, host::PieceState());
            expected.erase(piece);
        } else {
            host::Bytes bytes(static_cast<std::size_t>(step % 4), static_cast<std::uint8_t>(step));
            document.Write(piece, host::PieceState(bytes));
            expected[piece] = bytes;
        }
        host::Bytes walked;
        for (const auto& [stored, bytes] : expected) {
            AppendField(walked, static_cast<std::uint8_t>(stored.space), 1);
            AppendField(walked, stored.kind, 4);
            AppendField(walked, stored.key, 8);
            AppendField(walked, bytes.size(), 4);
            walked.insert(walked.end(), bytes.begin(), bytes.end());
        }
        ASSERT_EQ(document.Snapshot(), walked) << "step " << step;
    }
}

// The last change of the staff at or before the place, else its staff record, by walking.
const host::Bytes* WalkedStaffSpec(const host::Document& document, std::uint16_t staffID,
                                   std::uint16_t measure, std::int32_t position) {
    const auto& changes = document.Pieces(host::Space::Records, host::StaffSpecTag);
    auto beyond = changes.upper_bound(host::StaffPositionOrder(staffID, measure, position));
    if (beyond != changes.begin() &&
        std::prev(beyond)->first >= host::StaffPositionOrder(staffID, 0, 0)) {
        return std::prev(beyond)->second.get();
    }
    return WalkedFind(document, host::RecordPiece(host::StaffTag, host::OtherOrder(staffID)));
}

// Staff records (some of another inci, which are not the staff's) and changes within measures
// come and go, as undo and redo make them do; a staff whose last change goes must answer with
// its record again.
TEST(DocumentIndexTest, StaffSpecInEffectFollowsEveryWriteRemovalAndMove) {
    host::Document document(1);
    Sequence sequence;
    for (int step = 0; step < 3000; ++step) {
        auto staffID = static_cast<std::uint16_t>(sequence.Next(4));
        host::Piece piece =
            sequence.Next(2) == 0
                ? host::RecordPiece(host::StaffTag,
                                    host::OtherOrder(staffID, static_cast<std::uint16_t>(
                                                                  sequence.Next(4) == 0 ? 1 : 0)))
                : host::RecordPiece(host::StaffSpecTag,
                                    host::StaffPositionOrder(
                                        staffID, static_cast<std::uint16_t>(sequence.Next(3) + 1),
                                        1024 * sequence.Next(3)));
        bool remove = sequence.Next(2) == 0;
        auto size = static_cast<std::size_t>(step % 5 + 1);
        document.Write(piece, remove ? host::PieceState() : host::PieceState(host::Bytes(size, 1)));
        if (step % 500 == 499) {
            host::Document moved = std::move(document);
            document = std::move(moved);
        }
        for (std::uint16_t staff = 0; staff < 5; ++staff) {
            for (std::uint16_t measure = 1; measure < 5; ++measure) {
                for (std::int32_t position : {0, 512, 2048}) {
                    ASSERT_EQ(host::StaffSpecAt(document, staff, measure, position),
                              WalkedStaffSpec(document, staff, measure, position))
                        << "step " << step << ", staff " << staff << " at " << measure << "/"
                        << position;
                }
            }
        }
    }
}

// Frames of one to three entries numbered from a small pool, often saved again with the same
// numbers, so that a frame keeping its entries and one trading them both come up. The pool
// reaches past the numbers the host counts by index into those it hashes.
TEST(DocumentIndexTest, EntryHoldersFollowEveryFrameWrite) {
    constexpr std::uint32_t numbers[] = {0, 1, 2, 3, 4, 5, 6, 0x3FFFFF, 0x400000, 0xFFFFFFFF};
    host::Document document(1);
    Sequence sequence;
    std::vector<host::Bytes> last(6);
    for (int step = 0; step < 3000; ++step) {
        int cell = sequence.Next(6);
        host::Bytes entries;
        if (sequence.Next(3) == 0) {
            entries = last[static_cast<std::size_t>(cell)];
        } else {
            entries.assign(static_cast<std::size_t>(1 + sequence.Next(3)) * host::EntrySize, 0);
            for (int i = 0; i < host::EntryCount(entries); ++i) {
                host::Write32(host::EntryAt(entries, i) + host::entryfield::Number,
                              numbers[sequence.Next(static_cast<int>(std::size(numbers)))]);
            }
        }
        last[static_cast<std::size_t>(cell)] = entries;
        host::Piece piece =
            host::SpacePiece(host::Space::Frames, static_cast<host::KeyOrder>(cell));
        bool remove = sequence.Next(6) == 0;
        document.Write(piece, remove ? host::PieceState() : host::PieceState(entries));
        for (std::uint32_t number : numbers) {
            if (number == 0) continue;
            bool held = false;
            document.WalkFrames([&held, number](host::KeyOrder, const host::Bytes& stored) {
                for (int i = 0; i < host::EntryCount(stored); ++i) {
                    held = held || host::Read32(host::EntryAt(stored, i) +
                                                host::entryfield::Number) == number;
                }
            });
            ASSERT_EQ(document.HoldsEntry(number), held) << "step " << step << ", entry " << number;
        }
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
