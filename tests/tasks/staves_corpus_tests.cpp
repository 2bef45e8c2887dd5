// The staff tasks on real scores: no note of the source is lost by a split, and swapping twice
// gives the music back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "host/musicxml/import.h"
#include "host/musicxml/survey.h"
#include "model/entrylayers.h"
#include "tasks/staves/staffmerge.h"
#include "tasks/staves/staffsplit.h"
#include "tasks/staves/staffswap.h"
#include "tasks/staves/stavesfromlayers.h"
#include "tasks/staves/stavestolayers.h"
#include "tests/tasks/staves_fixture.h"

namespace {

namespace fs = std::filesystem;
using staves_testing::StavesTest;
using Note = std::tuple<int, int, int, int>;  // measure, position, displacement, alteration

// Scores whose first staff holds chords in layer 1 only.
const char* const ChordScores[] = {
    "lilypond-21d-Chords-SchubertStabatMater.xml",
    "music21-joplin-maple_leaf_rag.mxl",
    "music21-schumann_robert-dichterliebe_no2.xml",
    "music21-mozart-k545-movement1_exposition.mxl",
};

// Scores whose first staff holds music in more than one layer.
const char* const LayeredScores[] = {
    "lilypond-43h-MultiStaff-Chords.xml",
    "libmusicxml-SATBExample.xml",
    "libmusicxml-AmazingGrace.xml",
    "music21-demos-voices_with_chords.xml",
    "lilypond-42a-MultiVoice-TwoVoicesOnStaff-Lyrics.xml",
};

// The two empty subclasses below share these helpers, and each is run over its own list of scores.
// A corpus file that is not there skips its tests instead of failing them.
class StavesOnCorpus : public StavesTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The skip has to come from SetUp itself: GoogleTest then leaves out the test body but still
    // runs TearDown.
    void SetUp() override {
        StavesTest::SetUp();
        fs::path file = fs::path(ZK_CORPUS_DIR) / GetParam();
        if (!fs::exists(file)) GTEST_SKIP() << "no corpus score " << file;
        musicxml::ImportFile(finale, file.string());
    }

    // Empty staves right after the first one, as many as a split can ask for.
    void AddEmptyStaves(int count) {
        // This is a copy, so the document sees no change until SetStaffOrder hands the finished
        // order back.
        std::vector<std::uint16_t> order = finale.StaffOrder();
        for (int staff = 0; staff < count; ++staff) {
            // Inserting at 1 + staff keeps the new staves together and in order behind the first.
            // With staves A B and a count of 2 the order becomes A, new 1, new 2, B, so the later
            // staves of the score move down by two slots.
            order.insert(order.begin() + 1 + staff, finale.AddStaff());
        }
        finale.SetStaffOrder(0, order);
    }

    // Slots count from 1 and layers from 0, with both layer ends included. The notes of the wanted
    // layers go into one sorted list that keeps duplicates, so comparing two lists finds a lost
    // note as well as a doubled one, wherever the notes moved.
    std::vector<Note> NotesOf(int slot, int firstLayer, int lastLayer) const {
        std::vector<Note> notes;
        std::uint16_t staff = finale.StaffOrder()[static_cast<std::size_t>(slot - 1)];
        for (int index = firstLayer; index <= lastLayer; ++index) {
            // One loader spans the whole score, so the position below runs on across the barlines.
            FCNoteEntryLayer layer(index, staff, 1, finale.MeasureCount());
            EXPECT_TRUE(layer.Load());
            for (int position = 0; position < layer.GetCount(); ++position) {
                FCNoteEntry* entry = layer.GetItemAt(position);
                // The IsNote test in the loop condition makes a rest add nothing, even if it holds
                // an item.
                for (int note = 0; entry->IsNote() && note < entry->GetCount(); ++note) {
                    notes.emplace_back(entry->GetMeasure(), entry->GetMeasurePos(),
                                       entry->GetItemAt(note)->GetDisplacement(),
                                       entry->GetItemAt(note)->GetRaiseLower());
                }
            }
        }
        // Layers are read one after the other, so without sorting the same notes dealt out
        // differently would compare unequal.
        std::sort(notes.begin(), notes.end());
        return notes;
    }

    // Both slots are included, and a range whose first slot is past its last gives an empty list.
    // The pieces are sorted again after joining, because sorted lists put end to end are not
    // sorted as a whole.
    std::vector<Note> NotesOfStaves(int first, int last, int lastLayer) const {
        std::vector<Note> notes;
        for (int slot = first; slot <= last; ++slot) {
            std::vector<Note> more = NotesOf(slot, 0, lastLayer);
            notes.insert(notes.end(), more.begin(), more.end());
        }
        std::sort(notes.begin(), notes.end());
        return notes;
    }

    // The slot that is split, the top staff. AddEmptyStaves puts its staves right below it, where
    // a downward split looks for them.
    int source_ = 1;
};

class ChordsOnCorpus : public StavesOnCorpus {};
class LayersOnCorpus : public StavesOnCorpus {};

// Every note of the chords is on exactly one staff afterwards, at its place.
TEST_P(ChordsOnCorpus, SplittingOneLinePerStaffKeepsEveryNote) {
    // A chord can need one staff for each of its notes, and the source staff takes one of them
    // itself.
    AddEmptyStaves(FCNoteEntry::MaximumNotes - 1);
    FCMusicRegion region = Select(source_, source_);
    FCSplitStavesHandler handler(0, false, 0, 0);
    EditScope edit("Split");
    ASSERT_TRUE(handler.Prepare(region, false, nullptr))
        << FCString(*handler.GetErrorText()).GetCString();
    // Read between Prepare and Split, so the comparison covers just what Split does to the music.
    std::vector<Note> before = NotesOf(source_, 0, 0);
    ASSERT_TRUE(handler.Split(region));
    edit.End();
    // The handler tells how many staves it used besides the source. With 3 extra staves the lines
    // lie on slots 1 to 4.
    int last = source_ + handler.GetExtraStaves();
    EXPECT_EQ(NotesOfStaves(source_, last, 0), before);
    // The added staves that were not needed must be empty in all four layers. If every one was
    // used, the range is reversed and the check passes on an empty list.
    EXPECT_TRUE(NotesOfStaves(last + 1, source_ + FCNoteEntry::MaximumNotes - 1, 3).empty());
}

TEST_P(LayersOnCorpus, SplittingFromLayersKeepsEveryNote) {
    // Four layers need four staves, and the source is one of them.
    AddEmptyStaves(3);
    std::vector<Note> before = NotesOf(source_, 0, 3);
    FCMusicRegion region = Select(source_, source_);
    FCStavesFromLayersHandler handler(0);
    EditScope edit("Split from Layers");
    ASSERT_TRUE(handler.Split(region)) << FCString(*handler.GetErrorText()).GetCString();
    edit.End();
    // All four layers before are held against layer 1 of four staves after, so a note left in a
    // higher layer shows up as missing here.
    EXPECT_EQ(NotesOfStaves(source_, source_ + 3, 0), before);
    for (int slot = source_; slot <= source_ + 3; ++slot) {
        EXPECT_TRUE(NotesOf(slot, 1, 3).empty()) << "slot " << slot;
    }
}

// The staff merge joins the lines into the chords they came from again.
TEST_P(ChordsOnCorpus, SplittingAndMergingBackGivesTheChords) {
    AddEmptyStaves(FCNoteEntry::MaximumNotes - 1);
    std::vector<Note> before = NotesOf(source_, 0, 0);
    // Declared outside the block because the merge needs it after the split handler is gone. The
    // block also ends the split's edit scope before the merge opens another.
    int last = 0;
    {
        FCMusicRegion region = Select(source_, source_);
        FCSplitStavesHandler handler(0, false, 0, 0);
        EditScope edit("Split");
        ASSERT_TRUE(handler.Prepare(region, false, nullptr) && handler.Split(region));
        last = source_ + handler.GetExtraStaves();
    }
    // Merge takes no region and works from the selection in the host, so the returned region is
    // not needed.
    Select(source_, last);
    FCMergeStavesHandler merge;
    merge.SetMode(FCMergeStavesHandler::PartialLayers);
    merge.SetRemoveSources(true);
    merge.SetSourcesFromLayer1Only(false);
    merge.SetDestination(0);
    merge.SetSortLayers(false);
    EditScope edit("Merge");
    ASSERT_TRUE(merge.Merge()) << merge.GetErrorText()->GetCString();
    edit.End();
    EXPECT_EQ(NotesOf(source_, 0, 0), before) << "the chords of layer 1";
    EXPECT_TRUE(NotesOfStaves(source_ + 1, last, 3).empty());
}

TEST_P(ChordsOnCorpus, SwappingTwiceGivesTheMusicBack) {
    // A swap needs a top and a bottom staff that differ, so a score of one staff gets an empty
    // one.
    if (finale.StaffOrder().size() < 2) AddEmptyStaves(1);
    std::string music = musicxml::MusicOf(finale);
    int last = static_cast<int>(finale.StaffOrder().size());
    // Each round selects again and has an edit scope of its own. The second swap has to undo the
    // first, and the whole music is compared, not just the notes.
    for (int time = 0; time < 2; ++time) {
        Select(1, last);
        FCStavesSwapper swapper(false);
        EditScope edit("Swap");
        ASSERT_TRUE(swapper.SwapStaves());
    }
    EXPECT_EQ(musicxml::FirstDifference(music, musicxml::MusicOf(finale)), "");
}

// GoogleTest allows only letters, digits and underscores here, so
// "music21-joplin-maple_leaf_rag.mxl" becomes "music21_joplin_maple_leaf_rag_mxl". The cast
// matters because isalnum is undefined for negative char values.
std::string ScoreName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name;
    for (const char* c = info.param; *c != 0; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

// Merging the staves back into the layers they came from gives each layer its notes again.
TEST_P(LayersOnCorpus, SplittingFromLayersAndMergingToLayersGivesTheLayers) {
    AddEmptyStaves(3);
    std::vector<std::vector<Note>> before;
    // The layers are kept apart, unlike in the tests above, so a note that comes back in the wrong
    // layer fails.
    for (int layer = 0; layer < 4; ++layer) before.push_back(NotesOf(source_, layer, layer));
    {
        FCMusicRegion region = Select(source_, source_);
        FCStavesFromLayersHandler handler(0);
        EditScope edit("Split from Layers");
        ASSERT_TRUE(handler.Split(region)) << FCString(*handler.GetErrorText()).GetCString();
    }
    // The four staves of the split, top to bottom, go back to layers 1 to 4 of the top one.
    Select(source_, source_ + 3);
    FCStavesToLayersHandler merge;
    merge.SetDestination(0);
    EditScope edit("Merge to Layers");
    ASSERT_TRUE(merge.Merge()) << merge.GetErrorText()->GetCString();
    edit.End();
    for (int layer = 0; layer < 4; ++layer) {
        EXPECT_EQ(NotesOf(source_, layer, layer), before[static_cast<std::size_t>(layer)])
            << "layer " << layer + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ChordsOnCorpus, ::testing::ValuesIn(ChordScores), ScoreName);
INSTANTIATE_TEST_SUITE_P(Corpus, LayersOnCorpus, ::testing::ValuesIn(LayeredScores), ScoreName);

}  // namespace
