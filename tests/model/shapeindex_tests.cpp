// Taking a shape out of the host's indexes: one entry's mark of it, its measure marks and
// center shapes, or the whole shape; and letting copied music go.
#include <cstdint>
#include <vector>

#include "host/bytes.h"
#include "model/entrylayers.h"
#include "model/region.h"
#include "model/smartshapes.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"

namespace {

constexpr std::uint32_t ShapeTag = 0x4F085378;
constexpr std::uint32_t CenterShapeTag = 0x44034378;
constexpr std::uint32_t MeasureMarkTag = 0x6F744D78;

class ShapeIndexTest : public HostTest {
protected:
    // A slur on staff 1 from entry `left` of measure 1 to entry `right` of measure `last`.
    std::uint16_t AddSlur(FCNoteEntryLayer& layer, int left, int right) {
        FCSmartShape shape;
        shape.SetEntryAttached(true);
        FCNoteEntry* from = layer.GetItemAt(left);
        FCNoteEntry* to = layer.GetItemAt(right);
        shape.GetLeftSegment()->SetStaff(1);
        shape.GetRightSegment()->SetStaff(1);
        shape.GetLeftSegment()->SetMeasure(from->GetMeasure());
        shape.GetRightSegment()->SetMeasure(to->GetMeasure());
        EXPECT_TRUE(shape.SaveNewAttached(from, to));
        return shape.GetItemNo();
    }

    std::vector<std::uint16_t> MarkedShapes() const {
        std::vector<std::uint16_t> shapes;
        for (const auto& [keys, data] : finale.Records(MeasureMarkTag)) {
            shapes.push_back(bytes::Read16(data.data(), 0));
        }
        return shapes;
    }
};

// The host walks an entry's marks from increment 0: the ones left must still be found.
TEST_F(ShapeIndexTest, DroppingOneMarkOfAnEntryKeepsTheOthersFindable) {
    finale.Build("staff | C4q D4q E4q F4q |");
    EditScope edit;
    FCNoteEntryLayer layer(0, 1, 1, 1);
    ASSERT_TRUE(layer.Load());
    std::uint16_t first = AddSlur(layer, 0, 1);
    std::uint16_t second = AddSlur(layer, 0, 2);
    FCNoteEntry* entry = layer.GetItemAt(0);
    ASSERT_TRUE(FCSmartShapeEntryMarks::DeleteMarkOf(entry->GetEntryNumber(), first, entry));
    FCSmartShapeEntryMarks marks;
    marks.SetNoteEntry(entry);
    ASSERT_EQ(marks.LoadAll(), 1);
    EXPECT_EQ(marks.GetItemAt(0)->GetShapeNumber(), second);
    EXPECT_TRUE(entry->GetSmartShapeFlag());

    ASSERT_TRUE(FCSmartShapeEntryMarks::DeleteMarkOf(entry->GetEntryNumber(), second, entry));
    EXPECT_FALSE(entry->GetSmartShapeFlag()) << "no mark is left";
    ASSERT_TRUE(layer.Save());
}

// Deleting a shape takes its marks and center shapes and leaves another shape's alone.
TEST_F(ShapeIndexTest, ADeletedShapeTakesItsWholeIndex) {
    finale.Build("staff | C4w | D4w | E4w |");
    EditScope edit;
    FCNoteEntryLayer layer(0, 1, 1, 3);
    ASSERT_TRUE(layer.Load());
    std::uint16_t kept = AddSlur(layer, 0, 1);
    std::uint16_t gone = AddSlur(layer, 0, 2);
    ASSERT_EQ(finale.Records(CenterShapeTag).size(), 1u);
    FCSmartShape shape;
    ASSERT_TRUE(shape.Load(gone));
    ASSERT_TRUE(shape.DeleteWithIndex(layer.GetItemAt(0), layer.GetItemAt(2)));
    ASSERT_TRUE(layer.Save());
    EXPECT_EQ(MarkedShapes(), (std::vector<std::uint16_t>{kept, kept}));
    EXPECT_TRUE(finale.Records(CenterShapeTag).empty());
    EXPECT_EQ(finale.Records(ShapeTag).size(), 1u);
    EXPECT_TRUE(layer.GetItemAt(0)->GetSmartShapeFlag()) << "the kept shape still starts here";
    EXPECT_FALSE(layer.GetItemAt(2)->GetSmartShapeFlag());
}

TEST_F(ShapeIndexTest, CopiedMusicIsForgottenOnlyOnceTheHostLetItGo) {
    finale.Build("staff | C4w |");
    finale.Select(host::Region::Measures(1, 1, 1, 1));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    EXPECT_TRUE(region.IsInCurrentDocument());
    EXPECT_FALSE(region.ReleaseMusic()) << "nothing was copied";
    ASSERT_TRUE(region.CopyMusic());
    EXPECT_TRUE(region.ReleaseMusic());
    EXPECT_EQ(region.GetClipboardToken(), 0u);
    EXPECT_EQ(finale.CallCount("FX_DisposeFinClipFileToken"), 1);
    finale.NewDocument();
    EXPECT_FALSE(region.IsInCurrentDocument());
}

}  // namespace
