// Percussion staves and layouts, the note names of percussion maps (from the host's note-name
// XML document), the note types of the host's definition file, and caches of both.
#pragma once

#include <cstdint>

#include "model/records.h"
#include "core/strings.h"

class FCInstrumentDef;
class FCPercussionLayoutNotes;

// The code depends on the staff, so whoever makes one sets its custom code.
class FCPercussionStaff : public __FCNoInciOther {
public:
    const char* ClassName() const override { return "FCPercussionStaff"; }
    void* GetDataBuffer() override { return data_; }
    FCPercussionStaff* CreateElement() override { return new FCPercussionStaff; }
    std::uint32_t GetTag() override { return CustomTagOr(0x6F744453); }
    std::int32_t GetDataSize() override { return sizeof data_; }

    // The record number of the layout's notes; 0 = no layout.
    std::uint16_t GetLayoutNumber() { return Field16(0); }
    // Every note of the staff's layout, or null without a layout; the caller owns it.
    FCPercussionLayoutNotes* CreateLayoutNotes();

private:
    std::uint8_t data_[12] = {};
};

// One sound of a layout and the staff position where it sits.
class FCPercussionLayoutNote : public __FCInciOther {
public:
    static constexpr std::uint16_t NoteTypeNumberMask = 0x0FFF;

    const char* ClassName() const override { return "FCPercussionLayoutNote"; }
    // Older hosts keep the shorter form under another type code.
    void* GetDataBuffer() override;
    FCPercussionLayoutNote* CreateElement() override { return new FCPercussionLayoutNote; }
    std::uint32_t GetTag() override;
    std::int32_t GetDataSize() override;

    // The note type number in the low 12 bits, the copy number − 1 in the high 4.
    std::uint16_t GetNoteType() { return Field16(0); }
    std::uint16_t GetNoteTypeNumber() { return GetNoteType() & NoteTypeNumberMask; }
    // 2 for the second instance of the same sound in one layout.
    int GetCopyNumber() { return (GetNoteType() >> 12) + 1; }
    std::int16_t GetStaffPosition() { return SignedField16(2); }

private:
    std::uint8_t shortData_[12] = {};
    std::uint8_t longData_[20] = {};
};

class FCPercussionLayoutNotes : public __FCCollectionInciOther {
public:
    const char* ClassName() const override { return "FCPercussionLayoutNotes"; }
    FCPercussionLayoutNote* CreateElement() override { return new FCPercussionLayoutNote; }
    FCPercussionLayoutNote* GetItemAt(int index) const {
        return static_cast<FCPercussionLayoutNote*>(__FCCollection::GetItemAt(index));
    }

    std::uint16_t GetLayoutNumber() const { return layoutNumber_; }
    void SetLayoutNumber(std::uint16_t layoutNumber) { layoutNumber_ = layoutNumber; }
    // The first layout note whose whole note-type word equals the type, or null.
    FCPercussionLayoutNote* FindByNoteType(std::uint16_t type) const;
    // The first whose note type number (any copy) equals the type, or null.
    FCPercussionLayoutNote* FindByNoteTypeBase(std::uint16_t type) const;

private:
    std::uint16_t layoutNumber_ = 0;
};

// The MIDI note that plays one note type of a percussion map.
class FCPercussionMapNote : public __FCBase {
public:
    FCPercussionMapNote(std::uint32_t number, std::uint16_t noteType, const FCString& name)
        : number_(number), noteType_(noteType), name_(name) {}
    const char* ClassName() const override { return "FCPercussionMapNote"; }

    std::uint32_t GetNumber() const { return number_; }
    std::uint16_t GetNoteType() const { return noteType_; }
    const FCString* GetName() const { return &name_; }

private:
    std::uint32_t number_;
    std::uint16_t noteType_;
    FCString name_;
};

class FCPercussionMapNotes : public __FCCollection {
public:
    explicit FCPercussionMapNotes(std::uint16_t mapNumber) : mapNumber_(mapNumber) {}
    const char* ClassName() const override { return "FCPercussionMapNotes"; }
    FCPercussionMapNote* GetItemAt(int index) const {
        return static_cast<FCPercussionMapNote*>(__FCCollection::GetItemAt(index));
    }

    // The notes of the instrument's percussion map, from the note-name list that the host
    // names in its note-name document; null when any of that is missing. The caller owns it.
    static FCPercussionMapNotes* Load(FCInstrumentDef* instrument);

    std::uint16_t GetMapNumber() const { return mapNumber_; }
    FCPercussionMapNote* FindByNoteType(std::uint16_t type) const;

private:
    std::uint16_t mapNumber_;
};

// One line of the host's note-type definition file.
class FCPercussionNoteType : public __FCBase {
public:
    const char* ClassName() const override { return "FCPercussionNoteType"; }

    std::int32_t GetNumber() const { return number_; }
    void SetNumber(std::int32_t number) { number_ = number; }
    // Found when no note type has the wanted number as its own.
    std::int32_t GetAlternateNumber() const { return alternateNumber_; }
    void SetAlternateNumber(std::int32_t number) { alternateNumber_ = number; }
    std::int32_t GetFourthField() const { return fourthField_; }
    void SetFourthField(std::int32_t value) { fourthField_ = value; }
    std::int32_t GetFifthField() const { return fifthField_; }
    void SetFifthField(std::int32_t value) { fifthField_ = value; }
    // 0 marks a line that names no usable note type.
    std::int32_t GetSixthField() const { return sixthField_; }
    void SetSixthField(std::int32_t value) { sixthField_ = value; }
    std::int32_t GetSeventhField() const { return seventhField_; }
    void SetSeventhField(std::int32_t value) { seventhField_ = value; }
    bool GetFlag() const { return flag_; }
    void SetFlag(bool on) { flag_ = on; }
    // May hold "%d" where a copy number goes and "%g", which is never shown.
    const FCString* GetName() const { return &name_; }
    void SetName(const FCString& name) { name_ = name; }

private:
    std::int32_t number_ = 0;
    std::int32_t alternateNumber_ = 0;
    std::int32_t fourthField_ = 0;
    std::int32_t fifthField_ = -1;
    std::int32_t sixthField_ = 0;
    std::int32_t seventhField_ = 1;
    bool flag_ = false;
    FCString name_;
};

class FCPercussionNoteTypes : public __FCCollection {
public:
    const char* ClassName() const override { return "FCPercussionNoteTypes"; }
    FCPercussionNoteType* GetItemAt(int index) const {
        return static_cast<FCPercussionNoteType*>(__FCCollection::GetItemAt(index));
    }

    // Reads the host's note-type definition file (the path of kind 14); the number of note
    // types kept.
    int LoadFromFinaleFile();
    // Whether the file's first line named a version of the format this reader knows.
    bool GetVersionAccepted() const { return versionAccepted_; }
    // The note type of a layout's note-type word: by number first, then by alternate number.
    FCPercussionNoteType* FindNoteType(std::uint16_t typeWord) const;

private:
    void ReadLines(const FCStrings* lines);
    // A note type from one line of fields, or null when the line names no usable one.
    static FCPercussionNoteType* ParseNoteType(const FCString* line);

    bool versionAccepted_ = false;
};

// The task window's note types, which the percussion tasks share; set when the percussion
// task handler is made, null before.
void SetCurrentPercussionNoteTypes(FCPercussionNoteTypes* noteTypes);
FCPercussionNoteTypes* GetCurrentPercussionNoteTypes();
// FindNoteType of the current note types; null when there are none.
FCPercussionNoteType* FindNoteType(std::uint16_t typeWord);
// The name as the user sees it for a copy of the note type.
void GetNoteTypeDisplayName(FCString* name, int copy, const FCPercussionNoteType* noteType);

// The map notes of each percussion map asked for, loaded once; a failed load is tried again.
class FCPercussionMapNotesLookup : public __FCCollection {
public:
    const char* ClassName() const override { return "FCPercussionMapNotesLookup"; }
    // Owned by the lookup; null without an instrument or a map.
    FCPercussionMapNotes* Get(FCInstrumentDef* instrument);
};

// The layout notes of each layout asked for, loaded once; a failed load is tried again.
class FCPercussionLayoutNotesLookup : public __FCCollection {
public:
    const char* ClassName() const override { return "FCPercussionLayoutNotesLookup"; }
    // Owned by the lookup; null without a staff or a layout.
    FCPercussionLayoutNotes* Get(FCPercussionStaff* staff);
};
