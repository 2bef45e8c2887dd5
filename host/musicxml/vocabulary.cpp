/*
 * Translates between MusicXML's words and the numbers a score keeps, mostly in pairs that undo
 * each other: types with dots and EDUs, spelled pitches and key-relative ones, key words, note
 * marks and their text. Note types, clefs and spanners are looked up by linear search in constant
 * tables. Failed lookups give nullopt, nullptr or -1, so callers test the result before using it.
 * The tables are the only shared state and never change once built, so calls need no set order.
 */
#include "host/musicxml/vocabulary.h"

#include <array>

#include "host/pitch.h"

namespace musicxml {
namespace {

struct TypeName {
    const char* name;
    int edus;
};

constexpr std::array<TypeName, 14> TypeNames{{{"maxima", 32768},
                                              {"long", 16384},
                                              {"breve", 8192},
                                              {"whole", 4096},
                                              {"half", 2048},
                                              {"quarter", 1024},
                                              {"eighth", 512},
                                              {"16th", 256},
                                              {"32nd", 128},
                                              {"64th", 64},
                                              {"128th", 32},
                                              {"256th", 16},
                                              {"512th", 8},
                                              {"1024th", 4}}};

// Rounds toward minus infinity, where C++ division rounds toward zero: -1 by 7 gives -1, not 0.
// The divisor must be positive.
int FloorDivide(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// Letters numbered from A as the host's keys count them.
int LetterFromA(int step) { return (step + 2) % 7; }

Clef MakeClef(const char* sign, int line, int octaveChange) {
    // Staff positions count from the top line down to -8 at the bottom line.
    int linePosition = -8 + 2 * (line - 1);
    int middleC = linePosition;
    std::string name = sign;
    if (name == "G") middleC = linePosition - 4;
    if (name == "F") middleC = linePosition + 4;
    if (name == "percussion" || name == "TAB" || name == "none") middleC = -4;
    return {name, line, octaveChange, static_cast<std::int16_t>(middleC - 7 * octaveChange)};
}

}  // namespace

std::optional<int> EdusOfType(const std::string& type) {
    for (const TypeName& entry : TypeNames) {
        if (type == entry.name) return entry.edus;
    }
    return std::nullopt;
}

// The type must be one of the table's names, since the lookup is dereferenced unchecked. A quarter
// with two dots is 1024 + 512 + 256 = 1792.
int EdusOf(const WrittenValue& value) {
    int base = *EdusOfType(value.type);
    int total = base;
    for (int dot = 1; dot <= value.dots; ++dot) total += base >> dot;
    return total;
}

// Tries each type with up to four dots. For 1536 the half is already too long, and the quarter
// reaches 1024 + 512 with one dot. Zero and negative values match nothing.
std::optional<WrittenValue> WrittenValueOf(int edus) {
    for (const TypeName& entry : TypeNames) {
        int total = entry.edus;
        for (int dots = 0; dots <= 4 && total <= edus; ++dots) {
            if (total == edus) return WrittenValue{entry.name, dots};
            // A further dot would add less than one EDU, so the total could no longer grow.
            if ((entry.edus >> (dots + 1)) == 0) break;
            total += entry.edus >> (dots + 1);
        }
    }
    return std::nullopt;
}

// The first five are the clefs every score has (treble, alto, tenor, bass, percussion).
const std::vector<Clef>& ClefList() {
    // A clef's index here is its number, so reordering or inserting entries changes what
    // ClefNumber returns.
    static const std::vector<Clef> clefs = {
        MakeClef("G", 2, 0),   MakeClef("C", 3, 0),          MakeClef("C", 4, 0),
        MakeClef("F", 4, 0),   MakeClef("percussion", 3, 0), MakeClef("G", 2, -1),
        MakeClef("G", 2, 1),   MakeClef("F", 4, -1),         MakeClef("F", 4, 1),
        MakeClef("F", 3, 0),   MakeClef("F", 5, 0),          MakeClef("C", 1, 0),
        MakeClef("C", 2, 0),   MakeClef("C", 5, 0),          MakeClef("G", 1, 0),
        MakeClef("G", 2, -2),  MakeClef("G", 2, 2),          MakeClef("TAB", 5, 0),
        MakeClef("none", 3, 0)};
    return clefs;
}

std::optional<std::uint16_t> ClefNumber(const std::string& sign, int line, int octaveChange) {
    const std::vector<Clef>& clefs = ClefList();
    for (std::size_t number = 0; number < clefs.size(); ++number) {
        const Clef& clef = clefs[number];
        // These signs match on any line, but their octave change must still agree.
        bool lineMatters = clef.sign != "percussion" && clef.sign != "TAB" && clef.sign != "none";
        if (clef.sign == sign && (!lineMatters || clef.line == line) &&
            clef.octaveChange == octaveChange) {
            return static_cast<std::uint16_t>(number);
        }
    }
    return std::nullopt;
}

int StepOfLetter(char letter) {
    static constexpr std::string_view Letters = "CDEFGAB";
    std::size_t found = Letters.find(letter);
    return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

// The step must be 0 to 6; nothing checks it.
char LetterOfStep(int step) { return "CDEFGAB"[step]; }

// Counts diatonic steps from the tonic in octave 4. With a tonic step of 4, C in octave 5 gives 7
// + 0 - 4 = 3. An alteration of 0 means the note agrees with the key's own accidental.
KeyRelative RelativeToKey(const Spelled& pitch, std::uint16_t keyWord) {
    host::KeyOfWord key = host::KeyOfWord::From(keyWord);
    int displacement = (pitch.octave - 4) * 7 + pitch.step - key.TonicStepAboveC();
    int alteration = pitch.alter - key.AccidentalOn(LetterFromA(pitch.step));
    return {static_cast<std::int16_t>(displacement), static_cast<std::int16_t>(alteration)};
}

Spelled SpelledInKey(const KeyRelative& pitch, std::uint16_t keyWord) {
    host::KeyOfWord key = host::KeyOfWord::From(keyWord);
    int steps = pitch.displacement + key.TonicStepAboveC();
    // Flooring keeps the step within 0 to 6 below octave 4 too: steps of -1 give step 6 in octave
    // 3.
    int step = steps - 7 * FloorDivide(steps, 7);
    return {step, pitch.alteration + key.AccidentalOn(LetterFromA(step)),
            4 + FloorDivide(steps, 7)};
}

std::uint16_t KeyWordOf(int fifths, bool minor) {
    // Without the mask, the sign bits of negative fifths would overwrite the mode. Three flats in
    // minor give 0x01FD.
    return static_cast<std::uint16_t>((minor ? 1 : 0) << 8 | (fifths & 0xFF));
}

// The signed cast restores flats: 0xFD reads as -3.
int FifthsOf(std::uint16_t keyWord) { return static_cast<std::int8_t>(keyWord & 0xFF); }

// The word's top two bits are ignored when the mode is read.
bool IsMinorKey(std::uint16_t keyWord) { return ((keyWord >> 8) & 0x3F) == 1; }

const std::vector<SpannerShape>& SpannerShapes() {
    static const std::vector<SpannerShape> shapes = {
        {"wedge", "crescendo", 0, 2},     {"wedge", "diminuendo", 0, 3},
        {"octave-shift", "down", 8, 20},  {"octave-shift", "up", 8, 21},
        {"octave-shift", "down", 15, 22}, {"octave-shift", "up", 15, 23},
        {"octave-shift", "down", 22, 24}, {"octave-shift", "up", 22, 25},
        {"pedal", "start", 0, 26},        {"bracket", "start", 0, 27},
        {"dashes", "start", 0, 28}};
    return shapes;
}

// The size must match exactly, so spanners other than octave shifts are found only with 0. The
// pointer stays valid, as the table is never changed.
const SpannerShape* SpannerStarting(const std::string& element, const std::string& type, int size) {
    for (const SpannerShape& spanner : SpannerShapes()) {
        if (spanner.element == element && spanner.startType == type && spanner.size == size) {
            return &spanner;
        }
    }
    return nullptr;
}

namespace {

// XML 1.0 does not allow the character 0x1F, so well-formed element text cannot contain the
// separator.
constexpr char MarkPrefix[] = "mark\x1f";
constexpr char FieldSeparator = '\x1f';

}  // namespace

std::string MarkText(const NoteMark& mark) {
    return MarkPrefix + mark.group + FieldSeparator + mark.xml;
}

std::optional<NoteMark> MarkOfText(const std::string& text) {
    if (text.rfind(MarkPrefix, 0) != 0) return std::nullopt;
    // The array's size counts its terminating null, hence the minus one.
    std::string fields = text.substr(sizeof MarkPrefix - 1);
    std::size_t separator = fields.find(FieldSeparator);
    if (separator == std::string::npos) return std::nullopt;
    // Splits at the first separator, so an empty group comes back empty.
    return NoteMark{fields.substr(0, separator), fields.substr(separator + 1)};
}

const SpannerShape* SpannerOfShape(std::int16_t shape) {
    for (const SpannerShape& spanner : SpannerShapes()) {
        if (spanner.shape == shape) return &spanner;
    }
    return nullptr;
}

}  // namespace musicxml
