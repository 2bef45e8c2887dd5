// Copying the detail records of one entry onto another. Records are keyed by entry number,
// so both entries must have records in the host; the copies are new records of the
// destination, and nothing the destination already has is removed.
#include <memory>

#include "model/entrydetails.h"
#include "model/noteentry.h"
#include "model/smartshapes.h"
#include "model/staves.h"

namespace {

bool HasHostRecord(const FCNoteEntry* entry) {
    return entry != nullptr && entry->GetEntryNumber() != 0;
}

// Loads the source's records of one kind and saves them as new records of the destination.
template <typename Collection>
bool CopyRecordsOfKind(FCNoteEntry* source, FCNoteEntry* destination) {
    Collection records;
    records.SetNoteEntry(source);
    if (records.LoadAll() == 0) return true;
    records.SetNoteEntry(destination);
    return records.SaveAll();
}

bool CopyEntryAlteration(FCNoteEntry* source, FCNoteEntry* destination) {
    FCEntryAlterMod alteration;
    if (!alteration.Load(source->GetEntryNumber(), 0)) return true;
    alteration.SetNoteEntry(destination);
    return alteration.SaveNew();
}

// Note details name their note by ID, and the IDs of two entries correspond only when both
// hold the same notes.
bool NotesCorrespond(const FCNoteEntry* source, const FCNoteEntry* destination) {
    return source->IsNote() && source->GetCount() == destination->GetCount();
}

template <typename Detail>
bool DeleteRecordsOfKind(std::uint32_t entryNumber, std::uint32_t tag = 0) {
    Detail probe;
    if (tag != 0) probe.SetCustomTag(tag);
    return probe.DeleteAllOfEntry(entryNumber);
}

bool DeleteShapesAttachedTo(FCNoteEntry* entry) {
    FCSmartShapeEntryMarks marks;
    marks.SetNoteEntry(entry);
    marks.LoadAll();
    for (int index = 0; index < marks.GetCount(); ++index) {
        FCSmartShape shape;
        if (!shape.Load(marks.GetItemAt(index)->GetShapeNumber()) || !shape.IsEntryAttached()) {
            continue;
        }
        if (!shape.DeleteWithIndex()) return false;
    }
    return true;
}

bool IsOnPercussionStaff(const FCNoteEntry* entry) {
    FCCurrentStaffSpec staffSpec;
    return staffSpec.LoadForEntry(entry) && staffSpec.IsPercussion();
}

}  // namespace

bool FCNoteEntry::CopyDetailsFrom(FCNoteEntry* source) {
    if (!HasHostRecord(this) || !HasHostRecord(source)) return true;
    if (!CopyRecordsOfKind<FCArticulations>(source, this) ||
        !CopyRecordsOfKind<FCLyricSyllables>(source, this) || !CopyEntryAlteration(source, this)) {
        return false;
    }
    if (!NotesCorrespond(source, this)) return true;
    return CopyRecordsOfKind<FCNoteheadMods>(source, this) &&
           CopyRecordsOfKind<FCAccidentalMods>(source, this) &&
           CopyRecordsOfKind<FCPerformanceMods>(source, this) &&
           CopyRecordsOfKind<FCStartTieMods>(source, this) &&
           CopyRecordsOfKind<FCEndTieMods>(source, this);
}

bool FCNoteEntry::CopyPercussionModsFrom(FCNoteEntry* source) {
    if (!HasHostRecord(this) || !HasHostRecord(source)) return true;
    if (source->GetCount() != GetCount()) return true;
    if (!IsOnPercussionStaff(source) || !IsOnPercussionStaff(this)) return true;
    return CopyRecordsOfKind<FCPercussionNoteMods>(source, this);
}

// Shapes first: they are found through the entry marks.
bool FCNoteEntry::DeleteAttachments() {
    std::uint32_t number = GetEntryNumber();
    if (number == 0) return true;
    return DeleteShapesAttachedTo(this) && DeleteRecordsOfKind<FCSmartShapeEntryMark>(number) &&
           DeleteRecordsOfKind<FCTuplet>(number) && DeleteRecordsOfKind<FCArticulation>(number) &&
           DeleteRecordsOfKind<FCLyricSyllable>(number) &&
           DeleteRecordsOfKind<FCEntryAlterMod>(number) && DeleteRecordsOfKind<FCBeamMod>(number) &&
           DeleteRecordsOfKind<FCBrokenBeamMod>(number) &&
           DeleteRecordsOfKind<FCSecondaryBeamBreakMod>(number) &&
           DeleteRecordsOfKind<FCStemMod>(number, 0x65645354) &&
           DeleteRecordsOfKind<FCStemMod>(number, 0x65645374) &&
           DeleteRecordsOfKind<FCCustomStemMod>(number, 0x65645355) &&
           DeleteRecordsOfKind<FCCustomStemMod>(number, 0x6564736C) &&
           DeleteRecordsOfKind<FCDotMod>(number) &&
           DeleteRecordsOfKind<FCTieMod>(number, 0x45035473) &&
           DeleteRecordsOfKind<FCTieMod>(number, 0x45035465) &&
           DeleteRecordsOfKind<FCAccidentalMod>(number) &&
           DeleteRecordsOfKind<FCNoteheadMod>(number) &&
           DeleteRecordsOfKind<FCPercussionNoteMod>(number) &&
           DeleteRecordsOfKind<FCPerformanceMod>(number);
}

std::optional<int> FCNoteEntry::MergeArticulationsFrom(FCNoteEntry* source) {
    if (!HasHostRecord(this) || source == nullptr) return 0;
    FCArticulations own;
    own.SetNoteEntry(this);
    own.LoadAll();
    auto* attached = dynamic_cast<FCArticulations*>(source->GetAttachment());
    FCArticulations loaded;
    if (attached == nullptr) {
        loaded.SetNoteEntry(source);
        loaded.LoadAll();
    }
    FCArticulations* sourceArticulations = attached != nullptr ? attached : &loaded;
    // Readers walk increments 0, 1, 2 ... and stop at the first missing one, so the merged
    // records follow this entry's own without a gap, whatever the source skipped.
    int added = 0;
    for (int index = 0; index < sourceArticulations->GetCount(); ++index) {
        FCArticulation* candidate = sourceArticulations->GetItemAt(index);
        if (own.HasDefinition(candidate->GetDefinitionNumber())) continue;
        auto merged = std::make_unique<FCArticulation>();
        merged->CopyData(candidate);
        auto inci = static_cast<std::uint16_t>(own.GetCount());
        if (!merged->SaveNewAt(this, inci)) return std::nullopt;
        own.Add(merged.release());
        ++added;
    }
    if (added > 0) SetFlagBit(ArticulationBit, true);
    return added;
}
