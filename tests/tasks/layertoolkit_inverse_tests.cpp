// Operations undone by their inverse leave the music as it was, on generated scores of several
// staves with all four layers, tuplets, chords, details and layer-assigned expressions.
#include <gtest/gtest.h>

#include <string>

#include "tasks/layers/layeroperations.h"
#include "tasks/layers/layertoolkit.h"
#include "tests/support/recordtags.h"
#include "tests/tasks/layertoolkit_fixture.h"
#include "tests/support/editscope.h"

namespace {

using layertoolkit_testing::LayerToolkitTest;

// Shared by the generator, the expression loops and the selection, so the region covers the whole
// score whatever the size.
constexpr int Staves = 4;
constexpr int Measures = 6;

// Layers 1, 2 and 4 hold music that varies with staff and measure; layer 3 stays empty.
std::string GeneratedScore() {
    // Each bar fills four quarters. Between them they bring a chord, a triplet, a dotted note and
    // a rest.
    const char* bars[] = {"C4q <E4 G4>q {3:2 A4e B4e C5e} D5q", "G4h. r@1024", "<C4 E4 G4>w",
                          "F4e G4e A4q B4h"};
    std::string score;
    for (int staff = 0; staff < Staves; ++staff) {
        score += "staff |";
        for (int measure = 0; measure < Measures; ++measure) {
            // For the first staff and measure this picks bar 0 for layer 1 and bar 1 for layer 2.
            // The two picks agree only where measure is 3, so a swap shows in the other measures.
            score += std::string(" L1: ") + bars[(staff + measure) % 4];
            score += std::string(" L2: ") + bars[(staff + 2 * measure + 1) % 4];
            // Layer 4 is filled in some cells only, so empty frames take part as well.
            if ((staff + measure) % 3 == 0) score += std::string(" L4: ") + bars[measure % 4];
            score += " |";
        }
        score += "\n";
    }
    return score;
}

class LayerInverses : public LayerToolkitTest {
protected:
    void SetUp() override {
        LayerToolkitTest::SetUp();
        finale.Build(GeneratedScore());
        for (std::uint16_t measure = 1; measure <= Measures; ++measure) {
            for (std::uint16_t staff = 1; staff <= Staves; ++staff) {
                // Three kinds for each staff: both fields on layer 1, first field on layer 2 with
                // the second on layer 1, and no layer at all. The middle kind reveals an operation
                // that maps one field and forgets the other.
                PutExpression(measure, {staff, 1, 1, staff});
                PutExpression(measure, {staff, 2, 1, measure});
                PutExpression(measure, {staff, 0, 0, 7});
            }
            // Articulations sit on the first entry of layer 1 in staff 1 and of layer 2 in staff
            // 2, so both layers of the swap carry details.
            PutDetail(ArticulationTag, 1, measure, 0, 0, 0x00200000, host::Bytes(12, 3));
            PutDetail(ArticulationTag, 2, measure, 1, 0, 0x00200000, host::Bytes(12, 4));
        }
        // The baseline must be read after all expressions and details are in place.
        notation_ = finale.Notation();
        expressions_ = AllExpressions();
        articulations_ = finale.Records(ArticulationTag).size();
    }

    std::vector<std::vector<layertoolkit_testing::Expression>> AllExpressions() const {
        std::vector<std::vector<layertoolkit_testing::Expression>> all;
        for (std::uint16_t measure = 1; measure <= Measures; ++measure) {
            all.push_back(Expressions(measure));
        }
        return all;
    }

    // Articulations are compared by count alone, because their keys hold entry numbers, which
    // change when entries are made anew. Expressions are compared in record order.
    void ExpectTheOriginalMusic() {
        EXPECT_EQ(finale.Notation(), notation_);
        EXPECT_EQ(AllExpressions(), expressions_);
        EXPECT_EQ(finale.Records(ArticulationTag).size(), articulations_);
    }

    FCMusicRegion Everything() { return Select(1, Staves, 1, Measures); }

    std::string notation_;
    std::vector<std::vector<layertoolkit_testing::Expression>> expressions_;
    std::size_t articulations_ = 0;
};

TEST_F(LayerInverses, SwappingTwiceGivesTheOriginalMusic) {
    // The swap makes new entries, so the numbers differ from the original's.
    EditScope edit;
    FCMusicRegion region = Everything();
    // Bit 0 of the mask stands for layer 1 and bit 1 for layer 2.
    ASSERT_TRUE(SwapLayers(region, 0b0011));
    // Guards against an operation that does nothing, which would pass the final comparison too.
    EXPECT_NE(finale.Notation(), notation_);
    ASSERT_TRUE(SwapLayers(region, 0b0011));
    ExpectTheOriginalMusic();
}

TEST_F(LayerInverses, CopyingToAnEmptyLayerAndRemovingTheCopyGivesTheOriginalMusic) {
    EditScope edit;
    FCLayerToolkit toolkit;
    ASSERT_TRUE(toolkit.CopyLayer(
        Everything(), {.sourceLayer = 1, .destinationLayer = 3, .copyExpressions = true}));
    EXPECT_NE(finale.Notation(), notation_);
    // Mask 0b0100 is layer 3. The expressions copied there must be deleted as well, or each
    // measure would end with more records than it began with.
    ASSERT_TRUE(RemoveLayers(Everything(), 0b0100, true));
    ExpectTheOriginalMusic();
}

TEST_F(LayerInverses, MovingThereAndBackGivesTheOriginalNotes) {
    EditScope edit;
    FCLayerToolkit toolkit;
    // Moving takes the expressions along without copyExpressions: the pair 2 and 1 becomes 3 and
    // 1, and then 2 and 1 again on the way back.
    ASSERT_TRUE(
        toolkit.CopyLayer(Everything(), {.sourceLayer = 2, .destinationLayer = 3, .isMove = true}));
    EXPECT_NE(finale.Notation(), notation_);
    ASSERT_TRUE(
        toolkit.CopyLayer(Everything(), {.sourceLayer = 3, .destinationLayer = 2, .isMove = true}));
    ExpectTheOriginalMusic();
}

}  // namespace
