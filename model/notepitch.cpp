// The pitch operations of notes: their record holds a pitch relative to the key of the cell
// (staff steps from the tonic and an alteration against the key), which these turn into MIDI
// keys and staff positions and set from note names.
#include <memory>
#include <optional>

#include "model/entrydetails.h"
#include "model/measures.h"
#include "model/noteentry.h"
#include "model/percussion.h"
#include "model/pitch.h"
#include "model/staves.h"
#include "core/strings.h"
#include "shell/hostinterface.h"

namespace {

constexpr std::int32_t LowestOctave = -5;
constexpr std::int32_t HighestOctave = 15;
constexpr int NoteNameBufferSize = 20;
// Asks the host for names spelled with sharps.
constexpr std::int32_t SharpSpelling = 1;
// A layout counts its staff positions this many steps above those of notes.
constexpr std::int32_t LayoutPositionOffset = 10;
// How far a note without a sound of the layout is moved when the lowest note is sought.
constexpr std::int32_t UnlaidNoteOffset = 8;
constexpr std::int32_t AboveEveryNote = 10000;

// The key word of the cell of the note's entry; none for a note outside every entry or a cell
// whose key does not load.
std::optional<std::uint16_t> CellKeyWord(const FCNote* note) {
    const FCNoteEntry* entry = note->GetEntry();
    if (entry == nullptr) return std::nullopt;
    FCCell cell(entry->GetMeasure(), entry->GetStaff());
    FCKeySignature* key = cell.GetKeySignature();
    if (key == nullptr) return std::nullopt;
    return key->GetKeyWord();
}

// C major stands in for a key that cannot be read.
std::unique_ptr<FCKeySignature> KeyOf(std::optional<std::uint16_t> keyWord) {
    auto key = std::make_unique<FCKeySignature>();
    key->SetKeyWord(keyWord.value_or(0));
    return key;
}

bool LoadStaffSpec(FCCurrentStaffSpec& staffSpec, const FCNote* note) {
    return note->GetEntry() != nullptr && staffSpec.LoadForEntry(note->GetEntry());
}

bool InSameCell(const FCNote* note, const FCNote* other) {
    return note->GetEntry()->GetStaff() == other->GetEntry()->GetStaff() &&
           note->GetEntry()->GetMeasure() == other->GetEntry()->GetMeasure();
}

// Staff steps of a transposing staff, from its transposition word: a step count in bits 6 to
// 11, or with bit 13 a key-based form in the low byte.
std::int32_t TranspositionSteps(std::uint16_t word) {
    if ((word & 0xBFFF) == 0) return 0;
    if ((word & 0x2000) == 0) {
        std::int32_t steps = word >> 6 & 0x3F;
        return steps >= 32 ? steps - 64 : steps;
    }
    std::int32_t signedByte = static_cast<std::int8_t>(word & 0xFF);
    return signedByte >= 0 ? signedByte + 1 : signedByte;
}

std::int16_t MiddleCPositionOfClef(std::uint16_t clefIndex) {
    FCClefDef clef;
    return clef.Load(clefIndex) ? clef.GetMiddleCPosition() : 0;
}

// The octaves by which the document shifts its note names.
std::int32_t NoteNameOctaveShift() {
    FCGeneralPrefs preferences;
    return preferences.Load(1) ? preferences.GetNoteNameOffset() / 12 : 0;
}

// The layout notes of the percussion staff that the staff specification names; null without.
std::unique_ptr<FCPercussionLayoutNotes> LayoutNotesOf(FCCurrentStaffSpec& staffSpec) {
    std::unique_ptr<FCPercussionStaff> percussion(staffSpec.CreatePercussionStaff());
    if (percussion == nullptr) return nullptr;
    return std::unique_ptr<FCPercussionLayoutNotes>(percussion->CreateLayoutNotes());
}

// The note type of the note's percussion modification; none when it has none.
std::optional<std::uint16_t> PercussionNoteType(FCNote* note) {
    FCPercussionNoteMod mod;
    if (!mod.LoadForNote(note)) return std::nullopt;
    return mod.GetNoteType();
}

// The staff position of the layout's sound for the note, any copy of it; none when the note
// has no sound of the layout.
std::optional<std::int32_t> LayoutPositionOfSound(FCNote* note, FCCurrentStaffSpec& staffSpec) {
    std::optional<std::uint16_t> noteType = PercussionNoteType(note);
    if (!noteType) return std::nullopt;
    std::unique_ptr<FCPercussionLayoutNotes> layout = LayoutNotesOf(staffSpec);
    if (layout == nullptr) return std::nullopt;
    FCPercussionLayoutNote* sound = layout->FindByNoteTypeBase(*noteType);
    if (sound == nullptr) return std::nullopt;
    return sound->GetStaffPosition();
}

struct NoteName {
    int letter;
    std::int32_t accidentals;
    std::int32_t octave;
};

// Accidentals follow the letter as a run of # or of b, or a single x.
std::int32_t ReadAccidentals(std::u16string_view text, std::size_t& at) {
    if (at >= text.size()) return 0;
    char16_t first = text[at];
    if (first == u'x' || first == u'X') {
        ++at;
        return 2;
    }
    std::int32_t accidentals = 0;
    if (first == u'#') {
        for (; at < text.size() && text[at] == u'#'; ++at) ++accidentals;
    } else if (first == u'b' || first == u'B') {
        for (; at < text.size() && (text[at] == u'b' || text[at] == u'B'); ++at) --accidentals;
    }
    return accidentals;
}

// The decimal number at the place, 0 when none begins there; large values stop growing, as
// anything beyond the octave range is refused anyway.
std::int32_t ReadOctave(std::u16string_view text, std::size_t at) {
    bool negative = at < text.size() && text[at] == u'-';
    if (negative) ++at;
    std::int32_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        if (value < 1000) value = value * 10 + (text[at] - u'0');
    }
    return negative ? -value : value;
}

std::optional<NoteName> ParseNoteName(const FCString* name) {
    if (name == nullptr) return std::nullopt;
    std::u16string_view text(name->GetUnicodeString(), name->GetLength());
    if (text.empty() || text[0] < u'A' || text[0] > u'G') return std::nullopt;
    std::size_t at = 1;
    NoteName parsed{text[0] - u'A', 0, 0};
    parsed.accidentals = ReadAccidentals(text, at);
    parsed.octave = ReadOctave(text, at);
    if (parsed.octave < LowestOctave || parsed.octave > HighestOctave) return std::nullopt;
    return parsed;
}

}  // namespace

bool FCNote::IsSamePitch(FCNote* other) {
    if (other == nullptr) return false;
    if (!SharesKeyWith(other)) return CalcMIDIKey() == other->CalcMIDIKey();
    return HasSamePitchFields(other);
}

bool FCNote::SharesKeyWith(const FCNote* other) const {
    if (GetEntry() == nullptr || other->GetEntry() == nullptr || InSameCell(this, other)) {
        return true;
    }
    std::optional<std::uint16_t> mine = CellKeyWord(this);
    std::optional<std::uint16_t> theirs = CellKeyWord(other);
    return mine && theirs && KeyOf(mine)->IsSameKey(KeyOf(theirs).get());
}

std::int16_t FCNote::CalcMIDIKey() {
    FCCurrentStaffSpec staffSpec;
    bool keyIgnored =
        LoadStaffSpec(staffSpec, this) && staffSpec.HasOption(FCStaff::KeyIgnoredForMidi);
    std::uint16_t keyWord = keyIgnored ? 0 : CellKeyWord(this).value_or(0);
    return fx::NoteToMidi(GetRecord(), keyWord);
}

std::int16_t FCNote::CalcStaffPosition() {
    const FCNoteEntry* entry = GetEntry();
    if (entry == nullptr) return GetDisplacement();
    std::int32_t middleC = MiddleCPositionOfClef(entry->GetClefIndex());
    FCCurrentStaffSpec staffSpec;
    bool specLoaded = LoadStaffSpec(staffSpec, this);
    if (specLoaded && staffSpec.IsPercussion()) {
        std::optional<std::int32_t> laid = LayoutPositionOfSound(this, staffSpec);
        if (laid) return static_cast<std::int16_t>(*laid - LayoutPositionOffset);
        return static_cast<std::int16_t>(middleC + GetDisplacement());
    }
    std::int32_t transposition =
        specLoaded ? TranspositionSteps(staffSpec.GetTranspositionWord()) : 0;
    std::int32_t tonicStep = KeyOf(CellKeyWord(this))->GetTonicStep();
    // The major key of seven flats gives its tonic C as step 7, but its displacements count from
    // Cb4 as note names set them (Cb4 is 0), so the step taken here is the letter's own.
    if (tonicStep == 7) tonicStep = 0;
    return static_cast<std::int16_t>(GetDisplacement() + tonicStep + transposition + middleC);
}

bool FCNote::SetFromNoteName(const FCString* name) {
    std::optional<NoteName> parsed = ParseNoteName(name);
    if (!parsed) return false;
    FCCurrentStaffSpec staffSpec;
    if (!LoadStaffSpec(staffSpec, this)) return false;
    auto key =
        KeyOf(staffSpec.IsPercussion() ? std::optional<std::uint16_t>(0) : CellKeyWord(this));
    std::int32_t alteration = parsed->accidentals;
    // The record holds the alteration against the key's own accidental on the letter.
    if (key->FlattensLetter(parsed->letter)) ++alteration;
    if (key->SharpensLetter(parsed->letter)) --alteration;
    std::int32_t tonic = key->GetTonicLetter();
    std::int32_t letterCode = 'A' + parsed->letter;
    std::int32_t displacement =
        (parsed->octave - NoteNameOctaveShift()) * 7 - tonic + (letterCode - 93);
    if (tonic < letters::C) displacement -= 7;
    if (parsed->letter < letters::C) displacement += 7;
    SetDisplacement(static_cast<std::int16_t>(displacement));
    SetRaiseLower(static_cast<std::int16_t>(alteration));
    return true;
}

void FCNote::SetFromMIDIKey(std::int16_t midiKey) {
    char text[NoteNameBufferSize] = {};
    if (fx::MidiNoteToString(midiKey, text, NoteNameBufferSize, SharpSpelling) == 0) return;
    text[NoteNameBufferSize - 1] = '\0';
    FCString name(text);
    SetFromNoteName(&name);
}

FCNote* FCNoteEntry::FindLowestStaffNote() {
    FCCurrentStaffSpec staffSpec;
    if (!staffSpec.LoadForEntry(this)) return nullptr;
    std::unique_ptr<FCPercussionStaff> percussion(staffSpec.CreatePercussionStaff());
    if (percussion == nullptr) return nullptr;
    std::unique_ptr<FCPercussionLayoutNotes> layout(percussion->CreateLayoutNotes());
    FCNote* lowestNote = nullptr;
    std::int32_t lowest = AboveEveryNote;
    for (int index = 0; index < GetCount(); ++index) {
        FCNote* note = GetItemAt(index);
        std::optional<std::uint16_t> noteType = PercussionNoteType(note);
        // Only the exact copy of the sound counts here.
        FCPercussionLayoutNote* sound =
            noteType && layout != nullptr ? layout->FindByNoteType(*noteType) : nullptr;
        std::int32_t position = sound != nullptr ? sound->GetStaffPosition()
                                                 : note->CalcStaffPosition() - UnlaidNoteOffset;
        if (position < lowest) {
            lowest = position;
            lowestNote = note;
        }
    }
    return lowestNote;
}
