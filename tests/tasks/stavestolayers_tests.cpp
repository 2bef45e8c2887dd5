// Merging one-layer staves into the layers of one staff: where each staff's music goes, and the
// selections that are refused without a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/tasksettings.h"
#include "tasks/staves/stavestolayers.h"
#include "tests/support/editscope.h"
#include "tests/tasks/stafftasks_fixture.h"

namespace {

using stafftasks_testing::StaffTasksTest;

class StavesToLayers : public StaffTasksTest {
protected:
    // Selects the slots, opens an edit, runs the handler and cancels the edit if it refuses. Slots
    // count from 1 and endSlot is included, so (1, 3) takes three staves. The error texts are
    // copied because the handler ends with this call.
    bool Merge(int destination, int startSlot, int endSlot) {
        SelectSlots(startSlot, endSlot);
        EditScope edit("Merge to Layers");
        FCStavesToLayersHandler merge;
        merge.SetDestination(destination);
        bool merged = merge.Merge();
        errorText_ = merge.GetErrorText()->GetCString();
        errorCaption_ = merge.GetErrorCaption()->GetCString();
        if (!merged) edit.Cancel();
        return merged;
    }

    std::string errorText_;
    std::string errorCaption_;
};

constexpr const char* ThreeStaves =
    "staff | C5w | D5h D5h |\n"
    "staff | E4w | F4h F4h |\n"
    "staff bass | C3w | G3w |";

// destination picks the staff that receives the music: 0 the first selected staff, 1 the last.
// expected is that staff's whole line after the merge.
struct DestinationCase {
    int destination;
    const char* expected;
};

class StavesToLayersDestination : public StavesToLayers,
                                  public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(StavesToLayersDestination, EachStaffGoesToTheLayerOfItsSlot) {
    finale.Build(ThreeStaves);
    std::vector<stafftasks_testing::Sounding> before = Notes({1, 2, 3});
    ASSERT_TRUE(Merge(GetParam().destination, 1, 3)) << errorText_;
    std::vector<std::string> lines = StaffLines();
    ASSERT_EQ(lines.size(), 3u);
    std::uint16_t destination = GetParam().destination == 0 ? 1 : 3;
    EXPECT_EQ(lines[destination - 1u], GetParam().expected);
    // The receiving staff alone must now give the notes that all three staves gave before, so a
    // move to a staff with another clef may not alter a pitch.
    EXPECT_EQ(Notes({destination}), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StavesToLayersDestination,
    ::testing::Values(
        DestinationCase{0, "staff | 4/4 key 0 C5w L2: E4w L3: C3w | D5h D5h L2: F4h F4h L3: G3w |"},
        DestinationCase{1, "staff bass | C5w L2: E4w L3: C3w | D5h D5h L2: F4h F4h L3: G3w |"}));

TEST_F(StavesToLayers, ASlurMovesWithBothEndsOntoTheDestinationStaff) {
    finale.Build(ThreeStaves);
    Slur(2, 0, 1);
    ASSERT_TRUE(Merge(0, 1, 3)) << errorText_;
    // One slur with both ends on staff 1: a second copy, or an end left on staff 2, would not
    // match.
    EXPECT_EQ(Shapes(), (std::vector<ShapeEnds>{{1, 1}}));
}

// The last case passes the checks, but its bottom staff cannot give its music to the hidden
// layer 3, so the first staff's music cannot take its place in layer 1.
TEST_F(StavesToLayers, SelectionsItCannotMergeAreRefusedWithoutAChange) {
    // hiddenLayer counts from 0, with -1 for none, so 2 hides layer 3.
    struct Refusal {
        const char* score;
        int hiddenLayer;
        int endSlot;
        const char* text;
    };
    const char* otherLayers = "Note/rest entries exist in other layers than layer 1.";
    // Five staves exceed the limit of four. Music outside layer 1 is refused whether it is alone
    // in its staff or beside layer 1, and also when its layer is hidden, as layer 2 is in the
    // third row.
    const Refusal refusals[] = {
        {"staff | C5w |\nstaff | D5w |\nstaff | E5w |\nstaff | F5w |\nstaff | G5w |", -1, 5,
         "No more than 4 staves can be selected for this task."},
        {"staff | C5w |\nstaff | L2: D5w |", -1, 2, otherLayers},
        {"staff | C5w |\nstaff | E4w L2: D5w |", 1, 2, otherLayers},
        {ThreeStaves, 2, 3,
         "Some staves could not be merged to layers: a destination layer is hidden or cannot be "
         "changed."},
    };
    for (const Refusal& refusal : refusals) {
        finale.NewDocument();
        finale.Build(refusal.score);
        if (refusal.hiddenLayer >= 0) finale.ShowLayer(refusal.hiddenLayer, false);
        // Merge selects the same slots again; selecting them before the snapshot keeps the
        // selection itself from counting as a change.
        SelectSlots(1, refusal.endSlot);
        host::Bytes before = finale.Snapshot();
        EXPECT_FALSE(Merge(1, 1, refusal.endSlot)) << refusal.score;
        EXPECT_EQ(errorText_, refusal.text);
        EXPECT_EQ(errorCaption_, "Staves to Layers Error");
        EXPECT_TRUE(finale.Snapshot() == before) << refusal.score;
    }
}

TEST_F(StavesToLayers, TheStoredSettingChoosesTheDestination) {
    finale.Build("staff | C5w |\nstaff bass | C3w |");
    // SetDestination is not called here, so the handler must take the bottom staff from this
    // setting.
    TaskSettings.stavesToLayersDestination = 1;
    SelectSlots(1, 2);
    bool merged = false;
    {
        EditScope edit("Merge to Layers");
        merged = FCStavesToLayersHandler().Merge();
    }
    // Restored before the assertion, which on failure would leave the test with the changed
    // setting still in place for later ones.
    TaskSettings.RestoreDefaults();
    ASSERT_TRUE(merged);
    EXPECT_EQ(StaffLines()[1], "staff bass | C5w L2: C3w |");
}

TEST_F(StavesToLayers, FourStavesFillFourLayers) {
    finale.Build("staff | C5w |\nstaff | A4w |\nstaff | F4w |\nstaff bass | D3w |");
    ASSERT_TRUE(Merge(1, 1, 4)) << errorText_;
    EXPECT_EQ(StaffLines()[3], "staff bass | C5w L2: A4w L3: F4w L4: D3w |");
}

}  // namespace
