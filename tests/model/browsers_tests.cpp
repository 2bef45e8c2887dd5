/*
 * Runs the note entry and measure browsers over a score of two staves and three measures and
 * checks what they hand over, in which order, and what ends the walk. For each cell the handler is
 * asked to start, asked whether it wants the items, given them one by one and told of the end; its
 * answers steer the walk, and the browser returns how many cells it got through. Further tests let
 * the handler change entries and read the result back from the host.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/browsers.h"
#include "model/measures.h"
#include "model/noteentry.h"
#include "model/region.h"
#include "tests/model/entrylayers_scores.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"

namespace {

using testing_scores::HostPitches;

// Records what it is handed; hooks can be told to stop or to change entries.
class RecordingHandler : public FCIteratorHandler {
public:
    // The defaulted comparison lets a test compare the whole list of visits at once.
    struct Seen {
        int staff;
        int measure;
        std::int32_t position;
        bool operator==(const Seen&) const = default;
    };

    // The cast is unchecked, so this handler fits only browsers that hand over note entries. The
    // place is noted before the change hook runs and so shows the entry as it was handed over.
    bool Iterate(__FCBase* item) override {
        auto* entry = static_cast<FCNoteEntry*>(item);
        seen.push_back({entry->GetStaff(), entry->GetMeasure(), entry->GetMeasurePos()});
        if (change) change(entry);
        // False on item number stopAfter ends the walk. The default of -1 equals no size, so the
        // walk then runs to its end.
        return static_cast<int>(seen.size()) != stopAfter;
    }
    // Cells count from 1, so the default 0 in refusedUnit and unitWithoutItems matches no cell.
    bool StartUnit() override {
        ++units;
        return units != refusedUnit;
    }
    // StartUnit has already counted the current cell, so this answers for the cell in progress.
    bool UnitHasItems() override { return units != unitWithoutItems; }
    void EndUnit() override { ++endedUnits; }
    void EndUnitWithItems() override { ++unitsWithItems; }

    std::vector<Seen> seen;
    std::function<void(FCNoteEntry*)> change;
    int stopAfter = -1;
    int refusedUnit = 0;
    int unitWithoutItems = 0;
    int units = 0;
    int endedUnits = 0;
    int unitsWithItems = 0;
};

FCMusicRegion RegionOf(int startSlot, int endSlot, int startMeasure, std::int32_t startPosition,
                       int endMeasure, std::int32_t endPosition) {
    FCMusicRegion region;
    region.SetStartSlot(static_cast<std::int16_t>(startSlot));
    region.SetEndSlot(static_cast<std::int16_t>(endSlot));
    region.SetStartMeasure(static_cast<std::int16_t>(startMeasure));
    region.SetEndMeasure(static_cast<std::int16_t>(endMeasure));
    region.SetStartMeasurePos(startPosition);
    region.SetEndMeasurePos(endPosition);
    return region;
}

class NoteEntryBrowser : public HostTest {
protected:
    void SetUp() override {
        // A quarter lasts 1024, which puts the first measure of staff 1 at 0, 1024, 2048 and 3072.
        // Later tests rely on the three-note chord that opens measure 2 of staff 2 and on measure
        // 3 having one entry per staff.
        HostTest::SetUp();
        finale.Build(
            "staff | C4q D4q E4q F4q | G4q A4q B4q C5q | D5w |"
            "staff | rh C4h | <C4 E4 G4>h D4h | E4w |");
    }
};

TEST_F(NoteEntryBrowser, WalksMeasuresOutsideAndStavesInsideWithinTheRegionsEdges) {
    RecordingHandler handler;
    FCBrowserNoteEntries browser;
    // Each edge cuts only its own measure, and both are inclusive. The start at 1024 drops
    // position 0 in measure 1 but not in measure 2; the end at 2048 drops 3072 in measure 2 but
    // not in measure 1.
    FCMusicRegion region = RegionOf(1, 2, 1, 1024, 2, 2048);
    EXPECT_EQ(browser.ForEachCell(&handler, &region), 4);

    using Seen = RecordingHandler::Seen;
    EXPECT_EQ(handler.seen, (std::vector<Seen>{{1, 1, 1024},
                                               {1, 1, 2048},
                                               {1, 1, 3072},
                                               {2, 1, 2048},
                                               {1, 2, 0},
                                               {1, 2, 1024},
                                               {1, 2, 2048},
                                               {2, 2, 0},
                                               {2, 2, 2048}}));
    EXPECT_EQ(handler.units, 4);
    EXPECT_EQ(handler.endedUnits, 4);
    EXPECT_EQ(handler.unitsWithItems, 4);
}

TEST_F(NoteEntryBrowser, ARegionTurnedAroundProcessesNoCell) {
    RecordingHandler handler;
    FCBrowserNoteEntries browser;
    // The regions have the start measure after the end, the start slot after the end, and nothing
    // set at all.
    for (const FCMusicRegion& region :
         {RegionOf(1, 2, 3, 0, 2, FCMusicRegion::EndOfMeasure),
          RegionOf(2, 1, 1, 0, 2, FCMusicRegion::EndOfMeasure), FCMusicRegion{}}) {
        EXPECT_EQ(browser.ForEachCell(&handler, &region), 0);
    }
    EXPECT_EQ(handler.units, 0);
    EXPECT_TRUE(handler.seen.empty());
}

TEST_F(NoteEntryBrowser, AHandlerThatSaysStopEndsTheWalkAfterItsCell) {
    RecordingHandler handler;
    handler.stopAfter = 2;
    FCBrowserNoteEntries browser;
    FCMusicRegion region = RegionOf(1, 2, 1, 0, 3, FCMusicRegion::EndOfMeasure);
    // The second entry lies in the first of six cells. That cell is still ended but does not
    // count, hence 0.
    EXPECT_EQ(browser.ForEachCell(&handler, &region), 0);
    EXPECT_EQ(handler.seen.size(), 2u);
    EXPECT_EQ(handler.endedUnits, 1);
}

// A cell the handler declines, or whose items it declines, is skipped and the walk goes on.
TEST_F(NoteEntryBrowser, ADeclinedCellIsSkippedAndTheWalkGoesOn) {
    using Seen = RecordingHandler::Seen;
    FCBrowserNoteEntries browser;
    // Measure 3 gives two cells of one entry each; the first, on staff 1, is the one declined.
    FCMusicRegion region = RegionOf(1, 2, 3, 0, 3, FCMusicRegion::EndOfMeasure);
    for (bool declineItems : {false, true}) {
        RecordingHandler handler;
        (declineItems ? handler.unitWithoutItems : handler.refusedUnit) = 1;
        // A declined cell still counts, unlike one in which the handler stopped the walk.
        EXPECT_EQ(browser.ForEachCell(&handler, &region), 2);
        EXPECT_EQ(handler.seen, (std::vector<Seen>{{2, 3, 0}})) << declineItems;
        EXPECT_EQ(handler.unitsWithItems, 1);
        // A cell refused at its start gets no EndUnit, while one that declines only its items
        // does.
        EXPECT_EQ(handler.endedUnits, declineItems ? 2 : 1);
    }
}

TEST_F(NoteEntryBrowser, WithTheEraseFlagEntriesGivenDurationZeroAreGoneFromTheHost) {
    EditScope edit;
    // The pass without the flag has to come first, because the pass with it removes the very entry
    // that both change.
    for (bool erase : {false, true}) {
        RecordingHandler handler;
        handler.SetSaveAfterProcessing(true);
        handler.change = [](FCNoteEntry* entry) {
            // Displacement 1 picks the D4, the second of four quarters, so erasing leaves three
            // pitches.
            if (entry->IsNote() && entry->GetItemAt(0)->GetDisplacement() == 1) {
                entry->SetDuration(0);
            }
        };
        FCBrowserNoteEntries browser;
        browser.SetEraseFlag(erase);
        FCMusicRegion region = RegionOf(1, 1, 1, 0, 1, FCMusicRegion::EndOfMeasure);
        EXPECT_EQ(browser.ForEachCell(&handler, &region), 1);
        EXPECT_EQ(HostPitches(finale, 1, 1, 0).size(), erase ? 3u : 4u);
    }
}

// Erasing one entry deletes it and saves its frame, then the cell is saved: three writes.
TEST_F(NoteEntryBrowser, ARefusedWriteEndsTheWalkAtItsCellWhichDoesNotCount) {
    for (int refused = 1; refused <= 3; ++refused) {
        // A refused write fails the task, whose edit is cancelled.
        EditScope edit;
        RecordingHandler handler;
        handler.SetSaveAfterProcessing(true);
        handler.change = [](FCNoteEntry* entry) {
            // Only the first entry of each measure is given duration 0, so the first cell erases
            // exactly one entry.
            if (entry->GetMeasurePos() == 0) entry->SetDuration(0);
        };
        FCBrowserNoteEntries browser;
        browser.SetEraseFlag(true);
        FCMusicRegion region = RegionOf(1, 1, 1, 0, 3, FCMusicRegion::EndOfMeasure);
        finale.FailWrite(refused);
        EXPECT_EQ(browser.ForEachCell(&handler, &region), 0) << "write " << refused;
        // All four entries of the first cell are handed over whichever write fails, and no second
        // cell is begun.
        EXPECT_EQ(handler.seen.size(), 4u) << "write " << refused;
        EXPECT_EQ(handler.endedUnits, 1) << "write " << refused;
        edit.Cancel();
    }
    EXPECT_EQ(finale.WriteCount(), 3);
}

TEST_F(NoteEntryBrowser, MarkedNotesGoBeforeTheNextEntryIsHandedOver) {
    EditScope edit;
    RecordingHandler handler;
    handler.SetSaveAfterProcessing(true);
    std::vector<bool> restBefore;
    handler.change = [&restBefore](FCNoteEntry* entry) {
        // The first entry has no predecessor, so a single value is recorded, at the D4. By then
        // the chord before it has lost all its notes and become a rest.
        if (entry->GetPrevious() != nullptr) restBefore.push_back(entry->GetPrevious()->IsRest());
        if (entry->GetCount() == 3) {
            // Marking leaves the notes in place, so indices 0 to 2 stay valid throughout the loop.
            for (int note = 0; note < 3; ++note) entry->GetItemAt(note)->MarkForDeletion(true);
        }
    };
    FCBrowserNoteEntries browser;
    FCMusicRegion region = RegionOf(2, 2, 2, 0, 2, FCMusicRegion::EndOfMeasure);
    EXPECT_EQ(browser.ForEachCell(&handler, &region), 1);
    EXPECT_EQ(restBefore, (std::vector<bool>{true}));
    // The emptied chord stays as an entry: 100 is the rest and 1 the D4.
    EXPECT_EQ(HostPitches(finale, 2, 2, 0), (std::vector<int>{100, 1}));
}

TEST_F(NoteEntryBrowser, ForEachWalksTheHostsSelection) {
    finale.Select(host::Region::Measures(2, 2, 3, 3));
    RecordingHandler handler;
    FCBrowserNoteEntries browser;
    EXPECT_EQ(browser.ForEach(&handler), 1);
    EXPECT_EQ(handler.seen, (std::vector<RecordingHandler::Seen>{{2, 3, 0}}));
    EXPECT_EQ(browser.FindFirst(&handler), nullptr);
}

// Accepts the measure of a given number.
class MeasureFinder : public FCIteratorHandler {
public:
    explicit MeasureFinder(int wanted) : wanted_(wanted) {}
    // The wanted number is used in two ways: here it is the count of calls after which to stop, in
    // IsMatch it is a measure number. With three measures, 0 stops nothing and 9 matches nothing.
    bool Iterate(__FCBase* item) override {
        numbers.push_back(static_cast<FCMeasure*>(item)->GetItemNo());
        return static_cast<int>(numbers.size()) != wanted_;
    }
    bool IsMatch(__FCBase* item) override {
        return static_cast<FCMeasure*>(item)->GetItemNo() == wanted_;
    }
    void EndUnit() override { ++endedUnits; }
    void EndUnitWithItems() override { ++unitsWithItems; }

    std::vector<int> numbers;
    int endedUnits = 0;
    int unitsWithItems = 0;

private:
    int wanted_;
};

TEST_F(NoteEntryBrowser, MeasureBrowserHandsOverEveryMeasureUntilTheHandlerStops) {
    FCBrowserMeasures browser;
    MeasureFinder all(0);
    EXPECT_EQ(browser.ForEach(&all), 3);
    EXPECT_EQ(all.numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(all.unitsWithItems, 1);
    EXPECT_EQ(all.endedUnits, 1);

    MeasureFinder second(2);
    // The walk stops at the second measure, which is not counted.
    EXPECT_EQ(browser.ForEach(&second), 1);

    // The caller owns the item that FindFirst returns.
    std::unique_ptr<__FCBase> found(browser.FindFirst(&second));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<FCMeasure*>(found.get())->GetItemNo(), 2);
    // This handler has been through a stopped ForEach and a successful FindFirst, and the two
    // together make one EndUnit.
    EXPECT_EQ(second.endedUnits, 1);

    MeasureFinder none(9);
    EXPECT_EQ(browser.FindFirst(&none), nullptr);
    // A search that runs out still ends its unit but reports no items.
    EXPECT_EQ(none.endedUnits, 1);
    EXPECT_EQ(none.unitsWithItems, 0);
}

}  // namespace
