/*
 * Runs one chord-line task over the note entries of a region. ProcessRegionEntries hands the
 * handler to a browser, which passes entries to Iterate; TakesPart filters them by layer, process
 * mode and staff, and RunTask sends the rest to the method for the chosen task. That method edits
 * the notes in place or marks them for deletion, and its result says whether the entry changed.
 * Lines are numbered from 1 at the top or the bottom of the chord, in an order taken before any
 * note moves. The line list, task and process mode come through the constructor, the other choices
 * from options_.
 */
#include "tasks/chordlines/noteentryprocessing.h"

#include <algorithm>
#include <array>
#include <initializer_list>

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
// Indexed by process mode minus WholeNotes, so the order has to follow the modes up to
// ThirtySecondNotes. The comparison is exact: a dotted quarter, 1536, matches none of these.
constexpr std::array<std::int32_t, 6> PlainDurations = {4096, 2048, 1024, 512, 256, 128};

// Drop 2nd, 3rd, 4th and 2nd+4th: the notes each needs, the line from the top it drops (0 for
// none) and whether it drops the bottom line.
struct DropMethod {
    int notesNeeded;
    int lineFromTop;
    bool dropsBottomLine;
};
constexpr std::array<DropMethod, 4> DropMethods = {
    {{2, 2, false}, {3, 3, false}, {4, 0, true}, {4, 2, true}}};

// An interval row 0 "Second" to 6 "Octave" in diatonic steps; 0 for anything else.
std::int16_t StepsOf(int interval) {
    // Row 2 gives 3 steps and row 6 gives 7, which equals OctaveSteps. Callers take 0 as a reason
    // to leave the entry alone.
    return interval >= 0 && interval <= 6 ? static_cast<std::int16_t>(interval + 1) : 0;
}

// Some notes of one entry, held in place: the tasks make one or two of these per entry, and an
// entry never holds more than its most notes.
class NoteList {
public:
    NoteList() = default;
    NoteList(std::initializer_list<FCNote*> notes) {
        for (FCNote* note : notes) Add(note);
    }

    // Notes beyond the fixed capacity are left out without a signal.
    void Add(FCNote* note) {
        if (count_ < static_cast<int>(notes_.size())) {
            notes_[static_cast<std::size_t>(count_++)] = note;
        }
    }
    int Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    // No bounds check: the line counts from 0 and has to be below Count(). Last() likewise needs a
    // list that is not empty.
    FCNote* operator[](int line) const { return notes_[static_cast<std::size_t>(line)]; }
    FCNote* Last() const { return (*this)[count_ - 1]; }
    // Compares pointers, not pitches, so the two notes of a unison are told apart.
    bool Holds(const FCNote* note) const { return std::find(begin(), end(), note) != end(); }
    FCNote* const* begin() const { return notes_.data(); }
    FCNote* const* end() const { return notes_.data() + count_; }

private:
    // Only the first count_ are ever read.
    std::array<FCNote*, FCNoteEntry::MaximumNotes> notes_;
    int count_ = 0;
};

// A note's height: by position, then by alteration; read once per note, as the order is built
// for nearly every entry.
std::int32_t PitchHeight(const FCNote* note) {
    // The added 32768 turns a signed 16-bit alteration into 0 to 65535, less than one step of
    // 65536, so an alteration can never outweigh a position. Position 2 raised by 1 gives 163841
    // and position 3 lowered by 1 gives 229375: the higher written note ranks higher, whatever the
    // two sound like.
    return note->GetDisplacement() * 65536 + (note->GetRaiseLower() + 32768);
}

// The notes by falling pitch (from the top) or rising pitch. Unison twins follow each other in
// the order the entry holds them, so every note has a line of its own.
NoteList NotesInLineOrder(const FCNoteEntry* entry, bool fromTop) {
    std::array<std::int32_t, FCNoteEntry::MaximumNotes> heights;
    std::array<FCNote*, FCNoteEntry::MaximumNotes> notes;
    int count = std::min(entry->GetCount(), FCNoteEntry::MaximumNotes);
    // An insertion sort that keeps equal notes in the entry's order.
    for (int index = 0; index < count; ++index) {
        FCNote* note = entry->GetItemAt(index);
        std::int32_t height = PitchHeight(note);
        auto place = static_cast<std::size_t>(index);
        // The comparison is strict, so a note stops behind one of equal height. Heights 5, 9, 5
        // from the top become 9, 5, 5 with the two fives in their old order.
        for (; place > 0 && (fromTop ? height > heights[place - 1] : height < heights[place - 1]);
             --place) {
            heights[place] = heights[place - 1];
            notes[place] = notes[place - 1];
        }
        heights[place] = height;
        notes[place] = note;
    }
    NoteList ordered;
    for (int line = 0; line < count; ++line) ordered.Add(notes[static_cast<std::size_t>(line)]);
    return ordered;
}

FCNote* TopNote(const FCNoteEntry* entry) { return entry->FindNextLowerNote(nullptr); }
FCNote* BottomNote(const FCNoteEntry* entry) { return entry->FindNextHigherNote(nullptr); }

// Only the position changes and the alteration stays. A move by 7 therefore keeps the note's name
// and accidental, while other distances are diatonic and take no account of the interval's
// quality.
void MoveNote(FCNote* note, std::int16_t steps) {
    note->SetDisplacement(static_cast<std::int16_t>(note->GetDisplacement() + steps));
}

// Both fields must match, so a note on the same position with another alteration does not count.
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

// A unison twin of a kept note is marked too, since the list holds notes and not pitches. The
// result is false when every note is kept, and the entry then counts as unchanged.
bool MarkAllExcept(FCNoteEntry* entry, const NoteList& kept) {
    bool marked = false;
    for (int index = 0; index < entry->GetCount(); ++index) {
        FCNote* note = entry->GetItemAt(index);
        if (kept.Holds(note)) continue;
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
    // A staff whose specification cannot be loaded is treated like a percussion staff: its entries
    // are skipped.
    return staffSpec.LoadForEntry(entry) && !staffSpec.IsPercussion() &&
           !staffSpec.HasFlag(FCStaff::LeftAloneFlag);
}

}  // namespace

// The process mode and the custom line list are not part of these options; the handler's
// constructor takes them. Designated initialisers must stay in the order in which the struct
// declares its members.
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

// The line list is held by pointer, so it must outlive the processing. It may be null, in which
// case no line counts as listed.
FCNoteEntryProcessingHandler::FCNoteEntryProcessingHandler(const FCStrings* lineList, int task,
                                                           int processMode)
    : lineList_(lineList), task_(task), processMode_(processMode) {
    SetSaveAfterProcessing(true);
}

// Returns true on every path, so a skipped or unchanged entry does not end the browse. Whether
// anything changed is told by changed_, which stays set after the first changed entry.
bool FCNoteEntryProcessingHandler::Iterate(__FCBase* item) {
    auto* entry = dynamic_cast<FCNoteEntry*>(item);
    if (entry == nullptr || !TakesPart(entry) || !RunTask(entry)) return true;
    changed_ = true;
    entry->MarkForUpdate();
    return true;
}

bool FCNoteEntryProcessingHandler::TakesPart(FCNoteEntry* entry) const {
    // The frame is tested here because the layer test below reads through it.
    if (!entry->IsNote() || entry->GetFrame() == nullptr) return false;
    // The frame's layer index counts from 0, as the mask's bits do: mask 15 admits indexes 0 to 3,
    // mask 2 only index 1.
    if ((options_.layerMask >> entry->GetFrame()->layerIndex & 1) == 0) return false;
    // The mode is tested first, so the staff specification is loaded only for entries that pass
    // it.
    return PassesProcessMode(entry, processMode_) && IsChordStaff(entry);
}

// True means that the entry was edited or has notes marked for deletion. An unknown task changes
// nothing.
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

// The line counts from 1. An empty piece names no line, and a number larger than the chord simply
// never matches.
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
        return entry->GetDuration() == PlainDurations[static_cast<std::size_t>(mode - WholeNotes)];
    }
    if (mode >= SingleNotehead && mode <= FourNoteheads) {
        // SingleNotehead asks for one note, and each mode after it for one more, up to four.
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
    // Reference 0 adds above the top note, 1 below the bottom, 2 below the top and 3 above the
    // bottom. With the top at position 4 and interval row 2, which is 3 steps, reference 0 gives
    // position 7 and reference 2 gives position 1.
    bool fromTop = reference == 0 || reference == 2;
    bool above = reference == 0 || reference == 3;
    FCNote* base = fromTop ? TopNote(entry) : BottomNote(entry);
    if (base == nullptr) return false;
    auto position = static_cast<std::int16_t>(base->GetDisplacement() + (above ? steps : -steps));
    bool inside = reference >= 2;
    if (inside && HoldsPitch(entry, position, base->GetRaiseLower())) return false;
    FCNote* added = entry->AddNewNote();
    if (added == nullptr) return false;
    added->SetDisplacement(position);
    // The alteration is copied from the base note, not worked out from the key or the interval.
    added->SetRaiseLower(base->GetRaiseLower());
    added->SetTie(base->GetTie());
    if (steps == OctaveSteps) {
        for (int bit : {PairedNoteBit, SecondNoteBit, TwinNoteBit}) {
            added->SetFlagBit(bit, base->GetFlagBit(bit));
        }
    }
    return true;
}

bool FCNoteEntryProcessingHandler::DeleteLines(FCNoteEntry* entry) {
    int count = entry->GetCount();
    switch (options_.deleteMode) {
        case 0:
        case 1: {
            // Mode 0 looks an octave below each note and so deletes the upper copies; mode 1 looks
            // above and deletes the lower ones. Of positions 0, 7 and 14, mode 0 leaves 0 and mode
            // 1 leaves 14.
            std::int16_t steps = options_.deleteMode == 0 ? -OctaveSteps : OctaveSteps;
            NoteList doubled;
            for (int index = 0; index < count; ++index) {
                FCNote* note = entry->GetItemAt(index);
                if (HasOctaveOf(entry, note, steps)) doubled.Add(note);
            }
            for (FCNote* note : doubled) note->MarkForDeletion(true);
            return !doubled.IsEmpty();
        }
        case 2:
        case 3:
            // A single note stays, so this deletion cannot empty the entry.
            if (count < 2) return false;
            (options_.deleteMode == 2 ? TopNote(entry) : BottomNote(entry))->MarkForDeletion(true);
            return true;
        case 4:
            // Three notes are needed so that one remains between the two outer ones.
            if (count < 3) return false;
            TopNote(entry)->MarkForDeletion(true);
            BottomNote(entry)->MarkForDeletion(true);
            return true;
        case 5: {
            bool marked = false;
            // The first note of each pitch in entry order stays and later equals are marked. Of
            // three equal notes the second and third go; the break ends the search once one match
            // is found.
            for (int later = 1; later < count; ++later) {
                for (int earlier = 0; earlier < later; ++earlier) {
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

// With four notes and the list 1, 3, 6, the first and third lines are marked and 6 has no effect.
// Unlike KeepListedLines, there is no exception for a list that covers the whole chord.
bool FCNoteEntryProcessingHandler::MarkListedLines(FCNoteEntry* entry, bool fromTop) {
    NoteList notes = NotesInLineOrder(entry, fromTop);
    bool marked = false;
    for (int line = 0; line < notes.Count(); ++line) {
        if (!IsLineInList(line + 1)) continue;
        notes[line]->MarkForDeletion(true);
        marked = true;
    }
    return marked;
}

bool FCNoteEntryProcessingHandler::DropLines(FCNoteEntry* entry) {
    if (options_.dropMode < 0 || options_.dropMode >= static_cast<int>(DropMethods.size())) {
        return false;
    }
    const DropMethod& method = DropMethods[static_cast<std::size_t>(options_.dropMode)];
    int count = entry->GetCount();
    // With the option set the chord must have exactly four notes; otherwise the method's own
    // minimum is enough, so a triad can take drop 2nd.
    if (options_.dropRequireFour ? count != 4 : count < method.notesNeeded) return false;
    // The order is taken once, before any move. For positions 9, 7, 4, 2, drop 2nd and 4th moves 7
    // to 0 and then 2 to -5. Looking up the bottom note again after the first move would find the
    // one now at 0 and drop it twice.
    NoteList fromTop = NotesInLineOrder(entry, true);
    if (method.lineFromTop > 0) MoveNote(fromTop[method.lineFromTop - 1], -OctaveSteps);
    if (method.dropsBottomLine) MoveNote(fromTop.Last(), -OctaveSteps);
    return true;
}

bool FCNoteEntryProcessingHandler::KeepLines(FCNoteEntry* entry) {
    int count = entry->GetCount();
    switch (options_.keepLine) {
        case 0:
        case 1:
            if (count < 2) return false;
            return MarkAllExcept(entry,
                                 {options_.keepLine == 0 ? TopNote(entry) : BottomNote(entry)});
        case 2:
            // With two notes there is nothing between top and bottom to remove.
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
    NoteList notes = NotesInLineOrder(entry, fromTop);
    NoteList kept;
    for (int line = 0; line < notes.Count(); ++line) {
        if (IsLineInList(line + 1)) kept.Add(notes[line]);
    }
    if (kept.IsEmpty()) return false;
    return MarkAllExcept(entry, kept);
}

// A chord spanning an octave or more has no inversion to turn to.
bool FCNoteEntryProcessingHandler::RotateChord(FCNoteEntry* entry) {
    if (entry->GetCount() < 2) return false;
    FCNote* top = TopNote(entry);
    FCNote* bottom = BottomNote(entry);
    // A span below 7 steps ensures that the moved note passes the opposite end of the chord.
    // Positions 0, 2, 4 become 2, 4, 7 in direction 0, and -3, 0, 2 in the other.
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
    NoteList chosen;
    switch (options_.transposeMode) {
        case 0:
            if (count < 2) return false;
            chosen = NotesInLineOrder(entry, true);
            break;
        case 1:
        case 2:
        case 3:
            if (count < 2) return false;
            // Mode 1 moves the top note, mode 2 the bottom note and mode 3 both.
            if (options_.transposeMode != 2) chosen.Add(TopNote(entry));
            if (options_.transposeMode != 1) chosen.Add(BottomNote(entry));
            break;
        case 4:
        case 5: {
            NoteList notes = NotesInLineOrder(entry, options_.transposeMode == 4);
            for (int line = 0; line < notes.Count(); ++line) {
                if (IsLineInList(line + 1)) chosen.Add(notes[line]);
            }
            break;
        }
        default:
            return false;
    }
    // The notes are moved only after all are chosen, so a move cannot change which line another
    // note counts as.
    for (FCNote* note : chosen) MoveNote(note, distance);
    return !chosen.IsEmpty();
}

bool FCNoteEntryProcessingHandler::SplitUnisons(FCNoteEntry* entry) {
    std::int16_t steps = options_.splitDirection == 0 ? OctaveSteps : -OctaveSteps;
    bool found = false;
    // The later note of each equal pair moves, and moved notes are compared again as the outer
    // loop goes on. Three notes at 0 first become 0, 7, 7 and then 0, 7, 14 in direction 0, so the
    // result holds no unison, even where the octave was already taken.
    for (int earlier = 0; earlier < entry->GetCount(); ++earlier) {
        for (int later = earlier + 1; later < entry->GetCount(); ++later) {
            FCNote* first = entry->GetItemAt(earlier);
            FCNote* second = entry->GetItemAt(later);
            if (!second->HasSamePitchFields(first)) continue;
            found = true;
            MoveNote(second, steps);
            if (first->GetFlagBit(SecondNoteBit) || second->GetFlagBit(SecondNoteBit)) {
                // Read before the loop writes the bits, so that both notes end with the same
                // value. PairedNoteBit is carried over only when one of the two has SecondNoteBit.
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
    // Both ends are included: measures 3 to 6 on slots 2 to 3 make 4 * 2 = 8 cells.
    int cells = (region->GetEndMeasure() - region->GetStartMeasure() + 1) *
                (region->GetEndSlot() - region->GetStartSlot() + 1);
    FCBrowserNoteEntries browser;
    // This selection comes on top of the layer mask, which TakesPart tests for each entry.
    browser.SetLayerSelection(FCNoteEntryCell::ShownLayers);
    // A count short of all cells gives false even if earlier entries changed. The browse has to
    // stand on the left, because GetChanged has its answer only after it.
    return browser.ForEachCell(handler, region) == cells && handler->GetChanged();
}
