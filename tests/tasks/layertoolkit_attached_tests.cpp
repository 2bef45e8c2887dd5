// What the host attaches to entries travels with a copied layer: entry details, beam and stem
// modifications and entry-attached smart shapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/percussion.h"
#include "model/entrydetails.h"
#include "model/entrylayers.h"
#include "model/smartshapes.h"
#include "shell/tasksettings.h"
#include "tasks/layers/layeroperations.h"
#include "tasks/layers/layersplit.h"
#include "tasks/layers/layertoolkit.h"
#include "tasks/percussion/percentryprocessing.h"
#include "tests/support/casenames.h"
#include "tests/support/recordtags.h"
#include "tests/tasks/layertoolkit_fixture.h"
#include "tests/support/editscope.h"

namespace {

using ::PrintTo;
using layertoolkit_testing::LayerToolkitTest;

struct DetailCase {
    std::string name;
    std::uint32_t tag;
    std::uint32_t entryFlags;
    int size;
    int records;
};

class LayerCopyDetails : public LayerToolkitTest,
                         public ::testing::WithParamInterface<DetailCase> {};

// The second entry of staff 1 carries the records; the copy on staff 2 gets the same ones.
TEST_P(LayerCopyDetails, AreSavedForTheCopiedEntry) {
    EditScope edit;
    const DetailCase& c = GetParam();
    finale.Build("staff | C4q D4q E4q F4q |\nstaff | r@4096 |");
    for (int inci = 0; inci < c.records; ++inci) {
        host::Bytes data(static_cast<std::size_t>(c.size), static_cast<std::uint8_t>(0x30 + inci));
        data[0] = 1;  // the note ID, for details of one note
        data[1] = 0;
        SetEntryFlags(1, 1, 0, 1, c.entryFlags);
        finale.PutRecord(
            c.tag, host::EntryDetailKey(EntryNumber(1, 1, 0, 1), static_cast<std::uint16_t>(inci)),
            data);
    }
    FCLayerToolkit toolkit;
    ASSERT_TRUE(toolkit.CopyLayer(
        Select(1, 1, 1, 1),
        {.sourceLayer = 1, .destinationLayer = 1, .overwrite = true, .destinationStaffID = 2}));
    EXPECT_EQ(DetailCount(c.tag, 2, 1, 0, 1), c.records);
    EXPECT_EQ(DetailCount(c.tag, 2, 1, 0, 0), 0);
    EXPECT_EQ(DetailCount(c.tag, 1, 1, 0, 1), c.records) << "the source keeps its own";
    std::uint32_t copied = EntryNumber(2, 1, 0, 1);
    for (int inci = 0; inci < c.records; ++inci) {
        auto record =
            finale.Record(c.tag, host::EntryDetailKey(copied, static_cast<std::uint16_t>(inci)));
        ASSERT_TRUE(record.has_value()) << "increment " << inci;
        EXPECT_EQ(record->at(2), 0x30 + inci) << "increment " << inci;
    }
}

// A swap makes new entries: the records go with the second entry of layer 1 to layer 2, and the
// teardown's check of entry details asks that the new entry carries their flags.
TEST_P(LayerCopyDetails, FollowTheirEntryInASwap) {
    EditScope edit;
    const DetailCase& c = GetParam();
    finale.Build("staff | C4q D4q E4q F4q L2: C5q D5q E5q F5q |");
    SetEntryFlags(1, 1, 0, 1, c.entryFlags);
    for (int inci = 0; inci < c.records; ++inci) {
        host::Bytes data(static_cast<std::size_t>(c.size), static_cast<std::uint8_t>(0x30 + inci));
        data[0] = 1;
        data[1] = 0;
        finale.PutRecord(
            c.tag, host::EntryDetailKey(EntryNumber(1, 1, 0, 1), static_cast<std::uint16_t>(inci)),
            data);
    }
    ASSERT_TRUE(SwapLayers(Select(1, 1, 1, 1), 0b0011));
    EXPECT_EQ(DetailCount(c.tag, 1, 1, 1, 1), c.records);
    EXPECT_EQ(DetailCount(c.tag, 1, 1, 0, 1), 0);
    std::uint32_t swapped = EntryNumber(1, 1, 1, 1);
    for (int inci = 0; inci < c.records; ++inci) {
        auto record =
            finale.Record(c.tag, host::EntryDetailKey(swapped, static_cast<std::uint16_t>(inci)));
        ASSERT_TRUE(record.has_value()) << "increment " << inci;
        EXPECT_EQ(record->at(2), 0x30 + inci) << "increment " << inci;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LayerCopyDetails,
    ::testing::Values(DetailCase{"Articulations", 0x6564494D, 0x00200000, 12, 2},
                      DetailCase{"EntryAlteration", 0x65644153, 0x00400000, 10, 1},
                      DetailCase{"DotModification", 0x6564646F, 0x00401000, 10, 1},
                      DetailCase{"Notehead", 0x4502636E, 0x00400000, 20, 1},
                      DetailCase{"StartTie", 0x45035473, 0x00401000, 30, 1},
                      DetailCase{"StemModification", 0x65645354, 0x00000080, 10, 1},
                      DetailCase{"SecondStemModification", 0x65645374, 0x00000080, 10, 1},
                      DetailCase{"CustomStem", 0x65645355, 0x00000080, 10, 1},
                      DetailCase{"PrimaryAndSecondaryBeams", 0x4502424C, 0x00000080, 20, 3},
                      DetailCase{"BrokenBeam", 0x65647562, 0x00000080, 10, 1},
                      DetailCase{"SecondaryBeamBreak", 0x65647342, 0x00000400, 10, 1}),
    CaseName());

enum class LayerTask { Move, Remove, Swap };

struct LeftBehindCase {
    std::string name;
    LayerTask task;
    // The chord became a rest before the task, which takes the markers of both records off it
    // and leaves the records hidden.
    bool madeRest;
    // Records of each kind on the entry that takes the chord's place in layer 2.
    int carried;
};

class LayerDetailsLeftBehind : public LayerToolkitTest,
                               public ::testing::WithParamInterface<LeftBehindCase> {
protected:
    bool Run(LayerTask task) {
        FCMusicRegion region = Select(1, 1, 1, 1);
        switch (task) {
            case LayerTask::Move:
                return FCLayerToolkit().CopyLayer(
                    region,
                    {.sourceLayer = 1, .destinationLayer = 2, .isMove = true, .overwrite = true});
            case LayerTask::Remove:
                return RemoveLayers(region, 0b0001, false);
            case LayerTask::Swap:
                return SwapLayers(region, 0b0011);
        }
        return false;
    }
};

// The chord's articulation and start tie go wherever its entry goes; the teardown asks that
// none is left at an entry that is gone, hidden ones included.
TEST_P(LayerDetailsLeftBehind, NoneStaysAtTheErasedEntry) {
    EditScope edit;
    const LeftBehindCase& c = GetParam();
    finale.Build("staff | C4q D4q E4q F4q L2: C5w |");
    PutDetail(ArticulationTag, 1, 1, 0, 1, 0x00200000, host::Bytes(12, 1));
    host::Bytes tie(30, 2);
    tie[0] = 1;
    tie[1] = 0;
    PutDetail(StartTieTag, 1, 1, 0, 1, 0x00401000, tie);
    if (c.madeRest) {
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        cell.GetItemAt(1)->MakeRest();
        ASSERT_TRUE(cell.Save());
    }
    ASSERT_TRUE(Run(c.task));
    if (c.task == LayerTask::Remove) return;
    for (std::uint32_t tag : {ArticulationTag, StartTieTag}) {
        EXPECT_EQ(DetailCount(tag, 1, 1, 1, 1), c.carried) << std::hex << tag;
    }
}

INSTANTIATE_TEST_SUITE_P(Tasks, LayerDetailsLeftBehind,
                         ::testing::Values(LeftBehindCase{"Move", LayerTask::Move, false, 1},
                                           LeftBehindCase{"Remove", LayerTask::Remove, false, 0},
                                           LeftBehindCase{"Swap", LayerTask::Swap, false, 1},
                                           LeftBehindCase{"MoveOfARest", LayerTask::Move, true, 0},
                                           LeftBehindCase{"RemoveOfARest", LayerTask::Remove, true,
                                                          0},
                                           LeftBehindCase{"SwapOfARest", LayerTask::Swap, true, 0}),
                         CaseName());

// Deleting the snare of a drum chord leaves a note of no type with its own notehead: the
// notehead stays shown, so erasing the entry later finds it.
TEST_F(LayerToolkitTest, ANoteLeftByAPercussionDeletionKeepsItsDetailsShown) {
    host::PutInstrumentDefinition(finale, 12, 40);
    host::PutPercussionLayout(finale, 21, {{1, 1}, {2, -3}});
    finale.Build("staff percussion | <C4 E4>w |");
    std::uint16_t staff = finale.StaffOrder()[0];
    host::PutPercussionStaff(finale, staff, 0x4453, staff, 21);
    host::PutLayerInstruments(finale, staff, staff, {11, 11, 11, 11});
    {
        EditScope edit("Fixture");
        FCNoteEntryLayer layer(0, staff, 1, 1);
        ASSERT_TRUE(layer.Load());
        FCPercussionNoteMod snare;
        snare.SetNoteType(1);
        ASSERT_TRUE(snare.SaveForNote(layer.GetItemAt(0)->GetItemAt(0)));
        FCNoteheadMod notehead;
        ASSERT_TRUE(notehead.SaveForNote(layer.GetItemAt(0)->GetItemAt(1)));
        ASSERT_TRUE(layer.Save());
    }
    TaskSettings.percussionDeleteTypes.ClearAll();
    TaskSettings.percussionDeleteTypes.Add(new FCNumber(1));
    {
        EditScope edit("Delete snare");
        FCMusicRegion region = Select(1, 1, 1, 1);
        EXPECT_TRUE(ProcessPercussionEntries(&region, 1302));
    }
    TaskSettings.percussionDeleteTypes.ClearAll();
    {
        FCNoteEntryLayer layer(0, staff, 1, 1);
        ASSERT_TRUE(layer.Load());
        ASSERT_EQ(layer.GetItemAt(0)->GetCount(), 1);
        EXPECT_TRUE(FCNoteheadMod().LoadForNote(layer.GetItemAt(0)->GetItemAt(0)));
    }
    EditScope edit("Remove");
    EXPECT_TRUE(RemoveLayers(Select(1, 1, 1, 1), 1, false));
}

// A single note that a split leaves in layer 1 keeps its alteration; the rest standing for it
// in layer 2 gets none.
TEST_F(LayerToolkitTest, ASplitGivesTheRestsItLeavesNoAlteration) {
    finale.Build("staff | <C4 E4>h D4h |");
    PutDetail(AlterationTag, 1, 1, 0, 1, 0x00400000, host::Bytes(10, 0));
    FCMusicRegion region = Select(1, 1, 1, 1);
    EditScope edit("Split");
    ASSERT_TRUE(FCSplitLayerProcessor(&region).Run());
    ASSERT_EQ(finale.Notation(), "staff | 4/4 key 0 E4h D4h L2: C4h rh |\n");
    host::Bytes rests = finale.Entries(1, 1, 1);
    EXPECT_EQ(bytes::Read32(rests.data() + host::EntrySize, 8) & 0x00400000, 0u);
    EXPECT_EQ(DetailCount(AlterationTag, 1, 1, 1, 1), 0);
    EXPECT_EQ(DetailCount(AlterationTag, 1, 1, 0, 1), 1);
}

TEST_F(LayerToolkitTest, CopiedTupletsKeepTheirRhythm) {
    EditScope edit;
    finale.Build("staff | {3:2 C4e D4e E4e} F4q G4h |\nstaff | r@4096 |");
    FCLayerToolkit toolkit;
    ASSERT_TRUE(toolkit.CopyLayer(
        Select(1, 1, 1, 1),
        {.sourceLayer = 1, .destinationLayer = 2, .overwrite = true, .destinationStaffID = 2}));
    EXPECT_EQ(finale.Notation(),
              "staff | 4/4 key 0 {3:2 C4e D4e E4e} F4q G4h |\n"
              "staff | rw L2: {3:2 C4e D4e E4e} F4q G4h |\n");
}

class LayerCopySmartShapes : public LayerToolkitTest {
protected:
    // An entry-attached shape from one entry of staff 1 layer 1 to another, made as the
    // plug-in makes shapes.
    void Slur(int leftPosition, int rightPosition) {
        FCNoteEntryLayer layer(0, 1, 1, -1);
        ASSERT_TRUE(layer.Load());
        FCNoteEntry* left = layer.GetItemAt(leftPosition);
        FCNoteEntry* right = layer.GetItemAt(rightPosition);
        FCSmartShape shape;
        shape.SetEntryAttached(true);
        shape.GetLeftSegment()->SetStaff(1);
        shape.GetLeftSegment()->SetMeasure(left->GetMeasure());
        shape.GetRightSegment()->SetStaff(1);
        shape.GetRightSegment()->SetMeasure(right->GetMeasure());
        ASSERT_TRUE(shape.SaveNewAttached(left, right));
        ASSERT_TRUE(layer.Save());
    }

    // One end of a shape: staff, layer index and position in that layer of measure 1.
    struct Place {
        int staff;
        int layerIndex;
        int position;
    };

    // An entry-attached shape between entries of any staves and layers in measure 1.
    void SlurBetween(Place from, Place to) {
        FCNoteEntryLayer leftLayer(from.layerIndex, from.staff, 1, 1);
        FCNoteEntryLayer rightLayer(to.layerIndex, to.staff, 1, 1);
        ASSERT_TRUE(leftLayer.Load());
        ASSERT_TRUE(rightLayer.Load());
        FCNoteEntry* left = leftLayer.GetItemAt(from.position);
        FCNoteEntry* right = rightLayer.GetItemAt(to.position);
        FCSmartShape shape;
        shape.SetEntryAttached(true);
        shape.GetLeftSegment()->SetStaff(static_cast<std::uint16_t>(from.staff));
        shape.GetLeftSegment()->SetMeasure(1);
        shape.GetRightSegment()->SetStaff(static_cast<std::uint16_t>(to.staff));
        shape.GetRightSegment()->SetMeasure(1);
        ASSERT_TRUE(shape.SaveNewAttached(left, right));
        ASSERT_TRUE(leftLayer.Save());
        ASSERT_TRUE(rightLayer.Save());
    }

    struct Ends {
        std::uint16_t leftStaff;
        std::uint32_t leftEntry;
        std::uint16_t rightStaff;
        std::uint32_t rightEntry;
        bool operator==(const Ends&) const = default;
    };

    int MeasureMarkCount(std::uint16_t measure) const {
        int count = 0;
        for (const auto& [keys, data] : finale.Records(MeasureMarkTag)) {
            if ((keys[0] | keys[1] << 8) == measure) ++count;
        }
        return count;
    }

    std::vector<Ends> Shapes() const {
        std::vector<Ends> shapes;
        for (const auto& [keys, data] : finale.Records(ShapeTag)) {
            shapes.push_back({bytes::Read16(data.data(), 6), bytes::Read32(data.data(), 10),
                              bytes::Read16(data.data(), 36), bytes::Read32(data.data(), 40)});
        }
        return shapes;
    }
};

// Third to fifth entry across the bar line; a second shape ends in measure 3, outside the
// copied measures.
TEST_F(LayerCopySmartShapes, AreCopiedOntoTheCopiedEntriesOfTheDestinationStaff) {
    EditScope edit;
    finale.Build(
        "staff | C4q D4q E4q F4q | G4q A4q B4q C5q | D5w |\nstaff | r@4096 | r@4096 | r@4096 |");
    Slur(2, 4);
    Slur(5, 8);
    FCLayerToolkit toolkit;
    ASSERT_TRUE(toolkit.CopyLayer(
        Select(1, 1, 1, 2),
        {.sourceLayer = 1, .destinationLayer = 2, .overwrite = true, .destinationStaffID = 2}));
    std::vector<Ends> shapes = Shapes();
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[2], (Ends{2, EntryNumber(2, 1, 1, 2), 2, EntryNumber(2, 2, 1, 0)}));
    EXPECT_EQ(DetailCount(EntryMarkTag, 2, 1, 1, 2), 1);
    EXPECT_EQ(DetailCount(EntryMarkTag, 2, 2, 1, 0), 1);
    EXPECT_EQ(DetailCount(EntryMarkTag, 2, 2, 1, 1), 0);
}

TEST_F(LayerCopySmartShapes, MoveOntoAnotherLayerOfTheSameStaffKeepsTheStaff) {
    EditScope edit;
    finale.Build("staff | C4q D4q E4q F4q | G4w |");
    Slur(0, 4);
    FCLayerToolkit toolkit;
    ASSERT_TRUE(toolkit.CopyLayer(
        Select(1, 1, 1, 2),
        {.sourceLayer = 1, .destinationLayer = 3, .isMove = true, .overwrite = true}));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 L3: C4q D4q E4q F4q | L3: G4w |\n");
    // The slur of the erased source entries went with them; the moved entries carry the copy.
    std::vector<Ends> shapes = Shapes();
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0], (Ends{1, EntryNumber(1, 1, 2, 0), 1, EntryNumber(1, 2, 2, 0)}));
}

// A shape that reaches out of the moved layer keeps its other end and follows the moved entry,
// there and back: here a cross-staff slur from layer 2 of staff 2 to layer 1 of staff 1.
TEST_F(LayerCopySmartShapes, ACrossStaffSlurFollowsTheMovedEntryThereAndBack) {
    const std::string score =
        "staff | 4/4 key 0 C5q D5q E5q F5q |\n"
        "staff | C4h L2: E4q F4q rh |\n";
    finale.Build(score);
    {
        EditScope edit("Slur");
        SlurBetween({2, 1, 1}, {1, 0, 2});
    }
    std::uint32_t leftEnd = EntryNumber(2, 1, 1, 1);
    FCLayerToolkit toolkit;
    {
        EditScope edit("Move there");
        ASSERT_TRUE(toolkit.CopyLayer(
            Select(1, 2, 1, 1),
            {.sourceLayer = 1, .destinationLayer = 3, .isMove = true, .overwrite = true}));
    }
    EXPECT_EQ(Shapes(), (std::vector<Ends>{{2, leftEnd, 1, EntryNumber(1, 1, 2, 2)}}));
    {
        EditScope edit("Move back");
        ASSERT_TRUE(toolkit.CopyLayer(
            Select(1, 2, 1, 1),
            {.sourceLayer = 3, .destinationLayer = 1, .isMove = true, .overwrite = true}));
    }
    EXPECT_EQ(finale.Notation(), score);
    EXPECT_EQ(Shapes(), (std::vector<Ends>{{2, leftEnd, 1, EntryNumber(1, 1, 0, 2)}}));
    EXPECT_EQ(DetailCount(EntryMarkTag, 2, 1, 1, 1), 1);
    EXPECT_EQ(DetailCount(EntryMarkTag, 1, 1, 0, 2), 1);
}

// Measure 1 of two moves: slurs inside it are copied and the originals deleted, one reaching
// into measure 2 keeps its far end. In whatever order the slurs were made, nothing may be left
// naming a deleted one, and every measure's marks stay readable from its first increment on.
TEST_F(LayerCopySmartShapes, AMoveOfOneMeasureLeavesEveryMeasureMarkReadable) {
    const std::vector<std::vector<std::pair<int, int>>> slurSets{
        {{0, 1}}, {{0, 1}, {2, 5}}, {{2, 5}, {0, 1}}, {{0, 1}, {6, 7}}, {{2, 5}, {0, 2}}};
    for (const auto& slurs : slurSets) {
        SCOPED_TRACE(::testing::PrintToString(slurs));
        finale.NewDocument();
        finale.Build("staff | C4q D4q E4q F4q | G4q A4q B4q C5q |");
        {
            EditScope edit("Slurs");
            for (auto [left, right] : slurs) Slur(left, right);
        }
        {
            EditScope edit("Move");
            FCLayerToolkit toolkit;
            EXPECT_TRUE(toolkit.CopyLayer(
                Select(1, 1, 1, 1),
                {.sourceLayer = 1, .destinationLayer = 2, .isMove = true, .overwrite = true}));
        }
        EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 L2: C4q D4q E4q F4q | G4q A4q B4q C5q |\n");
        EXPECT_EQ(Shapes().size(), slurs.size());
        for (std::uint16_t measure : {1, 2}) {
            FCSmartShapeMeasureMarks marks;
            EXPECT_EQ(marks.LoadAllForItem(measure), MeasureMarkCount(measure)) << measure;
        }
        for (const auto& line : finale.TakeViolations()) ADD_FAILURE() << line;
    }
}

// Both ends move when the shape joins the two swapped layers.
TEST_F(LayerCopySmartShapes, ASwapKeepsAShapeBetweenTheTwoLayers) {
    finale.Build("staff | C5q D5q E5q F5q L2: C4q D4q E4q F4q |");
    EditScope edit;
    SlurBetween({1, 0, 0}, {1, 1, 3});
    ASSERT_TRUE(SwapLayers(Select(1, 1, 1, 1), 0b0011));
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 C4q D4q E4q F4q L2: C5q D5q E5q F5q |\n");
    EXPECT_EQ(Shapes(),
              (std::vector<Ends>{{1, EntryNumber(1, 1, 1, 0), 1, EntryNumber(1, 1, 0, 3)}}));
    EXPECT_EQ(DetailCount(EntryMarkTag, 1, 1, 1, 0), 1);
    EXPECT_EQ(DetailCount(EntryMarkTag, 1, 1, 0, 3), 1);
}

}  // namespace
