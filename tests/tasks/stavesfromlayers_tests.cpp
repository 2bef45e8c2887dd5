// Layers and voices of one staff dealt out to the staves next to it, and the swap of the top and
// bottom staff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/musicxml/import.h"
#include "model/entrylayers.h"
#include "tasks/staves/staffswap.h"
#include "tasks/staves/stavesfromlayers.h"
#include "tests/tasks/staves_fixture.h"

namespace {

using staves_testing::StavesTest;

// Each test builds a score, runs one handler on one source slot and compares the staves.
// Directions 0 and 1 go down and up, and 2 and 3 do the same but keep the original staff.
class StavesFromLayers : public StavesTest {
protected:
    // Works for both handlers, since they share the calls Split and GetErrorText. The error text
    // is copied out because the handler belongs to the caller and is gone when the test looks at
    // it. A failed split cancels its edit.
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

    // Splits the two voices of layer 1 instead of the layers. With unisons, a note that voice 2
    // does not sound against goes to both staves.
    bool Voices(int direction, int slot, bool unisons = false) {
        FCStavesFromVoicesHandler handler(direction, unisons);
        return Run(handler, slot);
    }

    // Text from the latest Run, overwritten by the next one.
    std::string error;
};

// One source slot and direction, with the lines expected on all five staves from top to bottom.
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
    // Five staves with music on the source slot alone, so a layer that lands on the wrong staff
    // shows up in the comparison.
    for (int slot = 1; slot <= 5; ++slot) {
        score += slot == c.slot ? "staff | C5w L2: E4w L3: C4w |\n" : "staff | |\n";
    }
    finale.Build(score);
    ASSERT_TRUE(Layers(c.direction, c.slot)) << error;
    EXPECT_EQ(Staves(), c.staves) << finale.Notation();
}

// Both directions keep the layers in order from top to bottom. Going up from slot 5, layers 1 and
// 2 go to slots 3 and 4 and the source keeps layer 3. With the original kept, the source stays
// whole and just the layers it would have given away are copied: 2 and 3 going down, 1 and 2 going
// up.
INSTANTIATE_TEST_SUITE_P(
    Directions, StavesFromLayersDirections,
    ::testing::Values(LayersCase{"Down", 0, 1, {"| C5w |", "| E4w |", "| C4w |", "| |", "| |"}},
                      LayersCase{"Up", 1, 5, {"| |", "| |", "| C5w |", "| E4w |", "| C4w |"}},
                      LayersCase{"DownKeepingTheOriginal",
                                 2,
                                 1,
                                 {"| C5w L2: E4w L3: C4w |", "| E4w |", "| C4w |", "| |", "| |"}},
                      LayersCase{"UpKeepingTheOriginal",
                                 3,
                                 5,
                                 {"| |", "| |", "| C5w |", "| E4w |", "| C5w L2: E4w L3: C4w |"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A layer moved to a staff of its own loses the stem freeze and the host's layout field it had
// among the other layers.
TEST_F(StavesFromLayers, MovedEntriesLoseTheirStemFreezeAndLayout) {
    finale.Build("staff | C5w L2: E4h F4h |\nstaff | |\n");
    {
        EditScope edit;
        // Layer index 1 is the score's L2, on staff 1 and in measure 1 alone. The block ends this
        // edit scope before the split opens its own.
        FCNoteEntryLayer layer(1, 1, 1, 1);
        ASSERT_TRUE(layer.Load());
        for (int position = 0; position < layer.GetCount(); ++position) {
            FCNoteEntry* entry = layer.GetItemAt(position);
            entry->SetFlagBit(FCNoteEntry::FreezeStemBit, true);
            entry->SetFlagBit(FCNoteEntry::StaffLayoutClearedBit, true);
            // A recognisable value in the word at offset 6, which the split has to set back to 0.
            bytes::Write16(entry->GetRecord(), 6, 0x1234);
        }
        ASSERT_TRUE(layer.Save());
    }
    // Proves that the prepared values reached the document. Without it the zeros expected below
    // could come from a setup that did nothing.
    ASSERT_EQ(bytes::Read16(finale.Entries(1, 1, 1).data(), 6), 0x1234);
    ASSERT_TRUE(Layers(0, 1)) << error;
    // What was layer 2 of staff 1 is now layer 1 of staff 2, hence layer index 0. Its two half
    // notes take 292 bytes.
    host::Bytes moved = finale.Entries(2, 1, 0);
    ASSERT_EQ(moved.size(), 2u * staves_testing::EntrySize);
    for (int index = 0; index < 2; ++index) {
        const std::uint8_t* entry = moved.data() + staves_testing::EntrySize * index;
        // The mask tests two bits of the flags at offset 8, and both must be clear.
        EXPECT_EQ(bytes::Read32(entry, 8) & 0x2100, 0u) << "entry " << index;
        EXPECT_EQ(bytes::Read16(entry, 6), 0) << "entry " << index;
    }
}

// Keeping the original staff keeps its every layer as it was, records and all.
TEST_F(StavesFromLayers, AKeptOriginalIsByteIdentical) {
    // Down from the top staff and up from the bottom one, so two free staves lie on the side the
    // split goes to. Each round starts from a new document.
    for (auto [direction, slot] : {std::pair{2, 1}, std::pair{3, 3}}) {
        finale.NewDocument();
        std::string score;
        for (int s = 1; s <= 3; ++s) {
            score += s == slot ? "staff | C5w L2: <E4 G4>w |\n" : "staff | |\n";
        }
        finale.Build(score);
        // Raw records of all four layers, empty ones included. They would also show a change that
        // the notation does not print.
        std::vector<host::Bytes> before;
        for (int layer = 0; layer < 4; ++layer)
            before.push_back(finale.Entries(static_cast<std::uint16_t>(slot), 1, layer));
        ASSERT_TRUE(Layers(direction, slot)) << error;
        for (int layer = 0; layer < 4; ++layer) {
            EXPECT_TRUE(finale.Entries(static_cast<std::uint16_t>(slot), 1, layer) ==
                        before[static_cast<std::size_t>(layer)])
                << "direction " << direction << ", layer " << layer + 1;
        }
    }
}

// A score and a direction that the handler must refuse with exactly this text. The voices flag
// picks the voice handler over the layer handler.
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
    // Selected before the snapshot, so that the same selection made again in Run makes no
    // difference between the two snapshots.
    Select(c.slot, c.slot);
    host::Bytes before = finale.Snapshot();
    EXPECT_FALSE(c.voices ? Voices(c.direction, c.slot) : Layers(c.direction, c.slot));
    EXPECT_EQ(error, c.text);
    EXPECT_TRUE(finale.Snapshot() == before);
}

// LayersAbove has one staff above for music in layers 1 and 3 and is still refused, so the empty
// layer 2 between them counts as well. In LayersOntoMusic a single rest in layer 4 is enough to
// make the destination not empty. VoicesInLayerTwo shows that the voice split wants layer 1 alone.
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
    // Shown again, so that the hidden layer does not outlast the test.
    finale.ShowLayer(1, true);
}

// Copies are made before anything is removed, so a paste that fails keeps every layer.
TEST_F(StavesFromLayers, AFailedPasteKeepsTheSourceLayers) {
    finale.Build("staff | C5w L2: E4w L3: C4w |\nstaff | |\nstaff | |\n");
    Select(1, 1);
    host::Bytes before = finale.Snapshot();
    // The first paste is made to fail, at a point where the copies are already made. Both the
    // snapshot and the readable line of the staff must be as before.
    finale.FailClipboardCall("FX_InsertMergeMusic", 1);
    EXPECT_FALSE(Layers(0, 1));
    EXPECT_TRUE(finale.Snapshot() == before);
    EXPECT_EQ(Staff(1), "| C5w L2: E4w L3: C4w |");
}

// Three one-staff parts; the middle one has two voices, the second read as voice 2 of layer 1:
// C5 D5 E5 over a second voice, by default C4 D4 starting with D5.
void BuildTwoVoices(host::Finale& finale, bool longSecondVoice = false) {
    // Wraps the notes in one 4/4 measure with one division to the quarter, so a duration of 4
    // fills it. Empty notes give a part that is a free staff.
    auto part = [](const char* id, const char* notes) {
        return std::string("<part id=\"") + id +
               "\"><measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
               "<beat-type>4</beat-type></time></attributes>" +
               notes + "</measure></part>";
    };
    // The duration counts in divisions and has to agree with the written type: a half is 2, a
    // dotted half 3.
    auto note = [](const char* step, int octave, int duration, int voice, const char* type,
                   bool dotted = false) {
        return std::string("<note><pitch><step>") + step + "</step><octave>" +
               std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(duration) +
               "</duration><voice>" + std::to_string(voice) + "</voice><type>" + type + "</type>" +
               (dotted ? "<dot/>" : "") + "</note>";
    };
    std::string voices =
        note("C", 5, 1, 1, "quarter") + note("D", 5, 1, 1, "quarter") + note("E", 5, 2, 1, "half");
    // A backup moves the writing position back from the end of the measure at 4. Going back 4
    // starts the second voice with C5 and its dotted half stops one quarter short of the barline.
    // Going back 3 lands at 1, on D5, and the quarter and half fill the rest.
    if (longSecondVoice) {
        voices += "<backup><duration>4</duration></backup>" + note("C", 4, 3, 2, "half", true);
    } else {
        voices += "<backup><duration>3</duration></backup>" + note("C", 4, 1, 2, "quarter") +
                  note("D", 4, 2, 2, "half");
    }
    std::string xml =
        "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list>"
        "<score-part id=\"P1\"><part-name>A</part-name></score-part>"
        "<score-part id=\"P2\"><part-name>B</part-name></score-part>"
        "<score-part id=\"P3\"><part-name>C</part-name></score-part></part-list>" +
        part("P1", "") + part("P2", voices.c_str()) + part("P3", "") + "</score-partwise>";
    // The voice handler splits voice 2 of layer 1 and refuses music in layer 2, so the import is
    // told to read the second voice into layer 1.
    musicxml::ImportOptions options;
    options.voiceTwoInLayerOne = true;
    musicxml::ImportScore(finale, xml, "voices.musicxml", options);
}

TEST_F(StavesFromLayers, VoicesGoToTheStavesOfTheirSide) {
    // The source is the middle staff, which leaves a free staff on either side. Voice 2 starts one
    // quarter late, so its staff opens with a rest, or with unisons with the C5 that sounded
    // alone. Going down, voice 1 stays on slot 2; going up, it moves to slot 1 and voice 2 stays.
    // Direction 7 gives the same staves as 1.
    struct Case {
        int direction;
        bool unisons;
        std::vector<std::string> staves;
    };
    // The lower staff's voice 2 takes the time of the voice-1 notes it sounded against.
    for (const Case& c : {Case{0, false, {"| |", "| C5q D5q E5h |", "| rq C4q D4h |"}},
                          Case{0, true, {"| |", "| C5q D5q E5h |", "| C5q C4q D4h |"}},
                          Case{1, false, {"| C5q D5q E5h |", "| rq C4q D4h |", "| |"}},
                          Case{7, true, {"| C5q D5q E5h |", "| C5q C4q D4h |", "| |"}}}) {
        finale.NewDocument();
        BuildTwoVoices(finale);
        ASSERT_TRUE(Voices(c.direction, 2, c.unisons)) << error << "\n" << finale.Notation();
        EXPECT_EQ(Staves(), c.staves) << finale.Notation();
    }
}

// A voice-1 note that outlasts the passage keeps its remainder as a rest.
TEST_F(StavesFromLayers, AVoiceOneNoteReachingPastThePassageLeavesARest) {
    // C4 lasts three quarters while E5 holds until the barline. The last quarter of E5 has nothing
    // against it in voice 2, and that quarter becomes the rest after C4.
    BuildTwoVoices(finale, true);
    ASSERT_TRUE(Voices(0, 2)) << error << "\n" << finale.Notation();
    EXPECT_EQ(Staves(), (std::vector<std::string>{"| |", "| C5q D5q E5h |", "| C4h. rq |"}))
        << finale.Notation();
}

class StavesSwap : public StavesTest {
protected:
    // The swapper works from the selection, so Select must come first. A swap that fails cancels
    // its edit.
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
    // The middle staff is there to show that only the outer two change places. The headers with
    // the clefs are cut off by Staves, so this test is about the notes alone.
    finale.Build("staff | C5w | D5w |\nstaff | E4w | F4w |\nstaff bass | C3w | D3w |\n");
    ASSERT_TRUE(Swap(false, 1, 3));
    EXPECT_EQ(Staves(),
              (std::vector<std::string>{"| C3w | D3w |", "| E4w | F4w |", "| C5w | D5w |"}))
        << finale.Notation();
    ASSERT_TRUE(Swap(false, 1, 3));
    EXPECT_EQ(Staves(),
              (std::vector<std::string>{"| C5w | D5w |", "| E4w | F4w |", "| C3w | D3w |"}));
}

// The clefs of the measures travel with the music unless each staff keeps its own; a hold whose
// clef is fixed is left as it is.
TEST_F(StavesSwap, RetainedClefsStayWithTheirStaves) {
    constexpr std::uint32_t FrameHoldTag = 0x53444746;
    // Writes a ten-byte record for one staff and measure, with the clef in the first word and the
    // flags in the second.
    auto putHold = [this](std::uint16_t staff, std::uint16_t measure, std::uint16_t clef,
                          std::uint16_t flags) {
        host::Bytes data(10, 0);
        bytes::Write16(data.data(), 0, clef);
        bytes::Write16(data.data(), 2, flags);
        finale.PutRecord(FrameHoldTag, host::CellDetailKey(staff, measure), data);
    };
    // A missing record reads as 0xFFFF, so it cannot pass for clef 0.
    auto clefOf = [this](std::uint16_t staff, std::uint16_t measure) {
        auto data = finale.Record(FrameHoldTag, host::CellDetailKey(staff, measure));
        return data ? bytes::Read16(data->data(), 0) : 0xFFFF;
    };
    for (bool retain : {false, true}) {
        finale.NewDocument();
        finale.Build("staff | C5w | D5w |\nstaff bass | C3w | D3w |\n");
        // Staff 1 has clef 0 in both measures, staff 2 has clef 3 and then clef 1 in a hold
        // flagged 0x0400, the fixed one.
        putHold(1, 1, 0, 0);
        putHold(1, 2, 0, 0);
        putHold(2, 1, 3, 0);
        putHold(2, 2, 1, 0x0400);
        ASSERT_TRUE(Swap(retain, 1, 2));
        EXPECT_EQ(Staff(1), "| C3w | D3w |");
        // Without retaining, clef 3 comes up with the music of staff 2. With retaining, staff 1
        // reads 0 again.
        EXPECT_EQ(clefOf(1, 1), retain ? 0 : 3) << "retain " << retain;
        EXPECT_EQ(clefOf(1, 2), 1) << "a fixed clef travels and stays";
        EXPECT_EQ(clefOf(2, 1), retain ? 3 : 0) << "retain " << retain;
        // Retaining gives 3 here, the clef staff 2 had in measure 1, since its own hold of measure
        // 2 has travelled to staff 1. Without retaining it is the 0 that came down.
        EXPECT_EQ(clefOf(2, 2), retain ? 3 : 0) << "retain " << retain;
    }
}

TEST_F(StavesSwap, AFailedSecondCopyChangesNothing) {
    finale.Build("staff | C5w |\nstaff | C3w |\n");
    Select(1, 2);
    host::Bytes before = finale.Snapshot();
    // The swap copies twice, and the second copy is the one that fails. That no paste was called
    // shows that both copies are taken before anything is written.
    finale.FailClipboardCall("FX_CopyCutMusic", 2);
    EXPECT_FALSE(Swap(false, 1, 2));
    EXPECT_TRUE(finale.Snapshot() == before);
    EXPECT_EQ(finale.CallCount("FX_InsertMergeMusic"), 0);
}

}  // namespace
