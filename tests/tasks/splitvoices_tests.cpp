// Splitting the two voices of layer 1 into layers 1 and 2.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/musicxml/import.h"
#include "model/entrylayers.h"
#include "model/metrics.h"
#include "tasks/layers/layersplit.h"
#include "tests/support/editscope.h"
#include "tests/tasks/layertoolkit_fixture.h"

namespace {

using host::EntrySize;
using layertoolkit_testing::LayerToolkitTest;

constexpr std::uint32_t VoiceTwoFlag = 0x10000000;
constexpr std::uint32_t VoiceTwoLaunchFlag = 0x20000000;

std::string Note(const std::string& pitch, int duration, const std::string& type,
                 const std::string& voice) {
    return "<note><pitch><step>" + pitch.substr(0, 1) + "</step><octave>" + pitch.substr(1) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration><voice>" + voice +
           "</voice><type>" + type + "</type></note>";
}

std::string Backup(int duration) {
    return "<backup><duration>" + std::to_string(duration) + "</duration></backup>";
}

// Two measures in 4/4 of a part with one staff, divisions of a quarter.
std::string Score(const std::string& first, const std::string& second) {
    return "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"><part-name>Piano"
           "</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\">"
           "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type>"
           "</time></attributes>" +
           first + "</measure><measure number=\"2\">" + second +
           "</measure></part>"
           "</score-partwise>";
}

class SplitVoices : public LayerToolkitTest {
protected:
    void ImportWithVoiceTwoInLayerOne(const std::string& xml) {
        musicxml::ImportOptions options;
        options.voiceTwoInLayerOne = true;
        musicxml::ImportScore(finale, xml, "fixture", options);
    }

    bool SplitVoicesOf(FCMusicRegion region, bool keepStems) {
        EditScope edit("Split from Voices");
        FCSplitVoicesProcessor split(&region);
        split.SetKeepStemDirection(keepStems);
        bool changed = split.Run();
        if (!changed) edit.Cancel();
        return changed;
    }

    bool SplitAll(bool keepStems = false) {
        return SplitVoicesOf(Select(1, 1, 1, finale.MeasureCount()), keepStems);
    }

    // Every entry of a layer of the staff whose flags have any of the bits.
    int EntriesFlagged(int layerIndex, std::uint32_t bits) const {
        int count = 0;
        for (std::uint16_t measure = 1; measure <= finale.MeasureCount(); ++measure) {
            host::Bytes entries = finale.Entries(StaffID(), measure, layerIndex);
            for (std::size_t at = 0; at + EntrySize <= entries.size(); at += EntrySize) {
                if ((bytes::Read32(entries.data() + at, 8) & bits) != 0) ++count;
            }
        }
        return count;
    }

    std::uint16_t StaffID() const { return finale.StaffOrder().front(); }

    std::vector<bool> StemsUp(int layerIndex) {
        FCNoteEntryLayer layer(layerIndex, StaffID(), 1, finale.MeasureCount());
        EXPECT_TRUE(layer.Load());
        std::vector<bool> up;
        for (int index = 0; index < layer.GetCount(); ++index) {
            if (!layer.GetItemAt(index)->IsNote()) continue;
            FCEntryMetrics::SetRefreshFlag(true);
            up.push_back(layer.GetItemAt(index)->IsStemUp());
        }
        return up;
    }
};

// Layer 2 holds voice 2 as a voice of its own and nothing in the measure without it.
TEST_F(SplitVoices, VoiceTwoGoesToLayerTwoAsItsFirstVoice) {
    ImportWithVoiceTwoInLayerOne(Score(
        Note("C5", 1, "quarter", "1") + Note("D5", 1, "quarter", "1") + Note("E5", 2, "half", "1") +
            Backup(4) + Note("G4", 2, "half", "2") + Note("A4", 1, "quarter", "2"),
        Note("C5", 4, "whole", "1")));
    ASSERT_GT(EntriesFlagged(0, VoiceTwoFlag), 0) << "the fixture has no voice 2 in layer 1";
    ASSERT_TRUE(SplitAll());
    EXPECT_EQ(finale.Notation(), "staff \"Piano\" | 4/4 key 0 C5q D5q E5h L2: G4h A4q | C5w |\n");
    EXPECT_EQ(EntriesFlagged(0, VoiceTwoFlag | VoiceTwoLaunchFlag), 0);
    EXPECT_EQ(EntriesFlagged(1, VoiceTwoFlag | VoiceTwoLaunchFlag), 0);
}

TEST_F(SplitVoices, APassageLaterInTheMeasureGetsRestsBeforeIt) {
    ImportWithVoiceTwoInLayerOne(Score(Note("C5", 2, "half", "1") + Note("E5", 2, "half", "1") +
                                           Backup(2) + Note("G4", 1, "quarter", "2") +
                                           Note("A4", 1, "quarter", "2"),
                                       Note("C5", 4, "whole", "1")));
    ASSERT_GT(EntriesFlagged(0, VoiceTwoFlag), 0);
    ASSERT_TRUE(SplitAll());
    EXPECT_EQ(finale.Notation(), "staff \"Piano\" | 4/4 key 0 C5h E5h L2: rh G4q A4q | C5w |\n");
}

// A grace note takes no time, so voice 1's grace notes leave no rest in layer 2.
TEST_F(SplitVoices, GraceNotesOfVoiceOneLeaveNoRestBehind) {
    finale.Build("staff | ^D6e C6h G4h D6h |");
    SetEntryFlags(1, 1, 0, 1, VoiceTwoLaunchFlag);
    SetEntryFlags(1, 1, 0, 2, VoiceTwoFlag);
    ASSERT_TRUE(SplitAll());
    EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 ^D6e C6h D6h L2: G4h rh |\n");
}

// Without voice 2, or with music in layer 2, there is nothing to split; a hidden layer 2 would
// read as empty and refuse the copy, so voice 2 would be lost.
TEST_F(SplitVoices, StavesWithoutVoiceTwoOrWithLayerTwoAreLeftAlone) {
    struct Case {
        const char* score;
        bool voiceTwo;
        bool hideLayerTwo;
    };
    for (auto [score, voiceTwo, hideLayerTwo] : {Case{"staff | C4w | D4w |", false, false},
                                                 Case{"staff | C6h rh D6h L2: E4w |", true, false},
                                                 Case{"staff | C6h rh D6h |", true, true}}) {
        finale.NewDocument();
        finale.Build(score);
        if (hideLayerTwo) finale.ShowLayer(1, false);
        if (voiceTwo) {
            SetEntryFlags(1, 1, 0, 0, VoiceTwoLaunchFlag);
            SetEntryFlags(1, 1, 0, 1, VoiceTwoFlag);
        }
        std::string before = finale.Notation();
        EXPECT_FALSE(SplitAll()) << score;
        EXPECT_EQ(finale.Notation(), before) << score;
    }
}

// The voices are laid out measure by measure, so only whole measures can be split.
TEST_F(SplitVoices, APartialRegionIsRefused) {
    ImportWithVoiceTwoInLayerOne(Score(Note("C5", 2, "half", "1") + Note("E5", 2, "half", "1") +
                                           Backup(4) + Note("G4", 4, "whole", "2"),
                                       Note("C5", 4, "whole", "1")));
    std::string before = finale.Notation();
    host::Region region = host::Region::Measures(1, 1, 1, 2);
    region.startPosition = 1024;
    finale.Select(region);
    FCMusicRegion partial;
    ASSERT_TRUE(partial.SetCurrentSelection());
    EXPECT_FALSE(SplitVoicesOf(partial, false));
    EXPECT_EQ(finale.Notation(), before);
}

// Voice 2 rests under high voice-1 notes: voice 1 points up while voice 2 is there, and alone
// in its layer the host would turn the stems down by their place on the staff. Older hosts
// report the stems through their own metrics call.
TEST_F(SplitVoices, KeepStemDirectionHoldsTheStemsOfVoiceOne) {
    for (auto [version, keep] : {std::pair{0x10000000u, true}, std::pair{0x12050000u, false},
                                 std::pair{0x12050000u, true}}) {
        UseHostVersion(version);
        finale.NewDocument();
        finale.Build("staff | C6h rh D6h |");
        SetEntryFlags(1, 1, 0, 0, VoiceTwoLaunchFlag);
        SetEntryFlags(1, 1, 0, 1, VoiceTwoFlag);
        ASSERT_EQ(StemsUp(0), (std::vector<bool>{true, true}));
        ASSERT_TRUE(SplitAll(keep));
        EXPECT_EQ(finale.Notation(), "staff | 4/4 key 0 C6h D6h |\n");
        EXPECT_EQ(StemsUp(0), (std::vector<bool>{keep, keep}))
            << std::hex << version << " " << keep;
    }
}

}  // namespace
