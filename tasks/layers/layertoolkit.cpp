#include "tasks/layers/layertoolkit.h"

#include <cstdint>
#include <memory>
#include <set>

#include "model/entrylayers.h"
#include "model/metrics.h"
#include "model/region.h"
#include "model/smartshapes.h"
#include "shell/hostinterface.h"
#include "tasks/layers/layerexpressions.h"

namespace {

constexpr std::uint32_t StemModTag = 0x65645354;
constexpr std::uint32_t SecondStemModTag = 0x65645374;
constexpr std::uint32_t CustomStemModTag = 0x65645355;
constexpr std::uint32_t SecondCustomStemModTag = 0x6564736C;
constexpr std::uint32_t BeamModTag = 0x4502424C;
constexpr std::uint32_t SecondaryBeamBreakModTag = 0x65647342;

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

// Deleting an entry is setting its duration to 0 and erasing the zero-duration entries.
void ClearLayer(FCNoteEntryLayer* layer) {
    if (layer->GetCount() == 0) return;
    for (int position = 0; position < layer->GetCount(); ++position) {
        layer->GetItemAt(position)->SetDuration(0);
    }
    layer->EraseZeroDurationEntries();
}

template <typename Collection>
void CopyRecordsOfKind(FCNoteEntry* source, FCNoteEntry* destination) {
    Collection records;
    records.SetNoteEntry(source);
    if (records.LoadAll() == 0) return;
    records.SetNoteEntry(destination);
    records.SaveAll();
}

// Loads the source entry's record of one kind, if it has one, into the buffer, aimed at the
// target entry.
template <typename Mod>
void CollectMod(__FCCollection& buffer, FCNoteEntry* source, FCNoteEntry* target,
                std::uint32_t tag) {
    auto mod = std::make_unique<Mod>();
    mod->SetCustomTag(tag);
    if (!mod->Load(source->GetEntryNumber(), 0)) return;
    mod->SetNoteEntry(target);
    buffer.Add(mod.release());
}

void SaveBufferedMods(const __FCCollection& buffer) {
    for (int index = 0; index < buffer.GetCount(); ++index) {
        auto* mod = static_cast<__FCEntryDetail*>(buffer.GetItemAt(index));
        FCNoteEntry* target = mod->GetNoteEntry();
        if (target == nullptr) continue;
        mod->SetNoteEntry(target);
        mod->SaveNew();
    }
}

void CopyShapeOnto(FCSmartShape* shape, FCNoteEntry* leftCopy, FCNoteEntry* rightCopy) {
    for (auto [segment, entry] : {std::pair{shape->GetLeftSegment(), leftCopy},
                                  std::pair{shape->GetRightSegment(), rightCopy}}) {
        segment->SetStaff(static_cast<std::uint16_t>(entry->GetStaff()));
        segment->SetMeasure(entry->GetMeasure());
    }
    shape->SaveNewAttached(leftCopy, rightCopy);
}

}  // namespace

struct FCLayerToolkit::SlotCopy {
    bool isMove;
    int sourceLayer;
    int destinationLayer;
    bool overwrite;
    bool copyExpressions;
    int sourceStaffID;
    int destinationStaffID;
};

bool FCLayerToolkit::CopyLayer(const FCMusicRegion& region, bool isMove, int sourceLayer,
                               int destinationLayer, bool overwrite, bool copyExpressions,
                               int destinationStaffID) {
    bool changed = false;
    for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
        int sourceStaffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (sourceStaffID < 1) continue;
        int targetStaffID = destinationStaffID != 0 ? destinationStaffID : sourceStaffID;
        if (targetStaffID == sourceStaffID && sourceLayer == destinationLayer) continue;
        SlotCopy copy{isMove,         sourceLayer,   destinationLayer, overwrite,
                      copyExpressions, sourceStaffID, targetStaffID};
        if (CopySlot(region, copy)) changed = true;
    }
    return changed;
}

bool FCLayerToolkit::MoveNonConflictingMeasures(const FCMusicRegion& region, int sourceLayer,
                                                int destinationLayer) {
    bool changed = false;
    for (int measure = region.GetStartMeasure(); measure <= region.GetEndMeasure(); ++measure) {
        FCMusicRegion single = region;
        single.SetStartMeasure(static_cast<std::int16_t>(measure));
        single.SetEndMeasure(static_cast<std::int16_t>(measure));
        if (CopyLayer(single, true, sourceLayer, destinationLayer, false, false, 0)) {
            changed = true;
        }
    }
    return changed;
}

// The copy is made before anything is cleared: a staff whose copy would not hold every source
// entry (a destination frame that is read-only or does not load) keeps both layers as they
// were. A hidden layer on either side is left alone: its music is not loaded, so copying from
// it would only empty the destination, and copying onto it would wipe what nobody sees.
bool FCLayerToolkit::CopySlot(const FCMusicRegion& region, const SlotCopy& slot) {
    if (!IsLayerShown(slot.sourceLayer) || !IsLayerShown(slot.destinationLayer)) return false;
    int first = region.GetStartMeasure();
    int last = region.GetEndMeasure();
    FCNoteEntryLayer source(slot.sourceLayer - 1, slot.sourceStaffID, first, last);
    FCNoteEntryLayer destination(slot.destinationLayer - 1, slot.destinationStaffID, first, last);
    source.Load();
    destination.Load();
    if (!slot.overwrite && destination.GetCount() > 0) return false;

    std::unique_ptr<FCNoteEntryLayer> copy(
        source.CreateCopyAt(slot.destinationLayer - 1, slot.destinationStaffID, first));
    if (!copy || copy->GetCount() != source.GetCount()) return false;

    // The copy replaces the destination's entries, so what is attached to them goes first.
    destination.DeleteEntryAttachments();
    DeleteLayerExpressions(region, slot.destinationStaffID, slot.destinationLayer);
    CollectBeamStemMods(&source, copy.get());
    copy->Save();
    if (slot.isMove) {
        MoveLayerExpressions(region, slot.sourceStaffID, slot.sourceLayer, slot.destinationLayer,
                             slot.destinationStaffID);
    } else if (slot.copyExpressions) {
        CopyLayerExpressions(region, slot.sourceStaffID, slot.sourceLayer, slot.destinationLayer,
                             slot.destinationStaffID);
    }
    CopyEntryDetails(&source, copy.get());
    CopyEntrySmartShapes(&source, copy.get());
    if (slot.isMove) {
        MoveCrossingShapeEnds(&source, copy.get());
        ClearLayer(&source);
    }
    FCEntryMetrics::SetRefreshFlag(true);
    SaveCollectedMods(copy.get());
    return true;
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

// The host keeps primary and secondary beam modifications under one record type: the primary
// one is increment 0 and the secondary ones follow it, so the secondary collection leaves the
// first record to the primary buffer.
void FCLayerToolkit::CollectEntryMods(FCNoteEntry* source, FCNoteEntry* target) {
    CollectMod<FCStemMod>(stemMods_, source, target, StemModTag);
    CollectMod<FCStemMod>(stemMods_, source, target, SecondStemModTag);
    CollectMod<FCCustomStemMod>(customStemMods_, source, target, CustomStemModTag);
    CollectMod<FCCustomStemMod>(customStemMods_, source, target, SecondCustomStemModTag);
    CollectMod<FCBeamMod>(primaryBeamMods_, source, target, BeamModTag);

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

    CollectMod<FCBrokenBeamMod>(brokenBeamMods_, source, target, 0);
    CollectMod<FCSecondaryBeamBreakMod>(secondaryBeamBreakMods_, source, target,
                                        SecondaryBeamBreakModTag);
}

bool FCLayerToolkit::SaveCollectedMods(FCNoteEntryLayer* copy) {
    SaveBufferedMods(primaryBeamMods_);
    SaveBufferedMods(brokenBeamMods_);
    SaveBufferedMods(customStemMods_);
    SaveBufferedMods(stemMods_);
    SaveBufferedMods(secondaryBeamBreakMods_);
    for (int index = 0; index < secondaryBeamMods_.GetCount(); ++index) {
        auto* mods = static_cast<FCSecondaryBeamMods*>(secondaryBeamMods_.GetItemAt(index));
        if (mods->GetNoteEntry() != nullptr) mods->SaveAll();
    }
    if (copy != nullptr) copy->Save();
    ClearBuffers();
    return true;
}

void FCLayerToolkit::ClearBuffers() {
    primaryBeamMods_.ClearAll();
    secondaryBeamMods_.ClearAll();
    brokenBeamMods_.ClearAll();
    customStemMods_.ClearAll();
    stemMods_.ClearAll();
    secondaryBeamBreakMods_.ClearAll();
}

bool CopyEntryDetails(FCNoteEntryLayer* source, FCNoteEntryLayer* copy) {
    if (!HoldSameEntries(source, copy)) return false;
    copy->SaveCopiedTuplets(source);
    for (int position = 0; position < source->GetCount(); ++position) {
        FCNoteEntry* original = source->GetItemAt(position);
        FCNoteEntry* copied = copy->GetItemAt(position);
        copied->CopyDetailsFrom(original);
        CopyRecordsOfKind<FCDotMods>(original, copied);
        copied->CopyPercussionModsFrom(original);
    }
    copy->Save();
    return true;
}

// Each shape is copied once, from the entry at its left end, and only when its right end is an
// entry of the source too.
bool CopyEntrySmartShapes(FCNoteEntryLayer* source, FCNoteEntryLayer* copy) {
    if (!HoldSameEntries(source, copy)) return false;
    std::set<std::uint16_t> copiedShapes;
    for (int position = 0; position < source->GetCount(); ++position) {
        FCNoteEntry* original = source->GetItemAt(position);
        FCSmartShapeEntryMarks marks;
        marks.SetNoteEntry(original);
        marks.LoadAll();
        for (int index = 0; index < marks.GetCount(); ++index) {
            std::uint16_t shapeNumber = marks.GetItemAt(index)->GetShapeNumber();
            if (shapeNumber == 0 || copiedShapes.contains(shapeNumber)) continue;
            FCSmartShape shape;
            if (!shape.Load(shapeNumber) || !shape.IsEntryAttached()) continue;
            FCNoteEntry* left = source->FindEntryByNumber(shape.GetLeftSegment()->GetEntryNumber());
            FCNoteEntry* right =
                source->FindEntryByNumber(shape.GetRightSegment()->GetEntryNumber());
            if (left != original || right == nullptr) continue;
            copiedShapes.insert(shapeNumber);
            CopyShapeOnto(&shape, copy->GetItemAt(position),
                          copy->GetItemAt(PositionInLayer(source, right)));
        }
    }
    copy->Save();
    return true;
}

// A shape with both ends in the source was copied with it; any other shape at a source entry
// reaches out of the layer, and only its end at that entry moves.
bool MoveCrossingShapeEnds(FCNoteEntryLayer* source, FCNoteEntryLayer* copy) {
    if (!HoldSameEntries(source, copy)) return false;
    for (int position = 0; position < source->GetCount(); ++position) {
        FCNoteEntry* original = source->GetItemAt(position);
        FCSmartShapeEntryMarks marks;
        marks.SetNoteEntry(original);
        marks.LoadAll();
        for (int index = 0; index < marks.GetCount(); ++index) {
            FCSmartShape shape;
            if (!shape.Load(marks.GetItemAt(index)->GetShapeNumber()) || !shape.IsEntryAttached()) {
                continue;
            }
            bool leftInSource =
                source->FindEntryByNumber(shape.GetLeftSegment()->GetEntryNumber()) != nullptr;
            bool rightInSource =
                source->FindEntryByNumber(shape.GetRightSegment()->GetEntryNumber()) != nullptr;
            if (leftInSource && rightInSource) continue;
            shape.MoveEnd(original, copy->GetItemAt(position));
        }
    }
    copy->Save();
    return true;
}
