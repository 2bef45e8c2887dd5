/*
 * Checks FCTextFileStream against real files in a temporary folder. Reading tests put raw bytes on
 * disk and compare the lines the stream returns; writing tests send lines through the stream,
 * close it and then compare the raw bytes, so line break translation shows. The last suite passes
 * the folder as a host buffer instead of text, in the form that belongs to the host version set
 * just before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/casenames.h"
#include "tests/support/filefixture.h"
#include "core/textfiles.h"

namespace {

using ::PrintTo;

// An empty line comes back as a non-null empty string, so only the end of the text, where ReadLine
// returns null, ends the loop.
std::vector<std::u16string> ReadEveryLine(FCTextFileStream& stream) {
    std::vector<std::u16string> lines;
    while (FCString* line = stream.ReadLine()) {
        lines.push_back(Units(line));
        // ReadLine hands over ownership of each string, so it is freed once its units are stored.
        delete line;
    }
    return lines;
}

// The list stays with the caller and must not be null.
std::vector<std::u16string> Items(const FCStrings* list) {
    std::vector<std::u16string> items;
    for (int index = 0; index < list->GetCount(); ++index) {
        items.push_back(Units(list->GetItemAt(index)));
    }
    return items;
}

class TextFileTest : public FileTest {
protected:
    // A stream over a file in the temporary folder, the folder given as 8-bit text.
    std::unique_ptr<FCTextFileStream> Stream(const char* fileName) const {
        // The stream is still closed here; each test opens it for reading or writing itself.
        return std::make_unique<FCTextFileStream>(Root().c_str(), fileName);
    }
};

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> lines;
};

class ReadLineTest : public TextFileTest, public ::testing::WithParamInterface<LineCase> {};

// The bytes on disk are what Windows would have written; text mode hands CR LF over as one LF.
TEST_P(ReadLineTest, LineBreaksEndLinesAndAreNotKept) {
    const LineCase& line = GetParam();
    WriteBytes(Root() / "lines.txt", line.bytes);

    // Two streams read the same file, one line by line and one in a single call, and must split it
    // alike.
    auto byLine = Stream("lines.txt");
    ASSERT_TRUE(byLine->OpenForReading());
    EXPECT_EQ(ReadEveryLine(*byLine), line.lines);
    // Reading past the end gives null again, not an empty line.
    EXPECT_EQ(byLine->ReadLine(), nullptr);

    auto whole = Stream("lines.txt");
    ASSERT_TRUE(whole->OpenForReading());
    std::unique_ptr<FCStrings> all(whole->ReadAllLines());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(Items(all.get()), line.lines);
}

// In "a\r\r\nb" only the second CR belongs to a pair, so the stream sees a, CR, LF, b. Each of the
// two ends a line, which gives "a", "" and "b". The Control-Z literal is split because a "c"
// directly after \x1A would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Breaks, ReadLineTest,
    ::testing::Values(LineCase{"LineFeeds", "a\nb\n", {u"a", u"b"}},
                      LineCase{"CarriageReturnLineFeeds", "a\r\nb\r\n", {u"a", u"b"}},
                      LineCase{"LoneCarriageReturns", "a\rb\r", {u"a", u"b"}},
                      LineCase{"EmptyLineBetweenLineFeeds", "a\n\nb\n", {u"a", u"", u"b"}},
                      LineCase{"EmptyLineBetweenPairs", "a\r\n\r\nb\r\n", {u"a", u"", u"b"}},
                      LineCase{"CarriageReturnBeforeAPair", "a\r\r\nb", {u"a", u"", u"b"}},
                      LineCase{"LastLineWithoutABreak", "a\r\nlast", {u"a", u"last"}},
                      LineCase{"OnlyABreak", "\r\n", {u""}}, LineCase{"EmptyFile", "", {}},
                      LineCase{"BlanksAreKept", " a \t\r\n", {u" a \t"}},
                      LineCase{"ControlZEndsTheText",
                               "a\r\nb\x1A"
                               "c\r\n",
                               {u"a", u"b"}}),
    CaseName());

TEST_F(TextFileTest, WrittenLinesEndInCarriageReturnLineFeedOnDisk) {
    auto stream = Stream("out.txt");
    ASSERT_TRUE(stream->OpenForWriting());
    FCString first("KEY=VALUE");
    FCString empty;
    EXPECT_TRUE(stream->WriteLine(&first));
    // An empty string still writes its break, so the file ends in two CR LF pairs.
    EXPECT_TRUE(stream->WriteLine(&empty));
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(ReadBytes(Root() / "out.txt"), "KEY=VALUE\r\n\r\n");
}

TEST_F(TextFileTest, ContentsAreOneByteForEachUnit) {
    std::u16string high;
    for (char16_t unit = 0x80; unit <= 0xFF; ++unit) high.push_back(unit);
    // Beyond 8 bits only the low byte is kept; a low byte 0 must not cut the line short.
    FCString line = Text(high + u"\u0141\u0100!");

    auto writer = Stream("bytes.txt");
    ASSERT_TRUE(writer->OpenForWriting());
    EXPECT_TRUE(writer->WriteLine(&line));
    FCString next("next");
    EXPECT_TRUE(writer->WriteLine(&next));
    EXPECT_TRUE(writer->Close());

    std::string expected;
    // The counter is an int because an 8-bit one could never pass 0xFF and end the loop.
    for (int byte = 0x80; byte <= 0xFF; ++byte) expected.push_back(static_cast<char>(byte));
    // The length is given because the text holds a 0: 3 bytes, CR LF, 4 bytes, CR LF make 11.
    expected += std::string("A\0!\r\nnext\r\n", 11);
    EXPECT_EQ(ReadBytes(Root() / "bytes.txt"), expected);

    // The first 0x80 expected bytes are the high ones; read back, each must become the unit of the
    // same value.
    WriteBytes(Root() / "high.txt", expected.substr(0, 0x80) + "\r\n");
    auto reader = Stream("high.txt");
    ASSERT_TRUE(reader->OpenForReading());
    EXPECT_EQ(ReadEveryLine(*reader), std::vector<std::u16string>{high});
}

TEST_F(TextFileTest, WritingEmptiesTheFileFirst) {
    // The old text is longer than the new one, so a file that was not emptied would keep a tail.
    WriteBytes(Root() / "old.txt", "a longer old content\r\n");
    auto stream = Stream("old.txt");
    ASSERT_TRUE(stream->OpenForWriting());
    FCString line("new");
    EXPECT_TRUE(stream->WriteLine(&line));
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(ReadBytes(Root() / "old.txt"), "new\r\n");
}

TEST_F(TextFileTest, FolderWithOrWithoutFinalBackslashNamesTheSameFile) {
    WriteBytes(Root() / "same.txt", "found\n");
    std::string folder = Root().string();
    // The stream gets the folder in Windows form, whichever separator the path's text uses.
    std::replace(folder.begin(), folder.end(), '/', '\\');
    for (const std::string& given : {folder, folder + "\\"}) {
        FCTextFileStream stream(given.c_str(), "same.txt");
        FCString path;
        // The full path is available before the stream is opened.
        ASSERT_TRUE(stream.GetFullPath(&path));
        EXPECT_EQ(Units(&path), WindowsPath(Root() / "same.txt")) << given;
        ASSERT_TRUE(stream.OpenForReading()) << given;
        EXPECT_EQ(ReadEveryLine(stream), std::vector<std::u16string>{u"found"});
    }
}

// Without a folder the file name alone would name a file in the current folder or, with the
// separating backslash, in the root of the drive.
TEST_F(TextFileTest, NoFolderMeansNoFile) {
    std::filesystem::path workingFolder = std::filesystem::current_path();
    // With the working folder moved here, a stream that fell back to the bare file name would find
    // here.txt.
    std::filesystem::current_path(Root());
    WriteBytes(Root() / "here.txt", "must not be read\n");
    RootFilesWatch root({"/here.txt"});

    FCTextFileStream fromText("", "here.txt");
    FCTextFileStream fromBuffer(FolderBuffer{}, "here.txt");
    for (FCTextFileStream* stream : {&fromText, &fromBuffer}) {
        // Preset, so that a failed call can be seen to leave its argument alone.
        FCString path("untouched");
        EXPECT_FALSE(stream->GetFullPath(&path));
        EXPECT_EQ(Units(&path), u"untouched");
        EXPECT_FALSE(stream->OpenForReading());
        EXPECT_EQ(stream->ReadLine(), nullptr);
        EXPECT_FALSE(stream->OpenForWriting());
    }
    // The working folder belongs to the whole process and must be put back; a failed EXPECT above
    // does not leave the test, so this line is still reached.
    std::filesystem::current_path(workingFolder);
    EXPECT_EQ(ReadBytes(Root() / "here.txt"), "must not be read\n");
}

TEST_F(TextFileTest, ClosedStreamReadsAndWritesNothing) {
    WriteBytes(Root() / "closed.txt", "line\n");
    auto stream = Stream("closed.txt");
    FCString line("text");
    EXPECT_EQ(stream->ReadLine(), nullptr);
    EXPECT_EQ(stream->ReadAllLines(), nullptr);
    EXPECT_FALSE(stream->WriteLine(&line));
    EXPECT_TRUE(stream->Close());

    ASSERT_TRUE(stream->OpenForReading());
    EXPECT_TRUE(stream->Close());
    // The file still holds an unread line, so null comes from the closed state and not from the
    // end of the text.
    EXPECT_EQ(stream->ReadLine(), nullptr);
    EXPECT_EQ(ReadBytes(Root() / "closed.txt"), "line\n");
}

TEST_F(TextFileTest, MissingFileOrFolderDoesNotOpenForReading) {
    // A folder that bears the requested file name must not pass for a file.
    MakeFolder("folder.txt");
    EXPECT_FALSE(Stream("missing.txt")->OpenForReading());
    EXPECT_FALSE(Stream("folder.txt")->OpenForReading());
    FCTextFileStream elsewhere((Root() / "no such folder").c_str(), "file.txt");
    // Opening for writing creates a file, but not the folder it would lie in.
    EXPECT_FALSE(elsewhere.OpenForWriting());
}

struct BufferCase {
    const char* name;
    std::uint32_t hostVersion;
};

class FolderBufferTest : public TextFileTest, public ::testing::WithParamInterface<BufferCase> {
protected:
    // The folder as FX_GetFinalePath fills the buffer for this host version.
    FolderBuffer BufferOf(const std::u16string& folder) const {
        // The buffer starts zeroed, so the text is terminated without a further write.
        FolderBuffer buffer{};
        if (GetParam().hostVersion < 0x11000000) {
            for (std::size_t index = 0; index < folder.size(); ++index) {
                // Only the low byte is stored, so in this form the folder may hold no unit above
                // 0xFF.
                buffer[index] = static_cast<std::uint8_t>(folder[index]);
            }
        } else {
            for (std::size_t index = 0; index < folder.size(); ++index) {
                // Low byte first: "C", 0x43, becomes 0x43 0x00.
                buffer[2 * index] = static_cast<std::uint8_t>(folder[index] & 0xFF);
                buffer[2 * index + 1] = static_cast<std::uint8_t>(folder[index] >> 8);
            }
        }
        return buffer;
    }
};

TEST_P(FolderBufferTest, HostBufferIsReadInTheHostsTextForm) {
    // Set before the stream is built, so that buffer and stream agree on the text form.
    UseHostVersion(GetParam().hostVersion);
    WriteBytes(Root() / "buffer.txt", "from the buffer\n");
    FCTextFileStream stream(BufferOf(WindowsPath(Root())), "buffer.txt");
    ASSERT_TRUE(stream.OpenForReading());
    EXPECT_EQ(ReadEveryLine(stream), std::vector<std::u16string>{u"from the buffer"});
}

// 0x11000000 is the first version with UTF-16 buffers, so the cases cover both sides of the check
// in BufferOf.
INSTANTIATE_TEST_SUITE_P(HostVersions, FolderBufferTest,
                         ::testing::Values(BufferCase{"EightBit", 0x10000000},
                                           BufferCase{"UTF16", 0x11000000}),
                         CaseName());

}  // namespace
