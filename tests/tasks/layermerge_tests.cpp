/*
 * Checks the merging of layers with equal rhythm into chords, and what must follow the notes or
 * prevent the merge. Tests build a score from text, add records and flags straight to the host
 * where the text cannot express them, run FCMergeLayersProcessor over a selected region, then
 * compare the notation or the host's records. Details are attached by entry number and note ID, so
 * the score has to be built before they are added, and they are looked up afresh after the merge.
 * The later tests cover centring the rests of measures that end up with one layer.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/percussion.h"
#include "model/entrylayers.h"
#include "model/region.h"
#include "tasks/layers/layermerge.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using ::PrintTo;
using host::Bytes;
using host::EntryDetailKey;

// Set in an entry's flags when note details are put on it. One test also requires it on the merged
// chord, whose entry had no details before.
constexpr std::uint32_t NoteDetailFlag = 0x00400000;
constexpr std::uint32_t ArticulationFlag = 0x00200000;
// Belongs to the entry's second flags word, which is 16 bits wide, so AddFlags cannot set it.
constexpr std::uint16_t SmartShapeFlag = 0x0020;

// The helpers that touch entries work on staff 1, and apart from EntryNumber on measure 1. Layer
// index, entry and note count from 0, so layer index 1 is what the score text calls L2.
class LayerMerge : public HostTest {
protected:
    // Runs the merge over whole measures of a range of slots.
    bool Merge(bool removeUnisons, bool centerRests = false, int startSlot = 1, int endSlot = 1) {
        // Covers every measure of the document. A test whose region starts later has to select it
        // and set up the processor itself.
        finale.Select(host::Region::Measures(startSlot, endSlot, 1, finale.MeasureCount()));
        FCMusicRegion region;
        EXPECT_TRUE(region.SetCurrentSelection());
        FCMergeLayersProcessor merge(&region);
        merge.SetRemoveUnisons(removeUnisons);
        merge.SetCenterOneLayerRests(centerRests);
        return merge.Run();
    }

    // Looked up by position at the time of the call, so after a merge it gives the number of the
    // entry now in that place.
    std::uint32_t EntryNumber(int measure, int layerIndex, int entry) {
        Bytes entries = finale.Entries(1, static_cast<std::uint16_t>(measure), layerIndex);
        return host::Read32(host::EntryAt(entries, entry) + host::entryfield::Number);
    }

    // Note details name their note by this ID rather than by its place in the chord, which shifts
    // when notes are added.
    std::uint16_t NoteID(int layerIndex, int entry, int note) {
        Bytes entries = finale.Entries(1, 1, layerIndex);
        const std::uint8_t* record = host::NoteAt(host::EntryAt(entries, entry), note);
        return host::Read16(record + host::notefield::ID);
    }

    // Changes an entry's record around the plug-in's back.
    template <typename Change>
    void EditEntry(int layerIndex, int entry, Change change) {
        // The change is made to a local copy of the frame, so it reaches the host only when
        // PutEntries writes the whole frame back.
        Bytes entries = finale.Entries(1, 1, layerIndex);
        change(host::EntryAt(entries, entry));
        finale.PutEntries(1, 1, layerIndex, entries);
    }

    void AddFlags(int layerIndex, int entry, std::uint32_t flags) {
        EditEntry(layerIndex, entry, [flags](std::uint8_t* record) {
            std::uint8_t* at = record + host::entryfield::Flags;
            // Adds bits to those already set; writing the new flags alone would wipe what Build
            // stored, such as the mark of a note entry.
            host::Write32(at, host::Read32(at) | flags);
        });
    }

    // A note detail whose note ID is its first word and whose second word is a value.
    void PutNoteDetail(std::uint32_t tag, std::size_t size, int layerIndex, int entry, int note,
                       std::uint16_t value, std::uint16_t inci = 0) {
        Bytes data(size, 0);
        host::Write16(data.data(), NoteID(layerIndex, entry, note));
        host::Write16(data.data() + 2, value);
        finale.PutRecord(tag, EntryDetailKey(EntryNumber(1, layerIndex, entry), inci), data);
        // The record and the entry's flag are set together, so that the entry announces the detail
        // it now has.
        AddFlags(layerIndex, entry, NoteDetailFlag);
    }

    // The value of the detail of a note, by the note's ID, if it has one.
    std::optional<std::uint16_t> NoteDetailValue(std::uint32_t tag, int layerIndex, int entry,
                                                 int note) {
        // Number and ID are both read from the current entries, so a test asks by the note's place
        // after the merge. A detail matches only if both agree, since its key names just the
        // entry.
        std::uint32_t number = EntryNumber(1, layerIndex, entry);
        std::uint16_t noteID = NoteID(layerIndex, entry, note);
        for (const auto& [keys, data] : finale.Records(tag)) {
            if (host::Read32(keys.data()) == number && host::Read16(data.data()) == noteID) {
                return host::Read16(data.data() + 2);
            }
        }
        // Distinguishes a note without a detail from one whose detail has the value 0.
        return std::nullopt;
    }
};

// Besides the score, a case gives the option for unisons and the return value expected of Run.
struct MergeCase {
    std::string name;
    std::string score;
    bool removeUnisons;
    bool merged;
    std::string result;  // empty: the score is unchanged
};

class LayerMergeCases : public LayerMerge, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(LayerMergeCases, MergesLayersOfTheSameRhythmOnly) {
    EditScope edit;
    const MergeCase& c = GetParam();
    finale.Build(c.score);
    // Taken from the host rather than from the case's text, because Notation also writes the time
    // and key, "4/4 key 0", which the score text leaves out.
    std::string before = finale.Notation();
    EXPECT_EQ(Merge(c.removeUnisons), c.merged);
    EXPECT_EQ(finale.Notation(), c.result.empty() ? before : c.result);
}

// The limit cases work with an 11-note chord: one more note makes 12 and merges, two more make 13
// and leave the layers apart, but two of which one is a removed unison make 12 again. The triplet
// and grace cases have the same written durations in both layers, entry by entry, so only the
// tuplets and the grace note can tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Scores, LayerMergeCases,
    ::testing::Values(
        MergeCase{"EqualRhythms", "staff | C4q D4q E4q F4q L2: E4q F4q G4q A4q |", false, true,
                  "staff | 4/4 key 0 <C4 E4>q <D4 F4>q <E4 G4>q <F4 A4>q |\n"},
        MergeCase{"RhythmDiffersInALaterMeasure",
                  "staff | C4h D4h L2: E4h F4h | C4q D4q E4h L2: E4h F4h |", false, false, ""},
        MergeCase{"RestFacingANote", "staff | C4h rh L2: E4h G4h |", false, false, ""},
        MergeCase{"RestsFacingRests", "staff | C4h rh L2: E4h rh |", false, true,
                  "staff | 4/4 key 0 <C4 E4>h rh |\n"},
        MergeCase{"UnisonsKept", "staff | C4h <D4 F4>h L2: C4h F4h |", false, true,
                  "staff | 4/4 key 0 <C4 C4>h <D4 F4 F4>h |\n"},
        MergeCase{"UnisonsRemoved", "staff | C4h <D4 F4>h L2: C4h <F4 A4>h |", true, true,
                  "staff | 4/4 key 0 C4h <D4 F4 A4>h |\n"},
        MergeCase{"UnisonTwinsOfTheLaterLayerJoinOnce", "staff | C4w L2: <E4 E4>w |", true, true,
                  "staff | 4/4 key 0 <C4 E4>w |\n"},
        MergeCase{"ThreeLayersIntoOne", "staff | C4w L2: E4w L3: G4w |", false, true,
                  "staff | 4/4 key 0 <C4 E4 G4>w |\n"},
        MergeCase{"LaterLayersWhenTheFirstDiffers", "staff | C4w L2: E4h F4h L3: G4h A4h |", false,
                  true, "staff | 4/4 key 0 C4w L2: <E4 G4>h <F4 A4>h |\n"},
        MergeCase{"TiesTravelWithTheNotes", "staff | C4h D4h L2: E4h~ E4h |", false, true,
                  "staff | 4/4 key 0 <C4 E4~>h <D4 E4>h |\n"},
        MergeCase{"ChordsOfTwelveNotes", "staff | <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5>w L2: G5w |",
                  false, true, "staff | 4/4 key 0 <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5 G5>w |\n"},
        MergeCase{"ChordsBeyondTwelveNotesLeaveThePairApart",
                  "staff | <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5>w L2: <G5 A5>w |", false, false, ""},
        MergeCase{"UnisonsRemovedMakeRoomWithinTwelve",
                  "staff | <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5>w L2: <F5 G5>w |", true, true,
                  "staff | 4/4 key 0 <C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5 G5>w |\n"},
        MergeCase{"TripletsAgainstPlainEighths",
                  "staff | {3:2 C4e D4e E4e} F4e G4e A4h L2: E4e F4e {3:2 G4e A4e B4e} C5h |",
                  false, false, ""},
        MergeCase{"GraceAgainstAPlainNote", "staff | ^C4e D4e E4h. L2: F4e G4e A4h. |", false,
                  false, ""}),
    CaseName());

TEST_F(LayerMerge, HiddenLayersTakeNoPart) {
    EditScope edit;
    finale.Build("staff | C4w L2: E4w L3: G4w |");
    // Index 1 hides layer 2, between the two that merge. The merge must pass over it, join G4 of
    // layer 3 to layer 1, and leave E4 where it is.
    finale.ShowLayer(1, false);
    EXPECT_TRUE(Merge(false));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 <C4 G4>w L2: E4w |\n");
}

TEST_F(LayerMerge, OnlyTheStavesOfTheRegionMerge) {
    EditScope edit;
    finale.Build("staff | C4w L2: E4w |\nstaff | C4w L2: E4w |\nstaff | C4w L2: E4w |");
    // All three staves could merge, so the unchanged first and third show that the region's limits
    // hold on both sides.
    EXPECT_TRUE(Merge(false, false, 2, 2));
    EXPECT_EQ(finale.Notation(),
              "staff | 4/4 key 0 C4w L2: E4w |\nstaff | <C4 E4>w |\nstaff | C4w L2: E4w |\n");
}

TEST_F(LayerMerge, NoteheadsOfTheLaterLayerGoWithTheirNotes) {
    EditScope edit;
    finale.Build("staff | C4w L2: <E4 G4>w |");
    // The detail goes on G4, note 1 of the later layer. In the merged chord C4 E4 G4 that note has
    // index 2, and the other two must not pick up its notehead.
    PutNoteDetail(NoteheadTag, 20, 1, 0, 1, 77);
    EXPECT_TRUE(Merge(false));
    EXPECT_EQ(NoteDetailValue(NoteheadTag, 0, 0, 0), std::nullopt);
    EXPECT_EQ(NoteDetailValue(NoteheadTag, 0, 0, 1), std::nullopt);
    EXPECT_EQ(NoteDetailValue(NoteheadTag, 0, 0, 2), 77);
    Bytes entries = finale.Entries(1, 1, 0);
    std::uint32_t flags = host::Read32(host::EntryAt(entries, 0) + host::entryfield::Flags);
    // The first layer's entry had no note details before, so the merge has to set the flag as well
    // as move the record.
    EXPECT_NE(flags & NoteDetailFlag, 0u);
}

// Of the later layer's articulations the chord takes those it lacks; they are not lost when the
// later layer is emptied.
TEST_F(LayerMerge, ArticulationsOfTheLaterLayerJoinTheChord) {
    EditScope edit;
    finale.Build("staff | C4h rh L2: E4h rh |");
    // The first word tells articulations apart here. Both first chords have 3, so one copy must
    // remain; only the later layer's rest has 9, which must move to the earlier layer's rest.
    Bytes staccato(12, 0);
    host::Write16(staccato.data(), 3);
    Bytes fermata(12, 0);
    host::Write16(fermata.data(), 9);
    finale.PutRecord(ArticulationTag, EntryDetailKey(EntryNumber(1, 0, 0)), staccato);
    AddFlags(0, 0, ArticulationFlag);
    finale.PutRecord(ArticulationTag, EntryDetailKey(EntryNumber(1, 1, 0), 0), staccato);
    AddFlags(1, 0, ArticulationFlag);
    finale.PutRecord(ArticulationTag, EntryDetailKey(EntryNumber(1, 1, 1), 0), fermata);
    AddFlags(1, 1, ArticulationFlag);

    EXPECT_TRUE(Merge(false));
    std::vector<std::pair<std::uint32_t, std::uint16_t>> articulations;
    for (const auto& [keys, data] : finale.Records(ArticulationTag)) {
        articulations.emplace_back(host::Read32(keys.data()), host::Read16(data.data()));
    }
    // Entry numbers are read after the merge, when layer 1 holds the surviving entries. A
    // duplicate 3, or a record still keyed to an erased entry, would break the comparison.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> expected{{EntryNumber(1, 0, 0), 3},
                                                                  {EntryNumber(1, 0, 1), 9}};
    EXPECT_EQ(articulations, expected);
}

TEST_F(LayerMerge, AReadOnlyFrameKeepsThePairApart) {
    for (int layerIndex : {0, 1}) {
        // A new document for each round, so that the layer locked in the previous round does not
        // affect this one.
        finale.NewDocument();
        finale.Build("staff | C4w L2: E4w | D4w L2: F4w |");
        // Only measure 2 is locked, in one layer of the pair at a time. Measure 1 must stay
        // unmerged too: a pair merges over the whole region or not at all.
        finale.SetReadOnly(1, 2, layerIndex, true);
        EXPECT_FALSE(Merge(false)) << "read-only layer index " << layerIndex;
        EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 C4w L2: E4w | D4w L2: F4w |\n");
    }
}

// Erasing an entry that a smart shape is attached to would leave the shape without its end.
TEST_F(LayerMerge, ASmartShapeOnTheLaterLayerKeepsThePairApart) {
    finale.Build("staff | C4h D4h L2: E4h F4h |");
    // Marks F4, the second entry of layer 2. The first entries have no shape, yet they stay apart
    // as well.
    EditEntry(1, 1, [](std::uint8_t* record) {
        host::Write16(record + host::entryfield::SecondFlags,
                      host::Read16(record + host::entryfield::SecondFlags) | SmartShapeFlag);
    });
    EXPECT_FALSE(Merge(false));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 C4h D4h L2: E4h F4h |\n");
}

// On a percussion staff a note is a unison of a note of the same note type, whatever its pitch
// words; a note without a note type is compared by pitch.
TEST_F(LayerMerge, PercussionUnisonsAreNotesOfTheSameNoteType) {
    EditScope edit;
    finale.Build("staff percussion | C4q D4q E4q F4h L2: G4q A4q E4q B4h |");
    host::PutPercussionStaff(finale, 1, 0x4453, 7, 21);
    // Entry by entry: C4 and G4 share type 38, so G4 is dropped; D4 with 42 and A4 with 46 differ,
    // so both stay; the two E4 have no type and the same pitch, so one is dropped; F4 and B4 have
    // no type and different pitches, so both stay.
    PutNoteDetail(PercussionModTag, 10, 0, 0, 0, 38);
    PutNoteDetail(PercussionModTag, 10, 1, 0, 0, 38);
    PutNoteDetail(PercussionModTag, 10, 0, 1, 0, 42);
    PutNoteDetail(PercussionModTag, 10, 1, 1, 0, 46);

    EXPECT_TRUE(Merge(true));
    EXPECT_EQ(finale.Notation(), "staff percussion | 4/4 key 0 C4q <D4 A4>q E4q <F4 B4>h |\n");
    EXPECT_EQ(NoteDetailValue(PercussionModTag, 0, 1, 1), 46) << "the note type travels along";
}

TEST_F(LayerMerge, PercussionUnisonLookup) {
    finale.Build("staff percussion | <C4 E4>w L2: <G4 E4>w |");
    host::PutPercussionStaff(finale, 1, 0x4453, 7, 21);
    // Only E4 of the earlier chord and G4 of the later one get a note type, the same one. G4 must
    // therefore find E4 despite its pitch, and the later E4, without a type, must find the same
    // note by pitch.
    PutNoteDetail(PercussionModTag, 10, 0, 0, 1, 38);
    PutNoteDetail(PercussionModTag, 10, 1, 0, 0, 38, 0);
    FCNoteEntryLayer earlier(0, 1, 1, 1);
    FCNoteEntryLayer later(1, 1, 1, 1);
    ASSERT_TRUE(earlier.Load());
    ASSERT_TRUE(later.Load());
    FCNoteEntry* chord = earlier.GetItemAt(0);
    EXPECT_EQ(FCMergeLayersProcessor::FindPercussionUnison(chord, later.GetItemAt(0)->GetItemAt(0)),
              chord->GetItemAt(1));
    EXPECT_EQ(FCMergeLayersProcessor::FindPercussionUnison(chord, later.GetItemAt(0)->GetItemAt(1)),
              chord->GetItemAt(1))
        << "no note type: the same pitch";
    // A missing note on either side is accepted and reported as no change.
    EXPECT_EQ(FCMergeLayersProcessor::CopyNoteDetails(nullptr, chord->GetItemAt(0), true),
              Outcome::Unchanged);
    EXPECT_EQ(
        FCMergeLayersProcessor::CopyNoteDetails(later.GetItemAt(0)->GetItemAt(0), nullptr, true),
        Outcome::Unchanged);
}

// Adds the reading of rest positions to the merge helpers, for the option that centres rests.
class RestCentring : public LayerMerge {
protected:
    // The staff positions of the rests of a staff in a measure, layer by layer.
    std::vector<int> RestPositions(int staffID, int measure) {
        FCNoteEntryCell cell(measure, staffID);
        cell.SetLayerSelection(FCNoteEntryCell::AllLayers);
        EXPECT_TRUE(cell.Load());
        std::vector<int> positions;
        for (int index = 0; index < cell.GetCount(); ++index) {
            FCNoteEntry* entry = cell.GetItemAt(index);
            // A position is read from the entry's first note record, so a rest that has none is
            // left out rather than read out of range.
            if (entry->IsRest() && entry->GetCount() > 0) {
                positions.push_back(entry->GetItemAt(0)->CalcStaffPosition());
            }
        }
        return positions;
    }
};

TEST_F(RestCentring, RestsOfMeasuresLeftWithOneLayerAreCentred) {
    EditScope edit;
    finale.AddDefaultPreferences();
    finale.Build(
        "staff | C4h rh L2: E4h rh | C4h rh L2: E4h rh L3: rh G4h |\n"
        "staff bass | C3h rh | C3h rh |");
    // Has to be read before the merge: layers 1, 2 and 3 each have a rest in measure 2, and the
    // middle one disappears when layer 2 joins layer 1.
    std::vector<int> twoLayers = RestPositions(1, 2);
    // Staff 2 has a single layer and nothing to merge, but it is in the region, so its rests are
    // centred as well. Position -4 is expected on both staves, whatever their clef.
    EXPECT_TRUE(Merge(false, true, 1, 2));
    EXPECT_EQ(RestPositions(1, 1), std::vector<int>{-4});
    // Fatal, because the next check indexes up to 2 and would read past the end of a shorter list.
    ASSERT_EQ(twoLayers.size(), 3u);
    EXPECT_EQ(RestPositions(1, 2), (std::vector<int>{twoLayers[0], twoLayers[2]}))
        << "layers 1 and 3 still hold music";
    EXPECT_EQ(RestPositions(2, 1), std::vector<int>{-4}) << "a later staff that merged nothing";
    EXPECT_EQ(RestPositions(2, 2), std::vector<int>{-4});
    EXPECT_NE(twoLayers[0], -4) << "the fixture's rests are not centred already";
}

// Which measures keep several layers is read from the merged layers, measure by measure of a
// region that starts later on.
TEST_F(RestCentring, OnlyTheMeasuresLeftWithOneLayerAreCentredInALaterRegion) {
    EditScope edit;
    finale.AddDefaultPreferences();
    finale.Build("staff | C4h rh L2: E4h rh | C4h rh L2: E4h rh L3: rh G4h | C4h rh L2: E4h rh |");
    std::vector<int> first = RestPositions(1, 1);
    std::vector<int> second = RestPositions(1, 2);
    // Starts at measure 2, so a result stored by position in the region but looked up by measure
    // number would centre the wrong measure. Measure 2 keeps layers 1 and 3 and its rest
    // positions; measure 3 is left with one layer and is centred.
    finale.Select(host::Region::Measures(1, 1, 2, 3));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    FCMergeLayersProcessor merge(&region);
    merge.SetCenterOneLayerRests(true);
    EXPECT_TRUE(merge.Run());
    EXPECT_EQ(RestPositions(1, 1), first) << "outside the region";
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(RestPositions(1, 2), (std::vector<int>{second[0], second[2]}));
    EXPECT_EQ(RestPositions(1, 3), std::vector<int>{-4});
}

TEST_F(RestCentring, NothingIsCentredWithoutAMergeOrWithTheOptionOff) {
    struct Case {
        std::string score;
        bool centerRests;
    };
    // In the first case the rhythms differ, so nothing merges although centring is on. In the
    // second the layers merge but the option is off.
    for (const Case& c : {Case{"staff | C4h rh L2: E4q F4q rh |", true},
                          Case{"staff | C4h rh L2: E4h rh |", false}}) {
        finale.NewDocument();
        // Opened inside the loop, so each round's edit ends before the next round replaces the
        // document.
        EditScope edit;
        finale.AddDefaultPreferences();
        finale.Build(c.score);
        std::vector<int> before = RestPositions(1, 1);
        Merge(false, c.centerRests);
        // Only the last rest is compared, since the merge in the second case takes the measure
        // from two rests to one and the full lists would differ in length.
        EXPECT_EQ(RestPositions(1, 1).back(), before.back()) << c.score;
    }
}

}  // namespace
