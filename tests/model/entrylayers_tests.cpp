/*
 * Checks loading, saving, erasing, inserting and copying of entries that live in frames lent by
 * the host. A test builds a score from text, loads a cell (one measure, several layers) or a layer
 * (one layer, several measures), changes its entries, and saves or erases. It then compares the
 * collection in memory with what the host holds. Entries must keep three things in step: their
 * order, their previous and next links, and the frame records they point at. The fixture's
 * teardown checks that the frames were given back.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/entrydetails.h"
#include "model/entrylayers.h"
#include "model/records.h"
#include "tests/model/entrylayers_scores.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"

namespace {

using ::PrintTo;
using testing_scores::HostDurations;
using testing_scores::HostEntryCount;
using testing_scores::HostNumbers;
using testing_scores::HostPitches;

// Each loaded entry points at the record of its place in its frame, in frame order.
void ExpectEntriesMatchFrames(const __FCNoteEntryCollection& entries) {
    // The index starts again at 0 when the frame changes, so frames of two and one entries are
    // checked as 0, 1, 0. This needs the entries of a frame to stand together. An empty collection
    // passes, so callers check the count or the pitches as well.
    const fx::Frame* frame = nullptr;
    int index = 0;
    for (int position = 0; position < entries.GetCount(); ++position) {
        FCNoteEntry* entry = entries.GetItemAt(position);
        if (entry->GetFrame() != frame) {
            frame = entry->GetFrame();
            index = 0;
        }
        EXPECT_EQ(entry->GetRecord(), FrameRecord(frame, index)) << "entry " << position;
        ++index;
    }
}

std::vector<int> Pitches(const __FCNoteEntryCollection& entries) {
    std::vector<int> pitches;
    for (int position = 0; position < entries.GetCount(); ++position) {
        FCNoteEntry* entry = entries.GetItemAt(position);
        // A rest has no note to ask and gives 100, which no note in these scores reaches. A chord
        // gives its first note only, so <E4 G4> counts as 2, with C4 as 0 and C5 as 7.
        pitches.push_back(entry->IsNote() ? entry->GetItemAt(0)->GetDisplacement() : 100);
    }
    return pitches;
}

// The check in TearDown runs after the test body, when the cells and layers local to it have been
// destroyed, so a frame still lent by then was not given back.
class EntryLoaders : public HostTest {
protected:
    void TearDown() override {
        EXPECT_EQ(finale.LentFrames(), 0) << "frames were not given back";
        HostTest::TearDown();
    }
};

// ---- cells ----

struct SelectionCase {
    std::string name;
    // -3 to 0 choose none, hidden, all or shown layers, and a small positive number chooses one
    // layer counted from 1, so 2 gives index 1. Larger values are masks: 0x900 gives indexes 0 and
    // 3, 0x500 gives 0 and 2.
    std::int32_t selection;
    std::vector<int> layers;
};

class CellLayerSelection : public EntryLoaders,
                           public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(CellLayerSelection, LoadsTheChosenLayersEachWithAChainOfItsOwn) {
    finale.Build("staff | L1: C4w L2: D4h E4h L3: F4w L4: G4w | C4w |");
    // ShowLayer counts from 0, so this hides the layer written as L3 in the score.
    finale.ShowLayer(2, false);
    const SelectionCase& c = GetParam();
    FCNoteEntryCell cell(1, 1);
    cell.SetLayerSelection(c.selection);
    ASSERT_TRUE(cell.Load());

    std::vector<int> loaded;
    // A layer outside the selection has no frame, which separates it from one that was loaded and
    // is empty.
    for (int layerIndex = 0; layerIndex < 4; ++layerIndex) {
        if (cell.GetFrame(layerIndex) != nullptr) loaded.push_back(layerIndex);
    }
    EXPECT_EQ(loaded, c.layers);
    std::vector<int> entryLayers;
    for (int position = 0; position < cell.GetCount(); ++position) {
        FCNoteEntry* entry = cell.GetItemAt(position);
        entryLayers.push_back(entry->GetFrame()->layerIndex);
        // Layers follow each other in the cell's list but are not linked: the first entry of each
        // has no previous one, even though another layer's entry stands before it.
        bool firstOfLayer =
            position == 0 || cell.GetItemAt(position - 1)->GetFrame() != entry->GetFrame();
        EXPECT_EQ(entry->GetPrevious() == nullptr, firstOfLayer) << "entry " << position;
        EXPECT_EQ(entry->GetMeasure(), 1);
        EXPECT_EQ(entry->GetStaff(), 1);
    }
    // L2 holds two half notes and the other layers one entry each, so its index is expected twice:
    // loading all gives 0, 1, 1, 2, 3.
    std::vector<int> expected;
    for (int layerIndex : c.layers) {
        expected.push_back(layerIndex);
        if (layerIndex == 1) expected.push_back(layerIndex);
    }
    EXPECT_EQ(entryLayers, expected);
    ExpectEntriesMatchFrames(cell);
}

INSTANTIATE_TEST_SUITE_P(Cases, CellLayerSelection,
                         ::testing::Values(SelectionCase{"None", -3, {}},
                                           SelectionCase{"Hidden", -2, {2}},
                                           SelectionCase{"All", -1, {0, 1, 2, 3}},
                                           SelectionCase{"Shown", 0, {0, 1, 3}},
                                           SelectionCase{"LayerTwo", 2, {1}},
                                           SelectionCase{"LayerThreeThoughHidden", 3, {2}},
                                           SelectionCase{"MaskOfFirstAndLast", 0x900, {0, 3}},
                                           SelectionCase{"MaskOfFirstAndThird", 0x500, {0, 2}}),
                         CaseName());

TEST_F(EntryLoaders, ACellOfNoStaffDoesNotLoadAndHoldsNothing) {
    finale.Build("staff | C4w |");
    // The score has one staff, so staff 7 does not exist.
    FCNoteEntryCell cell(1, 7);
    EXPECT_FALSE(cell.Load());
    EXPECT_EQ(cell.GetCount(), 0);
    EXPECT_EQ(cell.GetFrame(0), nullptr);
}

TEST_F(EntryLoaders, CellErasesZeroDurationEntriesAndSavesTheirFrames) {
    EditScope edit;
    finale.Build("staff | L1: C4q D4q E4q F4q L2: G4h A4h |");
    FCNoteEntryCell cell(1, 1);
    cell.SetLayerSelection(-1);
    ASSERT_TRUE(cell.Load());
    // Positions run through both layers: 1 and 2 are D4 and E4 of the first, 5 is A4 of the
    // second. C4, F4 and G4 remain, which are 0, 3 and 4.
    cell.GetItemAt(1)->SetDuration(0);
    cell.GetItemAt(2)->SetDuration(0);
    cell.GetItemAt(5)->SetDuration(0);
    // There is no Save after this, so the erase itself must write both layers' frames to the host.
    ASSERT_TRUE(cell.EraseZeroDurationEntries());

    EXPECT_EQ(Pitches(cell), (std::vector<int>{0, 3, 4}));
    ExpectEntriesMatchFrames(cell);
    EXPECT_EQ(HostPitches(finale, 1, 1, 0), (std::vector<int>{0, 3}));
    EXPECT_EQ(HostPitches(finale, 1, 1, 1), (std::vector<int>{4}));
}

// A locked layer does not make the call fail. Both calls return true, the writable layer is
// emptied, and the locked one keeps its two half notes of 2048 in the host although memory had
// them at 0.
TEST_F(EntryLoaders, CellsNeverChangeReadOnlyFrames) {
    EditScope edit;
    finale.Build("staff | L1: C4h D4h L2: E4h F4h |");
    finale.SetReadOnly(1, 1, 1, true);
    FCNoteEntryCell cell(1, 1);
    cell.SetLayerSelection(-1);
    ASSERT_TRUE(cell.Load());
    for (int position = 0; position < cell.GetCount(); ++position) {
        cell.GetItemAt(position)->SetDuration(0);
    }
    EXPECT_TRUE(cell.EraseZeroDurationEntries());
    EXPECT_TRUE(cell.Save());
    EXPECT_EQ(HostEntryCount(finale, 1, 1, 0), 0);
    EXPECT_EQ(HostDurations(finale, 1, 1, 1), (std::vector<int>{2048, 2048}));
}

// ---- layers: range, loading, saving ----

TEST_F(EntryLoaders, LayerRangeIsClampedToTheScore) {
    finale.Build("staff | C4w | D4w | E4w | F4w |");
    struct Case {
        int first, last, expectedFirst, expectedLast;
    };
    // A last measure of -1 means the end of the score, so {0, -1} becomes 1 to 4. A first measure
    // below 1 becomes 1, and a last one of 99 becomes 4.
    for (const Case& c :
         {Case{0, -1, 1, 4}, Case{-5, 3, 1, 3}, Case{2, 99, 2, 4}, Case{3, 3, 3, 3}}) {
        FCNoteEntryLayer layer(0, 1, c.first, c.last);
        EXPECT_EQ(layer.GetStartMeasure(), c.expectedFirst);
        EXPECT_EQ(layer.GetEndMeasure(), c.expectedLast);
        ASSERT_TRUE(layer.Load());
        // Each measure holds one whole note, so the entry count equals the number of measures
        // covered.
        EXPECT_EQ(layer.GetCount(), c.expectedLast - c.expectedFirst + 1);
        EXPECT_EQ(layer.GetItemAt(0)->GetMeasure(), c.expectedFirst);

        FCNoteEntryLayers layers(1, c.first, c.last);
        ASSERT_TRUE(layers.LoadLayers());
        for (int index = 0; index < layers.GetCount(); ++index) {
            EXPECT_EQ(layers.GetItemAt(index)->GetStartMeasure(), c.expectedFirst);
            EXPECT_EQ(layers.GetItemAt(index)->GetEndMeasure(), c.expectedLast);
        }
    }
}

TEST_F(EntryLoaders, ALayerOfAScoreWithoutMeasuresCoversNothing) {
    finale.AddStaff();
    FCNoteEntryLayer layer(0, 1, 1, -1);
    // The end measure is 0, so the range is empty, and both loading and saving report failure.
    EXPECT_EQ(layer.GetEndMeasure(), 0);
    EXPECT_FALSE(layer.Load());
    EXPECT_FALSE(layer.Save());
}

TEST_F(EntryLoaders, LayerChainsItsEntriesThroughAllMeasures) {
    finale.Build("staff | C4h D4h | E4w | F4h G4h |");
    FCNoteEntryLayer layer(0, 1, 1, 3);
    ASSERT_TRUE(layer.Load());
    ASSERT_EQ(layer.GetCount(), 5);
    EXPECT_EQ(layer.GetItemAt(0)->GetPrevious(), nullptr);
    // Both directions are checked, and across barlines: entries 1 and 2 are neighbours in the
    // chain though they belong to measures 1 and 2.
    for (int position = 1; position < 5; ++position) {
        EXPECT_EQ(layer.GetItemAt(position)->GetPrevious(), layer.GetItemAt(position - 1));
        EXPECT_EQ(layer.GetItemAt(position - 1)->GetNext(), layer.GetItemAt(position));
    }
    EXPECT_EQ(layer.GetItemAt(4)->GetNext(), nullptr);
    EXPECT_EQ(layer.GetItemAt(2)->GetMeasure(), 2);
    ExpectEntriesMatchFrames(layer);
}

TEST_F(EntryLoaders, HiddenLayersAreSkippedByVisibleOnlyLoads) {
    finale.Build("staff | L1: C4w L2: D4w | L1: E4w L2: F4w |");
    finale.ShowLayer(1, false);

    // Visible-only is how a layer loads unless told otherwise. A hidden layer then loads
    // successfully with no entries and no frame, and saving it succeeds with nothing to write.
    FCNoteEntryLayer visibleOnly(1, 1, 1, 2);
    ASSERT_TRUE(visibleOnly.Load());
    EXPECT_EQ(visibleOnly.GetCount(), 0);
    EXPECT_EQ(visibleOnly.GetFrame(1), nullptr);
    EXPECT_TRUE(visibleOnly.Save());

    FCNoteEntryLayer every(1, 1, 1, 2);
    // Must be set before Load, which is where hidden layers are skipped.
    every.SetVisibleOnly(false);
    ASSERT_TRUE(every.Load());
    EXPECT_EQ(Pitches(every), (std::vector<int>{1, 3}));

    FCNoteEntryLayers layers(1, 1, 2);
    ASSERT_TRUE(layers.LoadLayers());
    // LoadLayers keeps an object for the hidden layer as well, so a layer's place in the list
    // equals its layer index. LoadLayersWithEntries does not keep that order of places.
    ASSERT_EQ(layers.GetCount(), 4);
    EXPECT_EQ(Pitches(*layers.GetItemAt(0)), (std::vector<int>{0, 2}));
    EXPECT_EQ(layers.GetItemAt(1)->GetCount(), 0);
    EXPECT_EQ(layers.GetItemAt(3)->GetLayerIndex(), 3);
}

// The object of an empty layer is loaded again as the next one: it must not keep the frames or
// entries of the layer before.
TEST_F(EntryLoaders, LayersWithEntriesLeaveOutEmptyAndHiddenLayers) {
    finale.Build("staff | L1: C4w L3: E4w L4: G4w | L3: F4w |");
    finale.ShowLayer(3, false);
    // The results must be the same with the load flag set and clear.
    for (bool loadFlag : {false, true}) {
        SCOPED_TRACE(loadFlag ? "load flag set" : "load flag clear");
        for (int measure : {1, 2}) {
            FCNoteEntryLayers layers(1, measure, measure);
            layers.SetLoadFlag(loadFlag);
            ASSERT_TRUE(layers.LoadLayersWithEntries());
            std::vector<int> indexes;
            for (int index = 0; index < layers.GetCount(); ++index) {
                indexes.push_back(layers.GetItemAt(index)->GetLayerIndex());
                ExpectEntriesMatchFrames(*layers.GetItemAt(index));
            }
            // In measure 1 the layers L1 and L3 have entries and L4 is hidden, leaving indexes 0
            // and 2. In measure 2 only L3 has an entry, so index 2 comes first in the list.
            EXPECT_EQ(indexes, (measure == 1 ? std::vector<int>{0, 2} : std::vector<int>{2}));
            EXPECT_EQ(Pitches(*layers.GetItemAt(layers.GetCount() - 1)),
                      (std::vector<int>{measure == 1 ? 2 : 3}));
        }
    }
    // Measure 3 lies past the end of a score of two measures.
    FCNoteEntryLayers outside(1, 3, 3);
    EXPECT_FALSE(outside.LoadLayersWithEntries());
    EXPECT_EQ(outside.GetCount(), 0);
}

TEST_F(EntryLoaders, SaveGivesNewEntriesTheNumbersTheHostAssigned) {
    EditScope edit;
    finale.Build("staff | C4w | rw |");
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    FCNoteEntry* first = layer.InsertEntriesAfter(layer.GetItemAt(0), 2);
    ASSERT_NE(first, nullptr);
    FCNoteEntry* second = first->GetNext();
    // Halves the whole note so that the measure still adds up with the two new quarters: 2048 +
    // 1024 + 1024 = 4096.
    layer.GetItemAt(0)->SetDuration(2048);
    for (FCNoteEntry* created : {first, second}) {
        // A new entry has number 0 until the save, when the host assigns one.
        EXPECT_EQ(created->GetEntryNumber(), 0u);
        created->SetDuration(1024);
        created->MakeNote();
    }
    second->GetItemAt(0)->SetDisplacement(4);

    ASSERT_TRUE(layer.Save());
    std::vector<std::uint32_t> numbers = HostNumbers(finale, 1, 1, 0);
    ASSERT_EQ(numbers.size(), 3u);
    // The pointers taken before the save are used again here: the save updates the existing entry
    // objects instead of replacing them. numbers[0] belongs to the old C4.
    EXPECT_EQ(first->GetEntryNumber(), numbers[1]);
    EXPECT_EQ(second->GetEntryNumber(), numbers[2]);
    EXPECT_NE(numbers[1], numbers[2]);
    EXPECT_EQ(second->GetItemAt(0)->GetDisplacement(), 4);
    EXPECT_EQ(HostPitches(finale, 1, 1, 0), (std::vector<int>{0, 0, 4}));
    ExpectEntriesMatchFrames(layer);
    // The chain reaches the next measure as before.
    EXPECT_EQ(second->GetNext(), layer.GetItemAt(3));
    EXPECT_EQ(layer.GetItemAt(3)->GetPrevious(), second);
}

TEST_F(EntryLoaders, SaveLeavesReadOnlyFramesAsTheyAre) {
    EditScope edit;
    finale.Build("staff | C4w | D4w |");
    finale.SetReadOnly(1, 2, 0, true);
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    layer.GetItemAt(0)->GetItemAt(0)->SetDisplacement(5);
    layer.GetItemAt(1)->GetItemAt(0)->SetDisplacement(5);
    // Returns true although the second measure is locked. Its change to 5 stays in memory, and the
    // host keeps D4, which is 1.
    EXPECT_TRUE(layer.Save());
    EXPECT_EQ(HostPitches(finale, 1, 1, 0), (std::vector<int>{5}));
    EXPECT_EQ(HostPitches(finale, 1, 2, 0), (std::vector<int>{1}));
}

// ---- layers: erasing ----

TEST_F(EntryLoaders, ARunOfZeroDurationEntriesGoesWithOneDeletion) {
    EditScope edit;
    finale.Build("staff | C4q D4q E4q F4q | G4q A4q B4h |");
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    for (int position : {1, 2, 4}) layer.GetItemAt(position)->SetDuration(0);
    ASSERT_TRUE(layer.EraseZeroDurationEntries());

    // Positions 1 and 2 are neighbours in one frame and go with one call, position 4 in the next
    // measure with another.
    EXPECT_EQ(finale.CallCount("FX_DeleteEXENTRY"), 2);
    EXPECT_EQ(Pitches(layer), (std::vector<int>{0, 3, 5, 6}));
    EXPECT_EQ(HostPitches(finale, 1, 1, 0), (std::vector<int>{0, 3}));
    EXPECT_EQ(HostPitches(finale, 1, 2, 0), (std::vector<int>{5, 6}));
    ExpectEntriesMatchFrames(layer);
}

// The entries left after an erase are walked through their links as well as by position.
TEST_F(EntryLoaders, ErasingAWholeMeasureLeavesTheOthersLinked) {
    EditScope edit;
    finale.Build("staff | C4h D4h | E4h F4h | G4h A4h |");
    FCNoteEntryLayer layer(0, 1, 1, 3);
    ASSERT_TRUE(layer.Load());
    // Positions 2 and 3 are the whole of measure 2, so the chain has to close from measure 1 to
    // measure 3. Position 5 also makes the last entry go, so the new last one must have no next.
    for (int position : {2, 3, 5}) layer.GetItemAt(position)->SetDuration(0);
    ASSERT_TRUE(layer.EraseZeroDurationEntries());

    EXPECT_EQ(Pitches(layer), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(HostEntryCount(finale, 1, 2, 0), 0);
    EXPECT_EQ(HostPitches(finale, 1, 3, 0), (std::vector<int>{4}));
    ExpectEntriesMatchFrames(layer);
    ASSERT_EQ(layer.GetCount(), 3);
    EXPECT_EQ(layer.GetItemAt(0)->GetPrevious(), nullptr);
    for (int position = 0; position + 1 < layer.GetCount(); ++position) {
        EXPECT_EQ(layer.GetItemAt(position)->GetNext(), layer.GetItemAt(position + 1));
        EXPECT_EQ(layer.GetItemAt(position + 1)->GetPrevious(), layer.GetItemAt(position));
    }
    EXPECT_EQ(layer.GetItemAt(2)->GetNext(), nullptr);
}

// An entry made before the host numbered it hides nothing at first; an articulation saved
// once it has its number hides behind the rest it becomes, and the erase must still find it
// (the teardown looks for records left at erased entries).
TEST_F(EntryLoaders, ErasingARestMadeOfANewEntryTakesTheRecordsItHid) {
    EditScope edit;
    finale.Build("staff | C4h D4h |");
    FCNoteEntryLayer layer(0, 1, 1, 1);
    ASSERT_TRUE(layer.Load());
    layer.GetItemAt(0)->SetDuration(1024);
    FCNoteEntry* created = layer.InsertEntriesAfter(layer.GetItemAt(0), 1);
    ASSERT_NE(created, nullptr);
    created->SetDuration(1024);
    created->MakeNote();
    // The articulation is stored under the entry's number, so the entry has to be saved before
    // SaveNewAt can place a record at it.
    ASSERT_TRUE(layer.Save());
    FCArticulation articulation;
    articulation.SetDefinitionNumber(1);
    ASSERT_TRUE(articulation.SaveNewAt(created, 0));
    // The order matters: the record exists while the entry is still a note, and becoming a rest is
    // what hides it before the erase.
    created->MakeRest();
    created->SetDuration(0);
    // Gives the first note its full half back, so the measure adds up to 4096 again once the
    // quarter is gone.
    layer.GetItemAt(0)->SetDuration(2048);
    ASSERT_TRUE(layer.EraseZeroDurationEntries());
    EXPECT_EQ(HostDurations(finale, 1, 1, 0), (std::vector<int>{2048, 2048}));
}

// The loader builds its entries in blocks of a few hundred: entries on either side of a block's
// end, and one made after the load, are erased, inserted and chained like any others, and the
// sanitizers see each destroyed once and no block freed under a live entry.
TEST_F(EntryLoaders, ALayerOfMoreEntriesThanOneBlockErasesAndInsertsAcrossBlocks) {
    EditScope edit;
    std::string score = "staff |";
    for (int measure = 0; measure < 80; ++measure) score += " C4q D4q E4q F4q |";
    finale.Build(score);
    FCNoteEntryLayer layer(0, 1, 1, 80);
    ASSERT_TRUE(layer.Load());
    ASSERT_EQ(layer.GetCount(), 320);
    // 255 and 256 lie on either side of a multiple of 256, and 319 is the last entry, so both a
    // possible block boundary and the end of the chain are touched.
    for (int position : {255, 256, 319}) layer.GetItemAt(position)->SetDuration(0);
    ASSERT_TRUE(layer.EraseZeroDurationEntries());
    ASSERT_EQ(layer.GetCount(), 317);
    std::vector<int> pitches = Pitches(layer);
    // The pitch of a position is its remainder by 4 before the erase. With 255 (3) and 256 (0)
    // gone, positions 252 to 254 still read 0, 1, 2, and old 257 to 259 follow as 1, 2, 3.
    EXPECT_EQ(std::vector<int>(pitches.begin() + 252, pitches.begin() + 258),
              (std::vector<int>{0, 1, 2, 1, 2, 3}));
    ASSERT_NE(layer.InsertEntriesAfter(layer.GetItemAt(300), 1), nullptr);
    ASSERT_EQ(layer.GetCount(), 318);
    ExpectEntriesMatchFrames(layer);
    for (int position = 0; position + 1 < layer.GetCount(); ++position) {
        EXPECT_EQ(layer.GetItemAt(position)->GetNext(), layer.GetItemAt(position + 1));
        EXPECT_EQ(layer.GetItemAt(position + 1)->GetPrevious(), layer.GetItemAt(position));
    }
    // The inserted entry gets its number from the save.
    ASSERT_TRUE(layer.Save());
    // Inserting after position 300 put the new entry at 301. The save just before is needed
    // because erasing refuses while an entry has no number.
    layer.GetItemAt(301)->SetDuration(0);
    ASSERT_TRUE(layer.EraseZeroDurationEntries());
    EXPECT_EQ(layer.GetCount(), 317);
    ExpectEntriesMatchFrames(layer);
}

// Entries built in a loader's blocks die with it, so another collection cannot take them over.
TEST_F(EntryLoaders, ALoadersEntriesDoNotChangeOwner) {
    finale.Build("staff | C4h D4h |");
    FCNoteEntryLayer layer(0, 1, 1, 1);
    ASSERT_TRUE(layer.Load());
    FCNoteEntryLayer other(1, 1, 1, 1);
    // The refusal shows as a count of 0, and both collections stay as they were.
    EXPECT_EQ(other.TransferFrom(&layer), 0);
    EXPECT_EQ(layer.GetCount(), 2);
    EXPECT_EQ(other.GetCount(), 0);
}

TEST_F(EntryLoaders, ErasingRefusesWhileAnEntryHasNoNumber) {
    EditScope edit;
    finale.Build("staff | C4q D4q E4h |");
    FCNoteEntryLayer layer(0, 1, 1, 1);
    ASSERT_TRUE(layer.Load());
    ASSERT_NE(layer.InsertEntriesAfter(layer.GetItemAt(0), 1), nullptr);
    // The insertion moved D4 from position 1 to 2. D4 has a number of its own, yet the unnumbered
    // entry beside it blocks the erase for the whole layer.
    layer.GetItemAt(2)->SetDuration(0);
    EXPECT_FALSE(layer.EraseZeroDurationEntries());
    EXPECT_FALSE(layer.RemoveRestMeasures());
    // Three loaded entries and the inserted one. The refusal comes before any deletion, so the
    // host still holds the old three durations.
    EXPECT_EQ(layer.GetCount(), 4);
    EXPECT_EQ(finale.CallCount("FX_DeleteEXENTRY"), 0);
    EXPECT_EQ(HostDurations(finale, 1, 1, 0), (std::vector<int>{1024, 1024, 2048}));
}

TEST_F(EntryLoaders, RemoveRestMeasuresEmptiesOnlyMeasuresOfRests) {
    EditScope edit;
    finale.Build("staff | rq C4q rh | rw | rh rq rq | D4w |");
    FCNoteEntryLayer layer(0, 1, 1, 4);
    ASSERT_TRUE(layer.Load());
    // Measure 1 keeps its rests because a note stands between them. Measures 2 and 3 hold nothing
    // but rests and are emptied, whether by one rest or by three.
    ASSERT_TRUE(layer.RemoveRestMeasures());

    EXPECT_EQ(HostPitches(finale, 1, 1, 0), (std::vector<int>{100, 0, 100}));
    EXPECT_EQ(HostEntryCount(finale, 1, 2, 0), 0);
    EXPECT_EQ(HostEntryCount(finale, 1, 3, 0), 0);
    EXPECT_EQ(HostPitches(finale, 1, 4, 0), (std::vector<int>{1}));
    EXPECT_EQ(Pitches(layer), (std::vector<int>{100, 0, 100, 1}));

    // No measure of rests is left, so the second call returns false. False can thus mean that
    // nothing was removed, as well as a refusal over an unnumbered entry.
    EXPECT_FALSE(layer.RemoveRestMeasures());
}

// ---- layers: inserting ----

TEST_F(EntryLoaders, InsertEntriesAfterShiftsTheTupletTableAndRetargetsTheFrame) {
    EditScope edit;
    finale.Build("staff | {3:2 C4e D4e E4e} {3:2 F4e G4e A4e} B4h | C5w |");
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    // The same frame pointer is read again after the insertion: the frame object stays while its
    // entries and tuplet table change.
    fx::Frame* frame = layer.GetFrame(1);
    ASSERT_EQ(frame->tupletCount, 2);
    // F4, the first entry of the second tuplet, so the new entries land inside that tuplet's span.
    FCNoteEntry* entry = layer.GetItemAt(3);
    FCNoteEntry* oldNext = entry->GetNext();

    FCNoteEntry* first = layer.InsertEntriesAfter(entry, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(frame->entryCount, 9);
    std::vector<std::pair<int, int>> spans;
    for (int tuplet = 0; tuplet < frame->tupletCount; ++tuplet) {
        // Each element starts with two signed 16-bit values, the first and last entry index of the
        // tuplet within the frame.
        const std::uint8_t* element = frame->tuplets + fx::TupletElementSize * tuplet;
        spans.emplace_back(bytes::ReadSigned16(element, 0), bytes::ReadSigned16(element, 2));
    }
    // Two entries after index 3 stretch the second span from 3 to 5 into 3 to 7. The first span
    // ends before the insertion and stays 0 to 2.
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{0, 2}, {3, 7}}));

    EXPECT_EQ(entry->GetNext(), first);
    EXPECT_EQ(first->GetPrevious(), entry);
    EXPECT_EQ(first->GetNext()->GetNext(), oldNext);
    EXPECT_EQ(oldNext->GetPrevious(), first->GetNext());
    // The two values of 100 are the new entries, which begin as rests.
    EXPECT_EQ(Pitches(layer), (std::vector<int>{0, 1, 2, 3, 100, 100, 4, 5, 6, 7}));
    ExpectEntriesMatchFrames(layer);
}

TEST_F(EntryLoaders, InsertEntriesAfterNothingFillsAnEmptyLayerOnly) {
    EditScope edit;
    finale.Build("staff | C4w | rw |");
    FCNoteEntryLayer full(0, 1, 1, 2);
    ASSERT_TRUE(full.Load());
    // With no entry to insert after, the place is defined only in an empty layer. This one has
    // entries, so the call returns null.
    EXPECT_EQ(full.InsertEntriesAfter(nullptr, 1), nullptr);

    FCNoteEntryLayer empty(2, 1, 1, 2);
    ASSERT_TRUE(empty.Load());
    FCNoteEntry* first = empty.InsertEntriesAfter(nullptr, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPrevious(), nullptr);
    // The layer covers two empty measures, and the new entries go into the first of them.
    EXPECT_EQ(first->GetMeasure(), 1);
    EXPECT_EQ(empty.GetCount(), 2);
    EXPECT_EQ(first->GetNext()->GetNext(), nullptr);
    ExpectEntriesMatchFrames(empty);

    // An entry of another layer is not this layer's to insert after.
    EXPECT_EQ(empty.InsertEntriesAfter(full.GetItemAt(0), 1), nullptr);
    EXPECT_EQ(empty.GetCount(), 2);
}

TEST_F(EntryLoaders, ARefusedInsertionChangesNothing) {
    finale.Build("staff | C4h D4h |");
    FCNoteEntryLayer layer(0, 1, 1, 1);
    ASSERT_TRUE(layer.Load());
    // The cell turns read-only after the frame was handed out, so the host refuses.
    finale.SetReadOnly(1, 1, 0, true);
    // The layer must not adjust its list or its links until the host has accepted the insertion,
    // or the checks below would find it changed.
    EXPECT_EQ(layer.InsertEntriesAfter(layer.GetItemAt(0), 1), nullptr);
    EXPECT_EQ(finale.TakeViolations().size(), 1u);
    EXPECT_EQ(layer.GetCount(), 2);
    EXPECT_EQ(layer.GetItemAt(0)->GetNext(), layer.GetItemAt(1));
    ExpectEntriesMatchFrames(layer);
}

// ---- layers: copying ----

TEST_F(EntryLoaders, CreateCopyAtCopiesEntriesToAnotherPlaceWithoutTheirDetailMarkers) {
    EditScope edit;
    finale.Build(
        "staff | C4q D4q <E4 G4>h | F4w | rw |"
        "staff | rw | rw | A4h B4h |");
    FCNoteEntryLayer source(0, 1, 1, 2);
    ASSERT_TRUE(source.Load());
    // Sets one marker in each way the class offers and saves them, so that the copy has something
    // to leave behind.
    source.GetItemAt(0)->SetFlagBit(FCNoteEntry::ArticulationBit, true);
    source.GetItemAt(0)->SetSmartShapeFlag(true);
    ASSERT_TRUE(source.Save());

    // The arguments are layer index, staff and start measure. The length comes from the source:
    // two measures from measure 2 end at measure 3.
    std::unique_ptr<FCNoteEntryLayer> copy(source.CreateCopyAt(1, 2, 2));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLayerIndex(), 1);
    EXPECT_EQ(copy->GetStaff(), 2);
    EXPECT_EQ(copy->GetStartMeasure(), 2);
    EXPECT_EQ(copy->GetEndMeasure(), 3);
    EXPECT_EQ(Pitches(*copy), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(copy->GetItemAt(2)->GetCount(), 2);
    EXPECT_FALSE(copy->GetItemAt(0)->GetFlagBit(FCNoteEntry::ArticulationBit));
    EXPECT_FALSE(copy->GetItemAt(0)->GetSmartShapeFlag());
    EXPECT_EQ(copy->GetItemAt(0)->GetEntryNumber(), 0u);
    ASSERT_TRUE(copy->Save());

    EXPECT_EQ(HostPitches(finale, 2, 2, 1), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(HostPitches(finale, 2, 3, 1), (std::vector<int>{3}));
    // The copy went into layer index 1, so the A4 and B4 already in index 0 of the same measure
    // must still be there.
    EXPECT_EQ(HostPitches(finale, 2, 3, 0), (std::vector<int>{5, 6}));
    EXPECT_NE(copy->GetItemAt(0)->GetEntryNumber(), source.GetItemAt(0)->GetEntryNumber());
}

// Any marker a copy drops, in either flags word and in any measure, calls for a full copy.
TEST_F(EntryLoaders, CarriesDroppedMarkersSeesEachMarkerACopyLeavesBehind) {
    EditScope edit;
    finale.Build("staff | C4q D4q E4h | F4w |");
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    EXPECT_FALSE(layer.CarriesDroppedMarkers());
    // The last entry stands in measure 2, so a search that stopped after the first measure would
    // miss its markers.
    FCNoteEntry* last = layer.GetItemAt(3);
    for (int bit : {FCNoteEntry::ArticulationBit, FCNoteEntry::TupletStartBit,
                    FCNoteEntry::BeamStemModBit, FCNoteEntry::DotTieModBit}) {
        last->SetFlagBit(bit, true);
        EXPECT_TRUE(layer.CarriesDroppedMarkers()) << "bit " << bit;
        // Clearing the bit again keeps each round to one marker, so a marker that is not noticed
        // cannot hide behind the one before it.
        last->SetFlagBit(bit, false);
    }
    last->SetSmartShapeFlag(true);
    EXPECT_TRUE(layer.CarriesDroppedMarkers());
}

// A bare copy puts the same music into the host as a full one, with numbers of its own.
TEST_F(EntryLoaders, CreateBareCopyIntoSavesTheMusicWithoutEntryObjects) {
    EditScope edit;
    finale.Build("staff | L1: C4q D4q <E4 G4>h | L1: F4w |");
    FCNoteEntryLayer source(0, 1, 1, 2);
    // Set before Load, as the source is meant to be copied from its frames.
    source.SetCopyFromFrames(true);
    FCNoteEntryLayer destination(1, 1, 1, 2);
    ASSERT_TRUE(source.Load());
    ASSERT_TRUE(destination.Load());

    std::unique_ptr<FCNoteEntryLayer> copy(source.CreateBareCopyInto(&destination));
    ASSERT_NE(copy, nullptr);
    // The copy holds records in frames but no entry objects, so GetCount is 0 while CountRecords
    // gives the source's four.
    EXPECT_EQ(copy->GetCount(), 0);
    EXPECT_EQ(copy->CountRecords(), source.GetCount());
    ASSERT_TRUE(copy->Save());
    copy.reset();

    EXPECT_EQ(HostPitches(finale, 1, 1, 1), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(HostPitches(finale, 1, 2, 1), (std::vector<int>{3}));
    for (std::uint32_t number : HostNumbers(finale, 1, 1, 1)) {
        EXPECT_NE(number, 0u);
        // The copied entries must have numbers the source does not use, or two places in the score
        // would share one entry number.
        EXPECT_EQ(source.FindEntryByNumber(number), nullptr);
    }
}

// A layer that keeps its loaded records is copied as the host holds it: unsaved changes in
// memory stay out of the copy, saved ones come along.
TEST_F(EntryLoaders, CreateCopyAtOfAKeptLayerCopiesWhatTheHostHolds) {
    EditScope edit;
    finale.Build("staff | C4q D4q E4h | F4w |");
    FCNoteEntryLayer source(0, 1, 1, 2);
    // Must come before Load, since it is the loaded records that are kept for copying.
    source.SetKeepLoadedRecords(true);
    ASSERT_TRUE(source.Load());
    source.GetItemAt(0)->GetItemAt(0)->SetDisplacement(7);
    source.GetItemAt(3)->GetItemAt(0)->SetDisplacement(8);

    std::unique_ptr<FCNoteEntryLayer> unsaved(source.CreateCopyAt(1, 1, 1));
    ASSERT_NE(unsaved, nullptr);
    EXPECT_EQ(Pitches(*unsaved), (std::vector<int>{0, 1, 2, 3}));
    // The first copy is let go before another is made for the same layer, staff and measure.
    unsaved.reset();

    ASSERT_TRUE(source.Save());
    std::unique_ptr<FCNoteEntryLayer> saved(source.CreateCopyAt(1, 1, 1));
    ASSERT_NE(saved, nullptr);
    // The first and last entries now read 7 and 8: after the save, later copies use the saved
    // records and not those of the first load.
    EXPECT_EQ(Pitches(*saved), (std::vector<int>{7, 1, 2, 8}));
}

TEST_F(EntryLoaders, CreateCopyIntoTakesTheFramesOfTheLayerAtItsPlace) {
    EditScope edit;
    finale.Build("staff | L1: C4h D4h | L1: E4w L2: F4w |");
    FCNoteEntryLayer source(0, 1, 1, 2);
    source.SetKeepLoadedRecords(true);
    FCNoteEntryLayer destination(1, 1, 1, 2);
    ASSERT_TRUE(source.Load());
    ASSERT_TRUE(destination.Load());
    // Read after both layers are loaded, so a frame load counted from here on comes from the copy.
    int loadsBefore = finale.CallCount("FX_LoadTGF");

    std::unique_ptr<FCNoteEntryLayer> copy(source.CreateCopyInto(&destination));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(finale.CallCount("FX_LoadTGF"), loadsBefore);
    // The destination has given up its frames and is left empty, so it can no longer be used to
    // reach the entries or to save them.
    EXPECT_EQ(destination.GetCount(), 0);
    EXPECT_EQ(destination.GetFrame(2), nullptr);
    EXPECT_EQ(copy->GetLayerIndex(), 1);
    EXPECT_EQ(Pitches(*copy), (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(copy->Save());
    EXPECT_EQ(HostPitches(finale, 1, 1, 1), (std::vector<int>{0, 1}));
    // Measure 2 held F4 in this layer. The copy replaces it with E4, which is 2, and does not add
    // to it.
    EXPECT_EQ(HostPitches(finale, 1, 2, 1), (std::vector<int>{2}));
}

TEST_F(EntryLoaders, CreateCopyAtLeavesAHiddenDestinationLayerUntouched) {
    finale.Build("staff | L1: C4w L2: D4h E4h | L1: F4w L2: G4w |");
    finale.ShowLayer(1, false);
    FCNoteEntryLayer source(0, 1, 1, 2);
    ASSERT_TRUE(source.Load());
    std::unique_ptr<FCNoteEntryLayer> copy(source.CreateCopyAt(1, 1, 1));
    ASSERT_NE(copy, nullptr);
    // The hidden layer gives a copy object with no entries, not null. Saving it succeeds and
    // writes nothing, so callers have to look at the count to tell whether music was copied.
    EXPECT_EQ(copy->GetCount(), 0);
    EXPECT_TRUE(copy->Save());
    EXPECT_EQ(HostPitches(finale, 1, 1, 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(HostPitches(finale, 1, 2, 1), (std::vector<int>{4}));
}

TEST_F(EntryLoaders, CreateCopyAtGivesNoFramesWhenADestinationFrameDoesNotLoad) {
    EditScope edit;
    finale.Build("staff | C4w | D4w | E4w |");
    FCNoteEntryLayer source(0, 1, 1, 2);
    ASSERT_TRUE(source.Load());
    // Measure 4 does not exist.
    std::unique_ptr<FCNoteEntryLayer> copy(source.CreateCopyAt(1, 1, 3));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCount(), 0);
    // Measure 3 exists and could have been loaded, but its frame is not kept once measure 4 fails.
    // No half of a copy can therefore be saved.
    EXPECT_EQ(copy->GetFrame(3), nullptr);
    // Unlike the copy onto a hidden layer, this one reports the failure when saved.
    EXPECT_FALSE(copy->Save());
    EXPECT_EQ(HostEntryCount(finale, 1, 3, 1), 0);
}

TEST_F(EntryLoaders, SaveCopiedTupletsGivesTheCopyTheSourcesTuplets) {
    EditScope edit;
    finale.Build("staff | {3:2 C4e D4e E4e} F4q G4h | rw |");
    FCNoteEntryLayer source(0, 1, 1, 1);
    ASSERT_TRUE(source.Load());
    std::unique_ptr<FCNoteEntryLayer> copy(source.CreateCopyAt(0, 1, 2));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->GetItemAt(0)->GetFlagBit(FCNoteEntry::TupletStartBit));
    ASSERT_TRUE(copy->Save());
    // The copy is saved first so that its entries have numbers for the tuplet records.
    // SaveCopiedTuplets sets the start flag in memory, and the second save brings that flag to the
    // host.
    ASSERT_TRUE(copy->SaveCopiedTuplets(&source));
    EXPECT_TRUE(copy->GetItemAt(0)->GetFlagBit(FCNoteEntry::TupletStartBit));
    ASSERT_TRUE(copy->Save());

    FCNoteEntryLayer reloaded(0, 1, 2, 2);
    ASSERT_TRUE(reloaded.Load());
    // Three entries in the tuplet, then F4 and G4. Entries 0 and 2 are the ends of the tuplet, and
    // entry 3 is the first one outside it.
    ASSERT_EQ(reloaded.GetCount(), 5);
    EXPECT_TRUE(reloaded.GetItemAt(0)->IsInTuplet());
    EXPECT_TRUE(reloaded.GetItemAt(2)->IsInTuplet());
    EXPECT_FALSE(reloaded.GetItemAt(3)->IsInTuplet());
    std::uint8_t copied[30];
    std::uint8_t original[30];
    // Compares the whole 30 bytes of the tuplet, so its values have to match as well as its place.
    ASSERT_TRUE(reloaded.GetItemAt(0)->GetFrameTuplet(0, copied));
    ASSERT_TRUE(source.GetItemAt(0)->GetFrameTuplet(0, original));
    EXPECT_EQ(std::vector<std::uint8_t>(copied, copied + 30),
              std::vector<std::uint8_t>(original, original + 30));

    FCNoteEntryLayer shorter(0, 1, 2, 2);
    ASSERT_TRUE(shorter.Load());
    ASSERT_TRUE(shorter.GetItemAt(4)->GetCount() > 0);
    // Erasing the last entry leaves four against the source's five. The entries no longer pair up
    // one to one, and the tuplets are refused even though the tuplet itself was not touched.
    shorter.GetItemAt(4)->SetDuration(0);
    ASSERT_TRUE(shorter.EraseZeroDurationEntries());
    EXPECT_FALSE(shorter.SaveCopiedTuplets(&source));
}

}  // namespace
