/*
 * Checks how the task options and the window placement travel between the global TaskSettings, a
 * window object and the text file zkpluginprefs.txt. The fixture resets the options and registers
 * a folder of its own with Finale; a test then writes the file by hand or through
 * SaveTaskSettings, calls LoadTaskSettings where reading matters, and compares fields or the exact
 * bytes. TaskSettings is one object shared by the tests, so it has to be reset around each of
 * them. A null window is passed where only the options or the file matter, and the four window
 * keys are then saved as -1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "shell/tasksettings.h"
#include "taskwindow/tasksettingsfile.h"
#include "tests/support/filefixture.h"
#include "ui/windows.h"

namespace {

// What a fresh installation writes: every key in load order with its default, the placement
// unknown.
constexpr const char* FreshFile =
    "ZKLAMEL_WINDOWX=-1\r\n"
    "ZKLAMEL_WINDOWY=-1\r\n"
    "ZKLAMEL_WINDOWWIDTH=-1\r\n"
    "ZKLAMEL_WINDOWHEIGHT=-1\r\n"
    "ZKLAMEL_TASK=0\r\n"
    "ZKLAMEL_RESPACE_IF_NECESSARY=1\r\n"
    "ZKLAMEL_LAYERS_COPY_SOURCE=1\r\n"
    "ZKLAMEL_LAYERS_COPY_DESTINATION=2\r\n"
    "ZKLAMEL_LAYERS_COPY_OVERWRITE=0\r\n"
    "ZKLAMEL_LAYERS_COPY_EXPRESSIONS=0\r\n"
    "ZKLAMEL_LAYERS_MOVE_SOURCE=1\r\n"
    "ZKLAMEL_LAYERS_MOVE_DESTINATION=2\r\n"
    "ZKLAMEL_LAYERS_MOVE_EXISTINGCONTENTS=0\r\n"
    "ZKLAMEL_LAYERS_SWAP_LAYERLIST=3\r\n"
    "ZKLAMEL_LAYERS_REMOVE_LAYERLIST=1\r\n"
    "ZKLAMEL_LAYERS_REMOVE_EXPRESSION=1\r\n"
    "ZKLAMEL_LAYERS_KEEP_LAYERLIST=1\r\n"
    "ZKLAMEL_LAYERS_KEEP_EXPRESSION=1\r\n"
    "ZKLAMEL_LAYERS_MERGE_REMOVEUNISONS=1\r\n"
    "ZKLAMEL_LAYERS_MERGE_CENTER1LAYERRESTS=1\r\n"
    "ZKLAMEL_LAYERS_SPLIT_CENTERRESTS=1\r\n"
    "ZKLAMEL_LAYERS_SPLIT_DUPLICATEUNISONS=1\r\n"
    "ZKLAMEL_LAYERS_SPLIT_SIMPLIFYRESTS=1\r\n"
    "ZKLAMEL_LAYERS_SPLITVOICES_KEEPSTEMDIR=1\r\n"
    "ZKLAMEL_STAVES_MERGE_MODE=0\r\n"
    "ZKLAMEL_STAVES_MERGE_REMOVESOURCE=1\r\n"
    "ZKLAMEL_STAVES_MERGE_LAYER1SOURCE=0\r\n"
    "ZKLAMEL_STAVES_MERGE_DESTINATION=0\r\n"
    "ZKLAMEL_STAVES_MERGE_SORTLAYERS=1\r\n"
    "ZKLAMEL_STAVES_SPLIT_MODE=0\r\n"
    "ZKLAMEL_STAVES_SPLIT_SINGLEUNISONS=1\r\n"
    "ZKLAMEL_STAVES_SPLIT_DIRECTION=0\r\n"
    "ZKLAMEL_STAVES_SPLIT_SIMPLIFICATION=0\r\n"
    "ZKLAMEL_STAVES_FROMLAYER_DIRECTION=0\r\n"
    "ZKLAMEL_STAVES_FROMVOICES_DIRECTION=0\r\n"
    "ZKLAMEL_STAVES_FROMVOICES_SINGLEUNISONS=0\r\n"
    "ZKLAMEL_STAVES_TOLAYER_DESTINATION=0\r\n"
    "ZKLAMEL_STAVES_TOLAYER_SORTORDER=0\r\n"
    "ZKLAMEL_STAVES_FROMVOICE_DIRECTION=0\r\n"
    "ZKLAMEL_STAVES_FROMVOICE_SINGLEUNISONS=0\r\n"
    "ZKLAMEL_STAVES_SWAP_RETAINCLEFS=1\r\n"
    "ZKLAMEL_CHORDLINES_WORKINGLAYERS=15\r\n"
    "ZKLAMEL_KEY_CHORDLINES_PROCESSMODE=0\r\n"
    "ZKLAMEL_KEY_CHORDLINES_PROCESSMODE_NOSINGLE=0\r\n"
    "ZKLAMEL_CHORDLINES_ADD_INTERVAL=1\r\n"
    "ZKLAMEL_CHORDLINES_ADD_REFERENCE=0\r\n"
    "ZKLAMEL_CHORDLINES_DELETE_MODE=0\r\n"
    "ZKLAMEL_CHORDLINES_DELETE_CUSTOMTEXT=1\r\n"
    "ZKLAMEL_CHORDLINES_DROP_MODE=0\r\n"
    "ZKLAMEL_CHORDLINES_DROP_REQUIRE4=1\r\n"
    "ZKLAMEL_CHORDLINES_KEEP_LINE=0\r\n"
    "ZKLAMEL_CHORDLINES_KEEP_CUSTOMTEXT=1\r\n"
    "ZKLAMEL_CHORDLINES_ROTATE_DIRECTION=0\r\n"
    "ZKLAMEL_CHORDLINES_TRANSPOSE_MODE=0\r\n"
    "ZKLAMEL_CHORDLINES_TRANSPOSE_CUSTOMTEXT=1\r\n"
    "ZKLAMEL_CHORDLINES_TRANSPOSE_INTERVAL=6\r\n"
    "ZKLAMEL_CHORDLINES_TRANSPOSE_DIRECTION=0\r\n"
    "ZKLAMEL_CHORDLINES_SPLIT_DIRECTION=0\r\n"
    "ZKLAMEL_PERCLINES_WORKINGLAYERS=15\r\n"
    "ZKLAMEL_PERCLINES_ADD_NOTE=0\r\n"
    "ZKLAMEL_PERCLINES_PROCESSMODE=0\r\n";

// Carries a placement in and out of the file. No dialog is opened for it here, so the placement
// and the two known flags come from the test or from LoadTaskSettings.
class PlacedWindow : public FCResourceWindow {
public:
    PlacedWindow() : FCResourceWindow(20128) {}
};

class TaskSettingsFileTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        TaskSettings.RestoreDefaults();
        folder = MakeFolder("settings");
        // Saving and loading take no path, so the folder registered under 15 is what leads them to
        // the file that Prefs() names. It has to be registered before the first save or load.
        finale.SetFolder(15, WindowsPath(folder));
    }

    // TaskSettings outlives the fixture, so the options a test loaded or set would otherwise still
    // be there for whatever runs next in the same process.
    void TearDown() override {
        TaskSettings.RestoreDefaults();
        FileTest::TearDown();
    }

    std::filesystem::path Prefs() const { return folder / "zkpluginprefs.txt"; }

    std::filesystem::path folder;
};

// No file exists yet, so the save has to create it. The comparison is byte for byte and so fixes
// the key order and the CRLF line ends as well as the defaults.
TEST_F(TaskSettingsFileTest, AFreshSaveWritesEveryKeyInOrderWithItsDefault) {
    PlacedWindow window;
    ASSERT_TRUE(SaveTaskSettings(&window));
    EXPECT_EQ(ReadBytes(Prefs()), FreshFile);
}

// A run that never knew the placement saves -1; loading that must not place the window there.
TEST_F(TaskSettingsFileTest, AnUnknownPlacementStaysUnknownThroughSaveAndLoad) {
    PlacedWindow unplaced;
    ASSERT_TRUE(SaveTaskSettings(&unplaced));
    PlacedWindow window;
    LoadTaskSettings(&window);
    EXPECT_FALSE(window.GetPositionKnown());
    EXPECT_FALSE(window.GetSizeKnown());
}

// -1 stands for unknown in the file but is also a valid coordinate. Here y is -1 beside x -1200,
// width 420 and height 310, and the placement must still load as known, so a single -1 is not
// enough to call it unknown.
TEST_F(TaskSettingsFileTest, AKnownPlacementRoundTripsAlsoLeftOfTheMainMonitor) {
    PlacedWindow placed;
    placed.SetPlacementX(-1200);
    placed.SetPlacementY(-1);
    placed.SetPositionKnown(true);
    placed.SetPlacementWidth(420);
    placed.SetPlacementHeight(310);
    placed.SetSizeKnown(true);
    ASSERT_TRUE(SaveTaskSettings(&placed));

    // A second window is loaded, so the values checked below can only have come through the file.
    PlacedWindow window;
    LoadTaskSettings(&window);
    EXPECT_TRUE(window.GetPositionKnown());
    EXPECT_EQ(window.GetPlacementX(), -1200);
    EXPECT_EQ(window.GetPlacementY(), -1);
    EXPECT_TRUE(window.GetSizeKnown());
    EXPECT_EQ(window.GetPlacementWidth(), 420);
    EXPECT_EQ(window.GetPlacementHeight(), 310);
}

// The placement is taken from all four window keys or not at all. Only the height is missing here,
// yet the position stays unknown too, although both of its keys are present.
TEST_F(TaskSettingsFileTest, WithOneWindowKeyMissingThePlacementStaysUnknown) {
    WriteBytes(Prefs(), "ZKLAMEL_WINDOWX=10\nZKLAMEL_WINDOWY=20\nZKLAMEL_WINDOWWIDTH=300\n");
    PlacedWindow window;
    LoadTaskSettings(&window);
    EXPECT_FALSE(window.GetPositionKnown());
    EXPECT_FALSE(window.GetSizeKnown());
}

// Key names match in any case, as zklamel_task shows. Numbers skip leading blanks and stop at the
// first character that does not fit, so "  12 layers" gives 12. Text without a number gives 0 and
// not the default: "true" turns the respace option off, and "none" makes the interval 0 where the
// default is 1. Custom text keeps its inner blanks.
TEST_F(TaskSettingsFileTest, LoadReadsEachKindOfValueAndKeepsDefaultsOfMissingKeys) {
    WriteBytes(Prefs(),
               "zklamel_task=1003\n"
               "ZKLAMEL_RESPACE_IF_NECESSARY=true\n"
               "ZKLAMEL_LAYERS_COPY_OVERWRITE=1\n"
               "ZKLAMEL_LAYERS_SWAP_LAYERLIST=  12 layers\n"
               "ZKLAMEL_CHORDLINES_DELETE_CUSTOMTEXT=1, 3 , 4\n"
               "ZKLAMEL_CHORDLINES_ADD_INTERVAL=none\n");
    LoadTaskSettings(nullptr);
    EXPECT_EQ(TaskSettings.task, 1003);
    EXPECT_FALSE(TaskSettings.respaceIfNecessary);
    EXPECT_TRUE(TaskSettings.copyOverwrite);
    EXPECT_EQ(TaskSettings.swapLayers, 12);
    EXPECT_STREQ(FCString(TaskSettings.deleteCustomText).GetCString(), "1, 3 , 4");
    EXPECT_EQ(TaskSettings.addInterval, 0);
    // This key and the next are not in the file, so they show the defaults 6 and 15 surviving a
    // load.
    EXPECT_EQ(TaskSettings.transposeInterval, 6);
    EXPECT_EQ(TaskSettings.chordLinesLayers, 15);
}

// A value out of range ends at the nearest limit and does not wrap: 99999999999 becomes
// 2147483647. The long negative number does not fit 64 bits either, so parsing into a wider
// integer first would not be enough. Both limits themselves load unchanged.
TEST_F(TaskSettingsFileTest, IntegersBeyond32BitsAreClamped) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    for (const Case& c :
         {Case{"99999999999", std::numeric_limits<std::int32_t>::max()},
          Case{"-99999999999999999999999", std::numeric_limits<std::int32_t>::min()},
          Case{"2147483647", 2147483647},
          Case{"-2147483648", std::numeric_limits<std::int32_t>::min()}, Case{"+7x", 7},
          Case{"-", 0}}) {
        WriteBytes(Prefs(), std::string("ZKLAMEL_TASK=") + c.text + "\n");
        // 1 is not among the expected values, so a load that left the field alone fails every
        // case. With the default 0 the "-" case would pass unread.
        TaskSettings.task = 1;
        LoadTaskSettings(nullptr);
        EXPECT_EQ(TaskSettings.task, c.value) << c.text;
    }
}

// Two spellings of one option: the later key wins on load, and both are saved alike.
TEST_F(TaskSettingsFileTest, PairedKeysLoadTheLaterAndSaveBothFromOneValue) {
    // Later means later in load order, not in the file. FROMVOICES_DIRECTION=2 stands below
    // FROMVOICE_DIRECTION=1 here, yet 1 wins because FROMVOICE_DIRECTION is loaded after it.
    WriteBytes(Prefs(),
               "ZKLAMEL_STAVES_FROMVOICE_DIRECTION=1\n"
               "ZKLAMEL_STAVES_FROMVOICES_DIRECTION=2\n"
               "ZKLAMEL_STAVES_FROMVOICES_SINGLEUNISONS=1\n"
               "ZKLAMEL_STAVES_FROMVOICE_SINGLEUNISONS=0\n");
    LoadTaskSettings(nullptr);
    EXPECT_EQ(TaskSettings.stavesFromVoicesDirection, 1);
    EXPECT_FALSE(TaskSettings.stavesFromVoicesSingleUnisons);
    ASSERT_TRUE(SaveTaskSettings(nullptr));
    std::string saved = ReadBytes(Prefs());
    // Position 0 shows that the key kept its place at the top of the file. The other three only
    // have to be present with the shared value, so the 2 has become 1.
    EXPECT_EQ(saved.find("ZKLAMEL_STAVES_FROMVOICE_DIRECTION=1\r\n"), 0u);
    EXPECT_NE(saved.find("ZKLAMEL_STAVES_FROMVOICES_DIRECTION=1\r\n"), std::string::npos);
    EXPECT_NE(saved.find("ZKLAMEL_STAVES_FROMVOICES_SINGLEUNISONS=0\r\n"), std::string::npos);
    EXPECT_NE(saved.find("ZKLAMEL_STAVES_FROMVOICE_SINGLEUNISONS=0\r\n"), std::string::npos);
}

TEST_F(TaskSettingsFileTest, OtherPluginsKeysKeepTheirPlaceAndOrder) {
    WriteBytes(Prefs(),
               "ZKOTHER_FIRST=a\r\n"
               "zklamel_task=1003\r\n"
               "ZKOTHER_SECOND=b=c\r\n"
               "ZKLAMEL_LAYERS_COPY_SOURCE=3\r\n"
               "ZKOTHER_THIRD=\r\n");
    // Without this load the save would write the default 1 over the 3 of
    // ZKLAMEL_LAYERS_COPY_SOURCE, since a save takes its values from TaskSettings and not from the
    // file.
    LoadTaskSettings(nullptr);
    TaskSettings.task = 1009;
    ASSERT_TRUE(SaveTaskSettings(nullptr));
    // Keys already there stay where they were; ours that were missing follow in order.
    std::string ours = FreshFile;
    // These two keys were in the file already and are updated in place, one even keeping its
    // lower-case spelling, so they must not appear a second time in the block added at the end.
    for (std::string line : {"ZKLAMEL_TASK=0\r\n", "ZKLAMEL_LAYERS_COPY_SOURCE=1\r\n"}) {
        ours.erase(ours.find(line), line.size());
    }
    EXPECT_EQ(ReadBytes(Prefs()),
              "ZKOTHER_FIRST=a\r\n"
              "zklamel_task=1009\r\n"
              "ZKOTHER_SECOND=b=c\r\n"
              "ZKLAMEL_LAYERS_COPY_SOURCE=3\r\n"
              "ZKOTHER_THIRD=\r\n" +
                  ours);
}

// Nothing in it reads as a setting, so a rewrite would leave our keys only.
TEST_F(TaskSettingsFileTest, AFileWithoutOneReadableSettingIsNotRewritten) {
    // The length is given because the text holds null bytes, at which a plain C string would end.
    // The literal is split after \x7F because the E that follows would be read as another hex
    // digit.
    std::string junk(
        "\x7F"
        "ELF\x01\x01\x01\0\0\0garbage without settings\n\xFF\xFE",
        37);
    WriteBytes(Prefs(), junk);
    EXPECT_FALSE(SaveTaskSettings(nullptr));
    EXPECT_EQ(ReadBytes(Prefs()), junk);
    // A refused save must not leave a second file behind, such as a half-written one.
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"zkpluginprefs.txt"});
}

TEST_F(TaskSettingsFileTest, AFileThatCannotBeReadIsNotRewritten) {
    WriteBytes(Prefs(), "OTHERPLUGIN_KEY=1\n");
    // Write permission remains, so the file could still be overwritten. The refusal has to come
    // from the failed read.
    std::filesystem::permissions(Prefs(), std::filesystem::perms::owner_write);
    EXPECT_FALSE(SaveTaskSettings(nullptr));
    // The test itself needs read permission again to compare the bytes.
    std::filesystem::permissions(Prefs(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadBytes(Prefs()), "OTHERPLUGIN_KEY=1\n");
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"zkpluginprefs.txt"});
}

// Blank lines hold nothing that could be lost, so unlike a file of junk they do not stop the save.
// They are not kept either: the result equals a fresh file.
TEST_F(TaskSettingsFileTest, ABlankFileIsRewrittenWithOurKeys) {
    WriteBytes(Prefs(), "\r\n  \r\n");
    ASSERT_TRUE(SaveTaskSettings(nullptr));
    EXPECT_EQ(ReadBytes(Prefs()), FreshFile);
}

}  // namespace
