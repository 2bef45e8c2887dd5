#include "tasks/layers/layertoolkit.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "model/entrylayers.h"
#include "model/metrics.h"
#include "model/region.h"
#include "model/smartshapes.h"
#include "shell/hostinterface.h"
#include "tasks/layers/layerexpressions.h"

namespace {

bool HoldSameEntries(const FCNoteEntryLayer* source, const FCNoteEntryLayer* copy) {
    return source != nullptr && copy != nullptr && source->GetCount() > 0 &&
           source->GetCount() == copy->GetCount();
}

int PositionInLayer(const FCNoteEntryLayer* layer, const FCNoteEntry* entry) {
    for (int position = 0; position < layer->GetCount(); ++position) {
        if (layer->GetItemAt(position) == entry) return position;
    }
    return -1;
}

bool IsLayerShown(int layer) { return fx::GetShowLayer(static_cast<std::int16_t>(layer - 1)) != 0; }

bool ClearLayer(FCNoteEntryLayer* layer) {
    return layer->GetCount() == 0 || layer->EraseAllEntries();
}

// For a source loaded without entry objects.
bool ClearRecords(FCNoteEntryLayer* layer) {
    return layer->CountRecords() == 0 || layer->EraseAllRecords();
}

// Loads the source entry's record of one kind, if it shows one, into the buffer, aimed at the
// target entry.
template <typename Mod>
void CollectMod(__FCCollection& buffer, FCNoteEntry* source, const EntryMarkers& carried,
                FCNoteEntry* target, std::uint32_t tag) {
    if (!Mod::Markers.AreAllIn(carried)) return;
    auto mod = std::make_unique<Mod>();
    mod->SetCustomTag(tag);
    if (!mod->Load(source->GetEntryNumber(), 0)) return;
    mod->SetNoteEntry(target);
    buffer.Add(mod.release());
}

bool SaveBufferedMods(const __FCCollection& buffer) {
    for (int index = 0; index < buffer.GetCount(); ++index) {
        auto* mod = static_cast<__FCEntryDetail*>(buffer.GetItemAt(index));
        FCNoteEntry* target = mod->GetNoteEntry();
        if (target == nullptr) continue;
        mod->SetNoteEntry(target);
        if (!mod->SaveNew()) return false;
    }
    return true;
}

bool SaveBufferedCollections(const __FCCollection& buffer) {
    for (int index = 0; index < buffer.GetCount(); ++index) {
        auto* mods = static_cast<FCSecondaryBeamMods*>(buffer.GetItemAt(index));
        if (mods->GetNoteEntry() != nullptr && !mods->SaveAll()) return false;
    }
    return true;
}

// The flags words of each entry, which are all that the steps after a saved copy change in it.
std::vector<EntryMarkers> FlagWordsOf(const FCNoteEntryLayer* layer) {
    std::vector<EntryMarkers> words;
    words.reserve(static_cast<std::size_t>(layer->GetCount()));
    for (int position = 0; position < layer->GetCount(); ++position) {
        words.push_back(EntryMarkers::CarriedBy(layer->GetItemAt(position)));
    }
    return words;
}

bool IsMarkedSince(const FCNoteEntryLayer* copy, const std::vector<EntryMarkers>& before) {
    for (int position = 0; position < copy->GetCount(); ++position) {
        if (EntryMarkers::CarriedBy(copy->GetItemAt(position)) !=
            before[static_cast<std::size_t>(position)]) {
            return true;
        }
    }
    return false;
}

// A step that marked no entry of the saved copy left nothing for its frames to take.
bool SaveIfMarked(FCNoteEntryLayer* copy, const std::vector<EntryMarkers>& before) {
    return !IsMarkedSince(copy, before) || copy->Save();
}

bool CarriesShapeMarks(const FCNoteEntryLayer* layer) {
    for (int position = 0; position < layer->GetCount(); ++position) {
        if (FCSmartShapeEntryMark::Markers.AreAllOn(layer->GetItemAt(position))) return true;
    }
    return false;
}

bool CopyShapeOnto(FCSmartShape* shape, FCNoteEntry* leftCopy, FCNoteEntry* rightCopy) {
    for (auto [segment, entry] : {std::pair{shape->GetLeftSegment(), leftCopy},
                                  std::pair{shape->GetRightSegment(), rightCopy}}) {
        segment->SetStaff(static_cast<std::uint16_t>(entry->GetStaff()));
        segment->SetMeasure(entry->GetMeasure());
    }
    return shape->SaveNewAttached(leftCopy, rightCopy);
}

// Each shape is copied once, from the entry at its left end, and only when its right end is an
// entry of the source too.
bool CopyShapesWithin(FCNoteEntryLayer* source, FCNoteEntryLayer* copy) {
    std::vector<EntryMarkers> before = FlagWordsOf(copy);
    std::set<std::uint16_t> copiedShapes;
    for (int position = 0; position < source->GetCount(); ++position) {
        FCNoteEntry* original = source->GetItemAt(position);
        if (!FCSmartShapeEntryMark::Markers.AreAllOn(original)) continue;
        bool copied = ForEachShapeAttachedTo(original, [&](FCSmartShape& shape) {
            std::uint16_t shapeNumber = shape.GetItemNo();
            FCNoteEntry* left = source->FindEntryByNumber(shape.GetLeftSegment()->GetEntryNumber());
            FCNoteEntry* right =
                source->FindEntryByNumber(shape.GetRightSegment()->GetEntryNumber());
            if (left != original || right == nullptr || copiedShapes.contains(shapeNumber)) {
                return true;
            }
            copiedShapes.insert(shapeNumber);
            return CopyShapeOnto(&shape, copy->GetItemAt(position),
                                 copy->GetItemAt(PositionInLayer(source, right)));
        });
        if (!copied) return false;
    }
    return SaveIfMarked(copy, before);
}

// A shape with both ends in the source was copied with it; any other shape at a source entry
// reaches out of the layer, and only its end at that entry moves.
bool MoveShapeEndsOut(FCNoteEntryLayer* source, FCNoteEntryLayer* copy) {
    std::vector<EntryMarkers> before = FlagWordsOf(copy);
    for (int position = 0; position < source->GetCount(); ++position) {
        FCNoteEntry* original = source->GetItemAt(position);
        if (!FCSmartShapeEntryMark::Markers.AreAllOn(original)) continue;
        bool moved = ForEachShapeAttachedTo(original, [&](FCSmartShape& shape) {
            bool leftInSource =
                source->FindEntryByNumber(shape.GetLeftSegment()->GetEntryNumber()) != nullptr;
            bool rightInSource =
                source->FindEntryByNumber(shape.GetRightSegment()->GetEntryNumber()) != nullptr;
            return (leftInSource && rightInSource) ||
                   shape.MoveEnd(original, copy->GetItemAt(position));
        });
        if (!moved) return false;
    }
    return SaveIfMarked(copy, before);
}

// Both shape steps look for the source's shape marks, which neither of them changes, so the
// source is searched for them once.
bool FollowShapes(FCNoteEntryLayer* source, FCNoteEntryLayer* copy, bool isMove) {
    if (!CarriesShapeMarks(source)) return true;
    return CopyShapesWithin(source, copy) && (!isMove || MoveShapeEndsOut(source, copy));
}

}  // namespace

struct FCLayerToolkit::SlotCopy {
    LayerCopy copy;
    int sourceStaffID;
    int destinationStaffID;
    const ExpressionMeasures& expressionMeasures;
};

bool FCLayerToolkit::CopyLayer(const FCMusicRegion& region, const LayerCopy& copy) {
    return CopyRegion(region, copy) == Outcome::Changed;
}

bool FCLayerToolkit::MoveNonConflictingMeasures(const FCMusicRegion& region, int sourceLayer,
                                                int destinationLayer) {
    const LayerCopy move{
        .sourceLayer = sourceLayer, .destinationLayer = destinationLayer, .isMove = true};
    bool changed = false;
    for (int measure = region.GetStartMeasure(); measure <= region.GetEndMeasure(); ++measure) {
        FCMusicRegion single = region;
        single.SetStartMeasure(static_cast<std::int16_t>(measure));
        single.SetEndMeasure(static_cast<std::int16_t>(measure));
        if (!Absorb(CopyRegion(single, move), changed)) return false;
    }
    return changed;
}

Outcome FCLayerToolkit::CopyRegion(const FCMusicRegion& region, const LayerCopy& copy) {
    const ExpressionMeasures expressionMeasures(region);
    bool changed = false;
    for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
        int sourceStaffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (sourceStaffID < 1) continue;
        int targetStaffID = copy.destinationStaffID != 0 ? copy.destinationStaffID : sourceStaffID;
        if (targetStaffID == sourceStaffID && copy.sourceLayer == copy.destinationLayer) continue;
        SlotCopy slotCopy{copy, sourceStaffID, targetStaffID, expressionMeasures};
        if (!Absorb(CopySlot(region, slotCopy), changed)) {
            return Outcome::Failed;
        }
    }
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

// The copy is made before anything is cleared: a staff whose copy would not hold every source
// entry (a destination frame that is read-only or does not load) keeps both layers as they
// were. A hidden layer on either side is left alone: its music is not loaded, so copying from
// it would only empty the destination, and copying onto it would wipe what nobody sees. Short
// of a read-only frame, a copy that does not hold every entry is the host's refusal, which is
// why a bare copy into an empty destination without one need not stand whole before it is
// saved.
Outcome FCLayerToolkit::CopySlot(const FCMusicRegion& region, const SlotCopy& slot) {
    const LayerCopy& options = slot.copy;
    if (!IsLayerShown(options.sourceLayer) || !IsLayerShown(options.destinationLayer)) {
        return Outcome::Unchanged;
    }
    int first = region.GetStartMeasure();
    int last = region.GetEndMeasure();
    FCNoteEntryLayer source(options.sourceLayer - 1, slot.sourceStaffID, first, last);
    FCNoteEntryLayer destination(options.destinationLayer - 1, slot.destinationStaffID, first,
                                 last);
    source.SetCopyFromFrames(true);
    if (!source.LoadFrames() || !destination.Load()) return Outcome::Unchanged;
    if (!options.overwrite && destination.GetCount() > 0) return Outcome::Unchanged;

    // An empty destination has nothing left to clear, so the copy may take its frames instead
    // of loading them again. A source whose entries carry nothing for the copy to take along
    // needs only its records copied, and no entry objects at all.
    bool readOnly = destination.HasReadOnlyFrame();
    bool bare = !source.CarriesDroppedMarkers();
    if (bare && !readOnly && destination.GetCount() == 0) {
        return SaveBareCopyByMeasure(slot, &source, &destination);
    }
    if (!bare) source.BuildEntriesOfFrames();
    std::unique_ptr<FCNoteEntryLayer> copy(MakeCopy(&source, &destination, slot, bare));
    if (!copy) return Outcome::Unchanged;
    if (copy->CountRecords() != source.CountRecords()) {
        return readOnly ? Outcome::Unchanged : Outcome::Failed;
    }

    // The copy replaces the destination's entries when it is saved; what is attached to them
    // goes first.
    if (!destination.DeleteEntryAttachments() ||
        DeleteLayerExpressions(slot.expressionMeasures, slot.destinationStaffID,
                               options.destinationLayer) == Outcome::Failed) {
        return Outcome::Failed;
    }
    // Nothing reads the destination again; its entries go while they are at hand.
    destination.FreeFrames();
    if (bare) return SaveBareCopy(slot, &source, std::move(copy));
    CollectBeamStemMods(&source, copy.get());
    if (!copy->Save()) {
        ClearBuffers();
        return Outcome::Failed;
    }
    return CopyAttachments(slot, &source, copy.get());
}

FCNoteEntryLayer* FCLayerToolkit::MakeCopy(FCNoteEntryLayer* source, FCNoteEntryLayer* destination,
                                           const SlotCopy& slot, bool bare) {
    int layerIndex = slot.copy.destinationLayer - 1;
    int first = source->GetStartMeasure();
    if (destination->GetCount() == 0) {
        return bare ? source->CreateBareCopyInto(destination) : source->CreateCopyInto(destination);
    }
    return bare ? source->CreateBareCopyAt(layerIndex, slot.destinationStaffID, first)
                : source->CreateCopyAt(layerIndex, slot.destinationStaffID, first);
}

// Nothing follows a bare copy but the expressions, so it goes as soon as it is saved, before the
// source is cleared.
Outcome FCLayerToolkit::SaveBareCopy(const SlotCopy& slot, FCNoteEntryLayer* source,
                                     std::unique_ptr<FCNoteEntryLayer> copy) {
    if (source->CountRecords() > 0) FCEntryMetrics::SetRefreshFlag(true);
    // Only a move reads its source again, to clear it.
    if (!slot.copy.isMove) source->FreeFrames();
    bool saved = copy->Save();
    copy.reset();
    if (!saved || !FollowWithExpressions(slot) || (slot.copy.isMove && !ClearRecords(source))) {
        return Outcome::Failed;
    }
    FCEntryMetrics::SetRefreshFlag(true);
    return Outcome::Changed;
}

// Into an empty destination without read-only frames, only the host's refusal leaves a copy
// short, and the edit is cancelled then; so the expressions go first, and the copy is saved, and
// a move's source emptied, a measure at a time, while each measure's records are at hand.
Outcome FCLayerToolkit::SaveBareCopyByMeasure(const SlotCopy& slot, FCNoteEntryLayer* source,
                                              FCNoteEntryLayer* destination) {
    if (DeleteLayerExpressions(slot.expressionMeasures, slot.destinationStaffID,
                               slot.copy.destinationLayer) == Outcome::Failed ||
        !FollowWithExpressions(slot)) {
        return Outcome::Failed;
    }
    if (source->CountRecords() > 0) FCEntryMetrics::SetRefreshFlag(true);
    if (!source->SaveBareCopyInto(destination, slot.copy.isMove)) return Outcome::Failed;
    FCEntryMetrics::SetRefreshFlag(true);
    return Outcome::Changed;
}

// A move takes the source's layer-assigned expressions along; a copy copies them when asked.
bool FCLayerToolkit::FollowWithExpressions(const SlotCopy& slot) {
    const LayerCopy& options = slot.copy;
    Outcome expressions = Outcome::Unchanged;
    if (options.isMove) {
        expressions =
            MoveLayerExpressions(slot.expressionMeasures, slot.sourceStaffID, options.sourceLayer,
                                 options.destinationLayer, slot.destinationStaffID);
    } else if (options.copyExpressions) {
        expressions =
            CopyLayerExpressions(slot.expressionMeasures, slot.sourceStaffID, options.sourceLayer,
                                 options.destinationLayer, slot.destinationStaffID);
    }
    return expressions != Outcome::Failed;
}

// Expressions, details and shapes follow the saved copy, which has its entry numbers by now.
Outcome FCLayerToolkit::CopyAttachments(const SlotCopy& slot, FCNoteEntryLayer* source,
                                        FCNoteEntryLayer* copy) {
    bool isMove = slot.copy.isMove;
    bool written = FollowWithExpressions(slot) &&
                   (source->GetCount() == 0 ||
                    (CopyEntryDetails(source, copy) && FollowShapes(source, copy, isMove))) &&
                   (!isMove || ClearLayer(source));
    if (!written) {
        ClearBuffers();
        return Outcome::Failed;
    }
    FCEntryMetrics::SetRefreshFlag(true);
    return ChangedIf(SaveCollectedMods(copy));
}

void FCLayerToolkit::CollectBeamStemMods(FCNoteEntryLayer* source, FCNoteEntryLayer* copy) {
    if (!HoldSameEntries(source, copy)) return;
    FCEntryMetrics::SetRefreshFlag(true);
    ClearBuffers();
    for (int position = 0; position < source->GetCount(); ++position) {
        FCNoteEntry* entry = source->GetItemAt(position);
        if (entry->IsNote()) CollectEntryMods(entry, copy->GetItemAt(position));
    }
}

// The markers are read once for all the kinds.
void FCLayerToolkit::CollectEntryMods(FCNoteEntry* source, FCNoteEntry* target) {
    EntryMarkers carried = EntryMarkers::CarriedBy(source);
    for (std::uint32_t tag : FCStemMod::RecordTags) {
        CollectMod<FCStemMod>(stemMods_, source, carried, target, tag);
    }
    for (std::uint32_t tag : FCCustomStemMod::RecordTags) {
        CollectMod<FCCustomStemMod>(customStemMods_, source, carried, target, tag);
    }
    CollectMod<FCBeamMod>(primaryBeamMods_, source, carried, target, FCBeamMod::PrimaryTag);
    if (FCBeamMod::Markers.AreAllIn(carried)) CollectSecondaryBeamMods(source, target);
    CollectMod<FCBrokenBeamMod>(brokenBeamMods_, source, carried, target, 0);
    CollectMod<FCSecondaryBeamBreakMod>(secondaryBeamBreakMods_, source, carried, target,
                                        FCSecondaryBeamBreakMod::DefaultTag);
}

// The host keeps primary and secondary beam modifications under one record type: the primary
// one is increment 0 and the secondary ones follow it, so the secondary collection leaves the
// first record to the primary buffer.
void FCLayerToolkit::CollectSecondaryBeamMods(FCNoteEntry* source, FCNoteEntry* target) {
    auto secondary = std::make_unique<FCSecondaryBeamMods>();
    secondary->SetNoteEntry(source);
    secondary->LoadAll();
    if (secondary->GetCount() > 0 && secondary->GetItemAt(0)->GetItemInci() == 0) {
        secondary->ClearItemAt(0);
    }
    if (secondary->GetCount() > 0) {
        secondary->SetNoteEntry(target);
        secondaryBeamMods_.Add(secondary.release());
    }
}

bool FCLayerToolkit::SaveCollectedMods(FCNoteEntryLayer* copy) {
    bool saved = !HasCollectedMods() ||
                 (SaveBufferedMods(primaryBeamMods_) && SaveBufferedMods(brokenBeamMods_) &&
                  SaveBufferedMods(customStemMods_) && SaveBufferedMods(stemMods_) &&
                  SaveBufferedMods(secondaryBeamBreakMods_) &&
                  SaveBufferedCollections(secondaryBeamMods_) && copy->Save());
    ClearBuffers();
    return saved;
}

bool FCLayerToolkit::HasCollectedMods() const {
    return primaryBeamMods_.GetCount() > 0 || secondaryBeamMods_.GetCount() > 0 ||
           brokenBeamMods_.GetCount() > 0 || customStemMods_.GetCount() > 0 ||
           stemMods_.GetCount() > 0 || secondaryBeamBreakMods_.GetCount() > 0;
}

void FCLayerToolkit::ClearBuffers() {
    primaryBeamMods_.ClearAll();
    secondaryBeamMods_.ClearAll();
    brokenBeamMods_.ClearAll();
    customStemMods_.ClearAll();
    stemMods_.ClearAll();
    secondaryBeamBreakMods_.ClearAll();
}

// A detail copied onto an entry marks that entry only, so each entry's markers are compared
// around its own copies, in the one walk over the layers.
bool CopyEntryDetails(FCNoteEntryLayer* source, FCNoteEntryLayer* copy) {
    if (!HoldSameEntries(source, copy) || !copy->SaveCopiedTuplets(source)) return false;
    bool marked = false;
    for (int position = 0; position < source->GetCount(); ++position) {
        FCNoteEntry* original = source->GetItemAt(position);
        FCNoteEntry* copied = copy->GetItemAt(position);
        EntryMarkers before = EntryMarkers::CarriedBy(copied);
        if (!copied->CopyDetailsFrom(original) ||
            !CopyRecordsOfKind<FCDotMods>(original, EntryMarkers::CarriedBy(original), copied) ||
            !copied->CopyPercussionModsFrom(original)) {
            return false;
        }
        marked = marked || EntryMarkers::CarriedBy(copied) != before;
    }
    // A step that marked no entry of the saved copy left nothing for its frames to take.
    return !marked || copy->Save();
}

bool CopyEntrySmartShapes(FCNoteEntryLayer* source, FCNoteEntryLayer* copy) {
    if (!HoldSameEntries(source, copy)) return false;
    return !CarriesShapeMarks(source) || CopyShapesWithin(source, copy);
}

bool MoveCrossingShapeEnds(FCNoteEntryLayer* source, FCNoteEntryLayer* copy) {
    if (!HoldSameEntries(source, copy)) return source->GetCount() == 0;
    return !CarriesShapeMarks(source) || MoveShapeEndsOut(source, copy);
}
