/*
 * Checks what the host answers when asked for a percussion map's path and name, and what the
 * percussion writers leave in the records. The map tests mostly go through AskMap, which hands
 * over buffers filled with a marker, so a byte the host left alone can be told from one it wrote.
 * The parameterised test writes through the host:: helpers and reads the raw records back under
 * several host versions, because the layout record differs between them.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/functions.h"
#include "host/percussion.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using host::Bytes;
using host::OtherKey;

constexpr std::uint32_t Stamp = 0x12050000;

struct Reference {
    fx::Result16 result;
    std::array<std::uint8_t, 520> path{};
    std::array<char, 64> name{};
};

Reference AskMap(std::int32_t mapNumber, std::int32_t nameSize = 64) {
    Reference reference;
    reference.path.fill(0x55);
    reference.name.fill('?');
    reference.result = FX_GetPercMapRefData(mapNumber, reference.path.data(), reference.name.data(),
                                            nameSize, Stamp);
    return reference;
}

// Reads the path as 16-bit units, low byte first, and stops at the first zero unit: the bytes 53
// 62 give 0x6253. The 520 bytes hold 260 units, so a path without a zero unit yields all 260.
std::u16string UnitsOf(const std::array<std::uint8_t, 520>& path) {
    std::u16string units;
    for (std::size_t at = 0; at + 1 < path.size(); at += 2) {
        char16_t unit = static_cast<char16_t>(path[at] | path[at + 1] << 8);
        if (unit == 0) break;
        units.push_back(unit);
    }
    return units;
}

TEST_F(HostTest, APercussionMapReferenceHasItsPathInTheHostsFormAndItsListName) {
    finale.SetPercussionMap(40, {u"C:\\Noten\\\u6253\u697D\u5668.xml", "Drum Set"});

    Reference newer = AskMap(40);
    ASSERT_EQ(newer.result, 1);
    EXPECT_EQ(UnitsOf(newer.path), u"C:\\Noten\\\u6253\u697D\u5668.xml");
    EXPECT_STREQ(newer.name.data(), "Drum Set");

    // Under this older version the same call writes the path in single bytes, so it is read as a
    // plain string and not through UnitsOf.
    UseHostVersion(0x10000000);
    finale.SetPercussionMap(41, {u"C:\\Noten\\kit.xml", "Kit"});
    Reference older = AskMap(41);
    ASSERT_EQ(older.result, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(older.path.data()), "C:\\Noten\\kit.xml");
    EXPECT_STREQ(older.name.data(), "Kit");
}

TEST_F(HostTest, APercussionMapReferenceThatIsUnknownOrDoesNotFitFails) {
    finale.SetPercussionMap(40, {u"C:\\kit.xml", "Drum Set"});
    EXPECT_EQ(AskMap(41).result, 0);
    // The name needs 9 bytes with its terminator, so a stated size of 8 fails and clears the name,
    // while 9 succeeds.
    Reference cramped = AskMap(40, 8);
    EXPECT_EQ(cramped.result, 0);
    EXPECT_EQ(cramped.name[0], '\0');
    EXPECT_EQ(AskMap(40, 9).result, 1);

    finale.SetPercussionMap(42, {std::u16string(300, u'x'), "Long"});
    Reference tooLong = AskMap(42);
    EXPECT_EQ(tooLong.result, 0);
    // Untouched filler would read as 260 units of 0x5555, so an empty string shows that the
    // failing call wrote a zero unit at the start.
    EXPECT_EQ(UnitsOf(tooLong.path), u"");

    finale.NewDocument();
    EXPECT_EQ(AskMap(40).result, 0);
}

TEST_F(HostTest, APercussionMapReferenceNeedsBothBuffersAndTheApiStamp) {
    finale.SetPercussionMap(40, {u"C:\\kit.xml", "Drum Set"});
    std::array<std::uint8_t, 520> path{};
    std::array<char, 64> name{};
    EXPECT_EQ(FX_GetPercMapRefData(40, nullptr, name.data(), 64, Stamp), 0);
    EXPECT_EQ(FX_GetPercMapRefData(40, path.data(), nullptr, 64, Stamp), 0);
    EXPECT_EQ(FX_GetPercMapRefData(40, path.data(), name.data(), 0, Stamp), 0);
    EXPECT_EQ(FX_GetPercMapRefData(40, path.data(), name.data(), 64, 0x12000000), 0);
    EXPECT_EQ(finale.TakeViolations().size(), 4u);
}

class PercussionFixtureAtHost : public HostTest,
                                public ::testing::WithParamInterface<std::uint32_t> {};

// The writers change only their fields of a staff record that exists, in the host's layout.
TEST_P(PercussionFixtureAtHost, WritesTheStaffFieldsAndRecordsInTheHostsLayout) {
    UseHostVersion(GetParam());
    std::uint16_t staffID = finale.AddStaff("Drums", 4);
    Bytes before = *finale.Record(StaffTag, OtherKey(staffID));
    host::PutPercussionStaff(finale, staffID, 0x4453, 7, 21);
    host::PutLayerInstruments(finale, staffID, 3, {4, 5, 6, 7});
    host::PutPercussionLayout(finale, 21, {{0x1001, -3}});

    Bytes after = *finale.Record(StaffTag, OtherKey(staffID));
    ASSERT_EQ(after.size(), before.size());
    // Takes over the bytes the writers may change, so the comparison below fails on a change
    // anywhere else in the record.
    for (std::size_t offset : {10u, 11u, 84u, 85u, 90u, 91u, 92u, 93u})
        before[offset] = after[offset];
    EXPECT_EQ(after, before);
    EXPECT_EQ(after[11] & 0x20, 0x20);
    EXPECT_EQ(after[90] | after[91] << 8, 0x4453);
    EXPECT_EQ(after[92] | after[93] << 8, 7);
    EXPECT_EQ(after[84] | after[85] << 8, 3);
    // The staff names record 7, whose first byte names 21, the number the layout below is stored
    // under.
    EXPECT_EQ(finale.Record(0x6F744453, OtherKey(7))->at(0), 21);
    EXPECT_EQ(finale.Record(0x4F04504C, OtherKey(3))->at(24), 5);

    bool shortForm = GetParam() < 0x11000000;
    auto layout = finale.Record(shortForm ? 0x4F024469 : 0x534F4469, OtherKey(21, 0));
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->size(), shortForm ? 12u : 20u);
    // 0x1001 is stored as 01 10, and -3, which is 0xFFFD in 16 bits, as FD FF.
    EXPECT_EQ(Bytes(layout->begin(), layout->begin() + 4), (Bytes{0x01, 0x10, 0xFD, 0xFF}));
}

INSTANTIATE_TEST_SUITE_P(Versions, PercussionFixtureAtHost,
                         ::testing::Values(0x0F000000u, 0x11000000u, 0x12050000u));

}  // namespace
