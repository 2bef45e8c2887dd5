// The percussion note types of the staves in the selection, named as the user knows them: the
// rows of the percussion tasks' lists. One list for the process, rebuilt from the selection
// before a percussion task is shown.
#pragma once

#include <cstdint>

#include "core/base.h"
#include "core/strings.h"

class FCPercussionNoteDescription : public __FCBase {
public:
    FCPercussionNoteDescription(const FCString& name, std::uint16_t noteType)
        : name_(name), noteType_(noteType) {}
    const char* ClassName() const override { return "FCPercussionNoteDescription"; }

    const FCString* GetName() const { return &name_; }
    // The layout's note-type word: number in the low 12 bits, copy number - 1 in the high 4.
    std::uint16_t GetNoteType() const { return noteType_; }
    bool IsSameDescription(const FCPercussionNoteDescription* other) const {
        return noteType_ == other->noteType_ && name_.IsEqual(&other->name_);
    }

private:
    FCString name_;
    std::uint16_t noteType_;
};

class FCPercussionNoteDescriptions : public __FCCollection {
public:
    const char* ClassName() const override { return "FCPercussionNoteDescriptions"; }
    FCPercussionNoteDescription* GetItemAt(int index) const {
        return static_cast<FCPercussionNoteDescription*>(__FCCollection::GetItemAt(index));
    }
    bool IsSameList(const FCPercussionNoteDescriptions& other) const;
};

extern FCPercussionNoteDescriptions PercussionNoteDescriptions;

// Rebuilds the list from the percussion layouts of the selected staves; true when it changed.
bool RebuildNoteDescriptions();
// The first description of the list with that note-type word, or null.
FCPercussionNoteDescription* FindDescriptionByType(std::uint16_t noteType);
