/*
 * Runs one percussion task over the entries of a region, cell by cell. ProcessPercussionEntries
 * hands a worker to the browser, which calls Iterate for the entries; TakesPart filters them and
 * the task number picks the edit. Deleting and keeping share one routine with opposite tests.
 * Adding takes two passes with the same worker: the first puts in notes with a marker in their
 * pitch, the second finds the marker and gives them a note type and a real pitch. The worker's
 * changed and failed flags carry over between passes.
 */
#include "tasks/percussion/percentryprocessing.h"

#include <memory>
#include <optional>
#include <vector>

#include "model/browsers.h"
#include "model/entrydetails.h"
#include "model/entrylayers.h"
#include "model/noteentry.h"
#include "model/region.h"
#include "model/staves.h"
#include "shell/tasksettings.h"
#include "tasks/chordlines/noteentryprocessing.h"

namespace {

// The second pitch word of a note added by the first pass of Add and not yet completed.
constexpr std::int16_t ToBeCompleted = -3;
// The MIDI note of a sound whose map has no note for it.
constexpr std::int16_t FallbackMIDIKey = 61;

// Zero stands for no note chosen: Iterate then leaves the entries alone.
std::uint16_t AddNote() { return static_cast<std::uint16_t>(TaskSettings.percussionAddNote); }

bool Lists(const FCNumbers& types, std::uint16_t type) { return types.FindNumber(type) != nullptr; }

// A copy-numbered note type is a sound of its own; only a first copy matches its number alone.
FCPercussionLayoutNote* FindLayoutNote(const FCPercussionLayoutNotes* layout, std::uint16_t type) {
    // With the number in the low 12 bits, 0x1005 leaves 0x1000 here and needs an exact match,
    // while 0x0005 leaves 0 and is looked up by its number.
    if ((type & ~FCPercussionLayoutNote::NoteTypeNumberMask) != 0) {
        return layout->FindByNoteType(type);
    }
    return layout->FindByNoteTypeBase(type);
}

}  // namespace

bool FCPercEntryProcessingHandler::TakesPart(FCNoteEntry* entry) const {
    if (!entry->IsNote()) return false;
    // The second pass sees the notes the first one added, so a note-count filter would now
    // reject the very entries it let through.
    if (task_ != CompleteAddedNotesTask && !FCNoteEntryProcessingHandler::PassesProcessMode(
                                               entry, TaskSettings.percussionProcessMode)) {
        return false;
    }
    FCCurrentStaffSpec staffSpec;
    if (!staffSpec.LoadForEntry(entry) || !staffSpec.IsPercussion()) return false;
    int layer = entry->GetLayerIndex();
    // The setting holds one bit per zero-based layer: index 2 tests the bit of value 4. A negative
    // index is refused before it can be used as a shift count.
    return layer >= 0 && (TaskSettings.percussionLayers >> layer & 1) != 0;
}

// An entry that takes no part still returns true, since false would end the browse for the entries
// after it.
bool FCPercEntryProcessingHandler::Iterate(__FCBase* item) {
    auto* entry = static_cast<FCNoteEntry*>(item);
    if (!TakesPart(entry)) return true;
    bool changed = false;
    switch (task_) {
        case AddTask:
            changed = AddNote() != 0 && AddPercussionNote(entry);
            break;
        case DeleteTask:
            changed = DeletePercussionNotes(entry);
            break;
        case KeepTask:
            changed = KeepPercussionNotes(entry);
            break;
        case CompleteAddedNotesTask:
            changed = CompleteAddedNotes(entry);
            break;
        default:
            break;
    }
    // Only ever set, so an unchanged entry later on cannot hide an earlier change.
    if (changed) changed_ = true;
    return !failed_;
}

FCPercussionMapNote* FCPercEntryProcessingHandler::FindMapNote(FCNoteEntry* entry,
                                                               std::uint16_t type) {
    FCCurrentStaffSpec staffSpec;
    if (!staffSpec.LoadForEntry(entry)) return nullptr;
    // The layer index counts from 0 and this call is given a number counting from 1, hence the +
    // 1.
    std::unique_ptr<FCInstrumentDef> instrument(
        staffSpec.GetLayerInstrumentDef(entry->GetLayerIndex() + 1));
    FCPercussionMapNotes* notes = maps_.Get(instrument.get());
    // The copies of a sound play as the sound itself: maps name sounds by number only.
    auto number = static_cast<std::uint16_t>(type & FCPercussionLayoutNote::NoteTypeNumberMask);
    return notes != nullptr ? notes->FindByNoteType(number) : nullptr;
}

// Every refusal comes before the note is added, so a false result leaves the entry as it was.
bool FCPercEntryProcessingHandler::AddPercussionNote(FCNoteEntry* entry) {
    std::uint16_t type = AddNote();
    if (entry->GetCount() == 0) return false;
    for (int index = 0; index < entry->GetCount(); ++index) {
        FCPercussionNoteMod mod;
        // The whole word is compared, so an entry holding 0x1005 can still take 0x0005, but not a
        // second 0x1005.
        if (mod.LoadForNote(entry->GetItemAt(index)) && mod.GetNoteType() == type) return false;
    }
    FCCurrentStaffSpec staffSpec;
    if (!staffSpec.LoadForEntry(entry)) return false;
    std::unique_ptr<FCPercussionStaff> percussion(staffSpec.CreatePercussionStaff());
    FCPercussionLayoutNotes* layout = layouts_.Get(percussion.get());
    if (layout == nullptr || FindLayoutNote(layout, type) == nullptr) return false;
    if (FindMapNote(entry, type) == nullptr) return false;
    bool tied = entry->GetItemAt(0)->GetTie();
    FCNote* note = entry->AddNewNote();
    if (note == nullptr) return false;
    note->SetDisplacement(0);
    // No note-type record is written in this pass; this value is all that tells CompleteAddedNotes
    // which note is new.
    note->SetRaiseLower(ToBeCompleted);
    note->SetTie(tied);
    return true;
}

bool FCPercEntryProcessingHandler::CompleteAddedNotes(FCNoteEntry* entry) {
    std::uint16_t type = AddNote();
    bool completed = false;
    for (int index = 0; index < entry->GetCount(); ++index) {
        FCNote* note = entry->GetItemAt(index);
        if (note->GetRaiseLower() != ToBeCompleted) continue;
        FCPercussionNoteMod mod;
        mod.SetNoteType(type);
        // The record is saved before the marker is replaced by a pitch, so a refused save leaves
        // the note still marked as incomplete.
        if (!mod.SaveForNote(note)) {
            failed_ = true;
            return completed;
        }
        FCPercussionMapNote* mapNote = FindMapNote(entry, type);
        note->SetFromMIDIKey(mapNote != nullptr ? static_cast<std::int16_t>(mapNote->GetNumber())
                                                : FallbackMIDIKey);
        completed = true;
    }
    return completed;
}

// Reads all note types first, then deletes the records and writes back those that stay. With types
// A, B and none, and B picked, A is saved again, B is marked and the third note is left alone.
template <typename Picks>
bool FCPercEntryProcessingHandler::DeleteNotesOfTypes(FCNoteEntry* entry, Picks picks) {
    std::vector<std::optional<std::uint16_t>> types;
    bool picked = false;
    for (int index = 0; index < entry->GetCount(); ++index) {
        FCPercussionNoteMod mod;
        if (mod.LoadForNote(entry->GetItemAt(index))) {
            types.emplace_back(mod.GetNoteType());
            picked = picked || picks(mod.GetNoteType());
        } else {
            // The empty place keeps types in step with the note indexes used by the second loop.
            types.emplace_back();
        }
    }
    // Leaving here spares the records of an entry with nothing to delete.
    if (!picked) return false;
    // The host finds a note's modification by walking the entry's records from the first, so
    // they are all written again without gaps for the notes that stay.
    if (!DeleteEntryMods(entry)) {
        failed_ = true;
        return false;
    }
    for (int index = 0; index < entry->GetCount(); ++index) {
        FCNote* note = entry->GetItemAt(index);
        if (!types[index]) continue;
        if (picks(*types[index])) {
            note->MarkForDeletion(true);
            continue;
        }
        FCPercussionNoteMod mod;
        mod.SetNoteType(*types[index]);
        if (!mod.SaveForNote(note)) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

// Counts records from 0 up to the first that does not load, then deletes from the last down, so
// the numbers of those still to go stay valid. Three records are deleted as 2, 1, 0; with none the
// result is true.
bool FCPercEntryProcessingHandler::DeleteEntryMods(FCNoteEntry* entry) {
    std::uint16_t count = 0;
    FCPercussionNoteMod probe;
    while (probe.Load(entry->GetEntryNumber(), count)) ++count;
    while (count > 0) {
        FCPercussionNoteMod mod;
        if (!mod.Load(entry->GetEntryNumber(), --count) || !mod.DeleteData()) return false;
    }
    return true;
}

bool FCPercEntryProcessingHandler::DeletePercussionNotes(FCNoteEntry* entry) {
    return DeleteNotesOfTypes(
        entry, [](std::uint16_t type) { return Lists(TaskSettings.percussionDeleteTypes, type); });
}

// An empty keep list picks every note that has a note-type record; notes without one stay.
bool FCPercEntryProcessingHandler::KeepPercussionNotes(FCNoteEntry* entry) {
    return DeleteNotesOfTypes(
        entry, [](std::uint16_t type) { return !Lists(TaskSettings.percussionKeepTypes, type); });
}

bool ProcessPercussionEntries(const FCMusicRegion* region, std::int32_t task) {
    if (region == nullptr || region->IsEmpty()) return false;
    // Both ends count: measures 5 to 8 on slots 2 to 3 make 4 * 2 = 8 cells. A browse that reports
    // another number is taken as incomplete and gives false.
    int cells = (region->GetEndMeasure() - region->GetStartMeasure() + 1) *
                (region->GetEndSlot() - region->GetStartSlot() + 1);
    FCPercEntryProcessingHandler worker(task);
    worker.SetSaveAfterProcessing(true);
    FCBrowserNoteEntries browser;
    browser.SetLayerSelection(FCNoteEntryCell::ShownLayers);
    if (browser.ForEachCell(&worker, region) != cells) return false;
    // Without an added note there is no marker to look for, so the second pass is left out.
    if (task == FCPercEntryProcessingHandler::AddTask && worker.GetChanged()) {
        worker.SetTask(FCPercEntryProcessingHandler::CompleteAddedNotesTask);
        if (browser.ForEachCell(&worker, region) != cells) return false;
    }
    return worker.GetChanged() && !worker.HasFailed();
}
