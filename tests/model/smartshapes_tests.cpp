/*
 * Checks how smart shapes, their measure marks, entry marks and center shapes, and the expressions
 * of a cell are written to and read from a host document that the fixtures fill with raw byte
 * records. A test puts little-endian records under tag and key, runs the model classes on them,
 * then compares the stored bytes or the returned collections. SmartShapesTest holds the record
 * helpers, AttachedShapeTest adds a frame with two entries for saving attached shapes, and
 * ShapesInRegionTest adds staves in a shuffled order for region searches. The measure record's
 * layout depends on the host version, so a test has to choose the version before it puts measures.
 */
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/frames.h"
#include "model/measures.h"
#include "model/region.h"
#include "model/smartshapes.h"
#include "tests/model/noteentry_localframe.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using ::PrintTo;
using host::Bytes;
using host::DetailKey;
using host::EntryDetailKey;
using host::OtherKey;
using testing_frames::LocalFrame;

// Tested in an entry's second flag word, which the tests read back from the local frame and not
// from a host record.
constexpr std::uint16_t EntrySmartShapeBit = 0x0020;
// Tested in the flag word of a measure record, whose offset changes with the host version.
constexpr std::uint16_t MeasureSmartShapeBit = 0x2000;

// Reads the low byte first, so the bytes 03 12 give 0x1203. The checked at() makes a record that
// is too short throw instead of yielding stray bytes.
std::uint16_t WordAt(const Bytes& data, std::size_t offset) {
    return static_cast<std::uint16_t>(data.at(offset) | data.at(offset + 1) << 8);
}

// The upper word is widened before the shift; as a promoted int, a word of 0x8000 or more would be
// shifted into the sign bit.
std::uint32_t LongAt(const Bytes& data, std::size_t offset) {
    return WordAt(data, offset) | static_cast<std::uint32_t>(WordAt(data, offset + 2)) << 16;
}

// Overwrites two bytes in place and throws if they lie outside the record, so a helper can't
// lengthen a record by mistake.
void PutWord(Bytes& data, std::size_t offset, std::uint16_t value) {
    data.at(offset) = static_cast<std::uint8_t>(value);
    data.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void PutLong(Bytes& data, std::size_t offset, std::uint32_t value) {
    PutWord(data, offset, static_cast<std::uint16_t>(value));
    PutWord(data, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Bytes that differ from offset to offset, so that a field written at a wrong place shows.
Bytes Filler(std::size_t size, std::uint8_t seed = 0xA0) {
    // With the default seed the bytes at 10 and 11 are 0xAA and 0xAB, which read as the word
    // 0xABAA; the identity cases further down build on that value. Sums above 255 wrap around in
    // the cast.
    Bytes data(size);
    for (std::size_t index = 0; index < size; ++index) {
        data[index] = static_cast<std::uint8_t>(seed + index);
    }
    return data;
}

// One end of a shape as the tests describe it. The measure and the place are signed, so a place of
// -1 is stored as 0xFFFFFFFF and has to come back as -1.
struct End {
    std::uint16_t staff;
    std::int16_t measure;
    std::int32_t place;  // entry number or measure position
};

// Builds a 92-byte shape record with the flags at 2 and the two ends at 6 and 36. Within an end
// the staff is at 0, the measure at 2 and the place at 4, so the right end's place is at 40. Bytes
// not set here keep the filler, including the type word at 0.
Bytes ShapeRecord(End left, End right, std::uint32_t flags = 0) {
    Bytes shape = Filler(92);
    PutLong(shape, 2, flags);
    for (auto [end, offset] : {std::pair{left, 6}, std::pair{right, 36}}) {
        PutWord(shape, offset, end.staff);
        PutWord(shape, offset + 2, static_cast<std::uint16_t>(end.measure));
        PutLong(shape, offset + 4, static_cast<std::uint32_t>(end.place));
    }
    return shape;
}

// The bytes after the two numbers stay zero. A center of 0 stands for a mark without a center
// shape, as the first and last measures of a shape have it.
Bytes MarkRecord(std::uint16_t shape, std::uint16_t center = 0) {
    Bytes mark(12);
    PutWord(mark, 0, shape);
    PutWord(mark, 2, center);
    return mark;
}

// Shared helpers that lay out records for the current host version and turn stored marks back into
// plain numbers, so that the tests can compare whole lists.
class SmartShapesTest : public HostTest {
protected:
    // From 0x12000000 on the record is four bytes longer and its flag word sits four bytes later.
    // This offset and MeasureSize() must switch at the same version.
    int MeasureFlagsOffset() const { return finale.HostVersion() >= 0x12000000 ? 12 : 8; }
    std::size_t MeasureSize() const { return finale.HostVersion() >= 0x12000000 ? 30 : 26; }

    void PutMeasures(int count) {
        for (int measure = 1; measure <= count; ++measure) {
            // The measure number is the seed, so records of different measures differ. The flag
            // word starts as 0x0101, with the smart shape bit clear and two other bits set, which
            // lets a test notice a save that wipes its neighbours.
            Bytes record = Filler(MeasureSize(), static_cast<std::uint8_t>(measure));
            PutWord(record, static_cast<std::size_t>(MeasureFlagsOffset()), 0x0101);
            finale.PutRecord(MeasureTag, OtherKey(static_cast<std::uint16_t>(measure)), record);
        }
    }

    bool MeasureHasShapes(std::uint16_t measure) const {
        // Dereferences the result directly, so the measure must have a record; ask finale.Record()
        // first where it may be missing.
        Bytes record = *finale.Record(MeasureTag, OtherKey(measure));
        return (WordAt(record, static_cast<std::size_t>(MeasureFlagsOffset())) &
                MeasureSmartShapeBit) != 0;
    }

    // Shape and center-shape number of each measure mark, by measure.
    std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::uint16_t>>> MeasureMarks()
        const {
        std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::uint16_t>>> marks;
        for (const auto& [keys, data] : finale.Records(MeasureMarkTag)) {
            // The first two key bytes hold the measure number, low byte first. Marks of one
            // measure are appended in the order in which the host returns them.
            std::uint16_t measure = static_cast<std::uint16_t>(keys[0] | keys[1] << 8);
            marks[measure].emplace_back(WordAt(data, 0), WordAt(data, 2));
        }
        return marks;
    }

    // Entry number and shape number of each entry mark.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> EntryMarks() const {
        std::vector<std::pair<std::uint32_t, std::uint16_t>> marks;
        for (const auto& [keys, data] : finale.Records(EntryMarkTag)) {
            // Copied into Bytes so that LongAt can read the entry number from the first four key
            // bytes.
            Bytes key(keys.begin(), keys.end());
            marks.emplace_back(LongAt(key, 0), WordAt(data, 0));
        }
        return marks;
    }

    std::vector<std::uint16_t> CenterShapesOf(std::uint16_t shape) const {
        std::vector<std::uint16_t> numbers;
        for (const auto& [keys, data] : finale.Records(CenterShapeTag)) {
            // The key holds the shape number in bytes 0 and 1 and the center shape's own number in
            // bytes 2 and 3. Records of other shapes are skipped before their contents are
            // checked.
            if ((keys[0] | keys[1] << 8) != shape) continue;
            // Each center shape found must be a fresh record of 22 zero bytes; a mismatch fails
            // the test but the list is still completed.
            EXPECT_EQ(data, Bytes(22, 0));
            numbers.push_back(static_cast<std::uint16_t>(keys[2] | keys[3] << 8));
        }
        return numbers;
    }
};

// Two entries in the frame, 101 at the left end and 202 at the right end of the shapes.
class AttachedShapeTest : public SmartShapesTest {
protected:
    void SetUp() override {
        SmartShapesTest::SetUp();
        HoldEntries({101, 202});
        frame.SetEntry(0, 101, 1024, LocalFrame::NoteFlag);
        frame.SetEntry(1, 202, 1024, LocalFrame::NoteFlag);
        entries = frame.MakeEntries();
    }

    std::uint16_t EntryFlags(int index) {
        // Saving an attached shape changes the entries through the frame they were made from, so
        // the bit is visible here without saving the frame.
        return static_cast<std::uint16_t>(frame.Get(index, host::entryfield::SecondFlags, 2));
    }

    // Declared before the entries, and so destroyed after them, because the entries are made from
    // this frame.
    LocalFrame frame{2};
    std::vector<std::unique_ptr<FCNoteEntry>> entries;
};

// Runs the full save under a given host version, as the measure records differ between versions.
class AttachedShapeAtHost : public AttachedShapeTest,
                            public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(AttachedShapeAtHost, OverMeasuresThreeToSixFilesTheShapeUnderEveryMeasureAndBothEntries) {
    EditScope edit;
    // Must come before PutMeasures, which takes the record size and the flag offset from the
    // current version.
    UseHostVersion(GetParam());
    PutMeasures(8);
    // Shape 4 is already there, so the new shape has to become number 5. Its center shape has a
    // key of its own and must not turn up among those of shape 5.
    finale.PutRecord(ShapeTag, OtherKey(4), ShapeRecord({1, 1, 0}, {1, 2, 0}));
    finale.PutRecord(CenterShapeTag, DetailKey(4, 1), Bytes(22, 0));

    FCSmartShape shape;
    shape.SetShapeType(9);
    shape.SetEntryAttached(true);
    shape.GetLeftSegment()->SetStaff(2);
    shape.GetLeftSegment()->SetMeasure(3);
    shape.GetRightSegment()->SetStaff(2);
    shape.GetRightSegment()->SetMeasure(6);
    ASSERT_TRUE(shape.SaveNewAttached(entries[0].get(), entries[1].get()));

    EXPECT_EQ(shape.GetItemNo(), 5);
    Bytes saved = *finale.Record(ShapeTag, OtherKey(5));
    EXPECT_EQ(WordAt(saved, 0), 9);
    EXPECT_EQ(LongAt(saved, 2), FCSmartShape::NewShapeFlags | FCSmartShape::EntryAttachedFlag);
    EXPECT_EQ(LongAt(saved, 6 + 4), 101u);
    EXPECT_EQ(LongAt(saved, 36 + 4), 202u);

    // The shape runs from measure 3 to 6, so the two measures strictly between its ends, 4 and 5,
    // each get a center shape, and their marks refer to them in that order.
    std::vector<std::uint16_t> centers = CenterShapesOf(5);
    ASSERT_EQ(centers.size(), 2u);
    auto marks = MeasureMarks();
    using Marks = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    EXPECT_EQ(marks[3], (Marks{{5, 0}}));
    EXPECT_EQ(marks[4], (Marks{{5, centers[0]}}));
    EXPECT_EQ(marks[5], (Marks{{5, centers[1]}}));
    EXPECT_EQ(marks[6], (Marks{{5, 0}}));
    // Uses count() because operator[] would insert empty lists for the measures that should have
    // none.
    EXPECT_EQ(marks.count(2) + marks.count(7), 0u);

    for (std::uint16_t measure = 1; measure <= 8; ++measure) {
        EXPECT_EQ(MeasureHasShapes(measure), measure >= 3 && measure <= 6) << "measure " << measure;
    }
    // Compares the whole record of one measure: the flag word goes from 0x0101 to 0x2101 and the
    // filler around it has to survive.
    Bytes measureFour = *finale.Record(MeasureTag, OtherKey(4));
    Bytes expected = Filler(MeasureSize(), 4);
    PutWord(expected, static_cast<std::size_t>(MeasureFlagsOffset()),
            0x0101 | MeasureSmartShapeBit);
    EXPECT_EQ(measureFour, expected);

    using EntryMarkList = std::vector<std::pair<std::uint32_t, std::uint16_t>>;
    EXPECT_EQ(EntryMarks(), (EntryMarkList{{101, 5}, {202, 5}}));
    EXPECT_EQ(EntryFlags(0) & EntrySmartShapeBit, EntrySmartShapeBit);
    EXPECT_EQ(EntryFlags(1) & EntrySmartShapeBit, EntrySmartShapeBit);
}

// One version on each side of 0x12000000, giving 26-byte records with the flags at 8 and 30-byte
// records with the flags at 12.
INSTANTIATE_TEST_SUITE_P(MeasureLayouts, AttachedShapeAtHost,
                         ::testing::Values(0x11000000u, 0x12050000u));

// When both ends share a measure there is no measure in between, so a single mark with center 0 is
// enough, and it isn't written twice for the two ends.
TEST_F(AttachedShapeTest, WithinOneMeasureTheShapeGetsOneMarkAndNoCenterShape) {
    EditScope edit;
    PutMeasures(4);
    FCSmartShape shape;
    shape.GetLeftSegment()->SetMeasure(2);
    shape.GetRightSegment()->SetMeasure(2);
    ASSERT_TRUE(shape.SaveNewAttached(entries[0].get(), entries[1].get()));

    using Marks = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    auto marks = MeasureMarks();
    // The size is checked before marks[2] is used, since indexing a missing measure would add it
    // to the map.
    EXPECT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[2], (Marks{{shape.GetItemNo(), 0}}));
    EXPECT_TRUE(finale.Records(CenterShapeTag).empty());
}

TEST_F(AttachedShapeTest, AMissingEntryLeavesItsEndAsItWasAndGetsNoMark) {
    EditScope edit;
    PutMeasures(4);
    FCSmartShape shape;
    shape.GetLeftSegment()->SetMeasure(1);
    shape.GetRightSegment()->SetMeasure(2);
    // A number set beforehand shows that a null entry leaves the field alone: 777 must be saved,
    // not 0. The second entry of the frame isn't passed in, so its flag has to stay clear.
    shape.GetRightSegment()->SetEntryNumber(777);
    ASSERT_TRUE(shape.SaveNewAttached(entries[0].get(), nullptr));

    Bytes saved = *finale.Record(ShapeTag, OtherKey(shape.GetItemNo()));
    EXPECT_EQ(LongAt(saved, 6 + 4), 101u);
    EXPECT_EQ(LongAt(saved, 36 + 4), 777u);
    using EntryMarkList = std::vector<std::pair<std::uint32_t, std::uint16_t>>;
    EXPECT_EQ(EntryMarks(), (EntryMarkList{{101, shape.GetItemNo()}}));
    EXPECT_EQ(EntryFlags(1) & EntrySmartShapeBit, 0);
}

// Marks are written for measures that have no record too; only the measure bits need one.
TEST_F(AttachedShapeTest, MeasuresWithoutARecordStillGetTheirMarks) {
    EditScope edit;
    PutMeasures(1);
    FCSmartShape shape;
    // The shape covers measures 0 to 2 while just measure 1 has a record. Three marks are
    // expected, the middle one with the shape's first center shape, and measure 2 must not gain a
    // record through the attempt to set its bit.
    shape.GetLeftSegment()->SetMeasure(0);
    shape.GetRightSegment()->SetMeasure(2);
    ASSERT_TRUE(shape.SaveNewAttached(nullptr, nullptr));

    auto marks = MeasureMarks();
    EXPECT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[1].at(0).second, CenterShapesOf(shape.GetItemNo()).at(0));
    EXPECT_TRUE(MeasureHasShapes(1));
    EXPECT_FALSE(finale.Record(MeasureTag, OtherKey(2)).has_value());
    EXPECT_TRUE(EntryMarks().empty());
}

// A false result doesn't mean that nothing happened. No create call reaches the host and no marks
// appear, yet the segment already holds entry 101 and the entry in the frame already carries its
// bit.
TEST_F(AttachedShapeTest, AShapeThatIsNotCreatedMakesNoRecordsButKeepsItsEntriesChanged) {
    PutMeasures(4);
    FCSmartShape shape;
    ASSERT_FALSE(shape.Load(1));
    shape.GetLeftSegment()->SetMeasure(1);
    shape.GetRightSegment()->SetMeasure(3);

    EXPECT_FALSE(shape.SaveNewAttached(entries[0].get(), entries[1].get()));
    EXPECT_EQ(finale.CallCount("FX_CreateEData"), 0);
    EXPECT_TRUE(MeasureMarks().empty());
    EXPECT_EQ(shape.GetLeftSegment()->GetEntryNumber(), 101u);
    EXPECT_EQ(EntryFlags(0) & EntrySmartShapeBit, EntrySmartShapeBit);
}

// The number follows the highest one present, so after shape 2 comes 3. All 92 bytes are compared,
// which shows that nothing but the flags is set.
TEST_F(SmartShapesTest, ANewShapeIsSavedWithTheFlagsOfANewShapeAndZeroElsewhere) {
    EditScope edit;
    finale.PutRecord(ShapeTag, OtherKey(2), ShapeRecord({1, 1, 0}, {1, 1, 0}));
    FCSmartShape shape;
    ASSERT_TRUE(shape.SaveNew());
    EXPECT_EQ(shape.GetItemNo(), 3);
    Bytes expected(92, 0);
    PutLong(expected, 2, 0x00000200);
    EXPECT_EQ(finale.Record(ShapeTag, OtherKey(3)), expected);
}

// The segment pointers are taken before the first load and used to the end. They must stay the
// same objects and show whatever the shape's record holds at the moment, after Load as well as
// after CopyData.
TEST_F(SmartShapesTest, SegmentsAreViewsOnTheShapesRecord) {
    EditScope edit;
    finale.PutRecord(ShapeTag, OtherKey(1), ShapeRecord({3, 5, 512}, {4, 7, -1}));
    finale.PutRecord(ShapeTag, OtherKey(2), ShapeRecord({6, 8, 9}, {6, 9, 10}));
    FCSmartShape shape;
    FCSmartShapeSegment* left = shape.GetLeftSegment();
    FCSmartShapeSegment* right = shape.GetRightSegment();
    ASSERT_TRUE(shape.Load(1));
    EXPECT_EQ(shape.GetLeftSegment(), left);
    EXPECT_EQ(left->GetShape(), &shape);
    EXPECT_EQ(left->GetStaff(), 3);
    EXPECT_EQ(left->GetMeasure(), 5);
    EXPECT_EQ(left->GetMeasurePos(), 512);
    EXPECT_EQ(right->GetStaff(), 4);
    EXPECT_EQ(right->GetMeasurePos(), -1);

    FCSmartShape other;
    ASSERT_TRUE(other.Load(2));
    // Takes over the contents of shape 2 but not its number: the later Save still writes to record
    // 1.
    shape.CopyData(&other);
    EXPECT_EQ(left->GetStaff(), 6);
    EXPECT_EQ(right->GetMeasure(), 9);

    right->SetMeasurePos(1536);
    ASSERT_TRUE(shape.Save());
    EXPECT_EQ(LongAt(*finale.Record(ShapeTag, OtherKey(1)), 36 + 4), 1536u);
}

TEST_F(SmartShapesTest, RemovingDuplicatesKeepsTheFirstMarkOfEachShapeInOrder) {
    std::uint16_t inci = 0;
    for (std::uint16_t shape : {7, 9, 7, 9, 3}) {
        // The center number counts the marks from 1, so it tells which of two marks for the same
        // shape was kept: 7 must keep center 1, not 3.
        finale.PutRecord(MeasureMarkTag, OtherKey(1, inci), MarkRecord(shape, inci + 1));
        ++inci;
    }
    FCSmartShapeMeasureMarks marks;
    ASSERT_EQ(marks.LoadAllForItem(1), 5);
    marks.RemoveDuplicateShapes();
    ASSERT_EQ(marks.GetCount(), 3);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> kept;
    for (int index = 0; index < marks.GetCount(); ++index) {
        kept.emplace_back(marks.GetItemAt(index)->GetShapeNumber(),
                          marks.GetItemAt(index)->GetCenterShapeNumber());
    }
    EXPECT_EQ(kept, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{7, 1}, {9, 2}, {3, 5}}));
}

// The document's measures are counted first, so marks beyond the last measure are not read.
TEST_F(SmartShapesTest, LoadAllReadsTheMarksOfEveryMeasureInMeasureOrder) {
    PutMeasures(3);
    finale.PutRecord(MeasureMarkTag, OtherKey(3, 0), MarkRecord(30));
    finale.PutRecord(MeasureMarkTag, OtherKey(1, 0), MarkRecord(10));
    finale.PutRecord(MeasureMarkTag, OtherKey(1, 1), MarkRecord(11));
    finale.PutRecord(MeasureMarkTag, OtherKey(5, 0), MarkRecord(50));

    FCSmartShapeMeasureMarks marks;
    ASSERT_EQ(marks.LoadAll(), 3);
    std::vector<std::uint16_t> shapes;
    for (int index = 0; index < marks.GetCount(); ++index) {
        shapes.push_back(marks.GetItemAt(index)->GetShapeNumber());
        EXPECT_EQ(marks.GetItemAt(index)->GetItemCmper(), shapes.back() / 10);
    }
    EXPECT_EQ(shapes, (std::vector<std::uint16_t>{10, 11, 30}));
}

// The mark exists, but with no measures to go through it isn't reached.
TEST_F(SmartShapesTest, WithoutMeasuresLoadAllFindsNothing) {
    finale.PutRecord(MeasureMarkTag, OtherKey(1, 0), MarkRecord(10));
    FCSmartShapeMeasureMarks marks;
    EXPECT_EQ(marks.LoadAll(), 0);
}

// Sets the value at 0 and the staff at 8 and leaves the word at 10, which holds the layer bits, as
// filler.
Bytes ExpressionRecord(std::uint16_t staff, std::uint16_t value) {
    Bytes expression = Filler(24);
    PutWord(expression, 0, value);
    PutWord(expression, 8, staff);
    return expression;
}

// Expressions are stored by measure, so staff 3 has to be filtered out of measure 4. The ones kept
// retain their stored indexes 0 and 2, which differ from their places in the collection.
TEST_F(SmartShapesTest, ACellGetsTheExpressionsOfItsStaffInItsMeasure) {
    finale.PutRecord(ExpressionTag, OtherKey(4, 0), ExpressionRecord(2, 40));
    finale.PutRecord(ExpressionTag, OtherKey(4, 1), ExpressionRecord(3, 41));
    finale.PutRecord(ExpressionTag, OtherKey(4, 2), ExpressionRecord(2, 42));
    finale.PutRecord(ExpressionTag, OtherKey(5, 0), ExpressionRecord(2, 50));

    FCExpressions expressions;
    FCCell cell(4, 2);
    ASSERT_EQ(expressions.LoadAllForCell(&cell), 2);
    EXPECT_EQ(expressions.GetItemAt(0)->GetItemInci(), 0);
    EXPECT_EQ(expressions.GetItemAt(1)->GetItemInci(), 2);
    EXPECT_EQ(expressions.GetItemAt(1)->GetLoadedSize(), 24);
    EXPECT_EQ(expressions.GetItemAt(1)->GetStaff(), 2);

    FCCell otherStaff(4, 5);
    // A load that finds nothing also empties the collection of what the earlier load had put
    // there.
    EXPECT_EQ(expressions.LoadAllForCell(&otherStaff), 0);
    EXPECT_EQ(expressions.GetCount(), 0);
    EXPECT_EQ(expressions.LoadAllForCell(nullptr), 0);
}

TEST_F(SmartShapesTest, LayerFieldsOfAnExpressionChangeOnlyTheirBits) {
    EditScope edit;
    Bytes record = ExpressionRecord(2, 40);
    PutWord(record, 10, 0xFF8B);  // layer 3, second layer 0 with bit 3 and the high bits set
    finale.PutRecord(ExpressionTag, OtherKey(4, 0), record);
    FCExpression expression;
    ASSERT_TRUE(expression.Load(4, 0));
    EXPECT_EQ(expression.GetLayerAssignment(), 3);
    EXPECT_EQ(expression.GetSecondLayer(), 0);

    expression.SetLayerAssignment(0);
    expression.SetSecondLayer(4);
    ASSERT_TRUE(expression.Save());
    // The layer is in bits 0 to 2 and the second layer in bits 4 to 6. From 0xFF8B, layer 0 clears
    // the 3 and leaves 0xFF88, and second layer 4 adds 0x40, giving 0xFFC8; bit 3 and the bits
    // from 7 up don't change.
    PutWord(record, 10, 0xFFC8);
    EXPECT_EQ(finale.Record(ExpressionTag, OtherKey(4, 0)), record);
}

// A word to overwrite in a copy of an expression, and whether the copy must still count as the
// same one.
struct IdentityCase {
    const char* name;
    std::size_t offset;
    std::uint16_t value;
    bool same;
};

class ExpressionIdentity : public SmartShapesTest,
                           public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(ExpressionIdentity, ComparesTheValuesThatNameTheExpressionOnly) {
    Bytes original = ExpressionRecord(2, 40);
    Bytes changed = original;
    PutWord(changed, GetParam().offset, GetParam().value);
    finale.PutRecord(ExpressionTag, OtherKey(4, 0), original);
    // The two are stored at different indexes of one measure, so the cases that expect a match
    // also show that the index isn't compared.
    finale.PutRecord(ExpressionTag, OtherKey(4, 1), changed);
    FCExpression first;
    FCExpression second;
    ASSERT_TRUE(first.Load(4, 0));
    ASSERT_TRUE(second.Load(4, 1));
    EXPECT_EQ(first.HasSameIdentityAs(&second), GetParam().same);
    EXPECT_FALSE(first.HasSameIdentityAs(nullptr));
}

// The word at 10 mixes both kinds of bits. Flipping 0x0800 turns 0xABAA into 0xA3AA and breaks the
// match; flipping 0x0077 gives 0xABDD, changes just the two layer fields and keeps it.
INSTANTIATE_TEST_SUITE_P(Cases, ExpressionIdentity,
                         ::testing::Values(IdentityCase{"Value", 0, 41, false},
                                           IdentityCase{"SecondValue", 2, 7, false},
                                           IdentityCase{"ThirdValue", 16, 7, false},
                                           IdentityCase{"IdentityFlag", 10, 0xABAA ^ 0x0800, false},
                                           IdentityCase{"LayerBits", 10, 0xABAA ^ 0x0077, true},
                                           IdentityCase{"Staff", 8, 9, true},
                                           IdentityCase{"HostBytes", 20, 0, true}),
                         CaseName());

// Staves 1 to 3 in the order 3, 1, 2, so that slot 1 holds staff 3: a staff ID taken for a slot
// shows. The regions cover slots 1 and 2 (staves 3 and 1).
class ShapesInRegionTest : public SmartShapesTest {
protected:
    void SetUp() override {
        SmartShapesTest::SetUp();
        for (int staff = 0; staff < 3; ++staff) finale.AddStaff();
        finale.SetStaffOrder(0, {3, 1, 2});
        finale.AddMeasures(8);
    }

    // A shape with its marks in every measure it crosses, as the host files it.
    void PutShape(std::uint16_t number, End left, End right, std::uint32_t flags = 0) {
        finale.PutRecord(ShapeTag, OtherKey(number), ShapeRecord(left, right, flags));
        // Both end measures are included, so a shape from 4 to 7 gets four marks. If the right
        // measure came before the left, no mark would be put.
        for (std::int16_t measure = left.measure; measure <= right.measure; ++measure) {
            PutMark(static_cast<std::uint16_t>(measure), number);
        }
    }

    void PutMark(std::uint16_t measure, std::uint16_t shape) {
        // Finds the first free index in the measure, so the marks of a measure are numbered
        // without gaps in the order in which a test puts them.
        std::uint16_t inci = 0;
        while (finale.Record(MeasureMarkTag, OtherKey(measure, inci))) ++inci;
        finale.PutRecord(MeasureMarkTag, OtherKey(measure, inci), MarkRecord(shape));
    }

    static FCMusicRegion Region(std::int16_t startMeasure, std::int32_t startPosition,
                                std::int16_t endMeasure, std::int32_t endPosition) {
        // The slots are the same for all regions here; the cases vary measures and positions.
        FCMusicRegion region;
        region.SetStartSlot(1);
        region.SetEndSlot(2);
        region.SetStartMeasure(startMeasure);
        region.SetEndMeasure(endMeasure);
        region.SetStartMeasurePos(startPosition);
        region.SetEndMeasurePos(endPosition);
        return region;
    }

    // Measure and shape number of each mark found.
    static std::vector<std::pair<std::uint16_t, std::uint16_t>> Found(
        const FCSmartShapeMeasureMarks& marks) {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> found;
        for (int index = 0; index < marks.GetCount(); ++index) {
            found.emplace_back(marks.GetItemAt(index)->GetItemCmper(),
                               marks.GetItemAt(index)->GetShapeNumber());
        }
        return found;
    }
};

using MarkList = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

TEST_F(ShapesInRegionTest, KeepsOneMarkOfEachShapeWhollyInsideAndDropsShapesThatReachOutside) {
    PutShape(1, {3, 4, 0}, {3, 7, 0});  // ends after the region
    PutShape(2, {3, 3, 0}, {1, 4, 0});  // inside, across both staves
    PutShape(3, {2, 3, 0}, {2, 3, 0});  // on the staff in slot 3
    PutShape(4, {1, 1, 0}, {1, 2, 0});  // starts before the region
    PutShape(5, {1, 5, 0}, {2, 5, 0});  // right end in slot 3
    PutShape(6, {1, 2, 0}, {1, 2, 3072});
    PutMark(5, 0);
    PutMark(2, 99);  // a shape that does not exist

    FCSmartShapeMeasureMarks marks;
    // Shape 2 has marks in measures 3 and 4 and is reported once, for 3. Shape 5 is dropped
    // although it starts inside, since its right end on staff 2 is in slot 3. The marks for number
    // 0 and for the missing shape 99 stay, as there is no shape record to judge them by.
    FCMusicRegion region = Region(2, 0, 5, FCMusicRegion::EndOfMeasure);
    EXPECT_EQ(marks.LoadAllInRegion(&region), 4);
    EXPECT_EQ(Found(marks), (MarkList{{2, 6}, {2, 99}, {3, 2}, {5, 0}}));
    EXPECT_EQ(marks.LoadAllInRegion(nullptr), 0);
    EXPECT_EQ(marks.GetCount(), 0);
}

struct PositionCase {
    const char* name;
    End left;
    End right;
    std::uint32_t flags;
    bool kept;
};

class ShapePositionsInRegion : public ShapesInRegionTest,
                               public ::testing::WithParamInterface<PositionCase> {};

// The region runs from position 512 of measure 2 to position 2048 of measure 4. The place field
// is compared as a position even where it holds an entry number.
TEST_P(ShapePositionsInRegion, EndsInTheFirstAndLastMeasureCountByTheirPositions) {
    const PositionCase& shape = GetParam();
    HoldEntries({1, 100, 700});
    PutShape(1, shape.left, shape.right, shape.flags);
    FCSmartShapeMeasureMarks marks;
    FCMusicRegion region = Region(2, 512, 4, 2048);
    marks.LoadAllInRegion(&region);
    MarkList expected;
    // A kept shape is expected once, in the measure where it starts, even when it has marks in
    // several.
    if (shape.kept) expected.emplace_back(shape.left.measure, 1);
    EXPECT_EQ(Found(marks), expected);
}

constexpr std::uint32_t Attached = FCSmartShape::EntryAttachedFlag;

// Both limits belong to the region: 512 and 2048 are kept, 0 and 2049 are dropped. In measure 3
// the position doesn't matter, so 9000 passes. A place of -1 in the last measure is compared as
// signed and lies before 2048. Entry numbers 100 and 700 fall on either side of 512 in the same
// way.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapePositionsInRegion,
    ::testing::Values(PositionCase{"BeforeTheStart", {3, 2, 0}, {3, 3, 0}, 0, false},
                      PositionCase{"AtTheStart", {3, 2, 512}, {3, 3, 0}, 0, true},
                      PositionCase{"AtTheEnd", {3, 3, 0}, {1, 4, 2048}, 0, true},
                      PositionCase{"AfterTheEnd", {3, 3, 0}, {1, 4, 2049}, 0, false},
                      PositionCase{"LateInAMiddleMeasure", {3, 3, 9000}, {3, 3, 9999}, 0, true},
                      PositionCase{"NegativeAtTheEnd", {3, 3, 0}, {1, 4, -1}, 0, true},
                      PositionCase{"SmallEntryNumber", {3, 2, 100}, {3, 3, 1}, Attached, false},
                      PositionCase{"LargeEntryNumber", {3, 2, 700}, {3, 3, 1}, Attached, true}),
    CaseName());

}  // namespace
