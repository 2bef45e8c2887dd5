// The staff merge on small scores: chords of the same rhythm, free layers, tie merges, whole
// measures copied through the clip, pitch order and what a refused merge leaves.
#include <gtest/gtest.h>

#include <string>

#include "core/strings.h"
#include "host/bytes.h"
#include "host/frames.h"
#include "tasks/staves/staffmerge.h"
#include "tests/support/editscope.h"
#include "tests/tasks/stafftasks_fixture.h"

namespace {

using stafftasks_testing::StaffTasksTest;

struct MergeOptions {
    int mode = FCMergeStavesHandler::FullMeasureLayers;
    bool removeSources = false;
    bool layer1Only = false;
    int destination = 0;
    bool sortLayers = false;
};

constexpr MergeOptions Tied{FCMergeStavesHandler::TiedNotes};
constexpr MergeOptions Partial{FCMergeStavesHandler::PartialLayers};
constexpr MergeOptions Removing{FCMergeStavesHandler::FullMeasureLayers, true};

class StaffMerge : public StaffTasksTest {
protected:
    // Runs the merge over every measure of the slots inside an edit, which a failed merge
    // cancels, as the staves handler has it.
    bool Merge(const MergeOptions& options, int startSlot = 1, int endSlot = 2) {
        SelectSlots(startSlot, endSlot);
        EditScope edit("Merge");
        FCMergeStavesHandler merge;
        merge.SetMode(options.mode);
        merge.SetRemoveSources(options.removeSources);
        merge.SetSourcesFromLayer1Only(options.layer1Only);
        merge.SetDestination(options.destination);
        merge.SetSortLayers(options.sortLayers);
        bool merged = merge.Merge();
        errorText_ = merge.GetErrorText()->GetCString();
        errorCaption_ = merge.GetErrorCaption()->GetCString();
        if (!merged) edit.Cancel();
        return merged;
    }

    std::string Line(int staff) {
        std::vector<std::string> lines = StaffLines();
        return staff <= static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(staff - 1)]
                                                       : "";
    }

    // The document once the merge's selection is made, for a refusal to be compared with.
    host::Bytes Selected(int startSlot, int endSlot) {
        SelectSlots(startSlot, endSlot);
        return finale.Snapshot();
    }

    static std::string InternalError(const char* message, int number) {
        return std::string(message) + "\n\nLine number: " + std::to_string(number) +
               "\n(Please report this file and message to Quorbin!)";
    }

    std::string errorText_;
    std::string errorCaption_;
};

TEST_F(StaffMerge, TheSameRhythmJoinsTheDestinationsChords) {
    finale.Build("staff | C5q D5q rh |\n"
                 "staff | A4q B4q rh |");
    ASSERT_TRUE(Merge({})) << errorText_;
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5 A4>q <D5 B4>q rh |");
    EXPECT_EQ(Line(2), "staff | A4q B4q rh |");
}

TEST_F(StaffMerge, AnotherRhythmGoesToAFreeLayer) {
    finale.Build("staff | C5q D5q E5q F5q |\n"
                 "staff | A4h B4h |");
    ASSERT_TRUE(Merge(Removing)) << errorText_;
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 C5q D5q E5q F5q L2: A4h B4h |");
    EXPECT_EQ(Line(2), "staff | |");
}

TEST_F(StaffMerge, WithEveryLayerInUseTheMergeIsRefusedAndChangesNothing) {
    finale.Build("staff | C5q D5q E5q F5q L2: C4w L3: E4q E4q E4h L4: G4h. G4q |\n"
                 "staff | A4h B4h |");
    host::Bytes before = Selected(1, 2);
    EXPECT_FALSE(Merge({}));
    EXPECT_EQ(errorText_, "All layers becomes full. Please implode a smaller or less complex section.");
    EXPECT_EQ(errorCaption_, "Merge Error");
    EXPECT_TRUE(finale.Snapshot() == before);
}

TEST_F(StaffMerge, TiedNotesCutTheLongerNoteIntoTiedParts) {
    finale.Build("staff | C5q D5q rh |\n"
                 "staff | A4h rh |");
    ASSERT_TRUE(Merge(Tied)) << errorText_;
    EXPECT_EQ(Line(1), "staff | 4/4 key 0 <C5 A4~>q <D5 A4>q rh |");
    EXPECT_EQ(finale.MenuCommands().size(), 1u);
    // The source keeps its half note when it is not removed.
    EXPECT_EQ(Line(2), "staff | A4h rh |");
}

}  // namespace
