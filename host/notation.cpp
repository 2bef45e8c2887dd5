/*
 * Builds a document from a compact text score and prints a document back in the same notation.
 * Building first parses the whole text into a plain tree of staves, measures, layers and entries
 * that still holds sounding pitches, and writes records only afterwards. In between, the staves'
 * time and key statements are merged into one value per measure, because notes are stored relative
 * to the key of their measure. Printing runs the other way with the same letter table and key
 * arithmetic, so a change to one direction needs its counterpart in the other.
 */
#include "host/notation.h"

#include <array>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/bytes.h"
#include "host/frames.h"
#include "host/pitch.h"
#include "host/score.h"

namespace host {
namespace {

// The index is the clef number stored with the staff and its frame holds, so the order carries
// meaning. Parser and printer share the table.
constexpr const char* ClefNames[] = {"treble", "alto", "tenor", "bass", "percussion"};
// The letter at position n stands for 4096 >> n, both when parsing and when printing: 'q' at
// position 2 is 1024. Inserting a letter would shift the value of those after it.
constexpr std::string_view DurationLetters = "whqestx";  // 4096 EDUs down to 64
constexpr std::uint16_t HoldFlagsDefault = 0;
constexpr std::uint16_t HoldValueDefault = 100;

struct NoteText {
    int step;  // letters from C: C 0 ... B 6
    int octave;
    // Semitones from the natural letter, not from the key: the F# of G major is 1 here and becomes
    // 0 only in EntryRecord.
    int alteration;
    bool tie;
};

struct EntryText {
    bool rest = false;
    bool grace = false;
    // In EDUs, 1 to 65535 once parsed, since the record field has 16 bits.
    int duration = 0;
    std::vector<NoteText> notes;
};

// first and last are inclusive indexes into the entries of the same layer, grace entries counted.
// count notes sound in the time of reference notes.
struct TupletText {
    int first;
    int last;
    int count;
    int reference;
};

struct LayerText {
    std::vector<EntryText> entries;
    std::vector<TupletText> tuplets;
};

struct TimeText {
    std::uint16_t beats;
    std::uint16_t beatDuration;
    bool operator==(const TimeText&) const = default;
};

struct MeasureText {
    // Empty means that this staff says nothing about the measure, which differs from restating the
    // current value: only stated values are compared between staves.
    std::optional<TimeText> time;
    std::optional<std::uint16_t> key;
    // Indexed from 0, while the text labels the layers from L1.
    std::array<LayerText, MaximumLayers> layers;
};

struct StaffText {
    std::string name;
    std::uint8_t clef = 0;
    std::vector<MeasureText> measures;
};

// Keys as the host's MIDI functions read them, so that a note written here sounds as its name
// says. Steps count from C (C = 0 ... B = 6).
class Key {
public:
    explicit Key(std::uint16_t word) : key_(KeyOfWord::From(word)) {}

    int TonicStep() const { return key_.TonicStepAboveC(); }
    // The host numbers its letters from A, two below C.
    int Alteration(int step) const { return key_.AccidentalOn((step + 2) % 7); }

private:
    KeyOfWord key_;
};

// Rounds towards minus infinity, where plain division rounds towards zero. Pitches below the
// reference octave need this: -1 / 7 gives -1, not 0, and -7 / 7 also gives -1, while -8 / 7 gives
// -2.
int FloorDivide(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// Recursive descent over the text, with one method per grammar rule and the position at_ as the
// only changing state. A method starts at its first character and leaves at_ just behind what it
// consumed; spaces between items are skipped by the loops that call it. The view is not copied, so
// the text must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::vector<StaffText> Score() {
        std::vector<StaffText> staves;
        SkipSpace();
        while (!AtEnd()) {
            staves.push_back(Staff());
            SkipSpace();
        }
        if (staves.empty()) Fail("a score needs a staff");
        return staves;
    }

private:
    // The position is the zero-based offset where parsing stands now. After a range check that is
    // just behind the offending number, not at its start.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::invalid_argument("notation at character " + std::to_string(at_) + ": " + what);
    }

    void SkipSpace() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    bool AtEnd() const { return at_ >= text_.size(); }
    // Past the end this yields '\0', which lets the other methods test characters without a bounds
    // check of their own.
    char Peek(std::size_t ahead = 0) const {
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }
    bool Accept(char character) {
        if (Peek() != character) return false;
        ++at_;
        return true;
    }
    void Expect(char character) {
        if (!Accept(character)) Fail(std::string("expected '") + character + "'");
    }
    // The character after the word must not be a letter or digit, so "key-3" and "key @5" start
    // with the word "key" but "key3" does not. at_ never passes the end of the text, which substr
    // requires.
    bool IsWord(std::string_view word) const {
        return text_.substr(at_, word.size()) == word &&
               !std::isalnum(static_cast<unsigned char>(Peek(word.size())));
    }
    bool AcceptWord(std::string_view word) {
        if (!IsWord(word)) return false;
        at_ += word.size();
        return true;
    }
    int Number() {
        bool negative = Accept('-');
        if (!std::isdigit(static_cast<unsigned char>(Peek()))) Fail("expected a number");
        int value = 0;
        while (std::isdigit(static_cast<unsigned char>(Peek()))) {
            value = value * 10 + (text_[at_++] - '0');
            // Checked after each digit, so the next multiplication by ten starts from at most
            // 0xFFFFFF and cannot overflow an int.
            if (value > 0xFFFFFF) Fail("number too large");
        }
        return negative ? -value : value;
    }

    StaffText Staff() {
        if (!AcceptWord("staff")) Fail("expected 'staff'");
        StaffText staff;
        SkipSpace();
        if (Accept('"')) {
            while (!AtEnd() && Peek() != '"') staff.name.push_back(text_[at_++]);
            Expect('"');
            SkipSpace();
        }
        // AcceptWord consumes the clef when it matches; with no clef word the staff keeps clef 0,
        // treble.
        for (std::uint8_t clef = 0; clef < std::size(ClefNames); ++clef) {
            if (AcceptWord(ClefNames[clef])) staff.clef = clef;
        }
        SkipSpace();
        Expect('|');
        // The bar after the header has been consumed, so each pass reads one measure and the bar
        // that closes it. The last measure of a staff needs its bar too, and a bar straight after
        // another makes an empty measure. The word "staff" is looked for only between measures,
        // where it starts the next staff.
        for (SkipSpace(); !AtEnd() && !IsWord("staff"); SkipSpace()) {
            staff.measures.push_back(Measure());
            Expect('|');
        }
        return staff;
    }

    MeasureText Measure() {
        MeasureText measure;
        // Starts again at layer 1 in each measure; a label holds only up to the bar. Going back to
        // an earlier label appends to that layer.
        int layer = 0;
        for (SkipSpace(); !AtEnd() && Peek() != '|'; SkipSpace()) {
            if (std::isdigit(static_cast<unsigned char>(Peek()))) {
                measure.time = Time();
            } else if (AcceptWord("key")) {
                measure.key = KeyWord();
            } else if (Peek() == 'L' && std::isdigit(static_cast<unsigned char>(Peek(1)))) {
                ++at_;
                layer = Number() - 1;
                if (layer < 0 || layer >= MaximumLayers) Fail("layers are L1 to L4");
                Expect(':');
            } else {
                Item(measure.layers[static_cast<std::size_t>(layer)], false);
            }
        }
        return measure;
    }

    // The beat is written either as a note value or in EDUs: 6/8 gives beats of 4096 / 8 = 512,
    // and 2*1536 gives two dotted quarters. A value that does not divide 4096, such as 5, has no
    // whole beat and fails.
    TimeText Time() {
        int beats = Number();
        int beatDuration = 0;
        if (Accept('/')) {
            int value = Number();
            if (value <= 0 || 4096 % value != 0) Fail("a beat value divides 4096");
            beatDuration = 4096 / value;
        } else {
            Expect('*');
            beatDuration = Number();
        }
        if (beats < 1 || beats > 0xFFFF || beatDuration < 1 || beatDuration > 0xFFFF) {
            Fail("no such time signature");
        }
        return {static_cast<std::uint16_t>(beats), static_cast<std::uint16_t>(beatDuration)};
    }

    // Packs the mode into the high byte and the signed number of sharps into the low byte. "-3m"
    // has the low byte 0xFD and the mode 1, giving 0x01FD. The '@' form takes the word as a
    // number, for keys that sharps and mode cannot express.
    std::uint16_t KeyWord() {
        SkipSpace();
        if (Accept('@')) return static_cast<std::uint16_t>(Number());
        int sharps = Number();
        if (sharps < -7 || sharps > 7) Fail("keys have 7 sharps or flats at most");
        std::uint16_t mode = Accept('m') ? 1 : 0;
        return static_cast<std::uint16_t>(mode << 8 | (sharps & 0xFF));
    }

    // Appends one entry, or all entries of a tuplet, to the layer. Tuplet members go into the same
    // flat list as the other entries, and the tuplet remembers only their index range.
    void Item(LayerText& layer, bool inTuplet) {
        if (!Accept('{')) {
            layer.entries.push_back(Entry());
            return;
        }
        if (inTuplet) Fail("tuplets do not nest here");
        SkipSpace();
        // The index of the first member is the size of the list before any member is read.
        // Number() reads the count here because braced initializers are evaluated from left to
        // right.
        TupletText tuplet{static_cast<int>(layer.entries.size()), 0, Number(), 0};
        Expect(':');
        tuplet.reference = Number();
        if (tuplet.count < 1 || tuplet.reference < 1) Fail("a tuplet needs counts above 0");
        for (SkipSpace(); !Accept('}'); SkipSpace()) {
            if (AtEnd()) Fail("expected '}'");
            Item(layer, true);
        }
        // Known only after the members are in. With no members it falls one below first, which the
        // next check catches.
        tuplet.last = static_cast<int>(layer.entries.size()) - 1;
        if (tuplet.last < tuplet.first) Fail("an empty tuplet");
        layer.tuplets.push_back(tuplet);
    }

    // Reads the parts in a fixed order with no spaces between them: "^<D5 F#5>h~" is a grace mark,
    // a chord, a duration and a tie on all its notes. Spaces are allowed only inside the chord
    // brackets.
    EntryText Entry() {
        EntryText entry;
        entry.grace = Accept('^');
        if (Accept('<')) {
            // An unclosed chord ends as well, because Pitch fails at the end of the text.
            for (SkipSpace(); !Accept('>'); SkipSpace()) entry.notes.push_back(Pitch());
            if (entry.notes.empty() || entry.notes.size() > MaximumNotes) {
                Fail("a chord has 1 to 12 notes");
            }
        } else if (Accept('r')) {
            entry.rest = true;
        } else {
            entry.notes.push_back(Pitch());
        }
        entry.duration = Duration();
        if (Accept('~')) {
            if (entry.rest) Fail("a rest cannot be tied");
            for (NoteText& note : entry.notes) note.tie = true;
        }
        return entry;
    }

    // Only capitals name notes, which keeps the note B apart from the flat sign 'b'. The
    // accidentals add up, so "Bbb3" has alteration -2 and "Cx#4" has 3. The octave may be
    // negative.
    NoteText Pitch() {
        static constexpr std::string_view Letters = "CDEFGAB";
        std::size_t step = Letters.find(Peek());
        if (Peek() == '\0' || step == std::string_view::npos)
            Fail("expected a note, a chord or a rest");
        ++at_;
        NoteText note{static_cast<int>(step), 0, 0, false};
        for (;; ++at_) {
            if (Peek() == '#') {
                note.alteration += 1;
            } else if (Peek() == 'b') {
                note.alteration -= 1;
            } else if (Peek() == 'x') {
                note.alteration += 2;
            } else {
                break;
            }
        }
        note.octave = Number();
        // A '~' here, before the duration, ties this note alone; one after the duration is handled
        // in Entry and ties the whole entry.
        note.tie = Accept('~');
        return note;
    }

    int Duration() {
        int duration = 0;
        if (Accept('@')) {
            duration = Number();
        } else {
            std::size_t letter = DurationLetters.find(Peek());
            if (Peek() == '\0' || letter == std::string_view::npos) Fail("expected a duration");
            ++at_;
            duration = 4096 >> letter;
            // Each dot adds half of what the one before added: "q.." is 1024 + 512 + 256 = 1792.
            // Once the half reaches 0, further dots add nothing.
            for (int dot = duration / 2; Accept('.'); dot /= 2) duration += dot;
        }
        if (duration < 1 || duration > 0xFFFF) Fail("no such duration");
        return duration;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

struct MeasureAttributes {
    TimeText time{4, 1024};
    std::uint16_t key = 0;
};

// Merges what the staves state into one time and key per measure, each carried forward until
// changed, starting from 4/4 and key word 0. It needs at least one staff, which Parser::Score
// guarantees. The equal measure counts checked first let this function and BuildScore index the
// measures of one staff by those of another.
std::vector<MeasureAttributes> Attributes(const std::vector<StaffText>& staves) {
    std::size_t count = staves.front().measures.size();
    for (const StaffText& staff : staves) {
        if (staff.measures.size() != count) {
            throw std::invalid_argument("notation: every staff needs " + std::to_string(count) +
                                        " measures");
        }
    }
    std::vector<MeasureAttributes> attributes;
    MeasureAttributes current;
    for (std::size_t m = 0; m < count; ++m) {
        std::optional<TimeText> time;
        std::optional<std::uint16_t> key;
        for (const StaffText& staff : staves) {
            const MeasureText& measure = staff.measures[m];
            // A conflict needs two staves that both state a value for this measure; a silent staff
            // agrees with the others.
            if ((measure.time && time && *measure.time != *time) ||
                (measure.key && key && *measure.key != *key)) {
                throw std::invalid_argument("notation: staves disagree on measure " +
                                            std::to_string(m + 1));
            }
            if (measure.time) time = measure.time;
            if (measure.key) key = measure.key;
        }
        if (time) current.time = *time;
        if (key) current.key = *key;
        attributes.push_back(current);
    }
    return attributes;
}

// Makes the record of one entry with its pitches relative to the key. The entry number stays 0
// here and is read back from the stored entries in PutLayer. F#5 in G major, whose tonic step is
// 4, gets displacement 7 + 3 - 4 = 6 and alteration 1 - 1 = 0.
Bytes EntryRecord(const EntryText& text, const Key& key, bool startsTuplet) {
    Bytes entry(EntrySize, 0);
    std::uint32_t flags = (text.rest ? 0 : NoteEntryFlag) | (text.grace ? GraceFlag : 0) |
                          (startsTuplet ? TupletStartFlag : 0);
    Write16(entry.data() + entryfield::Duration, static_cast<std::uint16_t>(text.duration));
    Write32(entry.data() + entryfield::Flags, flags);
    // A rest still has one note in its record, marked by the rest note's ID, while the entry lacks
    // NoteEntryFlag.
    if (text.rest) {
        Write16(entry.data() + entryfield::NoteCount, 1);
        std::uint8_t* note = NoteAt(entry.data(), 0);
        Write16(note + notefield::ID, RestNoteID);
        Write32(note + notefield::Flags, std::uint32_t{RestNoteID} << 16);
        return entry;
    }
    Write16(entry.data() + entryfield::NoteCount, static_cast<std::uint16_t>(text.notes.size()));
    for (std::size_t i = 0; i < text.notes.size(); ++i) {
        const NoteText& pitch = text.notes[i];
        std::uint8_t* note = NoteAt(entry.data(), static_cast<int>(i));
        auto id = static_cast<std::uint16_t>(i + 1);
        // Steps from the tonic in the octave of middle C. Pitches below it are negative, such as
        // C4 in G major with -4, and are stored as 16-bit two's complement; PitchOf casts them
        // back to a signed value.
        int displacement = (pitch.octave - 4) * 7 + pitch.step - key.TonicStep();
        Write16(note + notefield::Displacement, static_cast<std::uint16_t>(displacement));
        Write16(note + notefield::Alteration,
                static_cast<std::uint16_t>(pitch.alteration - key.Alteration(pitch.step)));
        Write16(note + notefield::ID, id);
        // The ID stands both in its own field and in the high half of the flags.
        Write32(note + notefield::Flags, std::uint32_t{id} << 16 | (pitch.tie ? TieFlag : 0));
    }
    return entry;
}

// Writes one record per tuplet under the number of its first entry, so it needs the entries as
// read back from the document, not as EntryRecord made them. Tuplets are neither nested nor empty,
// so no two start at the same entry.
void PutTuplets(Finale& finale, const LayerText& layer, const Bytes& entries) {
    for (const TupletText& tuplet : layer.tuplets) {
        int written = 0;
        for (int i = tuplet.first; i <= tuplet.last; ++i) {
            const EntryText& entry = layer.entries[static_cast<std::size_t>(i)];
            // Grace entries lie inside the range but take no time from the tuplet.
            if (!entry.grace) written += entry.duration;
        }
        if (written % tuplet.count != 0) {
            throw std::invalid_argument("notation: a tuplet of " + std::to_string(tuplet.count) +
                                        " over " + std::to_string(written) + " EDUs");
        }
        // The unit comes from the written total, so members may differ in length: {3:2 A4q B4e} is
        // 1024 + 512 = 1536 EDUs, and 1536 / 3 gives a unit of 512. Three such units sound in the
        // time of two. A total that does not divide evenly is rejected above.
        auto unit = static_cast<std::uint16_t>(written / tuplet.count);
        TupletDescription description =
            DescribeTuplet({static_cast<std::uint16_t>(tuplet.count), unit,
                            static_cast<std::uint16_t>(tuplet.reference), unit});
        std::uint32_t number = Read32(EntryAt(entries, tuplet.first) + entryfield::Number);
        finale.PutRecord(TupletTag, EntryDetailKey(number),
                         Bytes(description.begin(), description.end()));
    }
}

// The order matters: the entries are stored first, then read back with their numbers, and only
// then can the tuplet records be keyed. Finally the numbered entries are written again, now that
// their tuplet records exist. A layer without tuplets is finished after the first write.
void PutLayer(Finale& finale, std::uint16_t staffID, std::uint16_t measure, int layerIndex,
              const LayerText& layer, const Key& key) {
    Bytes entries;
    for (std::size_t i = 0; i < layer.entries.size(); ++i) {
        bool startsTuplet = false;
        for (const TupletText& tuplet : layer.tuplets) startsTuplet |= tuplet.first == int(i);
        Bytes entry = EntryRecord(layer.entries[i], key, startsTuplet);
        entries.insert(entries.end(), entry.begin(), entry.end());
    }
    finale.PutEntries(staffID, measure, layerIndex, entries);
    if (layer.tuplets.empty()) return;
    Bytes numbered = finale.Entries(staffID, measure, layerIndex);
    PutTuplets(finale, layer, numbered);
    finale.PutEntries(staffID, measure, layerIndex, numbered);
}

// The clef, the flags and the value fill the first three words of a ten-byte record; the rest
// stays zero. BuildScore calls this once for a measure with entries, not once per layer.
void PutFrameHold(Finale& finale, std::uint16_t staffID, std::uint16_t measure, std::uint8_t clef) {
    Bytes hold(10, 0);
    Write16(hold.data(), clef);
    Write16(hold.data() + 2, HoldFlagsDefault);
    Write16(hold.data() + 4, HoldValueDefault);
    finale.PutRecord(FrameHoldTag, CellDetailKey(staffID, measure), hold);
}

// Printing.

struct MeasureRecord {
    TimeText time;
    std::uint16_t key;
};

// The measure must exist, from 1 to MeasureCount, because its record is dereferenced directly. The
// key word lies at offset 2 in both layouts, but the time moves: records of 30 bytes or more hold
// it at 8 and 10, shorter ones at 4 and 6.
MeasureRecord ReadMeasure(const Finale& finale, int measure) {
    Bytes record = *finale.Record(MeasureTag, OtherKey(static_cast<std::uint16_t>(measure)));
    bool newLayout = record.size() >= 30;
    return {
        {Read16(record.data() + (newLayout ? 8 : 4)), Read16(record.data() + (newLayout ? 10 : 6))},
        Read16(record.data() + 2)};
}

// Picks the form that Time reads back to the same EDUs: three beats of 1024 print as 3/4, while
// beats of 1536, which do not divide 4096, print as "*1536".
std::string TimeOf(const TimeText& time) {
    std::string beats = std::to_string(time.beats);
    if (4096 % time.beatDuration == 0)
        return beats + "/" + std::to_string(4096 / time.beatDuration);
    return beats + "*" + std::to_string(time.beatDuration);
}

// Reverses KeyWord: 0x01FD prints as "key -3m". Words with other modes, high bits or more than
// seven accidentals print as '@' and the decimal word.
std::string KeyOf(std::uint16_t word) {
    int mode = (word >> 8) & 0x3F;
    auto sharps = static_cast<std::int8_t>(word & 0xFF);
    if ((word & 0xC000) != 0 || mode > 1 || sharps < -7 || sharps > 7) {
        return "key @" + std::to_string(word);
    }
    return "key " + std::to_string(sharps) + (mode == 1 ? "m" : "");
}

std::string DurationOf(int duration) {
    for (std::size_t letter = 0; letter < DurationLetters.size(); ++letter) {
        int base = 4096 >> letter;
        std::string text(1, DurationLetters[letter]);
        // Adds dots for as long as the sum stays at or below the duration. For 1536, 'w' and 'h'
        // are already too long, and 'q' reaches 1024 + 512 with one dot. A length that no letter
        // and dots can make, such as 1000, ends in the '@' form.
        for (int value = base, dot = base / 2; value <= duration && dot >= 0; dot /= 2) {
            if (value == duration) return text;
            if (dot == 0) break;
            value += dot;
            text += '.';
        }
    }
    return std::string("@").append(std::to_string(duration));
}

// Undoes EntryRecord: displacement 6 in G major gives 6 + 4 = 10 steps above C4, thus step 3 (F)
// in octave 5, and the key's own sharp is added back for F#5.
std::string PitchOf(const std::uint8_t* note, const Key& key) {
    static constexpr char Letters[] = "CDEFGAB";
    int steps = static_cast<std::int16_t>(Read16(note + notefield::Displacement)) + key.TonicStep();
    // The remainder must match the floored octave: -1 step gives 6, a B, in octave 3.
    int step = steps - 7 * FloorDivide(steps, 7);
    int alteration =
        static_cast<std::int16_t>(Read16(note + notefield::Alteration)) + key.Alteration(step);
    std::string text(1, Letters[step]);
    for (; alteration >= 2; alteration -= 2) text += 'x';
    if (alteration == 1) text += '#';
    for (; alteration < 0; ++alteration) text += 'b';
    return text + std::to_string(4 + FloorDivide(steps, 7));
}

bool IsTied(const std::uint8_t* note) { return (Read32(note + notefield::Flags) & TieFlag) != 0; }

// A tie shared by all notes is printed once after the duration, otherwise a '~' follows each tied
// note, the two places where the parser accepts it. A rest returns before its single note is
// looked at.
std::string EntryOf(const std::uint8_t* entry, const Key& key) {
    std::uint32_t flags = Read32(entry + entryfield::Flags);
    std::string text = (flags & GraceFlag) != 0 ? "^" : "";
    std::string duration = DurationOf(Read16(entry + entryfield::Duration));
    if ((flags & NoteEntryFlag) == 0) return text + "r" + duration;
    int count = static_cast<std::int16_t>(Read16(entry + entryfield::NoteCount));
    // Starts false for an entry with no notes, which would otherwise count as tied.
    bool allTied = count > 0;
    for (int i = 0; i < count; ++i) allTied &= IsTied(NoteAt(entry, i));
    if (count != 1) text += "<";
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* note = NoteAt(entry, i);
        if (i > 0) text += ' ';
        text += PitchOf(note, key);
        if (IsTied(note) && !allTied) text += '~';
    }
    if (count != 1) text += ">";
    return text + duration + (allTied ? "~" : "");
}

// The tuplet spans are found by a lookup that fetches a description by entry number and index. A
// record that is absent or has another size counts as no tuplet, which also keeps the copy within
// the description.
std::string LayerOf(const Finale& finale, const Bytes& entries, const Key& key) {
    std::vector<TupletSpan> tuplets = TupletSpans(
        entries,
        [&finale](std::uint32_t number, std::uint16_t n) -> std::optional<TupletDescription> {
            auto record = finale.Record(TupletTag, EntryDetailKey(number, n));
            if (!record || record->size() != TupletDescriptionSize) return std::nullopt;
            TupletDescription description;
            std::copy(record->begin(), record->end(), description.begin());
            return description;
        });
    std::string text;
    for (int i = 0; i < EntryCount(entries); ++i) {
        if (i > 0) text += " ";
        for (const TupletSpan& tuplet : tuplets) {
            TupletRatio ratio = RatioOf(tuplet.description);
            if (tuplet.first == i) {
                text.append("{").append(std::to_string(ratio.count)).append(":");
                text.append(std::to_string(ratio.referenceCount)).append(" ");
            }
        }
        text += EntryOf(EntryAt(entries, i), key);
        for (const TupletSpan& tuplet : tuplets) {
            if (tuplet.last == i) text += "}";
        }
    }
    return text;
}

// Starts with a space and ends with a bar, so the measures can be joined straight onto the staff
// header. A measure with no entries and no attributes prints as " |".
std::string MeasureOf(const Finale& finale, std::uint16_t staffID, int measure,
                      const std::string& attributes) {
    std::vector<std::string> parts;
    if (!attributes.empty()) parts.push_back(attributes);
    Key key(ReadMeasure(finale, measure).key);
    for (int layer = 0; layer < MaximumLayers; ++layer) {
        Bytes entries = finale.Entries(staffID, static_cast<std::uint16_t>(measure), layer);
        if (entries.empty()) continue;
        std::string label;
        // The first layer needs no label because the parser starts each measure there.
        if (layer > 0) label.append("L").append(std::to_string(layer + 1)).append(": ");
        parts.push_back(label.append(LayerOf(finale, entries, key)));
    }
    std::string text;
    for (const std::string& part : parts) text.append(" ").append(part);
    return text + " |";
}

// The first staff line states time and key in measure 1 and wherever they change.
std::vector<std::string> AttributeTexts(const Finale& finale) {
    // One text per measure, so measure m is at index m - 1; it is empty where nothing changed.
    std::vector<std::string> texts;
    std::optional<MeasureRecord> previous;
    for (int measure = 1; measure <= finale.MeasureCount(); ++measure) {
        MeasureRecord record = ReadMeasure(finale, measure);
        std::vector<std::string> parts;
        if (!previous || previous->time != record.time) parts.push_back(TimeOf(record.time));
        if (!previous || previous->key != record.key) parts.push_back(KeyOf(record.key));
        std::string text;
        for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
        texts.push_back(text);
        previous = record;
    }
    return texts;
}

std::string StaffHeader(const Finale& finale, std::uint16_t staffID) {
    std::string header = "staff";
    std::string name = finale.StaffName(staffID);
    if (!name.empty()) header += " \"" + name + "\"";
    auto staff = finale.Record(StaffTag, OtherKey(staffID));
    std::uint8_t clef = staff && staff->size() > 12 ? (*staff)[12] : 0;
    // Treble is left out because it is the parser's default.
    if (clef != 0 && clef < std::size(ClefNames)) header += std::string(" ") + ClefNames[clef];
    return header + " |";
}

}  // namespace

// Parses and merges before the first write, so errors of grammar, unequal measure counts and
// conflicting attributes leave the document untouched. The measures are added before the staves,
// and the notes use the merged key, since a staff may rely on one stated by another staff or in an
// earlier measure.
void BuildScore(Finale& finale, std::string_view notation) {
    std::vector<StaffText> staves = Parser(notation).Score();
    if (!finale.StaffOrder().empty() || finale.MeasureCount() != 0) {
        throw std::logic_error("a score is built into an empty document");
    }
    std::vector<MeasureAttributes> attributes = Attributes(staves);
    finale.AddDefaultPreferences();
    for (const MeasureAttributes& measure : attributes) {
        finale.AddMeasures(1, measure.key, measure.time.beats, measure.time.beatDuration);
    }
    for (const StaffText& staff : staves) {
        std::uint16_t staffID = finale.AddStaff(staff.name, staff.clef);
        for (std::size_t m = 0; m < staff.measures.size(); ++m) {
            auto measure = static_cast<std::uint16_t>(m + 1);
            Key key(attributes[m].key);
            bool hasEntries = false;
            for (int layer = 0; layer < MaximumLayers; ++layer) {
                const LayerText& text = staff.measures[m].layers[static_cast<std::size_t>(layer)];
                if (text.entries.empty()) continue;
                PutLayer(finale, staffID, measure, layer, text, key);
                hasEntries = true;
            }
            if (hasEntries) PutFrameHold(finale, staffID, measure, staff.clef);
        }
    }
}

std::string PrintScore(const Finale& finale) {
    std::vector<std::string> attributes = AttributeTexts(finale);
    std::string text;
    bool first = true;
    for (std::uint16_t staffID : finale.StaffOrder()) {
        text += StaffHeader(finale, staffID);
        for (int measure = 1; measure <= finale.MeasureCount(); ++measure) {
            text += MeasureOf(finale, staffID, measure,
                              first ? attributes[static_cast<std::size_t>(measure - 1)] : "");
        }
        text += "\n";
        first = false;
    }
    return text;
}

}  // namespace host
