/*
 * Checks how the host numbers new center shape records made through FX_CreateEData: the second
 * number counts on from the highest one stored under the same shape, a number the caller gives is
 * kept, and a shape without a record is refused. The fixture passes 0xFFFF to ask for a fresh
 * number and reads it back from the key block, which the host fills in.
 */
#include <cstdint>
#include <string>

#include "host/functions.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using host::Bytes;
using host::DetailKey;
using host::KeyBlock;
using host::OtherKey;

constexpr std::uint32_t Stamp = 0x12050000;

class CenterShapesTest : public HostTest {
protected:
    // The second number the host gave, or 0 when it refused.
    std::uint16_t CreateCenterShape(std::uint16_t shape, std::uint16_t inci = 0) {
        KeyBlock keys = DetailKey(shape, 0xFFFF, inci);
        Bytes data(22, 0);
        if (FX_CreateEData(CenterShapeTag, keys.data(), data.data(), 22, Stamp) == 0) return 0;
        // Shape and inci must come back unchanged, read low byte first.
        EXPECT_EQ(keys[0] | keys[1] << 8, shape);
        EXPECT_EQ(keys[4] | keys[5] << 8, inci);
        return static_cast<std::uint16_t>(keys[2] | keys[3] << 8);
    }
};

TEST_F(CenterShapesTest, AreNumberedFromOneUnderTheirOwnShape) {
    EditScope edit;
    finale.PutRecord(ShapeTag, OtherKey(4), Bytes(92, 0));
    finale.PutRecord(ShapeTag, OtherKey(5), Bytes(92, 0));
    finale.PutRecord(CenterShapeTag, DetailKey(5, 6), Bytes(22, 1));

    EXPECT_EQ(CreateCenterShape(4), 1);
    EXPECT_EQ(CreateCenterShape(4), 2);
    // Shape 5 already has number 6, so it goes on with 7 although shape 4 has just reached 2.
    EXPECT_EQ(CreateCenterShape(5), 7);
    EXPECT_EQ(finale.Record(CenterShapeTag, DetailKey(5, 6)), Bytes(22, 1));
    EXPECT_EQ(finale.Records(CenterShapeTag).size(), 4u);
}

TEST_F(CenterShapesTest, AGivenNumberIsKept) {
    EditScope edit;
    finale.PutRecord(ShapeTag, OtherKey(4), Bytes(92, 0));
    KeyBlock keys = DetailKey(4, 9);
    Bytes data(22, 0);
    ASSERT_EQ(FX_CreateEData(CenterShapeTag, keys.data(), data.data(), 22, Stamp), 1);
    EXPECT_EQ(keys, DetailKey(4, 9));
    EXPECT_EQ(CreateCenterShape(4), 10);
}

TEST_F(CenterShapesTest, OfAShapeThatDoesNotExistAreRefused) {
    finale.PutRecord(ShapeTag, OtherKey(4), Bytes(92, 0));
    EXPECT_EQ(CreateCenterShape(3), 0);
    EXPECT_EQ(CreateCenterShape(0), 0);
    EXPECT_TRUE(finale.Records(CenterShapeTag).empty());
    // Each of the two refusals leaves one violation.
    EXPECT_EQ(finale.TakeViolations().size(), 2u);
}

}  // namespace
