// One note entry over its record in a host entry frame, and its notes.
#pragma once

#include <cstdint>

#include "model/base.h"
#include "shell/finaleapi.h"

class FCNoteEntry;

class FCNote : public __FCBase {
public:
    FCNote(FCNoteEntry* entry, int index, std::uint8_t* record)
        : entry_(entry), index_(index), record_(record) {}

    const char* ClassName() const override { return "FCNote"; }

    std::uint16_t GetNoteID() const;
    int GetIndex() const { return index_; }
    FCNoteEntry* GetEntry() const { return entry_; }

private:
    FCNoteEntry* entry_;
    int index_;
    std::uint8_t* record_;
};

// The entry record lives in a frame that the entry's loader owns; the entry only points at it.
class FCNoteEntry : public __FCCollection {
public:
    static constexpr int RecordSize = 146;
    static constexpr int MaximumNotes = 12;
    static constexpr int NoteEntryBit = 30;

    // A null record stands for an entry that has no record in the host (entry number 0).
    FCNoteEntry(void* record, fx::Frame* frame, std::int16_t measure, std::int16_t staffID);

    const char* ClassName() const override { return "FCNoteEntry"; }

    std::uint32_t GetEntryNumber() const;
    bool IsNote() const { return GetFlagBit(NoteEntryBit); }
    // Bits of the flags word (bit 0 the lowest).
    bool GetFlagBit(int bit) const;
    void SetFlagBit(int bit, bool on);
    // Tells the host that entry-attached smart shapes refer to the entry.
    bool GetSmartShapeFlag() const;
    void SetSmartShapeFlag(bool on);

    // Makes one note object per note record of the entry.
    void BuildNotes();
    FCNote* GetItemAt(int index) const {
        return static_cast<FCNote*>(__FCCollection::GetItemAt(index));
    }

    std::uint8_t* GetRecord() const { return record_; }
    fx::Frame* GetFrame() const { return frame_; }
    std::int16_t GetMeasure() const { return measure_; }
    std::int16_t GetStaff() const { return staffID_; }

private:
    std::uint8_t* record_;
    fx::Frame* frame_;
    std::int16_t measure_;
    std::int16_t staffID_;
};
