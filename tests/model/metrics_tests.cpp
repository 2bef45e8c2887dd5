/*
 * Checks the stem direction reported for entries and the life of the host's metrics buffers. The
 * tests build a score from a notation string, load measure 1 of staff 1 into a cell, and then ask
 * entries for IsStemUp or drive FCEntryMetrics directly. The refresh flag is shared by the tests:
 * a successful load clears it, a failed one leaves it raised.
 */
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "host/notation.h"
#include "model/entrylayers.h"
#include "model/metrics.h"
#include "model/noteentry.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"

namespace {

class EntryMetricsTest : public HostTest {
protected:
    // The flag is static, so a test that stops at a failed ASSERT before a load has cleared it
    // would otherwise pass it on to the next test.
    void TearDown() override {
        FCEntryMetrics::SetRefreshFlag(false);
        HostTest::TearDown();
    }

    // Every layer of staff 1 in measure 1, in layer order.
    std::unique_ptr<FCNoteEntryCell> LoadCell() {
        auto cell = std::make_unique<FCNoteEntryCell>(1, 1);
        cell->SetLayerSelection(FCNoteEntryCell::AllLayers);
        // ASSERT_TRUE needs a function returning void, so a failed load is recorded here and the
        // cell still goes back to the caller.
        EXPECT_TRUE(cell->Load());
        return cell;
    }
};

struct StemCase {
    const char* name;
    const char* score;
    int entry;  // index among the cell's entries, layer by layer
    bool up;
};

void PrintTo(const StemCase& c, std::ostream* out) { *out << c.score; }

class StemDirections : public EntryMetricsTest, public ::testing::WithParamInterface<StemCase> {};

TEST_P(StemDirections, FollowLayersThenTheNotesAgainstTheMiddleLine) {
    const StemCase& c = GetParam();
    host::BuildScore(finale, c.score);
    auto cell = LoadCell();
    ASSERT_LT(c.entry, cell->GetCount());
    EXPECT_EQ(cell->GetItemAt(c.entry)->IsStemUp(), c.up) << c.score;
}

// Distances count staff steps from the middle line, B4 in treble. C4 lies 6 below and G5 5 above,
// so that chord goes up; A3 and C6 are both 8 away, and the tie goes down. With key 1, D5 has the
// displacement that G4 has without it, so ignoring the key would turn its stem up.
INSTANTIATE_TEST_SUITE_P(
    Cases, StemDirections,
    ::testing::Values(
        StemCase{"BelowTheMiddleLineUp", "staff | C4q |", 0, true},
        StemCase{"OnTheMiddleLineDown", "staff | B4q |", 0, false},
        StemCase{"AboveTheMiddleLineDown", "staff | C6q |", 0, false},
        StemCase{"ChordWhoseLowestNoteIsFarthestUp", "staff | <C4 G5>q |", 0, true},
        StemCase{"ChordEquallyFarBothWaysDown", "staff | <A3 C6>q |", 0, false},
        StemCase{"TheClefPlacesTheNotes", "staff bass | C4q |", 0, false},
        StemCase{"TheKeyPlacesTheNotesBelow", "staff | key 1 G4q |", 0, true},
        StemCase{"TheKeyPlacesTheNotesAbove", "staff | key 1 D5q |", 0, false},
        StemCase{"LayerOneUpWhenLayerTwoHoldsNotes", "staff | C6q L2: C4q |", 0, true},
        StemCase{"LayerTwoDownWhenLayerOneHoldsNotes", "staff | C6q L2: C4q |", 1, false},
        StemCase{"RestsInTheOtherLayerLeaveTheNotesToDecide", "staff | C6q L2: rq |", 0, false},
        StemCase{"ARestHasNoStemUp", "staff | rq |", 0, false}),
    CaseName());

TEST_F(EntryMetricsTest, AFrozenStemWinsAndAppearsOnlyWhenRefreshIsAsked) {
    EditScope edit;
    host::BuildScore(finale, "staff | C4q L2: C6q |");
    auto cell = LoadCell();
    FCNoteEntry* low = cell->GetItemAt(0);
    ASSERT_TRUE(low->IsStemUp());
    low->SetFlagBit(FCNoteEntry::FreezeStemBit, true);
    low->SetFlagBit(FCNoteEntry::StemUpBit, false);
    ASSERT_TRUE(cell->Save());
    // The pointer low came from the cell replaced here, so the checks below fetch the entry again.
    cell = LoadCell();

    EXPECT_TRUE(cell->GetItemAt(0)->IsStemUp()) << "the host answers from its last layout";
    FCEntryMetrics::SetRefreshFlag(true);
    EXPECT_FALSE(cell->GetItemAt(0)->IsStemUp());
    EXPECT_FALSE(FCEntryMetrics::GetRefreshFlag()) << "a load clears the flag";
}

TEST_F(EntryMetricsTest, AFailedLoadKeepsTheRefreshFlag) {
    host::BuildScore(finale, "staff | C4q |");
    auto cell = LoadCell();
    FCEntryMetrics::SetRefreshFlag(true);
    FCEntryMetrics metrics;
    EXPECT_FALSE(metrics.LoadFor(nullptr));
    FCNoteEntry withoutRecord(nullptr, nullptr, nullptr);
    EXPECT_FALSE(metrics.LoadFor(&withoutRecord));
    EXPECT_TRUE(FCEntryMetrics::GetRefreshFlag());
    EXPECT_TRUE(metrics.LoadFor(cell->GetItemAt(0)));
    EXPECT_FALSE(FCEntryMetrics::GetRefreshFlag());
}

class MetricsByHostVersion : public EntryMetricsTest,
                             public ::testing::WithParamInterface<std::uint32_t> {};

// Each host version has its own metrics function; a buffer is freed before it is filled again
// and when the metrics object goes.
TEST_P(MetricsByHostVersion, UseTheirOwnFunctionAndFreeEveryBuffer) {
    UseHostVersion(GetParam());
    host::BuildScore(finale, "staff | C4q C6q |");
    auto cell = LoadCell();
    {
        // The inner scope ends the metrics object before the calls are counted. The frees come
        // from the second load, from Free and from the destructor; the load after Free finds no
        // buffer to release, so three loads give three frees.
        FCEntryMetrics metrics;
        ASSERT_TRUE(metrics.LoadFor(cell->GetItemAt(0)));
        EXPECT_TRUE(metrics.IsStemUp());
        ASSERT_TRUE(metrics.LoadFor(cell->GetItemAt(1)));
        EXPECT_FALSE(metrics.IsStemUp());
        metrics.Free();
        EXPECT_FALSE(metrics.IsLoaded());
        ASSERT_TRUE(metrics.LoadFor(cell->GetItemAt(0)));
    }
    bool newer = GetParam() >= 0x12000000;
    EXPECT_EQ(finale.CallCount("FX_GetEntryMetrics2014"), newer ? 3 : 0);
    EXPECT_EQ(finale.CallCount("FX_GetEntryMetrics2009a"), newer ? 0 : 3);
    EXPECT_EQ(finale.CallCount("FX_FreeEntryMetrics"), 3);
}

// 0x12000000 is the first version to use the newer function, so the values cover both sides of
// that limit and the limit itself.
INSTANTIATE_TEST_SUITE_P(Hosts, MetricsByHostVersion,
                         ::testing::Values(0x0F000000u, 0x11000000u, 0x12000000u, 0x12050000u));

}  // namespace
