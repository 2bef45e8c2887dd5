/*
 * Exercises a music region from reading the host's selection to copying and pasting the notes it
 * covers. Most tests put a selection into the simulated host, read it into an FCMusicRegion and
 * check what the region answers; others change the region and look at the host's selection,
 * records or notation. Slots number the staves in score order and staff IDs name them, so a
 * region's slots must be translated before cells or places can be matched. The clipboard tests
 * depend on order: a region must copy before it can paste, and its token must be released before
 * it can copy again.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/measures.h"
#include "model/region.h"
#include "model/staves.h"
#include "shell/hostinterface.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using host::Bytes;
using host::CellDetailKey;
using host::Region;

// Five staves whose score order is the reverse of their IDs, so that a slot mixed up with a
// staff ID shows, and six measures.
class RegionTest : public HostTest {
protected:
    // Slot 1 holds staff 5 and slot 5 holds staff 1, so the staff in a slot is 6 minus the slot.
    // Slot 3 holds staff 3, the one place where a mix-up would not show.
    void SetUp() override {
        HostTest::SetUp();
        for (int staff = 0; staff < 5; ++staff) finale.AddStaff();
        finale.SetStaffOrder(0, {5, 4, 3, 2, 1});
        finale.AddMeasures(6);
    }

    // Sends the selection through the host and reads it back, so the region is filled the way real
    // callers fill it. The check is EXPECT because ASSERT needs a function returning void; after a
    // failed read the test goes on with whatever the region holds.
    FCMusicRegion Selected(const Region& selection) {
        finale.Select(selection);
        FCMusicRegion region;
        EXPECT_TRUE(region.SetCurrentSelection());
        return region;
    }
};

TEST_F(RegionTest, NothingSelectedReadsAsAnEmptyRegionOfTheDocument) {
    FCMusicRegion region;
    EXPECT_TRUE(region.IsEmpty());
    // Reading succeeds even with nothing selected; emptiness is told by IsEmpty, not by the return
    // value.
    ASSERT_TRUE(region.SetCurrentSelection());
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(region.GetStartMeasure(), 0);
    EXPECT_EQ(region.GetEndMeasure(), 0);
    EXPECT_EQ(region.GetDocument(), finale.CurrentDocument());
}

TEST_F(RegionTest, TheSelectionIsReadFieldByField) {
    FCMusicRegion region = Selected({0, 2, 3, 1024, 0, 4, 5, Region::EndOfMeasure});
    EXPECT_FALSE(region.IsEmpty());
    EXPECT_FALSE(region.IsFullMeasures());
    EXPECT_EQ(region.GetStartSlot(), 2);
    EXPECT_EQ(region.GetEndSlot(), 4);
    EXPECT_EQ(region.GetStartMeasure(), 3);
    EXPECT_EQ(region.GetEndMeasure(), 5);
    EXPECT_EQ(region.GetStartMeasurePos(), 1024);
    EXPECT_EQ(region.GetEndMeasurePos(), Region::EndOfMeasure);
    EXPECT_EQ(region.CalcStaffInSlot(2), 4);
    EXPECT_EQ(region.CalcSlotOfStaff(4), 2);
    EXPECT_TRUE(Selected(Region::Measures(1, 1, 2, 2)).IsFullMeasures());
    // Starting at 0 is not enough: the end position 2048 falls short of EndOfMeasure, so the
    // measure counts as partial.
    EXPECT_FALSE(Selected({0, 1, 2, 0, 0, 1, 2, 2048}).IsFullMeasures());
}

TEST_F(RegionTest, APlaceIsIncludedByStaffMeasureAndPosition) {
    // Slots 2 to 4 are the staves 4, 3 and 2; from beat 2 of measure 3 to beat 3 of measure 5.
    FCMusicRegion region = Selected({0, 2, 3, 1024, 0, 4, 5, 2048});
    // The order set next names only the first five staves, so this staff exists without a slot and
    // no region can cover it.
    std::uint16_t outsider = finale.AddStaff();
    finale.SetStaffOrder(0, {5, 4, 3, 2, 1});
    struct Case {
        std::int16_t staffID;
        std::int16_t measure;
        std::int32_t position;
        bool included;
    };
    // Both ends are inclusive: 1024 in measure 3 and 2048 in measure 5 are in, 1023 and 2049 are
    // out. Each position bounds only its own end measure, so 4000 is in for measure 4, and 0 is in
    // for measure 5 although it is below the start position 1024.
    const Case cases[] = {
        {3, 4, 0, true},
        {4, 4, 4000, true},
        {2, 4, 0, true},
        {5, 4, 0, false},
        {1, 4, 0, false},
        {3, 2, 0, false},
        {3, 6, 0, false},
        {3, 3, 1023, false},
        {3, 3, 1024, true},
        {3, 5, 2048, true},
        {3, 5, 2049, false},
        {3, 5, 0, true},
        {static_cast<std::int16_t>(outsider), 4, 0, false},
        {0, 4, 0, false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(region.IsPlaceIncluded(test.staffID, test.measure, test.position), test.included)
            << "staff " << test.staffID << " measure " << test.measure << " at " << test.position;
    }
    EXPECT_FALSE(region.IsEntryIncluded(nullptr));
}

TEST_F(RegionTest, AnEmptyRegionIncludesNothing) {
    FCMusicRegion region;
    // Measure 0 is the telling case: an empty region reads as measures 0 to 0, so comparing
    // measures and positions alone would let this place in.
    EXPECT_FALSE(region.IsPlaceIncluded(5, 0, 0));
    EXPECT_FALSE(region.IsPlaceIncluded(5, 1, 0));
}

TEST_F(RegionTest, RegionsAreEqualWhenTheyCoverTheSameStavesMeasuresAndPositions) {
    const Region selection{0, 2, 3, 1024, 0, 4, 5, 2048};
    FCMusicRegion region = Selected(selection);
    EXPECT_TRUE(region.IsEqual(&region));
    FCMusicRegion same = Selected(selection);
    EXPECT_TRUE(region.IsEqual(&same));
    EXPECT_FALSE(region.IsEqual(nullptr));

    // Each row changes one field of the selection: start slot, end slot, start measure, end
    // measure, start position, end position. A comparison that skips a field fails on its row.
    const Region different[] = {
        {0, 1, 3, 1024, 0, 4, 5, 2048}, {0, 2, 3, 1024, 0, 5, 5, 2048},
        {0, 2, 2, 1024, 0, 4, 5, 2048}, {0, 2, 3, 1024, 0, 4, 6, 2048},
        {0, 2, 3, 0, 0, 4, 5, 2048},    {0, 2, 3, 1024, 0, 4, 5, Region::EndOfMeasure},
    };
    for (const Region& other : different) {
        FCMusicRegion otherRegion = Selected(other);
        EXPECT_FALSE(region.IsEqual(&otherRegion))
            << other.startSlot << "-" << other.endSlot << " m" << other.startMeasure << "-"
            << other.endMeasure << " @" << other.startPosition << "-" << other.endPosition;
    }
    FCMusicRegion empty;
    FCMusicRegion alsoEmpty;
    EXPECT_TRUE(empty.IsEqual(&alsoEmpty));
    EXPECT_FALSE(empty.IsEqual(&region));
}

TEST_F(RegionTest, SetAllStavesSpansEverySlotOfTheScore) {
    FCMusicRegion region = Selected({0, 3, 2, 512, 0, 3, 4, 1024});
    // Only the slots widen, from 3-3 to 1-5; the measures and the positions within them stay as
    // selected.
    ASSERT_TRUE(region.SetAllStaves());
    EXPECT_EQ(region.GetStartSlot(), 1);
    EXPECT_EQ(region.GetEndSlot(), 5);
    EXPECT_EQ(region.GetStartMeasure(), 2);
    EXPECT_EQ(region.GetEndMeasure(), 4);
    EXPECT_EQ(region.GetStartMeasurePos(), 512);
    EXPECT_EQ(region.GetEndMeasurePos(), 1024);

    FCMusicRegion empty;
    EXPECT_FALSE(empty.SetAllStaves());
    EXPECT_EQ(empty.GetEndSlot(), 0);
}

TEST_F(RegionTest, SetAllStavesOfAPartTakesThePartsStaves) {
    std::int32_t part = finale.AddPart({2, 4});
    finale.SetCurrentPart(part);
    FCMusicRegion region = Selected(Region::Measures(1, 1, 1, 1));
    ASSERT_TRUE(region.SetAllStaves());
    // The current part has two staves, so its slots end at 2, not at the score's 5.
    EXPECT_EQ(region.GetEndSlot(), 2);
}

TEST_F(RegionTest, MakeCurrentSelectionSelectsTheRegionInTheHost) {
    FCMusicRegion region;
    region.SetStartSlot(2);
    region.SetEndSlot(3);
    region.SetStartMeasure(4);
    region.SetEndMeasure(6);
    region.SetStartMeasurePos(0);
    // Position 0 to EndOfMeasure is what makes the result equal to a selection of whole measures
    // below.
    region.SetEndMeasurePos(Region::EndOfMeasure);
    ASSERT_TRUE(region.MakeCurrentSelection());
    EXPECT_EQ(finale.Selection(), Region::Measures(2, 3, 4, 6));
}

TEST_F(RegionTest, FrameHoldsOfARegionAreThoseOfItsCells) {
    EditScope edit;
    // Staff 4 is in slot 2, staff 3 in slot 3.
    auto hold = [](std::uint16_t clef) {
        Bytes data(10);
        data[0] = static_cast<std::uint8_t>(clef);
        return data;
    };
    // Keys are staff, then measure. The region covers staves 4 and 3 in measures 2 and 3; clef 9
    // marks the two records outside it, one for its measure and one for staff 5 in slot 1. Staff 3
    // has no record in measure 2, so four cells give three holds.
    finale.PutRecord(FrameHoldTag, CellDetailKey(4, 2), hold(1));
    finale.PutRecord(FrameHoldTag, CellDetailKey(4, 3), hold(2));
    finale.PutRecord(FrameHoldTag, CellDetailKey(3, 3), hold(3));
    finale.PutRecord(FrameHoldTag, CellDetailKey(4, 4), hold(9));
    finale.PutRecord(FrameHoldTag, CellDetailKey(5, 3), hold(9));
    FCMusicRegion region = Selected(Region::Measures(2, 3, 2, 3));
    FCCellFrameHolds holds;
    ASSERT_EQ(holds.LoadAllInRegion(&region), 3);
    std::vector<int> clefs;
    for (int index = 0; index < holds.GetCount(); ++index) {
        clefs.push_back(holds.GetItemAt(index)->GetClef());
        EXPECT_EQ(holds.GetItemAt(index)->GetCell(), nullptr);
    }
    // The holds come in slot order, staff 4 before staff 3. Going by staff ID would give 3, 1, 2.
    EXPECT_EQ(clefs, (std::vector<int>{1, 2, 3}));
    holds.GetItemAt(2)->SetClef(4);
    ASSERT_TRUE(holds.SaveAll());
    // Comparing the whole record also shows that saving a new clef leaves the other nine bytes as
    // they were.
    EXPECT_EQ(finale.Record(FrameHoldTag, CellDetailKey(3, 3)), hold(4));

    FCMusicRegion empty;
    EXPECT_EQ(holds.LoadAllInRegion(&empty), 0);
    EXPECT_EQ(holds.LoadAllInRegion(nullptr), 0);
}

// The host keeps a part record for the score and for every linked part.
using PartsTest = RegionTest;

TEST_F(PartsTest, LoadAllListsTheScoreAndItsLinkedParts) {
    std::int32_t first = finale.AddPart({1, 2});
    std::int32_t second = finale.AddPart({3});
    FCParts parts;
    // The score is counted too, as part 0 ahead of the two linked parts.
    ASSERT_EQ(parts.LoadAll(), 3);
    EXPECT_EQ(parts.GetItemAt(0)->GetPartID(), 0);
    EXPECT_EQ(parts.GetItemAt(1)->GetPartID(), first);
    EXPECT_EQ(parts.GetItemAt(2)->GetPartID(), second);
    EXPECT_EQ(parts.GetItemAt(1)->GetDocument(), finale.CurrentDocument());
}

TEST_F(PartsTest, APartIDAboveTheLastStandsForTheCurrentPart) {
    std::int32_t part = finale.AddPart({1});
    finale.SetCurrentPart(part);
    FCPart current(65535);
    EXPECT_EQ(current.GetPartID(), part);
    FCPart same(part);
    FCPart score(0);
    // Both arguments are FCPart, yet only the one with the same resolved ID matches, so the
    // comparison goes beyond the type.
    EXPECT_TRUE(current.IsSameClass(&same));
    EXPECT_FALSE(current.IsSameClass(&score));
    FCStaff notAPart;
    EXPECT_FALSE(current.IsSameClass(&notAPart));
}

}  // namespace

namespace {

// Two staves of two measures; the second starts with nothing but rests.
class RegionClipboardTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        finale.Build(
            "staff | C4q <D4 F4>q E4h | G4w |\n"
            "staff bass | rw | rw |");
    }

    // Splits the notation at line breaks and drops empty lines, so "a\n\nb" gives "a" and "b". A
    // last line without a break runs to the end of the text.
    std::vector<std::string> StaffLines() const {
        std::vector<std::string> lines;
        std::string notation = finale.Notation();
        for (std::size_t start = 0; start < notation.size();) {
            std::size_t end = notation.find('\n', start);
            if (end == std::string::npos) end = notation.size();
            if (end > start) lines.push_back(notation.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // The host must dispose of the token before the region forgets it, since the region is where
    // the token is read from. A failed ASSERT leaves only this helper, with the token still held.
    void Release(FCMusicRegion& region) {
        ASSERT_NE(fx::DisposeFinClipFileToken(region.GetClipboardToken()), 0);
        region.ForgetClipboardToken();
    }
};

TEST_F(RegionClipboardTest, CopiedMusicPastedOntoAnotherStaffIsTheSameMusic) {
    EditScope edit;
    finale.Select(Region::Measures(1, 1, 1, 2));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    ASSERT_TRUE(region.CopyMusic());
    // Paste goes to where the region stands now, so moving its slots between copy and paste picks
    // the target while the token stays with the region.
    region.SetStartSlot(2);
    region.SetEndSlot(2);
    ASSERT_TRUE(region.PasteMusic());
    std::vector<std::string> lines = StaffLines();
    ASSERT_EQ(lines.size(), 2u) << finale.Notation();
    EXPECT_NE(lines[1].find("C4q <D4 F4>q E4h | G4w"), std::string::npos) << finale.Notation();
    // The source is unchanged.
    EXPECT_NE(lines[0].find("C4q <D4 F4>q E4h | G4w"), std::string::npos) << finale.Notation();
    Release(region);
}

TEST_F(RegionClipboardTest, ARegionHoldsOneCopyAtATime) {
    FCMusicRegion empty;
    EXPECT_FALSE(empty.CopyMusic());
    EXPECT_FALSE(empty.PasteMusic());

    finale.Select(Region::Measures(1, 1, 2, 2));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    EXPECT_FALSE(region.PasteMusic());
    ASSERT_TRUE(region.CopyMusic());
    std::uint32_t token = region.GetClipboardToken();
    // Counted after the first copy: an unchanged count shows that the second is refused before the
    // host is asked, and the first token survives.
    int copies = finale.CallCount("FX_CopyCutMusic");
    EXPECT_FALSE(region.CopyMusic());
    EXPECT_EQ(region.GetClipboardToken(), token);
    EXPECT_EQ(finale.CallCount("FX_CopyCutMusic"), copies);
    Release(region);
    EXPECT_TRUE(region.CopyMusic());
    Release(region);
}

TEST_F(RegionClipboardTest, ClipFilesThatCannotBeWrittenCopyAndPasteNothing) {
    std::string before = finale.Notation();
    finale.Select(Region::Measures(1, 1, 1, 2));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    finale.SetClipFailure(host::Finale::ClipFailure::Copy);
    EXPECT_FALSE(region.CopyMusic());
    // A failed copy leaves no token, so the same region can copy again below without a release.
    EXPECT_EQ(region.GetClipboardToken(), 0u);

    // Now the copy succeeds and only the paste fails, which must leave the notation untouched. The
    // token outlives the failed paste and still has to be released.
    finale.SetClipFailure(host::Finale::ClipFailure::Paste);
    ASSERT_TRUE(region.CopyMusic());
    region.SetStartSlot(2);
    region.SetEndSlot(2);
    EXPECT_FALSE(region.PasteMusic());
    EXPECT_EQ(finale.Notation(), before);
    Release(region);
}

}  // namespace
