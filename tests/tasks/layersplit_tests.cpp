// Splitting the chords of layer 1 into layers on small scores: which note goes where, the
// rests the new layers get, and what the host keeps beside the entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/percussion.h"
#include "model/entrydetails.h"
#include "model/entrylayers.h"
#include "model/smartshapes.h"
#include "model/staves.h"
#include "tasks/layers/layersplit.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/tasks/layertoolkit_fixture.h"

namespace {

using ::PrintTo;
using layertoolkit_testing::LayerToolkitTest;

constexpr std::uint32_t ArticulationFlag = 0x00200000;
constexpr std::uint32_t PlacedRestFlag = 0x00008000;

struct SplitOptions {
    bool duplicateUnisons = false;
    bool centerRests = false;
    bool simplifyRests = false;
};

class LayerSplit : public LayerToolkitTest {
protected:
    // Runs the split in an edit, which is cancelled when nothing changed, as the task's edit is.
    bool Split(FCMusicRegion region, SplitOptions options = {}) {
        EditScope edit("Split");
        FCSplitLayerProcessor split(&region);
        split.SetDuplicateUnisons(options.duplicateUnisons);
        split.SetCenterRests(options.centerRests);
        split.SetSimplifyRests(options.simplifyRests);
        bool changed = split.Run();
        if (!changed) edit.Cancel();
        return changed;
    }

    bool SplitAll(SplitOptions options = {}) {
        return Split(
            Select(1, static_cast<int>(finale.StaffOrder().size()), 1, finale.MeasureCount()),
            options);
    }

    // A slur of staff 1 layer 1 from one entry to another, made as the plug-in makes shapes.
    void Slur(int leftPosition, int rightPosition, std::int16_t type) {
        EditScope edit("Slur");
        FCNoteEntryLayer layer(0, 1, 1, -1);
        ASSERT_TRUE(layer.Load());
        FCNoteEntry* left = layer.GetItemAt(leftPosition);
        FCNoteEntry* right = layer.GetItemAt(rightPosition);
        FCSmartShape shape;
        shape.SetShapeType(type);
        shape.SetEntryAttached(true);
        for (auto [segment, entry] :
             {std::pair{shape.GetLeftSegment(), left}, std::pair{shape.GetRightSegment(), right}}) {
            segment->SetStaff(1);
            segment->SetMeasure(entry->GetMeasure());
        }
        ASSERT_TRUE(shape.SaveNewAttached(left, right));
        ASSERT_TRUE(layer.Save());
    }

    struct Shape {
        std::int16_t type;
        std::uint32_t leftEntry;
        std::uint32_t rightEntry;
        bool operator==(const Shape&) const = default;
    };

    std::vector<Shape> Shapes() const {
        std::vector<Shape> shapes;
        for (const auto& [keys, data] : finale.Records(ShapeTag)) {
            shapes.push_back({static_cast<std::int16_t>(bytes::Read16(data.data(), 0)),
                              bytes::Read32(data.data(), 10), bytes::Read32(data.data(), 40)});
        }
        return shapes;
    }

    void PutAccent(int layerIndex, int index) {
        host::Bytes accent(12, 0);
        accent[0] = 5;
        PutDetail(ArticulationTag, 1, 1, layerIndex, index, ArticulationFlag, accent);
    }

    // Staff positions of the rests of a layer of measure 1, as the host places them.
    std::vector<int> RestPositions(int layerIndex) {
        std::vector<int> positions;
        FCNoteEntryLayer layer(layerIndex, 1, 1, -1);
        EXPECT_TRUE(layer.Load());
        for (int index = 0; index < layer.GetCount(); ++index) {
            FCNoteEntry* entry = layer.GetItemAt(index);
            if (entry->IsRest()) positions.push_back(entry->GetItemAt(0)->CalcStaffPosition());
        }
        return positions;
    }

    std::uint32_t Flags(int layerIndex, int index) const {
        host::Bytes entries = finale.Entries(1, 1, layerIndex);
        return bytes::Read32(entries.data() + host::EntrySize * index, 8);
    }
};

struct SplitCase {
    std::string name;
    std::string score;
    SplitOptions options;
    std::string result;  // empty: nothing changes and the split reports no change
};

class LayerSplitCases : public LayerSplit, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(LayerSplitCases, GiveEachLayerOneNoteOfEachChordFromTheTop) {
    const SplitCase& c = GetParam();
    finale.Build(c.score);
    std::string before = finale.Notation();
    EXPECT_EQ(SplitAll(c.options), !c.result.empty());
    EXPECT_EQ(finale.Notation(), c.result.empty() ? before : c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Scores, LayerSplitCases,
    ::testing::Values(
        SplitCase{"AChordThenASingleNote",
                  "staff | <C4 E4 G4>h D4h |",
                  {},
                  "staff | 4/4 key 0 G4h D4h L2: E4h rh L3: C4h rh |\n"},
        SplitCase{"AChordThenASingleNoteDuplicated",
                  "staff | <C4 E4 G4>h D4h |",
                  {true},
                  "staff | 4/4 key 0 G4h D4h L2: E4h D4h L3: C4h D4h |\n"},
        SplitCase{"ChordsOfTwoAndThreeNotes",
                  "staff | <C4 E4 G4>q <D4 F4>q rh |",
                  {},
                  "staff | 4/4 key 0 G4q F4q rh L2: E4q D4q rh L3: C4q rq rh |\n"},
        SplitCase{"AFiveNoteChordLeavesTheStaffAlone",
                  "staff | <C4 E4 G4>h <C4 E4 G4 B4 D5>h |",
                  {},
                  ""},
        SplitCase{"NoChordNothingToSplit", "staff | C4h D4h |", {}, ""},
        SplitCase{"MusicInLayerTwoLeavesTheStaffAlone", "staff | <C4 E4>w L2: G4w |", {}, ""},
        SplitCase{"OnlyTheStaffWithChordsSplits",
                  "staff | C4w |\nstaff | <C4 E4>w |",
                  {},
                  "staff | 4/4 key 0 C4w |\nstaff | E4w L2: C4w |\n"},
        SplitCase{"TiesGoWithTheirNotes",
                  "staff | <C4 E4>h~ <C4 E4>h |",
                  {},
                  "staff | 4/4 key 0 E4h~ E4h L2: C4h~ C4h |\n"},
        SplitCase{"UnisonsSplitOnePerLayer",
                  "staff | <C4 C4 E4>w |",
                  {},
                  "staff | 4/4 key 0 E4w L2: C4w L3: C4w |\n"},
        SplitCase{"TupletsKeepTheirRhythm",
                  "staff | {3:2 <C4 E4>e D4e <E4 G4>e} rq rh |",
                  {},
                  "staff | 4/4 key 0 {3:2 E4e D4e G4e} rq rh L2: {3:2 C4e re E4e} rq rh |\n"},
        SplitCase{"RestsSimplified",
                  "staff | <C4 E4>q D4q E4q F4q |",
                  {false, false, true},
                  "staff | 4/4 key 0 E4q D4q E4q F4q L2: C4q rq rh |\n"}),
    CaseName());

// Entries before the region keep their place in layer 1 and are rests of the new layer; with
// "Centered Rests" those rests sit above the staff, the others in its middle, and the rests of
// layer 1 outside the region stay where they were, placed by hand or not.
TEST_F(LayerSplit, APartialRegionLeavesItsOutsideToLayerOne) {
    finale.Build("staff | rq <C4 E4>q <D4 F4>q <E4 G4>q |");
    SetEntryFlags(1, 1, 0, 0, PlacedRestFlag);
    FCNoteEntryLayer before(0, 1, 1, 1);
    ASSERT_TRUE(before.Load());
    std::int16_t outsideRest = before.GetItemAt(0)->GetItemAt(0)->GetDisplacement();
    before.FreeFrames();
    host::Region region = host::Region::Measures(1, 1, 1, 1);
    region.startPosition = 2048;
    finale.Select(region);
    FCMusicRegion partial;
    ASSERT_TRUE(partial.SetCurrentSelection());

    ASSERT_TRUE(Split(partial, {false, true, false}));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 rq <C4 E4>q F4q G4q L2: rq rq D4q E4q |\n");
    EXPECT_EQ(RestPositions(1), (std::vector<int>{4, 4}));
    EXPECT_NE(Flags(1, 0) & PlacedRestFlag, 0u);
    FCNoteEntryLayer after(0, 1, 1, 1);
    ASSERT_TRUE(after.Load());
    EXPECT_EQ(after.GetItemAt(0)->GetItemAt(0)->GetDisplacement(), outsideRest);
}

// Older hosts have no document option for rests, and their records have other layouts.
TEST_F(LayerSplit, CenteredRestsInsideTheRegionSitInTheMiddleOfTheStaff) {
    for (std::uint32_t version : {0x0F000000u, 0x11000000u, 0x12050000u}) {
        UseHostVersion(version);
        finale.NewDocument();
        finale.Build("staff | <C4 E4>h D4q rq |");
        ASSERT_TRUE(SplitAll({false, true, true}));
        EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 E4h D4q rq L2: C4h rh |\n");
        EXPECT_EQ(RestPositions(0), (std::vector<int>{-4})) << std::hex << version;
        EXPECT_EQ(RestPositions(1), (std::vector<int>{-4})) << std::hex << version;
        EXPECT_EQ(finale.ProtocolViolations(), 0) << std::hex << version;
    }
}

// The new layers are saved before their rests are centred, which then go back to the host
// frame by frame: every measure with a rest, however the formatter joined them, keeps it centred.
TEST_F(LayerSplit, CenteredRestsOfEveryMeasureReachTheHost) {
    finale.Build("staff | <C4 E4>q D4q E4q F4q | <G4 B4>w | <C4 E4>h D4h | <C4 E4 G4>w |");
    ASSERT_TRUE(SplitAll({false, true, true}));
    EXPECT_EQ(finale.Notation(),
              "staff | 4/4 key 0 E4q D4q E4q F4q L2: C4q rq rh L3: rw | B4w L2: G4w L3: rw "
              "| E4h D4h L2: C4h rh L3: rw | G4w L2: E4w L3: C4w |\n");
    EXPECT_EQ(RestPositions(1), (std::vector<int>{-4, -4, -4}));
    EXPECT_EQ(RestPositions(2), (std::vector<int>{-4, -4, -4}));
}

// Bare chords leave nothing to do after the new layers' save, so their rests are centred before
// it: the one save writes them centred in every measure, whatever its key.
TEST_F(LayerSplit, CenteredRestsOfBareChordsGoOutWithTheNewLayersSave) {
    finale.Build("staff | <C4 E4>q D4q <C4 E4 G4>h | key 1 <C4 E4>w | key -3 D4w |");
    ASSERT_TRUE(SplitAll({false, true, false}));
    EXPECT_EQ(finale.Notation(),
              "staff | 4/4 key 0 E4q D4q G4h L2: C4q rq E4h L3: rq rq C4h | key 1 E4w L2: C4w "
              "L3: rw | key -3 D4w L2: rw L3: rw |\n");
    EXPECT_EQ(RestPositions(1), (std::vector<int>{-4, -4}));
    EXPECT_EQ(RestPositions(2), (std::vector<int>{-4, -4, -4, -4}));
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

// The chord before the region leaves a rest in layer 2 of measure 1 while the formatter joins in
// measure 2 only: its save of the whole layer settles the measure-1 rest's note ID too.
TEST_F(LayerSplit, SimplifiedRestsWithoutCenteringSaveTheNewLayerWhole) {
    finale.Build("staff | <C4 E4>h <C4 E4>h | <C4 E4>q D4q E4q F4q |");
    host::Region selection = host::Region::Measures(1, 1, 1, 2);
    selection.startPosition = 2048;
    finale.Select(selection);
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    {
        EditScope edit;
        FCSplitLayerProcessor split(&region);
        split.SetSimplifyRests(true);
        ASSERT_TRUE(split.Run());
    }
    ASSERT_EQ(finale.Notation(),
              "staff | 4/4 key 0 <C4 E4>h E4h L2: rh C4h | E4q D4q E4q F4q L2: C4q rq rh |\n");
    host::Bytes entries = finale.Entries(1, 1, 1);
    const std::uint8_t* rest = host::NoteAt(host::EntryAt(entries, 0), 0);
    EXPECT_EQ(host::Read16(rest + host::notefield::ID), 1);
}

// A document whose rests the host centres itself keeps them where they are and only lets the
// host place them again.
TEST_F(LayerSplit, ADocumentThatCentersRestsItselfOnlyHasThemPlacedAgain) {
    constexpr std::uint32_t PlacementClearedFlag = 0x00040000;
    finale.Build("staff | <C4 E4>h D4q rq |");
    SetEntryFlags(1, 1, 0, 2, PlacementClearedFlag);
    {
        EditScope edit("Preferences");
        FCMiscDocPrefs preferences;
        ASSERT_TRUE(preferences.Load(1));
        preferences.SetDocumentOption(true);
        ASSERT_TRUE(preferences.Save());
    }
    std::vector<int> layerOneRests = RestPositions(0);
    ASSERT_TRUE(SplitAll({false, true, false}));
    EXPECT_EQ(Flags(0, 2) & PlacementClearedFlag, 0u);
    EXPECT_EQ(RestPositions(0), layerOneRests);
}

// A slur from the first to the third chord is drawn again in each new layer between the
// corresponding notes.
TEST_F(LayerSplit, ASlurIsDrawnAgainInEachNewLayer) {
    finale.Build("staff | <C4 E4 G4>q <D4 F4 A4>q <E4 G4 B4>q rq |");
    Slur(0, 2, 1);
    ASSERT_TRUE(SplitAll());
    std::vector<Shape> expected{{1, EntryNumber(1, 1, 0, 0), EntryNumber(1, 1, 0, 2)},
                                {15, EntryNumber(1, 1, 2, 0), EntryNumber(1, 1, 2, 2)},
                                {15, EntryNumber(1, 1, 1, 0), EntryNumber(1, 1, 1, 2)}};
    EXPECT_EQ(Shapes(), expected);
}

TEST_F(LayerSplit, ASlurEndingOnARestOfTheNewLayerIsNotDrawnThere) {
    finale.Build("staff | <C4 E4>h D4h |");
    Slur(0, 1, 0);
    ASSERT_TRUE(SplitAll());
    ASSERT_EQ(Shapes().size(), 1u);
}

// An accent on a chord belongs to each of its notes; a rest of the new layer gets none.
TEST_F(LayerSplit, ArticulationsGoToNotesAndNeverToRests) {
    finale.Build("staff | <C4 E4>h D4h |");
    PutAccent(0, 0);
    PutAccent(0, 1);
    ASSERT_TRUE(SplitAll());
    EXPECT_EQ(DetailCount(ArticulationTag, 1, 1, 1, 0), 1);
    EXPECT_EQ(DetailCount(ArticulationTag, 1, 1, 1, 1), 0);
    EXPECT_EQ(Flags(1, 1) & ArticulationFlag, 0u);
    EXPECT_EQ(DetailCount(ArticulationTag, 1, 1, 0, 1), 1);
}

// The lower note's notehead and accidental go with it into its layer; the top note keeps its own.
TEST_F(LayerSplit, NoteDetailsGoWithTheirNotes) {
    constexpr std::uint32_t NoteDetailFlag = 0x00400000;
    finale.Build("staff | <C4 E4>w |");
    host::Bytes entries = finale.Entries(1, 1, 0);
    auto noteID = [&entries](int note) {
        return bytes::Read16(entries.data() + 16 + 10 * note, 4);
    };
    host::Bytes notehead(20, 0);
    bytes::Write16(notehead.data(), 0, noteID(0));
    bytes::Write16(notehead.data(), 2, 77);
    host::Bytes accidental(20, 0);
    bytes::Write16(accidental.data(), 0, noteID(0));
    bytes::Write16(accidental.data(), 2, 5);
    host::Bytes topNotehead(20, 0);
    bytes::Write16(topNotehead.data(), 0, noteID(1));
    bytes::Write16(topNotehead.data(), 2, 88);
    PutDetail(NoteheadTag, 1, 1, 0, 0, NoteDetailFlag, notehead);
    finale.PutRecord(NoteheadTag, host::EntryDetailKey(EntryNumber(1, 1, 0, 0), 1), topNotehead);
    PutDetail(AccidentalTag, 1, 1, 0, 0, NoteDetailFlag, accidental);

    ASSERT_TRUE(SplitAll());
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 E4w L2: C4w |\n");
    auto value = [this](std::uint32_t tag, int layerIndex) {
        std::uint32_t number = EntryNumber(1, 1, layerIndex, 0);
        std::uint16_t id = bytes::Read16(finale.Entries(1, 1, layerIndex).data() + 16, 4);
        for (const auto& [keys, data] : finale.Records(tag)) {
            if (bytes::Read32(keys.data(), 0) == number && bytes::Read16(data.data(), 0) == id) {
                return static_cast<int>(bytes::Read16(data.data(), 2));
            }
        }
        return 0;
    };
    EXPECT_EQ(value(NoteheadTag, 1), 77);
    EXPECT_EQ(value(AccidentalTag, 1), 5);
    EXPECT_EQ(value(NoteheadTag, 0), 88);
}

// A note-level kind whose note flag is not the entry's detail marker still needs that marker on
// the new layer's entry for the host to show it.
TEST_F(LayerSplit, AMovedNotesPerformanceIsShownInItsNewLayer) {
    constexpr std::uint32_t PerformanceMarkers = 0x00420000;
    finale.Build("staff | <C4 E4>w |");
    host::Bytes performance(10, 0);
    bytes::Write16(performance.data(), 0, bytes::Read16(finale.Entries(1, 1, 0).data() + 16, 4));
    bytes::Write16(performance.data(), 2, 55);
    PutDetail(PerformanceTag, 1, 1, 0, 0, PerformanceMarkers, performance);
    ASSERT_TRUE(SplitAll());
    ASSERT_EQ(finale.Notation(), "staff | 4/4 key 0 E4w L2: C4w |\n");
    EXPECT_EQ(DetailCount(PerformanceTag, 1, 1, 1, 0), 1);
}

// On a percussion staff the note drawn lowest goes first, with its sound, whatever its pitch.
TEST_F(LayerSplit, OnAPercussionStaffTheLowestDrawnNoteGoesDownWithItsSound) {
    finale.Build("staff percussion | <C4 E4>q rq rh |");
    host::PutPercussionStaff(finale, 1, 0x4453, 7, 21);
    host::PutPercussionLayout(finale, 21, {{0x0001, 5}, {0x0002, 9}});
    {
        EditScope edit("Sounds");
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        for (auto [note, noteType] : {std::pair{0, 0x0002}, std::pair{1, 0x0001}}) {
            FCPercussionNoteMod mod;
            mod.SetNoteType(static_cast<std::uint16_t>(noteType));
            ASSERT_TRUE(mod.SaveForNote(cell.GetItemAt(0)->GetItemAt(note)));
        }
        ASSERT_TRUE(cell.Save());
    }
    ASSERT_TRUE(SplitAll());
    EXPECT_EQ(finale.Notation(), "staff percussion | 4/4 key 0 C4q rq rh L2: E4q rq rh |\n");
    FCNoteEntryLayer layerTwo(1, 1, 1, 1);
    ASSERT_TRUE(layerTwo.Load());
    FCPercussionNoteMod sound;
    ASSERT_TRUE(sound.LoadForNote(layerTwo.GetItemAt(0)->GetItemAt(0)));
    EXPECT_EQ(sound.GetNoteType(), 0x0001);
}

// A chord without details gives each layer its note from the layer's own copy of it, which
// must answer for the percussion staff as layer 1 does.
TEST_F(LayerSplit, APercussionChordWithoutDetailsGivesEachLayerItsNote) {
    finale.Build("staff percussion | <C4 E4 G4>w |");
    host::PutPercussionStaff(finale, 1, 0x4453, 7, 21);
    ASSERT_TRUE(SplitAll());
    EXPECT_EQ(finale.Notation(), "staff percussion | 4/4 key 0 G4w L2: E4w L3: C4w |\n");
}

// A hidden layer reads as empty and takes no copy: splitting towards it would lose notes.
TEST_F(LayerSplit, AHiddenLayerThatWouldTakeNotesLeavesTheStaffAlone) {
    finale.Build("staff | <C4 E4 G4>w |");
    finale.ShowLayer(2, false);
    std::string before = finale.Notation();
    EXPECT_FALSE(SplitAll());
    EXPECT_EQ(finale.Notation(), before);
}

TEST_F(LayerSplit, AReadOnlyFrameOfLayerOneLeavesTheStaffAlone) {
    finale.Build("staff | <C4 E4>w | <D4 F4>w |");
    finale.SetReadOnly(1, 2, 0, true);
    std::string before = finale.Notation();
    EXPECT_FALSE(SplitAll());
    EXPECT_EQ(finale.Notation(), before);
}

}  // namespace
