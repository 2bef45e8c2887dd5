/*
 * Flattens MusicXML text into sorted lines of plain text, one per printed note or rest, grouped by
 * part, staff and voice. The text is first stripped of processing instructions, then parsed, and a
 * time cursor walks through each measure to give notes their onsets. Onsets and ends can be
 * snapped to a grid before they are written out, and a grid of 0 keeps exact times. The grouped
 * lines can then be merged so that voices no longer matter, only staves.
 */
#include "notelist.h"

#include <algorithm>
#include <numeric>
#include <tinyxml2.h>

#include "host/musicxml/exacttime.h"
#include "host/musicxml/reader.h"

namespace musicxml::testing {
namespace {

using tinyxml2::XMLElement;

// The fallback covers both a missing element and one without text, for which GetText() returns
// null.
std::string Text(const XMLElement* element, const char* fallback = "") {
    return element && element->GetText() ? element->GetText() : fallback;
}

std::string TimeText(const ExactTime& time) {
    return std::to_string(time.numerator) + "/" + std::to_string(time.denominator);
}

// Builds step, alter and octave into one word, so a C in octave 4 gives "C04". A missing alter
// reads as 0, which makes it equal to an explicit 0.
std::string PitchOf(const XMLElement* note) {
    if (note->FirstChildElement("rest")) return "rest";
    const XMLElement* pitch = note->FirstChildElement("pitch");
    if (pitch) {
        return Text(pitch->FirstChildElement("step")) +
               Text(pitch->FirstChildElement("alter"), "0") +
               Text(pitch->FirstChildElement("octave"));
    }
    const XMLElement* unpitched = note->FirstChildElement("unpitched");
    if (unpitched == nullptr || unpitched->FirstChildElement("display-step") == nullptr) return "x";
    return "x" + Text(unpitched->FirstChildElement("display-step")) +
           Text(unpitched->FirstChildElement("display-octave"));
}

ExactTime OnGrid(const ExactTime& time, int grid) {
    if (grid == 0) return time;
    std::int64_t scaled = time.numerator * grid;
    // Adds half a step before the integer division, so non-negative times round to the nearest
    // step with halves going up. For 1/3 on a grid of 8, (2 * 8 + 3) / (2 * 3) is 3, giving 3/8.
    std::int64_t rounded = (2 * scaled + time.denominator) / (2 * time.denominator);
    return ExactTime::Of(rounded, grid);
}

// Processing instructions after the XML declaration (Finale writes some) say nothing about the
// music, and tinyxml2 takes them for misplaced declarations.
std::string WithoutProcessingInstructions(const std::string& xml) {
    std::string text;
    std::size_t at = 0;
    for (std::size_t found = xml.find("<?", at); found != std::string::npos;
         found = xml.find("<?", at)) {
        std::size_t end = xml.find("?>", found);
        if (end == std::string::npos) break;
        // The declaration survives only at the very start, with nothing but whitespace or byte
        // order mark bytes ahead of it.
        bool declaration = xml.compare(found, 5, "<?xml") == 0 &&
                           xml.find_first_not_of(" \t\r\n\xEF\xBB\xBF") == found;
        text.append(xml, at, found - at);
        if (declaration) text.append(xml, found, end + 2 - found);
        at = end + 2;
    }
    text.append(xml, at, std::string::npos);
    return text;
}

}  // namespace

int FinestDivisions(const std::string& xml) {
    int finest = 0;
    const std::string tag = "<divisions>";
    for (std::size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
        int divisions = std::stoi(xml.substr(at + tag.size()));
        // The least common multiple can express every division found: 4 and 6 give 12. With no tag
        // the result stays 0, which OnGrid takes as no grid.
        finest = finest == 0 ? divisions : std::lcm(finest, divisions);
    }
    return finest;
}

std::map<VoiceKey, std::vector<NoteLine>> NotesOf(const std::string& xml, int grid) {
    tinyxml2::XMLDocument document;
    std::string text = WithoutProcessingInstructions(xml);
    document.Parse(text.c_str(), text.size());
    std::map<VoiceKey, std::vector<NoteLine>> notes;
    const XMLElement* root = document.RootElement();
    for (const XMLElement* part = root->FirstChildElement("part"); part;
         part = part->NextSiblingElement("part")) {
        std::string id = part->Attribute("id");
        // Both maps live as long as the part, so a voice keeps its number from measure to measure.
        std::map<std::pair<int, std::string>, int> voiceNumbers;
        std::map<int, int> voicesOnStaff;
        int measureIndex = 0;
        // Carries over into later measures, since a measure need not repeat its divisions.
        int divisions = 1;
        for (const XMLElement* measure = part->FirstChildElement("measure"); measure;
             measure = measure->NextSiblingElement("measure")) {
            ++measureIndex;
            ExactTime cursor;
            ExactTime chordOnset;
            std::string chordStaff = "1";
            std::string chordVoice = "1";
            for (const XMLElement* child = measure->FirstChildElement(); child;
                 child = child->NextSiblingElement()) {
                std::string name = child->Name();
                // Captures by reference, so it reads the divisions in force at the current child.
                auto length = [&]() {
                    return ExactTime::Of(
                        std::stoll(Text(child->FirstChildElement("duration"), "0")), divisions);
                };
                if (name == "attributes" && child->FirstChildElement("divisions")) {
                    divisions = std::stoi(Text(child->FirstChildElement("divisions")));
                } else if (name == "backup") {
                    cursor = cursor - length();
                } else if (name == "forward") {
                    cursor = cursor + length();
                } else if (name == "note") {
                    bool grace = child->FirstChildElement("grace") != nullptr;
                    ExactTime duration = grace ? ExactTime{} : length();
                    bool chord = child->FirstChildElement("chord") != nullptr;
                    ExactTime onset = chord ? chordOnset : cursor;
                    // Chord notes leave the cursor alone, because the first note of the chord has
                    // already moved it.
                    if (!chord) cursor = cursor + duration;
                    chordOnset = onset;
                    // A chord note without voice or staff of its own is the chord's.
                    if (!chord || child->FirstChildElement("staff")) {
                        chordStaff = Text(child->FirstChildElement("staff"), "1");
                    }
                    if (!chord || child->FirstChildElement("voice")) {
                        chordVoice = Text(child->FirstChildElement("voice"), "1");
                    }
                    int staff = std::stoi(chordStaff);
                    std::string voice = chordVoice;
                    // Voices are numbered from 1 on each staff by first appearance, so the file's
                    // own labels drop out: voice "5", if first on staff 2, becomes 1.
                    auto [found, added] = voiceNumbers.try_emplace({staff, voice}, 0);
                    if (added) found->second = ++voicesOnStaff[staff];
                    bool silent =
                        child->FirstChildElement("rest") && child->Attribute("print-object", "no");
                    // Skipped only now, because a hidden rest must still advance the cursor and
                    // claim its voice number.
                    if (silent) continue;
                    ExactTime start = OnGrid(onset, grid);
                    notes[{id, staff, found->second}].push_back(
                        "m" + std::to_string(measureIndex) + " " + TimeText(start) + " " +
                        TimeText(OnGrid(onset + duration, grid) - start) + " " + PitchOf(child) +
                        (grace ? " grace" : ""));
                }
            }
        }
    }
    // Sorts as text, so m10 comes before m2, and the order of notes in the file stops mattering.
    for (auto& [key, lines] : notes) std::sort(lines.begin(), lines.end());
    return notes;
}

std::map<VoiceKey, std::vector<NoteLine>> PerStaff(
    const std::map<VoiceKey, std::vector<NoteLine>>& notes) {
    std::map<VoiceKey, std::vector<NoteLine>> merged;
    for (const auto& [key, lines] : notes) {
        // Voice 0 marks a merged staff and cannot clash with real voices, which start at 1.
        auto& target = merged[{std::get<0>(key), std::get<1>(key), 0}];
        target.insert(target.end(), lines.begin(), lines.end());
    }
    // Joining sorted voices end to end does not leave the whole sorted, hence the second sort.
    for (auto& [key, lines] : merged) std::sort(lines.begin(), lines.end());
    return merged;
}

}  // namespace musicxml::testing
