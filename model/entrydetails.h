// Records attached to a note entry or to one note of it, and their collections.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "model/records.h"

// Each record class here owns a byte buffer and tells its base class, through GetDataBuffer,
// GetTag and GetDataSize, where the bytes lie, under which code the host keeps them and how many
// there are. Kinds attached to an entry mark it with one bit; kinds attached to a note mark the
// note as well, and Markers joins the bits into one test. The collections make matching elements
// and cast them back on access. CopyRecordsOfKind brings these together: it checks Markers, loads
// a collection from the source entry, turns it to the destination and saves. Some kinds share a
// bit or a layout.
class FCArticulationDef : public __FCNoInciOther {
public:
    const char* ClassName() const override { return "FCArticulationDef"; }
    void* GetDataBuffer() override { return data_; }
    FCArticulationDef* CreateElement() override { return new FCArticulationDef; }
    std::uint32_t GetTag() override { return 0x4F044958; }
    fx::Stamp GetVersionStamp() override;
    // Articulation records change layout at host 0x11000000, where the symbol widens from 8 to 32
    // bits, so stamp and size are not constants in the class body. Whatever size is answered must
    // stay within the 60 bytes of data_.
    std::int32_t GetDataSize() override;

    // The character of the main symbol: 8-bit on hosts before 0x11000000, 32-bit after.
    std::uint32_t GetMainSymbol();
    // Taken from bytes 10 and 11 with no look at the host version, while GetFlagsByte has to
    // follow its byte to another place.
    std::uint16_t GetFlagsWord() { return Field16(FlagsWordOffset); }
    // The definition's flag byte, which moved with the wider symbol field.
    std::uint8_t GetFlagsByte();

private:
    static constexpr int FlagsWordOffset = 10;

    std::uint8_t data_[60] = {};
};

class FCTuplet : public __FCEntryDetail {
public:
    static constexpr int EntryFlagBit = 19;
    // Built from the same constant that SetEntryFlag passes on, so the bit the class sets and the
    // bit tested before a copy cannot drift apart.
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBit(EntryFlagBit);

    const char* ClassName() const override { return "FCTuplet"; }
    void* GetDataBuffer() override { return data_; }
    // The object comes from a plain new, so whoever calls this has to take ownership of it.
    FCTuplet* CreateElement() override { return new FCTuplet; }
    std::uint32_t GetTag() override { return 0x45035450; }
    // sizeof works because data_ is an array: the answer is its 30 bytes. Were data_ a pointer,
    // this would give the size of the pointer, and a changed array length changes the record
    // length with it.
    std::int32_t GetDataSize() override { return sizeof data_; }
    // The host shows the records only while the entry carries the bit. It has to go on with the
    // first tuplet and may go off only when the last one is gone; otherwise stored records stay
    // hidden.
    void SetEntryFlag(FCNoteEntry* entry, bool on) override {
        SetEntryFlagBit(entry, EntryFlagBit, on);
    }

private:
    std::uint8_t data_[30] = {};
};

class FCArticulation : public __FCEntryDetail {
public:
    static constexpr int EntryFlagBit = 21;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBit(EntryFlagBit);

    const char* ClassName() const override { return "FCArticulation"; }
    void* GetDataBuffer() override { return data_; }
    FCArticulation* CreateElement() override { return new FCArticulation; }
    std::uint32_t GetTag() override { return 0x6564494D; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetEntryFlag(FCNoteEntry* entry, bool on) override {
        SetEntryFlagBit(entry, EntryFlagBit, on);
    }

    std::uint16_t GetDefinitionNumber() { return Field16(DefinitionOffset); }
    // Changes only the bytes held here; the host's record keeps its old number until this object
    // is saved.
    void SetDefinitionNumber(std::uint16_t number) { SetField16(DefinitionOffset, number); }
    // A new record of the entry at the given increment, with this object's data.
    [[nodiscard]] bool SaveNewAt(FCNoteEntry* entry, std::uint16_t inci);

private:
    static constexpr int DefinitionOffset = 0;

    // Zeroed, so a new articulation names definition 0 until SetDefinitionNumber or a load fills
    // it.
    std::uint8_t data_[12] = {};
};

// A syllable of a lyric line sung on the entry; its texts are the host's. The record follows its
// entry as the other entry details do: copied with them, deleted with the entry.
class FCLyricSyllable : public __FCEntryDetail {
public:
    // No other entry kind here uses bit 20, so clearing it with the last syllable hides none of
    // their records.
    static constexpr int EntryFlagBit = 20;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBit(EntryFlagBit);

    const char* ClassName() const override { return "FCLyricSyllable"; }
    void* GetDataBuffer() override { return data_; }
    FCLyricSyllable* CreateElement() override { return new FCLyricSyllable; }
    std::uint32_t GetTag() override { return 0x65644C79; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetEntryFlag(FCNoteEntry* entry, bool on) override {
        SetEntryFlagBit(entry, EntryFlagBit, on);
    }

private:
    std::uint8_t data_[12] = {};
};

class FCEntryAlterMod : public __FCEntryDetail {
public:
    // A bit of the entry's own flags. The note kinds further down that also use 22 mean a bit of
    // the note's flags, so the two do not meet.
    static constexpr int EntryFlagBit = 22;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBit(EntryFlagBit);

    const char* ClassName() const override { return "FCEntryAlterMod"; }
    void* GetDataBuffer() override { return data_; }
    FCEntryAlterMod* CreateElement() override { return new FCEntryAlterMod; }
    std::uint32_t GetTag() override { return 0x65644153; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetEntryFlag(FCNoteEntry* entry, bool on) override {
        SetEntryFlagBit(entry, EntryFlagBit, on);
    }

private:
    std::uint8_t data_[10] = {};
};

// Primary and secondary beam modifications share this layout; a collection may give its code.
class FCBeamMod : public __FCEntryDetail {
public:
    // Bit 7 also marks FCBrokenBeamMod, FCStemMod and FCCustomStemMod. It says only that at least
    // one of these kinds is present, so it must not be cleared with the last beam record while,
    // say, a stem record remains: the host would stop showing that one too.
    static constexpr int EntryFlagBit = 7;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBit(EntryFlagBit);
    static constexpr std::uint32_t PrimaryTag = 0x4502424C;

    const char* ClassName() const override { return "FCBeamMod"; }
    void* GetDataBuffer() override { return data_; }
    FCBeamMod* CreateElement() override { return new FCBeamMod; }
    // A code set on the object wins; without one it stands for a primary beam. A secondary beam
    // record needs its code set before the load, or it is looked for among the primary ones.
    std::uint32_t GetTag() override { return CustomTagOr(PrimaryTag); }
    // A fixed stamp below OldestHost (0x0F000000), so one layout serves the host versions from
    // there on.
    fx::Stamp GetVersionStamp() override { return 0x0A000000; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetEntryFlag(FCNoteEntry* entry, bool on) override {
        SetEntryFlagBit(entry, EntryFlagBit, on);
    }

private:
    std::uint8_t data_[20] = {};
};

class FCBrokenBeamMod : public __FCEntryDetail {
public:
    static constexpr int EntryFlagBit = 7;
    // Passing this test does not prove a broken beam record. An entry with only a stem record
    // carries bit 7 too; the load then finds nothing, which a copy takes as success.
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBit(EntryFlagBit);

    const char* ClassName() const override { return "FCBrokenBeamMod"; }
    void* GetDataBuffer() override { return data_; }
    FCBrokenBeamMod* CreateElement() override { return new FCBrokenBeamMod; }
    std::uint32_t GetTag() override { return 0x65647562; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetEntryFlag(FCNoteEntry* entry, bool on) override {
        SetEntryFlagBit(entry, EntryFlagBit, on);
    }

private:
    std::uint8_t data_[10] = {};
};

class FCSecondaryBeamBreakMod : public __FCEntryDetail {
public:
    // Kept apart from bit 7 of the other beam kinds: an entry with nothing but secondary beam
    // breaks fails their Markers test, and one with only bit 7 fails this one.
    static constexpr int EntryFlagBit = 10;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBit(EntryFlagBit);
    static constexpr std::uint32_t DefaultTag = 0x65647342;

    const char* ClassName() const override { return "FCSecondaryBeamBreakMod"; }
    void* GetDataBuffer() override { return data_; }
    FCSecondaryBeamBreakMod* CreateElement() override { return new FCSecondaryBeamBreakMod; }
    // A custom code changes only which records are meant; the 10-byte layout and the entry bit
    // stay the same.
    std::uint32_t GetTag() override { return CustomTagOr(DefaultTag); }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetEntryFlag(FCNoteEntry* entry, bool on) override {
        SetEntryFlagBit(entry, EntryFlagBit, on);
    }

private:
    std::uint8_t data_[10] = {};
};

class FCStemMod : public __FCEntryDetail {
public:
    static constexpr int EntryFlagBit = 7;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBit(EntryFlagBit);
    // The host keeps an entry's stem modifications under two record types.
    static constexpr std::array<std::uint32_t, 2> RecordTags{0x65645354, 0x65645374};

    const char* ClassName() const override { return "FCStemMod"; }
    void* GetDataBuffer() override { return data_; }
    FCStemMod* CreateElement() override { return new FCStemMod; }
    // One object covers one of the two record types. The fallback is the first, 0x65645354; the
    // second, 0x65645374, is reached only through a custom tag.
    std::uint32_t GetTag() override { return CustomTagOr(RecordTags[0]); }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetEntryFlag(FCNoteEntry* entry, bool on) override {
        SetEntryFlagBit(entry, EntryFlagBit, on);
    }

private:
    std::uint8_t data_[10] = {};
};

class FCCustomStemMod : public __FCEntryDetail {
public:
    static constexpr int EntryFlagBit = 7;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBit(EntryFlagBit);
    // The two record types of an entry's custom stems; the object has none of its own.
    static constexpr std::array<std::uint32_t, 2> RecordTags{0x65645355, 0x6564736C};

    const char* ClassName() const override { return "FCCustomStemMod"; }
    void* GetDataBuffer() override { return data_; }
    FCCustomStemMod* CreateElement() override { return new FCCustomStemMod; }
    // The fallback is not one of RecordTags but the first record type of FCStemMod. An object
    // meant for custom stems needs one of its own RecordTags as custom tag before it is loaded or
    // saved.
    std::uint32_t GetTag() override { return CustomTagOr(0x65645354); }
    fx::Stamp GetVersionStamp() override { return 0x0A000000; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetEntryFlag(FCNoteEntry* entry, bool on) override {
        SetEntryFlagBit(entry, EntryFlagBit, on);
    }

private:
    std::uint8_t data_[10] = {};
};

class FCDotMod : public __FCEntryDetailNoteID {
public:
    static constexpr int NoteFlagBit = 12;
    // Both bits are needed: EntryFlagBit, inherited from the base class, for the entry, and bit 12
    // for a note. If either is absent from the source's markers, its dot records are not copied.
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBits(EntryFlagBit, NoteFlagBit);

    const char* ClassName() const override { return "FCDotMod"; }
    void* GetDataBuffer() override { return data_; }
    FCDotMod* CreateElement() override { return new FCDotMod; }
    std::uint32_t GetTag() override { return 0x6564646F; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetNoteFlag(FCNote* note, bool on) override { SetNoteEntryFlagBit(note, NoteFlagBit, on); }
    // Reads the bit that SetNoteFlag writes. FCTieMod uses the same bit, so true means a dot or a
    // tie change on the note, not surely a dot.
    bool HasNoteFlag(FCNote* note) override { return NoteEntryFlagBit(note, NoteFlagBit); }

private:
    std::uint8_t data_[10] = {};
};

// Start and end ties share this layout; the collection gives the code.
class FCTieMod : public __FCEntryDetailNoteID {
public:
    static constexpr int NoteFlagBit = 12;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBits(EntryFlagBit, NoteFlagBit);

    // A tie the user has not edited: the host's defaults for its shape.
    FCTieMod() {
        // Runs after data_ has been zeroed, so bytes 6-7 and 16-19 get values and the other 24 of
        // the 30 stay zero. Elements made by the tie collections start this way too; an all-zero
        // buffer would not be an unedited tie.
        bytes::Write16(data_, 6, 1023);
        bytes::Write32(data_, 16, 0x60066006);
    }

    const char* ClassName() const override { return "FCTieMod"; }
    void* GetDataBuffer() override { return data_; }
    FCTieMod* CreateElement() override { return new FCTieMod; }
    // Without a custom code the object stands for a start tie, the code FCStartTieMods sets. An
    // end tie has to be given 0x45035465.
    std::uint32_t GetTag() override { return CustomTagOr(0x45035473); }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetNoteFlag(FCNote* note, bool on) override { SetNoteEntryFlagBit(note, NoteFlagBit, on); }
    bool HasNoteFlag(FCNote* note) override { return NoteEntryFlagBit(note, NoteFlagBit); }

private:
    std::uint8_t data_[30] = {};
};

class FCAccidentalMod : public __FCEntryDetailNoteID {
public:
    // FCNoteheadMod and FCPercussionNoteMod use the same note bit. When a note loses its
    // accidental record, the bit may be cleared only if it has no record of those two kinds
    // either.
    static constexpr int NoteFlagBit = 22;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBits(EntryFlagBit, NoteFlagBit);

    const char* ClassName() const override { return "FCAccidentalMod"; }
    void* GetDataBuffer() override { return data_; }
    FCAccidentalMod* CreateElement() override { return new FCAccidentalMod; }
    std::uint32_t GetTag() override { return 0x45024168; }
    fx::Stamp GetVersionStamp() override;
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetNoteFlag(FCNote* note, bool on) override { SetNoteEntryFlagBit(note, NoteFlagBit, on); }
    bool HasNoteFlag(FCNote* note) override { return NoteEntryFlagBit(note, NoteFlagBit); }

private:
    std::uint8_t data_[20] = {};
};

class FCNoteheadMod : public __FCEntryDetailNoteID {
public:
    static constexpr int NoteFlagBit = 22;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBits(EntryFlagBit, NoteFlagBit);

    const char* ClassName() const override { return "FCNoteheadMod"; }
    void* GetDataBuffer() override { return data_; }
    FCNoteheadMod* CreateElement() override { return new FCNoteheadMod; }
    std::uint32_t GetTag() override { return 0x4502636E; }
    fx::Stamp GetVersionStamp() override;
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetNoteFlag(FCNote* note, bool on) override { SetNoteEntryFlagBit(note, NoteFlagBit, on); }
    // True also for a note that has only an accidental or percussion change. It tells whether
    // looking for a notehead record is worthwhile, not whether there is one.
    bool HasNoteFlag(FCNote* note) override { return NoteEntryFlagBit(note, NoteFlagBit); }

private:
    std::uint8_t data_[20] = {};
};

class FCPercussionNoteMod : public __FCEntryDetailNoteID {
public:
    static constexpr int NoteFlagBit = 22;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBits(EntryFlagBit, NoteFlagBit);

    const char* ClassName() const override { return "FCPercussionNoteMod"; }
    void* GetDataBuffer() override { return data_; }
    FCPercussionNoteMod* CreateElement() override { return new FCPercussionNoteMod; }
    std::uint32_t GetTag() override { return 0x65646E43; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetNoteFlag(FCNote* note, bool on) override { SetNoteEntryFlagBit(note, NoteFlagBit, on); }
    bool HasNoteFlag(FCNote* note) override { return NoteEntryFlagBit(note, NoteFlagBit); }

    // Bytes 2 and 3 of the record; a new object gives 0 until SetNoteType or a load fills them.
    std::uint16_t GetNoteType() { return Field16(NoteTypeOffset); }
    void SetNoteType(std::uint16_t noteType) { SetField16(NoteTypeOffset, noteType); }

private:
    static constexpr int NoteTypeOffset = 2;

    std::uint8_t data_[10] = {};
};

class FCPerformanceMod : public __FCEntryDetailNoteID {
public:
    // The only note kind here with bit 17, so clearing it hides no change of another kind.
    static constexpr int NoteFlagBit = 17;
    static constexpr EntryMarkers Markers = EntryMarkers::OfFlagBits(EntryFlagBit, NoteFlagBit);

    const char* ClassName() const override { return "FCPerformanceMod"; }
    void* GetDataBuffer() override { return data_; }
    FCPerformanceMod* CreateElement() override { return new FCPerformanceMod; }
    std::uint32_t GetTag() override { return 0x65646163; }
    fx::Stamp GetVersionStamp() override { return 0x07000000; }
    std::int32_t GetDataSize() override { return sizeof data_; }
    void SetNoteFlag(FCNote* note, bool on) override { SetNoteEntryFlagBit(note, NoteFlagBit, on); }
    bool HasNoteFlag(FCNote* note) override { return NoteEntryFlagBit(note, NoteFlagBit); }

private:
    std::uint8_t data_[10] = {};
};

class FCArticulations : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCArticulations"; }
    // Has to name the same class as the cast in GetItemAt, which relies on the elements having
    // been made here.
    FCArticulation* CreateElement() override { return new FCArticulation; }
    FCArticulation* GetItemAt(int index) const {
        // The cast has no run-time check: an element of another class put into the collection
        // would be read as an articulation. A null from the base class stays null.
        return static_cast<FCArticulation*>(__FCCollection::GetItemAt(index));
    }
    bool HasDefinition(std::uint16_t definitionNumber) const;
};

class FCLyricSyllables : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCLyricSyllables"; }
    FCLyricSyllable* CreateElement() override { return new FCLyricSyllable; }
    FCLyricSyllable* GetItemAt(int index) const {
        return static_cast<FCLyricSyllable*>(__FCCollection::GetItemAt(index));
    }
};

class FCTuplets : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCTuplets"; }
    FCTuplet* CreateElement() override { return new FCTuplet; }
    // The return type does more than spare callers a cast: DetailOf reads the element class from
    // it, and CopyRecordsOfKind finds Markers through that class. The method must stay const,
    // since DetailOf asks for it on a const collection.
    FCTuplet* GetItemAt(int index) const {
        return static_cast<FCTuplet*>(__FCCollection::GetItemAt(index));
    }
};

class FCDotMods : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCDotMods"; }
    FCDotMod* CreateElement() override { return new FCDotMod; }
    FCDotMod* GetItemAt(int index) const {
        return static_cast<FCDotMod*>(__FCCollection::GetItemAt(index));
    }
};

class FCAccidentalMods : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCAccidentalMods"; }
    FCAccidentalMod* CreateElement() override { return new FCAccidentalMod; }
    FCAccidentalMod* GetItemAt(int index) const {
        return static_cast<FCAccidentalMod*>(__FCCollection::GetItemAt(index));
    }
};

class FCNoteheadMods : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCNoteheadMods"; }
    FCNoteheadMod* CreateElement() override { return new FCNoteheadMod; }
    FCNoteheadMod* GetItemAt(int index) const {
        return static_cast<FCNoteheadMod*>(__FCCollection::GetItemAt(index));
    }
};

class FCPercussionNoteMods : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCPercussionNoteMods"; }
    FCPercussionNoteMod* CreateElement() override { return new FCPercussionNoteMod; }
    FCPercussionNoteMod* GetItemAt(int index) const {
        return static_cast<FCPercussionNoteMod*>(__FCCollection::GetItemAt(index));
    }
};

class FCPerformanceMods : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCPerformanceMods"; }
    FCPerformanceMod* CreateElement() override { return new FCPerformanceMod; }
    FCPerformanceMod* GetItemAt(int index) const {
        return static_cast<FCPerformanceMod*>(__FCCollection::GetItemAt(index));
    }
};

class FCStartTieMods : public __FCCollectionEntryDetail {
public:
    // Set at construction, so the code is in place before any load, even in a collection that a
    // template creates without knowing its kind.
    FCStartTieMods() { SetCustomTag(0x45035473); }

    const char* ClassName() const override { return "FCStartTieMods"; }
    FCTieMod* CreateElement() override { return new FCTieMod; }
    FCTieMod* GetItemAt(int index) const {
        return static_cast<FCTieMod*>(__FCCollection::GetItemAt(index));
    }
};

class FCEndTieMods : public __FCCollectionEntryDetail {
public:
    // Needed here, since FCTieMod by itself falls back to the start tie code 0x45035473. Both
    // kinds have the same layout and the same marker bits, so nothing else would tell a mix-up.
    FCEndTieMods() { SetCustomTag(0x45035465); }

    const char* ClassName() const override { return "FCEndTieMods"; }
    FCTieMod* CreateElement() override { return new FCTieMod; }
    FCTieMod* GetItemAt(int index) const {
        return static_cast<FCTieMod*>(__FCCollection::GetItemAt(index));
    }
};

// Stands for one record type at a time; to reach both types of an entry takes one pass for each
// value of FCStemMod::RecordTags, given as custom tag.
class FCStemMods : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCStemMods"; }
    FCStemMod* CreateElement() override { return new FCStemMod; }
    FCStemMod* GetItemAt(int index) const {
        return static_cast<FCStemMod*>(__FCCollection::GetItemAt(index));
    }
};

// Sets no code of its own, and its elements fall back to a stem modification code, so one of
// FCCustomStemMod::RecordTags has to be given before loading.
class FCCustomStemMods : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCCustomStemMods"; }
    FCCustomStemMod* CreateElement() override { return new FCCustomStemMod; }
    FCCustomStemMod* GetItemAt(int index) const {
        return static_cast<FCCustomStemMod*>(__FCCollection::GetItemAt(index));
    }
};

class FCPrimaryBeamMods : public __FCCollectionEntryDetail {
public:
    FCPrimaryBeamMods() { SetCustomTag(FCBeamMod::PrimaryTag); }

    const char* ClassName() const override { return "FCPrimaryBeamMods"; }
    FCBeamMod* CreateElement() override { return new FCBeamMod; }
    FCBeamMod* GetItemAt(int index) const {
        return static_cast<FCBeamMod*>(__FCCollection::GetItemAt(index));
    }
};

class FCSecondaryBeamMods : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCSecondaryBeamMods"; }
    FCBeamMod* CreateElement() override { return new FCBeamMod; }
    FCBeamMod* GetItemAt(int index) const {
        return static_cast<FCBeamMod*>(__FCCollection::GetItemAt(index));
    }
};

class FCBrokenBeamMods : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCBrokenBeamMods"; }
    FCBrokenBeamMod* CreateElement() override { return new FCBrokenBeamMod; }
    FCBrokenBeamMod* GetItemAt(int index) const {
        return static_cast<FCBrokenBeamMod*>(__FCCollection::GetItemAt(index));
    }
};

class FCSecondaryBeamBreakMods : public __FCCollectionEntryDetail {
public:
    const char* ClassName() const override { return "FCSecondaryBeamBreakMods"; }
    // The element answers its DefaultTag when no code is given, so this collection needs no
    // constructor to set one.
    FCSecondaryBeamBreakMod* CreateElement() override { return new FCSecondaryBeamBreakMod; }
    FCSecondaryBeamBreakMod* GetItemAt(int index) const {
        return static_cast<FCSecondaryBeamBreakMod*>(__FCCollection::GetItemAt(index));
    }
};

// The element class of a collection of entry details.
template <typename Collection>
using DetailOf = std::remove_pointer_t<decltype(std::declval<const Collection&>().GetItemAt(0))>;

// Saves the source's records of one kind as new records of the destination. Only records the
// host shows, by the markers the source carries, are copied: the marker the copies set would
// bring a hidden one to light.
template <typename Collection>
[[nodiscard]] bool CopyRecordsOfKind(FCNoteEntry* source, const EntryMarkers& carried,
                                     FCNoteEntry* destination) {
    // A missing marker counts as success, with nothing loaded: a source without bit 19 has no
    // visible tuplets to copy. Since kinds share bits, passing is only a first sieve; a note with
    // bit 22 for a notehead also lets FCAccidentalMods through to the load.
    if (!DetailOf<Collection>::Markers.AreAllIn(carried)) return true;
    // Default-constructed and given no custom tag here, so the kind must settle its code in the
    // collection's constructor or in the element class. The values of a RecordTags list are not
    // walked.
    Collection records;
    records.SetNoteEntry(source);
    // Catches what the marker test lets through: a shared bit that was set for another kind.
    // Nothing to copy is no failure.
    if (records.LoadAll() == 0) return true;
    // Must come after LoadAll. Turned to the destination any earlier, the collection would load
    // the destination's own records instead of the source's.
    records.SetNoteEntry(destination);
    // Writes the loaded records for the destination: with two articulations on the source, two are
    // saved there. A failed save reaches the caller as false, the only way this function gives
    // false.
    return records.SaveAll();
}
