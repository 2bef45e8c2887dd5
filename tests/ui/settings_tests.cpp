/*
 * These tests cover key and value pairs in memory and their way to and from two text files in a
 * settings folder that the host names. Parsing, finding and setting are checked on FCSettingsPairs
 * alone, then saving and reading are checked against the exact bytes on disk. Saving replaces the
 * whole preferences file, so a caller who wants to keep existing keys has to read them first and
 * set them again. The failure cases check that a save which does not succeed leaves the folder as
 * it was.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/casenames.h"
#include "tests/support/filefixture.h"
#include "ui/settings.h"

namespace {

using ::PrintTo;
using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Copies the pairs into plain strings, keeping order, duplicates and spelling, so that one
// comparison covers them all.
Pairs Contents(const FCSettingsPairs& pairs) {
    Pairs contents;
    for (int index = 0; index < pairs.GetCount(); ++index) {
        const FCSettingsPair* pair = pairs.GetItemAt(index);
        contents.emplace_back(Units(pair->GetKey()), Units(pair->GetValue()));
    }
    return contents;
}

// The list of lines is gone when this returns, so the parsed pairs must not refer to it.
std::unique_ptr<FCSettingsPairs> ParseLines(const std::vector<std::u16string>& lines) {
    FCStrings list;
    for (const std::u16string& line : lines) list.Add(new FCString(Text(line)));
    return std::unique_ptr<FCSettingsPairs>(FCSettingsPairs::Parse(&list));
}

// Both strings end with this call, so the collection has to keep copies of its own.
void Set(FCSettingsPairs& pairs, const std::u16string& key, const std::u16string& value) {
    FCString keyText = Text(key);
    FCString valueText = Text(value);
    pairs.Set(&keyText, &valueText);
}

// The result points into the collection. It is not the caller's to delete and is good only as long
// as the collection is.
const FCSettingsPair* Find(const FCSettingsPairs& pairs, const std::u16string& key) {
    FCString keyText = Text(key);
    return pairs.Find(&keyText);
}

// What the plug-in reads back from "zkpluginprefs.txt", or nothing when it cannot open it.
std::optional<Pairs> ReadPrefs() {
    // The argument true picks the preferences file and false the options file. A stream comes back
    // even when there is no folder, and the trouble shows only when it is opened.
    std::unique_ptr<FCTextFileStream> prefs(OpenSettingsFile(true));
    if (!prefs->OpenForReading()) return std::nullopt;
    std::unique_ptr<FCStrings> lines(prefs->ReadAllLines());
    std::unique_ptr<FCSettingsPairs> pairs(FCSettingsPairs::Parse(lines.get()));
    return Contents(*pairs);
}

// ReadOption gives the caller a pair to delete, or null when the key is not found or the file
// cannot be read. Both cases become an empty optional.
std::optional<std::u16string> Option(const std::u16string& key) {
    FCString keyText = Text(key);
    std::unique_ptr<FCSettingsPair> pair(ReadOption(&keyText));
    if (pair == nullptr) return std::nullopt;
    return Units(pair->GetValue());
}

// An empty pairs member means that the line must be skipped.
struct ParseCase {
    const char* name;
    std::u16string line;
    Pairs pairs;
};

class ParseLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseLineTest, LineGivesItsPair) {
    EXPECT_EQ(Contents(*ParseLines({GetParam().line})), GetParam().pairs);
}

// Nothing before the equals sign drops the line, while nothing after it keeps the key with an
// empty value. In "KEY=A=B" only the first sign separates, so the value is "A=B".
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseLineTest,
    ::testing::Values(
        ParseCase{"KeyAndValue", u"KEY=VALUE", {{u"KEY", u"VALUE"}}},
        ParseCase{"BlanksAroundBoth", u"  KEY =  VALUE  ", {{u"KEY", u"VALUE"}}},
        ParseCase{"TabsAroundBoth", u"\tKEY\t=\tVALUE\t", {{u"KEY", u"VALUE"}}},
        ParseCase{"BlanksInsideKept", u"A KEY=A VALUE", {{u"A KEY", u"A VALUE"}}},
        ParseCase{"SplitsAtTheFirstEqualsSign", u"KEY=A=B", {{u"KEY", u"A=B"}}},
        ParseCase{"EmptyValue", u"KEY=", {{u"KEY", u""}}},
        ParseCase{"LeadingEqualsSign", u"=VALUE", {}}, ParseCase{"NoEqualsSign", u"KEY VALUE", {}},
        ParseCase{"EmptyLine", u"", {}}, ParseCase{"BlanksOnly", u"  \t ", {}},
        ParseCase{"EightBitText", u"CL\u00C9=\u00E9t\u00E9", {{u"CL\u00C9", u"\u00E9t\u00E9"}}}),
    CaseName());

TEST(SettingsPairsTest, ParseKeepsFileOrderAndDuplicates) {
    // Five lines give three pairs: the empty line and "junk" have no equals sign, while "B" and
    // "b" both stay although a search treats them as the same key.
    auto pairs = ParseLines({u"B=2", u"", u"junk", u"A=1", u"b=3"});
    EXPECT_EQ(Contents(*pairs), (Pairs{{u"B", u"2"}, {u"A", u"1"}, {u"b", u"3"}}));
}

TEST(SettingsPairsTest, PairTrimsAndTakesNullAsEmpty) {
    // Line ends are trimmed as well as blanks and tabs.
    FCString key(" \tKEY\r\n");
    FCString value("\r\n value \t");
    FCSettingsPair pair(&key, &value);
    EXPECT_EQ(Units(pair.GetKey()), u"KEY");
    EXPECT_EQ(Units(pair.GetValue()), u"value");
    FCSettingsPair empty(nullptr, nullptr);
    EXPECT_EQ(Units(empty.GetKey()), u"");
    EXPECT_EQ(Units(empty.GetValue()), u"");
}

TEST(SettingsPairsTest, FindMatchesAsciiLettersOfEitherCaseAndTakesTheFirst) {
    auto pairs = ParseLines({u"Other=0", u"ZKLAMEL_TASK=1", u"zklamel_task=2", u"CL\u00C9=3"});
    ASSERT_NE(Find(*pairs, u"zklamel_task"), nullptr);
    EXPECT_EQ(Units(Find(*pairs, u"zklamel_task")->GetValue()), u"1");
    EXPECT_EQ(Units(Find(*pairs, u"ZkLamel_Task")->GetValue()), u"1");
    // The whole key has to match: neither a key that is one letter short nor one with a trailing
    // blank finds anything. The blank shows that Find does not trim the key it is given, unlike
    // the constructor of a pair.
    EXPECT_EQ(Find(*pairs, u"ZKLAMEL_TAS"), nullptr);
    EXPECT_EQ(Find(*pairs, u"ZKLAMEL_TASK "), nullptr);
    // Only a to z change case: a capital E with acute is not the small one.
    EXPECT_NE(Find(*pairs, u"cl\u00C9"), nullptr);
    EXPECT_EQ(Find(*pairs, u"cl\u00E9"), nullptr);
    EXPECT_EQ(pairs->Find(nullptr), nullptr);
}

TEST(SettingsPairsTest, SetReplacesTheFirstMatchOrAppends) {
    auto pairs = ParseLines({u"A=1", u"KEY=old", u"key=second"});
    // "Key" matches the stored "KEY", whose spelling is kept. Its value is trimmed to "new", and
    // the later duplicate "key" is left alone.
    Set(*pairs, u"Key", u" new ");
    Set(*pairs, u"NEW", u"appended");
    EXPECT_EQ(Contents(*pairs),
              (Pairs{{u"A", u"1"}, {u"KEY", u"new"}, {u"key", u"second"}, {u"NEW", u"appended"}}));
    FCString key("A");
    // A null value empties the pair instead of removing it, and the returned pointer is the
    // collection's own element.
    FCSettingsPair* pair = pairs->Set(&key, nullptr);
    EXPECT_EQ(pair, pairs->GetItemAt(0));
    EXPECT_EQ(Units(pair->GetValue()), u"");
}

class SettingsFileTest : public FileTest {
protected:
    // Registers the folder under kind 15 only, the kind that the host cases below pair with
    // versions from 0x10000000 on.
    std::filesystem::path UseSettingsFolder(const std::string& name) {
        std::filesystem::path folder = MakeFolder(name);
        finale.SetFolder(15, WindowsPath(folder));
        return folder;
    }
};

// Pairs a host version with the path kind under which the settings folder must be looked up.
struct HostCase {
    const char* name;
    std::uint32_t hostVersion;
    std::int32_t pathKind;
};

class SettingsFolderTest : public SettingsFileTest,
                           public ::testing::WithParamInterface<HostCase> {};

// The other path kind names a decoy, so a file found there would be in the wrong folder.
TEST_P(SettingsFolderTest, PairsRoundTripThroughTheHostsSettingsFolder) {
    const HostCase& host = GetParam();
    UseHostVersion(host.hostVersion);
    std::filesystem::path folder = MakeFolder("settings");
    std::filesystem::path decoy = MakeFolder("decoy");
    finale.SetFolder(host.pathKind, WindowsPath(folder));
    finale.SetFolder(host.pathKind == 15 ? 7 : 15, WindowsPath(decoy));

    FCSettingsPairs pairs;
    Set(pairs, u"ZKLAMEL_TASK", u"1001");
    // The value contains an equals sign, which survives the round trip because reading splits at
    // the first one only.
    Set(pairs, u"OTHER_KEY", u"a=b");
    ASSERT_TRUE(pairs.SaveToPrefs());

    // Every line ends with a carriage return and a line feed, the last one included.
    EXPECT_EQ(ReadBytes(folder / "zkpluginprefs.txt"), "ZKLAMEL_TASK=1001\r\nOTHER_KEY=a=b\r\n");
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"zkpluginprefs.txt"});
    EXPECT_TRUE(FileNames(decoy).empty());
    EXPECT_EQ(ReadPrefs(), Contents(pairs));

    // Both folders get an options file, so the value that comes back tells which of them was read.
    WriteBytes(folder / "zkpluginoptions.txt", "ZKLAMELLO_WINDOWSHADE=1\r\n");
    WriteBytes(decoy / "zkpluginoptions.txt", "ZKLAMELLO_WINDOWSHADE=decoy\r\n");
    EXPECT_EQ(Option(u"ZKLAMELLO_WINDOWSHADE"), u"1");
}

// The change lies between 0x0F000000, which uses kind 7, and 0x10000000, which uses kind 15.
INSTANTIATE_TEST_SUITE_P(HostVersions, SettingsFolderTest,
                         ::testing::Values(HostCase{"EightBitBeforeSettingsKind", 0x0F000000, 7},
                                           HostCase{"EightBitSettingsKind", 0x10000000, 15},
                                           HostCase{"UTF16", 0x11000000, 15},
                                           HostCase{"Newest", 0x12050000, 15}),
                         CaseName());

// Cut to the low bytes, this name would be "\x1D>BK" and the files would be looked for there.
TEST_F(SettingsFileTest, FolderNameBeyondLatin1IsKeptWhole) {
    std::filesystem::path folder =
        UseSettingsFolder("\xD0\x9D\xD0\xBE\xD1\x82\xD1\x8B \xE2\x99\xAA");
    WriteBytes(folder / "zkpluginoptions.txt", "ZKLAMELLO_MACROFRIENDLYMODE=1\r\n");
    EXPECT_EQ(Option(u"ZKLAMELLO_MACROFRIENDLYMODE"), u"1");

    FCSettingsPairs pairs;
    Set(pairs, u"ZKLAMEL_TASK", u"2001");
    ASSERT_TRUE(pairs.SaveToPrefs());
    EXPECT_EQ(ReadBytes(folder / "zkpluginprefs.txt"), "ZKLAMEL_TASK=2001\r\n");
    // A second entry here would mean that a folder or file had been made under some other name.
    EXPECT_EQ(FileNames(Root()).size(), 1u);
}

// The separating backslash alone would put both files in the root of the drive.
TEST_F(SettingsFileTest, WithoutAFolderNothingIsReadOrWritten) {
    // Besides the two settings files, this names the temporary file in which a save puts its
    // content first.
    RootFilesWatch root(
        {"/zkpluginprefs.txt", "/zkpluginoptions.txt", "/zkpluginprefs.zklamello.tmp"});
    // A folder is known to the host, but under a kind that is not used for settings, so it must
    // not serve as a fallback.
    finale.SetFolder(14, WindowsPath(MakeFolder("program")));

    FCSettingsPairs pairs;
    Set(pairs, u"ZKLAMEL_TASK", u"1");
    EXPECT_FALSE(pairs.SaveToPrefs());
    EXPECT_EQ(ReadPrefs(), std::nullopt);
    EXPECT_EQ(Option(u"ZKLAMELLO_WINDOWSHADE"), std::nullopt);
    std::unique_ptr<FCTextFileStream> options(OpenSettingsFile(false));
    EXPECT_FALSE(options->OpenForWriting());

    EXPECT_TRUE(FileNames(Root() / "program").empty());
}

TEST_F(SettingsFileTest, SaveRewritesTheWholeFileKeepingOtherPluginsKeysInPlace) {
    std::filesystem::path folder = UseSettingsFolder("prefs");
    WriteBytes(folder / "zkpluginprefs.txt",
               "ZKOTHER_SIZE=12\r\n"
               "zklamel_task=1001\r\n"
               "a line of no setting\r\n"
               "\r\n"
               "ZKOTHER_NAME = Zo\xEB \r\n"
               "ZKLAMEL_TASK=9999\r\n");

    // Reading gives four pairs, because the line without an equals sign and the empty one are
    // skipped. Those two lines are therefore missing from the saved file.
    std::optional<Pairs> read = ReadPrefs();
    ASSERT_TRUE(read.has_value());
    FCSettingsPairs pairs;
    // Setting the pairs one by one folds duplicates: ZKLAMEL_TASK=9999 finds the earlier
    // "zklamel_task" and replaces its 1001. The 3002 below then lands in that same pair, which
    // keeps its place and spelling.
    for (const auto& [key, value] : *read) Set(pairs, key, value);
    Set(pairs, u"ZKLAMEL_TASK", u"3002");
    Set(pairs, u"ZKLAMEL_WINDOWX", u"-1");
    ASSERT_TRUE(pairs.SaveToPrefs());

    EXPECT_EQ(ReadBytes(folder / "zkpluginprefs.txt"),
              "ZKOTHER_SIZE=12\r\n"
              "zklamel_task=3002\r\n"
              "ZKOTHER_NAME=Zo\xEB\r\n"
              "ZKLAMEL_WINDOWX=-1\r\n");

    // Saving does not merge with the file. Keys that are missing from this collection disappear
    // from it.
    FCSettingsPairs fewer;
    Set(fewer, u"ZKLAMEL_TASK", u"1");
    ASSERT_TRUE(fewer.SaveToPrefs());
    EXPECT_EQ(ReadBytes(folder / "zkpluginprefs.txt"), "ZKLAMEL_TASK=1\r\n");
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"zkpluginprefs.txt"});
}

TEST_F(SettingsFileTest, BytesFrom0x80To0xFFSurviveASave) {
    std::filesystem::path folder = UseSettingsFolder("bytes");
    std::u16string high;
    std::string highBytes;
    // The counter is wider than a byte, so it can pass 0xFF and end the loop.
    for (char16_t unit = 0x80; unit <= 0xFF; ++unit) {
        high.push_back(unit);
        highBytes.push_back(static_cast<char>(unit));
    }
    FCSettingsPairs pairs;
    Set(pairs, u"HIGH", high);
    // U+0141 does not fit in a byte and is written as its low byte 0x41, the letter A, so it comes
    // back changed. U+00E9 fits and survives.
    Set(pairs, u"WIDE", u"\u0141\u00E9");
    ASSERT_TRUE(pairs.SaveToPrefs());

    EXPECT_EQ(ReadBytes(folder / "zkpluginprefs.txt"), "HIGH=" + highBytes + "\r\nWIDE=A\xE9\r\n");
    EXPECT_EQ(ReadPrefs(), (Pairs{{u"HIGH", high}, {u"WIDE", u"A\u00E9"}}));
}

TEST_F(SettingsFileTest, OptionIsACopyFromTheOptionsFileOnly) {
    std::filesystem::path folder = UseSettingsFolder("options");
    WriteBytes(folder / "zkpluginprefs.txt", "ZKLAMELLO_WINDOWSHADE=from prefs\r\n");
    EXPECT_EQ(Option(u"ZKLAMELLO_WINDOWSHADE"), std::nullopt);

    // The second line is the first match regardless of case. It yields the key as the file spells
    // it and the trimmed value "1", and the later 0 is ignored. The last line has no line end but
    // must still be read.
    WriteBytes(folder / "zkpluginoptions.txt",
               "ZKOTHER=1\r\nzklamello_windowshade = 1 \r\nZKLAMELLO_WINDOWSHADE=0\r\nlast=x");
    FCString key("ZKLAMELLO_WINDOWSHADE");
    std::unique_ptr<FCSettingsPair> option(ReadOption(&key));
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(Units(option->GetKey()), u"zklamello_windowshade");
    EXPECT_EQ(Units(option->GetValue()), u"1");
    EXPECT_EQ(Option(u"LAST"), u"x");
    EXPECT_EQ(Option(u"ZKLAMELLO_MACROFRIENDLYMODE"), std::nullopt);
    // Reading an option must leave the file's bytes untouched.
    EXPECT_EQ(ReadBytes(folder / "zkpluginoptions.txt"),
              "ZKOTHER=1\r\nzklamello_windowshade = 1 \r\nZKLAMELLO_WINDOWSHADE=0\r\nlast=x");
}

// Files may grow only to a limit, so the save fails part way, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit
        // returns an error instead, so this has to come before the limit is set.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // A copy would restore the old limit and handler a second time, possibly while another limit
    // is in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Undoes the constructor in reverse order, so that the default signal action is never in force
    // together with the low limit.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

constexpr char OldPrefs[] = "ZKOTHER_SIZE=12\r\nZKLAMEL_TASK=1001\r\n";

// Fills the collection with more bytes than OldPrefs holds and returns it, so that the caller can
// save in the same expression.
FCSettingsPairs& LongerPairs(FCSettingsPairs& pairs) {
    Set(pairs, u"ZKOTHER_SIZE", u"12");
    Set(pairs, u"ZKLAMEL_TASK", u"1002");
    Set(pairs, u"ZKLAMEL_A_KEY_LONG_ENOUGH_TO_PASS_THE_LIMIT", u"1");
    return pairs;
}

TEST_F(SettingsFileTest, SaveThatFailsPartWayLeavesTheOldFile) {
    std::filesystem::path folder = UseSettingsFolder("full");
    WriteBytes(folder / "zkpluginprefs.txt", OldPrefs);
    FCSettingsPairs pairs;
    bool saved;
    {
        // The limit is 37 bytes, the 36 of OldPrefs and its terminating zero. The new content
        // needs 17 + 19 + 47 = 83, so writing starts but cannot finish. The limit applies to every
        // file the process writes, so the block lifts it before any result is reported.
        FileSizeLimit limit(sizeof OldPrefs);
        saved = LongerPairs(pairs).SaveToPrefs();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(folder / "zkpluginprefs.txt"), OldPrefs);
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"zkpluginprefs.txt"});
}

TEST_F(SettingsFileTest, SaveIntoAnUnwritableFolderLeavesTheOldFile) {
    std::filesystem::path folder = UseSettingsFolder("locked");
    WriteBytes(folder / "zkpluginprefs.txt", OldPrefs);
    // Without write permission no file can be created or renamed in the folder, while listing it
    // and reading the old file still work.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    // A privileged process may write despite the permissions. The save would then succeed, so the
    // test is skipped.
    if (std::FILE* probe = std::fopen((folder / "probe").c_str(), "w")) {
        std::fclose(probe);
        GTEST_SKIP() << "this process may write into any folder";
    }
    FCSettingsPairs pairs;
    EXPECT_FALSE(LongerPairs(pairs).SaveToPrefs());
    EXPECT_EQ(ReadBytes(folder / "zkpluginprefs.txt"), OldPrefs);
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"zkpluginprefs.txt"});
}

// The new content is written but cannot take the old name: the written copy is removed again.
TEST_F(SettingsFileTest, SaveThatCannotReplaceTheFileLeavesNoCopyBehind) {
    std::filesystem::path folder = UseSettingsFolder("taken");
    // A directory takes the preferences file's name. A file cannot be renamed over a directory, so
    // the save fails only at its last step.
    MakeFolder("taken/zkpluginprefs.txt");
    FCSettingsPairs pairs;
    EXPECT_FALSE(LongerPairs(pairs).SaveToPrefs());
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"zkpluginprefs.txt"});
    EXPECT_TRUE(std::filesystem::is_directory(folder / "zkpluginprefs.txt"));
}

}  // namespace
