/*
 * Checks a string of 16-bit units: its eight-bit form, buffer growth, number parsing, comparison,
 * editing, splitting, XML storage and the reading of a folder path from the host. Units and
 * Unicode convert between FCString and std::u16string, so results are compared unit by unit, and
 * Items takes over and deletes the lists that the split methods return. Many tests run a table of
 * cases on a fresh string for each row, because the methods change the string they are called on.
 * The XML tests load from a document in memory or from a printed and reparsed copy, and the path
 * tests first set the host's version or folder and then read it back.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/strings.h"
#include "tests/support/hosttest.h"

namespace {

// Copies exactly GetLength() units and ignores the terminator, so a wrong length shows up as
// missing or extra units.
std::u16string Units(const FCString& text) {
    return std::u16string(text.GetUnicodeString(), text.GetLength());
}

FCString Unicode(const std::u16string& units) {
    FCString text;
    // No length is passed, so the text ends at its first zero unit.
    text.SetUnicodeString(units.c_str());
    return text;
}

// Takes ownership of a list the string made and gives its texts.
std::vector<std::u16string> Items(FCStrings* list) {
    std::unique_ptr<FCStrings> owned(list);
    // Holds copies of the texts, which stay valid after the list is deleted on return.
    std::vector<std::u16string> items;
    for (int index = 0; index < owned->GetCount(); ++index) {
        items.push_back(Units(*owned->GetItemAt(index)));
    }
    return items;
}

TEST(StringEncodingTest, EveryByteRoundTripsAsTheUnitOfTheSameValue) {
    std::string bytes;
    // Zero is left out because it would end the C string. Value 1 therefore sits at index 0 and
    // value 255 at index 254, which is why the checks below compare with index + 1.
    for (int value = 1; value <= 255; ++value) bytes.push_back(static_cast<char>(value));
    FCString text(bytes.c_str());
    ASSERT_EQ(text.GetLength(), 255u);
    for (std::uint32_t index = 0; index < 255; ++index) {
        EXPECT_EQ(text.GetUnicodeString()[index], index + 1);
    }
    // Bytes above 127 are the delicate ones: widened as a signed char, 0xE9 would become 0xFFE9.
    EXPECT_EQ(text.GetUnicodeString()[0xE9 - 1], 0x00E9);
    EXPECT_EQ(std::string(text.GetCString()), bytes);
}

TEST(StringEncodingTest, EightBitCopyKeepsTheLowByteOfEachUnit) {
    FCString text = Unicode(u"\u0141\u00E9z");
    // The unit 0x0141 loses its high byte and becomes 0x41, the letter A, so this conversion is
    // lossy and gives no error. The z is not a hex digit, so the escape before it ends at E9.
    EXPECT_STREQ(text.GetCString(), "A\xE9z");
}

TEST(StringEncodingTest, EightBitCopyDoesNotFollowLaterChanges) {
    FCString text("short");
    // The pointer has to survive a change that needs a larger buffer, so the eight-bit copy cannot
    // share storage with the units. It is read before GetCString is called again; nothing here
    // promises that it lasts beyond that call.
    const char* copy = text.GetCString();
    text.SetCString("a text long enough to need a bigger buffer");
    EXPECT_STREQ(copy, "short");
    EXPECT_STREQ(text.GetCString(), "a text long enough to need a bigger buffer");
}

TEST(StringBufferTest, NullTextFreesTheBufferAndTheNextTextAllocatesAgain) {
    FCString text("abc");
    text.SetCString(nullptr);
    EXPECT_EQ(text.GetLength(), 0u);
    // Even without a buffer the caller gets a pointer to a terminated empty text and never null,
    // so it can read the result without a check.
    ASSERT_NE(text.GetUnicodeString(), nullptr);
    EXPECT_EQ(text.GetUnicodeString()[0], 0);
    EXPECT_STREQ(text.GetCString(), "");
    // Trimming, deleting and appending each have to cope with a string that has no buffer yet.
    text.TrimWhitespace();
    EXPECT_FALSE(text.DeleteLeadingCharacters(1));
    text.AppendCString("xyz");
    EXPECT_EQ(Units(text), u"xyz");
}

// Lengths on both sides of each 10-unit step, reached by one store and by single appends;
// the sanitizer catches a buffer that leaves no room for the terminator.
TEST(StringBufferTest, TextStaysTerminatedAcrossGrowthSteps) {
    // Nine letters and their terminator fill ten units exactly, while ten letters need eleven.
    // That is why 9 and 10, 19 and 20, and 29 and 30 stand side by side.
    for (std::uint32_t length : {0u, 1u, 8u, 9u, 10u, 11u, 18u, 19u, 20u, 21u, 29u, 30u, 31u}) {
        std::string expected;
        for (std::uint32_t index = 0; index < length; ++index) {
            expected.push_back(static_cast<char>('a' + index % 26));
        }
        FCString stored(expected.c_str());
        FCString appended;
        FCString afterFree;
        // Drops the buffer first, so the first append has to allocate one. For length 0 nothing is
        // appended, and the string is checked in its freed state.
        afterFree.SetCString(nullptr);
        for (char letter : expected) {
            const char single[] = {letter, '\0'};
            appended.AppendCString(single);
            afterFree.AppendCString(single);
        }
        for (const FCString* text : {&stored, &appended, &afterFree}) {
            ASSERT_EQ(text->GetLength(), length);
            EXPECT_EQ(text->GetUnicodeString()[length], 0) << "length " << length;
            // Builds the expected units by widening each char, which is correct because the
            // letters are plain ASCII.
            EXPECT_EQ(Units(*text), std::u16string(expected.begin(), expected.end()));
        }
    }
}

TEST(StringBufferTest, CopiesAreDeepAndIndependent) {
    FCString original("score");
    FCString copy(original);
    copy.AppendCString(" part");
    EXPECT_EQ(Units(original), u"score");
    EXPECT_EQ(Units(copy), u"score part");

    FCString assigned("a text that is longer than ten units");
    // The target holds the longer text, so its old length must not survive the assignment.
    // Changing original afterwards shows that the two share no buffer.
    assigned = original;
    original.SetCString("changed");
    EXPECT_EQ(Units(assigned), u"score");

    FCString& self = assigned;
    // Assigns the string to itself. An assignment that freed or cleared its own buffer before
    // reading the source would lose the text.
    assigned = self;
    EXPECT_EQ(Units(assigned), u"score");

    FCString freed;
    freed.SetCString(nullptr);
    // Copies a string that has no buffer; the copy has to be empty and still able to grow.
    FCString copyOfFreed(freed);
    EXPECT_EQ(copyOfFreed.GetLength(), 0u);
    copyOfFreed.AppendCString("x");
    EXPECT_EQ(Units(copyOfFreed), u"x");
}

TEST(StringBufferTest, AppendingAStringToItselfDoublesIt) {
    FCString text("abcdef");
    // Source and target are the same object, so growth may move the very text being copied. The
    // source has to be read from the new buffer, and its length of 6 fixed beforehand, to end up
    // with 12 units.
    text.AppendString(&text);
    text.AppendString(nullptr);
    EXPECT_EQ(Units(text), u"abcdefabcdef");
}

TEST(StringBufferTest, NullUnicodeTextGivesAnEmptyString) {
    FCString text("abc");
    text.SetUnicodeString(nullptr);
    EXPECT_EQ(text.GetLength(), 0u);
    text.SetUnicodeString(u"\u65E5\u672C");
    EXPECT_EQ(Units(text), u"\u65E5\u672C");
}

TEST(StringNumberTest, IntegersWriteAsDecimal) {
    // The smallest value is the hard one: its magnitude, 2147483648, does not fit in an int32_t,
    // so it cannot simply be negated and written.
    const std::vector<std::pair<std::int32_t, std::u16string>> cases = {
        {0, u"0"},
        {-1, u"-1"},
        {1234567, u"1234567"},
        {std::numeric_limits<std::int32_t>::max(), u"2147483647"},
        {std::numeric_limits<std::int32_t>::min(), u"-2147483648"},
    };
    for (const auto& [value, expected] : cases) {
        FCString text("old text");
        text.SetInteger(value);
        EXPECT_EQ(Units(text), expected);
        FCString appended("n=");
        appended.AppendInteger(value);
        EXPECT_EQ(Units(appended), u"n=" + expected);
    }
}

TEST(StringNumberTest, GetIntegerReadsFromTheStartIndex) {
    struct Case {
        const char* text;
        std::int32_t start;
        std::int32_t expected;
    };
    // From index 2 the space is skipped, 42 is read and the x ends the number. A start that is
    // negative, at the end or past it gives 0, as does a text without a number there, so 0 also
    // means that nothing was read. Numbers out of range are held at the nearest limit instead of
    // wrapping.
    const std::vector<Case> cases = {
        {"ab 42x", 3, 42},
        {"ab 42x", 2, 42},
        {"ab 42x", 9, 0},
        {"ab 42x", 6, 0},
        {"ab 42x", 0, 0},
        {"ab 42x", -1, 0},
        {"   -17", 0, -17},
        {"+8", 0, 8},
        {"- 8", 0, 0},
        {"--8", 0, 0},
        {"12", 1, 2},
        {"", 0, 0},
        {"2147483647", 0, 2147483647},
        {"-2147483648", 0, std::numeric_limits<std::int32_t>::min()},
        {"99999999999999999999", 0, std::numeric_limits<std::int32_t>::max()},
        {"-99999999999999999999", 0, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& [text, start, expected] : cases) {
        EXPECT_EQ(FCString(text).GetInteger(start), expected) << text << " from " << start;
    }
}

TEST(StringNumberTest, GetFloatReadsCommaAsDecimalPoint) {
    // A second separator ends the number, so "1,5,5" gives 1.5. An exponent counts only when
    // digits follow it: "1e+" gives 1, while "-1.25e2x" gives -125. Text without digits gives 0.
    const std::vector<std::pair<const char*, float>> cases = {
        {"2,5", 2.5f},   {"2.5", 2.5f}, {"  -1.25e2x", -125.0f},
        {"+4", 4.0f},    {",5", 0.5f},  {"3.", 3.0f},
        {"7E-1", 0.7f},  {"1e", 1.0f},  {"1e+", 1.0f},
        {"1,5,5", 1.5f}, {"abc", 0.0f}, {"", 0.0f},
        {"-", 0.0f},     {".", 0.0f},   {"x1", 0.0f},
    };
    for (const auto& [text, expected] : cases) {
        // Allows a few units of rounding in the last place, since a value such as 0.7 has no exact
        // binary form.
        EXPECT_FLOAT_EQ(FCString(text).GetFloat(), expected) << text;
    }
}

TEST(StringNumberTest, GetFloatLeavesTheTextUnchanged) {
    FCString text("2,5");
    // The result is dropped on purpose; the comma may be turned into a point in a copy but not in
    // the string itself.
    text.GetFloat();
    EXPECT_EQ(Units(text), u"2,5");
}

TEST(StringCompareTest, IsEqualComparesEveryUnitAndTheLength) {
    FCString text("Flute");
    FCString same("Flute");
    FCString otherCase("flute");
    FCString longer("Flutes");
    // The last unit, 0x0165, has the low byte of the letter e, so a comparison of the eight-bit
    // copies would wrongly call this equal to narrow.
    FCString wide = Unicode(u"Flut\u0165");
    FCString narrow("Flute");
    EXPECT_TRUE(text.IsEqual(&same));
    EXPECT_FALSE(text.IsEqual(&otherCase));
    EXPECT_FALSE(text.IsEqual(&longer));
    // Checked in both directions, because a comparison over the length of one side alone would
    // accept a prefix.
    EXPECT_FALSE(longer.IsEqual(&text));
    EXPECT_FALSE(wide.IsEqual(&narrow));
    EXPECT_FALSE(text.IsEqual(nullptr));
}

TEST(StringCompareTest, FindGivesTheFirstOccurrenceAtOrAfterTheStart) {
    struct Case {
        const char* text;
        const char* pattern;
        std::int32_t start;
        std::int32_t expected;
    };
    // Results count from the start of the text and not from the start index: looking for "bc" from
    // 2 gives 4. From 5 one unit is left, too few for a match. An empty pattern is found at the
    // start index itself, up to and including the length, so 3 gives 3 and 4 gives -1.
    const std::vector<Case> cases = {
        {"abcabc", "bc", 0, 1},  {"abcabc", "bc", 1, 1},     {"abcabc", "bc", 2, 4},
        {"abcabc", "bc", 5, -1}, {"abcabc", "abcabc", 0, 0}, {"abc", "abcd", 0, -1},
        {"abc", "x", 0, -1},     {"abc", "", 0, 0},          {"abc", "", 2, 2},
        {"abc", "", 3, 3},       {"abc", "", 4, -1},         {"", "", 0, 0},
        {"abc", "a", -1, -1},
    };
    for (const auto& [text, pattern, start, expected] : cases) {
        FCString subject(text);
        FCString other(pattern);
        EXPECT_EQ(subject.FindString(&other, start), expected) << text << " / " << pattern;
        EXPECT_EQ(subject.FindCString(pattern, start), expected) << text << " / " << pattern;
    }
}

TEST(StringCompareTest, NullPatternsAreNeverFound) {
    FCString text("abc");
    // Null differs from the empty pattern, which is found in any text.
    EXPECT_EQ(text.FindString(nullptr, 0), -1);
    EXPECT_EQ(text.FindCString(nullptr, 0), -1);
    EXPECT_FALSE(text.ContainsString(nullptr));
    EXPECT_FALSE(text.ContainsCString(nullptr));
}

TEST(StringCompareTest, ContainsFindsAnywhereAndTheEmptyTextEverywhere) {
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"Violin I", "lin", true}, {"Violin I", "I", true}, {"Violin I", "i I", false},
        {"Violin I", "", true},    {"", "", true},          {"", "a", false},
    };
    for (const auto& [text, other, expected] : cases) {
        FCString subject(text);
        FCString otherText(other);
        EXPECT_EQ(subject.ContainsCString(other), expected) << text << " / " << other;
        EXPECT_EQ(subject.ContainsString(&otherText), expected) << text << " / " << other;
    }
}

TEST(StringCompareTest, StartsWithComparesTheFirstCharacters) {
    // A prefix longer than the text is a plain mismatch, so the comparison must not run past the
    // end of the text.
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"abc", "ab", true}, {"abc", "abc", true}, {"ab", "abc", false},
        {"abc", "b", false}, {"abc", "", true},    {"", "", true},
    };
    for (const auto& [text, prefix, expected] : cases) {
        EXPECT_EQ(FCString(text).StartsWith(prefix), expected) << text << " / " << prefix;
    }
    EXPECT_FALSE(FCString("abc").StartsWith(nullptr));
}

TEST(StringEditTest, ReplaceResumesAfterTheInsertedText) {
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        bool expectedResult;
        std::u16string expected;
    };
    // Each a in "aaa" becomes "aa", which makes six letters; a search that looked again at
    // inserted text would never finish. In "aaaa" the pairs at 0 and 2 each become one letter, and
    // the new pair is left alone. An empty or null search text is refused, and false means that
    // the text is as it was.
    const std::vector<Case> cases = {
        {"1,,5", ",", ".", true, u"1..5"},    {"aaa", "a", "aa", true, u"aaaaaa"},
        {"xx", "x", "yx", true, u"yxyx"},     {"aaaa", "aa", "a", true, u"aa"},
        {"abab", "ab", "", true, u""},        {"abcabc", "b", "XbX", true, u"aXbXcaXbXc"},
        {"abc", "x", "y", false, u"abc"},     {"abc", "", "y", false, u"abc"},
        {"abc", nullptr, "y", false, u"abc"},
    };
    for (const auto& [text, search, replacement, expectedResult, expected] : cases) {
        FCString subject(text);
        EXPECT_EQ(subject.Replace(search, replacement), expectedResult) << text;
        EXPECT_EQ(Units(subject), expected) << text;
    }
}

TEST(StringEditTest, TrimmingRemovesOnlyItsCharactersAtBothEnds) {
    struct Case {
        const char* text;
        std::u16string whitespaceTrimmed;
        std::u16string lineBreaksTrimmed;
    };
    // Line-break trimming stops at a space or tab. In the first row the leading space shields the
    // \r\n behind it, so just the final \n goes. In the third row whitespace trimming leaves
    // nothing, while line-break trimming keeps the tab and the space.
    const std::vector<Case> cases = {
        {" \t\r\na b\t \n", u"a b", u" \t\r\na b\t "},
        {"\r\n x \n\r", u"x", u" x "},
        {"\t \r\n", u"", u"\t "},
        {"a\r\nb", u"a\r\nb", u"a\r\nb"},
        {"", u"", u""},
    };
    for (const auto& [text, whitespaceTrimmed, lineBreaksTrimmed] : cases) {
        FCString whitespace(text);
        whitespace.TrimWhitespace();
        EXPECT_EQ(Units(whitespace), whitespaceTrimmed);
        FCString lineBreaks(text);
        lineBreaks.TrimLineBreaks();
        EXPECT_EQ(Units(lineBreaks), lineBreaksTrimmed);
    }
}

TEST(StringEditTest, DeleteLeadingCharactersNeedsACountWithinTheText) {
    struct Case {
        const char* text;
        std::uint32_t count;
        bool expectedResult;
        std::u16string expected;
    };
    // A count equal to the length empties the text and succeeds. A larger count is refused whole
    // rather than cut down to the length, and 0 is refused too, so false always comes with an
    // unchanged text.
    const std::vector<Case> cases = {
        {"abc", 1, true, u"bc"},   {"abc", 3, true, u""}, {"abc", 4, false, u"abc"},
        {"abc", 0, false, u"abc"}, {"", 1, false, u""},   {"", 0, false, u""},
    };
    for (const auto& [text, count, expectedResult, expected] : cases) {
        FCString subject(text);
        EXPECT_EQ(subject.DeleteLeadingCharacters(count), expectedResult) << text << " " << count;
        EXPECT_EQ(Units(subject), expected) << text << " " << count;
    }
}

TEST(StringSplitTest, PathSplitsAtTheLastBackslash) {
    struct Case {
        const char* path;
        std::u16string folder;
        std::u16string file;
    };
    // The backslash stays with the folder, so folder and file joined give the path again. A path
    // that ends in a backslash still succeeds, with an empty file name.
    const std::vector<Case> cases = {
        {"C:\\Music\\Scores\\Quartet.musx", u"C:\\Music\\Scores\\", u"Quartet.musx"},
        {"C:\\Music\\", u"C:\\Music\\", u""},
        {"\\Quartet.musx", u"\\", u"Quartet.musx"},
    };
    for (const auto& [path, folder, file] : cases) {
        // Both outputs start with a text, so an empty result has to be written and cannot come
        // from an untouched output.
        FCString folderOut("old");
        FCString fileOut("old");
        EXPECT_TRUE(FCString(path).SplitToPathAndFile(&folderOut, &fileOut)) << path;
        EXPECT_EQ(Units(folderOut), folder) << path;
        EXPECT_EQ(Units(fileOut), file) << path;
    }
}

TEST(StringSplitTest, PathWithoutBackslashLeavesTheOutputsUntouched) {
    FCString folder("old folder");
    FCString file("old file");
    EXPECT_FALSE(FCString("Quartet.musx").SplitToPathAndFile(&folder, &file));
    EXPECT_EQ(Units(folder), u"old folder");
    EXPECT_EQ(Units(file), u"old file");
}

TEST(StringSplitTest, PathOutputsAreOptionalAndMayBeTheStringItself) {
    FCString path("C:\\Music\\Quartet.musx");
    FCString file;
    EXPECT_TRUE(path.SplitToPathAndFile(nullptr, &file));
    EXPECT_EQ(Units(file), u"Quartet.musx");
    // The path is its own folder output here, so the file name has to be taken before the path is
    // overwritten; otherwise it would be lost.
    EXPECT_TRUE(path.SplitToPathAndFile(&path, &file));
    EXPECT_EQ(Units(path), u"C:\\Music\\");
    EXPECT_EQ(Units(file), u"Quartet.musx");
}

TEST(StringSplitTest, SplitGivesTheMaximalRunsBetweenSeparators) {
    struct Case {
        std::u16string text;
        const char* separators;
        std::vector<std::u16string> expected;
    };
    // Separators at the ends or in a row give no empty entries, so ",a,,b;" yields a and b. With
    // empty or null separators the whole text is one entry, but an empty text yields no entry at
    // all.
    const std::vector<Case> cases = {
        {u",a,,b;", ",;", {u"a", u"b"}},
        {u"1 2\t3", " \t", {u"1", u"2", u"3"}},
        {u"abc", ",", {u"abc"}},
        {u",,;", ",;", {}},
        {u"", ",", {}},
        {u"a b", "", {u"a b"}},
        {u"a, b", nullptr, {u"a, b"}},
        {u"", nullptr, {}},
        // 0x012C has the low byte of ','; only whole units are separators.
        {u"x\u012Cy,z", ",", {u"x\u012Cy", u"z"}},
    };
    for (const auto& [text, separators, expected] : cases) {
        EXPECT_EQ(Items(Unicode(text).Split(separators)), expected)
            << (separators == nullptr ? "null" : separators);
    }
}

TEST(StringSplitTest, SplitLinesEndsLinesAtEachKindOfBreak) {
    // Empty lines are kept here, unlike in Split. \r\n is one break, but \n\r is two, so "a\n\rb"
    // has an empty line in the middle. A break at the very end closes its line and opens no
    // further one, and an empty text has no lines.
    const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> cases = {
        {u"a\r\n\r\nb\n", {u"a", u"", u"b"}},
        {u"a\rb\nc\r\nd", {u"a", u"b", u"c", u"d"}},
        {u"a\n\rb", {u"a", u"", u"b"}},
        {u"\r\r\n", {u"", u""}},
        {u"\n", {u""}},
        {u"a", {u"a"}},
        {u"", {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Items(Unicode(text).SplitLines()), expected);
    }
}

class StringXmlTest : public ::testing::Test {
protected:
    tinyxml2::XMLElement* NewRoot(tinyxml2::XMLDocument& document) {
        // The document owns the new element, so the pointer is good only as long as the document
        // lives and is not parsed anew.
        return document.InsertEndChild(document.NewElement("root"))->ToElement();
    }

    // Writes the element's document out and reads it back, as a saved file would be.
    tinyxml2::XMLElement* Reparsed(tinyxml2::XMLDocument& source) {
        tinyxml2::XMLPrinter printer;
        source.Print(&printer);
        EXPECT_EQ(reparsed.Parse(printer.CStr()), tinyxml2::XML_SUCCESS);
        // The element belongs to the fixture's reparsed document, so a second call in the same
        // test would make this pointer invalid.
        return reparsed.RootElement();
    }

    tinyxml2::XMLDocument document;
    tinyxml2::XMLDocument reparsed;
};

TEST_F(StringXmlTest, NonLatinTextRoundTripsThroughUtf8) {
    // Latin-1, general punctuation, CJK and a G clef outside the basic plane (surrogate pair).
    const std::u16string units = u"Gr\u00FC\u00DFe \u2013 \u65E5\u672C \U0001D11E!";
    FCString text = Unicode(units);
    tinyxml2::XMLElement* root = NewRoot(document);
    text.SaveToXML(root);

    const tinyxml2::XMLElement* child = root->FirstChildElement("FCString");
    ASSERT_NE(child, nullptr);
    // The clef is two units in the string but has to become one four-byte sequence, F0 9D 84 9E;
    // converting each surrogate alone would give invalid UTF-8. The literal is split before the e
    // because e is a hex digit and would be read as part of the escape.
    EXPECT_STREQ(child->GetText(),
                 "Gr\xC3\xBC\xC3\x9F"
                 "e \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9D\x84\x9E!");

    FCString loaded("previous");
    EXPECT_TRUE(loaded.LoadFromXML(Reparsed(document)));
    EXPECT_EQ(Units(loaded), units);
}

TEST_F(StringXmlTest, SaveAddsAChildEachTimeAndLoadReadsTheFirst) {
    tinyxml2::XMLElement* root = NewRoot(document);
    // Saving appends a child and does not replace an earlier one. Since loading takes the first
    // child, a second save under the same parent has no effect on what is loaded.
    FCString("first").SaveToXML(root);
    FCString("second").SaveToXML(root);
    int children = 0;
    for (auto* child = root->FirstChildElement("FCString"); child != nullptr;
         child = child->NextSiblingElement("FCString")) {
        ++children;
    }
    EXPECT_EQ(children, 2);
    FCString loaded;
    EXPECT_TRUE(loaded.LoadFromXML(root));
    EXPECT_EQ(Units(loaded), u"first");
}

TEST_F(StringXmlTest, LoadFailsWithoutATextAndKeepsTheString) {
    // In turn: no child, a child of another name, an element without content, and an element that
    // begins with another element instead of text. In each case loading has to fail before it
    // touches the string.
    const std::vector<const char*> documents = {
        "<root/>",
        "<root><Other>text</Other></root>",
        "<root><FCString/></root>",
        "<root><FCString><b>bold</b></FCString></root>",
    };
    for (const char* xml : documents) {
        tinyxml2::XMLDocument source;
        ASSERT_EQ(source.Parse(xml), tinyxml2::XML_SUCCESS);
        FCString text("kept");
        EXPECT_FALSE(text.LoadFromXML(source.RootElement())) << xml;
        EXPECT_EQ(Units(text), u"kept") << xml;
    }
    FCString text("kept");
    EXPECT_FALSE(text.LoadFromXML(nullptr));
}

TEST_F(StringXmlTest, EmptyStringSavesAnElementThatLoadsAsNoText) {
    // The empty string still writes its element, but after reparsing that element has no text
    // node. Loading then reports failure, just as it does for a bare element, so an empty string
    // does not come back as an empty string.
    FCString().SaveToXML(NewRoot(document));
    tinyxml2::XMLElement* root = Reparsed(document);
    ASSERT_NE(root->FirstChildElement("FCString"), nullptr);
    FCString loaded("kept");
    EXPECT_FALSE(loaded.LoadFromXML(root));
}

class FinalePathTest : public HostTest {
protected:
    static constexpr std::int32_t ProgramFolder = 14;

    void SetUp() override {
        // The override hides the base version, so the host set-up has to be run explicitly, and
        // before the folder is added.
        HostTest::SetUp();
        // A second folder under a neighbouring id, so that a read with the wrong id gives a
        // visibly wrong path.
        finale.SetFolder(15, u"C:\\Users\\Data\\");
    }
};

TEST_F(FinalePathTest, ReadsTheProgramFolderInTheHostsTextForm) {
    struct Case {
        std::uint32_t version;
        std::u16string folder;
    };
    // The first two folders are plain ASCII. The last two hold CJK and Cyrillic letters that do
    // not fit in one byte, so a read that treated them as eight-bit text would damage them.
    const std::vector<Case> cases = {
        {0x0F000000, u"C:\\Program Files\\Finale 2012\\"},
        {0x10000000, u"C:\\Program Files\\Finale 2014\\"},
        {0x11000000, u"C:\\Noten\\\u697D\u8B5C\\"},
        {0x12050000, u"D:\\\u041D\u043E\u0442\u044B\\"},
    };
    for (const auto& [version, folder] : cases) {
        UseHostVersion(version);
        finale.SetFolder(ProgramFolder, folder);
        FCString path("old");
        EXPECT_TRUE(path.SetToFinalePath()) << std::hex << version;
        EXPECT_EQ(Units(path), folder) << std::hex << version;
    }
}

// The longest folders whose terminator still fits the host's 520 bytes.
TEST_F(FinalePathTest, ReadsAFolderThatFillsTheWholeBuffer) {
    // With one byte for each character, 519 plus a one-byte terminator makes 520. With two bytes,
    // 259 characters and the terminator make 260 units, again 520 bytes. One character more would
    // be refused.
    const std::vector<std::pair<std::uint32_t, std::size_t>> cases = {
        {0x10000000, 519},
        {0x12050000, 259},
    };
    for (const auto& [version, length] : cases) {
        UseHostVersion(version);
        // The drive prefix takes three units and the closing backslash one, hence the 4: a length
        // of 259 needs 255 letters between them.
        std::u16string folder = u"C:\\" + std::u16string(length - 4, u'f') + u"\\";
        finale.SetFolder(ProgramFolder, folder);
        FCString path;
        EXPECT_TRUE(path.SetToFinalePath()) << std::hex << version;
        EXPECT_EQ(Units(path), folder) << std::hex << version;
    }
}

// The host refuses a folder that does not fit its buffer and writes an empty text.
TEST_F(FinalePathTest, RefusedFolderFailsAndLeavesAnEmptyString) {
    // This makes 303 units, more than the 259 that fit when each takes two bytes.
    finale.SetFolder(ProgramFolder, u"C:\\" + std::u16string(300, u'f'));
    FCString path("old");
    EXPECT_FALSE(path.SetToFinalePath());
    // Unlike a failed LoadFromXML, this failure does not keep the previous text, so a caller that
    // still needs it has to save it first.
    EXPECT_EQ(path.GetLength(), 0u);
}

}  // namespace
