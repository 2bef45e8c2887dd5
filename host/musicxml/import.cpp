#include "host/musicxml/import.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <variant>
#include <tinyxml2.h>
#include <vector>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/musicxml/exacttime.h"
#include "host/musicxml/files.h"
#include "host/musicxml/keeping.h"
#include "host/musicxml/vocabulary.h"
#include "host/percussion.h"
#include "host/score.h"
#include "host/smartshapes.h"

namespace musicxml {
namespace {

using tinyxml2::XMLElement;

constexpr int MaximumDuration = 0xFFFF;
constexpr std::uint16_t HoldValueDefault = 100;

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

struct EventRead {
    ExactTime onset;
    ExactTime length;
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
};

struct VoicePlace {
    int staff;
    std::string voice;
    auto operator<=>(const VoicePlace&) const = default;
};

struct TimeRead {
    std::vector<int> beats;          // one per group; several: a composite signature
    std::vector<int> beatDurations;  // EDUs, one per group or one for all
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
    std::vector<DirectionRead> directions;
    ExactTime end;
};

struct PartRead {
    std::string id;
    std::string name;
    int staves = 1;
    std::vector<MeasureRead> measures;
    std::map<std::string, std::string> instruments;  // score-instrument names by id
};

// Warnings gathered as "what" per place, so that one kind of loss is reported once a measure.
class Losses {
public:
    void Add(const Place& place, const std::string& what) {
        if (seen_.insert({place.part, place.measure, what}).second) {
            warnings_.push_back({place, what});
        }
    }
    Warnings Take() { return std::move(warnings_); }

private:
    std::set<std::tuple<std::string, int, std::string>> seen_;
    Warnings warnings_;
};

int IntegerText(const XMLElement* element, int fallback) {
    if (element == nullptr || element->GetText() == nullptr) return fallback;
    try {
        return static_cast<int>(std::lround(std::stod(element->GetText())));
    } catch (...) {
        return fallback;
    }
}

std::string Text(const XMLElement* element) {
    return element && element->GetText() ? element->GetText() : "";
}

const char* Attribute(const XMLElement* element, const char* name, const char* fallback) {
    const char* value = element->Attribute(name);
    return value ? value : fallback;
}

// Reading one part's measures.
class PartReader {
public:
    PartReader(const std::string& file, PartRead& part, Losses& losses)
        : file_(file), part_(part), losses_(losses) {}

    void Read(const XMLElement* partElement) {
        int index = 0;
        for (const XMLElement* measure = partElement->FirstChildElement("measure"); measure;
             measure = measure->NextSiblingElement("measure")) {
            ++index;
            ReadMeasure(measure, index);
        }
    }

private:
    Place Here() const { return {part_.id, measureIndex_}; }
    [[noreturn]] void Fail(const std::string& what) const { throw ScoreError(file_, Here(), what); }
    void Lose(const std::string& what) { losses_.Add(Here(), what); }

    void ReadMeasure(const XMLElement* element, int index) {
        measureIndex_ = index;
        part_.measures.emplace_back();
        MeasureRead& measure = part_.measures.back();
        measure.number = Attribute(element, "number", "");
        measure.clefs = std::exchange(pendingClefs_, {});
        cursor_ = {};
        lastPlace_.reset();
        for (const XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            std::string name = child->Name();
            if (name == "attributes") {
                ReadAttributes(child, measure);
            } else if (name == "note") {
                ReadNote(child, measure);
            } else if (name == "backup") {
                cursor_ = cursor_ - Length(child);
                if (cursor_ < ExactTime{}) Fail("a backup reaches before the measure's start");
            } else if (name == "forward") {
                cursor_ = cursor_ + Length(child);
            } else if (name == "direction") {
                ReadDirection(child, measure);
            } else if (name == "harmony" || name == "figured-bass" || name == "sound" ||
                       name == "listening" || name == "grouping" || name == "link" ||
                       name == "bookmark") {
                Lose(name + " not represented");
            }
            measure.end = std::max(measure.end, cursor_);
        }
    }

    ExactTime Length(const XMLElement* element) const {
        const XMLElement* duration = element->FirstChildElement("duration");
        if (duration == nullptr || duration->GetText() == nullptr) Fail("a duration is missing");
        double value = 0;
        try {
            value = std::stod(duration->GetText());
        } catch (...) {
            Fail(std::string("the duration '") + duration->GetText() + "' is not a number");
        }
        if (value < 0 || value > 1e7 || value != std::floor(value)) {
            Fail(std::string("a duration that does not fit: ") + duration->GetText());
        }
        return ExactTime::Of(static_cast<std::int64_t>(value) * EdusPerQuarter, divisions_);
    }

    void ReadAttributes(const XMLElement* element, MeasureRead& measure) {
        if (const XMLElement* divisions = element->FirstChildElement("divisions")) {
            divisions_ = IntegerText(divisions, 0);
            if (divisions_ <= 0) Fail("divisions must be a positive number");
        }
        if (const XMLElement* staves = element->FirstChildElement("staves")) {
            part_.staves = std::max(part_.staves, IntegerText(staves, 1));
        }
        if (const XMLElement* key = element->FirstChildElement("key")) ReadKey(key, measure);
        if (const XMLElement* time = element->FirstChildElement("time")) ReadTime(time, measure);
        for (const XMLElement* clef = element->FirstChildElement("clef"); clef;
             clef = clef->NextSiblingElement("clef")) {
            ReadClef(clef, measure);
        }
        if (element->FirstChildElement("transpose")) Lose("transposition not represented");
        if (element->FirstChildElement("measure-style")) Lose("measure style not represented");
    }

    void ReadKey(const XMLElement* key, MeasureRead& measure) {
        if (cursor_ > ExactTime{}) Lose("key change within the measure moved to its start");
        const XMLElement* fifths = key->FirstChildElement("fifths");
        if (fifths == nullptr) {
            Lose("non-traditional key read as C major");
            measure.key = 0;
            return;
        }
        int count = IntegerText(fifths, 0);
        if (count < -7 || count > 7) {
            Lose("a key of " + std::to_string(count) + " fifths read as C major");
            measure.key = 0;
            return;
        }
        std::string mode = Text(key->FirstChildElement("mode"));
        if (!mode.empty() && mode != "major" && mode != "minor" && mode != "none") {
            Lose("mode " + mode + " read as major");
        }
        measure.key = KeyWordOf(count, mode == "minor");
    }

    void ReadTime(const XMLElement* time, MeasureRead& measure) {
        if (time->FirstChildElement("senza-misura")) {
            Lose("senza misura not represented");
            return;
        }
        TimeRead read;
        for (const XMLElement* beats = time->FirstChildElement("beats"); beats;
             beats = beats->NextSiblingElement("beats")) {
            const XMLElement* type = beats->NextSiblingElement("beat-type");
            int beatType = IntegerText(type, 4);
            if (beatType <= 0 || 4096 % beatType != 0) {
                Fail("a beat type of " + Text(type) + " does not fit");
            }
            std::string text = Text(beats);
            std::vector<int> groups;
            for (std::size_t at = 0; at <= text.size();) {
                std::size_t plus = text.find('+', at);
                std::string piece = text.substr(at, plus == std::string::npos ? plus : plus - at);
                int count = 0;
                try {
                    count = std::stoi(piece);
                } catch (...) {
                    Fail("the beats '" + text + "' are not numbers");
                }
                if (count <= 0 || count > 0x7FFF) Fail("a time signature of " + text + " beats");
                groups.push_back(count);
                if (plus == std::string::npos) break;
                at = plus + 1;
            }
            for (int count : groups) {
                read.beats.push_back(count);
                read.beatDurations.push_back(4096 / beatType);
            }
        }
        if (read.beats.empty()) Fail("a time signature without beats");
        measure.time = read;
    }

    void ReadClef(const XMLElement* clef, MeasureRead& measure) {
        int staff = clef->IntAttribute("number", 1);
        std::string sign = Text(clef->FirstChildElement("sign"));
        int line = IntegerText(clef->FirstChildElement("line"), sign == "F" ? 4 : sign == "C" ? 3 : 2);
        int octave = IntegerText(clef->FirstChildElement("clef-octave-change"), 0);
        std::optional<std::uint16_t> number = ClefNumber(sign, line, octave);
        if (!number) {
            Lose("clef " + sign + std::to_string(line) + " read as treble clef");
            number = 0;
        }
        if (cursor_ > ExactTime{}) {
            Lose("clef change within the measure takes effect from the next measure");
            pendingClefs_[staff] = *number;
            return;
        }
        measure.clefs[staff] = *number;
    }

    void ReadDirection(const XMLElement* direction, MeasureRead& measure) {
        ExactTime position = cursor_;
        if (const XMLElement* offset = direction->FirstChildElement("offset")) {
            position = position + ExactTime::Of(IntegerText(offset, 0) * EdusPerQuarter, divisions_);
            if (position < ExactTime{}) position = {};
        }
        int staff = IntegerText(direction->FirstChildElement("staff"), 1);
        std::optional<std::string> voice;
        if (const XMLElement* element = direction->FirstChildElement("voice")) voice = Text(element);
        for (const XMLElement* type = direction->FirstChildElement("direction-type"); type;
             type = type->NextSiblingElement("direction-type")) {
            for (const XMLElement* child = type->FirstChildElement(); child;
                 child = child->NextSiblingElement()) {
                std::string name = child->Name();
                std::string text;
                if (name == "dynamics") {
                    const XMLElement* mark = child->FirstChildElement();
                    if (mark == nullptr) continue;
                    text = std::string("dynamics:") +
                           (std::string(mark->Name()) == "other-dynamics" ? Text(mark) : mark->Name());
                } else if (name == "words") {
                    if (Text(child).empty()) continue;
                    text = "words:" + Text(child);
                } else if (IsSpanner(name)) {
                    ReadSpanner(child, {position, staff, name}, measure);
                    continue;
                } else {
                    Lose(name + " not represented");
                    continue;
                }
                measure.directions.push_back({position, staff, voice, text});
            }
        }
    }

    static bool IsSpanner(const std::string& name) {
        return name == "wedge" || name == "octave-shift" || name == "pedal" || name == "bracket" ||
               name == "dashes";
    }

    // A spanner's start or stop; its continuations say nothing the shape does not.
    void ReadSpanner(const XMLElement* element, SpannerRead spanner, MeasureRead& measure) {
        std::string type = Attribute(element, "type", "");
        spanner.number = element->IntAttribute("number", 1);
        if (type == "continue") return;
        if (spanner.element == "pedal" && type != "start" && type != "stop") {
            Lose("pedal " + type + " not represented");
            return;
        }
        if (spanner.element == "bracket") ReadBracketLook(element);
        if (type != "stop") {
            int size = spanner.element == "octave-shift" ? element->IntAttribute("size", 8) : 0;
            spanner.start = SpannerStarting(spanner.element, type, size);
            if (spanner.start == nullptr) {
                Lose(spanner.element + " " + type +
                     (size ? " of size " + std::to_string(size) : "") + " not represented");
                return;
            }
        }
        measure.spanners.push_back(spanner);
    }

    // A bracket is held as a plain solid line.
    void ReadBracketLook(const XMLElement* bracket) {
        std::string end = Attribute(bracket, "line-end", "none");
        std::string line = Attribute(bracket, "line-type", "solid");
        if (end != "none") Lose("bracket line end " + end + " not represented");
        if (line != "solid") Lose("bracket line type " + line + " not represented");
    }

    void ReadNote(const XMLElement* element, MeasureRead& measure) {
        NoteRead note;
        EventRead event;
        bool chord = element->FirstChildElement("chord") != nullptr;
        event.grace = element->FirstChildElement("grace") != nullptr;
        if (element->FirstChildElement("cue")) Lose("cue note read as a normal note");
        if (const XMLElement* pitch = element->FirstChildElement("pitch")) {
            note.pitch = PitchOf(pitch, "step", "octave");
            double alter = 0;
            if (const XMLElement* a = pitch->FirstChildElement("alter")) alter = a->DoubleText(0);
            if (alter != std::floor(alter)) Lose("microtone rounded to the nearest semitone");
            note.pitch.alter = static_cast<int>(std::lround(alter));
        } else if (const XMLElement* unpitched = element->FirstChildElement("unpitched")) {
            note.unpitched = true;
            note.pitch = unpitched->FirstChildElement("display-step")
                             ? PitchOf(unpitched, "display-step", "display-octave")
                             : Spelled{6, 0, 4};
            if (const XMLElement* instrument = element->FirstChildElement("instrument")) {
                note.instrument = Attribute(instrument, "id", "");
            }
        } else if (const XMLElement* rest = element->FirstChildElement("rest")) {
            event.rest = true;
            event.measureRest = std::string(Attribute(rest, "measure", "no")) == "yes";
        } else {
            Fail("a note without pitch, unpitched or rest");
        }
        event.length = event.grace ? ExactTime{} : Length(element);
        ReadValue(element, event);
        KeepTimeModificationToDuration(event);
        event.invisible = std::string(Attribute(element, "print-object", "yes")) == "no";
        for (const XMLElement* tie = element->FirstChildElement("tie"); tie;
             tie = tie->NextSiblingElement("tie")) {
            if (std::string(Attribute(tie, "type", "")) == "start") note.tieStart = true;
        }
        std::string stem = Text(element->FirstChildElement("stem"));
        if (stem == "up" || stem == "down") event.stemUp = stem == "up";
        if (stem == "double") Lose("double stem not represented");
        if (const XMLElement* notations = element->FirstChildElement("notations")) {
            ReadNotations(notations, event, note);
        }
        if (element->FirstChildElement("lyric")) Lose("lyrics not represented");
        if (element->FirstChildElement("notehead")) Lose("notehead style not represented");
        int staff = IntegerText(element->FirstChildElement("staff"), 1);
        if (staff < 1) Fail("staff " + std::to_string(staff));
        std::string voice = Text(element->FirstChildElement("voice"));
        if (voice.empty()) voice = "1";
        VoicePlace place{staff, voice};
        if (chord) {
            AddToChord(measure, place, event, note);
            return;
        }
        event.onset = cursor_;
        if (!event.rest) event.notes.push_back(note);
        lastPlace_ = place;
        lastOnset_ = cursor_;
        Append(measure, place, std::move(event));
        cursor_ = cursor_ + measure.voices[place].back().length;
    }

    static Spelled PitchOf(const XMLElement* pitch, const char* stepName, const char* octaveName) {
        std::string step = Text(pitch->FirstChildElement(stepName));
        int letter = step.size() == 1 ? StepOfLetter(step[0]) : -1;
        return {std::max(letter, 0), 0, IntegerText(pitch->FirstChildElement(octaveName), 4)};
    }

    void ReadValue(const XMLElement* element, EventRead& event) {
        if (const XMLElement* type = element->FirstChildElement("type")) {
            std::optional<int> edus = EdusOfType(Text(type));
            if (!edus) Fail("no such note value: " + Text(type));
            int dots = 0;
            for (const XMLElement* dot = element->FirstChildElement("dot"); dot;
                 dot = dot->NextSiblingElement("dot")) {
                ++dots;
            }
            int written = *edus;
            for (int dot = 1; dot <= dots; ++dot) written += *edus >> dot;
            event.written = written;
        }
        if (const XMLElement* modification = element->FirstChildElement("time-modification")) {
            event.actualNotes = IntegerText(modification->FirstChildElement("actual-notes"), 1);
            event.normalNotes = IntegerText(modification->FirstChildElement("normal-notes"), 1);
            if (event.actualNotes < 1 || event.normalNotes < 1) Fail("a tuplet of no notes");
            if (auto unit = EdusOfType(Text(modification->FirstChildElement("normal-type")))) {
                event.normalType = *unit;
            }
        }
    }

    // Some writers give a nested tuplet's notes the inner ratio over the wrong normal notes;
    // when the duration, the note value and the actual notes agree on another, that one holds.
    void KeepTimeModificationToDuration(EventRead& event) {
        if (!event.written || event.actualNotes == event.normalNotes || event.grace) return;
        ExactTime played =
            ExactTime::Of(std::int64_t{*event.written} * event.normalNotes, event.actualNotes);
        if (played == event.length) return;
        ExactTime normal = event.length.Times(event.actualNotes, *event.written);
        if (!normal.IsWhole() || normal.numerator < 1 || normal.numerator > 0xFFFF) return;
        event.normalNotes = static_cast<int>(normal.numerator);
        Lose("a time modification disagreeing with its duration takes the duration's");
    }

    void ReadNotations(const XMLElement* notations, EventRead& event, NoteRead& note) {
        for (const XMLElement* child = notations->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            std::string name = child->Name();
            if (name == "tied") {
                std::string type = Attribute(child, "type", "");
                if (type == "start") note.tieStart = true;
                if (type == "let-ring" || type == "continue") Lose("tie " + type + " not represented");
            } else if (name == "tuplet") {
                ReadTuplet(child, event);
            } else if (name == "slur") {
                std::string type = Attribute(child, "type", "");
                if (type == "start" || type == "stop") {
                    event.slurs.push_back({child->IntAttribute("number", 1), type == "start"});
                }
            } else if (name == "fermata") {
                event.articulations.push_back("fermata");
            } else if (name == "articulations" || name == "ornaments") {
                for (const XMLElement* mark = child->FirstChildElement(); mark;
                     mark = mark->NextSiblingElement()) {
                    std::string markName = mark->Name();
                    if (markName == "accidental-mark" || markName == "wavy-line" ||
                        markName == "tremolo" || markName == "other-articulation" ||
                        markName == "other-ornament") {
                        Lose(markName + " not represented");
                    } else {
                        event.articulations.push_back(markName);
                    }
                }
            } else if (name == "dynamics") {
                Lose("dynamics attached to a note not represented");
            } else {
                Lose(name + " not represented");
            }
        }
    }

    void ReadTuplet(const XMLElement* tuplet, EventRead& event) {
        std::string type = Attribute(tuplet, "type", "");
        if (type == "stop") {
            ++event.tupletStops;
            return;
        }
        if (type != "start") return;
        TupletStartRead start;
        const XMLElement* actual = tuplet->FirstChildElement("tuplet-actual");
        const XMLElement* normal = tuplet->FirstChildElement("tuplet-normal");
        if (actual && normal) {
            start.actual = IntegerText(actual->FirstChildElement("tuplet-number"), 0);
            start.normal = IntegerText(normal->FirstChildElement("tuplet-number"), 0);
            if (start.actual < 1 || start.normal < 1) start = {};
        }
        event.tupletStarts.push_back(start);
    }

    void Append(MeasureRead& measure, const VoicePlace& place, EventRead event) {
        auto& events = measure.voices[place];
        if (events.empty()) measure.voiceOrder.push_back(place);
        events.push_back(std::move(event));
    }

    void AddToChord(MeasureRead& measure, const VoicePlace& place, EventRead& event,
                    const NoteRead& note) {
        if (lastPlace_ && lastPlace_->staff != place.staff) {
            // A chord note on another staff sounds with the chord: a note of its own there.
            event.onset = lastOnset_;
            event.notes.push_back(note);
            Append(measure, place, std::move(event));
            return;
        }
        auto found = measure.voices.find(lastPlace_ ? *lastPlace_ : place);
        if (found == measure.voices.end() || found->second.empty() || found->second.back().rest) {
            Fail("a chord note without a note before it");
        }
        EventRead& chord = found->second.back();
        if (chord.notes.size() >= host::MaximumNotes) {
            Fail("a chord of " + std::to_string(chord.notes.size() + 1) +
                 " notes (12 at most)");
        }
        if (!(event.length == chord.length) && !chord.grace) {
            Lose("chord note of another duration takes the chord's duration");
        }
        chord.notes.push_back(note);
        for (const std::string& mark : event.articulations) {
            if (std::find(chord.articulations.begin(), chord.articulations.end(), mark) ==
                chord.articulations.end()) {
                chord.articulations.push_back(mark);
            }
        }
        chord.slurs.insert(chord.slurs.end(), event.slurs.begin(), event.slurs.end());
    }

    const std::string& file_;
    PartRead& part_;
    Losses& losses_;
    int measureIndex_ = 0;
    int divisions_ = 1;
    ExactTime cursor_;
    std::optional<VoicePlace> lastPlace_;
    ExactTime lastOnset_;
    std::map<int, std::uint16_t> pendingClefs_;
};


struct ScoreRead {
    std::vector<PartRead> parts;
};

std::string ParseProblem(const tinyxml2::XMLDocument& document) {
    std::string problem = document.ErrorStr() ? document.ErrorStr() : "not XML";
    return "not MusicXML: the XML is malformed or truncated (" + problem + ")";
}

ScoreRead ReadScore(const std::string& source, const std::string& file, Losses& losses) {
    std::string xml = WithoutProcessingInstructions(source);
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS) {
        throw ScoreError(file, {}, ParseProblem(document));
    }
    const XMLElement* root = document.RootElement();
    std::string rootName = root ? root->Name() : "";
    if (rootName == "score-timewise") {
        throw ScoreError(file, {}, "a timewise score; only partwise MusicXML is read");
    }
    if (rootName != "score-partwise") {
        throw ScoreError(file, {}, "not MusicXML (the root element is <" + rootName + ">)");
    }
    const XMLElement* list = root->FirstChildElement("part-list");
    if (list == nullptr) throw ScoreError(file, {}, "not MusicXML: no part-list");
    ScoreRead score;
    for (const XMLElement* entry = list->FirstChildElement("score-part"); entry;
         entry = entry->NextSiblingElement("score-part")) {
        PartRead part;
        part.id = Attribute(entry, "id", "");
        part.name = Text(entry->FirstChildElement("part-name"));
        for (const XMLElement* instrument = entry->FirstChildElement("score-instrument"); instrument;
             instrument = instrument->NextSiblingElement("score-instrument")) {
            part.instruments[Attribute(instrument, "id", "")] =
                Text(instrument->FirstChildElement("instrument-name"));
        }
        score.parts.push_back(std::move(part));
    }
    for (const XMLElement* element = root->FirstChildElement("part"); element;
         element = element->NextSiblingElement("part")) {
        std::string id = Attribute(element, "id", "");
        auto part = std::find_if(score.parts.begin(), score.parts.end(),
                                 [&id](const PartRead& p) { return p.id == id; });
        if (part == score.parts.end()) {
            throw ScoreError(file, {id, 0}, "a part that the part-list does not name");
        }
        PartReader(file, *part, losses).Read(element);
    }
    if (score.parts.empty()) throw ScoreError(file, {}, "a score without parts");
    for (const PartRead& part : score.parts) {
        if (part.measures.empty()) throw ScoreError(file, {part.id, 0}, "a part without measures");
        if (part.measures.size() != score.parts.front().measures.size()) {
            throw ScoreError(file, {part.id, 0},
                             "the part has " + std::to_string(part.measures.size()) +
                                 " measures, the first part " +
                                 std::to_string(score.parts.front().measures.size()));
        }
    }
    return score;
}

// Notes that start before the voice's music before them has ended go to a voice of their own,
// so that each layer stays a sequence.
void SeparateOverlaps(MeasureRead& measure, const std::string& part, int index, Losses& losses) {
    for (std::size_t at = 0; at < measure.voiceOrder.size(); ++at) {
        VoicePlace place = measure.voiceOrder[at];
        std::vector<EventRead> kept;
        std::vector<EventRead> moved;
        ExactTime end;
        for (EventRead& event : measure.voices[place]) {
            if (event.onset < end) {
                moved.push_back(std::move(event));
                continue;
            }
            end = event.onset + event.length;
            kept.push_back(std::move(event));
        }
        measure.voices[place] = std::move(kept);
        if (moved.empty()) continue;
        losses.Add({part, index}, "overlapping notes of voice " + place.voice +
                                      " moved to a layer of their own");
        VoicePlace extra{place.staff, place.voice + "'"};
        auto& target = measure.voices[extra];
        if (target.empty()) measure.voiceOrder.push_back(extra);
        for (EventRead& event : moved) target.push_back(std::move(event));
    }
}

struct MeasureShape {
    int beats = 4;
    int beatDuration = 1024;
    std::int64_t length = 4096;
};

struct ShapeEnd {
    std::uint16_t staffID;
    std::uint16_t measure;
    int layer;
    std::uint32_t entryNumber;
};

struct OpenTuplet {
    int first;
    int last;
    int actual;
    int normal;
    bool implicit;
    int unit;
    int written;
};

class Builder {
public:
    Builder(host::Finale& finale, const std::string& file, ScoreRead& score, Losses& losses,
            const ImportOptions& options)
        : finale_(finale), file_(file), score_(score), losses_(losses), options_(options) {}

    void Build() {
        finale_.AddDefaultPreferences();
        PutClefList();
        BuildMeasures();
        for (PartRead& part : score_.parts) BuildPart(part);
        for (const auto& [slur, start] : openSlurs_) {
            losses_.Add({slur.first, start.measure},
                        "slur " + std::to_string(slur.second) + " that never ends not represented");
        }
        for (const auto& [spanner, start] : openSpanners_) {
            losses_.Add({std::get<0>(spanner), start.end.measure},
                        std::get<1>(spanner) + " that never ends not represented");
        }
    }

private:
    [[noreturn]] void Fail(const Place& place, const std::string& what) const {
        throw ScoreError(file_, place, what);
    }

    void PutClefList() {
        std::uint32_t version = finale_.HostVersion();
        std::size_t size = version >= 0x11000000 ? 20 : 18;
        const std::vector<Clef>& clefs = ClefList();
        for (std::size_t number = 5; number < clefs.size(); ++number) {
            host::Bytes record(size, 0);
            host::Write16(record.data(), static_cast<std::uint16_t>(clefs[number].middleCPosition));
            finale_.PutRecord(host::ClefTag, host::OtherKey(static_cast<std::uint16_t>(number)),
                              record);
        }
    }

    void BuildMeasures() {
        const PartRead& first = score_.parts.front();
        TimeRead time{{4}, {1024}};
        std::uint16_t key = 0;
        for (std::size_t m = 0; m < first.measures.size(); ++m) {
            const MeasureRead& measure = first.measures[m];
            if (measure.time) time = *measure.time;
            if (measure.key) key = *measure.key;
            for (const PartRead& part : score_.parts) {
                const auto& other = part.measures[m].time;
                if (other && !(*other == time)) {
                    losses_.Add({part.id, static_cast<int>(m + 1)},
                                "time signature differing from the first part's not represented");
                }
            }
            PutMeasure(static_cast<int>(m + 1), time, key);
        }
    }

    void PutMeasure(int number, const TimeRead& time, std::uint16_t key) {
        auto measure = static_cast<std::uint16_t>(number);
        bool composite = time.beats.size() > 1;
        bool mixedBeats = std::adjacent_find(time.beatDurations.begin(), time.beatDurations.end(),
                                             std::not_equal_to<>()) != time.beatDurations.end();
        MeasureShape shape;
        shape.length = 0;
        for (std::size_t g = 0; g < time.beats.size(); ++g) {
            shape.length += std::int64_t{time.beats[g]} * time.beatDurations[g];
        }
        shape.beats = composite ? number : time.beats.front();
        shape.beatDuration = composite && mixedBeats ? number : time.beatDurations.front();
        shapes_.push_back(shape);
        finale_.AddMeasures(1, key, static_cast<std::uint16_t>(shape.beats),
                            static_cast<std::uint16_t>(shape.beatDuration));
        measureKeys_.push_back(key);
        if (!composite) return;
        PutCompositeTop(measure, time.beats);
        if (mixedBeats) PutCompositeBottom(measure, time.beatDurations);
        std::uint16_t flags = CompositeTopFlag | (mixedBeats ? CompositeBottomFlag : 0);
        ChangeMeasureFlags(measure, flags);
    }

    void ChangeMeasureFlags(std::uint16_t measure, std::uint16_t flags) {
        host::Bytes record = *finale_.Record(host::MeasureTag, host::OtherKey(measure));
        int at = record.size() >= 30 ? 12 : 8;
        host::Write16(record.data() + at, host::Read16(record.data() + at) | flags);
        finale_.PutRecord(host::MeasureTag, host::OtherKey(measure), record);
    }

    void PutCompositeTop(std::uint16_t number, const std::vector<int>& beats) {
        for (std::size_t at = 0; at < beats.size(); at += 2) {
            host::Bytes record(12, 0);
            for (std::size_t e = 0; e < 2 && at + e < beats.size(); ++e) {
                host::Write16(record.data() + 6 * e, static_cast<std::uint16_t>(beats[at + e]));
                host::Write16(record.data() + 6 * e + 4, 1);
            }
            finale_.PutRecord(CompositeTopTag,
                              host::OtherKey(number, static_cast<std::uint16_t>(at / 2)), record);
        }
    }

    void PutCompositeBottom(std::uint16_t number, const std::vector<int>& durations) {
        for (std::size_t at = 0; at < durations.size(); at += 3) {
            host::Bytes record(12, 0);
            for (std::size_t e = 0; e < 3 && at + e < durations.size(); ++e) {
                host::Write16(record.data() + 4 * e,
                              static_cast<std::uint16_t>(durations[at + e]));
                host::Write16(record.data() + 4 * e + 2, 1);
            }
            finale_.PutRecord(CompositeBottomTag,
                              host::OtherKey(number, static_cast<std::uint16_t>(at / 3)), record);
        }
    }

    // Staves of the part, their layers, then the music cell by cell.
    void BuildPart(PartRead& part) {
        for (std::size_t m = 0; m < part.measures.size(); ++m) {
            SeparateOverlaps(part.measures[m], part.id, static_cast<int>(m + 1), losses_);
            for (const VoicePlace& place : part.measures[m].voiceOrder) {
                part.staves = std::max(part.staves, place.staff);
            }
        }
        std::vector<std::uint16_t> staves;
        for (int s = 1; s <= part.staves; ++s) {
            auto clef = part.measures.front().clefs.find(s);
            std::uint8_t first = clef == part.measures.front().clefs.end()
                                     ? 0
                                     : static_cast<std::uint8_t>(clef->second);
            std::uint16_t staffID = finale_.AddStaff(part.name, first);
            KeepStaffPart(finale_, staffID, {part.id, part.name, s});
            staves.push_back(staffID);
        }
        std::vector<std::map<std::string, int>> layers(staves.size());
        AssignLayers(part, layers);
        std::vector<std::uint16_t> clefs(staves.size(), 0);
        std::uint16_t key = 0;
        std::set<int> percussion;
        for (std::size_t m = 0; m < part.measures.size(); ++m) {
            MeasureRead& measure = part.measures[m];
            auto number = static_cast<std::uint16_t>(m + 1);
            if (measure.key) key = *measure.key;
            for (auto& [staff, clef] : measure.clefs) {
                if (staff >= 1 && staff <= part.staves) clefs[static_cast<std::size_t>(staff - 1)] = clef;
            }
            for (std::size_t s = 0; s < staves.size(); ++s) {
                PutFrameHold(staves[s], number, clefs[s]);
                if (key != measureKeys_[m]) PutCellKey(staves[s], number, key);
            }
            Place place{part.id, static_cast<int>(number)};
            CheckLength(place, measure);
            std::set<VoicePlace> merged;
            if (options_.voiceTwoInLayerOne) {
                merged = BuildVoiceTwoCells(part, place, staves, layers, measure, key, percussion);
            }
            for (const VoicePlace& voice : measure.voiceOrder) {
                if (merged.count(voice)) continue;
                auto s = static_cast<std::size_t>(voice.staff - 1);
                int layer = layers[s].at(voice.voice);
                bool unpitched = BuildCell(part, place, staves[s], layer, measure.voices[voice], key);
                if (unpitched) percussion.insert(voice.staff);
            }
            for (const DirectionRead& direction : measure.directions) {
                PutExpression(place, staves, layers, direction);
            }
            for (const SpannerRead& spanner : measure.spanners) AddSpanner(place, staves, spanner);
        }
        for (int staff : percussion) MakePercussionStaff(part, staves[static_cast<std::size_t>(staff - 1)]);
    }

    // The voices of each staff that went to layer 1 together, its first and second voice.
    std::set<VoicePlace> BuildVoiceTwoCells(const PartRead& part, const Place& place,
                                            const std::vector<std::uint16_t>& staves,
                                            const std::vector<std::map<std::string, int>>& layers,
                                            MeasureRead& measure, std::uint16_t key,
                                            std::set<int>& percussion) {
        std::set<VoicePlace> merged;
        for (std::size_t s = 0; s < staves.size(); ++s) {
            std::optional<VoicePlace> first;
            std::optional<VoicePlace> second;
            for (const VoicePlace& voice : measure.voiceOrder) {
                if (voice.staff != static_cast<int>(s + 1)) continue;
                int layer = layers[s].at(voice.voice);
                if (layer == 0) first = voice;
                if (layer == 1) second = voice;
            }
            if (!second) continue;
            static const std::vector<EventRead> none;
            const std::vector<EventRead>& voiceOne = first ? measure.voices[*first] : none;
            std::optional<bool> unpitched = BuildVoiceTwoCell(
                part, place, static_cast<int>(s + 1), staves[s], voiceOne, measure.voices[*second], key);
            if (!unpitched) continue;
            if (*unpitched) percussion.insert(static_cast<int>(s + 1));
            merged.insert(*second);
            if (first) merged.insert(*first);
        }
        return merged;
    }

    // The time signature bounds the music of a measure as the file's durations place it.
    void CheckLength(const Place& place, const MeasureRead& measure) const {
        std::int64_t length = shapes_[static_cast<std::size_t>(place.measure - 1)].length;
        if (measure.end > ExactTime{length, 1}) {
            Fail(place, "measure too long: its music lasts " +
                            std::to_string(measure.end.numerator / measure.end.denominator) +
                            " EDUs where the time signature allows " + std::to_string(length));
        }
    }

    void AssignLayers(const PartRead& part, std::vector<std::map<std::string, int>>& layers) {
        for (std::size_t m = 0; m < part.measures.size(); ++m) {
            for (const VoicePlace& place : part.measures[m].voiceOrder) {
                auto& staff = layers[static_cast<std::size_t>(place.staff - 1)];
                if (staff.count(place.voice)) continue;
                if (staff.size() == host::MaximumLayers) {
                    Fail({part.id, static_cast<int>(m + 1)},
                         "more than 4 voices on staff " + std::to_string(place.staff));
                }
                int layer = static_cast<int>(staff.size());
                staff[place.voice] = layer;
            }
        }
    }

    void PutFrameHold(std::uint16_t staffID, std::uint16_t measure, std::uint16_t clef) {
        host::Bytes hold(10, 0);
        host::Write16(hold.data(), clef);
        host::Write16(hold.data() + 4, HoldValueDefault);
        finale_.PutRecord(host::FrameHoldTag, host::CellDetailKey(staffID, measure), hold);
    }

    // A part whose key differs from the score's (a transposing instrument) keys its own cells.
    void PutCellKey(std::uint16_t staffID, std::uint16_t measure, std::uint16_t key) {
        host::Bytes staff = *finale_.Record(host::StaffTag, host::OtherKey(staffID));
        host::Write16(staff.data() + 22, host::Read16(staff.data() + 22) | CellKeysAllowed);
        finale_.PutRecord(host::StaffTag, host::OtherKey(staffID), staff);
        host::Bytes cell(20, 0);
        host::Write16(cell.data(), key);
        host::Write16(cell.data() + 8, OwnKeyFlag);
        finale_.PutRecord(IndependentCellTag, host::CellDetailKey(staffID, measure), cell);
    }

    int WrittenOf(const Place& place, const EventRead& event) {
        if (event.grace) return event.written.value_or(512);
        ExactTime length = event.length;
        if (event.rest && (event.measureRest || !event.written)) {
            if (!length.IsWhole()) Fail(place, "a rest whose duration does not fit");
            return CheckedDuration(place, length.numerator);
        }
        if (event.written) {
            ExactTime played = ExactTime::Of(std::int64_t{*event.written} * event.normalNotes,
                                             event.actualNotes);
            if (!(played == length)) {
                if (event.rest && length.IsWhole()) return CheckedDuration(place, length.numerator);
                losses_.Add(place, "a duration differing from its note value takes the value");
            }
            return CheckedDuration(place, *event.written);
        }
        ExactTime written = length.Times(event.actualNotes, event.normalNotes);
        if (!written.IsWhole()) Fail(place, "a duration that does not fit the host's units");
        return CheckedDuration(place, written.numerator);
    }

    int CheckedDuration(const Place& place, std::int64_t edus) const {
        if (edus <= 0 || edus > MaximumDuration) {
            Fail(place, "a duration that does not fit: " + std::to_string(edus) +
                            " EDUs (1 to 65535, 1024 to a quarter)");
        }
        return static_cast<int>(edus);
    }

    static host::Bytes EntryRecord(const EventRead& event, int written, std::uint16_t key) {
        host::Bytes entry(host::EntrySize, 0);
        std::uint32_t flags = (event.rest ? 0 : host::NoteEntryFlag) |
                              (event.grace ? host::GraceFlag : 0) |
                              (event.invisible ? InvisibleFlag : 0) |
                              (event.articulations.empty() ? 0 : ArticulationFlag);
        if (event.stemUp) flags |= FrozenStemFlag | (*event.stemUp ? StemUpFlag : 0);
        host::Write16(entry.data() + host::entryfield::Duration, static_cast<std::uint16_t>(written));
        host::Write32(entry.data() + host::entryfield::Flags, flags);
        if (event.rest) {
            host::Write16(entry.data() + host::entryfield::NoteCount, 1);
            std::uint8_t* note = host::NoteAt(entry.data(), 0);
            host::Write16(note + host::notefield::ID, host::RestNoteID);
            host::Write32(note + host::notefield::Flags, std::uint32_t{host::RestNoteID} << 16);
            return entry;
        }
        host::Write16(entry.data() + host::entryfield::NoteCount,
                      static_cast<std::uint16_t>(event.notes.size()));
        for (std::size_t i = 0; i < event.notes.size(); ++i) {
            const NoteRead& read = event.notes[i];
            KeyRelative pitch = RelativeToKey(read.pitch, read.unpitched ? 0 : key);
            std::uint8_t* note = host::NoteAt(entry.data(), static_cast<int>(i));
            auto id = static_cast<std::uint16_t>(i + 1);
            host::Write16(note + host::notefield::Displacement,
                          static_cast<std::uint16_t>(pitch.displacement));
            host::Write16(note + host::notefield::Alteration,
                          static_cast<std::uint16_t>(pitch.alteration));
            host::Write16(note + host::notefield::ID, id);
            host::Write32(note + host::notefield::Flags,
                          std::uint32_t{id} << 16 | (read.tieStart ? host::TieFlag : 0));
        }
        return entry;
    }

    static host::Bytes GapRecord(int edus) {
        EventRead gap;
        gap.rest = true;
        gap.invisible = true;
        return EntryRecord(gap, edus, 0);
    }

    // One voice's entries from `from` on, with invisible rests in the gaps; `flags` marks them
    // all (the voice-2 flag for a passage).
    struct VoiceEntries {
        host::Bytes entries;
        std::vector<int> entryOf;     // each event's entry
        std::vector<int> written;     // each event's written value
        std::vector<ExactTime> onsets;  // each entry's onset
        bool unpitched = false;
    };

    VoiceEntries EntriesOf(const Place& place, const std::vector<const EventRead*>& events,
                           std::uint16_t key, ExactTime from, std::uint32_t flags) {
        VoiceEntries voice;
        ExactTime cursor = from;
        for (const EventRead* event : events) {
            if (event->onset > cursor) AddGaps(place, voice, cursor, event->onset - cursor);
            if (event->onset > cursor) cursor = event->onset;
            int value = WrittenOf(place, *event);
            voice.entryOf.push_back(host::EntryCount(voice.entries));
            voice.written.push_back(value);
            voice.onsets.push_back(cursor);
            host::Bytes entry = EntryRecord(*event, value, key);
            voice.entries.insert(voice.entries.end(), entry.begin(), entry.end());
            if (!event->grace) {
                cursor = cursor + ExactTime::Of(std::int64_t{value} * event->normalNotes,
                                                event->actualNotes);
            }
            for (const NoteRead& note : event->notes) voice.unpitched |= note.unpitched;
        }
        for (int i = 0; i < host::EntryCount(voice.entries); ++i) {
            std::uint8_t* entry = host::EntryAt(voice.entries, i);
            host::Write32(entry + host::entryfield::Flags,
                          host::Read32(entry + host::entryfield::Flags) | flags);
        }
        return voice;
    }

    static std::vector<const EventRead*> Pointers(const std::vector<EventRead>& events) {
        std::vector<const EventRead*> pointers;
        for (const EventRead& event : events) pointers.push_back(&event);
        return pointers;
    }

    // One voice of one cell: its entries, then the tuplets, articulations, slurs and percussion
    // note types that need the entries' numbers.
    bool BuildCell(const PartRead& part, const Place& place, std::uint16_t staffID, int layer,
                   const std::vector<EventRead>& events, std::uint16_t key) {
        VoiceEntries voice = EntriesOf(place, Pointers(events), key, {}, 0);
        std::vector<OpenTuplet> tuplets = PlanTuplets(place, events, voice.entryOf, voice.written);
        for (const OpenTuplet& tuplet : tuplets) {
            std::uint8_t* first = host::EntryAt(voice.entries, tuplet.first);
            host::Write32(first + host::entryfield::Flags,
                          host::Read32(first + host::entryfield::Flags) | host::TupletStartFlag);
        }
        std::vector<std::pair<const EventRead*, int>> placed;
        for (std::size_t i = 0; i < events.size(); ++i) placed.push_back({&events[i], voice.entryOf[i]});
        PutCell(part, place, {staffID, layer}, voice.entries, tuplets, placed, voice.unpitched);
        return voice.unpitched;
    }

    struct CellPlace {
        std::uint16_t staffID;
        int layer;
    };

    void PutCell(const PartRead& part, const Place& place, const CellPlace& cell,
                 const host::Bytes& entries, const std::vector<OpenTuplet>& tuplets,
                 const std::vector<std::pair<const EventRead*, int>>& placed, bool unpitched) {
        auto measure = static_cast<std::uint16_t>(place.measure);
        finale_.PutEntries(cell.staffID, measure, cell.layer, entries);
        host::Bytes numbered = finale_.Entries(cell.staffID, measure, cell.layer);
        if (!tuplets.empty()) {
            PutTuplets(place, numbered, tuplets);
            finale_.PutEntries(cell.staffID, measure, cell.layer, numbered);
        }
        for (const auto& [event, index] : placed) {
            std::uint32_t number = host::Read32(host::EntryAt(numbered, index));
            PutArticulations(number, *event);
            if (!event->slurs.empty()) {
                AddSlurs(place, {cell.staffID, measure, cell.layer, number}, event->slurs);
            }
            if (unpitched) PutPercussionNotes(part, cell.staffID, number, *event);
        }
    }

    // A staff's second voice as voice-2 passages of layer 1: each passage starts with the
    // voice-1 entry at its first note's onset and runs on through the voice's rests; where no
    // voice-1 entry starts at a note after a rest, the passage before it goes on to that note.
    struct Passage {
        int start;  // the voice-1 entry
        ExactTime onset;
        ExactTime end;
        std::vector<const EventRead*> events;
    };

    // The passages, or why the voice cannot be held so. A passage cannot start inside a voice-1
    // tuplet: the tuplet would take in the passage's entries.
    std::variant<std::vector<Passage>, std::string> PassagesOf(const VoiceEntries& first,
                                                              const std::set<int>& inTuplets,
                                                              const std::vector<EventRead>& second) {
        std::vector<Passage> passages;
        for (const EventRead& event : second) {
            // Unprinted rests before the voice's music are silence, as a forward is.
            if (passages.empty() && event.rest && event.invisible) continue;
            ExactTime end = event.onset + event.length;
            if (!passages.empty() && event.onset == passages.back().end) {
                passages.back().events.push_back(&event);
                passages.back().end = end;
                continue;
            }
            int start = StartEntryAt(first, event.onset, passages.empty() ? -1 : passages.back().start);
            if (inTuplets.count(start)) start = -1;
            if (start >= 0 && (passages.empty() || passages.back().end <= event.onset)) {
                passages.push_back({start, event.onset, end, {&event}});
            } else if (!passages.empty()) {
                passages.back().events.push_back(&event);
                passages.back().end = end;
            } else {
                return std::string("it starts inside a voice-1 note or tuplet");
            }
        }
        return passages;
    }

    // The last voice-1 entry after `after` that starts at `onset` (past its grace notes).
    static int StartEntryAt(const VoiceEntries& first, const ExactTime& onset, int after) {
        int found = -1;
        for (int i = after + 1; i < host::EntryCount(first.entries); ++i) {
            if (first.onsets[static_cast<std::size_t>(i)] == onset) found = i;
        }
        return found;
    }

    // The entries of a tuplet but its last.
    static std::set<int> InsideTuplets(const std::vector<OpenTuplet>& tuplets) {
        std::set<int> inside;
        for (const OpenTuplet& tuplet : tuplets) {
            for (int i = tuplet.first; i < tuplet.last; ++i) inside.insert(i);
        }
        return inside;
    }

    // A voice's tuplets moved to where its entries stand in the cell, their first entries
    // flagged there.
    static void AddTuplets(host::Bytes& cell, std::vector<OpenTuplet>& all,
                           std::vector<OpenTuplet> tuplets, const std::vector<int>& indexInCell) {
        for (OpenTuplet& tuplet : tuplets) {
            tuplet.first = indexInCell[static_cast<std::size_t>(tuplet.first)];
            tuplet.last = indexInCell[static_cast<std::size_t>(tuplet.last)];
            std::uint8_t* entry = host::EntryAt(cell, tuplet.first);
            host::Write32(entry + host::entryfield::Flags,
                          host::Read32(entry + host::entryfield::Flags) | host::TupletStartFlag);
            all.push_back(tuplet);
        }
    }

    // Merges the staff's second voice into layer 1 as voice 2; whether the cell holds unpitched
    // notes, or none (with a warning) where the measure keeps the voice in layer 2.
    std::optional<bool> BuildVoiceTwoCell(const PartRead& part, const Place& place, int staffNumber,
                           std::uint16_t staffID, const std::vector<EventRead>& voiceOne,
                           const std::vector<EventRead>& voiceTwo, std::uint16_t key) {
        std::string staff = part.staves > 1 ? " on staff " + std::to_string(staffNumber) : "";
        VoiceEntries first = EntriesOf(place, Pointers(voiceOne), key, {}, 0);
        std::vector<OpenTuplet> firstTuplets = PlanTuplets(place, voiceOne, first.entryOf, first.written);
        auto passages = PassagesOf(first, InsideTuplets(firstTuplets), voiceTwo);
        std::string reason = voiceOne.empty() ? "there is no voice 1"
                             : std::holds_alternative<std::string>(passages)
                                 ? std::get<std::string>(passages)
                                 : "";
        if (!reason.empty()) {
            losses_.Add(place, "second voice" + staff + " kept in layer 2: " + reason);
            return std::nullopt;
        }
        host::Bytes entries;
        std::vector<std::pair<const EventRead*, int>> placed;
        std::vector<OpenTuplet> tuplets;
        std::vector<int> combinedIndex;
        bool unpitched = first.unpitched;
        std::size_t next = 0;
        const auto& list = std::get<std::vector<Passage>>(passages);
        for (int i = 0; i < host::EntryCount(first.entries); ++i) {
            combinedIndex.push_back(host::EntryCount(entries));
            const std::uint8_t* entry = host::EntryAt(first.entries, i);
            entries.insert(entries.end(), entry, entry + host::EntrySize);
            if (next == list.size() || list[next].start != i) continue;
            std::uint8_t* startEntry = host::EntryAt(entries, host::EntryCount(entries) - 1);
            host::Write32(startEntry + host::entryfield::Flags,
                          host::Read32(startEntry + host::entryfield::Flags) | VoicePassageStartFlag);
            const Passage& passage = list[next++];
            VoiceEntries second = EntriesOf(place, passage.events, key, passage.onset, host::VoiceTwoFlag);
            int base = host::EntryCount(entries);
            std::vector<EventRead> events;
            for (std::size_t e = 0; e < passage.events.size(); ++e) {
                placed.push_back({passage.events[e], base + second.entryOf[e]});
                events.push_back(*passage.events[e]);
            }
            entries.insert(entries.end(), second.entries.begin(), second.entries.end());
            std::vector<int> passageIndex(static_cast<std::size_t>(host::EntryCount(second.entries)));
            std::iota(passageIndex.begin(), passageIndex.end(), base);
            AddTuplets(entries, tuplets, PlanTuplets(place, events, second.entryOf, second.written),
                       passageIndex);
            unpitched |= second.unpitched;
        }
        AddTuplets(entries, tuplets, firstTuplets, combinedIndex);
        for (std::size_t e = 0; e < voiceOne.size(); ++e) {
            placed.push_back({&voiceOne[e], combinedIndex[static_cast<std::size_t>(first.entryOf[e])]});
        }
        PutCell(part, place, {staffID, 0}, entries, tuplets, placed, unpitched);
        return unpitched;
    }

    void AddGaps(const Place& place, VoiceEntries& voice, ExactTime at, ExactTime gap) {
        if (!gap.IsWhole()) losses_.Add(place, "a gap of a fraction of an EDU rounded down");
        std::int64_t left = gap.numerator / gap.denominator;
        while (left > 0) {
            int piece = static_cast<int>(std::min<std::int64_t>(left, 4096));
            host::Bytes rest = GapRecord(piece);
            voice.entries.insert(voice.entries.end(), rest.begin(), rest.end());
            voice.onsets.push_back(at);
            at = at + ExactTime{piece, 1};
            left -= piece;
        }
    }

    std::vector<OpenTuplet> PlanTuplets(const Place& place, const std::vector<EventRead>& events,
                                        const std::vector<int>& entryOf,
                                        const std::vector<int>& written) {
        std::vector<OpenTuplet> open;
        std::vector<OpenTuplet> closed;
        // A closed tuplet fills the one around it at its reference duration.
        auto close = [&]() {
            closed.push_back(open.back());
            open.pop_back();
            if (!open.empty()) open.back().written += ReferenceOf(closed.back());
        };
        for (std::size_t i = 0; i < events.size(); ++i) {
            const EventRead& event = events[i];
            bool scaled = event.actualNotes != event.normalNotes;
            if (scaled && open.empty() && event.tupletStarts.empty()) {
                int unit = event.normalType ? event.normalType : written[i];
                open.push_back({entryOf[i], entryOf[i], event.actualNotes, event.normalNotes, true,
                                unit, 0});
            }
            for (const TupletStartRead& start : event.tupletStarts) {
                open.push_back(StartTuplet(start, event, open, entryOf[i]));
            }
            for (OpenTuplet& tuplet : open) tuplet.last = entryOf[i];
            if (!open.empty() && !event.grace) open.back().written += written[i];
            for (int stop = 0; stop < event.tupletStops && !open.empty(); ++stop) {
                while (!open.empty() && open.back().implicit) close();
                if (!open.empty()) close();
            }
            bool nextDiffers = i + 1 == events.size() ||
                               events[i + 1].actualNotes != event.actualNotes ||
                               events[i + 1].normalNotes != event.normalNotes;
            while (!open.empty() && open.back().implicit &&
                   (open.back().written >= open.back().actual * open.back().unit || nextDiffers)) {
                close();
            }
        }
        if (!open.empty()) losses_.Add(place, "a tuplet not closed in its measure ends there");
        while (!open.empty()) close();
        std::sort(closed.begin(), closed.end(), [](const OpenTuplet& a, const OpenTuplet& b) {
            return a.first != b.first ? a.first < b.first : a.last > b.last;
        });
        return closed;
    }

    static int ReferenceOf(const OpenTuplet& tuplet) {
        return static_cast<int>(std::int64_t{tuplet.written} * tuplet.normal / tuplet.actual);
    }

    static OpenTuplet StartTuplet(const TupletStartRead& start, const EventRead& event,
                                  const std::vector<OpenTuplet>& open, int entry) {
        if (start.actual > 0) return {entry, entry, start.actual, start.normal, false, 0, 0};
        std::int64_t actual = event.actualNotes;
        std::int64_t normal = event.normalNotes;
        for (const OpenTuplet& outer : open) {
            actual *= outer.normal;
            normal *= outer.actual;
        }
        ExactTime ratio = ExactTime::Of(actual, normal);
        return {entry, entry, static_cast<int>(ratio.numerator), static_cast<int>(ratio.denominator),
                false, 0, 0};
    }

    void PutTuplets(const Place& place, host::Bytes& entries, const std::vector<OpenTuplet>& tuplets) {
        std::map<int, std::uint16_t> startingAt;
        for (const OpenTuplet& tuplet : tuplets) {
            if (tuplet.actual == tuplet.normal) continue;
            std::optional<host::TupletRatio> ratio = RatioFor(tuplet);
            if (!ratio) {
                losses_.Add(place, "a tuplet of " + std::to_string(tuplet.actual) + ":" +
                                       std::to_string(tuplet.normal) +
                                       " whose notes do not fill it not represented");
                continue;
            }
            std::uint32_t number = host::Read32(host::EntryAt(entries, tuplet.first));
            std::uint16_t inci = startingAt[tuplet.first]++;
            host::TupletDescription description = host::DescribeTuplet(*ratio);
            finale_.PutRecord(host::TupletTag, host::EntryDetailKey(number, inci),
                              host::Bytes(description.begin(), description.end()));
        }
    }

    static std::optional<host::TupletRatio> RatioFor(const OpenTuplet& tuplet) {
        std::int64_t written = tuplet.written;
        if (written > 0 && written % tuplet.actual == 0 && written / tuplet.actual <= 0xFFFF) {
            auto unit = static_cast<std::uint16_t>(written / tuplet.actual);
            return host::TupletRatio{static_cast<std::uint16_t>(tuplet.actual), unit,
                                     static_cast<std::uint16_t>(tuplet.normal), unit};
        }
        std::int64_t played = written * tuplet.normal;
        if (written > 0 && written <= 0xFFFF && played % tuplet.actual == 0) {
            return host::TupletRatio{1, static_cast<std::uint16_t>(written), 1,
                                     static_cast<std::uint16_t>(played / tuplet.actual)};
        }
        return std::nullopt;
    }

    void PutArticulations(std::uint32_t entryNumber, const EventRead& event) {
        std::uint16_t inci = 0;
        std::size_t definitionSize = finale_.HostVersion() >= 0x11000000 ? 60 : 48;
        for (const std::string& mark : event.articulations) {
            std::uint16_t definition = DefinitionFor(finale_, DefinitionKind::Articulation, mark);
            if (!finale_.Record(ArticulationDefinitionTag, host::OtherKey(definition))) {
                finale_.PutRecord(ArticulationDefinitionTag, host::OtherKey(definition),
                                  host::Bytes(definitionSize, 0));
            }
            host::Bytes record(12, 0);
            host::Write16(record.data(), definition);
            finale_.PutRecord(ArticulationTag, host::EntryDetailKey(entryNumber, inci++), record);
        }
    }

    void AddSlurs(const Place& place, const ShapeEnd& end, const std::vector<SlurRead>& slurs) {
        for (const SlurRead& slur : slurs) {
            auto key = std::make_pair(place.part, slur.number);
            if (slur.start) {
                openSlurs_[key] = end;
                continue;
            }
            auto open = openSlurs_.find(key);
            if (open == openSlurs_.end()) {
                losses_.Add(place, "a slur end without its start not represented");
                continue;
            }
            PutSlur(open->second, end);
            openSlurs_.erase(open);
        }
    }

    void PutSlur(const ShapeEnd& left, const ShapeEnd& right) {
        std::uint16_t shape = PutShape(SlurShape, EntryAttachedShape,
                                       {left.staffID, left.measure, left.entryNumber},
                                       {right.staffID, right.measure, right.entryNumber});
        for (const ShapeEnd& end : {left, right}) {
            host::Bytes mark(10, 0);
            host::Write16(mark.data(), shape);
            finale_.PutRecord(EntryMarkTag, host::EntryDetailKey(end.entryNumber, entryMarks_[end.entryNumber]++),
                              mark);
            MarkEntryWithShape(end);
        }
    }

    // A spanner's start opens its shape; its stop, on any staff of the part, closes it.
    void AddSpanner(const Place& place, const std::vector<std::uint16_t>& staves,
                    const SpannerRead& spanner) {
        std::size_t staff = static_cast<std::size_t>(spanner.staff - 1);
        if (staff >= staves.size()) staff = 0;
        if (!spanner.position.IsWhole()) losses_.Add(place, "a " + spanner.element + " end between EDUs moved to the EDU before");
        SegmentEnd end{staves[staff], static_cast<std::uint16_t>(place.measure),
                       static_cast<std::uint32_t>(spanner.position.numerator / spanner.position.denominator)};
        auto key = std::make_tuple(place.part, spanner.element, spanner.number);
        if (spanner.start != nullptr) {
            if (openSpanners_.count(key)) {
                losses_.Add(place, spanner.element + " started again before its end: the first not represented");
            }
            openSpanners_[key] = {spanner.start->shape, end};
            return;
        }
        auto open = openSpanners_.find(key);
        if (open == openSpanners_.end()) {
            losses_.Add(place, "a " + spanner.element + " end without its start not represented");
            return;
        }
        PutShape(open->second.shape, 0, open->second.end, end);
        openSpanners_.erase(open);
    }

    // One end of a shape: its staff, measure and entry number (entry-attached) or position.
    struct SegmentEnd {
        std::uint16_t staffID;
        std::uint16_t measure;
        std::uint32_t value;
    };

    struct OpenSpanner {
        std::int16_t shape;
        SegmentEnd end;
    };

    // The shape with its center shapes and measure marks; its number.
    std::uint16_t PutShape(std::int16_t type, std::uint32_t attachment, const SegmentEnd& left,
                           const SegmentEnd& right) {
        auto shape = static_cast<std::uint16_t>(++lastShape_);
        host::Bytes record(92, 0);
        host::Write16(record.data(), static_cast<std::uint16_t>(type));
        host::Write32(record.data() + 2, 0x00000200 | attachment);
        for (auto [end, at] : {std::pair{left, 6}, std::pair{right, 36}}) {
            host::Write16(record.data() + at, end.staffID);
            host::Write16(record.data() + at + 2, end.measure);
            host::Write32(record.data() + at + 4, end.value);
        }
        finale_.PutRecord(host::SmartShapeTag, host::OtherKey(shape), record);
        std::uint16_t center = 0;
        for (std::uint16_t m = left.measure; m <= right.measure; ++m) {
            std::uint16_t centerNumber = 0;
            if (m > left.measure && m < right.measure) {
                centerNumber = ++center;
                finale_.PutRecord(host::CenterShapeTag, host::DetailKey(shape, centerNumber),
                                  host::Bytes(22, 0));
            }
            host::Bytes mark(12, 0);
            host::Write16(mark.data(), shape);
            host::Write16(mark.data() + 2, centerNumber);
            finale_.PutRecord(MeasureMarkTag, host::OtherKey(m, measureMarks_[m]++), mark);
            ChangeMeasureFlags(m, MeasureHasShapes);
        }
        return shape;
    }

    void MarkEntryWithShape(const ShapeEnd& end) {
        host::Bytes entries = finale_.Entries(end.staffID, end.measure, end.layer);
        for (int i = 0; i < host::EntryCount(entries); ++i) {
            std::uint8_t* entry = host::EntryAt(entries, i);
            if (host::Read32(entry) != end.entryNumber) continue;
            host::Write16(entry + host::entryfield::SecondFlags,
                          host::Read16(entry + host::entryfield::SecondFlags) | EntryHasShapes);
        }
        finale_.PutEntries(end.staffID, end.measure, end.layer, entries);
    }

    void PutExpression(const Place& place, const std::vector<std::uint16_t>& staves,
                       const std::vector<std::map<std::string, int>>& layers,
                       const DirectionRead& direction) {
        std::size_t staff = static_cast<std::size_t>(direction.staff - 1);
        if (staff >= staves.size()) staff = 0;
        int layer = 0;
        if (direction.voice) {
            auto found = layers[staff].find(*direction.voice);
            if (found != layers[staff].end()) layer = found->second + 1;
        }
        if (!direction.position.IsWhole()) losses_.Add(place, "a direction between EDUs moved to the EDU before");
        std::uint16_t definition = DefinitionFor(finale_, DefinitionKind::Expression, direction.text);
        host::Bytes record(24, 0);
        host::Write16(record.data(), definition);
        host::Write32(record.data() + 4,
                      static_cast<std::uint32_t>(direction.position.numerator / direction.position.denominator));
        host::Write16(record.data() + 8, staves[staff]);
        host::Write16(record.data() + 10, static_cast<std::uint16_t>(layer));
        auto measure = static_cast<std::uint16_t>(place.measure);
        finale_.PutRecord(ExpressionTag, host::OtherKey(measure, expressions_[measure]++), record);
    }

    // Each instrument of the part is a note type; a note's type is kept as its percussion
    // note modification.
    void PutPercussionNotes(const PartRead& part, std::uint16_t staffID, std::uint32_t entryNumber,
                            const EventRead& event) {
        std::uint16_t inci = 0;
        for (std::size_t i = 0; i < event.notes.size(); ++i) {
            const NoteRead& note = event.notes[i];
            if (!note.unpitched) continue;
            auto name = part.instruments.find(note.instrument);
            std::string text = note.instrument + '\t' +
                               (name == part.instruments.end() ? note.instrument : name->second);
            std::uint16_t type = DefinitionFor(finale_, DefinitionKind::Instrument, text);
            host::Bytes mod(10, 0);
            host::Write16(mod.data(), static_cast<std::uint16_t>(i + 1));
            host::Write16(mod.data() + 2, type);
            finale_.PutRecord(PercussionNoteTag, host::EntryDetailKey(entryNumber, inci++), mod);
            layoutNotes_[staffID][type] = RelativeToKey(note.pitch, 0).displacement;
        }
    }

    void MakePercussionStaff(const PartRead&, std::uint16_t staffID) {
        std::vector<host::LayoutNote> notes;
        int middleC = ClefList()[4].middleCPosition;
        for (const auto& [type, displacement] : layoutNotes_[staffID]) {
            notes.push_back({type, static_cast<std::int16_t>(middleC + displacement + 10)});
        }
        host::PutPercussionStaff(finale_, staffID, 0x4453, staffID, staffID);
        host::PutPercussionLayout(finale_, staffID, notes);
    }

    host::Finale& finale_;
    const std::string& file_;
    ScoreRead& score_;
    Losses& losses_;
    const ImportOptions& options_;
    std::vector<MeasureShape> shapes_;
    std::vector<std::uint16_t> measureKeys_;
    std::map<std::pair<std::string, int>, ShapeEnd> openSlurs_;
    std::map<std::tuple<std::string, std::string, int>, OpenSpanner> openSpanners_;
    int lastShape_ = 0;
    std::map<std::uint16_t, std::uint16_t> measureMarks_;
    std::map<std::uint32_t, std::uint16_t> entryMarks_;
    std::map<std::uint16_t, std::uint16_t> expressions_;
    std::map<std::uint16_t, std::map<std::uint16_t, std::int16_t>> layoutNotes_;
};

}  // namespace

// Processing instructions after the XML declaration (Finale writes some) say nothing about the
// music, and the parser takes them for misplaced declarations.
std::string WithoutProcessingInstructions(const std::string& xml) {
    std::string text;
    std::size_t at = 0;
    for (std::size_t found = xml.find("<?", at); found != std::string::npos;
         found = xml.find("<?", at)) {
        std::size_t end = xml.find("?>", found);
        if (end == std::string::npos) break;
        bool declaration = xml.compare(found, 5, "<?xml") == 0 && xml.find_first_not_of(" \t\r\n\xEF\xBB\xBF") == found;
        text.append(xml, at, found - at);
        if (declaration) text.append(xml, found, end + 2 - found);
        at = end + 2;
    }
    text.append(xml, at, std::string::npos);
    return text;
}

Warnings ImportScore(host::Finale& finale, const std::string& xml, const std::string& fileName,
                     const ImportOptions& options) {
    if (!finale.StaffOrder().empty() || finale.MeasureCount() != 0) {
        throw std::logic_error("a score is imported into an empty document");
    }
    Losses losses;
    ScoreRead score = ReadScore(xml, fileName, losses);
    Builder(finale, fileName, score, losses, options).Build();
    return losses.Take();
}

Warnings ImportFile(host::Finale& finale, const std::string& path, const ImportOptions& options) {
    return ImportScore(finale, ReadScoreFile(path), path, options);
}

}  // namespace musicxml
