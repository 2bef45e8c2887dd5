/*
 * Checks the host calls that work on a whole score: slots and linked parts, selection, redraws and
 * menu commands, entry metrics, staff specifications and the clipboard. ScoreTest builds the same
 * three staves of three measures for each test; the finale driver then changes or reads the
 * document directly while the FX_ calls act on it as a caller would, and the two views are
 * compared. The current part is shared state, because slots, regions and the selection are read
 * against it. Copy, paste and disposal are tied together by a token.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/functions.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using host::Bytes;
using host::Region;

constexpr std::uint32_t ApiStamp = 0x12050000;

// Result i is the number of the i-th entry as stored in the cell, so for the violin's first
// measure index 1 is D5q. Slurs, details and marks name entries by these numbers.
std::vector<std::uint32_t> Numbers(const Bytes& entries) {
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < host::EntryCount(entries); ++i) {
        numbers.push_back(host::Read32(host::EntryAt(entries, i) + host::entryfield::Number));
    }
    return numbers;
}

struct Regions {
    Region a;
    Region b;
};

// Region a is the selection of the current part and b the whole of that part. EXPECT is used
// because ASSERT returns without a value and so cannot stand in a function that returns one.
Regions CurrentRegions() {
    std::uint32_t unused = 7;
    std::uint8_t a[host::RegionRecordSize];
    std::uint8_t b[host::RegionRecordSize];
    EXPECT_EQ(FX_GetCurERegions(&unused, a, b, ApiStamp), 1);
    return {Region::FromRecord(a), Region::FromRecord(b)};
}

class ScoreTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Staves are numbered 1 to 3 from the top. The tests lean on the contents: the violin's
        // first measure has four entries to hang a slur on, and the cello's a single C3w that a
        // paste must replace.
        finale.Build(
            "staff \"Violin\" | C5q D5q E5q F5q | G5w | rw |\n"
            "staff \"Viola\" alto | C4w | rw | rw |\n"
            "staff \"Cello\" bass | C3w | rw | C3w |");
    }
};

TEST_F(ScoreTest, SlotsFollowTheCurrentOrderOfStavesAndEachPartHasItsOwn) {
    EXPECT_EQ(FX_GetMaxLayers(ApiStamp), 4);
    struct Case {
        const char* what;
        std::vector<std::uint16_t> order;
    };
    for (const Case& c : {Case{"score order", {1, 2, 3}}, Case{"reordered", {3, 1, 2}}}) {
        SCOPED_TRACE(c.what);
        finale.SetStaffOrder(0, c.order);
        for (int slot = 1; slot <= 3; ++slot) {
            std::uint16_t staff = c.order[static_cast<std::size_t>(slot - 1)];
            EXPECT_EQ(FX_SlotToInst(static_cast<std::int16_t>(slot), 0, ApiStamp), staff);
            EXPECT_EQ(FX_InstToSlot(static_cast<std::int16_t>(staff), 0, ApiStamp), slot);
        }
        // Slots past the last staff or below 1, and staves not in the list, answer 0 without a
        // violation; the count of two at the end leaves no room for them.
        EXPECT_EQ(FX_SlotToInst(4, 0, ApiStamp), 0);
        EXPECT_EQ(FX_SlotToInst(0, 0, ApiStamp), 0);
        EXPECT_EQ(FX_InstToSlot(9, 0, ApiStamp), 0);
    }

    std::int32_t part = finale.AddPart({3});
    EXPECT_EQ(FX_GetCurrentPartID(ApiStamp), 0);
    EXPECT_EQ(FX_GetNextPartID(0, ApiStamp), part);
    EXPECT_EQ(FX_GetNextPartID(part, ApiStamp), 0xFFFF);
    ASSERT_EQ(FX_SetCurrentPartID(part, ApiStamp), 1);
    EXPECT_EQ(FX_GetCurrentPartID(ApiStamp), part);
    // The score's last order also has staff 3 in slot 1; slot 2, staff 1 there and 0 here, is what
    // tells the part from the score.
    EXPECT_EQ(FX_SlotToInst(1, 0, ApiStamp), 3);
    EXPECT_EQ(FX_SlotToInst(2, 0, ApiStamp), 0);
    EXPECT_EQ(FX_InstToSlot(1, 0, ApiStamp), 0) << "the part does not show the violin";

    EXPECT_EQ(FX_SetCurrentPartID(part + 1, ApiStamp), 0);
    EXPECT_EQ(FX_SlotToInst(1, 5, ApiStamp), 0) << "the host hands out staff list 0 only";
    EXPECT_EQ(finale.TakeViolations().size(), 2u);
}

// Measures count from 1 up to the first missing measure record; a record of cmper 0 or of a
// later inci is no measure.
TEST_F(ScoreTest, TheMeasuresRunToTheFirstMissingOne) {
    Bytes record = finale.Record(MeasureTag, host::OtherKey(1)).value_or(Bytes());
    ASSERT_FALSE(record.empty());
    int before = finale.MeasureCount();
    auto cmper = [before](int after) { return static_cast<std::uint16_t>(before + after); };
    finale.PutRecord(MeasureTag, host::OtherKey(0), record);
    finale.PutRecord(MeasureTag, host::OtherKey(cmper(0), 3), record);
    finale.PutRecord(MeasureTag, host::OtherKey(cmper(1)), record);
    finale.PutRecord(MeasureTag, host::OtherKey(cmper(2), 1), record);
    finale.PutRecord(MeasureTag, host::OtherKey(cmper(3)), record);
    // With 3 measures built, records now exist for cmpers 0, 3 with inci 3, 4, 5 with inci 1 and
    // 6. Only 4 extends the run: 5 has no record of inci 0, and 6 lies behind that gap.
    EXPECT_EQ(finale.MeasureCount(), before + 1);
    finale.PutRecord(MeasureTag, host::OtherKey(cmper(2)), record);
    // Filling 5 joins 6 to the run as well, so the count jumps from 4 to 6.
    EXPECT_EQ(finale.MeasureCount(), before + 3);
}

TEST_F(ScoreTest, ALinkedPartSharesTheMusicOfItsStaves) {
    EditScope edit;
    std::int32_t part = finale.AddPart({3, 1});
    ASSERT_EQ(FX_SetCurrentPartID(part, ApiStamp), 1);
    // Slot 1, measure 3 of the part is the cello's last C3w, as the part lists staff 3 first. In
    // the score the same slot would be the violin.
    fx::Frame* frame = FX_LoadTGF(0, 1, 3, 0, 1, ApiStamp);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(FX_DeleteEXENTRY(frame, 0, 1, ApiStamp), 1);
    ASSERT_EQ(FX_SaveTGF(frame, ApiStamp), 1);
    ASSERT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
    ASSERT_EQ(FX_SetCurrentPartID(0, ApiStamp), 1);
    EXPECT_EQ(finale.Notation(),
              "staff \"Violin\" | 4/4 key 0 C5q D5q E5q F5q | G5w | rw |\n"
              "staff \"Viola\" alto | C4w | rw | rw |\n"
              "staff \"Cello\" bass | C3w | rw | |\n");
}

TEST_F(ScoreTest, TheSelectionIsRegionAAndTheWholePartRegionB) {
    Regions none = CurrentRegions();
    EXPECT_TRUE(none.a.IsEmpty());
    EXPECT_EQ(none.b, Region::Measures(1, 3, 1, 3));

    Region selection = Region::Measures(2, 3, 2, 3);
    selection.startPosition = 1024;
    std::uint8_t record[host::RegionRecordSize];
    selection.ToRecord(record);
    ASSERT_EQ(FX_SetCurERegion(record, ApiStamp), 1);
    EXPECT_EQ(CurrentRegions().a, selection);
    EXPECT_EQ(finale.Selection(), selection);

    std::int32_t part = finale.AddPart({2});
    finale.SetCurrentPart(part);
    Regions inPart = CurrentRegions();
    EXPECT_TRUE(inPart.a.IsEmpty()) << "each part has its own selection";
    // Regions count slots, not staff numbers: the part holds staff 2 alone, yet its region runs
    // from slot 1 to 1.
    EXPECT_EQ(inPart.b, Region::Measures(1, 1, 1, 3));
    Region outside = Region::Measures(1, 2, 1, 1);
    outside.ToRecord(record);
    EXPECT_EQ(FX_SetCurERegion(record, ApiStamp), 0) << "the part has one staff";
    EXPECT_EQ(finale.TakeViolations().size(), 1u);

    finale.SetCurrentPart(0);
    EXPECT_EQ(CurrentRegions().a, selection);
}

TEST_F(ScoreTest, SelectionChangesAreEditsAndRedrawsAndMenuCommandsAreRecorded) {
    Bytes before = finale.Snapshot();
    ASSERT_EQ(FX_StartFinaleEdit("Select", ApiStamp), 1);
    std::uint8_t record[host::RegionRecordSize];
    Region::Measures(1, 1, 1, 2).ToRecord(record);
    ASSERT_EQ(FX_SetCurERegion(record, ApiStamp), 1);
    ASSERT_EQ(FX_ExecuteMenuItem(host::RespaceCommand, ApiStamp), 1);
    ASSERT_EQ(FX_RedrawMusic(record, ApiStamp), 1);
    // The cancel restores the document to the snapshot, but the lists of commands and redraws
    // below still hold what ran inside the edit. The command is listed with the selection in force
    // when it ran.
    ASSERT_EQ(FX_CancelFinaleEdit(ApiStamp), 1);
    EXPECT_EQ(finale.Snapshot(), before);
    EXPECT_EQ(finale.MenuCommands(), (std::vector<host::MenuCommand>{
                                         {host::RespaceCommand, 0, Region::Measures(1, 1, 1, 2)}}));
    EXPECT_EQ(finale.Redraws(), (std::vector<Region>{Region::Measures(1, 1, 1, 2)}));
}

// The host redraws only what the document holds and runs only the menu commands it knows.
TEST_F(ScoreTest, RedrawsOutsideTheDocumentAndUnknownMenuCommandsAreRefused) {
    std::uint8_t record[host::RegionRecordSize];
    // The score has three slots and three measures, so these regions fail by slot 4, by measure 4
    // and by slot 0. With the unknown command that makes four violations.
    for (Region outside : {Region::Measures(1, 4, 1, 1), Region::Measures(1, 1, 2, 4),
                           Region::Measures(0, 1, 1, 1)}) {
        outside.ToRecord(record);
        EXPECT_EQ(FX_RedrawMusic(record, ApiStamp), 0);
    }
    EXPECT_EQ(FX_ExecuteMenuItem(host::RespaceCommand + 1, ApiStamp), 0);
    EXPECT_EQ(finale.TakeViolations().size(), 4u);
    EXPECT_TRUE(finale.Redraws().empty());
    EXPECT_TRUE(finale.MenuCommands().empty());
}

// What a test's teardown asks of the host: clipboard tokens, metrics buffers and attachments of
// entries that are gone.
TEST_F(ScoreTest, TheDriverReportsWhatACallerLeftBehind) {
    std::uint8_t request[28] = {};
    Region::Measures(1, 1, 1, 1).ToRecord(request);
    // After the region the request carries two 32-bit values at 20 and 24. Left at 0 they make the
    // host refuse the copy, as the clipboard test below checks.
    host::Write32(request + 20, 1);
    host::Write32(request + 24, 1);
    std::uint32_t token = FX_CopyCutMusic(request, 1, ApiStamp);
    ASSERT_NE(token, 0u);
    EXPECT_EQ(finale.OpenClipTokens(), 1);
    ASSERT_EQ(FX_DisposeFinClipFileToken(token, ApiStamp), 1);
    EXPECT_EQ(finale.OpenClipTokens(), 0);

    Bytes entries = finale.Entries(1, 1, 0);
    std::uint32_t entry = host::Read32(host::EntryAt(entries, 0) + host::entryfield::Number);
    std::vector<std::uint8_t> metrics(316);
    ASSERT_EQ(FX_GetEntryMetrics2014(1, 1, static_cast<std::int32_t>(entry), metrics.data(), 0, 1,
                                     ApiStamp),
              1);
    EXPECT_EQ(finale.FilledMetricsBuffers(), 1);
    ASSERT_EQ(FX_FreeEntryMetrics(metrics.data(), ApiStamp), 1);
    EXPECT_EQ(finale.FilledMetricsBuffers(), 0);

    // No cell holds entry 999 yet, so its articulation dangles; HoldEntries then gives the number
    // a cell and the same record is in order.
    finale.PutRecord(ArticulationTag, host::EntryDetailKey(999), Bytes(12, 1));
    ASSERT_EQ(finale.DanglingAttachments(),
              std::vector<std::string>{"articulation of entry 999: no cell holds the entry"});
    HoldEntries({999});
    EXPECT_TRUE(finale.DanglingAttachments().empty());
}

// The stem the host reports for an entry of a cell, asked without a refresh.
bool StemUp(std::int16_t staff, std::int16_t measure, std::uint32_t number) {
    std::vector<std::uint8_t> metrics(316);
    EXPECT_EQ(FX_GetEntryMetrics2014(staff, measure, static_cast<std::int32_t>(number),
                                     metrics.data(), 0, 0, ApiStamp),
              1);
    EXPECT_EQ(FX_FreeEntryMetrics(metrics.data(), ApiStamp), 1);
    return metrics[10] != 0;
}

// Stems are remembered by cell and entry: one number in two cells, as only the driver can put
// it, is two entries, with a number the host counts to and with one beyond.
TEST_F(ScoreTest, StemsAreRememberedForEachCellOfAnEntryNumber) {
    for (std::uint32_t number : {2u, 0x400000u}) {
        SCOPED_TRACE(number);
        for (auto [staff, measure] : {std::pair{1, 1}, std::pair{3, 3}}) {
            auto staffID = static_cast<std::uint16_t>(staff);
            auto cell = static_cast<std::uint16_t>(measure);
            Bytes entries = finale.Entries(staffID, cell, 0);
            // The first entry of both cells gets the same number, so a stem remembered by number
            // alone would be handed from one cell to the other.
            host::Write32(host::EntryAt(entries, 0) + host::entryfield::Number, number);
            finale.PutEntries(staffID, cell, 0, entries);
        }
        EXPECT_FALSE(StemUp(1, 1, number)) << "C5 in treble";
        EXPECT_TRUE(StemUp(3, 3, number)) << "C3 in bass";
        EXPECT_FALSE(StemUp(1, 1, number));
    }
}

TEST_F(ScoreTest, LayerVisibilityIsTheHostsSetting) {
    finale.ShowLayer(1, false);
    EXPECT_EQ(FX_GetShowLayer(0, ApiStamp), 1);
    EXPECT_EQ(FX_GetShowLayer(1, ApiStamp), 0);
    // Layers count from 0 and there are 4, so 4 is out of range. It returns 0 like the hidden
    // layer 1, and only the violation tells them apart.
    EXPECT_EQ(FX_GetShowLayer(4, ApiStamp), 0);
    EXPECT_EQ(finale.TakeViolations().size(), 1u);
}

TEST_F(ScoreTest, AStaffSpecificationChangesFromTheMeasureWhereItIsSet) {
    Bytes staff = *finale.Record(StaffTag, host::OtherKey(3));
    Bytes treble = staff;
    treble[12] = 0;
    finale.PutRecord(StaffSpecTag, host::StaffPositionKey(3, 2, 0), treble);
    struct Case {
        std::uint16_t measure;
        std::int32_t position;
        std::uint8_t clef;
    };
    // The one record stands at measure 2, position 0. Measure 1 still reads the staff's own clef
    // 3, and measure 3, which has no record of its own, reads the latest one before it. So for
    // this type a load without an exact match succeeds, where a missing tuplet record is a miss.
    for (const Case& c : {Case{1, 2048, 3}, Case{2, 0, 0}, Case{3, 0, 0}}) {
        host::KeyBlock keys = host::StaffPositionKey(3, c.measure, c.position);
        Bytes loaded(staff.size());
        auto size = static_cast<std::int32_t>(loaded.size());
        ASSERT_EQ(FX_LoadEData(StaffSpecTag, keys.data(), loaded.data(), &size, 0x12000000), 1);
        EXPECT_EQ(loaded[12], c.clef) << "measure " << c.measure;
    }
    fx::Frame* frame = FX_LoadTGF(0, 3, 3, 0, 1, ApiStamp);
    // The loaded entry keeps the bass clef even in measure 3, where the staff specification says
    // 0, because its clef comes from the cell.
    EXPECT_EQ(host::Read16(frame->entries + host::entryfield::Clef), 3) << "the cell's frame hold";
    EXPECT_EQ(FX_FreeTGF(frame, ApiStamp), 1);
}

// The violin's first measure with an articulation on its second entry and a slur from its first
// to its last entry, copied onto the cello.
TEST_F(ScoreTest, PastedMusicGetsNewEntryNumbersWithItsDetailsAndShapes) {
    EditScope edit;
    std::vector<std::uint32_t> source = Numbers(finale.Entries(1, 1, 0));
    finale.PutRecord(ArticulationTag, host::EntryDetailKey(source[1]), Bytes(12, 5));
    // The slur's two ends start at 6 and 36 with a 16-bit staff and measure, followed at 10 and 40
    // by the 32-bit entry number. The checks after the paste read the same offsets.
    Bytes slur(92, 0);
    host::Write32(slur.data() + 2, 0x40000200);
    for (int segment : {6, 36}) {
        host::Write16(slur.data() + segment, 1);
        host::Write16(slur.data() + segment + 2, 1);
    }
    host::Write32(slur.data() + 10, source[0]);
    host::Write32(slur.data() + 40, source[3]);
    finale.PutRecord(ShapeTag, host::OtherKey(1), slur);
    // The first word of a mark is the number of the shape, and both end entries carry one, so a
    // paste has to renumber the marks along with the shape.
    Bytes mark(10, 0);
    host::Write16(mark.data(), 1);
    finale.PutRecord(EntryMarkTag, host::EntryDetailKey(source[0]), mark);
    finale.PutRecord(EntryMarkTag, host::EntryDetailKey(source[3]), mark);

    std::uint8_t request[28] = {};
    Region::Measures(1, 1, 1, 1).ToRecord(request);
    host::Write32(request + 20, 1);
    host::Write32(request + 24, 1);
    std::uint32_t token = FX_CopyCutMusic(request, 1, ApiStamp);
    ASSERT_NE(token, 0u);
    Region::Measures(3, 3, 1, 1).ToRecord(request);
    // Read before the paste, since the new entries count up from it: with last at 20 they are 21
    // to 24.
    std::uint32_t last = finale.LastEntryNumber();
    ASSERT_EQ(FX_InsertMergeMusic(token, request, 1, ApiStamp), 1);
    ASSERT_EQ(FX_DisposeFinClipFileToken(token, ApiStamp), 1);

    std::vector<std::uint32_t> pasted = Numbers(finale.Entries(3, 1, 0));
    EXPECT_EQ(pasted, (std::vector<std::uint32_t>{last + 1, last + 2, last + 3, last + 4}));
    EXPECT_EQ(finale.Notation(),
              "staff \"Violin\" | 4/4 key 0 C5q D5q E5q F5q | G5w | rw |\n"
              "staff \"Viola\" alto | C4w | rw | rw |\n"
              "staff \"Cello\" bass | C5q D5q E5q F5q | rw | C3w |\n");
    EXPECT_EQ(finale.Record(ArticulationTag, host::EntryDetailKey(pasted[1])), Bytes(12, 5));
    EXPECT_FALSE(finale.Record(ArticulationTag, host::EntryDetailKey(pasted[0])).has_value());
    EXPECT_FALSE(finale.Record(FrameHoldTag, host::CellDetailKey(3, 1)) == std::nullopt);

    // Shape 1 is taken by the source, so the copy becomes 2. Its staff must turn from 1 to 3 and
    // its ends must name the pasted entries; a copy that kept the old numbers would tie the
    // cello's slur to the violin.
    auto shape = finale.Record(ShapeTag, host::OtherKey(2));
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(host::Read16(shape->data() + 6), 3);
    EXPECT_EQ(host::Read32(shape->data() + 10), pasted[0]);
    EXPECT_EQ(host::Read32(shape->data() + 40), pasted[3]);
    Bytes pastedMark(10, 0);
    host::Write16(pastedMark.data(), 2);
    EXPECT_EQ(finale.Record(EntryMarkTag, host::EntryDetailKey(pasted[0])), pastedMark);
    EXPECT_EQ(finale.Record(EntryMarkTag, host::EntryDetailKey(pasted[3])), pastedMark);
    EXPECT_EQ(finale.Records(MeasureMarkTag).size(), 1u);
    EXPECT_FALSE(finale.Record(ArticulationTag, host::EntryDetailKey(source[1])) == std::nullopt)
        << "the source keeps its details";
}

TEST_F(ScoreTest, ClipboardRefusesUnknownTokensAndBadRequests) {
    EditScope edit;
    std::uint8_t request[28] = {};
    Region::Measures(1, 1, 1, 1).ToRecord(request);
    EXPECT_EQ(FX_CopyCutMusic(request, 1, ApiStamp), 0u) << "the values after the region";
    host::Write32(request + 20, 1);
    host::Write32(request + 24, 1);
    EXPECT_EQ(FX_InsertMergeMusic(99, request, 1, ApiStamp), 0);
    EXPECT_EQ(FX_DisposeFinClipFileToken(99, ApiStamp), 0);
    std::uint32_t token = FX_CopyCutMusic(request, 1, ApiStamp);
    Region::Measures(3, 3, 3, 3).ToRecord(request);
    EXPECT_EQ(FX_InsertMergeMusic(token, request, 1, ApiStamp), 1);
    EXPECT_EQ(FX_DisposeFinClipFileToken(token, ApiStamp), 1);
    EXPECT_EQ(FX_InsertMergeMusic(token, request, 1, ApiStamp), 0) << "a disposed token";
    // The four are the copy with zeros behind its region, paste and disposal with token 99, and
    // the paste after disposal; the paste with the live token adds none.
    EXPECT_EQ(finale.TakeViolations().size(), 4u);
}

// Pasting the viola's measure over the violin's replaces the violin's slur with its music.
TEST_F(ScoreTest, APasteTakesTheShapesOfTheMusicItReplaces) {
    std::vector<std::uint32_t> violin = Numbers(finale.Entries(1, 1, 0));
    Bytes slur(92, 0);
    host::Write32(slur.data() + 2, 0x40000200);
    for (int segment : {6, 36}) {
        host::Write16(slur.data() + segment, 1);
        host::Write16(slur.data() + segment + 2, 1);
    }
    host::Write32(slur.data() + 10, violin[0]);
    host::Write32(slur.data() + 40, violin[3]);
    finale.PutRecord(ShapeTag, host::OtherKey(1), slur);
    Bytes mark(10, 0);
    host::Write16(mark.data(), 1);
    finale.PutRecord(EntryMarkTag, host::EntryDetailKey(violin[0]), mark);
    finale.PutRecord(EntryMarkTag, host::EntryDetailKey(violin[3]), mark);
    Bytes measureMark(12, 0);
    host::Write16(measureMark.data(), 1);
    finale.PutRecord(MeasureMarkTag, host::OtherKey(1), measureMark);

    std::uint8_t request[28] = {};
    Region::Measures(2, 2, 1, 1).ToRecord(request);
    host::Write32(request + 20, 1);
    host::Write32(request + 24, 1);
    std::uint32_t token = FX_CopyCutMusic(request, 1, ApiStamp);
    Region::Measures(1, 1, 1, 1).ToRecord(request);
    EditScope edit;
    ASSERT_EQ(FX_InsertMergeMusic(token, request, 1, ApiStamp), 1);
    ASSERT_EQ(FX_DisposeFinClipFileToken(token, ApiStamp), 1);
    // The viola's music brings no shapes of its own, so anything left in these lists would belong
    // to the replaced slur.
    EXPECT_TRUE(finale.Records(ShapeTag).empty());
    EXPECT_TRUE(finale.Records(EntryMarkTag).empty());
    EXPECT_TRUE(finale.Records(MeasureMarkTag).empty());
}

// Only the call set to fail fails, as a refusal of Finale's own, not of the protocol.
TEST_F(ScoreTest, AClipboardCallCanBeMadeToFail) {
    std::uint8_t request[28] = {};
    Region::Measures(1, 1, 1, 1).ToRecord(request);
    host::Write32(request + 20, 1);
    host::Write32(request + 24, 1);
    // The number picks the call counted from here: the first copy works, the second fails, the
    // third works again.
    finale.FailClipboardCall("FX_CopyCutMusic", 2);
    std::uint32_t first = FX_CopyCutMusic(request, 1, ApiStamp);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(FX_CopyCutMusic(request, 1, ApiStamp), 0u);
    std::uint32_t third = FX_CopyCutMusic(request, 1, ApiStamp);
    EXPECT_NE(third, 0u);
    finale.FailClipboardCall("FX_InsertMergeMusic", 1);
    Bytes before = finale.Entries(3, 1, 0);
    EditScope edit;
    Region::Measures(3, 3, 1, 1).ToRecord(request);
    // The forced failure leaves the cello as it was and does not use up the token, so the same
    // call succeeds the second time.
    EXPECT_EQ(FX_InsertMergeMusic(first, request, 1, ApiStamp), 0);
    EXPECT_EQ(finale.Entries(3, 1, 0), before);
    EXPECT_EQ(FX_InsertMergeMusic(first, request, 1, ApiStamp), 1);
    EXPECT_EQ(FX_DisposeFinClipFileToken(first, ApiStamp), 1);
    EXPECT_EQ(FX_DisposeFinClipFileToken(third, ApiStamp), 1);
    EXPECT_EQ(finale.ProtocolViolations(), 0);
}

}  // namespace
