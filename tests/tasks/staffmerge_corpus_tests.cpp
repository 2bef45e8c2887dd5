// The staff merges on four-part chorales: every note of the merged staves arrives, and a
// refused merge leaves the document as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/musicxml/import.h"
#include "model/region.h"
#include "tasks/layers/layertoolkit.h"
#include "tasks/staves/staffmerge.h"
#include "tasks/staves/stavestolayers.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/tasks/stafftasks_fixture.h"

namespace {

namespace fs = std::filesystem;
using stafftasks_testing::Sounding;
using stafftasks_testing::StaffTasksTest;

const char* const Chorales[] = {
    "music21-bach-bwv66.6.mxl",
    "music21-bach-bwv67.4.xml",
    "music21-bach-bwv269.mxl",
    "music21-bach-bwv140.7.mxl",
};

class StaffMergeOnChorales : public StaffTasksTest,
                             public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        StaffTasksTest::SetUp();
        fs::path file = fs::path(ZK_CORPUS_DIR) / GetParam();
        if (!fs::exists(file)) GTEST_SKIP() << "no corpus score " << file;
        musicxml::ImportFile(finale, file.string());
        ASSERT_GE(finale.StaffOrder().size(), 4u);
    }

    std::uint16_t Staff(int slot) const {
        return finale.StaffOrder()[static_cast<std::size_t>(slot - 1)];
    }
};

// Full-measure and partial layers alike; the chorales' two voices never meet in a unison of the
// same rhythm, which a chord would hold once.
TEST_P(StaffMergeOnChorales, SopranoAndAltoMergeIntoOneStaffWithEveryNote) {
    std::vector<Sounding> before = Notes({Staff(1), Staff(2)});
    for (std::int32_t mode :
         {FCMergeStavesHandler::FullMeasureLayers, FCMergeStavesHandler::PartialLayers}) {
        SelectSlots(1, 2);
        EditScope edit("Merge");
        FCMergeStavesHandler merge;
        merge.SetMode(mode);
        merge.SetRemoveSources(true);
        ASSERT_TRUE(merge.Merge()) << merge.GetErrorText()->GetCString();
        EXPECT_EQ(Notes({Staff(1)}), before) << "mode " << mode;
        EXPECT_TRUE(Notes({Staff(2)}).empty());
        edit.Cancel();
    }
}

// Tied notes cut the music of both staves at each other's onsets, so every note of either staff
// still starts where it did, now perhaps tied on.
TEST_P(StaffMergeOnChorales, SopranoAndAltoTieMergeWithEveryOnset) {
    std::vector<Sounding> before = Notes({Staff(1), Staff(2)});
    SelectSlots(1, 2);
    EditScope edit("Merge");
    FCMergeStavesHandler merge;
    merge.SetMode(FCMergeStavesHandler::TiedNotes);
    merge.SetRemoveSources(true);
    ASSERT_TRUE(merge.Merge()) << merge.GetErrorText()->GetCString();
    edit.End();
    std::vector<Sounding> after = Notes({Staff(1)});
    for (const Sounding& note : before) {
        EXPECT_TRUE(std::binary_search(after.begin(), after.end(), note))
            << ::testing::PrintToString(note);
    }
    EXPECT_TRUE(Notes({Staff(2)}).empty());
}

TEST_P(StaffMergeOnChorales, AllFourVoicesMergeToLayersWithEveryNote) {
    std::vector<Sounding> before = Notes({Staff(1), Staff(2), Staff(3), Staff(4)});
    SelectSlots(1, 4);
    EditScope edit("Merge to Layers");
    FCStavesToLayersHandler merge;
    ASSERT_TRUE(merge.Merge()) << merge.GetErrorText()->GetCString();
    edit.End();
    EXPECT_EQ(Notes({Staff(1)}), before);
    EXPECT_TRUE(Notes({Staff(2), Staff(3), Staff(4)}).empty());
}

// The alto's music is put into its layer 2 first; merging to layers then refuses.
TEST_P(StaffMergeOnChorales, ARefusedMergeToLayersLeavesTheDocumentAsItWas) {
    {
        EditScope edit("Move");
        SelectSlots(2, 2);
        FCMusicRegion alto;
        ASSERT_TRUE(alto.SetCurrentSelection());
        FCLayerToolkit toolkit;
        ASSERT_TRUE(toolkit.CopyLayer(alto, LayerCopy{1, 2, true, false, true, 0}));
    }
    SelectSlots(1, 4);
    host::Bytes before = finale.Snapshot();
    EditScope edit("Merge to Layers");
    FCStavesToLayersHandler merge;
    EXPECT_FALSE(merge.Merge());
    edit.Cancel();
    EXPECT_TRUE(finale.Snapshot() == before);
}

// The soprano's music is copied into its layers 2 to 4, so that the alto's first measure of
// another rhythm finds no free layer; the measures merged before it go with the cancel.
TEST_P(StaffMergeOnChorales, AMergeThatRunsOutOfLayersLeavesTheDocumentAsItWas) {
    {
        EditScope edit("Copy");
        SelectSlots(1, 1);
        FCMusicRegion soprano;
        ASSERT_TRUE(soprano.SetCurrentSelection());
        FCLayerToolkit toolkit;
        for (int layer : {2, 3, 4}) {
            ASSERT_TRUE(toolkit.CopyLayer(soprano, LayerCopy{1, layer, false, false, true, 0}));
        }
    }
    SelectSlots(1, 2);
    host::Bytes before = finale.Snapshot();
    EditScope edit("Merge");
    FCMergeStavesHandler merge;
    merge.SetRemoveSources(true);
    EXPECT_FALSE(merge.Merge());
    EXPECT_STREQ(merge.GetErrorText()->GetCString(),
                 "All layers becomes full. Please implode a smaller or less complex section.");
    edit.Cancel();
    EXPECT_TRUE(finale.Snapshot() == before);
}

INSTANTIATE_TEST_SUITE_P(Corpus, StaffMergeOnChorales, ::testing::ValuesIn(Chorales),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return TestNameOf(info.param);
                         });

}  // namespace
