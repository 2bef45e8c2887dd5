// The notes of a MusicXML text as a reader hears them, for comparing an export with its
// original: per part, staff and voice (voices counted in the order they appear on the staff),
// each note's onset, duration and pitch. Unprinted rests and forwards are silence, not notes.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace musicxml::testing {

using VoiceKey = std::tuple<std::string, int, int>;  // part, staff, voice in order of appearance
using NoteLine = std::string;                        // "onset duration pitch", exact quarters
// With a grid (divisions of a quarter), each note's onset and end are rounded to it: the notes
// as a file of those divisions can write them.
std::map<VoiceKey, std::vector<NoteLine>> NotesOf(const std::string& xml, int grid = 0);
// The divisions that every <divisions> of the text divides (0 for none): its finest grid.
int FinestDivisions(const std::string& xml);
// The same notes with the voices of each staff taken together (voice 0).
std::map<VoiceKey, std::vector<NoteLine>> PerStaff(
    const std::map<VoiceKey, std::vector<NoteLine>>& notes);

}  // namespace musicxml::testing
