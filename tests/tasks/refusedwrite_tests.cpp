// A host that refuses one write, for every write an operation makes: the edit around the
// operation is cancelled when it reports false, as the edit block does, and the document is then
// byte-identical to before, or else the operation went through whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "host/entrydetails.h"
#include "host/frames.h"
#include "model/entrylayers.h"
#include "model/smartshapes.h"
#include "tasks/layers/expressionmerge.h"
#include "tasks/layers/layermerge.h"
#include "tasks/chordlines/noteentryprocessing.h"
#include "tasks/layers/layeroperations.h"
#include "tasks/layers/layersplit.h"
#include "tasks/layers/layertoolkit.h"
#include "tasks/layers/restformatter.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/recordtags.h"
#include "tests/tasks/layertoolkit_fixture.h"

namespace {

using ::PrintTo;
using host::Bytes;
using layertoolkit_testing::Expression;
using layertoolkit_testing::LayerToolkitTest;

constexpr std::uint32_t ArticulationFlag = 0x00200000;
constexpr std::uint32_t NoteDetailFlag = 0x00400000;
constexpr std::uint32_t BeamStemFlag = 0x00000080;

// Declared ahead because the two types need each other: a case's prepare takes the fixture by
// reference, and the fixture takes the case as its parameter.
class RefusedWrites;

// The score is built first, prepare adds to it, and run is then called inside an open edit. A
// false from run has that edit cancelled, so run may report true only when its whole result is in
// place.
struct RefusedWriteCase {
    const char* name;
    const char* score;
    // Records beside the notation, put around the plug-in's back.
    std::function<void(RefusedWrites&)> prepare;
    std::function<bool(const FCMusicRegion&)> run;
};

// The helpers are public because the prepare functions are free functions. A layerIndex counts
// from 0, unlike the layer numbers given to the operations: index 1 here is the layer that
// CopyLayer calls 2.
class RefusedWrites : public LayerToolkitTest,
                      public ::testing::WithParamInterface<RefusedWriteCase> {
public:
    void Articulation(std::uint16_t staff, std::uint16_t measure, int layerIndex, int index) {
        PutDetail(ArticulationTag, staff, measure, layerIndex, index, ArticulationFlag,
                  Bytes(12, 3));
    }

    void StemMod(std::uint16_t staff, std::uint16_t measure, int layerIndex, int index) {
        PutDetail(StemModTag, staff, measure, layerIndex, index, BeamStemFlag, Bytes(10, 4));
    }

    // On the first note of the entry, which the detail names by its note ID.
    void Notehead(std::uint16_t measure, int layerIndex, int index) {
        // The note ID has to be read from the entry as built. Its first byte goes into the record
        // and the byte after it stays 0, which is enough for IDs up to 255.
        Bytes entries = finale.Entries(1, static_cast<std::uint16_t>(measure), layerIndex);
        Bytes data(20, 0);
        std::uint8_t* note = host::NoteAt(host::EntryAt(entries, index), 0);
        data[0] = note[host::notefield::ID];
        data[2] = 77;
        PutDetail(NoteheadTag, 1, measure, layerIndex, index, NoteDetailFlag, data);
    }

    // Flags of an entry of staff 1 layer 1 in measure 1, such as the voice-2 ones.
    void EntryFlags(int index, std::uint32_t flags) { SetEntryFlags(1, 1, 0, index, flags); }

    // A slur between two entries of staff 1 layer 1, made by the plug-in inside an edit.
    void Slur(int leftPosition, int rightPosition) {
        EditScope edit;
        // Loaded past measure 1, so that positions run on across barlines: in CopyScore measure 1
        // holds positions 0 to 4, and position 6 is A4, the second entry of measure 2.
        FCNoteEntryLayer layer(0, 1, 1, -1);
        ASSERT_TRUE(layer.Load());
        FCNoteEntry* left = layer.GetItemAt(leftPosition);
        FCNoteEntry* right = layer.GetItemAt(rightPosition);
        FCSmartShape shape;
        shape.SetEntryAttached(true);
        for (auto [segment, entry] :
             {std::pair{shape.GetLeftSegment(), left}, std::pair{shape.GetRightSegment(), right}}) {
            segment->SetStaff(1);
            segment->SetMeasure(entry->GetMeasure());
        }
        ASSERT_TRUE(shape.SaveNewAttached(left, right));
        ASSERT_TRUE(layer.Save());
    }

    // Hides the inherited reader of the same name, which PutExpression still calls to append after
    // the records already there. In {1, 2, 0, 6} the expression is on staff 1 in layer 2, has no
    // second layer and has value 6.
    void Expressions(std::uint16_t measure, std::initializer_list<Expression> expressions) {
        for (const Expression& e : expressions) PutExpression(measure, e);
    }

protected:
    // A fresh document each time, so that every run hands out the same entry numbers; the
    // whole score selected.
    Bytes BuildCase() {
        // The order matters: prepare addresses entries that Build has made, and the snapshot comes
        // last so that the added records belong to the state a cancelled edit must return to.
        finale.NewDocument();
        finale.Build(GetParam().score);
        GetParam().prepare(*this);
        region_ = Select(1, static_cast<int>(finale.StaffOrder().size()), 1, finale.MeasureCount());
        return finale.Snapshot();
    }

    // Cancel has to come before the scope ends the edit. The caller reads the document after the
    // return, when the edit is over either way.
    bool RunInEdit() {
        EditScope edit("Task");
        bool done = GetParam().run(region_);
        if (!done) edit.Cancel();
        return done;
    }

    // The document is replaced for the next run, and with it the host's log.
    void ExpectNoHostFault(const std::string& run) {
        // Checked after refused runs too: an operation that gives up halfway must still hand back
        // the frames it was lent.
        EXPECT_EQ(finale.TakeViolations(), std::vector<std::string>{}) << run;
        EXPECT_EQ(finale.LentFrames(), 0) << run;
        for (const std::string& fault : host::EntryDetailFaults()) ADD_FAILURE() << run << fault;
    }

    // Set by BuildCase and read by RunInEdit, so each run needs its own BuildCase first.
    FCMusicRegion region_;
};

// Runs the operation once unhindered to learn its result and its number of writes, then once for
// each write with that write refused: 5 writes make 6 runs.
TEST_P(RefusedWrites, LeaveTheDocumentAsItWasOrTheWholeResult) {
    Bytes before = BuildCase();
    // Refusals are numbered from 1, so 0 refuses nothing. This run must succeed, as its result is
    // what the later ones are measured against.
    finale.FailWrite(0);
    ASSERT_TRUE(RunInEdit());
    Bytes whole = finale.Snapshot();
    int writes = finale.WriteCount();
    RecordProperty("writes", writes);
    // An operation that changes nothing would pass the comparisons below without proving anything.
    ASSERT_NE(whole, before);
    ExpectNoHostFault("without a refusal: ");
    for (int n = 1; n <= writes; ++n) {
        std::string run = "write " + std::to_string(n) + " of " + std::to_string(writes) + ": ";
        // Write n is the same write in each run only if the runs start from the same bytes, so a
        // build that differs ends the test at once.
        ASSERT_EQ(BuildCase(), before);
        finale.FailWrite(n);
        bool done = RunInEdit();
        Bytes after = finale.Snapshot();
        // A refusal need not make the operation fail: it may report true if it reached the same
        // bytes another way. A true with anything less, or a false that leaves a trace after the
        // cancel, fails here.
        EXPECT_TRUE(done ? after == whole : after == before)
            << run << (done ? "reported done but not whole:\n" : "cancelled but changed:\n")
            << finale.Notation();
        // A false must come from the refusal. With n = 4, an operation that gives up after 3
        // writes stopped for another reason, and write 4 was not tested.
        EXPECT_TRUE(done || finale.WriteCount() >= n) << run << "gave up before the refusal";
        ExpectNoHostFault(run);
    }
    finale.FailWrite(0);
}

const char* const CopyScore =
    "staff | {3:2 C4e D4e E4e} F4q <C4 E4>h | G4q A4q B4q C5q |\n"
    "staff | r@4096 | r@4096 |";

// The articulation is on D4 inside the triplet and the stem change on the half chord. The slur
// runs from the triplet's E4 into measure 2, so its ends lie in different frames. The expressions
// are in layers 1 and 2, and an operation on one layer must tell them apart.
void PrepareCopy(RefusedWrites& t) {
    t.Articulation(1, 1, 0, 1);
    t.StemMod(1, 1, 0, 4);
    t.Expressions(1, {{1, 1, 0, 5}, {1, 2, 0, 6}});
    t.Slur(2, 6);
}

const char* const BareScore =
    "staff | C4q D4q E4h | G4q rq B4q C5q |\n"
    "staff | E4w | rw |";

void PrepareBareExpressions(RefusedWrites& t) {
    t.Expressions(1, {{1, 1, 0, 1}, {2, 1, 0, 2}});
    t.Expressions(2, {{1, 1, 0, 3}, {1, 2, 0, 4}});
}

// Layers 1 and 2 meet in three of the four cells; measure 2 of staff 1 has layer 2 alone. In
// measure 2 of staff 2 layer 1 has nothing but a whole rest.
const char* const TwoLayerScore =
    "staff | C4q D4q E4h L2: E4h F4h | L2: G4h A4h |\n"
    "staff | C5w L2: A4h B4h | rw L2: C5w |";

// The third expression has both layer fields filled, layer 2 and second layer 1. PutExpression
// writes its flags as 0x8800 | 2 | 1 << 4 = 0x8812.
void PrepareLayerExpressions(RefusedWrites& t) {
    t.Expressions(1, {{1, 1, 0, 1}, {1, 2, 0, 2}, {2, 2, 1, 3}});
    t.Expressions(2, {{1, 2, 0, 4}});
}

void PrepareTwoLayers(RefusedWrites& t) {
    t.Articulation(1, 1, 1, 0);
    t.Articulation(1, 2, 1, 1);
    t.Articulation(2, 1, 0, 0);
    PrepareLayerExpressions(t);
}

// Both details are on layer 2, on E4 and F4 of measure 1. The notehead record names its note by
// ID, so it has to go on naming F4 when the layers are joined.
void PrepareMerge(RefusedWrites& t) {
    t.Articulation(1, 1, 1, 0);
    t.Notehead(1, 1, 1);
}

// Three pairs alike but for the layer: values 7 and 8 in measure 1 and 9 in measure 2. The merge
// thus has work left after its first pair and its first measure.
void PrepareExpressionMerge(RefusedWrites& t) {
    t.Expressions(1, {{1, 1, 0, 7}, {1, 2, 0, 7}, {1, 1, 0, 8}, {1, 2, 0, 8}});
    t.Expressions(2, {{1, 1, 0, 9}, {1, 2, 0, 9}});
}

// BuildCase calls prepare without asking whether it is set, and an empty std::function would
// throw.
void PrepareNothing(RefusedWrites&) {}

// The processor wants a region that is not const, so it gets a copy, which has to outlive it.
bool Merge(const FCMusicRegion& selected) {
    FCMusicRegion region = selected;
    FCMergeLayersProcessor merge(&region);
    merge.SetRemoveUnisons(true);
    merge.SetCenterOneLayerRests(true);
    return merge.Run();
}

// Layers are numbered from 1, and in a mask layer n is bit n - 1, so 0b0011 stands for layers 1
// and 2.
INSTANTIATE_TEST_SUITE_P(
    Operations, RefusedWrites,
    ::testing::Values(
        RefusedWriteCase{"Copy", CopyScore, PrepareCopy,
                         [](const FCMusicRegion& region) {
                             FCLayerToolkit toolkit;
                             return toolkit.CopyLayer(region, {.sourceLayer = 1,
                                                               .destinationLayer = 2,
                                                               .overwrite = true,
                                                               .copyExpressions = true,
                                                               .destinationStaffID = 2});
                         }},
        RefusedWriteCase{"Move", CopyScore, PrepareCopy,
                         [](const FCMusicRegion& region) {
                             FCLayerToolkit toolkit;
                             return toolkit.CopyLayer(region, {.sourceLayer = 1,
                                                               .destinationLayer = 3,
                                                               .isMove = true,
                                                               .overwrite = true});
                         }},
        // Nothing attached: the copy is saved, and the source emptied, a measure at a time.
        RefusedWriteCase{"MoveOfBareMusic", BareScore, PrepareBareExpressions,
                         [](const FCMusicRegion& region) {
                             FCLayerToolkit toolkit;
                             return toolkit.CopyLayer(region, {.sourceLayer = 1,
                                                               .destinationLayer = 3,
                                                               .isMove = true,
                                                               .overwrite = true});
                         }},
        RefusedWriteCase{"CopyOfBareMusic", BareScore, PrepareBareExpressions,
                         [](const FCMusicRegion& region) {
                             FCLayerToolkit toolkit;
                             return toolkit.CopyLayer(region, {.sourceLayer = 1,
                                                               .destinationLayer = 2,
                                                               .copyExpressions = true,
                                                               .destinationStaffID = 2});
                         }},
        RefusedWriteCase{"MoveNonConflictingMeasures", TwoLayerScore, PrepareTwoLayers,
                         [](const FCMusicRegion& region) {
                             // The source layer comes first. Only in measure 2 of staff 1 does
                             // layer 1 have no entries at all, so G4 and A4 can move there without
                             // a conflict.
                             FCLayerToolkit toolkit;
                             return toolkit.MoveNonConflictingMeasures(region, 2, 1);
                         }},
        // No entry details: the swap's hold of both layers in one cell does not report its
        // writes.
        RefusedWriteCase{"Swap", TwoLayerScore, PrepareLayerExpressions,
                         [](const FCMusicRegion& region) { return SwapLayers(region, 0b0011); }},
        // A layer without entries on each staff: the other one moves into its cells.
        RefusedWriteCase{"SwapWithAnEmptyLayer", CopyScore, PrepareCopy,
                         [](const FCMusicRegion& region) { return SwapLayers(region, 0b0011); }},
        RefusedWriteCase{"SwapOfBareMusicWithAnEmptyLayer", BareScore, PrepareBareExpressions,
                         [](const FCMusicRegion& region) { return SwapLayers(region, 0b0011); }},
        RefusedWriteCase{
            "Remove", TwoLayerScore, PrepareTwoLayers,
            [](const FCMusicRegion& region) { return RemoveLayers(region, 0b0011, true); }},
        RefusedWriteCase{"Merge",
                         "staff | C4q D4q E4h L2: E4q F4q G4h | C5w L2: E5w |\n"
                         "staff | rw | rh rh |",
                         PrepareMerge, Merge},
        RefusedWriteCase{
            "ExpressionMerge", "staff | C4w L2: E4w | C4w L2: E4w |", PrepareExpressionMerge,
            [](const FCMusicRegion& region) { return MergeLayerExpressions(&region); }},
        RefusedWriteCase{"RestFormatting",
                         "staff | re re rq rh | C4q re re rq rq | rq. re rq rq |\n"
                         "staff | rq rq rh L2: rh re re rq | C4w | rw |",
                         PrepareNothing,
                         [](const FCMusicRegion& region) {
                             FCRestFormatter formatter(true);
                             return formatter.SimplifyRegionRests(&region);
                         }}),
    CaseName());

// The articulation is on the three-note chord, and the slur joins that chord to the half chord,
// entries 0 and 2, so both of its ends are on entries that get split. The notehead is on D4, a
// single note between them.
void PrepareSplit(RefusedWrites& t) {
    t.Articulation(1, 1, 0, 0);
    t.Notehead(1, 0, 1);
    t.Slur(0, 2);
}

// Voice 2 under the first half of measure 1: a launch, two voice-2 quarters, voice 1 on.
void PrepareVoices(RefusedWrites& t) {
    // C5 lasts 2048 units and G4 and A4 of 1024 each lie under it, so the written lengths add up
    // to 6144 in a measure of 4096. The articulation's flag is ORed in afterwards, so G4 keeps its
    // voice-2 bit.
    t.EntryFlags(0, 0x20000000);
    t.EntryFlags(1, 0x10000000);
    t.EntryFlags(2, 0x10000000);
    t.Articulation(1, 1, 0, 1);
}

bool ChordLines(const FCMusicRegion& region, int task, const FCChordLineOptions& options) {
    FCNoteEntryProcessingHandler handler(nullptr, task, FCNoteEntryProcessingHandler::AnyNote);
    handler.SetOptions(options);
    return ProcessRegionEntries(&region, &handler);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, RefusedWrites,
    ::testing::Values(
        RefusedWriteCase{"Split", "staff | <C4 E4 G4>q D4q <E4 G4>h | <C4 E4>w |", PrepareSplit,
                         [](const FCMusicRegion& selected) {
                             FCMusicRegion region = selected;
                             FCSplitLayerProcessor split(&region);
                             split.SetCenterRests(true);
                             split.SetSimplifyRests(true);
                             return split.Run();
                         }},
        // Chords alone, without details: each new layer is written by one save.
        RefusedWriteCase{"SplitOfBareChords", "staff | <C4 E4 G4>h <D4 F4 A4>h | <C4 E4 G4>w |",
                         PrepareNothing,
                         [](const FCMusicRegion& selected) {
                             // Each chord has three notes, so no layer lacks a note where another
                             // has one. The next case has entries of 3, 1, 2 and 2 notes, which
                             // leave gaps.
                             FCMusicRegion region = selected;
                             FCSplitLayerProcessor split(&region);
                             split.SetSimplifyRests(true);
                             return split.Run();
                         }},
        // Their rests centred before that save.
        RefusedWriteCase{"SplitOfBareChordsWithCenteredRests",
                         "staff | <C4 E4 G4>q D4q <E4 G4>h | <C4 E4>w |", PrepareNothing,
                         [](const FCMusicRegion& selected) {
                             FCMusicRegion region = selected;
                             FCSplitLayerProcessor split(&region);
                             split.SetCenterRests(true);
                             return split.Run();
                         }},
        RefusedWriteCase{"SplitFromVoices", "staff | C5h G4q A4q D5h | E5w |", PrepareVoices,
                         [](const FCMusicRegion& selected) {
                             FCMusicRegion region = selected;
                             FCSplitVoicesProcessor split(&region);
                             split.SetKeepStemDirection(true);
                             return split.Run();
                         }},
        RefusedWriteCase{"AddChordLine", "staff | <C4 E4>h D4h | <C4 E4 G4>w |\nstaff | G3w | rw |",
                         PrepareNothing,
                         [](const FCMusicRegion& region) {
                             // The region has chords of two and three notes, single notes and a
                             // measure with only a rest, so the handler is tried on entries with
                             // and without notes.
                             return ChordLines(region, FCNoteEntryProcessingHandler::AddTask,
                                               {.addInterval = 6});
                         }},
        RefusedWriteCase{
            "KeepChordLines", "staff | <C4 E4>h D4h | <C4 E4 G4>w |\nstaff | <G3 B3>w | rw |",
            PrepareNothing,
            [](const FCMusicRegion& region) {
                return ChordLines(region, FCNoteEntryProcessingHandler::KeepTask, {.keepLine = 0});
            }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
