/*
 * Puts the host's record calls, FX_NextEData, FX_LoadEData, FX_SaveEData, FX_CreateEData and
 * FX_DeleteEData, through their key rules. A test plants records with finale.PutRecord, hands a
 * call an 8-byte key block, then reads the store back with finale.Record or finale.Records. The
 * key block is both input and output: next and create write the key they found or assigned into
 * it. A call that fails returns 0, and where it broke the host's rules it also leaves a violation,
 * so tests check both to tell a miss from a refusal. The last two tests cover type lookup and key
 * order alone.
 */
#include <cstdint>
#include <ostream>
#include <vector>

#include "host/functions.h"
#include "host/keys.h"
#include "host/recordtypes.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using ::PrintTo;
using host::Bytes;
using host::KeyBlock;

// Passed last to the calls; 0 in its place is refused, which the call count test uses to provoke a
// violation.
constexpr std::uint32_t Stamp = 0x12050000;

Bytes Filled(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

// Walks every record of a type with FX_NextEData from the all-zero key, as a collection does.
std::vector<KeyBlock> WalkFromZero(std::uint32_t tag, std::uint32_t stamp) {
    std::vector<KeyBlock> walked;
    // One block serves as start and result: each hit overwrites it with the found key, from which
    // the next call goes on, and a return of 0 ends the loop. The null data arguments leave the
    // walk with keys alone.
    KeyBlock keys{};
    while (FX_NextEData(tag, keys.data(), nullptr, nullptr, stamp) != 0) walked.push_back(keys);
    return walked;
}

// The list doubles as the records to store and as the expected walk, so it must be written in
// ascending key order. The stamp is part of the case because staff positions are walked with a
// different one.
struct WalkCase {
    const char* kind;
    std::uint32_t tag;
    std::size_t size;
    std::uint32_t stamp;
    std::vector<KeyBlock> inKeyOrder;
};

void PrintTo(const WalkCase& walk, std::ostream* out) { *out << walk.kind; }

class KeyOrderWalk : public HostTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(KeyOrderWalk, VisitsEveryRecordOnceInKeyOrder) {
    const WalkCase& walk = GetParam();
    // The entry detail case hangs records on these numbers; holding them in the document keeps
    // such records from counting as dangling attachments.
    HoldEntries({5, 65536, 70000});
    // Stored back to front, and beside a neighbouring type that the walk must not enter.
    for (auto keys = walk.inKeyOrder.rbegin(); keys != walk.inKeyOrder.rend(); ++keys) {
        finale.PutRecord(walk.tag, *keys, Filled(walk.size, 1));
    }
    finale.PutRecord(SystemStaffTag, host::OtherKey(9), Filled(24, 2));

    EXPECT_EQ(WalkFromZero(walk.tag, walk.stamp), walk.inKeyOrder);
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

// The keys are picked to expose wrong comparisons. Numbers lie in the block low byte first, so 1
// is 01 00 and 256 is 00 01: comparing raw bytes would put DetailKey(2, 256) before DetailKey(2,
// 1). Neighbours that differ only in their last field check that it breaks the tie.
INSTANTIATE_TEST_SUITE_P(
    KeyKinds, KeyOrderWalk,
    ::testing::Values(WalkCase{"other",
                               ExpressionTag,
                               24,
                               Stamp,
                               {host::OtherKey(0, 3), host::OtherKey(1, 0), host::OtherKey(1, 7),
                                host::OtherKey(2, 0), host::OtherKey(300, 1)}},
                      WalkCase{"detail",
                               StaffValueTag,
                               10,
                               Stamp,
                               {host::DetailKey(1, 9), host::DetailKey(2, 1),
                                host::DetailKey(2, 1, 4), host::DetailKey(2, 256),
                                host::DetailKey(700, 0)}},
                      WalkCase{"cell detail",
                               FrameHoldTag,
                               10,
                               Stamp,
                               {host::CellDetailKey(1, 2), host::CellDetailKey(1, 300),
                                host::CellDetailKey(2, 1), host::CellDetailKey(2, 1, 1)}},
                      // Entry numbers above 65535 must order by all 32 bits, not by their low word.
                      WalkCase{"entry detail",
                               TupletTag,
                               30,
                               Stamp,
                               {host::EntryDetailKey(5), host::EntryDetailKey(5, 1),
                                host::EntryDetailKey(65536), host::EntryDetailKey(70000, 2)}},
                      WalkCase{"staff position",
                               StaffSpecTag,
                               136,
                               0x12000000,
                               {host::StaffPositionKey(1, 1, 0), host::StaffPositionKey(1, 1, 2048),
                                host::StaffPositionKey(1, 2, 0), host::StaffPositionKey(2, 0, 0)}}),
    [](const auto& info) { return TestNameOf(info.param.kind); });

TEST_F(HostTest, NextWritesOnlyTheKindsFieldsAndLeavesTheBlockAtTheEnd) {
    finale.PutRecord(ExpressionTag, host::OtherKey(4, 1), Filled(24, 1));
    // The last four bytes are no part of an other key. Their marks must survive, and they do not
    // make next refuse the block, whereas load, save and delete refuse nonzero unused bytes.
    KeyBlock keys = {0, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};

    ASSERT_EQ(FX_NextEData(ExpressionTag, keys.data(), nullptr, nullptr, Stamp), 1);
    EXPECT_EQ(keys, (KeyBlock{4, 0, 1, 0, 0xAA, 0xBB, 0xCC, 0xDD}));

    // The search looks for a key after 4, 1 and finds none, so the block still names the last
    // record found.
    EXPECT_EQ(FX_NextEData(ExpressionTag, keys.data(), nullptr, nullptr, Stamp), 0);
    EXPECT_EQ(keys, (KeyBlock{4, 0, 1, 0, 0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

TEST_F(HostTest, LoadCopiesTheRecordAndAMissingRecordIsNoViolation) {
    HoldEntries({12});
    finale.PutRecord(TupletTag, host::EntryDetailKey(12, 1), Filled(30, 7));
    KeyBlock keys = host::EntryDetailKey(12, 1);
    Bytes buffer(30, 0);
    std::int32_t size = 30;

    ASSERT_EQ(FX_LoadEData(TupletTag, keys.data(), buffer.data(), &size, Stamp), 1);
    EXPECT_EQ(buffer, Filled(30, 7));
    EXPECT_EQ(size, 30);

    keys = host::EntryDetailKey(12, 2);
    // A fill other than zero shows that a miss writes nothing at all; a zeroed buffer would hide a
    // load that cleared it first.
    Bytes untouched(30, 0x5A);
    EXPECT_EQ(FX_LoadEData(TupletTag, keys.data(), untouched.data(), &size, Stamp), 0);
    EXPECT_EQ(untouched, Filled(30, 0x5A));
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

TEST_F(HostTest, CreateMakesSaveReplacesAndDeleteRemoves) {
    EditScope edit;
    KeyBlock keys = host::CellDetailKey(3, 8);
    Bytes hold = Filled(10, 4);
    ASSERT_EQ(FX_CreateEData(FrameHoldTag, keys.data(), hold.data(), 10, Stamp), 1);
    EXPECT_EQ(finale.Record(FrameHoldTag, keys), hold);

    hold = Filled(10, 5);
    ASSERT_EQ(FX_SaveEData(FrameHoldTag, keys.data(), hold.data(), 10, Stamp), 1);
    EXPECT_EQ(finale.Records(FrameHoldTag).size(), 1u);
    EXPECT_EQ(finale.Record(FrameHoldTag, keys), hold);

    ASSERT_EQ(FX_DeleteEData(FrameHoldTag, keys.data(), Stamp), 1);
    EXPECT_FALSE(finale.Record(FrameHoldTag, keys).has_value());
    // Deleting what is gone returns 0 but counts as a miss, not a violation, just like loading a
    // missing record.
    EXPECT_EQ(FX_DeleteEData(FrameHoldTag, keys.data(), Stamp), 0);
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

// Save replaces; only the types the host marks as made by save (tuplet records) come new.
TEST_F(HostTest, SavingAMissingRecordIsRefusedButForTypesMadeBySave) {
    EditScope edit;
    HoldEntries({3});
    KeyBlock hold = host::CellDetailKey(3, 8);
    KeyBlock tuplet = host::EntryDetailKey(3);
    Bytes data = Filled(30, 4);

    EXPECT_EQ(FX_SaveEData(FrameHoldTag, hold.data(), data.data(), 10, Stamp), 0);
    EXPECT_FALSE(finale.Record(FrameHoldTag, hold).has_value());
    ASSERT_EQ(finale.TakeViolations().size(), 1u);
    EXPECT_EQ(FX_SaveEData(TupletTag, tuplet.data(), data.data(), 30, Stamp), 1);
    EXPECT_EQ(finale.Record(TupletTag, tuplet), data);
}

// In keys, 0xAA marks a byte the key kind does not use, and the test relies on that: no used field
// of a case may contain that byte, or the record would be planted under the wrong key.
struct KeyCase {
    const char* name;
    std::uint32_t tag;
    std::size_t size;
    KeyBlock keys;
};

class StrictKeys : public HostTest, public ::testing::WithParamInterface<KeyCase> {};

// 0xFFFF asks create for a number and names no record; unused key bytes must be zero. Load,
// save and delete each refuse such keys, even where a record sits at the keys' used fields.
TEST_P(StrictKeys, AreRefusedByLoadSaveAndDelete) {
    const KeyCase& key = GetParam();
    EditScope edit;
    HoldEntries({3});
    // The planted record sits at the key with its marks cleared: {1, 0, 0, 0, 0xAA, 0, 0, 0}
    // becomes OtherKey(1, 0). Cases with 0xFFFF have no mark, so their record is stored under
    // 0xFFFF itself, which the driver allows though the calls do not.
    KeyBlock stored = key.keys;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == 0xAA) stored[i] = 0;
    }
    finale.PutRecord(key.tag, stored, Filled(key.size, 1));
    KeyBlock keys = key.keys;
    Bytes buffer(key.size, 0);
    auto size = static_cast<std::int32_t>(key.size);

    EXPECT_EQ(FX_LoadEData(key.tag, keys.data(), buffer.data(), &size, Stamp), 0);
    EXPECT_EQ(FX_SaveEData(key.tag, keys.data(), buffer.data(), size, Stamp), 0);
    EXPECT_EQ(FX_DeleteEData(key.tag, keys.data(), Stamp), 0);
    EXPECT_EQ(finale.TakeViolations().size(), 3u);
    EXPECT_EQ(finale.Record(key.tag, stored), Filled(key.size, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrictKeys,
    ::testing::Values(
        KeyCase{"UnassignedCmper", ExpressionTag, 24, host::OtherKey(0xFFFF, 0)},
        KeyCase{"UnassignedInci", ExpressionTag, 24, host::OtherKey(1, 0xFFFF)},
        KeyCase{"UnassignedEntryInci", TupletTag, 30, host::EntryDetailKey(3, 0xFFFF)},
        KeyCase{"UnusedByteOfOther", ExpressionTag, 24, KeyBlock{1, 0, 0, 0, 0xAA, 0, 0, 0}},
        KeyCase{"UnusedByteOfEntryDetail", TupletTag, 30, KeyBlock{3, 0, 0, 0, 0, 0, 0, 0xAA}}),
    CaseName());

// A length that does not match is a violation, unlike a missing record. The buffer stays zero, so
// not even the 20 stored bytes are copied into the 24 asked for.
TEST_F(HostTest, LoadingAStoredRecordOfAnotherSizeIsRefused) {
    finale.PutRecord(ExpressionTag, host::OtherKey(1), Filled(20, 1));
    KeyBlock keys = host::OtherKey(1);
    Bytes buffer(24, 0);
    std::int32_t size = 24;

    EXPECT_EQ(FX_LoadEData(ExpressionTag, keys.data(), buffer.data(), &size, Stamp), 0);
    EXPECT_EQ(buffer, Bytes(24, 0));
    EXPECT_EQ(finale.TakeViolations().size(), 1u);
}

// In requested, 0xFFFF asks the host for a number; assigned is the same block after the call and
// the key under which the record must then be found.
struct CreateCase {
    const char* name;
    std::uint32_t tag;
    std::size_t size;
    std::vector<KeyBlock> existing;
    KeyBlock requested;
    KeyBlock assigned;
};

class CreateKeys : public HostTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateKeys, AssignsTheNextFreeNumberAndWritesItBack) {
    EditScope edit;
    // 4464 is 70000 - 65536, the low word of 70000. The entry case needs both numbers, so that a
    // host which drops the high word would mix up their details.
    HoldEntries({4464, 70000, 70001});
    const CreateCase& create = GetParam();
    for (const KeyBlock& keys : create.existing) {
        finale.PutRecord(create.tag, keys, Filled(create.size, 1));
    }
    KeyBlock keys = create.requested;
    Bytes data = Filled(create.size, 9);

    ASSERT_EQ(FX_CreateEData(create.tag, keys.data(), data.data(),
                             static_cast<std::int32_t>(create.size), Stamp),
              1);
    EXPECT_EQ(keys, create.assigned);
    EXPECT_EQ(finale.Record(create.tag, create.assigned), data);
    EXPECT_EQ(finale.Records(create.tag).size(), create.existing.size() + 1);
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

// Numbers continue above the highest in use and do not fill gaps: cmpers 1 and 4 give 5, not 2. A
// new cmper starts at inci 0. Incis count only within their own owner: under cmper 3, incis 0 and
// 1 give 2, and the 7 under cmper 4 plays no part. Entry 70000 has inci 0 and gets 1; taking the
// details of 4464 for its own would give 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateKeys,
    ::testing::Values(CreateCase{"FirstCmperIsOne",
                                 ExpressionTag,
                                 24,
                                 {},
                                 host::OtherKey(0xFFFF, 0xFFFF),
                                 host::OtherKey(1, 0)},
                      CreateCase{"CmperAboveTheHighest",
                                 ExpressionTag,
                                 24,
                                 {host::OtherKey(1), host::OtherKey(4, 2)},
                                 host::OtherKey(0xFFFF, 0xFFFF),
                                 host::OtherKey(5, 0)},
                      CreateCase{"InciAboveTheHighestOfItsCmper",
                                 ExpressionTag,
                                 24,
                                 {host::OtherKey(3, 0), host::OtherKey(3, 1), host::OtherKey(4, 7)},
                                 host::OtherKey(3, 0xFFFF),
                                 host::OtherKey(3, 2)},
                      CreateCase{"FirstInciIsZero",
                                 ExpressionTag,
                                 24,
                                 {host::OtherKey(4, 7)},
                                 host::OtherKey(3, 0xFFFF),
                                 host::OtherKey(3, 0)},
                      CreateCase{"GivenKeysAreKept",
                                 ExpressionTag,
                                 24,
                                 {host::OtherKey(3, 0)},
                                 host::OtherKey(3, 5),
                                 host::OtherKey(3, 5)},
                      CreateCase{"CellInciUnderItsStaffAndMeasure",
                                 FrameHoldTag,
                                 10,
                                 {host::CellDetailKey(2, 7), host::CellDetailKey(2, 8, 3)},
                                 host::CellDetailKey(2, 7, 0xFFFF),
                                 host::CellDetailKey(2, 7, 1)},
                      CreateCase{"EntryInciUnderItsEntry",
                                 TupletTag,
                                 30,
                                 {host::EntryDetailKey(70000), host::EntryDetailKey(70001, 5),
                                  host::EntryDetailKey(4464, 9)},
                                 host::EntryDetailKey(70000, 0xFFFF),
                                 host::EntryDetailKey(70000, 1)}),
    CaseName());

TEST_F(HostTest, CreatingOverAnExistingRecordIsRefused) {
    finale.PutRecord(ExpressionTag, host::OtherKey(3, 1), Filled(24, 1));
    KeyBlock keys = host::OtherKey(3, 1);
    Bytes data = Filled(24, 2);

    EXPECT_EQ(FX_CreateEData(ExpressionTag, keys.data(), data.data(), 24, Stamp), 0);
    EXPECT_EQ(finale.Record(ExpressionTag, keys), Filled(24, 1));
    EXPECT_EQ(finale.TakeViolations().size(), 1u);
}

TEST_F(HostTest, CountsEveryCallByNameRefusedOrNot) {
    KeyBlock keys = host::OtherKey(1);
    Bytes buffer(24);
    std::int32_t size = 24;
    // No such record exists, so this load is a miss without a violation; the next one is refused
    // for its stamp of 0. Both count, which gives two calls and one violation.
    FX_LoadEData(ExpressionTag, keys.data(), buffer.data(), &size, Stamp);
    FX_LoadEData(ExpressionTag, keys.data(), buffer.data(), &size, 0);
    FX_NextEData(ExpressionTag, keys.data(), nullptr, nullptr, Stamp);

    EXPECT_EQ(finale.CallCount("FX_LoadEData"), 2);
    EXPECT_EQ(finale.CallCount("FX_NextEData"), 1);
    EXPECT_EQ(finale.CallCount("FX_SaveEData"), 0);
    EXPECT_EQ(finale.TakeViolations().size(), 1u);
}

TEST_F(HostTest, CallCountsStartAgainWithANewDocument) {
    KeyBlock keys = host::OtherKey(1);
    FX_NextEData(ExpressionTag, keys.data(), nullptr, nullptr, Stamp);
    FX_NextEData(ExpressionTag, keys.data(), nullptr, nullptr, Stamp);
    // Two calls before the new document and one after it: a count that carried over would be 3.
    finale.NewDocument();
    FX_NextEData(ExpressionTag, keys.data(), nullptr, nullptr, Stamp);

    EXPECT_EQ(finale.CallCount("FX_NextEData"), 1);
}

// Whole codes that share the high half of the percussion family must still be found as
// themselves, and a family code as the family.
TEST(RecordTypes, EachCodeFindsItsOwnTypeAndFamilyCodesTheFamily) {
    for (std::uint32_t tag :
         {MeasureTag, StaffTag, ExpressionTag, ShapeTag, MeasureMarkTag, InstrumentTag,
          CompositeTopTag, BeamOptionsTag, DocumentOptionsTag, ClefTag, CenterShapeTag,
          FrameHoldTag, TupletTag, LyricTag, StaffSpecTag, PerformanceTag}) {
        const host::RecordType* type = host::FindRecordType(tag);
        ASSERT_NE(type, nullptr) << host::DescribeTag(tag);
        EXPECT_EQ(type->tag, tag) << host::DescribeTag(tag);
    }
    // No type has this whole code, so its high half 0x6F74 decides and yields the family entry,
    // whose own tag has a zero low half.
    const host::RecordType* family = host::FindRecordType(0x6F741234);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->tag, 0x6F740000u);
    EXPECT_EQ(host::FindRecordType(0x12345678), nullptr);
    EXPECT_EQ(host::FindRecordType(0), nullptr);
}

// The orders made straight from the numbers are the orders of the key blocks.
TEST(KeyOrders, MatchTheOrdersOfTheKeyBlocks) {
    using host::KeyKind;
    using host::OrderOf;
    // Only the agreement of both ways is tested, not the direction of the order. The values sit at
    // the edges where a signed or narrowed number would change its rank, such as 0x7FFF against
    // 0x8000.
    for (std::uint16_t a : {0, 1, 0x7FFF, 0xFFFE, 0xFFFF}) {
        for (std::uint16_t b : {0, 2, 0x8000, 0xFFFF}) {
            EXPECT_EQ(host::OtherOrder(a, b), OrderOf(KeyKind::Other, host::OtherKey(a, b)));
            EXPECT_EQ(host::CellDetailOrder(a, b, 3),
                      OrderOf(KeyKind::CellDetail, host::CellDetailKey(a, b, 3)));
            // Multiplying by 65537 copies a into both halves of the entry number: 1 gives 0x10001
            // and 0xFFFF gives 0xFFFFFFFF, so high and low word both take part.
            EXPECT_EQ(host::EntryDetailOrder(a * 65537u, b),
                      OrderOf(KeyKind::EntryDetail, host::EntryDetailKey(a * 65537u, b)));
            for (std::int32_t position : {0, 1024, -1, 0x7FFFFFFF}) {
                EXPECT_EQ(host::StaffPositionOrder(a, b, position),
                          OrderOf(KeyKind::StaffPosition, host::StaffPositionKey(a, b, position)));
            }
        }
    }
}

}  // namespace
