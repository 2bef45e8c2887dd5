// Chord-line operations undone by their inverse on real scores give the original notes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/strings.h"
#include "host/musicxml/import.h"
#include "host/musicxml/survey.h"
#include "model/region.h"
#include "tasks/chordlines/linelists.h"
#include "tasks/chordlines/noteentryprocessing.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/tasks/corpusmusic.h"
#include "tests/tasks/layertoolkit_fixture.h"

namespace {

// Runs a chord-line operation over a whole imported score, then its inverse, and checks that the
// notes are those read right after the import. SetUp imports the score named by the test parameter
// and keeps its music as text in music_. Process is the step the tests share: it selects the whole
// score, runs one handler over it inside an edit and says whether anything changed, so that a test
// can tell a real round trip from one where no chord qualified. The octave test runs on the
// shorter score list, the other two on the longer one.
std::string CorpusCaseName(const ::testing::TestParamInfo<const char*>& info) {
    return TestNameOf(info.param);
}

using Handler = FCNoteEntryProcessingHandler;
using layertoolkit_testing::LayerToolkitTest;

// Chorales with single-note parts and piano scores with chords, voices, grace notes and tuplets.
const char* const Scores[] = {
    "music21-bach-bwv66.6.mxl",
    "music21-bach-bwv269.mxl",
    "libmusicxml-SATBExample.xml",
    "lilypond-21d-Chords-SchubertStabatMater.xml",
    "music21-mozart-k545-movement1_exposition.mxl",
    "music21-joplin-maple_leaf_rag.mxl",
    "osmd-JohannSebastianBach_PraeludiumInCDur_BWV846_1.xml",
    "music21-schumann_clara-polonaise_op1n1.mxl",
};

// Scores whose chords hold no octave of their own: "Octave top" takes away the upper note of
// every octave, the added ones and any the music had.
const char* const ScoresWithoutOctaves[] = {
    "music21-bach-bwv66.6.mxl",
    "music21-bach-bwv269.mxl",
    "libmusicxml-SATBExample.xml",
    "lilypond-21d-Chords-SchubertStabatMater.xml",
};

class ChordLinesOnCorpus : public LayerToolkitTest,
                           public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        LayerToolkitTest::SetUp();
        std::filesystem::path file = corpus_testing::CorpusFile(GetParam());
        // A score that is not on disk skips the test instead of failing it; the skip returns from
        // SetUp and the test body does not run.
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus score " << file;
        musicxml::ImportFile(finale, file.string());
        music_ = musicxml::MusicOf(finale);
    }

    bool Process(int task, const FCChordLineOptions& options, const char* lineText = nullptr) {
        finale.Select(host::Region::Measures(1, static_cast<int>(finale.StaffOrder().size()), 1,
                                             finale.MeasureCount()));
        FCMusicRegion region;
        EXPECT_TRUE(region.SetCurrentSelection());
        FCString text(lineText != nullptr ? lineText : "");
        // A null lineText gives the handler no list at all. The list is declared before the
        // handler, which gets a bare pointer, so it outlives it.
        std::unique_ptr<FCStrings> lines(lineText != nullptr ? CreateLineList(&text) : nullptr);
        Handler handler(lines.get(), task, Handler::AnyNote);
        handler.SetOptions(options);
        EditScope edit("Chord Lines");
        bool done = ProcessRegionEntries(&region, &handler);
        if (!done) edit.Cancel();
        return done;
    }

    void ExpectTheOriginalMusic() {
        EXPECT_EQ(musicxml::FirstDifference(music_, musicxml::MusicOf(finale)), "");
    }

    std::string music_;
};

// Lines that move away from the rest of the chord keep their line numbers, so the same lines
// come back; every note of a chord moves on "Full chord".
TEST_P(ChordLinesOnCorpus, TransposingALineAndBackAgain) {
    // Mode 4 counts the lines from the top, 5 from the bottom, 0 moves the full chord; direction 0
    // is up, 1 down.
    struct Move {
        int mode;
        const char* lines;
        int direction;
    };
    for (int interval : {1, 4, 6}) {
        for (Move move : {Move{4, "1", 0}, Move{5, "1", 1}, Move{0, nullptr, 0}}) {
            FCChordLineOptions there{.transposeMode = move.mode,
                                     .transposeInterval = interval,
                                     .transposeDirection = move.direction};
            FCChordLineOptions back = there;
            back.transposeDirection = 1 - move.direction;
            bool moved = Process(Handler::TransposeTask, there, move.lines);
            // Single notes refuse the full-chord move, so the way back has to give the same answer
            // as the way there, which need not be true.
            EXPECT_EQ(Process(Handler::TransposeTask, back, move.lines), moved);
            ExpectTheOriginalMusic();
        }
    }
}

class OctavesOnCorpus : public ChordLinesOnCorpus {};

TEST_P(OctavesOnCorpus, AddingAnOctaveAndDeletingOctaveTopGiveTheOriginalNotes) {
    ASSERT_TRUE(Process(Handler::AddTask, {.addInterval = 6, .addReference = 0}));
    // Shows that the octaves did arrive, so that the equality below is not that of an untouched
    // score.
    EXPECT_NE(musicxml::MusicOf(finale), music_);
    ASSERT_TRUE(Process(Handler::DeleteTask, {.deleteMode = 0}));
    ExpectTheOriginalMusic();
}

// The bottom note goes up an octave and becomes the top one, so rotating down picks that same
// note: C4 E4 G4 sounds as E4 G4 C5 and comes back. A score where no chord can rotate must be left
// as it was.
TEST_P(ChordLinesOnCorpus, RotatingUpThenDown) {
    if (Process(Handler::RotateTask, {.rotateDirection = 0})) {
        EXPECT_NE(musicxml::MusicOf(finale), music_);
        EXPECT_TRUE(Process(Handler::RotateTask, {.rotateDirection = 1}));
    }
    ExpectTheOriginalMusic();
}

INSTANTIATE_TEST_SUITE_P(Corpus, ChordLinesOnCorpus, ::testing::ValuesIn(Scores), CorpusCaseName);
INSTANTIATE_TEST_SUITE_P(Corpus, OctavesOnCorpus, ::testing::ValuesIn(ScoresWithoutOctaves),
                         CorpusCaseName);

}  // namespace
