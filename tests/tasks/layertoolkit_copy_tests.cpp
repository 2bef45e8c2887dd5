/*
 * Builds small scores from notation text, copies or moves one layer with the toolkit, and compares
 * the notation or the staff expressions left afterwards. Two table-driven suites vary the call's
 * options; the single tests cover moves between staves, frames that may not be written, and
 * measures where both layers hold music. Staves, measures and the layers in the copy options count
 * from 1, but the fixture calls that hide a layer or make a frame read-only take a layer index
 * from 0. An edit scope is opened before the score is built and stays open through the checks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tasks/layers/layertoolkit.h"
#include "tests/support/casenames.h"
#include "tests/tasks/layertoolkit_fixture.h"
#include "tests/support/editscope.h"

namespace {

using ::PrintTo;
using layertoolkit_testing::Expression;
using layertoolkit_testing::LayerToolkitTest;

// Two staves of two measures; the second staff's layer 2 holds one entry.
constexpr const char* TwoStaves =
    "staff | C4q D4q E4q F4q | G4h A4h |\n"
    "staff bass | C3h D3h L2: E3w | F3w |";

// One row of the copy table. The flag changed is the value CopyLayer must return: it is true as
// soon as one staff was copied, even if the other was left alone.
struct CopyCase {
    std::string name;
    int source;
    int destination;
    bool overwrite;
    // Runs after the score is built and before the copy; null when the row needs no preparation.
    std::function<void(host::Finale&)> setUp;
    bool changed;
    // The whole score expected afterwards. Empty means the notation must equal what it was before
    // the call.
    std::string after;
};

class LayerCopy : public LayerToolkitTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(LayerCopy, CopiesEachStaffWholeOrLeavesItAlone) {
    EditScope edit;
    const CopyCase& c = GetParam();
    finale.Build(TwoStaves);
    // Calling an empty std::function throws, so rows that pass nullptr have to be skipped here.
    if (c.setUp) c.setUp(finale);
    // Taken after setUp, so a difference found below comes from CopyLayer and not from the
    // preparation.
    std::string before = finale.Notation();
    FCLayerToolkit toolkit;
    EXPECT_EQ(toolkit.CopyLayer(Select(1, 2, 1, 2), {.sourceLayer = c.source,
                                                     .destinationLayer = c.destination,
                                                     .overwrite = c.overwrite}),
              c.changed);
    EXPECT_EQ(finale.Notation(), c.after.empty() ? before : c.after);
}

// A staff is the unit that is copied or skipped. With overwrite off, E3w in measure 1 of the bass
// staff also holds back F3w in measure 2, where layer 2 is free. Likewise, the read-only frame is
// staff 2, measure 2, layer index 1, yet measure 1 keeps E3w too. Layer 3 is empty in this score:
// as a visible source it clears layer 2 and returns true, but once hidden (index 2) the same call
// changes nothing and returns false.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerCopy,
    ::testing::Values(
        CopyCase{"OverwriteOffSkipsOnlyTheStaffWithDestinationEntries", 1, 2, false, nullptr, true,
                 "staff | 4/4 key 0 C4q D4q E4q F4q L2: C4q D4q E4q F4q | G4h A4h L2: G4h A4h |\n"
                 "staff bass | C3h D3h L2: E3w | F3w |\n"},
        CopyCase{"OverwriteOnReplacesTheDestination", 1, 2, true, nullptr, true,
                 "staff | 4/4 key 0 C4q D4q E4q F4q L2: C4q D4q E4q F4q | G4h A4h L2: G4h A4h |\n"
                 "staff bass | C3h D3h L2: C3h D3h | F3w L2: F3w |\n"},
        CopyCase{"SameLayerDoesNothing", 1, 1, true, nullptr, false, ""},
        CopyCase{"AHiddenSourceLeavesTheDestination", 3, 2, true,
                 [](host::Finale& f) { f.ShowLayer(2, false); }, false, ""},
        CopyCase{"AHiddenDestinationIsNotWiped", 1, 2, true,
                 [](host::Finale& f) { f.ShowLayer(1, false); }, false, ""},
        CopyCase{"AReadOnlyDestinationFrameKeepsItsStaffWhole", 1, 2, true,
                 [](host::Finale& f) { f.SetReadOnly(2, 2, 1, true); }, true,
                 "staff | 4/4 key 0 C4q D4q E4q F4q L2: C4q D4q E4q F4q | G4h A4h L2: G4h A4h |\n"
                 "staff bass | C3h D3h L2: E3w | F3w |\n"},
        CopyCase{"AnEmptySourceClearsTheDestination", 3, 2, true, nullptr, true,
                 "staff | 4/4 key 0 C4q D4q E4q F4q | G4h A4h |\n"
                 "staff bass | C3h D3h | F3w |\n"}),
    CaseName());

// The calls build on one another: G4w first goes from staff 2 to staff 1 within layer 2, which
// leaves staff 2 empty to take the four quarters in layer 1.
TEST_F(LayerToolkitTest, MoveEmptiesTheSourceAndCanGoToTheSameLayerOfAnotherStaff) {
    EditScope edit;
    finale.Build("staff | C4q D4q E4q F4q |\nstaff | L2: G4w |");
    FCLayerToolkit toolkit;
    EXPECT_TRUE(toolkit.CopyLayer(Select(2, 2, 1, 1), {.sourceLayer = 2,
                                                       .destinationLayer = 2,
                                                       .isMove = true,
                                                       .overwrite = true,
                                                       .destinationStaffID = 1}));
    // Naming the source staff as the destination, with the same layer, is a move onto itself. It
    // must return false and leave the music in place, since the next call still moves it.
    EXPECT_FALSE(toolkit.CopyLayer(Select(1, 1, 1, 1), {.sourceLayer = 1,
                                                        .destinationLayer = 1,
                                                        .isMove = true,
                                                        .overwrite = true,
                                                        .destinationStaffID = 1}));
    EXPECT_TRUE(toolkit.CopyLayer(Select(1, 1, 1, 1), {.sourceLayer = 1,
                                                       .destinationLayer = 1,
                                                       .isMove = true,
                                                       .overwrite = true,
                                                       .destinationStaffID = 2}));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 L2: G4w |\nstaff | C4q D4q E4q F4q |\n");
}

// The read-only measure's music is copied but stays where it was too.
TEST_F(LayerToolkitTest, MoveLeavesASourceFrameItMayNotWrite) {
    EditScope edit;
    finale.Build("staff | C4w | D4h E4h | F4w |");
    finale.SetReadOnly(1, 2, 0, true);
    FCLayerToolkit toolkit;
    EXPECT_TRUE(toolkit.CopyLayer(
        Select(1, 1, 1, 3),
        {.sourceLayer = 1, .destinationLayer = 2, .isMove = true, .overwrite = true}));
    // Only measure 2 shows its notes in both layers. Unlike a read-only destination frame, a
    // read-only source frame does not hold back the rest of the staff: measures 1 and 3 are moved,
    // and the call returns true.
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 L2: C4w | D4h E4h L2: D4h E4h | L2: F4w |\n");
}

// Staff 1 layer 1 goes to layer 2, which holds music in measure 2 only.
TEST_F(LayerToolkitTest, MovingOnlyNonConflictingMeasuresKeepsTheOthersAsTheyWere) {
    EditScope edit;
    finale.Build("staff | C4w | D4w L2: E5w | F4w |");
    FCLayerToolkit toolkit;
    EXPECT_TRUE(toolkit.MoveNonConflictingMeasures(Select(1, 1, 1, 3), 1, 2));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 L2: C4w | D4w L2: E5w | L2: F4w |\n");
    // Measure 2 alone still has music in both layers, so there is nothing to move and the result
    // is false.
    EXPECT_FALSE(toolkit.MoveNonConflictingMeasures(Select(1, 1, 2, 2), 1, 2));
}

TEST_F(LayerToolkitTest, CopyOverADestinationRemovesItsExpressionsEvenWhenNoneAreCopied) {
    EditScope edit;
    finale.Build("staff | C4w | D4w |\nstaff | L2: E4w | F4w |");
    // The first argument is the measure; the braces hold staff, layer, second layer number and a
    // last number that tells the expressions apart.
    PutExpression(1, {1, 2, 2, 1});
    PutExpression(1, {1, 1, 1, 2});
    PutExpression(1, {2, 2, 2, 3});
    PutExpression(2, {1, 0, 0, 4});
    PutExpression(2, {1, 2, 0, 5});
    FCLayerToolkit toolkit;
    EXPECT_TRUE(toolkit.CopyLayer(Select(1, 1, 1, 2),
                                  {.sourceLayer = 1, .destinationLayer = 2, .overwrite = true}));
    // The copy stays on staff 1, so its layer 2 expressions go from both measures, 1 and 5 by
    // their last number. Number 3 is also on layer 2 but belongs to staff 2, number 4 has layer 0,
    // and number 2 sits on the source layer, so these three stay.
    EXPECT_EQ(Expressions(1), (std::vector<Expression>{{1, 1, 1, 2}, {2, 2, 2, 3}}));
    EXPECT_EQ(Expressions(2), (std::vector<Expression>{{1, 0, 0, 4}}));
}

// One row per combination of flags. The list after is compared in order as well as in content.
struct ExpressionCase {
    std::string name;
    bool isMove;
    bool copyExpressions;
    std::vector<Expression> after;
};

class LayerExpressionsFollow : public LayerToolkitTest,
                               public ::testing::WithParamInterface<ExpressionCase> {};

// Layer 1 of staff 1 goes to layer 3 of staff 2; its second layer number follows only when it
// named the source layer.
TEST_P(LayerExpressionsFollow, TheCopiedOrMovedLayer) {
    EditScope edit;
    const ExpressionCase& c = GetParam();
    finale.Build("staff | C4w |\nstaff | D4w |");
    // The layer, not the second layer number, decides what follows. Numbers 1 and 2 are on layer 1
    // and go along; number 4 is on layer 2 and stays, although its second number is the source
    // layer.
    PutExpression(1, {1, 1, 1, 1});
    PutExpression(1, {1, 1, 4, 2});
    PutExpression(1, {1, 0, 0, 3});
    PutExpression(1, {1, 2, 1, 4});
    FCLayerToolkit toolkit;
    EXPECT_TRUE(toolkit.CopyLayer(Select(1, 1, 1, 1), {.sourceLayer = 1,
                                                       .destinationLayer = 3,
                                                       .isMove = c.isMove,
                                                       .overwrite = true,
                                                       .copyExpressions = c.copyExpressions,
                                                       .destinationStaffID = 2}));
    EXPECT_EQ(Expressions(1), c.after);
}

// Going to staff 2, layer 3 turns {1, 1, 1, 1} into {2, 3, 3, 1}, while {1, 1, 4, 2} becomes {2,
// 3, 4, 2} and keeps its 4. Copies come after the four originals; moved expressions keep their
// places in the list. A move takes them along even with copyExpressions off, as their layer is
// emptied.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerExpressionsFollow,
    ::testing::Values(
        ExpressionCase{"CopyWithout",
                       false,
                       false,
                       {{1, 1, 1, 1}, {1, 1, 4, 2}, {1, 0, 0, 3}, {1, 2, 1, 4}}},
        ExpressionCase{
            "CopyWith",
            false,
            true,
            {{1, 1, 1, 1}, {1, 1, 4, 2}, {1, 0, 0, 3}, {1, 2, 1, 4}, {2, 3, 3, 1}, {2, 3, 4, 2}}},
        ExpressionCase{"MoveEvenWithoutTheFlag",
                       true,
                       false,
                       {{2, 3, 3, 1}, {2, 3, 4, 2}, {1, 0, 0, 3}, {1, 2, 1, 4}}}),
    CaseName());

}  // namespace
