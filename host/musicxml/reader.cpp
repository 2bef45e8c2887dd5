/*
 * Turns a partwise MusicXML document into a ScoreRead in one pass, holding one measure's elements
 * in memory at a time. ScoreReader takes the stream's callbacks: the part list comes whole and
 * makes the parts, then the measures of a part go one by one to a PartReader, which walks their
 * children in order with a time cursor. The part list must come before the parts, and the
 * divisions, staff count and mid-measure clefs found in one measure carry on to the next. What
 * cannot be read ends the reading with a ScoreError naming the place; what can be read but not
 * represented is added to Losses and reading goes on. Finish checks the parts against each other
 * and hands the score out.
 */
#include "host/musicxml/reader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tinyxml2.h>
#include <utility>

#include "host/frames.h"
#include "host/musicxml/values.h"
#include "host/musicxml/xmlstream.h"

namespace musicxml {
namespace {

// A measure's elements (or the part list's), read whole one at a time.
using XMLElement = xmlstream::Element;

// Bounds of the numbers a score uses. Larger ones would only cost time and memory (a staff
// number makes as many staves) or overflow the arithmetic of times.
constexpr int MaximumStaves = 16;
// Together with DecimalDenominatorLimit this keeps the products in ReadDirection within 64 bits: a
// denominator of at most 1000000 times at most 1000000 divisions is 10^12.
constexpr std::int64_t MaximumDivisions = 1000000;
constexpr std::int64_t MaximumDuration = 10000000;  // in divisions
constexpr int MaximumMeasures = 32767;
constexpr int MaximumTupletNotes = 1000;
constexpr int MaximumAlter = 3;
constexpr int MaximumNumberLevel = 16;  // slurs and spanners, as the schema has them
// Decimals finer than this are refused rather than rounded, since their denominators go into later
// multiplications.
constexpr std::int64_t DecimalDenominatorLimit = 1000000;

// Takes null, so a caller can pass what FirstChildElement returns without looking; a missing
// element and an empty one both give an empty string.
std::string Text(const XMLElement* element) {
    return element && element->GetText() ? element->GetText() : "";
}

// The fallback stands for an absent attribute only; one that is present but empty comes back as
// the empty string. The element itself must not be null.
const char* Attribute(const XMLElement* element, const char* name, const char* fallback) {
    const char* value = element->Attribute(name);
    return value ? value : fallback;
}

// For messages: the element as the file has it, without its attributes, such as
// <octave>12</octave>.
std::string AsWritten(const XMLElement* element) {
    return "<" + std::string(element->Name()) + ">" + Text(element) + "</" + element->Name() + ">";
}

std::string AsWritten(const XMLElement* element, const char* attribute) {
    return "<" + std::string(element->Name()) + " " + attribute + "=\"" +
           Attribute(element, attribute, "") + "\">";
}

// Separates a sign that is no clef at all, which ends the reading in ReadClef, from a real one for
// which there is no clef number, which is only a loss there.
bool IsClefSign(const std::string& sign) {
    for (const char* known : {"G", "F", "C", "percussion", "TAB", "jianpu", "none"}) {
        if (sign == known) return true;
    }
    return false;
}

// Starts with a space because it follows AsWritten: "<staff>3</staff> is not a whole number from 1
// to 2".
std::string WholeNumberRange(std::int64_t low, std::int64_t high) {
    return " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// Reading one part's measures.
class PartReader {
public:
    // Keeps references to its arguments, so they must outlive the reader. The part is an element
    // of ScoreReader's vector, which must not grow while a PartReader exists.
    PartReader(const std::string& file, PartRead& part, Losses& losses)
        : file_(file), part_(part), losses_(losses) {}

    // The part's measures come one by one, as the file is read.
    void Read(const XMLElement* measure) {
        // The index goes into measureIndex_ only in ReadMeasure, so the failure for too many
        // measures is placed at the last measure that was read.
        int index = measureIndex_ + 1;
        if (index > MaximumMeasures) {
            Fail("more than " + std::to_string(MaximumMeasures) + " measures");
        }
        // A TimeOverflow from the arithmetic knows nothing of the score; it becomes a ScoreError
        // here, where the part and measure are at hand.
        try {
            ReadMeasure(measure, index);
        } catch (const TimeOverflow&) {
            Fail("times that do not fit: the durations and divisions are out of proportion");
        }
    }

private:
    // The measure is 0 until the first one is read.
    Place Here() const { return {part_.id, measureIndex_}; }
    [[noreturn]] void Fail(const std::string& what) const { throw ScoreError(file_, Here(), what); }
    void Lose(const std::string& what) { losses_.Add(Here(), what); }

    // A whole number from `low` to `high` in an element's text; `fallback` when there is no
    // element.
    std::int64_t Number(const XMLElement* element, std::int64_t low, std::int64_t high,
                        std::int64_t fallback) const {
        // The fallback is not held to the range, which lets ReadTuplet use 0 to mean that the
        // number is missing.
        if (element == nullptr) return fallback;
        std::optional<std::int64_t> value = IntegerValue(Text(element));
        if (!value || *value < low || *value > high)
            Fail(AsWritten(element) + WholeNumberRange(low, high));
        return *value;
    }

    // The cast loses nothing, as Number returns either a value between two ints or the int
    // fallback.
    int SmallNumber(const XMLElement* element, int low, int high, int fallback) const {
        return static_cast<int>(Number(element, low, high, fallback));
    }

    // The same rule as Number for an attribute: absent gives the fallback, present but unreadable
    // or out of range ends the reading.
    int NumberAttribute(const XMLElement* element, const char* name, int low, int high,
                        int fallback) const {
        const char* text = element->Attribute(name);
        if (text == nullptr) return fallback;
        std::optional<std::int64_t> value = IntegerValue(text);
        if (!value || *value < low || *value > high) {
            Fail(AsWritten(element, name) + WholeNumberRange(low, high));
        }
        return static_cast<int>(*value);
    }

    // A decimal number (of divisions, of semitones) whose size is at most `limit`.
    DecimalValue Decimal(const XMLElement* element, std::int64_t limit) const {
        // The denominator is bounded as well as the size, because callers multiply numerator and
        // denominator further before they make a fraction of them.
        std::optional<DecimalValue> value = DecimalOf(Text(element));
        if (!value || value->denominator > DecimalDenominatorLimit ||
            value->numerator / value->denominator > limit ||
            value->numerator / value->denominator < -limit) {
            Fail(AsWritten(element) + " is not a number from " + std::to_string(-limit) + " to " +
                 std::to_string(limit));
        }
        return *value;
    }

    // The upper bound is the staff count known so far, so a part must declare its staves before a
    // note or direction names one of them. Without a staff element it is staff 1.
    int StaffNumber(const XMLElement* element) const {
        return SmallNumber(element, 1, part_.staves, 1);
    }

    // Sets the index first, so that failures and losses name this measure, then clears what must
    // not cross a barline. The divisions are left alone, since they hold until the file changes
    // them.
    void ReadMeasure(const XMLElement* element, int index) {
        measureIndex_ = index;
        part_.measures.emplace_back();
        // The reference stays good for the whole call, because nothing else adds to the part's
        // measures meanwhile.
        MeasureRead& measure = part_.measures.back();
        measure.number = Attribute(element, "number", "");
        // A clef changed in the middle of the last measure is the clef this one starts with. The
        // exchange empties the pending map, so it is passed on once; a clef read at this measure's
        // start then replaces it.
        measure.clefs = std::exchange(pendingClefs_, {});
        cursor_ = {};
        // Without this reset a chord note at the start of a measure would look for its chord where
        // the last measure's final note was.
        lastPlace_.reset();
        chordElsewhere_.clear();
        // Document order matters: notes, backups and forwards move the cursor, and the other
        // elements take their position from where it stands. An element that no branch names is
        // passed over without a loss.
        for (const XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            std::string name = child->Name();
            if (name == "attributes") {
                ReadAttributes(child, measure);
            } else if (name == "note") {
                ReadNote(child, measure);
            } else if (name == "backup") {
                // A backup may return exactly to the measure's start, as it does before a second
                // voice, but no further.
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
            // The end is the furthest point the cursor has reached, not its last. Four quarters, a
            // backup of four and two quarters in another voice leave the cursor at two quarters
            // and the end at four.
            measure.end = std::max(measure.end, cursor_);
        }
    }

    // Gives an exact fraction rather than a rounded number: a duration of 2 at 3 divisions is
    // exactly two thirds of a quarter, so three such notes add up to a half note with nothing left
    // over. The divisor is at least 1, as divisions_ starts there and ReadAttributes accepts
    // nothing lower.
    ExactTime Length(const XMLElement* element) const {
        const XMLElement* duration = element->FirstChildElement("duration");
        if (duration == nullptr) Fail("a duration is missing");
        std::int64_t value = Number(duration, 0, MaximumDuration, 0);
        return ExactTime::Of(value * EdusPerQuarter, divisions_);
    }

    // The staves are read before the clefs because ReadClef checks its staff number against them.
    void ReadAttributes(const XMLElement* element, MeasureRead& measure) {
        if (const XMLElement* divisions = element->FirstChildElement("divisions")) {
            // Counts for the durations after this point. Times already read are not in divisions,
            // so a change within a measure does not disturb the cursor.
            divisions_ = Number(divisions, 1, MaximumDivisions, 1);
        }
        if (const XMLElement* staves = element->FirstChildElement("staves")) {
            // The count only grows, so staff numbers accepted in earlier measures stay within it.
            part_.staves = std::max(part_.staves, SmallNumber(staves, 1, MaximumStaves, 1));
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
        // A measure holds one key, so a change in the middle cannot keep its position; it replaces
        // a key read earlier in the same measure.
        if (cursor_ > ExactTime{}) Lose("key change within the measure moved to its start");
        const XMLElement* fifths = key->FirstChildElement("fifths");
        if (fifths == nullptr) {
            Lose("non-traditional key read as C major");
            measure.key = 0;
            return;
        }
        // The wide range separates two cases: text that is no such number ends the reading, while
        // a number beyond seven fifths is a loss and gives C major.
        int count = SmallNumber(fifths, -0x7FFF, 0x7FFF, 0);
        if (count < -7 || count > 7) {
            Lose("a key of " + std::to_string(count) + " fifths read as C major");
            measure.key = 0;
            return;
        }
        std::string mode = Text(key->FirstChildElement("mode"));
        // A mode other than these keeps its accidentals: 2 fifths in dorian are read as 2 fifths
        // in major. Only "minor" changes the key word, and an absent mode or "none" counts as
        // major without a loss.
        if (!mode.empty() && mode != "major" && mode != "minor" && mode != "none") {
            Lose("mode " + mode + " read as major");
        }
        measure.key = KeyWordOf(count, mode == "minor");
    }

    // Builds three things from the beats and beat-type pairs: the text as written, the beats of
    // each group, and the length of one beat of that group, at 4096 to a whole note.
    void ReadTime(const XMLElement* time, MeasureRead& measure) {
        if (time->FirstChildElement("senza-misura")) {
            Lose("senza misura not represented");
            return;
        }
        TimeRead read;
        // The text is put together by appending, so it has to start empty whatever a new TimeRead
        // holds.
        read.written.clear();
        for (const XMLElement* beats = time->FirstChildElement("beats"); beats;
             beats = beats->NextSiblingElement("beats")) {
            // Takes the nearest beat-type after these beats, so in a signature of two pairs each
            // finds its own. Without one the beat is a quarter.
            const XMLElement* type = beats->NextSiblingElement("beat-type");
            std::optional<std::int64_t> beatType = type ? IntegerValue(Text(type)) : 4;
            // Only divisors of 4096 give a beat of whole length: 8 gives 512, while 6 would leave
            // a remainder.
            if (!beatType || *beatType <= 0 || *beatType > 4096 || 4096 % *beatType != 0) {
                Fail("a beat type of " + Text(type) + " does not fit");
            }
            std::string text = Text(beats);
            // Beats of "3+2" over 8 are written "3+2/8"; a second pair follows after a space, as
            // in "3/4 2/8".
            read.written +=
                (read.written.empty() ? "" : " ") + text + "/" + std::to_string(*beatType);
            std::vector<int> groups;
            // Splits the beats at the plus signs: "3+2" gives "3" from position 0, then "2" from
            // position 2, where no further plus ends the loop. The condition allows the position
            // just past the end, so that empty text or a trailing plus still gives a piece to be
            // checked.
            for (std::size_t at = 0; at <= text.size();) {
                std::size_t plus = text.find('+', at);
                std::string piece = text.substr(at, plus == std::string::npos ? plus : plus - at);
                std::optional<std::int64_t> count = IntegerValue(piece);
                if (!count) Fail("the beats '" + text + "' are not numbers");
                if (*count <= 0 || *count > 0x7FFF) Fail("a time signature of " + text + " beats");
                groups.push_back(static_cast<int>(*count));
                if (plus == std::string::npos) break;
                at = plus + 1;
            }
            // Each group gets an entry of its own in both lists, which must stay equally long:
            // "3+2" over 8 becomes beats 3 and 2 with durations 512 and 512.
            for (int count : groups) {
                read.beats.push_back(count);
                read.beatDurations.push_back(static_cast<int>(4096 / *beatType));
            }
        }
        if (read.beats.empty()) Fail("a time signature without beats");
        // Summed in 64 bits, since one group alone may be 32767 beats of 4096. 3+2 over 8 comes to
        // 5 times 512, or 2560.
        std::int64_t length = 0;
        for (std::size_t g = 0; g < read.beats.size(); ++g) {
            length += std::int64_t{read.beats[g]} * read.beatDurations[g];
        }
        if (length > MaximumMeasureLength) {
            Fail("a time signature longer than " +
                 std::to_string(MaximumMeasureLength / (4 * EdusPerQuarter)) + " whole notes");
        }
        measure.time = read;
    }

    void ReadClef(const XMLElement* clef, MeasureRead& measure) {
        // The staff number comes from the clef's own attribute, not from a staff element; without
        // it the clef is for staff 1.
        int staff = NumberAttribute(clef, "number", 1, part_.staves, 1);
        std::string sign = Text(clef->FirstChildElement("sign"));
        if (!IsClefSign(sign)) Fail("no such clef sign: '" + sign + "'");
        // A missing line is the sign's usual one: 4 for F, 3 for C, 2 for the others. The range of
        // 99 only keeps the numbers small; ClefNumber decides whether such a clef exists.
        int line = SmallNumber(clef->FirstChildElement("line"), -99, 99,
                               sign == "F"   ? 4
                               : sign == "C" ? 3
                                             : 2);
        int octave = SmallNumber(clef->FirstChildElement("clef-octave-change"), -99, 99, 0);
        std::optional<std::uint16_t> number = ClefNumber(sign, line, octave);
        if (!number) {
            Lose("clef " + sign + std::to_string(line) + " read as treble clef");
            number = 0;
        }
        // A clef after the measure's start is kept twice: as a change at its position, and as
        // pending for the start of the next measure. Of several on one staff, the last one read is
        // passed on. At the start it simply replaces what the staff had.
        if (cursor_ > ExactTime{}) {
            measure.clefChanges[staff].push_back({cursor_, *number});
            pendingClefs_[staff] = *number;
            return;
        }
        measure.clefs[staff] = *number;
    }

    void ReadDirection(const XMLElement* direction, MeasureRead& measure) {
        // An offset shifts this copy only; the cursor stays where the notes need it.
        ExactTime position = cursor_;
        if (const XMLElement* offset = direction->FirstChildElement("offset")) {
            // The offset is in divisions and may be a fraction, so its denominator is multiplied
            // by the divisions: -0.5 at 2 divisions is -1/4 of a quarter.
            DecimalValue value = Decimal(offset, MaximumDuration);
            position = position + ExactTime::Of(value.numerator * EdusPerQuarter,
                                                value.denominator * divisions_);
            // A direction shifted to before the measure is put at its start, where a backup
            // reaching as far would end the reading.
            if (position < ExactTime{}) position = {};
        }
        int staff = StaffNumber(direction->FirstChildElement("staff"));
        // Stays empty when the direction names no voice, unlike a note's voice, which becomes "1".
        std::optional<std::string> voice;
        if (const XMLElement* element = direction->FirstChildElement("voice"))
            voice = Text(element);
        for (const XMLElement* type = direction->FirstChildElement("direction-type"); type;
             type = type->NextSiblingElement("direction-type")) {
            for (const XMLElement* child = type->FirstChildElement(); child;
                 child = child->NextSiblingElement()) {
                std::string name = child->Name();
                std::string text;
                if (name == "dynamics") {
                    const XMLElement* mark = child->FirstChildElement();
                    if (mark == nullptr) continue;
                    text = DynamicText(mark);
                } else if (name == "words") {
                    if (Text(child).empty()) continue;
                    // The prefix tells words from dynamics in the one text field, so the word "mf"
                    // and the dynamic mf stay apart.
                    text = "words:" + Text(child);
                } else if (IsSpanner(name)) {
                    // Handed over by value with position, staff and element filled in; ReadSpanner
                    // completes it and records it if it can be represented.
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

    // Used for directions and for dynamics in a note's notations alike, so the same mark gives the
    // same text from both, such as "dynamics:mf". For other-dynamics the mark is in the text, not
    // in the name.
    static std::string DynamicText(const XMLElement* mark) {
        return std::string("dynamics:") +
               (std::string(mark->Name()) == "other-dynamics" ? Text(mark) : mark->Name());
    }

    static bool IsSpanner(const std::string& name) {
        return name == "wedge" || name == "octave-shift" || name == "pedal" || name == "bracket" ||
               name == "dashes";
    }

    // A spanner's start or stop; its continuations say nothing the shape does not.
    void ReadSpanner(const XMLElement* element, SpannerRead spanner, MeasureRead& measure) {
        std::string type = Attribute(element, "type", "");
        // Read before a continuation is dropped, so a bad number ends the reading there too.
        spanner.number = NumberAttribute(element, "number", 1, MaximumNumberLevel, 1);
        if (type == "continue") return;
        // Pedal types between the start and the stop are losses, and the pedal goes on.
        if (spanner.element == "pedal" && type != "start" && type != "stop") {
            Lose("pedal " + type + " not represented");
            return;
        }
        if (spanner.element == "bracket") ReadBracketLook(element);
        if (type != "stop") {
            // Only an octave shift has a size, 8 when not given. The 0 for the others also keeps
            // the size out of the loss message below.
            int size =
                spanner.element == "octave-shift" ? NumberAttribute(element, "size", 1, 99, 8) : 0;
            spanner.start = SpannerStarting(spanner.element, type, size);
            // A null start means that nothing represents this kind of start, for example a size
            // without a counterpart; the spanner is then not recorded.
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

    // Reads the note and the event around it, then chooses: a chord note goes into an event
    // already there and leaves the cursor alone, another note becomes an event at the cursor and
    // moves it on. Pitch, ties and instrument belong to the note; length, value, marks, slurs and
    // lyrics to the event.
    void ReadNote(const XMLElement* element, MeasureRead& measure) {
        NoteRead note;
        EventRead event;
        bool chord = element->FirstChildElement("chord") != nullptr;
        event.grace = element->FirstChildElement("grace") != nullptr;
        if (element->FirstChildElement("cue")) Lose("cue note read as a normal note");
        if (const XMLElement* pitch = element->FirstChildElement("pitch")) {
            note.pitch = PitchOf(pitch, "step", "octave");
            if (const XMLElement* alter = pitch->FirstChildElement("alter")) {
                note.pitch.alter = Semitones(alter);
            }
        } else if (const XMLElement* unpitched = element->FirstChildElement("unpitched")) {
            note.unpitched = true;
            // Without a display step the note is put at step 6 of octave 4, unaltered.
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
        // A grace note has no duration element, so asking Length for one would end the reading.
        // Its zero length also keeps it from moving the cursor.
        event.length = event.grace ? ExactTime{} : Length(element);
        // The length of one division at this note, which the next step needs as its measure of
        // rounding.
        event.division = ExactTime::Of(EdusPerQuarter, divisions_);
        ReadValue(element, event);
        // Must come after the length, the division and the note value are set, as it compares all
        // three.
        KeepTimeModificationToDuration(event);
        event.invisible = std::string(Attribute(element, "print-object", "yes")) == "no";
        // A tie start may stand here or as tied in the notations; either one is enough. Stops are
        // not recorded.
        for (const XMLElement* tie = element->FirstChildElement("tie"); tie;
             tie = tie->NextSiblingElement("tie")) {
            if (std::string(Attribute(tie, "type", "")) == "start") note.tieStart = true;
        }
        std::string stem = Text(element->FirstChildElement("stem"));
        // Other stem values, such as "none", leave the stem direction unset.
        if (stem == "up" || stem == "down") event.stemUp = stem == "up";
        if (stem == "double") Lose("double stem not represented");
        if (const XMLElement* notations = element->FirstChildElement("notations")) {
            ReadNotations(notations, event, note);
        }
        for (const XMLElement* lyric = element->FirstChildElement("lyric"); lyric;
             lyric = lyric->NextSiblingElement("lyric")) {
            ReadLyric(lyric, event);
        }
        if (element->FirstChildElement("notehead")) Lose("notehead style not represented");
        int staff = StaffNumber(element->FirstChildElement("staff"));
        std::string voice = Text(element->FirstChildElement("voice"));
        if (voice.empty()) voice = "1";
        VoicePlace place{staff, voice};
        // A dynamic at a note is an expression at its onset, as a direction in its voice is.
        for (std::string& text : std::exchange(noteDynamics_, {})) {
            // For a chord note the cursor has already passed the chord, so the onset comes from
            // the note that began it. The exchange empties the list, so that the next note does
            // not repeat these dynamics.
            measure.directions.push_back(
                {chord ? lastOnset_ : cursor_, staff, voice, std::move(text)});
        }
        if (chord) {
            AddToChord(measure, place, event, note);
            return;
        }
        // From here on the note begins an event of its own: chord notes that follow belong to it,
        // so the chords begun on other staves are forgotten and its place and onset are
        // remembered.
        event.onset = cursor_;
        if (!event.rest) event.notes.push_back(note);
        chordElsewhere_.clear();
        lastPlace_ = place;
        lastOnset_ = cursor_;
        Append(measure, place, std::move(event));
        // The event has been moved away by now, so its length is read from where Append put it.
        cursor_ = cursor_ + measure.voices[place].back().length;
    }

    // Leaves the alteration at 0 for the caller to set, since an unpitched note's display position
    // has none. When step and octave are both missing, the message names the step.
    Spelled PitchOf(const XMLElement* pitch, const char* stepName, const char* octaveName) const {
        const XMLElement* stepElement = pitch->FirstChildElement(stepName);
        const XMLElement* octave = pitch->FirstChildElement(octaveName);
        if (stepElement == nullptr || octave == nullptr) {
            Fail(std::string("a pitch without <") + (stepElement ? octaveName : stepName) + ">");
        }
        std::string step = Text(stepElement);
        // Only text of exactly one character is looked up; longer or empty text counts as no step.
        int letter = step.size() == 1 ? StepOfLetter(step[0]) : -1;
        if (letter < 0) Fail(AsWritten(stepElement) + " is not a step from A to G");
        return {letter, 0, SmallNumber(octave, 0, 9, 4)};
    }

    // A quarter-tone or finer alter is rounded to the nearest semitone, half a semitone up.
    int Semitones(const XMLElement* alter) {
        DecimalValue value = Decimal(alter, MaximumAlter);
        // A whole alteration, also when written as 1.0, is returned exactly and without a loss.
        if (value.IsWhole()) return static_cast<int>(value.numerator);
        Lose("microtone rounded to the nearest semitone");
        ExactTime exact = ExactTime::Of(value.numerator, value.denominator);
        return static_cast<int>(
            std::lround(static_cast<double>(exact.numerator) / exact.denominator));
    }

    // Without a type the written value stays unset, which KeepTimeModificationToDuration takes as
    // a reason to do nothing.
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
            // The last dot must still add something: a quarter of 1024 can take 10 dots, the tenth
            // adding 1, but not 11. Shifting an int by 32 or more is undefined, hence the limit of
            // 31, which already gives 0 here.
            if ((*edus >> std::min(dots, 31)) == 0) {
                Fail(std::to_string(dots) + " dots on a " + Text(type) + " note");
            }
            // Each dot adds half of what the one before added: a quarter with two dots is 1024 +
            // 512 + 256 = 1792.
            for (int dot = 1; dot <= dots; ++dot) written += *edus >> dot;
            event.written = written;
        }
        if (const XMLElement* modification = element->FirstChildElement("time-modification")) {
            // A missing count is read as 1, so an empty time modification is 1 to 1 and changes
            // nothing.
            event.actualNotes = SmallNumber(modification->FirstChildElement("actual-notes"), 1,
                                            MaximumTupletNotes, 1);
            event.normalNotes = SmallNumber(modification->FirstChildElement("normal-notes"), 1,
                                            MaximumTupletNotes, 1);
            if (auto unit = EdusOfType(Text(modification->FirstChildElement("normal-type")))) {
                event.normalType = *unit;
            }
        }
    }

    // Some writers give a nested tuplet's notes the inner ratio over the wrong normal notes;
    // when the duration, the note value and the actual notes agree on another, that one holds.
    void KeepTimeModificationToDuration(EventRead& event) {
        // Nothing to compare without a written value or with equal counts, and a grace note's zero
        // length would contradict its ratio each time.
        if (!event.written || event.actualNotes == event.normalNotes || event.grace) return;
        ExactTime played =
            ExactTime::Of(std::int64_t{*event.written} * event.normalNotes, event.actualNotes);
        if (played == event.length) return;
        // Less than a division off is the file's rounding of the tuplet.
        ExactTime off = played < event.length ? event.length - played : played - event.length;
        // An eighth triplet takes 341 1/3 of a quarter's 1024. At 4 divisions to the quarter the
        // file can only say 1 division, 256, which is 85 1/3 off and under a division, so the
        // ratio is kept.
        if (off < event.division) return;
        // Solves length = written * normal / actual for the normal notes. An eighth of 512 marked
        // 5 to 4 should last 409.6; if it lasts 307.2, then 307.2 * 5 / 512 = 3, and the ratio
        // becomes 5 to 3. Without a whole result that fits 16 bits, the file's ratio stays.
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
                if (type == "let-ring" || type == "continue")
                    Lose("tie " + type + " not represented");
            } else if (name == "tuplet") {
                ReadTuplet(child, event);
            } else if (name == "slur") {
                std::string type = Attribute(child, "type", "");
                // A slur's continuation is dropped without a loss, as its start and stop already
                // say where it runs.
                if (type == "start" || type == "stop") {
                    event.slurs.push_back(
                        {NumberAttribute(child, "number", 1, MaximumNumberLevel, 1),
                         type == "start"});
                }
            } else if (name == "fermata") {
                event.articulations.push_back("fermata");
            } else if (name == "articulations" || name == "ornaments" || name == "technical") {
                for (const XMLElement* mark = child->FirstChildElement(); mark;
                     mark = mark->NextSiblingElement()) {
                    std::string markName = mark->Name();
                    // A plain mark is fully told by its name, such as "staccato". The others carry
                    // text or attributes that the name alone would lose, a fingering's number for
                    // example, so they are kept whole.
                    bool plain = name != "technical" && markName != "accidental-mark" &&
                                 markName != "wavy-line" && markName != "tremolo" &&
                                 markName != "other-articulation" && markName != "other-ornament";
                    event.articulations.push_back(plain ? markName : MarkAt(name, mark));
                }
            } else if (name == "arpeggiate" || name == "non-arpeggiate" ||
                       name == "accidental-mark") {
                // The group is empty because these stand directly in the notations.
                event.articulations.push_back(MarkAt("", child));
            } else if (name == "dynamics") {
                for (const XMLElement* mark = child->FirstChildElement(); mark;
                     mark = mark->NextSiblingElement()) {
                    // Held back because the note's staff and voice are not known yet; ReadNote
                    // turns them into directions once it has read both.
                    noteDynamics_.push_back(DynamicText(mark));
                }
            } else {
                Lose(name + " not represented");
            }
        }
    }

    // A mark kept whole, with its attributes and what it holds.
    static std::string MarkAt(const std::string& group, const XMLElement* element) {
        // Printed in the compact form, without line breaks or indentation, so that marks written
        // alike give the same text, which MergeIntoChord compares.
        tinyxml2::XMLPrinter printer(nullptr, true);
        element->Accept(&printer);
        return MarkText({group, printer.CStr()});
    }

    // Stops are only counted, while starts are listed with their ratio, so one note can begin or
    // end several nested tuplets.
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
            start.actual =
                SmallNumber(actual->FirstChildElement("tuplet-number"), 0, MaximumTupletNotes, 0);
            start.normal =
                SmallNumber(normal->FirstChildElement("tuplet-number"), 0, MaximumTupletNotes, 0);
            // A ratio counts only when both numbers are there; half of one is put back to the
            // default.
            if (start.actual < 1 || start.normal < 1) start = {};
        }
        event.tupletStarts.push_back(start);
    }

    void Append(MeasureRead& measure, const VoicePlace& place, EventRead event) {
        event.voice = place.voice;
        // Counts through the whole part without restarting at a measure, so events of different
        // voices can be put back into the file's order.
        event.order = ++eventCount_;
        auto& events = measure.voices[place];
        // Checked before the event is added, so a voice is listed once, where it first appears in
        // the measure.
        if (events.empty()) measure.voiceOrder.push_back(place);
        events.push_back(std::move(event));
    }

    // Only the staff decides which chord the note joins; a different voice on the same staff does
    // not separate it. The event may be moved from here, so the caller must not use it afterwards.
    void AddToChord(MeasureRead& measure, const VoicePlace& place, EventRead& event,
                    const NoteRead& note) {
        if (lastPlace_ && lastPlace_->staff != place.staff) {
            // A chord note on another staff sounds with the chord: a chord of its own there,
            // which the chord's later notes on that staff join.
            auto other = chordElsewhere_.find(place.staff);
            if (other != chordElsewhere_.end()) {
                // The last event there is still that chord, because the map is cleared whenever a
                // note begins an event of its own.
                MergeIntoChord(measure.voices[other->second].back(), event, note);
                return;
            }
            // Starts with the main chord, and neither the cursor nor the last place moves, so
            // later chord notes on the first staff still find their chord.
            event.onset = lastOnset_;
            event.notes.push_back(note);
            Append(measure, place, std::move(event));
            chordElsewhere_[place.staff] = place;
            return;
        }
        // The last place is unset only before the measure's first event, when there is nothing to
        // find and the search ends in the failure below. A rest cannot take chord notes either.
        auto found = measure.voices.find(lastPlace_ ? *lastPlace_ : place);
        if (found == measure.voices.end() || found->second.empty() || found->second.back().rest) {
            Fail("a chord note without a note before it");
        }
        MergeIntoChord(found->second.back(), event, note);
    }

    void MergeIntoChord(EventRead& chord, const EventRead& event, const NoteRead& note) {
        // Checked before adding, so a chord never holds more than the host's maximum.
        if (chord.notes.size() >= host::MaximumNotes) {
            Fail("a chord of " + std::to_string(chord.notes.size() + 1) + " notes (12 at most)");
        }
        if (!(event.length == chord.length) && !chord.grace) {
            Lose("chord note of another duration takes the chord's duration");
        }
        chord.notes.push_back(note);
        // A mark repeated on several notes of a chord is kept once. Slurs and lyrics are added
        // without such a check, because equal entries may be separate ones. Tuplet starts and
        // stops stay those of the note that began the chord.
        for (const std::string& mark : event.articulations) {
            if (std::find(chord.articulations.begin(), chord.articulations.end(), mark) ==
                chord.articulations.end()) {
                chord.articulations.push_back(mark);
            }
        }
        chord.slurs.insert(chord.slurs.end(), event.slurs.begin(), event.slurs.end());
        chord.lyrics.insert(chord.lyrics.end(), event.lyrics.begin(), event.lyrics.end());
    }

    // A lyric's first syllable and its extender; what else it sings is said to be lost.
    void ReadLyric(const XMLElement* element, EventRead& event) {
        LyricRead lyric;
        lyric.number = Attribute(element, "number", "");
        lyric.name = Attribute(element, "name", "");
        if (const XMLElement* syllabic = element->FirstChildElement("syllabic")) {
            lyric.syllabic = SyllabicOf(syllabic);
        }
        const XMLElement* text = element->FirstChildElement("text");
        if (text != nullptr) lyric.text = Text(text);
        // Only a further text element counts as an elision; the first syllable is kept all the
        // same.
        if (text != nullptr && text->NextSiblingElement("text") != nullptr) {
            Lose("lyric elisions: syllables after the first not represented");
        }
        if (const XMLElement* extend = element->FirstChildElement("extend")) {
            lyric.extend = ExtendOf(extend);
        }
        for (const char* sung : {"humming", "laughing"}) {
            if (element->FirstChildElement(sung)) Lose(std::string(sung) + " not represented");
        }
        // An extender alone is worth keeping, as it continues an earlier syllable; a lyric with
        // neither text nor extender leaves nothing to record.
        if (text == nullptr && lyric.extend == LyricExtend::None) return;
        event.lyrics.push_back(std::move(lyric));
    }

    // An unknown word ends the reading; an absent syllabic never gets here and leaves the default.
    LyricSyllabic SyllabicOf(const XMLElement* syllabic) const {
        std::string value = Text(syllabic);
        if (value == "single") return LyricSyllabic::Single;
        if (value == "begin") return LyricSyllabic::Begin;
        if (value == "middle") return LyricSyllabic::Middle;
        if (value == "end") return LyricSyllabic::End;
        Fail(AsWritten(syllabic) + " is not single, begin, middle or end");
    }

    LyricExtend ExtendOf(const XMLElement* extend) const {
        const char* type = extend->Attribute("type");
        // An extender without a type is a case of its own and is not taken as a start.
        if (type == nullptr) return LyricExtend::Plain;
        std::string value = type;
        if (value == "start") return LyricExtend::Start;
        if (value == "stop") return LyricExtend::Stop;
        if (value == "continue") return LyricExtend::Continue;
        Fail(AsWritten(extend, "type") + " is not start, stop or continue");
    }

    const std::string& file_;
    PartRead& part_;
    Losses& losses_;
    // From 1; 0 before the first measure.
    int measureIndex_ = 0;
    std::int64_t divisions_ = 1;
    std::size_t eventCount_ = 0;
    std::vector<std::string> noteDynamics_;  // of the note being read
    // Time from the measure's start, as an exact fraction.
    ExactTime cursor_;
    // Where the last event that was not a chord note went; unset at a measure's start.
    std::optional<VoicePlace> lastPlace_;
    std::map<int, VoicePlace> chordElsewhere_;  // by staff, the current chord's notes there
    ExactTime lastOnset_;
    // By staff, the clefs changed within this measure, for the start of the next.
    std::map<int, std::uint16_t> pendingClefs_;
};

// The score as the file unfolds: the part list whole, then each part measure by measure.
class ScoreReader : public xmlstream::Handler {
public:
    ScoreReader(const std::string& file, Losses& losses) : file_(file), losses_(losses) {}

    // Returning true asks for the element whole, to be handed to Collected; false lets the stream
    // go on into it. Depth 0 is the root, 1 the part list and the parts, 2 the measures.
    bool Start(int depth, const char* name, const char** attributes) override {
        std::string element = name;
        if (depth == 0) {
            CheckRoot(element);
        } else if (depth == 1 && element == "part-list") {
            return !listed_;  // the first is the score's, as a document's first child would be
        } else if (depth == 1 && element == "part") {
            StartPart(AttributeOf(attributes, "id"));
        } else if (depth == 2 && element == "measure" && part_) {
            return true;
        }
        return false;
    }

    void Collected(int depth, const XMLElement& element) override {
        // Start asks for two kinds of element only, so depth 1 means the part list and otherwise
        // it is a measure. Measures are asked for only while a part is open, so part_ is set here.
        if (depth == 1) {
            ReadPartList(element);
        } else {
            part_->Read(&element);
        }
    }

    void End(int depth, const char*) override {
        // Drops the reader with its divisions, clefs and counts, so the next part starts afresh.
        if (depth == 1) part_.reset();
    }

    // To be called once, after the stream has ended, as it moves the score out. The checks go from
    // the whole to the detail: a part list, at least one part, then measures in each part and as
    // many as in the first.
    ScoreRead Finish() {
        if (!listed_) throw ScoreError(file_, {}, "not MusicXML: no part-list");
        if (score_.parts.empty()) throw ScoreError(file_, {}, "a score without parts");
        for (const PartRead& part : score_.parts) {
            if (part.measures.empty()) {
                throw ScoreError(file_, {part.id, 0}, "a part without measures");
            }
            if (part.measures.size() != score_.parts.front().measures.size()) {
                throw ScoreError(file_, {part.id, 0},
                                 "the part has " + std::to_string(part.measures.size()) +
                                     " measures, the first part " +
                                     std::to_string(score_.parts.front().measures.size()));
            }
        }
        return std::move(score_);
    }

private:
    static std::string AttributeOf(const char** attributes, const char* name) {
        // The array holds names and values in turn and ends with a null, hence the steps of two.
        for (const char** attribute = attributes; *attribute; attribute += 2) {
            if (std::string(*attribute) == name) return attribute[1];
        }
        return "";
    }

    void CheckRoot(const std::string& name) const {
        if (name == "score-timewise") {
            throw ScoreError(file_, {}, "a timewise score; only partwise MusicXML is read");
        }
        if (name != "score-partwise") {
            throw ScoreError(file_, {}, "not MusicXML (the root element is <" + name + ">)");
        }
    }

    void StartPart(const std::string& id) {
        if (!listed_) throw ScoreError(file_, {}, "not MusicXML: no part-list");
        // The parts are matched by id, not by position, so the file may hold them in another order
        // than the part list, whose order the score keeps.
        auto part = std::find_if(score_.parts.begin(), score_.parts.end(),
                                 [&id](const PartRead& p) { return p.id == id; });
        if (part == score_.parts.end()) {
            throw ScoreError(file_, {id, 0}, "a part that the part-list does not name");
        }
        part_ = std::make_unique<PartReader>(file_, *part, losses_);
    }

    void ReadPartList(const XMLElement& list) {
        // Set even for a list without entries, so such a file is reported as a score without
        // parts, not as one without a part list.
        listed_ = true;
        for (const XMLElement* entry = list.FirstChildElement("score-part"); entry;
             entry = entry->NextSiblingElement("score-part")) {
            PartRead part;
            part.id = Attribute(entry, "id", "");
            part.name = Text(entry->FirstChildElement("part-name"));
            for (const XMLElement* instrument = entry->FirstChildElement("score-instrument");
                 instrument; instrument = instrument->NextSiblingElement("score-instrument")) {
                part.instruments[Attribute(instrument, "id", "")] =
                    Text(instrument->FirstChildElement("instrument-name"));
            }
            for (const XMLElement* midi = entry->FirstChildElement("midi-instrument"); midi;
                 midi = midi->NextSiblingElement("midi-instrument")) {
                std::optional<std::int64_t> key =
                    IntegerValue(Text(midi->FirstChildElement("midi-unpitched")));
                // The key is kept as the file numbers it, from 1 to 128. A missing or unreadable
                // one leaves no entry for the instrument.
                if (key && *key >= 1 && *key <= 128) {
                    part.unpitchedKeys[Attribute(midi, "id", "")] = static_cast<int>(*key);
                }
            }
            score_.parts.push_back(std::move(part));
        }
    }

    const std::string& file_;
    Losses& losses_;
    ScoreRead score_;
    bool listed_ = false;
    // Null between parts; it refers into score_.parts, which stays as it is once the part list is
    // read.
    std::unique_ptr<PartReader> part_;  // of the part being read
};

}  // namespace

// Only malformed XML is translated here; a ScoreError from the reader passes through as it is.
// Losses found before a failure remain in the caller's list.
ScoreRead ReadScore(const xmlstream::TextSource& source, const std::string& file, Losses& losses) {
    ScoreReader reader(file, losses);
    try {
        xmlstream::Read(source, reader);
    } catch (const xmlstream::Malformed& malformed) {
        throw ScoreError(file, {},
                         std::string("not MusicXML: the XML is malformed or truncated (") +
                             malformed.what() + ")");
    }
    return reader.Finish();
}

// Serves the string as a stream, in pieces as large as the buffer allows. Once all of it has been
// copied the piece is 0, which tells the reader that the text has ended.
ScoreRead ReadScore(const std::string& source, const std::string& file, Losses& losses) {
    std::size_t at = 0;
    return ReadScore(
        [&](char* buffer, std::size_t size) {
            std::size_t piece = std::min(size, source.size() - at);
            std::copy_n(source.data() + at, piece, buffer);
            at += piece;
            return piece;
        },
        file, losses);
}

}  // namespace musicxml
