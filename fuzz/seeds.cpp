// Writes the seed corpus of the import's fuzz target: each score of a folder (plain or
// compressed) as plain MusicXML, cut to its first measures so that mutations stay fast.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tinyxml2.h>

#include "host/musicxml/files.h"

namespace {

namespace fs = std::filesystem;

constexpr int MeasuresKept = 4;

// Parses the score, deletes the measures after the fourth in each part directly under the root,
// and prints the tree again: a part of six measures loses its fifth and sixth. Text that does not
// parse comes back as it was.
std::string Cut(const std::string& xml) {
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS) return xml;
    tinyxml2::XMLElement* root = document.RootElement();
    for (tinyxml2::XMLElement* part = root ? root->FirstChildElement("part") : nullptr; part;
         part = part->NextSiblingElement("part")) {
        int kept = 0;
        for (tinyxml2::XMLElement* measure = part->FirstChildElement("measure"); measure;) {
            // Fetched before the deletion, because DeleteChild frees the measure together with its
            // link to the next one.
            tinyxml2::XMLElement* next = measure->NextSiblingElement("measure");
            if (++kept > MeasuresKept) part->DeleteChild(measure);
            measure = next;
        }
    }
    // With no file given the printer collects the text in memory; compact mode leaves out
    // indentation.
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    return printer.CStr();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: import-fuzz-seeds SCORES-FOLDER SEEDS-FOLDER\n");
        return 64;
    }
    fs::create_directories(argv[2]);
    int written = 0;
    for (const auto& entry : fs::directory_iterator(argv[1])) {
        std::string extension = entry.path().extension().string();
        if (extension != ".xml" && extension != ".musicxml" && extension != ".mxl") continue;
        // A score that throws while being read is reported and passed over, so the rest of the
        // folder still yields seeds.
        try {
            std::string xml = musicxml::ReadScoreFile(entry.path().string());
            std::ofstream(fs::path(argv[2]) / entry.path().stem().concat(".xml")) << Cut(xml);
            ++written;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
    }
    std::printf("%d seeds\n", written);
    // A run that made no seed at all ends with a failing exit code.
    return written > 0 ? 0 : 1;
}
