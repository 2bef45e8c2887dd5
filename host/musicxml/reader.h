// MusicXML (partwise) read into a description of the score as the file has it: parts, their
// measures, and in each measure the events of each voice with their exact onsets, the time and
// key, clefs, directions and spanner ends. Nothing here knows the host document; the builder
// makes a document of the description.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/musicxml/exacttime.h"
#include "host/musicxml/report.h"
#include "host/musicxml/vocabulary.h"
#include "host/musicxml/xmlstream.h"

namespace musicxml {

// What one <note> (with the notes of its chord) says, as read.
struct NoteRead {
    Spelled pitch;
    bool unpitched = false;
    bool tieStart = false;
    std::string instrument;
};

struct TupletStartRead {
    int actual = 0;  // 0: take the ratio from the note's time modification
    int normal = 0;
};

struct SlurRead {
    int number = 1;
    bool start = true;
};

// One <lyric> of a note: its line (number and name) and its syllable.
struct LyricRead {
    std::string number;
    std::string name;
    LyricSyllabic syllabic = LyricSyllabic::None;
    std::string text;
    LyricExtend extend = LyricExtend::None;
};

struct EventRead {
    ExactTime onset;
    ExactTime length;
    // One of the file's divisions: a tuplet's durations are rounded to it, and what differs by
    // less is the rounding, not the music.
    ExactTime division{1, 1};
    std::optional<int> written;
    int normalType = 0;
    bool rest = false;
    bool grace = false;
    bool invisible = false;
    bool measureRest = false;
    std::optional<bool> stemUp;
    std::vector<NoteRead> notes;
    int actualNotes = 1;
    int normalNotes = 1;
    std::vector<TupletStartRead> tupletStarts;
    int tupletStops = 0;
    std::vector<std::string> articulations;
    std::vector<SlurRead> slurs;
    std::vector<LyricRead> lyrics;
    std::string voice;      // the file's voice, which slurs pair within
    std::size_t order = 0;  // in the part's document order
};

struct VoicePlace {
    int staff;
    std::string voice;
    auto operator<=>(const VoicePlace&) const = default;
};

struct TimeRead {
    std::vector<int> beats;          // one per group; several: a composite signature
    std::vector<int> beatDurations;  // EDUs, one per group or one for all
    std::string written = "4/4";     // as the file writes it: "3+2/8", "3/4 2/4"
    bool operator==(const TimeRead&) const = default;
};

struct DirectionRead {
    ExactTime position;
    int staff = 1;
    std::optional<std::string> voice;
    std::string text;  // "dynamics:f", "words:Allegro"
};

// One end of a wedge, octave shift, pedal, bracket or dashes.
struct SpannerRead {
    ExactTime position;
    int staff = 1;
    std::string element;
    int number = 1;
    const SpannerShape* start = nullptr;  // none: the end that stops it
};

struct MeasureRead {
    std::string number;
    std::vector<SpannerRead> spanners;
    std::map<VoicePlace, std::vector<EventRead>> voices;
    std::vector<VoicePlace> voiceOrder;
    std::optional<TimeRead> time;
    std::optional<std::uint16_t> key;
    std::map<int, std::uint16_t> clefs;  // by staff, in effect from the measure's start
    // By staff, the clefs that change within the measure and where; the last one holds on.
    std::map<int, std::vector<std::pair<ExactTime, std::uint16_t>>> clefChanges;
    std::vector<DirectionRead> directions;
    ExactTime end;
};

struct PartRead {
    std::string id;
    std::string name;
    int staves = 1;
    std::vector<MeasureRead> measures;
    std::map<std::string, std::string> instruments;  // score-instrument names by id
    std::map<std::string, int> unpitchedKeys;        // midi-unpitched, from 1, by instrument id
};

// The longest measure, in EDUs, written or as its music needs it: longer ones would only cost
// time and memory.
constexpr std::int64_t MaximumMeasureLength = 256 * 4 * EdusPerQuarter;

struct ScoreRead {
    std::vector<PartRead> parts;
};

// The score of a file's text, read piece by piece: what it costs is the description and one
// measure's elements. A text that is not partwise MusicXML, or whose music cannot be read,
// throws ScoreError naming the file, part and measure.
ScoreRead ReadScore(const xmlstream::TextSource& source, const std::string& file, Losses& losses);
ScoreRead ReadScore(const std::string& source, const std::string& file, Losses& losses);

}  // namespace musicxml
