/*
 * Writes raw host records for measures, staves, cells, frame holds and clefs, then checks what the
 * model classes read from them and which bytes they write back. The fixture's Put helpers lay out
 * the records field by field and bypass the classes under test. Most of a record is often filled
 * with varied bytes, so comparing it whole after a save also shows writes to the wrong place.
 * Record layouts depend on the host version, so a test that changes the version does it before it
 * puts any record. Durations are in EDUs, 1024 to a quarter note.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include "model/measures.h"
#include "model/staves.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using host::Bytes;
using host::CellDetailKey;
using host::OtherKey;
using host::StaffPositionKey;

// Stores the low byte first, as the records do. The caller must make sure that offset + 1 still
// lies inside the data.
void PutWord(Bytes& data, std::size_t offset, std::uint16_t value) {
    data[offset] = static_cast<std::uint8_t>(value);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Bytes that differ from offset to offset, so that a field written at a wrong place shows.
Bytes Filler(std::size_t size) {
    Bytes data(size);
    for (std::size_t index = 0; index < size; ++index) {
        // The longest record filled this way has 30 bytes and runs from 0xA0 to 0xBD, so no value
        // repeats within it.
        data[index] = static_cast<std::uint8_t>(0xA0 + index);
    }
    return data;
}

// The defaults describe a measure of four quarters with no flags, so a test names only the fields
// it is about.
struct MeasureFields {
    std::uint16_t keyWord = 0;
    std::uint16_t beats = 4;
    std::uint16_t beatDuration = 1024;
    std::uint16_t flags = 0;
};

class MeasuresTest : public HostTest {
protected:
    bool NewLayout() const { return finale.HostVersion() >= 0x12000000; }
    // From 0x12000000 on a measure record has 30 bytes instead of 26, and what follows the key
    // word sits 4 bytes later. Beats move from offset 4 to 8, the beat duration from 6 to 10 and
    // the flags from 8 to 12; the key word stays at 2.
    int Shift() const { return NewLayout() ? 4 : 0; }

    Bytes MeasureRecord(const MeasureFields& fields) const {
        Bytes data = Filler(NewLayout() ? 30 : 26);
        PutWord(data, 2, fields.keyWord);
        PutWord(data, 4 + Shift(), fields.beats);
        PutWord(data, 6 + Shift(), fields.beatDuration);
        PutWord(data, 8 + Shift(), fields.flags);
        return data;
    }

    // Putting a record under a key that already has one replaces it; the test of Reload depends on
    // that.
    void PutMeasure(std::uint16_t measure, const MeasureFields& fields) {
        finale.PutRecord(MeasureTag, OtherKey(measure), MeasureRecord(fields));
    }

    // Composite top records of one number: each element a (beat count, group start) pair;
    // two elements to a record, the rest of the last record empty.
    void PutCompositeTop(std::uint16_t number, const std::vector<std::pair<int, bool>>& elements) {
        PutComposite(CompositeTopTag, number, elements, 2, 6, 4);
    }

    // Bottom elements are (duration, group start) pairs of 4 bytes, three to a record, with the
    // marker in the second word. Like the two 6-byte elements of a top record they fill 12 bytes
    // exactly.
    void PutCompositeBottom(std::uint16_t number,
                            const std::vector<std::pair<int, bool>>& elements) {
        PutComposite(CompositeBottomTag, number, elements, 3, 4, 2);
    }

    // A staff specification at the start of a measure with its options word.
    void PutStaffSpec(std::uint16_t staffID, std::uint16_t measure, std::uint16_t options) {
        Bytes data(136);
        // Only the options word at offset 22 is set; the rest of the 136 bytes stays zero.
        PutWord(data, 22, options);
        finale.PutRecord(StaffSpecTag, StaffPositionKey(staffID, measure, 0), data);
    }

    void PutIndependentCell(std::uint16_t staffID, std::uint16_t measure, std::uint16_t keyWord,
                            std::uint16_t beats, std::uint16_t beatDuration, std::uint16_t flags) {
        Bytes data = Filler(20);
        // The word at offset 6 is not set and keeps its filler. The key takes the staff before the
        // measure, while FCCell takes the measure first.
        PutWord(data, 0, keyWord);
        PutWord(data, 2, beats);
        PutWord(data, 4, beatDuration);
        PutWord(data, 8, flags);
        finale.PutRecord(IndependentCellTag, CellDetailKey(staffID, measure), data);
    }

private:
    void PutComposite(std::uint32_t tag, std::uint16_t number,
                      const std::vector<std::pair<int, bool>>& elements, std::size_t perRecord,
                      std::size_t elementSize, std::size_t markerOffset) {
        // Numbers the records that share one composite number. Five top elements give records 0, 1
        // and 2 holding 2, 2 and 1 elements.
        std::uint16_t inci = 0;
        for (std::size_t first = 0; first < elements.size(); first += perRecord) {
            // Starts as zeros, so places without an element have the count 0 that ends a record's
            // elements.
            Bytes data(12);
            for (std::size_t index = 0; index < perRecord && first + index < elements.size();
                 ++index) {
                auto [value, startsGroup] = elements[first + index];
                PutWord(data, index * elementSize, static_cast<std::uint16_t>(value));
                PutWord(data, index * elementSize + markerOffset, startsGroup ? 1 : 0);
            }
            finale.PutRecord(tag, OtherKey(number, inci++), data);
        }
    }
};

class MeasureLayoutTest : public MeasuresTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        MeasuresTest::SetUp();
        // Comes after the base set-up and before the test body, so that MeasureRecord picks the
        // layout of this version for both the stored and the expected record.
        UseHostVersion(GetParam());
    }
};

TEST_P(MeasureLayoutTest, SignaturesComeFromTheRecordAndSaveGoesBackInPlace) {
    EditScope edit;
    // The smart shape flag shares its word with the composite flags. Setting it beforehand shows
    // whether saving a time signature disturbs it.
    PutMeasure(
        3,
        {.keyWord = 0x0102, .beats = 6, .beatDuration = 512, .flags = FCMeasure::SmartShapeFlag});
    FCMeasure measure;
    ASSERT_TRUE(measure.Load(3));
    EXPECT_EQ(measure.GetKeySignature()->GetKeyWord(), 0x0102);
    FCTimeSignature* time = measure.GetTimeSignature();
    EXPECT_EQ(time->GetBeats(), 6);
    EXPECT_EQ(time->GetBeatDuration(), 512);
    EXPECT_FALSE(time->GetCompositeTop());
    EXPECT_TRUE(measure.GetSmartShapeFlag());

    // The signatures are changed through the measure's own objects, and saving the measure is
    // enough to write them back.
    measure.GetKeySignature()->SetKeyWord(0x00FF);
    time->SetBeats(3);
    time->SetBeatDuration(1536);
    time->SetCompositeBottom(true);
    ASSERT_TRUE(measure.Save());

    Bytes expected =
        MeasureRecord({.keyWord = 0x00FF,
                       .beats = 3,
                       .beatDuration = 1536,
                       .flags = FCMeasure::SmartShapeFlag | FCMeasure::CompositeBottomFlag});
    // Comparing the whole record proves that the four fields landed at the right offsets and that
    // the filler between them survived.
    EXPECT_EQ(finale.Record(MeasureTag, OtherKey(3)), expected);
}

// One version below the change of layout, the exact version where it starts, and a later one.
INSTANTIATE_TEST_SUITE_P(HostVersions, MeasureLayoutTest,
                         ::testing::Values(0x11000000u, 0x12000000u, 0x12050000u));

TEST_F(MeasuresTest, SaveWithoutSignaturesKeepsTheRecordFields) {
    EditScope edit;
    PutMeasure(1, {.keyWord = 7, .beats = 2, .beatDuration = 2048, .flags = 0});
    FCMeasure measure;
    ASSERT_TRUE(measure.Load(1));
    // Neither signature was asked for before this save. The record must keep 2 beats of 2048 and
    // not receive the 4 beats of 1024 that a new time signature starts with.
    measure.SetSmartShapeFlag(true);
    ASSERT_TRUE(measure.Save());
    EXPECT_EQ(
        finale.Record(MeasureTag, OtherKey(1)),
        MeasureRecord(
            {.keyWord = 7, .beats = 2, .beatDuration = 2048, .flags = FCMeasure::SmartShapeFlag}));
}

TEST_F(MeasuresTest, MeasureZeroAndUnloadedMeasuresGiveNothing) {
    PutMeasure(1, {});
    FCMeasure measure;
    EXPECT_EQ(measure.GetTimeSignature(), nullptr);
    EXPECT_EQ(measure.GetKeySignature(), nullptr);
    int loads = finale.CallCount("FX_LoadEData");
    // Measure numbers start at 1, so 0 is refused without a call to the host, as the unchanged
    // call count shows.
    EXPECT_FALSE(measure.Load(0));
    EXPECT_EQ(finale.CallCount("FX_LoadEData"), loads);
    // Measure 2 has no record. After the failed load there must be no signature either.
    EXPECT_FALSE(measure.Load(2));
    EXPECT_EQ(measure.GetTimeSignature(), nullptr);
}

// A walk over the measures must not hand out the signatures of the measure before.
TEST_F(MeasuresTest, EveryLoadGivesTheSignaturesOfTheMeasureLoaded) {
    PutMeasure(1, {.keyWord = 1, .beats = 3, .beatDuration = 1024});
    PutMeasure(2, {.keyWord = 2, .beats = 6, .beatDuration = 512});
    PutMeasure(3, {.keyWord = 3, .beats = 5, .beatDuration = 256});
    FCMeasure measure;
    ASSERT_TRUE(measure.LoadFirst());
    EXPECT_EQ(measure.GetTimeSignature()->GetBeats(), 3);
    ASSERT_TRUE(measure.LoadNext());
    EXPECT_EQ(measure.GetTimeSignature()->GetBeats(), 6);
    EXPECT_EQ(measure.GetKeySignature()->GetKeyWord(), 2);
    ASSERT_TRUE(measure.Load(3));
    EXPECT_EQ(measure.GetTimeSignature()->GetBeats(), 5);
    EXPECT_EQ(measure.GetKeySignature()->GetKeyWord(), 3);
    // The record changes behind a measure whose signatures were already handed out. Reload has to
    // drop them, or the old 5 beats and key word 3 would come back.
    finale.PutRecord(MeasureTag, OtherKey(3), MeasureRecord({.keyWord = 9, .beats = 7}));
    ASSERT_TRUE(measure.Reload());
    EXPECT_EQ(measure.GetTimeSignature()->GetBeats(), 7);
    EXPECT_EQ(measure.GetKeySignature()->GetKeyWord(), 9);
}

TEST_F(MeasuresTest, ANewTimeSignatureIsFourQuarters) {
    FCTimeSignature time;
    EXPECT_EQ(time.GetBeats(), 4);
    EXPECT_EQ(time.GetBeatDuration(), 1024);
    EXPECT_FALSE(time.GetCompositeTop());
    EXPECT_FALSE(time.GetCompositeBottom());
}

// One simple signature with positions, in EDUs from the start of the measure, that must and must
// not be beats, and whether its beat is dotted.
struct SimpleBeatCase {
    std::uint16_t beats;
    std::uint16_t beatDuration;
    std::vector<std::int32_t> onBeat;
    std::vector<std::int32_t> offBeat;
    bool dotted;
};

TEST_F(MeasuresTest, SimpleTimeSignaturesHaveABeatEveryBeatDuration) {
    // A position is a beat when the beat duration divides it, with no limit at the measure's end:
    // 6144 counts for a single beat of 6144, and -1024 for beats of 1024. A dotted duration is one
    // and a half times a plain one, as 1536 is of 1024 and 96 of 64. At 12288 the answer is
    // already no, although that is 1.5 times 8192.
    const SimpleBeatCase cases[] = {
        {6, 512, {0, 512, 1536, 2560}, {256, 1000, 3071}, false},
        {2, 1536, {0, 1536}, {512, 1024}, true},
        {3, 96, {0, 96, 192}, {48}, true},
        {1, 6144, {0, 6144}, {3072}, true},
        {1, 12288, {0}, {6144}, false},
        {4, 1024, {0, -1024}, {-512}, false},
        // No beat duration: nothing to divide by, only the start of the measure.
        {4, 0, {0}, {1, 1024}, false},
    };
    for (const SimpleBeatCase& test : cases) {
        FCTimeSignature time;
        time.SetBeats(test.beats);
        time.SetBeatDuration(test.beatDuration);
        for (std::int32_t position : test.onBeat) {
            EXPECT_TRUE(time.IsOnBeat(position)) << test.beatDuration << " at " << position;
        }
        for (std::int32_t position : test.offBeat) {
            EXPECT_FALSE(time.IsOnBeat(position)) << test.beatDuration << " at " << position;
        }
        EXPECT_EQ(time.HasDottedBeat(), test.dotted) << test.beatDuration;
    }
}

// The bool in each pair tells whether the element opens a new group. Groups of the top are matched
// in order with groups of the bottom.
struct CompositeCase {
    const char* name;
    std::vector<std::pair<int, bool>> top;
    std::vector<std::pair<int, bool>> bottom;  // empty: no composite bottom
    std::vector<std::int32_t> onBeat;
    std::vector<std::int32_t> offBeat;
};

TEST_F(MeasuresTest, CompositeTopsHaveBeatsOnlyWhereTheirElementsStart) {
    // An element lasts its count times the beat duration of its group, and only its start is a
    // beat. For 3+2 quarters the starts are 0 and 3 * 1024 = 3072; 5120 is the end and does not
    // count. With groups of 1536 and 512 the second starts at 2 * 1536 = 3072, and 3584 is merely
    // inside it.
    const CompositeCase cases[] = {
        {"3+2 quarters", {{3, true}, {2, true}}, {}, {0, 3072}, {1024, 2048, 4096, 5120}},
        {"2+1 in one group", {{2, true}, {1, false}}, {}, {0, 2048}, {1024, 3072}},
        {"elements over three records",
         {{1, true}, {1, false}, {1, true}, {2, false}, {1, true}},
         {},
         {0, 1024, 2048, 3072, 5120},
         {4096, 6144}},
        {"groups of their own beat",
         {{2, true}, {3, true}},
         {{1536, true}, {512, true}},
         {0, 3072},
         {1536, 3584, 4608}},
        {"a group without a bottom duration places nothing after it",
         {{2, true}, {3, true}},
         {{1536, true}},
         {0},
         {3072, 2048}},
    };
    std::uint16_t number = 1;
    for (const CompositeCase& test : cases) {
        // Each case gets a number of its own, so records left by earlier cases cannot be picked
        // up.
        PutCompositeTop(number, test.top);
        if (!test.bottom.empty()) PutCompositeBottom(number, test.bottom);
        FCTimeSignature time;
        // With a composite top the beats field holds the number of the composite records, not a
        // count. The beat duration field does the same for a composite bottom.
        time.SetBeats(number);
        time.SetCompositeTop(true);
        time.SetBeatDuration(test.bottom.empty() ? 1024 : number);
        time.SetCompositeBottom(!test.bottom.empty());
        for (std::int32_t position : test.onBeat) {
            EXPECT_TRUE(time.IsOnBeat(position)) << test.name << " at " << position;
        }
        for (std::int32_t position : test.offBeat) {
            EXPECT_FALSE(time.IsOnBeat(position)) << test.name << " at " << position;
        }
        ++number;
    }
}

TEST_F(MeasuresTest, LargeCompositeCountsDoNotWrapTheBeatPositions) {
    // Three groups of 32767 beats of 32767 EDUs run past 32 bits; a wrapped running start
    // would put the fourth group's beat on a negative position.
    constexpr std::int64_t Group = 32767LL * 32767;
    PutCompositeTop(1, {{32767, true}, {32767, true}, {32767, true}, {1, true}});
    PutCompositeBottom(1, {{32767, true}, {32767, true}, {32767, true}, {1, true}});
    FCTimeSignature time;
    time.SetBeats(1);
    time.SetBeatDuration(1);
    time.SetCompositeTop(true);
    time.SetCompositeBottom(true);
    // Group is 1073676289, so the fourth group starts at 3221028867, beyond 32 bits. Wrapped, that
    // becomes -1073938429, which must not pass for a beat.
    auto wrapped = static_cast<std::int32_t>(3 * Group - (1LL << 32));
    EXPECT_FALSE(time.IsOnBeat(wrapped));
    // The third group starts at 2147352578, just below the 32-bit limit of 2147483647, and must
    // still be found.
    EXPECT_TRUE(time.IsOnBeat(static_cast<std::int32_t>(2 * Group)));
}

TEST_F(MeasuresTest, DottedBeatsOfACompositeBottomNeedEveryDurationDotted) {
    struct Case {
        std::vector<std::pair<int, bool>> bottom;
        bool dotted;
    };
    // In the first case 1536, 768 and 3072 are all dotted, and the fourth duration lies in a
    // second record, as a bottom record holds three. In the other cases one plain duration, 1024
    // or 512, is enough to answer no, even when it is not the first of its group.
    const Case cases[] = {
        {{{1536, true}, {768, true}, {3072, false}, {1536, true}}, true},
        {{{1536, true}, {1024, true}}, false},
        {{{1536, true}, {1536, false}, {512, false}}, false},
    };
    std::uint16_t number = 1;
    for (const Case& test : cases) {
        PutCompositeBottom(number, test.bottom);
        FCTimeSignature time;
        time.SetBeatDuration(number);
        time.SetCompositeBottom(true);
        EXPECT_EQ(time.HasDottedBeat(), test.dotted) << "bottom " << number;
        ++number;
    }
    // The flag without its records: no durations at all, so no dotted beat.
    FCTimeSignature missing;
    // A check that merely looks for an undotted duration would find none in an empty list and
    // wrongly say yes.
    missing.SetBeatDuration(99);
    missing.SetCompositeBottom(true);
    EXPECT_FALSE(missing.HasDottedBeat());
}

TEST_F(MeasuresTest, CompositePartsGroupTheirElementsByTheMarkers) {
    // An empty element ends a record's elements, also when later bytes hold something.
    Bytes first(12);
    PutWord(first, 0, 3);
    PutWord(first, 4, 1);
    PutWord(first, 10, 1);  // the marker of an element whose count is 0: ignored
    finale.PutRecord(CompositeTopTag, OtherKey(4, 0), first);
    Bytes second(12);
    PutWord(second, 0, 2);
    // Neither element of the second record has a marker, so 2 and 5 continue the group begun in
    // the first record. The result is one group of 3, 2 and 5.
    PutWord(second, 6, 5);
    finale.PutRecord(CompositeTopTag, OtherKey(4, 1), second);
    // A record under another number, which must not be taken in with number 4.
    PutCompositeTop(5, {{1, true}});

    FCTimeSignature time;
    time.SetBeats(4);
    time.SetCompositeTop(true);
    std::unique_ptr<FCCompositeTimeSigTop> top(time.CreateCompositeTop());
    // This counts the records loaded; the elements in them are counted separately.
    EXPECT_EQ(top->GetCount(), 2);
    ASSERT_EQ(top->GetElementCount(), 3);
    EXPECT_EQ(top->GetGroupCount(), 1);
    ASSERT_NE(top->FindGroupElement(0, 2), nullptr);
    EXPECT_EQ(top->FindGroupElement(0, 0)->value, 3);
    EXPECT_EQ(top->FindGroupElement(0, 1)->value, 2);
    EXPECT_EQ(top->FindGroupElement(0, 2)->value, 5);
    // A group or element index outside the range, negative ones included, gives null.
    EXPECT_EQ(top->FindGroupElement(0, 3), nullptr);
    EXPECT_EQ(top->FindGroupElement(1, 0), nullptr);
    EXPECT_EQ(top->FindGroupElement(-1, 0), nullptr);

    time.SetCompositeTop(false);
    // Without the flag the result is still an object, but an empty one, although records with that
    // number exist.
    std::unique_ptr<FCCompositeTimeSigTop> none(time.CreateCompositeTop());
    EXPECT_EQ(none->GetCount(), 0);
    EXPECT_EQ(none->GetElementCount(), 0);
}

// One combination of what the staff permits and what the cell's own record claims, with the key
// word and beats that must result.
struct CellCase {
    const char* name;
    std::uint16_t staffOptions;
    bool hasRecord;
    std::uint16_t recordFlags;
    std::uint16_t expectedKey;
    std::uint16_t expectedBeats;
};

// The cell's own value applies only if the staff allows it and the record has the flag for it;
// otherwise the measure's value is used, key and time being decided separately. The flags 0x0C00
// claim both. Beats of 7 therefore come from the cell and 4 from the measure.
TEST_F(MeasuresTest, ACellTakesItsOwnKeyAndTimeOnlyWhereItsStaffAllowsThem) {
    constexpr std::uint16_t MeasureKey = 0x0001;
    constexpr std::uint16_t CellKey = 0x00FE;
    const CellCase cases[] = {
        {"staff allows neither", 0, true, 0x0C00, MeasureKey, 4},
        {"staff allows keys", FCStaff::CellKeysAllowed, true, 0x0C00, CellKey, 4},
        {"staff allows times", FCStaff::CellTimesAllowed, true, 0x0C00, MeasureKey, 7},
        {"staff allows both", 0xC000, true, 0x0C00, CellKey, 7},
        {"record without its flags", 0xC000, true, 0, MeasureKey, 4},
        {"no record", 0xC000, false, 0, MeasureKey, 4},
    };
    std::uint16_t staffID = 1;
    PutMeasure(2, {.keyWord = MeasureKey, .beats = 4, .beatDuration = 1024});
    for (const CellCase& test : cases) {
        // Every case uses a new staff in the same measure, so that the staff and cell records of
        // one do not affect the next.
        PutStaffSpec(staffID, 2, test.staffOptions);
        if (test.hasRecord) PutIndependentCell(staffID, 2, CellKey, 7, 512, test.recordFlags);
        FCCell cell(2, staffID);
        ASSERT_NE(cell.GetKeySignature(), nullptr) << test.name;
        EXPECT_EQ(cell.GetKeySignature()->GetKeyWord(), test.expectedKey) << test.name;
        ASSERT_NE(cell.GetTimeSignature(), nullptr) << test.name;
        EXPECT_EQ(cell.GetTimeSignature()->GetBeats(), test.expectedBeats) << test.name;
        ++staffID;
    }
}

TEST_F(MeasuresTest, ACellsOwnTimeCarriesItsCompositeParts) {
    PutMeasure(1, {.beats = 4, .beatDuration = 1024});
    PutStaffSpec(3, 1, FCStaff::CellTimesAllowed);
    // With both composite flags set, 6 and 8 are the numbers of the composite records put below,
    // not beats and a duration.
    PutIndependentCell(3, 1, 0, 6, 8,
                       FCIndependentCellDetail::OwnTimeFlag |
                           FCIndependentCellDetail::CompositeTopFlag |
                           FCIndependentCellDetail::CompositeBottomFlag);
    PutCompositeTop(6, {{3, true}, {3, true}});
    PutCompositeBottom(8, {{512, true}, {1024, true}});
    FCCell cell(1, 3);
    FCTimeSignature* time = cell.GetTimeSignature();
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(time->GetCompositeTop());
    EXPECT_TRUE(time->GetCompositeBottom());
    // The first group lasts 3 * 512 = 1536, where the second begins. 1024 would be a beat in the
    // measure's own four quarters, so its absence shows that the cell's time is in use.
    EXPECT_TRUE(time->IsOnBeat(1536));
    EXPECT_FALSE(time->IsOnBeat(1024));
    // Asking again returns the same object, so a pointer obtained earlier agrees with later calls.
    EXPECT_EQ(cell.GetTimeSignature(), time);
}

TEST_F(MeasuresTest, ACellOfAMissingMeasureHasNoSignatures) {
    FCCell cell(5, 1);
    EXPECT_EQ(cell.GetKeySignature(), nullptr);
    EXPECT_EQ(cell.GetTimeSignature(), nullptr);
}

TEST_F(MeasuresTest, FrameHoldsOfACellAreLoadedAndSavedInPlace) {
    EditScope edit;
    Bytes hold = Filler(10);
    PutWord(hold, 0, 2);
    PutWord(hold, 2, 0);
    finale.PutRecord(FrameHoldTag, CellDetailKey(4, 7), hold);
    // A hold in the next measure of the staff and one in the same measure of the next staff;
    // neither may be loaded for the cell.
    finale.PutRecord(FrameHoldTag, CellDetailKey(4, 8), Filler(10));
    finale.PutRecord(FrameHoldTag, CellDetailKey(5, 7), Filler(10));

    FCCellFrameHolds holds;
    int loads = finale.CallCount("FX_LoadEData");
    // Without a cell there is no key to search by, so LoadAll returns 0 and does not ask the host.
    EXPECT_EQ(holds.LoadAll(), 0);
    EXPECT_EQ(finale.CallCount("FX_LoadEData"), loads);

    FCCell cell(7, 4);
    ASSERT_EQ(holds.LoadAllForCell(&cell), 1);
    FCCellFrameHold* loaded = holds.GetItemAt(0);
    // The hold points at the caller's cell itself, not at a copy, so the cell has to outlive the
    // use of that pointer.
    EXPECT_EQ(loaded->GetCell(), &cell);
    EXPECT_EQ(loaded->GetClef(), 2);
    EXPECT_FALSE(loaded->IsClefFixed());
    loaded->SetClef(3);
    ASSERT_TRUE(holds.SaveAll());
    // Only the clef word at offset 0 may differ after the save; the remaining bytes must equal
    // what was loaded.
    PutWord(hold, 0, 3);
    EXPECT_EQ(finale.Record(FrameHoldTag, CellDetailKey(4, 7)), hold);
    EXPECT_EQ(finale.Record(FrameHoldTag, CellDetailKey(4, 8)), Filler(10));
}

TEST_F(MeasuresTest, ANewFrameHoldCanBeCreatedForItsCell) {
    EditScope edit;
    FCCell cell(2, 6);
    FCCellFrameHold hold;
    hold.SetCell(&cell);
    hold.SetClef(4);
    // Nothing loaded: a new hold is made from a loaded one, as the host requires data.
    EXPECT_FALSE(hold.SaveNew());
    Bytes data(10);
    PutWord(data, 4, 100);
    finale.PutRecord(FrameHoldTag, CellDetailKey(6, 1), data);
    FCCell source(1, 6);
    FCCellFrameHolds holds;
    ASSERT_EQ(holds.LoadAllForCell(&source), 1);
    FCCellFrameHold* copy = holds.GetItemAt(0);
    // Changing the cell of a loaded hold changes the key that SaveNew writes under, while the data
    // goes along unchanged: from staff 6, measure 1 to staff 6, measure 2.
    copy->SetCell(&cell);
    ASSERT_TRUE(copy->SaveNew());
    EXPECT_EQ(finale.Record(FrameHoldTag, CellDetailKey(6, 2)), data);
    FCCellFrameHold fresh;
    // A hold that was never loaded already has 100 in byte 4 of its buffer.
    EXPECT_EQ(static_cast<std::uint8_t*>(fresh.GetDataBuffer())[4], 100);
}

class ClefLayoutTest : public MeasuresTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        MeasuresTest::SetUp();
        UseHostVersion(GetParam());
    }
};

TEST_P(ClefLayoutTest, ClefDefinitionsAreWalkedFromZeroUntilOneIsMissing) {
    // The clef record grows from 18 to 20 bytes at 0x11000000, a different version from the one
    // where the measure record changes.
    std::size_t size = GetParam() >= 0x11000000 ? 20 : 18;
    for (std::uint16_t number = 0; number < 3; ++number) {
        Bytes data = Filler(size);
        // The position is negative and stored as a 16-bit word, so it must be read back as signed:
        // -10 is stored as 0xFFF6.
        PutWord(data, 0, static_cast<std::uint16_t>(-10 + number));
        finale.PutRecord(ClefTag, OtherKey(number), data);
    }
    // Clef 3 is missing, so the walk must stop after 2 and not reach this one. Clefs start at
    // number 0, unlike measures.
    finale.PutRecord(ClefTag, OtherKey(4), Filler(size));
    std::vector<int> positions;
    FCClefDef clef;
    for (bool loaded = clef.LoadFirst(); loaded; loaded = clef.LoadNext()) {
        positions.push_back(clef.GetMiddleCPosition());
    }
    EXPECT_EQ(positions, (std::vector<int>{-10, -9, -8}));
}

INSTANTIATE_TEST_SUITE_P(HostVersions, ClefLayoutTest,
                         ::testing::Values(0x10000000u, 0x11000000u, 0x12050000u));

}  // namespace
