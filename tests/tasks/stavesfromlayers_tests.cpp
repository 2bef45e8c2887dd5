// Layers and voices of one staff dealt out to the staves next to it, and the swap of the top and
// bottom staff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/entrylayers.h"
#include "tasks/staves/staffswap.h"
#include "tasks/staves/stavesfromlayers.h"
#include "tests/tasks/staves_fixture.h"

namespace {

using staves_testing::StavesTest;

class StavesFromLayers : public StavesTest {
protected:
    template <typename Handler>
    bool Run(Handler& handler, int slot) {
        FCMusicRegion region = Select(slot, slot);
        EditScope edit("Split");
        bool split = handler.Split(region);
        error = FCString(*handler.GetErrorText()).GetCString();
        if (!split) edit.Cancel();
        return split;
    }

    bool Layers(int direction, int slot) {
        FCStavesFromLayersHandler handler(direction);
        return Run(handler, slot);
    }

    bool Voices(int direction, int slot, bool unisons = false) {
        FCStavesFromVoicesHandler handler(direction, unisons);
        return Run(handler, slot);
    }

    std::string error;
};

struct LayersCase {
    const char* name;
    int direction;
    int slot;
    std::vector<std::string> staves;
};

class StavesFromLayersDirections : public StavesFromLayers,
                                   public ::testing::WithParamInterface<LayersCase> {};

TEST_P(StavesFromLayersDirections, GiveEachLayerItsOwnStaff) {
    const LayersCase& c = GetParam();
    std::string score;
    for (int slot = 1; slot <= 5; ++slot) {
        score += slot == c.slot ? "staff | C5w L2: E4w L3: C4w |\n" : "staff | |\n";
    }
    finale.Build(score);
    ASSERT_TRUE(Layers(c.direction, c.slot)) << error;
    EXPECT_EQ(Staves(), c.staves) << finale.Notation();
}

INSTANTIATE_TEST_SUITE_P(
    Directions, StavesFromLayersDirections,
    ::testing::Values(
        LayersCase{"Down", 0, 1, {"| C5w |", "| E4w |", "| C4w |", "| |", "| |"}},
        LayersCase{"Up", 1, 5, {"| |", "| |", "| C5w |", "| E4w |", "| C4w |"}},
        LayersCase{"DownKeepingTheOriginal", 2, 1,
                   {"| C5w L2: E4w L3: C4w |", "| E4w |", "| C4w |", "| |", "| |"}},
        LayersCase{"UpKeepingTheOriginal", 3, 5,
                   {"| |", "| |", "| C5w |", "| E4w |", "| C5w L2: E4w L3: C4w |"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    bool voices;
    const char* score;
    int direction;
    int slot;
    const char* text;
};

class StavesFromLayersRefusals : public StavesFromLayers,
                                 public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StavesFromLayersRefusals, LeaveTheDocumentAsItWas) {
    const RefusalCase& c = GetParam();
    finale.Build(c.score);
    Select(c.slot, c.slot);
    host::Bytes before = finale.Snapshot();
    EXPECT_FALSE(c.voices ? Voices(c.direction, c.slot) : Layers(c.direction, c.slot));
    EXPECT_EQ(error, c.text);
    EXPECT_TRUE(finale.Snapshot() == before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, StavesFromLayersRefusals,
    ::testing::Values(
        RefusalCase{"LayersAbove", false, "staff | |\nstaff | C5w L3: C4w |\nstaff | |\n", 1, 2,
                    "There are not enough destination staves above the selected source staff."},
        RefusalCase{"LayersBelow", false, "staff | C5w L2: C4w |\n", 0, 1,
                    "There are not enough destination staves below the selected source staff."},
        RefusalCase{"LayersOntoMusic", false, "staff | C5w L2: C4w |\nstaff | L4: rw |\n", 0, 1,
                    "Destination staves are not empty."},
        RefusalCase{"VoicesInLayerTwo", true, "staff | C5w L2: C4w |\nstaff | |\n", 0, 1,
                    "Source layers above layer 2 contain note entries."},
        RefusalCase{"NoVoices", true, "staff | C5w |\nstaff | |\n", 0, 1,
                    "Source staff doesn't contain voices."}),
    [](const auto& info) { return std::string(info.param.name); });

// The clipboard carries hidden layers too, which would reach every destination unreduced.
TEST_F(StavesFromLayers, AHiddenLayerWithMusicIsRefused) {
    finale.Build("staff | C5w L2: E4w |\nstaff | |\nstaff | |\n");
    finale.ShowLayer(1, false);
    EXPECT_FALSE(Layers(0, 1));
    EXPECT_NE(error.find("Hidden layers"), std::string::npos);
    finale.ShowLayer(1, true);
}

// Copies are made before anything is removed, so a paste that fails keeps every layer.
TEST_F(StavesFromLayers, AFailedPasteKeepsTheSourceLayers) {
    finale.Build("staff | C5w L2: E4w L3: C4w |\nstaff | |\nstaff | |\n");
    Select(1, 1);
    host::Bytes before = finale.Snapshot();
    finale.FailClipboardCall("FX_InsertMergeMusic", 1);
    EXPECT_FALSE(Layers(0, 1));
    EXPECT_TRUE(finale.Snapshot() == before);
    EXPECT_EQ(Staff(1), "| C5w L2: E4w L3: C4w |");
}

class StavesSwap : public StavesTest {
protected:
    bool Swap(bool retainClefs, int startSlot, int endSlot) {
        Select(startSlot, endSlot);
        FCStavesSwapper swapper(retainClefs);
        EditScope edit("Swap");
        bool swapped = swapper.SwapStaves();
        if (!swapped) edit.Cancel();
        return swapped;
    }
};

TEST_F(StavesSwap, TopAndBottomExchangeTheirMusicAndTwiceIsNothing) {
    finale.Build("staff | C5w | D5w |\nstaff | E4w | F4w |\nstaff bass | C3w | D3w |\n");
    ASSERT_TRUE(Swap(false, 1, 3));
    EXPECT_EQ(Staves(), (std::vector<std::string>{"| C3w | D3w |", "| E4w | F4w |", "| C5w | D5w |"}))
        << finale.Notation();
    ASSERT_TRUE(Swap(false, 1, 3));
    EXPECT_EQ(Staves(), (std::vector<std::string>{"| C5w | D5w |", "| E4w | F4w |", "| C3w | D3w |"}));
}

TEST_F(StavesSwap, AFailedSecondCopyChangesNothing) {
    finale.Build("staff | C5w |\nstaff | C3w |\n");
    Select(1, 2);
    host::Bytes before = finale.Snapshot();
    finale.FailClipboardCall("FX_CopyCutMusic", 2);
    EXPECT_FALSE(Swap(false, 1, 2));
    EXPECT_TRUE(finale.Snapshot() == before);
    EXPECT_EQ(finale.CallCount("FX_InsertMergeMusic"), 0);
}

}  // namespace
