/*
 * Applies one chord-line task to the note entries of a region. ProcessRegionEntries runs the
 * browser, which hands entries to Iterate; TakesPart filters by layer, note filter and staff, and
 * RunTask picks the operation by task id. The operations choose their notes by pitch order or by
 * comparing pitches, then move, add or mark them, and return whether they did. Iterate turns that
 * result into changed_ and an update mark, so an operation must not alter an entry and then return
 * false. Options have to be set before the browse, or the defaults of FCChordLineOptions apply.
 */
#include "tasks/chordlines/noteentryprocessing.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/strings.h"
#include "model/browsers.h"
#include "model/entrylayers.h"
#include "model/measures.h"
#include "model/noteentry.h"
#include "model/region.h"
#include "model/staves.h"
#include "shell/tasksettings.h"

namespace {

constexpr std::int16_t OctaveSteps = 7;
// Note flags that travel with a note's octave copies and unison twins; Finale's own.
constexpr int SecondNoteBit = 1;
constexpr int TwinNoteBit = 23;
constexpr int PairedNoteBit = 24;
// Indexed by filter mode minus WholeNotes, so the order and the six places must match modes 3 to
// 8.
constexpr std::array<std::int32_t, 6> PlainDurations = {4096, 2048, 1024, 512, 256, 128};

// An interval row 0 "Second" to 6 "Octave" in diatonic steps; 0 for anything else.
std::int16_t StepsOf(int interval) {
    // Row 1 gives 2 steps, a third; row 6 gives 7, which equals OctaveSteps. Callers take 0 as a
    // sign to leave the entry alone.
    return interval >= 0 && interval <= 6 ? static_cast<std::int16_t>(interval + 1) : 0;
}

// The notes by falling pitch (from the top) or rising pitch. Unison twins follow each other in
// the order the entry holds them, so every note has a line of its own.
std::vector<FCNote*> NotesInLineOrder(const FCNoteEntry* entry, bool fromTop) {
    std::vector<FCNote*> notes;
    FCNote* note = fromTop ? entry->FindNextLowerNote(nullptr) : entry->FindNextHigherNote(nullptr);
    // The size test ends the walk after as many notes as the entry holds, whatever the lookup
    // returns. Line n of the chord ends up at index n - 1.
    while (note != nullptr && static_cast<int>(notes.size()) < entry->GetCount()) {
        notes.push_back(note);
        note = fromTop ? entry->FindNextLowerNote(note) : entry->FindNextHigherNote(note);
    }
    return notes;
}

FCNote* TopNote(const FCNoteEntry* entry) { return entry->FindNextLowerNote(nullptr); }
FCNote* BottomNote(const FCNoteEntry* entry) { return entry->FindNextHigherNote(nullptr); }

void MoveNote(FCNote* note, std::int16_t steps) {
    note->SetDisplacement(static_cast<std::int16_t>(note->GetDisplacement() + steps));
}

// Both values must match: a note on the same staff position with another alteration counts as a
// different pitch.
bool HoldsPitch(const FCNoteEntry* entry, std::int16_t displacement, std::int16_t raiseLower) {
    for (int index = 0; index < entry->GetCount(); ++index) {
        const FCNote* note = entry->GetItemAt(index);
        if (note->GetDisplacement() == displacement && note->GetRaiseLower() == raiseLower) {
            return true;
        }
    }
    return false;
}

// Whether another note of the entry lies the given steps away with the same alteration.
bool HasOctaveOf(const FCNoteEntry* entry, const FCNote* note, std::int16_t steps) {
    return HoldsPitch(entry, static_cast<std::int16_t>(note->GetDisplacement() + steps),
                      note->GetRaiseLower());
}

// Compares pointers, not pitches, so a unison twin of a kept note is marked too unless it is in
// the list itself. False means that all notes were kept.
bool MarkAllExcept(FCNoteEntry* entry, const std::vector<FCNote*>& kept) {
    bool marked = false;
    for (int index = 0; index < entry->GetCount(); ++index) {
        FCNote* note = entry->GetItemAt(index);
        if (std::find(kept.begin(), kept.end(), note) != kept.end()) continue;
        note->MarkForDeletion(true);
        marked = true;
    }
    return marked;
}

bool OnBeat(FCNoteEntry* entry) {
    FCCell cell(entry->GetMeasure(), entry->GetStaff());
    FCTimeSignature* time = cell.GetTimeSignature();
    // Without a time signature only the start of the measure counts as a beat.
    if (time == nullptr) return entry->GetMeasurePos() == 0;
    return time->IsOnBeat(entry->GetMeasurePos());
}

// Percussion staves and staves that the chord tasks are to leave alone.
bool IsChordStaff(const FCNoteEntry* entry) {
    FCCurrentStaffSpec staffSpec;
    // The load comes first because the two other tests read the loaded spec; an entry whose spec
    // does not load is left out.
    return staffSpec.LoadForEntry(entry) && !staffSpec.IsPercussion() &&
           !staffSpec.HasFlag(FCStaff::LeftAloneFlag);
}

}  // namespace

// Designated initializers must follow the field order of FCChordLineOptions. A field left out here
// would silently take its default instead of the stored value, so a new option needs a line here
// as well.
FCChordLineOptions ChordLineOptionsOf(const TaskOptionValues& stored) {
    return {.layerMask = stored.chordLinesLayers,
            .addInterval = stored.addInterval,
            .addReference = stored.addReference,
            .deleteMode = stored.deleteMode,
            .dropMode = stored.dropMode,
            .dropRequireFour = stored.dropRequire4,
            .keepLine = stored.keepLine,
            .rotateDirection = stored.rotateDirection,
            .transposeMode = stored.transposeMode,
            .transposeInterval = stored.transposeInterval,
            .transposeDirection = stored.transposeDirection,
            .splitDirection = stored.splitUnisonsDirection};
}

// Keeps only a pointer to the line list, so the list must live as long as the handler is used.
// Nothing resets changed_, so a handler used for a second browse would still report a change from
// the first.
FCNoteEntryProcessingHandler::FCNoteEntryProcessingHandler(const FCStrings* lineList, int task,
                                                           int processMode)
    : lineList_(lineList), task_(task), processMode_(processMode) {
    SetSaveAfterProcessing(true);
}

bool FCNoteEntryProcessingHandler::Iterate(__FCBase* item) {
    auto* entry = dynamic_cast<FCNoteEntry*>(item);
    // The order matters: the cast is tested for null before use, and the task runs only on an
    // entry that takes part.
    if (entry == nullptr || !TakesPart(entry) || !RunTask(entry)) return true;
    changed_ = true;
    entry->MarkForUpdate();
    return true;
}

bool FCNoteEntryProcessingHandler::TakesPart(FCNoteEntry* entry) const {
    if (!entry->IsNote() || entry->GetFrame() == nullptr) return false;
    // The shift is done before the bit test. With layerMask 5, layers 1 and 3, layerIndex 2 gives
    // 5 >> 2 = 1 and passes, while layerIndex 1 gives 2, whose lowest bit is 0.
    if ((options_.layerMask >> entry->GetFrame()->layerIndex & 1) == 0) return false;
    return PassesProcessMode(entry, processMode_) && IsChordStaff(entry);
}

bool FCNoteEntryProcessingHandler::RunTask(FCNoteEntry* entry) {
    switch (task_) {
        case AddTask:
            return AddLine(entry);
        case DeleteTask:
            return DeleteLines(entry);
        case DropTask:
            return DropLines(entry);
        case KeepTask:
            return KeepLines(entry);
        case RotateTask:
            return RotateChord(entry);
        case TransposeTask:
            return TransposeLines(entry);
        case SplitUnisonsTask:
            return SplitUnisons(entry);
        default:
            return false;
    }
}

// Lines count from 1. Without a list no line matches, so the operations that read the list change
// nothing.
bool FCNoteEntryProcessingHandler::IsLineInList(int line) const {
    if (lineList_ == nullptr) return false;
    for (int index = 0; index < lineList_->GetCount(); ++index) {
        const FCString* piece = lineList_->GetItemAt(index);
        if (piece->GetLength() > 0 && piece->GetInteger() == line) return true;
    }
    return false;
}

bool FCNoteEntryProcessingHandler::PassesProcessMode(FCNoteEntry* entry, int mode) {
    if (entry == nullptr || !entry->IsNote()) return false;
    if (mode == AnyNote) return true;
    if (mode == OnBeats) return OnBeat(entry);
    if (mode == OffBeats) return !OnBeat(entry);
    if (mode >= WholeNotes && mode <= ThirtySecondNotes) {
        // Mode 5 reads index 2, which is 1024. The match is exact, so a duration of 1536, half as
        // long again, passes none of these modes.
        return entry->GetDuration() == PlainDurations[static_cast<std::size_t>(mode - WholeNotes)];
    }
    if (mode >= SingleNotehead && mode <= FourNoteheads) {
        // Mode 11 asks for 11 - 9 + 1 = 3 noteheads.
        return entry->GetCount() == mode - SingleNotehead + 1;
    }
    if (mode == MoreThanFourNoteheads) return entry->GetCount() > 4;
    return false;
}

// References 2 and 3 add inside the chord, where the new note may already be there.
bool FCNoteEntryProcessingHandler::AddLine(FCNoteEntry* entry) {
    std::int16_t steps = StepsOf(options_.addInterval);
    int reference = options_.addReference;
    if (steps == 0 || reference < 0 || reference > 3) return false;
    // The reference picks both the base note and the direction: 0 goes up from the top, 1 down
    // from the bottom, 2 down from the top and 3 up from the bottom. With the top at 4 and
    // addInterval 1, reference 2 puts the new note at 4 - 2 = 2.
    bool fromTop = reference == 0 || reference == 2;
    bool above = reference == 0 || reference == 3;
    FCNote* base = fromTop ? TopNote(entry) : BottomNote(entry);
    if (base == nullptr) return false;
    auto position = static_cast<std::int16_t>(base->GetDisplacement() + (above ? steps : -steps));
    bool inside = reference >= 2;
    // References 0 and 1 need no such test, because their new note lies beyond the outermost note.
    if (inside && HoldsPitch(entry, position, base->GetRaiseLower())) return false;
    FCNote* added = entry->AddNewNote();
    if (added == nullptr) return false;
    added->SetDisplacement(position);
    added->SetRaiseLower(base->GetRaiseLower());
    added->SetTie(base->GetTie());
    // Only an octave copy takes over these flags; a note at another interval gets just the
    // alteration and the tie of its base.
    if (steps == OctaveSteps) {
        for (int bit : {PairedNoteBit, SecondNoteBit, TwinNoteBit}) {
            added->SetFlagBit(bit, base->GetFlagBit(bit));
        }
    }
    return true;
}

// Notes are marked for deletion here, not removed, so the indexes and the count stay usable while
// the modes run.
bool FCNoteEntryProcessingHandler::DeleteLines(FCNoteEntry* entry) {
    int count = entry->GetCount();
    switch (options_.deleteMode) {
        case 0:
        case 1: {
            // Mode 0 looks an octave down and so marks the upper notes, mode 1 the lower ones. Of
            // displacements 0, 7 and 14, mode 0 marks 7 and 14, and mode 1 marks 0 and 7.
            std::int16_t steps = options_.deleteMode == 0 ? -OctaveSteps : OctaveSteps;
            std::vector<FCNote*> doubled;
            for (int index = 0; index < count; ++index) {
                FCNote* note = entry->GetItemAt(index);
                if (HasOctaveOf(entry, note, steps)) doubled.push_back(note);
            }
            // Marking waits until each note has been compared, so the marks cannot influence the
            // search.
            for (FCNote* note : doubled) note->MarkForDeletion(true);
            return !doubled.empty();
        }
        case 2:
        case 3:
            // Deleting the outer note of a single-note entry would leave no note.
            if (count < 2) return false;
            (options_.deleteMode == 2 ? TopNote(entry) : BottomNote(entry))->MarkForDeletion(true);
            return true;
        case 4:
            // With two notes the top and the bottom are the whole chord, so a third is needed for
            // something to remain.
            if (count < 3) return false;
            TopNote(entry)->MarkForDeletion(true);
            BottomNote(entry)->MarkForDeletion(true);
            return true;
        case 5: {
            bool marked = false;
            for (int later = 1; later < count; ++later) {
                for (int earlier = 0; earlier < later; ++earlier) {
                    // Each note is compared with the ones before it, so the first of several equal
                    // notes stays and the later ones are marked once each.
                    if (!entry->GetItemAt(later)->HasSamePitchFields(entry->GetItemAt(earlier))) {
                        continue;
                    }
                    entry->GetItemAt(later)->MarkForDeletion(true);
                    marked = true;
                    break;
                }
            }
            return marked;
        }
        case 6:
        case 7:
            return MarkListedLines(entry, options_.deleteMode == 6);
        default:
            return false;
    }
}

// Works on the line order taken before any mark is set, so the numbers refer to the chord as it
// was entered.
bool FCNoteEntryProcessingHandler::MarkListedLines(FCNoteEntry* entry, bool fromTop) {
    std::vector<FCNote*> notes = NotesInLineOrder(entry, fromTop);
    bool marked = false;
    for (std::size_t line = 0; line < notes.size(); ++line) {
        if (!IsLineInList(static_cast<int>(line) + 1)) continue;
        notes[line]->MarkForDeletion(true);
        marked = true;
    }
    return marked;
}

bool FCNoteEntryProcessingHandler::DropLines(FCNoteEntry* entry) {
    int count = entry->GetCount();
    bool requireFour = options_.dropRequireFour;
    auto allowed = [count, requireFour](int needed) {
        // With the four-note option on, the minimum of the mode no longer counts: a five-note
        // chord is refused even for mode 0. Either way the count covers the highest index used
        // below.
        return requireFour ? count == 4 : count >= needed;
    };
    std::vector<FCNote*> fromTop = NotesInLineOrder(entry, true);
    std::vector<FCNote*> dropped;
    switch (options_.dropMode) {
        case 0:
            if (!allowed(2)) return false;
            dropped = {fromTop[1]};
            break;
        case 1:
            if (!allowed(3)) return false;
            dropped = {fromTop[2]};
            break;
        case 2:
            if (!allowed(4)) return false;
            dropped = {fromTop.back()};
            break;
        case 3:
            if (!allowed(4)) return false;
            dropped = {fromTop[1], fromTop.back()};
            break;
        default:
            return false;
    }
    // The notes were picked before the first move, so a moved note cannot shift the line numbers.
    // Mode 3 turns 6, 4, 2, 0 into 6, 2, -3, -7.
    for (FCNote* note : dropped) MoveNote(note, -OctaveSteps);
    return true;
}

bool FCNoteEntryProcessingHandler::KeepLines(FCNoteEntry* entry) {
    int count = entry->GetCount();
    switch (options_.keepLine) {
        case 0:
        case 1:
            // A single note is already the top and the bottom, so there is nothing to remove.
            if (count < 2) return false;
            return MarkAllExcept(entry,
                                 {options_.keepLine == 0 ? TopNote(entry) : BottomNote(entry)});
        case 2:
            // Two notes are just the outer lines, which this mode keeps.
            if (count < 3) return false;
            return MarkAllExcept(entry, {TopNote(entry), BottomNote(entry)});
        case 3:
        case 4:
            return KeepListedLines(entry, options_.keepLine == 3);
        default:
            return false;
    }
}

// A chord none of whose lines is listed keeps all its notes: keeping none of them would turn
// the music into a rest.
bool FCNoteEntryProcessingHandler::KeepListedLines(FCNoteEntry* entry, bool fromTop) {
    std::vector<FCNote*> notes = NotesInLineOrder(entry, fromTop);
    std::vector<FCNote*> kept;
    for (std::size_t line = 0; line < notes.size(); ++line) {
        if (IsLineInList(static_cast<int>(line) + 1)) kept.push_back(notes[line]);
    }
    if (kept.empty()) return false;
    return MarkAllExcept(entry, kept);
}

// A chord spanning an octave or more has no inversion to turn to.
bool FCNoteEntryProcessingHandler::RotateChord(FCNoteEntry* entry) {
    if (entry->GetCount() < 2) return false;
    FCNote* top = TopNote(entry);
    FCNote* bottom = BottomNote(entry);
    // At a span of 7 steps the moved note would land on the staff position of the other outer
    // note, so 6 is the widest chord that turns. With direction 0, the chord 0, 2, 4 becomes 2, 4,
    // 7.
    if (top->GetDisplacement() - bottom->GetDisplacement() > OctaveSteps - 1) return false;
    if (options_.rotateDirection == 0) {
        MoveNote(bottom, OctaveSteps);
    } else {
        MoveNote(top, -OctaveSteps);
    }
    return true;
}

bool FCNoteEntryProcessingHandler::TransposeLines(FCNoteEntry* entry) {
    std::int16_t steps = StepsOf(options_.transposeInterval);
    if (steps == 0) return false;
    auto distance = static_cast<std::int16_t>(options_.transposeDirection == 0 ? steps : -steps);
    int count = entry->GetCount();
    std::vector<FCNote*> chosen;
    switch (options_.transposeMode) {
        case 0:
            if (count < 2) return false;
            chosen = NotesInLineOrder(entry, true);
            break;
        case 1:
        case 2:
        case 3:
            // In a single-note entry the top and the bottom are the same note, which mode 3 would
            // move twice.
            if (count < 2) return false;
            // Mode 1 takes the top, mode 2 the bottom and mode 3 both.
            if (options_.transposeMode != 2) chosen.push_back(TopNote(entry));
            if (options_.transposeMode != 1) chosen.push_back(BottomNote(entry));
            break;
        case 4:
        case 5: {
            std::vector<FCNote*> notes = NotesInLineOrder(entry, options_.transposeMode == 4);
            for (std::size_t line = 0; line < notes.size(); ++line) {
                if (IsLineInList(static_cast<int>(line) + 1)) chosen.push_back(notes[line]);
            }
            break;
        }
        default:
            return false;
    }
    for (FCNote* note : chosen) MoveNote(note, distance);
    return !chosen.empty();
}

// Moves the later note of each equal pair and leaves the earlier one. The pairs are compared again
// after each move, so three equal notes at 0 spread out going up: the second and third go to 7,
// then the third meets the second there and goes on to 14.
bool FCNoteEntryProcessingHandler::SplitUnisons(FCNoteEntry* entry) {
    std::int16_t steps = options_.splitDirection == 0 ? OctaveSteps : -OctaveSteps;
    bool found = false;
    for (int earlier = 0; earlier < entry->GetCount(); ++earlier) {
        for (int later = earlier + 1; later < entry->GetCount(); ++later) {
            FCNote* first = entry->GetItemAt(earlier);
            FCNote* second = entry->GetItemAt(later);
            if (!second->HasSamePitchFields(first)) continue;
            found = true;
            MoveNote(second, steps);
            // After the split both notes carry SecondNoteBit if either had it. PairedNoteBit is
            // evened out only in that case, while TwinNoteBit is handled on its own below.
            if (first->GetFlagBit(SecondNoteBit) || second->GetFlagBit(SecondNoteBit)) {
                bool paired = first->GetFlagBit(PairedNoteBit) || second->GetFlagBit(PairedNoteBit);
                for (FCNote* note : {first, second}) {
                    note->SetFlagBit(SecondNoteBit, true);
                    note->SetFlagBit(PairedNoteBit, paired);
                }
            }
            if (first->GetFlagBit(TwinNoteBit) || second->GetFlagBit(TwinNoteBit)) {
                first->SetFlagBit(TwinNoteBit, true);
                second->SetFlagBit(TwinNoteBit, true);
            }
        }
    }
    return found;
}

// The browse stops at the first cell that could not be saved.
bool ProcessRegionEntries(const FCMusicRegion* region, FCNoteEntryProcessingHandler* handler) {
    if (region == nullptr || region->IsEmpty()) return false;
    // Both ends are included: measures 3 to 6 on slots 1 to 2 make 4 * 2 = 8 cells.
    int cells = (region->GetEndMeasure() - region->GetStartMeasure() + 1) *
                (region->GetEndSlot() - region->GetStartSlot() + 1);
    FCBrowserNoteEntries browser;
    browser.SetLayerSelection(FCNoteEntryCell::ShownLayers);
    // A browse that falls short of the cell count gives false even if entries were changed before
    // it stopped.
    return browser.ForEachCell(handler, region) == cells && handler->GetChanged();
}
