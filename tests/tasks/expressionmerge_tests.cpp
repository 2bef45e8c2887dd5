/*
 * Checks that copies of an expression, one for each layer in use, become a single expression for
 * all layers, and that the return value tells whether the document changed. Each merge test builds
 * a score, writes raw expression records, selects a region, runs MergeLayerExpressions and decodes
 * the host's records for comparison with an ordered list. A last test reads the mask of used
 * layers directly. Expressions number layers from 1, while ShowLayer counts them from 0.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/bytes.h"
#include "model/region.h"
#include "tasks/layers/expressionmerge.h"
#include "tests/support/casenames.h"
#include "tests/support/editscope.h"
#include "tests/support/hosttest.h"
#include "tests/support/recordtags.h"

namespace {

using ::PrintTo;
using host::Bytes;

// An expression of measure 1 as the fixture lists it, and as the host holds it afterwards.
struct Expression {
    std::uint16_t staff;
    // 0 stands for all layers, another value for one layer. The record keeps three bits of it, so
    // a value above 7 would not come back from HostExpressions.
    int layer;
    // Value and position both decide whether two expressions are copies: 40 beside 41, or position
    // 0 beside 512, stay apart in the cases below.
    std::uint16_t value = 40;
    std::int16_t position = 0;
    // A difference here does not keep copies apart: in TheEarlierCopyStays one copy has 0 and the
    // other 2, yet they merge, and the expression left has 0.
    int secondLayer = 0;
    bool operator==(const Expression&) const = default;
};

// GoogleTest uses this to print the lists of a failed comparison as readable fields.
std::ostream& operator<<(std::ostream& out, const Expression& e) {
    return out << "{staff " << e.staff << " layer " << e.layer << " value " << e.value << " at "
               << e.position << " second layer " << e.secondLayer << "}";
}

Bytes ExpressionRecord(const Expression& e) {
    Bytes data(24, 0);
    host::Write16(data.data(), e.value);
    host::Write16(data.data() + 2, static_cast<std::uint16_t>(e.position));
    host::Write16(data.data() + 8, e.staff);
    // Both layers share one word, the second shifted up four bits: layer 1 with second layer 2
    // gives 0x21. HostExpressions takes them apart with the same shifts.
    host::Write16(data.data() + 10, static_cast<std::uint32_t>(e.layer | e.secondLayer << 4));
    host::Write16(data.data() + 16, 7);
    return data;
}

class ExpressionMerge : public HostTest {
protected:
    // The index in the list becomes the inci, so the order of a case's list is the order of its
    // records in measure 1. Cases about which copy is listed first depend on this.
    void PutExpressions(const std::vector<Expression>& expressions) {
        for (std::size_t inci = 0; inci < expressions.size(); ++inci) {
            finale.PutRecord(ExpressionTag, host::OtherKey(1, static_cast<std::uint16_t>(inci)),
                             ExpressionRecord(expressions[inci]));
        }
    }

    // Drops the keys, so a result does not say which measure an expression belongs to; tests over
    // several measures tell them apart by their place in the list.
    std::vector<Expression> HostExpressions() {
        std::vector<Expression> found;
        for (const auto& [keys, data] : finale.Records(ExpressionTag)) {
            std::uint16_t flags = host::Read16(data.data() + 10);
            found.push_back({host::Read16(data.data() + 8), flags & 7, host::Read16(data.data()),
                             static_cast<std::int16_t>(host::Read16(data.data() + 2)),
                             (flags >> 4) & 7});
        }
        return found;
    }

    bool MergeSlots(int startSlot, int endSlot) {
        finale.Select(host::Region::Measures(startSlot, endSlot, 1, 1));
        FCMusicRegion region;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns bool.
        EXPECT_TRUE(region.SetCurrentSelection());
        return MergeLayerExpressions(&region);
    }
};

struct MergeCase {
    std::string name;
    std::string score;
    std::vector<Expression> before;
    // What the merge must return: true as soon as an expression was altered, even if none was
    // deleted.
    bool changed;
    std::vector<Expression> after;
};

class ExpressionMergeCases : public ExpressionMerge,
                             public ::testing::WithParamInterface<MergeCase> {};

// The return value and the records are checked separately, so a merge that changes the document
// but reports false fails, as does one that reports a change it did not make.
TEST_P(ExpressionMergeCases, CopiesForEveryUsedLayerBecomeOneForAllLayers) {
    EditScope edit;
    const MergeCase& c = GetParam();
    finale.Build(c.score);
    PutExpressions(c.before);
    EXPECT_EQ(MergeSlots(1, 1), c.changed);
    EXPECT_EQ(HostExpressions(), c.after);
}

const char* TwoLayers = "staff | C4w L2: E4w |";

// With layers 1 and 2 in use, copies for 1 and 2 suffice and a copy for the empty layer 3 is
// absorbed. Once layer 3 has a note, the same two copies no longer cover every used layer and both
// stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionMergeCases,
    ::testing::Values(
        MergeCase{"TheEarlierCopyStays", TwoLayers, {{1, 1}, {1, 2, 40, 0, 2}}, true, {{1, 0}}},
        MergeCase{"ALayerWithoutACopy",
                  "staff | C4w L2: E4w L3: G4w |",
                  {{1, 1}, {1, 2}},
                  false,
                  {{1, 1}, {1, 2}}},
        MergeCase{"DifferentPlacesAreDifferentExpressions",
                  TwoLayers,
                  {{1, 1, 40, 0}, {1, 2, 40, 512}},
                  false,
                  {{1, 1, 40, 0}, {1, 2, 40, 512}}},
        MergeCase{"DifferentExpressions",
                  TwoLayers,
                  {{1, 1, 40}, {1, 2, 41}},
                  false,
                  {{1, 1, 40}, {1, 2, 41}}},
        MergeCase{"AnUnusedLayerListedFirstTakesOver",
                  TwoLayers,
                  {{1, 3, 40, 0, 3}, {1, 1}, {1, 2}},
                  true,
                  {{1, 0}}},
        MergeCase{"AnUnusedLayerListedLastGoes",
                  TwoLayers,
                  {{1, 1}, {1, 2}, {1, 3}},
                  true,
                  {{1, 0}}},
        // The expression changed, so the edit must be kept although no copy went.
        MergeCase{"TheOnlyUsedLayerIsSavedForAllLayers", "staff | C4w |", {{1, 1}}, true, {{1, 0}}},
        MergeCase{"AMeasureWithoutEntries", "staff | |", {{1, 1}, {1, 2}}, false, {{1, 1}, {1, 2}}},
        // The layer-1 copy goes with the first merge; once deleted it must not be matched again
        // by the layer-2 copy, which went too, nor saved back as a new expression.
        MergeCase{"DeletedCopiesStayDeleted", TwoLayers, {{1, 1}, {1, 2}, {1, 1}}, true, {{1, 0}}}),
    CaseName());

TEST_F(ExpressionMerge, OnlyStavesOfTheRegionAreMerged) {
    EditScope edit;
    finale.Build("staff | C4w L2: E4w |\nstaff | C4w L2: E4w |");
    PutExpressions({{1, 1}, {1, 2}, {2, 1}, {2, 2}});
    // Slot 2 is the second staff. Its two copies become {2, 0}, while the equally mergeable copies
    // of the first staff stay as they were.
    EXPECT_TRUE(MergeSlots(2, 2));
    EXPECT_EQ(HostExpressions(), (std::vector<Expression>{{1, 1}, {1, 2}, {2, 0}}));
}

// Each measure is judged by its own layers, hidden ones too, in a region that starts later on.
TEST_F(ExpressionMerge, EachMeasureOfTheRegionHasItsOwnUsedLayers) {
    EditScope edit;
    finale.Build("staff | C4w L2: E4w | C4w L2: E4w | C4w L3: G4w |");
    // Index 2 hides layer 3. Were hidden layers ignored, measure 3 would seem to use layer 1 alone
    // and its copies would wrongly merge.
    finale.ShowLayer(2, false);
    for (std::uint16_t measure : {1, 2, 3}) {
        for (std::uint16_t inci : {0, 1}) {
            finale.PutRecord(ExpressionTag, host::OtherKey(measure, inci),
                             ExpressionRecord({1, inci + 1}));
        }
    }
    finale.Select(host::Region::Measures(1, 1, 2, 3));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    EXPECT_TRUE(MergeLayerExpressions(&region));
    // Measure 1 lies outside the region, measure 2 merges to {1, 0}, and measure 3 keeps both
    // copies because its layer 3 has none.
    EXPECT_EQ(HostExpressions(), (std::vector<Expression>{{1, 1}, {1, 2}, {1, 0}, {1, 1}, {1, 2}}));
}

// A layer the first measure's copies need not look at is first read in a later measure, and
// then for that measure on.
TEST_F(ExpressionMerge, ALayerFirstNeededInALaterMeasureIsReadThere) {
    EditScope edit;
    finale.Build("staff | C4w L2: E4w | L2: E4w L3: G4w | C4w L2: E4w L3: G4w |");
    // Layers of the two copies in each measure. Measures 1 and 2 have copies for exactly the
    // layers they use; measure 3 uses layers 1, 2 and 3 but lacks a copy for 3, so it stays
    // unmerged.
    const std::vector<std::vector<int>> copies = {{1, 2}, {2, 3}, {1, 2}};
    for (std::uint16_t measure = 1; measure <= 3; ++measure) {
        for (std::uint16_t inci = 0; inci < 2; ++inci) {
            finale.PutRecord(ExpressionTag, host::OtherKey(measure, inci),
                             ExpressionRecord({1, copies[measure - 1u][inci]}));
        }
    }
    finale.Select(host::Region::Measures(1, 1, 1, 3));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    EXPECT_TRUE(MergeLayerExpressions(&region));
    EXPECT_EQ(HostExpressions(), (std::vector<Expression>{{1, 0}, {1, 0}, {1, 1}, {1, 2}}));
}

// The arguments are measure, then staff, and bit 0 is layer 1: layers 1 and 3 give 0b0101. In
// measure 2 a rest is enough to make layer 2 count, giving 0b1010. A staff the score does not have
// gives 0.
TEST_F(ExpressionMerge, UsedLayersIncludeHiddenOnes) {
    finale.Build("staff | C4w L3: E4w | L2: rw L4: C4w |");
    finale.ShowLayer(2, false);
    EXPECT_EQ(UsedLayerMask(1, 1), 0b0101);
    EXPECT_EQ(UsedLayerMask(2, 1), 0b1010);
    EXPECT_EQ(UsedLayerMask(1, 2), 0);
}

}  // namespace
