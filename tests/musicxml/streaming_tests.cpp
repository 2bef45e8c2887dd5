// Scores read and written piece by piece: the reader sees the same elements however the text is
// cut into pieces, takes what a document parser took, stops at the first fault; the export goes
// into its file as it is printed and is the text it would have been whole.
#include <gtest/gtest.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/finale.h"
#include "host/musicxml/export.h"
#include "host/musicxml/files.h"
#include "host/musicxml/import.h"
#include "host/musicxml/report.h"
#include "host/musicxml/xmlstream.h"

namespace {

namespace fs = std::filesystem;
using musicxml::xmlstream::Element;

// Starts and ends of the elements outside the collected ones by depth, and each collected
// element (every <m>) as compact XML, then its first child's text in brackets.
class Recorder : public musicxml::xmlstream::Handler {
public:
    // Returning true for an <m> asks the reader to collect that element whole. Its start is still
    // recorded here, but its children come through Collected and no End follows for it, which is
    // why the expected texts show "<1m>" without a matching "</1m>".
    bool Start(int depth, const char* name, const char** attributes) override {
        seen += "<" + std::to_string(depth) + name;
        // Names and values alternate in one array that ends with a null pointer, hence the step of
        // two.
        for (const char** attribute = attributes; *attribute; attribute += 2) {
            seen += std::string(" ") + attribute[0] + "=" + attribute[1];
        }
        seen += ">";
        return std::string(name) == "m";
    }
    // The compact printer adds no white space of its own but escapes text again, so "&" shows as
    // "&amp;" in the XML and as itself in the brackets. Together the two show that the tree holds
    // the plain character.
    void Collected(int, const Element& element) override {
        tinyxml2::XMLPrinter printer(nullptr, true);
        element.Accept(&printer);
        seen += printer.CStr();
        // Both the child and its text may be missing: an <m> without child elements, or a first
        // child without leading text, is recorded as "[]" instead of building a string from null.
        const char* text =
            element.FirstChildElement() ? element.FirstChildElement()->GetText() : nullptr;
        seen += "[" + std::string(text ? text : "") + "]";
    }
    void End(int depth, const char* name) override {
        seen += "</" + std::to_string(depth) + name + ">";
    }
    std::string seen;
};

// The text in pieces of `size` bytes.
musicxml::xmlstream::TextSource InPieces(const std::string& text, std::size_t size) {
    // The position lives behind a shared pointer because the lambda is not mutable and could not
    // advance a captured number. Copies of the source also share it, so they go on from the same
    // place instead of starting the text again.
    auto at = std::make_shared<std::size_t>(0);
    return [text, size, at](char* buffer, std::size_t room) {
        // The piece is limited by the wanted size, the reader's buffer and what is left. With 3
        // bytes left, a size of 7 gives 3, and the next call gives 0, which marks the end of the
        // text.
        std::size_t piece = std::min({size, room, text.size() - *at});
        text.copy(buffer, piece, *at);
        *at += piece;
        return piece;
    };
}

// Runs one text through a fresh recorder, so nothing from an earlier reading is in the result. A
// fault in the text leaves as an exception and no partial record is returned.
std::string Recorded(const std::string& text, std::size_t pieceSize) {
    Recorder recorder;
    musicxml::xmlstream::Read(InPieces(text, pieceSize), recorder);
    return recorder.seen;
}

TEST(XmlStream, ElementsAreTheSameHoweverTheTextIsCut) {
    struct Case {
        const char* what;
        std::string text;
        std::string seen;
    };
    // The number in a recorded tag is the element's depth, with the root at 0. In the second case
    // <s> holds only spaces and becomes "<s/>", "after" is dropped because it follows the child
    // <u/>, and the brackets are empty because the first child has no text.
    const Case cases[] = {
        {"elements, attributes and text",
         "<r a=\"1\"><p id=\"x y\"><m n=\"1\"><s>C</s><o>4</o></m></p></r>",
         "<0r a=1><1p id=x y><2m n=1><m n=\"1\"><s>C</s><o>4</o></m>[C]</1p></0r>"},
        {"white space alone is no text; text before the first child is the element's",
         "<r><m>\n  <s>  </s><t> D <u/>after</t></m></r>",
         "<0r><1m><m><s/><t> D <u/></t></m>[]</0r>"},
        {"entities (XML's, HTML's, others as written), character references and CDATA are text",
         "<r><m t=\"&eacute;&q;\"><s>&amp;&#52;&eacute;&q;<![CDATA[<x>]]></s></m></r>",
         "<0r><1m t=é&q;><m t=\"é&amp;q;\"><s>&amp;4é&amp;q;&lt;x&gt;</s></m>[&4é&q;<x>]</0r>"},
        {"white space and a byte-order mark before the declaration, processing instructions "
         "and comments anywhere",
         "\xEF\xBB\xBF \n<?xml version=\"1.0\"?><?app x?><r><!-- c --><m><?app y?><s>E</s></m></r>",
         "<0r><1m><m><s>E</s></m>[E]</0r>"},
        {"a document type's entities are neither fetched nor expanded",
         "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\"><!ENTITY y \"yy\">]>"
         "<r><m><s>&x;&y;</s></m></r>",
         "<0r><1m><m><s>&amp;x;&amp;y;</s></m>[&x;&y;]</0r>"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Recorded(test.text, test.text.size()), test.seen) << test.what;
        // Single bytes put a cut inside every tag, entity name, CDATA marker and the three-byte
        // mark at the start, so whatever the reader keeps between pieces has to survive.
        EXPECT_EQ(Recorded(test.text, 1), test.seen) << test.what << ", a byte at a time";
    }
}

TEST(XmlStream, AFaultStopsTheReading) {
    struct Case {
        const char* what;
        std::string text;
        std::string problem;
    };
    // 600 open tags exceed the limit of 500 named in the expected message. They are also never
    // closed, so the depth has to be reported before the reader can complain about the missing
    // ends.
    std::string deep;
    for (int level = 0; level < 600; ++level) deep += "<d>";
    // Each problem is a part of the message, not the whole of it. For the mismatched tag it is the
    // third line, where </r> comes while <m> is open; for the empty text any mention of a line
    // will do.
    const Case cases[] = {
        {"a mismatched tag", "<r>\n<m>\n</r>", "line 3"},
        {"truncated", "<r><m><s>C</s>", "line 1"},
        {"no element", "", "line"},
        {"deeper than any score", deep, "nested deeper than 500"},
        {"bytes the declared encoding cannot hold",
         "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><r>\xE2\x80\x98</r>",
         "input conversion failed"},
        {"bytes that are not UTF-8", "<r>\n<m>\xFF\xFE</m></r>", "line 2"},
    };
    for (const Case& test : cases) {
        // The message is the reader's to give: the library says nothing on its own.
        ::testing::internal::CaptureStderr();
        Recorder recorder;
        try {
            // Seven bytes is shorter than the texts that have content, so the faults are met with
            // the input arriving in several pieces.
            musicxml::xmlstream::Read(InPieces(test.text, 7), recorder);
            // This failure is not fatal: the loop goes on to release the captured output below,
            // which must happen before the next pass can start a capture.
            ADD_FAILURE() << test.what << " was read";
        } catch (const musicxml::xmlstream::Malformed& malformed) {
            std::string message = malformed.what();
            // The message must name the place or the cause and, by the check after it, stay on one
            // line, so a line break at the end of a library's own message may not be passed on.
            EXPECT_NE(message.find(test.problem), std::string::npos)
                << test.what << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << test.what << ": " << message;
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << test.what;
    }
    // What the handler throws comes out as it was, and nothing is read after it.
    class Refusing : public Recorder {
        // Throws in place of recording, so the log can only hold what Start and End were told.
        void Collected(int, const Element&) override { throw std::out_of_range("refused"); }
    } refusing;
    EXPECT_THROW(musicxml::xmlstream::Read(InPieces("<r><m/><q/><m/></r>", 1), refusing),
                 std::out_of_range);
    // The first <m> was announced before it was collected and refused. Neither <q> nor the second
    // <m> appears, nor any end tag.
    EXPECT_EQ(refusing.seen, "<0r><1m>");
}

// A part of many measures of quarter notes: its export is larger than what the export holds
// before it writes.
std::string LongScore(int measures) {
    // Builds the smallest score of one part that plays: a part list naming P1, then P1's measures.
    // With 2 measures it is a short score, with 2000 one of more than two megabytes once exported.
    std::string xml =
        "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"><part-name>Oboe"
        "</part-name></score-part></part-list><part id=\"P1\">";
    for (int m = 1; m <= measures; ++m) {
        xml += "<measure number=\"" + std::to_string(m) + "\">";
        // Divisions and time are given once and stay in force for the later measures. With 1
        // division to a quarter, the four notes of duration 1 fill a 4/4 measure.
        if (m == 1) {
            xml +=
                "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4"
                "</beat-type></time></attributes>";
        }
        for (const char* step : {"C", "D", "E", "F"}) {
            xml += std::string("<note><pitch><step>") + step +
                   "</step><octave>4</octave></pitch><duration>1</duration><voice>1</voice>"
                   "<type>quarter</type></note>";
        }
        xml += "</measure>";
    }
    return xml + "</part></score-partwise>";
}

class StreamedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs that run at the same time out of each other's
        // folder. The tests count the files in it, so a stranger's file would fail them.
        folder_ = fs::temp_directory_path() / ("zk-streamed-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // The host is one instance shared by the tests of this program, so each test starts from a
        // new document rather than the notes of the one before.
        finale().NewDocument();
    }
    void TearDown() override {
        // An expectation rather than an assertion, so the folder is removed even when the test
        // broke the host's protocol.
        EXPECT_EQ(finale().ProtocolViolations(), 0);
        fs::remove_all(folder_);
    }
    static host::Finale& finale() { return host::Finale::Instance(); }
    fs::path folder_;
};

TEST_F(StreamedFiles, TheExportWrittenAsItIsPrintedIsTheWholeText) {
    musicxml::ImportScore(finale(), LongScore(2000), "long");
    musicxml::Warnings warnings;
    std::string whole = musicxml::ExportScore(finale(), warnings);
    // 2u << 20 is 2,097,152 bytes. A smaller text might be held whole before it is written and
    // would prove nothing about writing in pieces, so the test stops here in that case.
    ASSERT_GT(whole.size(), 2u << 20);
    // The plain and the compressed file must both give back the same text; comparing what is read,
    // not the bytes on disk, lets one check serve for both.
    for (const char* name : {"long.musicxml", "long.mxl"}) {
        std::string path = (folder_ / name).string();
        musicxml::ExportFile(finale(), path, warnings);
        EXPECT_EQ(musicxml::ReadScoreFile(path), whole) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 2)
        << "no temporary file is left";
    // The file read back piece by piece is the score it was.
    std::string music = finale().Notation();
    // Empties the host after its notation was saved, so that the comparison below can only succeed
    // with what the file brought in.
    finale().NewDocument();
    musicxml::ImportFile(finale(), (folder_ / "long.mxl").string());
    EXPECT_EQ(finale().Notation(), music);
}

// A write that fails leaves nothing behind; a file named as a temporary one might be is the
// user's own (or another output's) and is never taken over.
TEST_F(StreamedFiles, AFileThatCannotBeWrittenLeavesNothingAndNoOtherFileIsTaken) {
    musicxml::ImportScore(finale(), LongScore(2), "short");
    // The folder "missing" does not exist, so the output cannot be opened for either kind of file.
    for (const char* name : {"missing/out.musicxml", "missing/out.mxl"}) {
        musicxml::Warnings warnings;
        EXPECT_THROW(musicxml::ExportFile(finale(), (folder_ / name).string(), warnings),
                     musicxml::ScoreError)
            << name;
    }
    for (const char* name : {"half.musicxml", "half.mxl"}) {
        std::string target = (folder_ / name).string();
        // Prints a beginning and then throws, so the writer has to clean up an output that already
        // has content, not just one that was never opened.
        auto halfWay = [&](std::FILE* out) {
            std::fputs("<score-partwise>", out);
            throw musicxml::ScoreError(target, {}, "stopped");
        };
        EXPECT_THROW(musicxml::WriteScoreText(target, halfWay), musicxml::ScoreError) << name;
    }
    // Covers both loops above: no half-written target or temporary file is left, and the "missing"
    // folder was not created either.
    EXPECT_TRUE(fs::is_empty(folder_));
    for (const char* name : {"kept.musicxml", "kept.mxl"}) {
        std::string target = (folder_ / name).string();
        // These are names a temporary file for the target could have, such as "kept.mxl.xml.part".
        // They exist before the export starts, so it has to choose another name or fail.
        for (const char* suffix : {".part", ".xml.part", ".xml"}) {
            // The stream is a temporary object and is closed at the end of the statement, so the
            // text is on disk before the export runs.
            std::ofstream(target + suffix) << "mine";
        }
        musicxml::Warnings warnings;
        musicxml::ExportFile(finale(), target, warnings);
        for (const char* suffix : {".part", ".xml.part", ".xml"}) {
            std::ifstream kept(target + suffix);
            std::string text((std::istreambuf_iterator<char>(kept)), {});
            EXPECT_EQ(text, "mine") << target << suffix;
        }
    }
    // Two targets with three neighbours each make 2 * (1 + 3) = 8. The folder was empty before
    // this loop, so a ninth entry would be a forgotten temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 8);
}

}  // namespace
