// Note entries over their records in host entry frames, their notes, and the fix-up a frame
// gets before it goes back to the host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "core/base.h"
#include "shell/finaleapi.h"

class FCNoteEntry;
class FCString;

// One note of an entry: a view on its 10-byte note record inside the entry record.
class FCNote : public __FCBase {
public:
    static constexpr int RecordSize = 10;
    static constexpr int CreatedBit = 31;
    static constexpr int TieBit = 30;
    // The note ID that places a rest.
    static constexpr std::uint16_t RestNoteID = 31;

    FCNote(FCNoteEntry* entry, int index, std::uint8_t* record)
        : entry_(entry), record_(record), index_(index) {}

    const char* ClassName() const override { return "FCNote"; }

    std::int16_t GetDisplacement() const;
    void SetDisplacement(std::int16_t displacement);
    std::int16_t GetRaiseLower() const;
    void SetRaiseLower(std::int16_t raiseLower);
    std::uint16_t GetNoteID() const;
    void SetNoteID(std::uint16_t noteID);
    bool GetTie() const { return GetFlagBit(TieBit); }
    void SetTie(bool on) { SetFlagBit(TieBit, on); }
    // Bits of the note's flags (bit 0 the lowest).
    bool GetFlagBit(int bit) const;
    void SetFlagBit(int bit, bool on);
    std::uint32_t GetFlags() const;
    bool HasSamePitchFields(const FCNote* other) const;

    // Pitch against the key of the note's cell (notepitch.cpp).
    bool IsSamePitch(FCNote* other);
    // Whether the two notes' pitch fields count from one key: the same cell, or cells of the
    // same key (reading the keys costs far more than comparing the fields).
    bool SharesKeyWith(const FCNote* other) const;
    std::int16_t CalcMIDIKey();
    std::int16_t CalcStaffPosition();
    // A letter A to G, accidentals (#, b, x) and an octave, such as C#4 or Bbb3.
    bool SetFromNoteName(const FCString* name);
    void SetFromMIDIKey(std::int16_t midiKey);

    void MarkForDeletion(bool on) { markedForDeletion_ = on; }
    bool IsMarkedForDeletion() const { return markedForDeletion_; }

    int GetIndex() const { return index_; }
    FCNoteEntry* GetEntry() const { return entry_; }
    std::uint8_t* GetRecord() const { return record_; }
    void Retarget(std::uint8_t* record) { record_ = record; }

private:
    FCNoteEntry* entry_;
    std::uint8_t* record_;
    int index_;
    bool markedForDeletion_ = false;
};

// A pitch of its own, outside every entry.
class FCNotePitch : public FCNote {
public:
    FCNotePitch() : FCNote(nullptr, 0, record_) {}
    FCNotePitch(const FCNotePitch&) = delete;
    FCNotePitch& operator=(const FCNotePitch&) = delete;

    const char* ClassName() const override { return "FCNotePitch"; }

private:
    std::uint8_t record_[RecordSize] = {};
};

// The entry record lives in a frame that the entry's loader owns; the entry only points at it.
class FCNoteEntry : public __FCCollection {
public:
    static constexpr int RecordSize = fx::EntryRecordSize;
    static constexpr int MaximumNotes = 12;
    // A quarter note; durations from here on end beams.
    static constexpr std::int32_t QuarterDuration = 1024;

    // Bits of the entry's flags word.
    static constexpr int RewrittenBit = 31;
    static constexpr int NoteEntryBit = 30;
    static constexpr int Voice2LaunchBit = 29;
    static constexpr int Voice2Bit = 28;
    static constexpr int NoNotesBit = 24;
    static constexpr int GraceBit = 23;
    static constexpr int NoteDetailBit = 22;
    static constexpr int ArticulationBit = 21;
    static constexpr int TupletStartBit = 19;
    static constexpr int RestPlacementClearedBit = 18;
    static constexpr int PerformanceModBit = 17;
    static constexpr int RestPlacementBit = 15;
    static constexpr int StaffLayoutClearedBit = 13;
    static constexpr int DotTieModBit = 12;
    static constexpr int BeamBreakBit = 11;
    static constexpr int SecondaryBeamBreakBit = 10;
    static constexpr int FreezeStemBit = 8;
    static constexpr int BeamStemModBit = 7;
    static constexpr int StemUpBit = 0;
    // The detail markers that MakeRest clears; the records they marked stay for whoever erases
    // the entry.
    static constexpr std::array<int, 3> RestClearedDetailBits{NoteDetailBit, DotTieModBit,
                                                              ArticulationBit};
    static constexpr std::uint32_t RestClearedDetailMask = [] {
        std::uint32_t mask = 0;
        for (int bit : RestClearedDetailBits) mask |= std::uint32_t{1} << bit;
        return mask;
    }();

    // A null record stands for an entry that has no record in the host (entry number 0).
    // The entry takes its measure and staff from the frame and joins the chain after previous.
    FCNoteEntry(void* record, fx::Frame* frame, FCNoteEntry* previous);
    ~FCNoteEntry() override;
    // An entry that its loader built in one of its blocks is only destroyed: the loader frees
    // the block once all its entries are gone.
    static void operator delete(FCNoteEntry* entry, std::destroying_delete_t);

    const char* ClassName() const override { return "FCNoteEntry"; }

    std::uint32_t GetEntryNumber() const;
    std::int32_t GetDuration() const;
    void SetDuration(std::int32_t duration);
    std::int32_t GetMeasurePos() const;
    // Until the host lays the frame out again on its next save.
    void SetMeasurePos(std::int32_t position);
    std::int32_t GetActualDuration() const;
    std::uint16_t GetClefIndex() const;
    bool IsNote() const { return GetFlagBit(NoteEntryBit); }
    bool IsRest() const { return !IsNote(); }
    bool IsGrace() const { return GetFlagBit(GraceBit); }
    // Whether records may hide behind markers MakeRest cleared: an entry built over a numbered
    // record may have had any, one built before the host numbered it only those marked since.
    bool MayHideClearedDetails() const { return mayHideClearedDetails_; }

    // Bits of the flags word (bit 0 the lowest); the bit constants above name them.
    bool GetFlagBit(int bit) const;
    void SetFlagBit(int bit, bool on);
    // Tells the host that entry-attached smart shapes refer to the entry.
    bool GetSmartShapeFlag() const;
    void SetSmartShapeFlag(bool on);
    bool GetUpdateFlag() const;
    // Older hosts redraw changed notes only when asked to.
    void MarkForUpdate();
    // The host's own 16-bit field of the record at offset 6; entries moved to another staff
    // get it back at 0.
    std::uint16_t GetHostLayoutField() const;
    void ResetHostLayoutField();

    std::int16_t GetMeasure() const { return measure_; }
    std::int16_t GetStaff() const { return staffID_; }
    std::uint8_t* GetRecord() const { return record_; }
    fx::Frame* GetFrame() const { return frame_; }
    // The layer index of the entry's frame, -1 without a frame.
    int GetLayerIndex() const { return frame_ != nullptr ? frame_->layerIndex : -1; }
    bool IsInReadOnlyFrame() const { return frame_ != nullptr && frame_->readOnly != 0; }
    FCNoteEntry* GetPrevious() const { return previous_; }
    FCNoteEntry* GetNext() const { return next_; }
    void SetPrevious(FCNoteEntry* entry) { previous_ = entry; }
    void SetNext(FCNoteEntry* entry) { next_ = entry; }
    // An object that lives and dies with the entry (e.g. its articulations while a task works).
    __FCBase* GetAttachment() const { return attachment_.get(); }
    void SetAttachment(__FCBase* attachment) { attachment_.reset(attachment); }

    FCNote* GetItemAt(int index) const {
        return static_cast<FCNote*>(__FCCollection::GetItemAt(index));
    }

    // Makes one note object per note record of the entry.
    void BuildNotes();
    // After the loader moved the record; the notes keep their indexes.
    void Retarget(void* record, fx::Frame* frame);

    std::uint16_t GetFreeNoteID() const;
    FCNote* AddNewNote();
    bool DeleteNote(FCNote* note);
    void RemoveMarkedNotes();
    void MakeRest();
    void MakeNote();
    void ResetRestNote();
    void SetTieFlags(bool on);
    bool HasTiedNote() const;
    void CopyNotesFrom(const FCNoteEntry* other);
    // Becomes a note entry of that one note (of this entry or another): a copy of its record,
    // tie and flags included, with note ID 1.
    void SetToSingleNote(const FCNote* note);
    void CopyContentsFrom(const FCNoteEntry* other);
    // Adds the other's notes whose pitch this entry lacks; the number added.
    int MergeNotesFrom(FCNoteEntry* other, bool copyTies);
    // Note entries only: the first note of the same pitch as the given one.
    FCNote* FindSamePitchNote(FCNote* note) const;
    // Walks the notes of a chord from the top (or bottom) one by one; a unison twin after the
    // given note comes next, so that no note of the chord is left out. The notes of one entry
    // share their cell's key, so notes of the same pitch have the same pitch fields.
    FCNote* FindNextLowerNote(const FCNote* given) const;
    FCNote* FindNextHigherNote(const FCNote* given) const;

    // -1 for a normal entry; else how many grace entries of the measure come directly before.
    std::int32_t GetGraceIndex() const;
    bool IsInTuplet() const;
    // The 30-byte description of tuplet n starting at this entry.
    bool GetFrameTuplet(int n, std::uint8_t* description) const;
    bool IsBeamGroupStart() const;
    // From the host's entry metrics; rests and entries without metrics give false.
    bool IsStemUp();

    // Detail records copied between entries (noteentrydetails.cpp); copying adds records and
    // never removes any of this entry's. False when the host refused a write, which ends the
    // copy. Tuplets go with their layer's frames (FCNoteEntryLayer::SaveCopiedTuplets), since the
    // host derives the frames' tables from them.
    [[nodiscard]] bool CopyDetailsFrom(FCNoteEntry* source);
    [[nodiscard]] bool CopyPercussionModsFrom(FCNoteEntry* source);
    // The source's articulations whose definitions this entry lacks; the number added, none
    // when the host refused a write.
    [[nodiscard]] std::optional<int> MergeArticulationsFrom(FCNoteEntry* source);
    // Deletes the entry's detail records and the smart shapes attached to it, with their marks,
    // as the entry is erased: the host keeps nothing that points at an erased entry. False when
    // the host refused a deletion.
    [[nodiscard]] bool DeleteAttachments();
    // The note placed lowest on a percussion staff (notepitch.cpp).
    FCNote* FindLowestStaffNote();

private:
    // Most entries hold a few notes: those live in the entry, the others each in a heap block.
    // A layer holds thousands of entries, so every byte of one counts in the cache.
    static constexpr int NotesInEntry = 4;

    // The loaders give the staff, which all entries of a frame share.
    FCNoteEntry(void* record, fx::Frame* frame, FCNoteEntry* previous, std::int16_t staffID);
    friend class __FCNoteEntryCollection;

    // One note per note record, for an entry that holds none yet.
    void AddRecordNotes();
    // In the slot given, or in a heap block of its own without one.
    FCNote* CreateNoteIn(void* slot, int index);
    void* FreeNoteSlot(int index);
    int NoteCount() const;
    void SetNoteCount(int count);
    std::uint8_t* NoteRecord(int index) const;
    // Moves the unmarked note records to the front and rebuilds the notes.
    void PackUnmarkedNotes();
    bool HasUnmarkedNote() const;
    bool IsLastOfMeasure() const;
    bool NoteEntryStartsBeamGroup() const;
    bool RestStartsBeamGroup() const;

    // First, in the padding behind the collection's fields.
    std::int16_t measure_;
    std::int16_t staffID_;
    bool builtInBlock_ = false;
    bool mayHideClearedDetails_ = false;
    std::uint8_t* record_;
    fx::Frame* frame_;
    FCNoteEntry* previous_;
    FCNoteEntry* next_ = nullptr;
    std::unique_ptr<__FCBase> attachment_;
    __FCBase* noteItems_[NotesInEntry];
    alignas(FCNote) std::byte noteStorage_[NotesInEntry][sizeof(FCNote)];
};

// The common base of the loaders: entries in frame order.
class __FCNoteEntryCollection : public __FCCollection {
public:
    __FCNoteEntryCollection() = default;
    // The entries go while their storage still exists.
    ~__FCNoteEntryCollection() override;

    const char* ClassName() const override { return "__FCNoteEntryCollection"; }
    FCNoteEntry* GetItemAt(int index) const {
        return static_cast<FCNoteEntry*>(__FCCollection::GetItemAt(index));
    }
    FCNoteEntry* FindEntryByNumber(std::uint32_t number) const;

protected:
    // Clears the entries and makes room for the given number, built side by side in blocks: a
    // layer holds thousands, and one heap block each cost their making and freeing as much as
    // the rest of a load, and spread them over the cache.
    void PrepareEntries(int count);
    // Clears the entries and gives their blocks back.
    void ClearEntries();
    // Appends one entry per record of the frame, chained after previous; gives the last one.
    FCNoteEntry* AppendFrameEntries(fx::Frame* frame, FCNoteEntry* previous);
    bool HoldsItemsInOwnStorage() const override {
        return !entryBlocks_.empty() || __FCCollection::HoldsItemsInOwnStorage();
    }

private:
    // A block stays below the size from which the heap hands freed memory back to the system,
    // so that the next loader's entries reuse it instead of touching fresh pages.
    static constexpr int EntriesPerBlock = 256;
    struct EntrySlot {
        alignas(FCNoteEntry) std::byte bytes[sizeof(FCNoteEntry)];
    };
    // The next free slot of the blocks; null once the number prepared is built, the entry then
    // a heap block of its own.
    void* NextEntrySlot();

    std::vector<std::unique_ptr<EntrySlot[]>> entryBlocks_;
    EntrySlot* nextSlot_ = nullptr;
    int slotsLeft_ = 0;
    int entriesToPlace_ = 0;
};

// The fix-up before a frame goes back to the host: unique note IDs 1 to 31 mirrored into the
// note flags, unused note records zeroed, and a placing note for every rest without one.
void NormalizeEntryFrame(fx::Frame* frame);
void NormalizeEntryRecord(std::uint8_t* record);

// The index of a record in its frame, or -1 when the record is not one of the frame's.
int IndexOfRecordInFrame(const fx::Frame* frame, const std::uint8_t* record);
std::uint8_t* FrameRecord(const fx::Frame* frame, int index);
