/*
 * Checks that two layers can trade places and that masked layers can be removed, together with the
 * expressions and entry details tied to them. Layers are named by a bit mask whose lowest bit is
 * layer 1, while the host calls that hide or lock a layer take an index from 0. Tests build a
 * small score, place expressions or details through the fixture, run SwapLayers or RemoveLayers on
 * a region and read everything back. Hidden layers and read-only frames must survive untouched,
 * and the result is true only when something changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tasks/layers/layeroperations.h"
#include "tests/support/casenames.h"
#include "tests/support/recordtags.h"
#include "tests/tasks/layertoolkit_fixture.h"
#include "tests/support/editscope.h"

namespace {

using ::PrintTo;
using layertoolkit_testing::Expression;
using layertoolkit_testing::LayerToolkitTest;

// Measure 2 leaves some layers empty in each staff, so swaps there also move music into an empty
// layer and leave the other one empty.
constexpr const char* FourLayers =
    "staff | L1: C4w L2: D4h E4h L3: F4w L4: G4w | A4w L2: B4w |\n"
    "staff | L1: C3w L2: D3w | E3w L4: F3w |";

TEST_F(LayerToolkitTest, SwapExchangesEntriesAndBothLayerFieldsOfExpressions) {
    EditScope edit;
    finale.Build(FourLayers);
    PutExpression(1, {1, 1, 1, 1});
    PutExpression(1, {1, 3, 1, 2});
    PutExpression(1, {1, 0, 0, 3});
    PutExpression(1, {1, 2, 2, 4});
    PutExpression(2, {2, 1, 3, 5});
    // Mask 0b0101 swaps layers 1 and 3. Each expression field is mapped by itself: 3 and 1 becomes
    // 1 and 3, while 0 and 2 stay as they are.
    EXPECT_TRUE(SwapLayers(Select(1, 2, 1, 2), 0b0101));
    EXPECT_EQ(finale.Notation(),
              "staff | 4/4 key 0 F4w L2: D4h E4h L3: C4w L4: G4w | L2: B4w L3: A4w |\n"
              "staff | L2: D3w L3: C3w | L3: E3w L4: F3w |\n");
    EXPECT_EQ(Expressions(1),
              (std::vector<Expression>{{1, 3, 3, 1}, {1, 1, 3, 2}, {1, 0, 0, 3}, {1, 2, 2, 4}}));
    EXPECT_EQ(Expressions(2), (std::vector<Expression>{{2, 3, 1, 5}}));
}

TEST_F(LayerToolkitTest, SwapPassesOverAStaffWithAHiddenLayerOfThePair) {
    finale.Build(FourLayers);
    // Index 1 is layer 2, one of the pair. It is hidden for both staves, so neither can be swapped
    // and the call returns false.
    finale.ShowLayer(1, false);
    PutExpression(1, {1, 2, 2, 1});
    std::string before = finale.Notation();
    EXPECT_FALSE(SwapLayers(Select(1, 2, 1, 2), 0b0011));
    EXPECT_EQ(finale.Notation(), before);
    EXPECT_EQ(Expressions(1), (std::vector<Expression>{{1, 2, 2, 1}}));
}

TEST_F(LayerToolkitTest, SwapPassesOverAStaffWithAReadOnlyFrameOfThePair) {
    EditScope edit;
    finale.Build(FourLayers);
    // Locks layer 2 in measure 2 of staff 1. Measure 1 of that staff could be swapped but must not
    // be, or the staff would end half exchanged. Staff 2 is still swapped, hence the true result.
    finale.SetReadOnly(1, 2, 1, true);
    EXPECT_TRUE(SwapLayers(Select(1, 2, 1, 2), 0b0011));
    EXPECT_EQ(finale.Notation(),
              "staff | 4/4 key 0 C4w L2: D4h E4h L3: F4w L4: G4w | A4w L2: B4w |\n"
              "staff | D3w L2: C3w | L2: E3w L4: F3w |\n");
}

// The layers trade copies, since an entry number lives in one cell; the details, a tuplet
// among them, go with the copies and none is left behind on the originals.
TEST_F(LayerToolkitTest, SwapKeepsTheDetailsOfBothLayers) {
    EditScope edit;
    finale.Build("staff | L1: {3:2 C4e D4e E4e} F4q G4h L2: A4q B4q C5h |");
    // Entry indexes count from 0: index 3 in layer 1 is F4q, after the three triplet notes, and
    // index 1 in layer 2 is B4q.
    PutDetail(ArticulationTag, 1, 1, 0, 3, 0x00200000, host::Bytes(12, 1));
    PutDetail(ArticulationTag, 1, 1, 1, 1, 0x00200000, host::Bytes(12, 2));
    EXPECT_TRUE(SwapLayers(Select(1, 1, 1, 1), 0b0011));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 A4q B4q C5h L2: {3:2 C4e D4e E4e} F4q G4h |\n");
    // DetailCount looks up the number of the entry now at that place, so each articulation must
    // have been keyed anew to the copy: F4q is now in layer index 1 and B4q in layer index 0.
    EXPECT_EQ(DetailCount(ArticulationTag, 1, 1, 1, 3), 1);
    EXPECT_EQ(DetailCount(ArticulationTag, 1, 1, 0, 1), 1);
}

// One mask with the notation and the measure 1 expressions it must leave. The mask has bit 0 for
// layer 1, so 0b1010 means layers 2 and 4.
struct RemoveCase {
    std::string name;
    int mask;
    bool deleteExpressions;
    std::string after;
    std::vector<Expression> expressions;
};

class LayerRemove : public LayerToolkitTest, public ::testing::WithParamInterface<RemoveCase> {};

// Layer 3 is hidden: its entries and expressions stay whatever the mask says.
TEST_P(LayerRemove, DeletesTheVisibleMaskedLayers) {
    EditScope edit;
    const RemoveCase& c = GetParam();
    finale.Build(FourLayers);
    finale.ShowLayer(2, false);
    // One expression for each layer and one without a layer, with the value equal to the layer
    // number, so a missing value tells which layer lost its expression.
    for (int layer = 0; layer <= 4; ++layer) {
        PutExpression(1, {1, layer, layer, static_cast<std::uint16_t>(layer)});
    }
    // Staff 2 lies outside the region. Its expression is on layer 2, which three of the masks
    // name, so it shows that removal stops at the selected staves.
    PutExpression(1, {2, 2, 2, 9});
    EXPECT_TRUE(RemoveLayers(Select(1, 1, 1, 2), c.mask, c.deleteExpressions));
    EXPECT_EQ(finale.Notation(), c.after);
    EXPECT_EQ(Expressions(1), c.expressions);
}

// The records exactly as the test puts them, expected back when deleteExpressions is off.
const std::vector<Expression> AllExpressions = {{1, 0, 0, 0}, {1, 1, 1, 1}, {1, 2, 2, 2},
                                                {1, 3, 3, 3}, {1, 4, 4, 4}, {2, 2, 2, 9}};

// 0b1110 also names layer 3, but that layer is hidden, so the outcome equals that of 0b1010 with
// expressions. Removing layer 1 leaves B4w alone in measure 2 of staff 1, and the layers above do
// not move down.
INSTANTIATE_TEST_SUITE_P(
    Masks, LayerRemove,
    ::testing::Values(RemoveCase{"SecondAndFourthKeepingExpressions", 0b1010, false,
                                 "staff | 4/4 key 0 C4w L3: F4w | A4w |\n"
                                 "staff | C3w L2: D3w | E3w L4: F3w |\n",
                                 AllExpressions},
                      RemoveCase{"SecondAndFourthWithTheirExpressions",
                                 0b1010,
                                 true,
                                 "staff | 4/4 key 0 C4w L3: F4w | A4w |\n"
                                 "staff | C3w L2: D3w | E3w L4: F3w |\n",
                                 {{1, 0, 0, 0}, {1, 1, 1, 1}, {1, 3, 3, 3}, {2, 2, 2, 9}}},
                      RemoveCase{"KeepingTheFirstRemovesAllOthersButTheHidden",
                                 0b1110,
                                 true,
                                 "staff | 4/4 key 0 C4w L3: F4w | A4w |\n"
                                 "staff | C3w L2: D3w | E3w L4: F3w |\n",
                                 {{1, 0, 0, 0}, {1, 1, 1, 1}, {1, 3, 3, 3}, {2, 2, 2, 9}}},
                      RemoveCase{
                          "TheFirstOnly",
                          0b0001,
                          true,
                          "staff | 4/4 key 0 L2: D4h E4h L3: F4w L4: G4w | L2: B4w |\n"
                          "staff | C3w L2: D3w | E3w L4: F3w |\n",
                          {{1, 0, 0, 0}, {1, 2, 2, 2}, {1, 3, 3, 3}, {1, 4, 4, 4}, {2, 2, 2, 9}}}),
    CaseName());

// The mask names layer 3, which is empty here. Being asked to remove something is not a change in
// itself, so the result must be false.
TEST_F(LayerToolkitTest, RemoveOfNothingThereChangesNothing) {
    finale.Build("staff | C4w |");
    EXPECT_FALSE(RemoveLayers(Select(1, 1, 1, 1), 0b0100, true));
}

}  // namespace
