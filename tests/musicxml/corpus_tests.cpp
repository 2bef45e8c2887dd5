// The shared corpus of real scores: every file imports, comes back the same after an export and
// a new import, and its export holds the same notes and is valid MusicXML 4.0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/finale.h"
#include "host/musicxml/export.h"
#include "host/musicxml/files.h"
#include "host/musicxml/import.h"
#include "host/musicxml/survey.h"
#include "notelist.h"
#include "tests/support/casenames.h"

namespace {

namespace fs = std::filesystem;

// The test list is made when the program starts, also when CTest only asks for the names, so
// the folder the build knows stands in for the one the environment may name.
fs::path CorpusFolder() {
    const char* named = std::getenv("ZK_CORPUS");
    return named != nullptr ? fs::path(named) : fs::path(ZK_CORPUS_DIR);
}

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    fs::path folder = CorpusFolder();
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string extension = entry.path().extension().string();
        if (extension == ".xml" || extension == ".musicxml" || extension == ".mxl") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class CorpusFile : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { host::Finale::Instance().NewDocument(); }
    void TearDown() override { EXPECT_EQ(host::Finale::Instance().ProtocolViolations(), 0); }

    std::string Exported() {
        host::Finale& finale = host::Finale::Instance();
        musicxml::ImportFile(finale, GetParam());
        musicxml::Warnings warnings;
        return musicxml::ExportScore(finale, warnings);
    }
};

// Each score is read both ways: second voices in layer 2, and as voice 2 of layer 1.
std::vector<musicxml::ImportOptions> BothVoiceTwoMappings() {
    musicxml::ImportOptions layerTwo;
    musicxml::ImportOptions layerOne;
    layerOne.voiceTwoInLayerOne = true;
    return {layerTwo, layerOne};
}

TEST_P(CorpusFile, ComesBackTheSameAfterExportAndImport) {
    host::Finale& finale = host::Finale::Instance();
    for (const musicxml::ImportOptions& options : BothVoiceTwoMappings()) {
        finale.NewDocument();
        musicxml::ImportFile(finale, GetParam(), options);
        std::string before = musicxml::MusicOf(finale);
        musicxml::Warnings warnings;
        std::string xml = musicxml::ExportScore(finale, warnings);
        finale.NewDocument();
        musicxml::ImportScore(finale, xml, "export", options);
        EXPECT_EQ(musicxml::FirstDifference(before, musicxml::MusicOf(finale)), "")
            << "voice 2 in layer 1: " << options.voiceTwoInLayerOne;
    }
}

TEST_P(CorpusFile, ExportHoldsTheOriginalsNotes) {
    for (const musicxml::ImportOptions& options : BothVoiceTwoMappings()) {
        host::Finale::Instance().NewDocument();
        std::string xml = musicxml::ReadScoreFile(GetParam());
        auto original = musicxml::testing::NotesOf(xml);
        musicxml::Warnings warnings =
            musicxml::ImportFile(host::Finale::Instance(), GetParam(), options);
        musicxml::Warnings exportWarnings;
        // The document holds a tuplet's notes exactly where the file rounds them to its
        // divisions: compared on the file's grid.
        auto exported = musicxml::testing::NotesOf(
            musicxml::ExportScore(host::Finale::Instance(), exportWarnings),
            musicxml::testing::FinestDivisions(xml));
        // A voice whose notes overlap is split over two layers, and voices that share a layer or
        // change layers come back as the layers' voices, as the import reports; their notes then
        // stay on their staff but not in their voices.
        bool split = std::any_of(warnings.begin(), warnings.end(), [](const musicxml::Warning& w) {
            return w.text.find("overlapping notes") != std::string::npos ||
                   w.text.find("come back as one voice") != std::string::npos ||
                   w.text.find(" moves from ") != std::string::npos;
        });
        // Where the file's durations disagree with its note values the document keeps the values,
        // as the import reports, so the onsets after them move.
        bool retimed =
            std::any_of(warnings.begin(), warnings.end(), [](const musicxml::Warning& w) {
                return w.text.find("differing from its note value") != std::string::npos;
            });
        if (retimed) GTEST_SKIP() << "durations that disagree with their note values";
        if (split) {
            original = musicxml::testing::PerStaff(original);
            exported = musicxml::testing::PerStaff(exported);
        }
        EXPECT_EQ(exported, original) << "voice 2 in layer 1: " << options.voiceTwoInLayerOne;
    }
}

TEST_P(CorpusFile, ExportIsValidMusicXml) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
    fs::path folder = fs::temp_directory_path() / ("zk-schema-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::path schema = CorpusFolder() / ".." / "schema";
    std::ofstream(folder / "catalog.xml")
        << "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
        << "<system systemId=\"http://www.musicxml.org/xsd/xml.xsd\" uri=\""
        << (schema / "xml.xsd").string() << "\"/>\n"
        << "<system systemId=\"http://www.musicxml.org/xsd/xlink.xsd\" uri=\""
        << (schema / "xlink.xsd").string() << "\"/>\n</catalog>\n";
    std::ofstream(folder / "score.musicxml") << Exported();
    std::string command =
        "XML_CATALOG_FILES='" + (folder / "catalog.xml").string() +
        "' xmllint --noout --nonet --schema '" + (schema / "musicxml.xsd").string() + "' '" +
        (folder / "score.musicxml").string() + "' 2>'" + (folder / "errors.txt").string() + "'";
    int status = std::system(command.c_str());
    std::ifstream errors(folder / "errors.txt");
    std::string text((std::istreambuf_iterator<char>(errors)), {});
    fs::remove_all(folder);
    EXPECT_EQ(status, 0) << text;
}

// Two voices on one staff read as voice 1 and voice 2 of layer 1: both come back as voices of
// their own with the original's notes, and the document comes back the same.
TEST(CorpusVoiceTwo, SecondVoicesInLayerOneComeBackAsTheirVoices) {
    musicxml::ImportOptions options;
    options.voiceTwoInLayerOne = true;
    for (const char* name :
         {"music21-demos-two-voices.xml", "lilypond-42a-MultiVoice-TwoVoicesOnStaff-Lyrics.xml"}) {
        fs::path path = CorpusFolder() / name;
        if (!fs::exists(path)) GTEST_SKIP() << path << " is not in the corpus";
        host::Finale& finale = host::Finale::Instance();
        finale.NewDocument();
        musicxml::ImportFile(finale, path.string(), options);
        std::string info = musicxml::DescribeScore(finale);
        EXPECT_NE(info.find("voice 2 in use"), std::string::npos) << name << "\n" << info;
        EXPECT_EQ(info.find("layers 1 2"), std::string::npos) << name << "\n" << info;
        std::string before = musicxml::MusicOf(finale);
        musicxml::Warnings warnings;
        std::string xml = musicxml::ExportScore(finale, warnings);
        EXPECT_EQ(musicxml::testing::NotesOf(xml),
                  musicxml::testing::NotesOf(musicxml::ReadScoreFile(path.string())))
            << name;
        finale.NewDocument();
        musicxml::ImportScore(finale, xml, "export", options);
        EXPECT_EQ(musicxml::FirstDifference(before, musicxml::MusicOf(finale)), "") << name;
        EXPECT_EQ(finale.ProtocolViolations(), 0) << name;
    }
}

std::string FileName(const ::testing::TestParamInfo<std::string>& info) {
    return TestNameOf(fs::path(info.param).filename().string());
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, ::testing::ValuesIn(CorpusFiles()), FileName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFile);

}  // namespace
