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

bool CopyEntryAlteration(FCNoteEntry* source, const EntryMarkers& carried,
                         FCNoteEntry* destination) {
    if (!FCEntryAlterMod::Markers.AreAllIn(carried)) return true;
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

// Erasing must reach hidden records too: any marker of a kind counts, and a rest that may hide
// records counts as carrying the markers MakeRest cleared.
EntryMarkers MarkersToErase(const FCNoteEntry* entry) {
    EntryMarkers carried = EntryMarkers::CarriedBy(entry);
    if (entry->IsRest() && entry->MayHideClearedDetails()) {
        carried.flags |= FCNoteEntry::RestClearedDetailMask;
    }
    return carried;
}

template <typename Detail>
bool DeleteRecordsOfKind(std::uint32_t entryNumber, const EntryMarkers& carried,
                         std::uint32_t tag = 0) {
    if (!Detail::Markers.AnyIn(carried)) return true;
    Detail probe;
    if (tag != 0) probe.SetCustomTag(tag);
    return probe.DeleteAllOfEntry(entryNumber);
}

bool DeleteShapesAttachedTo(FCNoteEntry* entry, const EntryMarkers& carried) {
    if (!FCSmartShapeEntryMark::Markers.AnyIn(carried)) return true;
    return ForEachShapeAttachedTo(entry,
                                  [](FCSmartShape& shape) { return shape.DeleteWithIndex(); });
}

bool IsOnPercussionStaff(const FCNoteEntry* entry) {
    FCCurrentStaffSpec staffSpec;
    return staffSpec.LoadForEntry(entry) && staffSpec.IsPercussion();
}

}  // namespace

// The source's markers are read once for all the kinds; the copies mark this entry only.
bool FCNoteEntry::CopyDetailsFrom(FCNoteEntry* source) {
    if (!HasHostRecord(this) || !HasHostRecord(source)) return true;
    EntryMarkers carried = EntryMarkers::CarriedBy(source);
    if (!CopyRecordsOfKind<FCArticulations>(source, carried, this) ||
        !CopyRecordsOfKind<FCLyricSyllables>(source, carried, this) ||
        !CopyEntryAlteration(source, carried, this)) {
        return false;
    }
    if (!NotesCorrespond(source, this)) return true;
    return CopyRecordsOfKind<FCNoteheadMods>(source, carried, this) &&
           CopyRecordsOfKind<FCAccidentalMods>(source, carried, this) &&
           CopyRecordsOfKind<FCPerformanceMods>(source, carried, this) &&
           CopyRecordsOfKind<FCStartTieMods>(source, carried, this) &&
           CopyRecordsOfKind<FCEndTieMods>(source, carried, this);
}

bool FCNoteEntry::CopyPercussionModsFrom(FCNoteEntry* source) {
    if (!HasHostRecord(this) || !HasHostRecord(source)) return true;
    if (source->GetCount() != GetCount()) return true;
    // The markers first: they spare loading two staff specifications per entry.
    EntryMarkers carried = EntryMarkers::CarriedBy(source);
    if (!FCPercussionNoteMod::Markers.AreAllIn(carried)) return true;
    if (!IsOnPercussionStaff(source) || !IsOnPercussionStaff(this)) return true;
    return CopyRecordsOfKind<FCPercussionNoteMods>(source, carried, this);
}

// Shapes first: they are found through the entry marks.
bool FCNoteEntry::DeleteAttachments() {
    std::uint32_t number = GetEntryNumber();
    if (number == 0) return true;
    EntryMarkers carried = MarkersToErase(this);
    return DeleteShapesAttachedTo(this, carried) &&
           DeleteRecordsOfKind<FCSmartShapeEntryMark>(number, carried) &&
           DeleteRecordsOfKind<FCTuplet>(number, carried) &&
           DeleteRecordsOfKind<FCArticulation>(number, carried) &&
           DeleteRecordsOfKind<FCLyricSyllable>(number, carried) &&
           DeleteRecordsOfKind<FCEntryAlterMod>(number, carried) &&
           DeleteRecordsOfKind<FCBeamMod>(number, carried) &&
           DeleteRecordsOfKind<FCBrokenBeamMod>(number, carried) &&
           DeleteRecordsOfKind<FCSecondaryBeamBreakMod>(number, carried) &&
           DeleteRecordsOfKind<FCStemMod>(number, carried, FCStemMod::RecordTags[0]) &&
           DeleteRecordsOfKind<FCStemMod>(number, carried, FCStemMod::RecordTags[1]) &&
           DeleteRecordsOfKind<FCCustomStemMod>(number, carried, FCCustomStemMod::RecordTags[0]) &&
           DeleteRecordsOfKind<FCCustomStemMod>(number, carried, FCCustomStemMod::RecordTags[1]) &&
           DeleteRecordsOfKind<FCDotMod>(number, carried) &&
           DeleteRecordsOfKind<FCTieMod>(number, carried, 0x45035473) &&
           DeleteRecordsOfKind<FCTieMod>(number, carried, 0x45035465) &&
           DeleteRecordsOfKind<FCAccidentalMod>(number, carried) &&
           DeleteRecordsOfKind<FCNoteheadMod>(number, carried) &&
           DeleteRecordsOfKind<FCPercussionNoteMod>(number, carried) &&
           DeleteRecordsOfKind<FCPerformanceMod>(number, carried);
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
