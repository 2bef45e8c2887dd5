// Operations undone by their inverse on real scores: each file is imported from the shared corpus,
// operated on as a whole and compared with the music it had.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/musicxml/export.h"
#include "host/musicxml/import.h"
#include "host/musicxml/survey.h"
#include "tasks/layers/layeroperations.h"
#include "tasks/layers/layertoolkit.h"
#include "tests/support/casenames.h"
#include "tests/tasks/layertoolkit_fixture.h"
#include "tests/support/editscope.h"

namespace {

namespace fs = std::filesystem;
using layertoolkit_testing::LayerToolkitTest;

// Scores with two voices on a staff, chords, tuplets, ties, slurs, articulations and hidden
// rests; layer 4 is free in all of them.
const char* const CorpusScores[] = {
    "lilypond-42a-MultiVoice-TwoVoicesOnStaff-Lyrics.xml",
    "music21-demos-voices_with_chords.xml",
    "music21-bach-bwv248.23-2.mxl",
    "music21-cpebach-h186.mxl",
    "osmd-test_tuplet_multivoice_alignment.musicxml",
    "lilypond-32a-Notations.xml",
    "osmd-Beethoven_AnDieFerneGeliebte.xml",
};

class LayerInversesOnCorpus : public LayerToolkitTest,
                              public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        LayerToolkitTest::SetUp();
        fs::path file = fs::path(ZK_CORPUS_DIR) / GetParam();
        if (!fs::exists(file)) GTEST_SKIP() << "no corpus score " << file;
        musicxml::ImportFile(finale, file.string());
        music_ = musicxml::MusicOf(finale);
    }

    FCMusicRegion Everything() {
        return Select(1, static_cast<int>(finale.StaffOrder().size()), 1, finale.MeasureCount());
    }

    void ExpectTheOriginalMusic() {
        EXPECT_EQ(musicxml::FirstDifference(music_, musicxml::MusicOf(finale)), "");
    }

    std::string music_;
};

TEST_P(LayerInversesOnCorpus, SwappingTwiceGivesTheOriginalMusic) {
    // The swap makes new entries, so the numbers differ from the original's.
    EditScope edit;
    FCMusicRegion region = Everything();
    ASSERT_TRUE(SwapLayers(region, 0b0011));
    ASSERT_TRUE(SwapLayers(region, 0b0011));
    ExpectTheOriginalMusic();
}

TEST_P(LayerInversesOnCorpus, CopyingAndRemovingTheCopyGivesTheOriginalMusic) {
    EditScope edit;
    FCLayerToolkit toolkit;
    ASSERT_TRUE(toolkit.CopyLayer(
        Everything(), {.sourceLayer = 1, .destinationLayer = 4, .copyExpressions = true}));
    EXPECT_NE(musicxml::MusicOf(finale), music_);
    ASSERT_TRUE(RemoveLayers(Everything(), 0b1000, true));
    ExpectTheOriginalMusic();
}

TEST_P(LayerInversesOnCorpus, MovingThereAndBackGivesTheOriginalMusic) {
    EditScope edit;
    FCLayerToolkit toolkit;
    ASSERT_TRUE(toolkit.CopyLayer(
        Everything(),
        {.sourceLayer = 1, .destinationLayer = 4, .isMove = true, .copyExpressions = true}));
    ASSERT_TRUE(toolkit.CopyLayer(
        Everything(),
        {.sourceLayer = 4, .destinationLayer = 1, .isMove = true, .copyExpressions = true}));
    ExpectTheOriginalMusic();
}

// Unprinted rests and a forward: the layer they are in moves to layer 3 and back, and they stay
// hidden there and in the export.
TEST_F(LayerToolkitTest, MovingALayerThereAndBackKeepsItsHiddenRests) {
    const std::string score =
        "<score-partwise><part-list><score-part id=\"P1\"><part-name>A</part-name></score-part>"
        "</part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
        "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>"
        "<note print-object=\"no\"><rest/><duration>1</duration><type>quarter</type></note>"
        "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration>"
        "<type>quarter</type></note><forward><duration>2</duration></forward></measure>"
        "</part></score-partwise>";
    musicxml::ImportScore(finale, score, "hidden rests");
    std::string music = musicxml::MusicOf(finale);
    FCLayerToolkit toolkit;
    FCMusicRegion region = Select(1, 1, 1, 1);
    EditScope edit;
    ASSERT_TRUE(toolkit.CopyLayer(
        region,
        {.sourceLayer = 1, .destinationLayer = 3, .isMove = true, .copyExpressions = true}));
    ASSERT_TRUE(toolkit.CopyLayer(
        region,
        {.sourceLayer = 3, .destinationLayer = 1, .isMove = true, .copyExpressions = true}));
    edit.End();
    EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale)), "");
    musicxml::Warnings warnings;
    std::string exported = musicxml::ExportScore(finale, warnings);
    EXPECT_NE(exported.find("print-object=\"no\""), std::string::npos) << exported;
}

INSTANTIATE_TEST_SUITE_P(Corpus, LayerInversesOnCorpus, ::testing::ValuesIn(CorpusScores),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return TestNameOf(info.param);
                         });

}  // namespace
