// The words both directions share: note types and their EDUs, the clefs of the clef list a
// MusicXML score gets, pitches against the key in effect, and the entry flags the bridge reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace musicxml {

constexpr int EdusPerQuarter = 1024;

// "quarter" → 1024 ... "1024th" → 4, "breve" 8192, "long" 16384, "maximum" 32768.
std::optional<int> EdusOfType(const std::string& type);
// The type and dots whose value is exactly `edus`, none when no written value has it.
struct WrittenValue {
    std::string type;
    int dots = 0;
};
std::optional<WrittenValue> WrittenValueOf(int edus);
int EdusOf(const WrittenValue& value);

// The clef list: each number's sign, line and octave change, and where middle C sits.
struct Clef {
    std::string sign;
    int line = 0;
    int octaveChange = 0;
    std::int16_t middleCPosition = 0;
};
const std::vector<Clef>& ClefList();
std::optional<std::uint16_t> ClefNumber(const std::string& sign, int line, int octaveChange);

// A written pitch as MusicXML spells it; step 0 is C ... 6 is B.
struct Spelled {
    int step = 0;
    int alter = 0;
    int octave = 4;
};
struct KeyRelative {
    std::int16_t displacement = 0;
    std::int16_t alteration = 0;
};
KeyRelative RelativeToKey(const Spelled& pitch, std::uint16_t keyWord);
Spelled SpelledInKey(const KeyRelative& pitch, std::uint16_t keyWord);
int StepOfLetter(char letter);  // 'C' → 0 ... 'B' → 6, -1 for others
char LetterOfStep(int step);

// Key words: sharps (negative: flats) in the low byte, the mode (0 major, 1 minor) above.
std::uint16_t KeyWordOf(int fifths, bool minor);
int FifthsOf(std::uint16_t keyWord);
bool IsMinorKey(std::uint16_t keyWord);

// An invisible entry: MusicXML's forward and unprinted rests. A bit that the plug-in leaves to the
// host and no operation clears, so that hidden rests stay hidden when layers are copied or moved.
constexpr std::uint32_t InvisibleFlag = 0x08000000;
constexpr std::uint32_t FrozenStemFlag = 0x00000100;
constexpr std::uint32_t StemUpFlag = 0x00000001;
constexpr std::uint32_t ArticulationFlag = 0x00200000;
// Note details follow, such as an unpitched note's percussion note modification; without the
// flag the host and the plug-in look for none.
constexpr std::uint32_t NoteDetailFlag = 0x00400000;
// Lyric syllables follow. A detail bit, which the layer copy clears and the copy of the entry's
// details sets again.
constexpr std::uint32_t LyricFlag = 0x00100000;
// The voice-1 entry a voice-2 passage starts from (the passage's entries carry the voice-2 flag).
constexpr std::uint32_t VoicePassageStartFlag = 0x20000000;

// A mark at a note that the export writes back as the file had it (a tremolo, a wavy line, an
// accidental mark, an arpeggio, a technical mark such as a fingering, a bowing or a bend): its
// group ("articulations", "ornaments", "technical", or "" for a mark right in <notations>) and
// its element as XML, kept as the text of its articulation definition.
struct NoteMark {
    std::string group;
    std::string xml;
    bool operator==(const NoteMark&) const = default;
};
std::string MarkText(const NoteMark& mark);
// None for a definition's text that is a plain articulation name.
std::optional<NoteMark> MarkOfText(const std::string& text);

// Record types the bridge writes besides entries and measures.
constexpr std::uint32_t IndependentCellTag = 0x4402464C;
constexpr std::uint32_t CompositeTopTag = 0x6F745455;
constexpr std::uint32_t CompositeBottomTag = 0x6F74544C;
constexpr std::uint32_t ArticulationTag = 0x6564494D;
constexpr std::uint32_t ArticulationDefinitionTag = 0x4F044958;
constexpr std::uint32_t ExpressionTag = 0x534F4459;
constexpr std::uint32_t MeasureMarkTag = 0x6F744D78;
constexpr std::uint32_t EntryMarkTag = 0x65644578;
constexpr std::uint32_t PercussionNoteTag = 0x65646E43;
// A lyric syllable at an entry (keys: entry number, inci in the file's order).
constexpr std::uint32_t LyricTag = 0x65644C79;
namespace lyricfield {
constexpr int Line = 0;      // the kept lyric line: its number and name
constexpr int Syllable = 2;  // the kept text of the syllable
constexpr int Syllabic = 4;  // its place in its word, as LyricSyllabic
constexpr int Extend = 6;    // its extender line, as LyricExtend
}  // namespace lyricfield
enum class LyricSyllabic : std::uint16_t { None, Single, Begin, Middle, End };
enum class LyricExtend : std::uint16_t { None, Plain, Start, Stop, Continue };

// Staff record word at offset 22: cells may carry their own key.
constexpr std::uint16_t CellKeysAllowed = 0x8000;
constexpr std::uint16_t OwnKeyFlag = 0x0800;
constexpr std::uint16_t PercussionStaffFlag = 0x2000;
constexpr std::uint16_t CompositeTopFlag = 0x0080;
constexpr std::uint16_t CompositeBottomFlag = 0x0040;
constexpr std::uint16_t MeasureHasShapes = 0x2000;
constexpr std::uint32_t EntryAttachedShape = 0x40000000;
constexpr std::uint16_t EntryHasShapes = 0x0020;

// Smart shape types the bridge writes: its own numbering of MusicXML's spanners.
constexpr std::int16_t SlurShape = 1;

// The spanners of directions, each start as one measure-attached shape type. None of them is a
// type the layer tasks take for a slur (0, 1, 8, 9, 15, 16).
struct SpannerShape {
    std::string element;    // "wedge", "octave-shift", "pedal", "bracket", "dashes"
    std::string startType;  // the type attribute of its start
    int size = 0;           // an octave shift's size; 0 for the others
    std::int16_t shape = 0;
};
const std::vector<SpannerShape>& SpannerShapes();
const SpannerShape* SpannerStarting(const std::string& element, const std::string& type, int size);
const SpannerShape* SpannerOfShape(std::int16_t shape);

}  // namespace musicxml
