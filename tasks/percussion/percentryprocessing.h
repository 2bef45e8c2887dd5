// The work of the percussion tasks on one note entry at a time: adding a note of a chosen
// percussion note type, or deleting the notes of the ticked (or unticked) note types.
#pragma once

#include <cstdint>

#include "core/base.h"
#include "model/percussion.h"

class FCMusicRegion;
class FCNote;
class FCNoteEntry;

class FCPercEntryProcessingHandler : public FCIteratorHandler {
public:
    static constexpr std::int32_t AddTask = 1301;
    static constexpr std::int32_t DeleteTask = 1302;
    static constexpr std::int32_t KeepTask = 1303;
    // The second pass of Add, which completes the notes that the first one added.
    static constexpr std::int32_t CompleteAddedNotesTask = 9001;

    explicit FCPercEntryProcessingHandler(std::int32_t task) : task_(task) {}
    const char* ClassName() const override { return "FCPercEntryProcessingHandler"; }

    void SetTask(std::int32_t task) { task_ = task; }
    bool GetChanged() const { return changed_; }
    // A write to the host failed; the browse stopped there.
    bool HasFailed() const { return failed_; }

    // Stops the browse only when a write failed.
    bool Iterate(__FCBase* item) override;
    bool AddPercussionNote(FCNoteEntry* entry);
    bool CompleteAddedNotes(FCNoteEntry* entry);
    bool DeletePercussionNotes(FCNoteEntry* entry);
    bool KeepPercussionNotes(FCNoteEntry* entry);

private:
    bool TakesPart(FCNoteEntry* entry) const;
    // The map note of the sound for the instrument of the entry's layer, or null.
    FCPercussionMapNote* FindMapNote(FCNoteEntry* entry, std::uint16_t type);
    bool DeleteEntryMods(FCNoteEntry* entry);
    // Deletes the modifications and marks the notes whose note type the test picks.
    template <typename Picks>
    bool DeleteNotesOfTypes(FCNoteEntry* entry, Picks picks);

    FCPercussionMapNotesLookup maps_;
    FCPercussionLayoutNotesLookup layouts_;
    std::int32_t task_;
    bool changed_ = false;
    bool failed_ = false;
};

// Runs the task over the note entries of the shown layers of the region, Add with its second
// pass. True when something changed and every write succeeded.
bool ProcessPercussionEntries(const FCMusicRegion* region, std::int32_t task);
