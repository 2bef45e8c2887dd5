/*
 * Deals the chords of one staff out over the staves next to it, one line or one pair of lines per
 * staff. Prepare surveys the source, works out the staves needed and checks that they exist, and
 * leaves its results in the handler's fields, which Split reads, so Split must follow a successful
 * Prepare. Split first pastes the complete music onto each destination staff and only then thins
 * every staff to its own lines. A thinned staff is then simplified if asked for and cleared of
 * what its new rests should not carry. Entries to be dropped get duration 0 first and are erased
 * in one step, so positions hold still while a layer is walked.
 */
#include "tasks/staves/staffsplit.h"

#include <memory>

#include "model/browsers.h"
#include "model/entrylayers.h"
#include "model/measures.h"
#include "model/region.h"
#include "model/staves.h"
#include "tasks/layers/restformatter.h"
#include "tasks/staves/splitcleanup.h"
#include "tasks/staves/stavesfromlayers.h"
#include "ui/messageboxes.h"

namespace {

// The only AskYesNo result that lets the split go on; any other value counts as a refusal.
constexpr std::int32_t AnsweredYes = 2;

// Adding ties has no failure case, so the answer is only whether the layer now needs saving.
Outcome TiedIf(bool tied) { return tied ? Outcome::Changed : Outcome::Unchanged; }

// The order of the notes does not matter, since each is looked up by pitch; the equal count keeps
// a chord from matching a larger one that contains it.
bool HasSamePitches(const FCNoteEntry* a, const FCNoteEntry* b) {
    if (a->GetCount() != b->GetCount()) return false;
    for (int index = 0; index < a->GetCount(); ++index) {
        if (b->FindSamePitchNote(a->GetItemAt(index)) == nullptr) return false;
    }
    return true;
}

bool EveryNoteTied(const FCNoteEntry* entry) {
    for (int index = 0; index < entry->GetCount(); ++index) {
        if (!entry->GetItemAt(index)->GetTie()) return false;
    }
    // An entry without notes has nothing tied on, so it must not pass merely because the loop
    // found no untied note.
    return entry->GetCount() > 0;
}

// Chains of absorbed entries collapse into their first entry that still has a duration.
FCNoteEntry* FirstWithDuration(FCNoteEntry* entry) {
    while (entry != nullptr && entry->GetDuration() == 0) entry = entry->GetPrevious();
    return entry;
}

// Only a sum that one note value writes is absorbed: a quarter and a sixteenth stay two notes.
// The absorbing notes take over the absorbed ones' ties, so a chain that goes on across the
// barline stays tied.
Outcome AbsorbInto(FCNoteEntry* a, FCNoteEntry* b) {
    // With three equal quarters, the second has already gone into the first when the third arrives
    // as b. The walk back from the emptied second finds the first, now a half, and the sum becomes
    // a dotted half.
    FCNoteEntry* target = FirstWithDuration(a);
    if (target == nullptr) return Outcome::Unchanged;
    std::int32_t total = target->GetDuration() + b->GetDuration();
    if (!FCRestFormatter::IsPlainOrDottedLength(total)) return Outcome::Unchanged;
    // The shapes must leave b before its duration becomes 0, because b is erased later. A failure
    // here leaves both durations as they were.
    if (!RehomeEntryShapes(b, target)) return Outcome::Failed;
    target->SetDuration(total);
    b->SetDuration(0);
    for (int index = 0; index < target->GetCount(); ++index) {
        FCNote* note = target->GetItemAt(index);
        FCNote* absorbed = b->FindSamePitchNote(note);
        // A note that b does not tie on loses its tie here; the old tie only led to b, which is
        // now part of the same note.
        if (absorbed != nullptr) note->SetTie(absorbed->GetTie());
    }
    target->MarkForUpdate();
    return Outcome::Changed;
}

// Ties the notes of a whose pitch b repeats; true when a tie was added.
bool TieSamePitches(FCNoteEntry* a, const FCNoteEntry* b) {
    bool tied = false;
    for (int index = 0; index < a->GetCount(); ++index) {
        FCNote* note = a->GetItemAt(index);
        // Notes already tied are passed over, so the result is true only when something really
        // changed and a save is worthwhile.
        if (note->GetTie() || b->FindSamePitchNote(note) == nullptr) continue;
        note->SetTie(true);
        tied = true;
    }
    return tied;
}

bool HasNoteEntry(const FCNoteEntryCell& cell) {
    for (int position = 0; position < cell.GetCount(); ++position) {
        if (cell.GetItemAt(position)->IsNote()) return true;
    }
    return false;
}

// A measure of rests only is left empty, as the host writes a whole-measure rest. Slurs still
// on those rests had no note to move to, so they go with them.
bool EmptyRestOnlyMeasures(const FCMusicRegion& region) {
    int staffID = region.CalcStaffInSlot(region.GetStartSlot());
    for (int measure = region.GetStartMeasure(); measure <= region.GetEndMeasure(); ++measure) {
        FCNoteEntryCell cell(measure, staffID);
        if (!cell.Load()) return false;
        // Cells that are already empty are skipped as well, so they are not saved for nothing.
        if (cell.GetCount() == 0 || HasNoteEntry(cell)) continue;
        for (int position = 0; position < cell.GetCount(); ++position) {
            FCNoteEntry* rest = cell.GetItemAt(position);
            if (!RehomeEntryShapes(rest, nullptr)) return false;
            rest->SetDuration(0);
        }
        if (!cell.EraseZeroDurationEntries() || !cell.Save()) return false;
    }
    return true;
}

// Pastes the copied music onto one staff, whose measures keep the staff's own first clef
// where their clef is not fixed.
bool PasteOntoStaff(FCMusicRegion* clip, int staffID) {
    // The clip region serves as both the source of the copied music and the place to paste it. Its
    // slots are moved to the target staff on each call, so they no longer point at the source
    // afterwards.
    std::int16_t slot = clip->CalcSlotOfStaff(static_cast<std::int16_t>(staffID));
    clip->SetStartSlot(slot);
    clip->SetEndSlot(slot);
    FCStaff staff;
    if (!staff.Load(static_cast<std::uint16_t>(staffID))) return false;
    if (!clip->PasteMusic()) return false;
    FCCellFrameHolds holds;
    // The frame holds are read after the paste, so that the clefs corrected here are those of the
    // measures as pasted.
    holds.LoadAllInRegion(clip);
    for (int index = 0; index < holds.GetCount(); ++index) {
        FCCellFrameHold* hold = holds.GetItemAt(index);
        if (hold->IsClefFixed()) continue;
        hold->SetClef(staff.GetFirstClef());
        if (!hold->Save()) return false;
    }
    return true;
}

}  // namespace

// ---- FCSplitNoteEntryProcessingHandler ----

bool FCSplitNoteEntryProcessingHandler::Iterate(__FCBase* item) {
    // Rests are passed over for both kinds of work, so they neither count as chords of zero notes
    // in the survey nor get touched by the thinning. False comes back only from a survey that has
    // failed.
    auto* entry = static_cast<FCNoteEntry*>(item);
    if (!entry->IsNote()) return true;
    if (work_ == Survey) return SurveyEntry(entry);
    ThinEntry(entry);
    return true;
}

// The minimums start at 1000 and stay there when nothing qualifies: a selection of single notes
// only leaves the fewest chord notes at 1000. Single notes still count towards the most and fewest
// notes and make the counts uneven.
bool FCSplitNoteEntryProcessingHandler::SurveyEntry(FCNoteEntry* entry) {
    int count = entry->GetCount();
    mostNotes_ = std::max(mostNotes_, count);
    fewestNotes_ = std::min(fewestNotes_, count);
    if (count >= 2) fewestChordNotes_ = std::min(fewestChordNotes_, count);
    if (count % 2 != 0) evenCounts_ = false;
    if (entry->GetFrame() != nullptr && entry->GetFrame()->layerIndex != 0) {
        return Fail(
            "There are entries in other layers than layer 1. Remove these notes before "
            "explode the music.",
            "Layered Notes");
    }
    if (entry->GetFlagBit(FCNoteEntry::Voice2Bit)) {
        return Fail(
            "There are note entries using Voice 2. Correct/remove these notes before "
            "explode the music.",
            "Voice 2 notes");
    }
    return true;
}

// Returns false so that a check can pass its result straight out of Iterate; the flag is what
// Prepare looks at once the browsing has ended.
bool FCSplitNoteEntryProcessingHandler::Fail(const char* text, const char* caption) {
    errorText_.SetCString(text);
    errorCaption_.SetCString(caption);
    failed_ = true;
    return false;
}

// Lines count from the top of the chord by pitch: the notes of an entry are in no particular
// order once merges and added lines have been at work.
void FCSplitNoteEntryProcessingHandler::ThinEntry(FCNoteEntry* entry) {
    if (entry->GetCount() == 1 && singleNotesStay_) return;
    int line = 0;
    for (FCNote* note = entry->FindNextLowerNote(nullptr); note != nullptr;
         note = entry->FindNextLowerNote(note), ++line) {
        bool kept = line == keepLineA_ || (keepLineB_ >= 0 && line == keepLineB_);
        note->MarkForDeletion(!kept);
    }
    entry->RemoveMarkedNotes();
    entry->MarkForUpdate();
}

// ---- FCSplitStavesHandler ----

bool FCSplitStavesHandler::Refuse(const char* text, const char* caption) {
    errorText_.SetCString(text);
    errorCaption_.SetCString(caption);
    return false;
}

bool FCSplitStavesHandler::Prepare(const FCMusicRegion& region, bool ask, FCUI* ui) {
    // Cleared first, so that texts from an earlier run cannot be taken for the reason of this one,
    // above all when the user answers No.
    errorText_.Clear();
    errorCaption_.Clear();
    FCSplitNoteEntryProcessingHandler survey(FCSplitNoteEntryProcessingHandler::Survey, 0, -1);
    FCBrowserNoteEntries browser;
    // All layers are browsed so that the survey can find music outside layer 1 and refuse it.
    browser.SetLayerSelection(FCNoteEntryCell::AllLayers);
    browser.ForEachCell(&survey, &region);
    if (survey.HasFailed()) {
        errorText_ = *survey.GetErrorText();
        errorCaption_ = *survey.GetErrorCaption();
        return false;
    }
    // The order matters: the check of the staves needs the direction and the number of extra
    // staves that ComputeParameters sets.
    return ComputeParameters(survey, ask, ui) && CheckDestinationStaves(region, ask, ui);
}

bool FCSplitStavesHandler::ComputeParameters(const FCSplitNoteEntryProcessingHandler& survey,
                                             bool ask, FCUI* ui) {
    mostNotes_ = survey.GetMostNotes();
    // When single notes become unisons they do not count against the three-note minimum of the
    // split and wide pairs; only entries of two or more notes do.
    fewestNotes_ = singleNotesAsUnisons_ ? survey.GetFewestChordNotes() : survey.GetFewestNotes();
    evenCounts_ = survey.GetEvenCounts();
    // Without a note there is no line to deal out; the count of staves would be negative.
    if (mostNotes_ < 1) {
        return Refuse("There are no notes to split in the selected region.", "Nothing to split");
    }
    adjacentPairs_ = mode_ == 1;
    splitPairs_ = mode_ == 2;
    widePairs_ = mode_ == 3;
    pairMode_ = adjacentPairs_ || splitPairs_ || widePairs_;
    if ((splitPairs_ || widePairs_) && !(mostNotes_ <= 4 && fewestNotes_ >= 3)) {
        return Refuse(
            "The modes that splits voices require chords with either 3 or 4 notes in "
            "each chord.\n\nIn the selected region, there are smaller/larger chords "
            "than 3 or 4 notes.",
            "Too few/many notes");
    }
    // Uneven chords are a question and not a refusal, since a staff can do with one line of a
    // pair. Without ask or a user interface the split goes on.
    if (pairMode_ && !evenCounts_ && ask && ui != nullptr &&
        ui->AskYesNo("The notes in the selected region do not (always) appear in pairs.\n\nDo "
                     "you want to continue anyway?",
                     "Full Pairs Safety Question") != AnsweredYes) {
        return false;
    }
    downwards_ = direction_ == 0 || direction_ == 2;
    keepOriginal_ = direction_ == 2 || direction_ == 3;
    // The source staff takes one share itself. Four-note chords need 3 more staves line by line
    // and 1 in pairs; five-note chords in pairs need 2, the last staff getting a single line.
    // Keeping the original frees no staff for a share, so one more is needed.
    extraStaves_ = pairMode_ ? (mostNotes_ - 1) / 2 : mostNotes_ - 1;
    if (keepOriginal_) ++extraStaves_;
    return true;
}

bool FCSplitStavesHandler::CheckDestinationStaves(const FCMusicRegion& region, bool ask, FCUI* ui) {
    int start = region.GetStartSlot();
    // The farthest staff needed. From slot 3 with 3 extra staves, downwards reaches slot 6, while
    // upwards gives slot 0 and is refused.
    int last = downwards_ ? start + extraStaves_ : start - extraStaves_;
    if (last < 1 || region.CalcStaffInSlot(static_cast<std::int16_t>(last)) < 1) {
        errorText_.SetCString(
            "There are not enough extra staves to proceed with the music "
            "explode.\n\n");
        errorText_.AppendInteger(extraStaves_);
        errorText_.AppendCString(" staves ");
        errorText_.AppendCString(downwards_ ? "below" : "above");
        errorText_.AppendCString(" the current staff are required.");
        errorCaption_.SetCString("Not enough staves");
        return false;
    }
    for (int step = 1; step <= extraStaves_; ++step) {
        // Either way the slots run from top to bottom: from slot 5 with 3 extra staves, 6 to 8
        // downwards or 2 to 4 upwards.
        int slot = downwards_ ? start + step : start - extraStaves_ + step - 1;
        int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        for (int measure = region.GetStartMeasure(); measure <= region.GetEndMeasure(); ++measure) {
            FCNoteEntryCell cell(measure, staffID);
            cell.SetLayerSelection(FCNoteEntryCell::AllLayers);
            if (!cell.Load()) {
                return Refuse("The destination staves could not be read.", "Not enough staves");
            }
            if (cell.GetCount() == 0) continue;
            // The first cell with music settles the matter: one question covers all destination
            // staves, and without questions existing music is accepted.
            if (!ask || ui == nullptr) return true;
            return ui->AskYesNo(
                       "The destination staves contain music entries.\n\nDo you want "
                       "to continue anyway?",
                       "Overwrite Existing Music?") == AnsweredYes;
        }
    }
    return true;
}

bool FCSplitStavesHandler::Split(const FCMusicRegion& region) {
    int start = region.GetStartSlot();
    // From slot 5 with four-note chords, downwards copies to 6 to 8 and thins 5 to 8; upwards
    // copies to 2 to 4 and thins 2 to 5, the source getting the lowest line. With the original
    // kept, downwards copies to and thins 6 to 9, and slot 5 is left alone.
    int firstCopySlot = downwards_ ? start + 1 : start - extraStaves_;
    int firstLineSlot = downwards_ ? (keepOriginal_ ? start + 1 : start) : start - extraStaves_;
    if (extraStaves_ > 0 && !CopyToDestinations(region, firstCopySlot)) return false;

    int lineStaves = keepOriginal_ ? extraStaves_ : extraStaves_ + 1;
    int line = 0;
    for (int j = 0; j < lineStaves; ++j) {
        if (!ProcessLineStaff(region, firstLineSlot + j, line)) return false;
        // Adjacent pairs use up two lines per staff: 0 and 1, then 2 and 3. Split and wide pairs
        // move on by one, as SecondKeptLine supplies the partner from further down the chord.
        line += adjacentPairs_ ? 2 : 1;
    }
    return true;
}

// Nothing is thinned unless every destination received the music: a failed copy or paste
// would otherwise lose the lines that were meant to go there.
bool FCSplitStavesHandler::CopyToDestinations(const FCMusicRegion& region, int firstCopySlot) {
    FCMusicRegion remembered;
    remembered.SetCurrentSelection();
    FCMusicRegion clip = NarrowToStaff(region, region.CalcStaffInSlot(region.GetStartSlot()));
    if (!clip.CopyMusic()) return false;
    bool copied = true;
    for (int i = 0; i < extraStaves_ && copied; ++i) {
        int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(firstCopySlot + i));
        copied = PasteOntoStaff(&clip, staffID);
    }
    // The copied music is released even after a failed paste, and the user's selection is put back
    // in both cases; only then is the result given.
    bool released = clip.ReleaseMusic();
    if (remembered.IsInCurrentDocument()) remembered.MakeCurrentSelection();
    return copied && released;
}

bool FCSplitStavesHandler::ProcessLineStaff(const FCMusicRegion& region, int slot, int line) {
    FCMusicRegion staff =
        NarrowToStaff(region, region.CalcStaffInSlot(static_cast<std::int16_t>(slot)));
    int staffID = staff.CalcStaffInSlot(staff.GetStartSlot());
    FCSplitNoteEntryProcessingHandler thinning(FCSplitNoteEntryProcessingHandler::Thin, line,
                                               SecondKeptLine(line), singleNotesAsUnisons_);
    FCNoteEntryLayers layers(staffID, staff.GetStartMeasure(), staff.GetEndMeasure());
    if (!layers.LoadLayers()) return false;
    for (int index = 0; index < layers.GetCount(); ++index) {
        FCNoteEntryLayer* layer = layers.GetItemAt(index);
        if (layer->GetCount() == 0) continue;
        for (int position = 0; position < layer->GetCount(); ++position) {
            // Layers are loaded by whole measures, so a selection that starts or ends within a
            // measure leaves entries here that must keep all their notes.
            if (staff.IsEntryIncluded(layer->GetItemAt(position))) {
                thinning.Iterate(layer->GetItemAt(position));
            }
        }
        if (!layer->Save()) return false;
    }
    // The loaded layers are let go before the simplification loads the same music again, now
    // thinned.
    layers.ClearAll();

    if (simplification_ != 0) {
        FCNoteEntryLayer layer(0, staffID, staff.GetStartMeasure(), staff.GetEndMeasure());
        if (layer.Load() && !SimplifyLayer(&layer)) return false;
    }
    // Slur ends look for a note to move to before measures of rests only are emptied, since
    // emptying drops whatever is still attached. The rests are tidied last, when it is settled
    // which of them remain.
    if (!MoveSlurEndsOffRests(staff) || !RemoveRestArticulations(staff) ||
        !EmptyRestOnlyMeasures(staff)) {
        return false;
    }
    FCRestFormatter formatter(true);
    formatter.SimplifyRegionRests(&staff);
    return true;
}

int FCSplitStavesHandler::SecondKeptLine(int line) const {
    if (adjacentPairs_) return line + 1;
    if (splitPairs_) return line + 2;
    if (widePairs_) return line == 0 ? 3 : (line == 1 ? 2 : -1);
    return -1;
}

bool FCSplitStavesHandler::SimplifyLayer(FCNoteEntryLayer* layer) const {
    // A single entry of more than two notes turns simplifications 1 to 3 off for the whole layer;
    // tying alone still works.
    bool fewNotes = true;
    for (int position = 0; position < layer->GetCount(); ++position) {
        if (layer->GetItemAt(position)->GetCount() > 2) fewNotes = false;
    }
    bool changed = false;
    // Each entry is b once and then a, even when it was just absorbed, so a long chain collapses
    // in one pass from left to right.
    for (int position = 0; position + 1 < layer->GetCount(); ++position) {
        switch (
            SimplifyPair(layer->GetItemAt(position), layer->GetItemAt(position + 1), fewNotes)) {
            case Outcome::Failed:
                return false;
            case Outcome::Changed:
                changed = true;
                break;
            case Outcome::Unchanged:
                break;
        }
    }
    if (!changed) return true;
    return layer->EraseZeroDurationEntries() && layer->Save();
}

// Absorbing asks for the same pitches on both sides: one shared note among others is no reason
// to give up the notes b has of its own.
Outcome FCSplitStavesHandler::SimplifyPair(FCNoteEntry* a, FCNoteEntry* b, bool fewNotes) const {
    if (!a->IsNote() || !b->IsNote() || a->IsGrace() || b->IsGrace()) return Outcome::Unchanged;
    bool sameMeasure = b->GetMeasure() == a->GetMeasure();
    // A measure without entries between the two breaks the connection.
    if (!sameMeasure && b->GetMeasure() != a->GetMeasure() + 1) return Outcome::Unchanged;
    if (simplification_ <= 3) {
        if (!fewNotes || a->IsInTuplet() || b->IsInTuplet()) return Outcome::Unchanged;
        // Only simplification 2 looks across the barline among the first three, and there it ties,
        // because one note cannot span two measures.
        if (simplification_ != 2 && !sameMeasure) return Outcome::Unchanged;
    }
    bool samePitches = HasSamePitches(a, b);
    switch (simplification_) {
        case 1:
            // An absorbed entry keeps its own ties, so testing a here still tells whether the
            // music was tied on to b, whatever has been merged before.
            return EveryNoteTied(a) && samePitches ? AbsorbInto(a, b) : Outcome::Unchanged;
        case 2:
            if (sameMeasure) return samePitches ? AbsorbInto(a, b) : Outcome::Unchanged;
            // The tie has to go on the entry that survives: if the last quarter of a measure was
            // absorbed into a half, the half is tied to the next measure and not the quarter about
            // to be erased. One shared pitch is enough here.
            return TiedIf(FirstWithDuration(a) != nullptr &&
                          TieSamePitches(FirstWithDuration(a), b));
        case 3:
            return samePitches ? AbsorbInto(a, b) : Outcome::Unchanged;
        case 4:
            return TiedIf(TieSamePitches(a, b));
        default:
            return Outcome::Unchanged;
    }
}
