#include "tasks/layers/layeroperations.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "model/entrylayers.h"
#include "model/metrics.h"
#include "model/region.h"
#include "shell/hostinterface.h"
#include "tasks/layers/layerexpressions.h"
#include "tasks/layers/layertoolkit.h"

namespace {

bool InMask(int layerMask, int layerIndex) { return (layerMask >> layerIndex & 1) != 0; }

bool IsLayerIndexShown(int layerIndex) {
    return fx::GetShowLayer(static_cast<std::int16_t>(layerIndex)) != 0;
}

int MaximumLayers() { return fx::GetMaxLayers(); }

// A cell that does not load holds nothing to remove.
Outcome RemoveFromCell(const FCMusicRegion& region, int layerMask, int staffID, int measure) {
    FCNoteEntryCell cell(measure, staffID);
    if (!cell.Load()) return Outcome::Unchanged;
    bool marked = false;
    for (int position = 0; position < cell.GetCount(); ++position) {
        FCNoteEntry* entry = cell.GetItemAt(position);
        if (!InMask(layerMask, entry->GetLayerIndex())) continue;
        if (!region.IsEntryIncluded(entry)) continue;
        entry->SetDuration(0);
        marked = true;
    }
    if (!marked) return Outcome::Unchanged;
    return ChangedIf(cell.EraseZeroDurationEntries());
}

// Null expression measures keep the layers' expressions.
Outcome RemoveFromStaff(const FCMusicRegion& region, int layerMask,
                        const ExpressionMeasures* expressionMeasures, int staffID) {
    bool changed = false;
    for (int measure = region.GetStartMeasure(); measure <= region.GetEndMeasure(); ++measure) {
        if (!Absorb(RemoveFromCell(region, layerMask, staffID, measure), changed)) {
            return Outcome::Failed;
        }
    }
    for (int layerIndex = 0; expressionMeasures != nullptr && layerIndex < MaximumLayers();
         ++layerIndex) {
        if (!InMask(layerMask, layerIndex) || !IsLayerIndexShown(layerIndex)) continue;
        if (!Absorb(DeleteLayerExpressions(*expressionMeasures, staffID, layerIndex + 1),
                    changed)) {
            return Outcome::Failed;
        }
    }
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

// The flag bits that a copied record loses (entryrecord::CopiedFlagsMask) and that no copied
// detail record sets again.
constexpr int CarriedFlagBits[] = {20, 14, 6};

// A copy leaves the markers of detail records behind, but the swapped entries stand for the same
// music: what no copied record sets again comes along.
void CarryEntryFlags(const FCNoteEntryLayer* original, FCNoteEntryLayer* copy) {
    for (int position = 0; position < original->GetCount(); ++position) {
        for (int bit : CarriedFlagBits) {
            copy->GetItemAt(position)->SetFlagBit(bit,
                                                  original->GetItemAt(position)->GetFlagBit(bit));
        }
    }
}

// Details, shapes and modifications follow a saved copy, which has its entry numbers by now.
bool CopyAttachmentsOf(FCNoteEntryLayer* original, FCNoteEntryLayer* copy) {
    return original->GetCount() == 0 ||
           (CopyEntryDetails(original, copy) && CopyEntrySmartShapes(original, copy));
}

bool DeleteAttachmentsOf(FCNoteEntryLayer* original) {
    for (int position = 0; position < original->GetCount(); ++position) {
        if (!original->GetItemAt(position)->DeleteAttachments()) return false;
    }
    return true;
}

// Entries that carry nothing for a copy to take along need only their records copied; no entry
// object stands for them. Neither layer holds a read-only frame, so only the host's refusal
// leaves the copy short, and the edit is cancelled then: each measure's copy is saved, and the
// full layer's frame emptied, while that measure's records are at hand.
Outcome MoveBareIntoEmptyLayer(FCNoteEntryLayer* full, FCNoteEntryLayer* empty) {
    if (full->CountRecords() > 0) FCEntryMetrics::SetRefreshFlag(true);
    bool moved = full->SaveBareCopyInto(empty, true);
    FCEntryMetrics::SetRefreshFlag(true);
    return ChangedIf(moved);
}

// A layer without entries has nothing to give back: the other layer's copy takes its frames,
// and the other layer's cells are emptied last, with its records, as a move empties its source,
// instead of being loaded again for an empty copy.
Outcome MoveIntoEmptyLayer(FCNoteEntryLayer* full, FCNoteEntryLayer* empty) {
    if (!full->CarriesDroppedMarkers()) return MoveBareIntoEmptyLayer(full, empty);
    full->BuildEntriesOfFrames();
    std::unique_ptr<FCNoteEntryLayer> copy(full->CreateCopyInto(empty));
    if (!copy) return Outcome::Unchanged;
    if (copy->GetCount() != full->GetCount()) return Outcome::Failed;
    CarryEntryFlags(full, copy.get());
    FCLayerToolkit mods;
    mods.CollectBeamStemMods(full, copy.get());
    bool written = copy->Save() && CopyAttachmentsOf(full, copy.get());
    FCEntryMetrics::SetRefreshFlag(true);
    // Saving the collected modifications also empties the buffers, so it always runs.
    bool modsSaved = mods.SaveCollectedMods(copy.get());
    return ChangedIf(written && modsSaved && MoveCrossingShapeEnds(full, copy.get()) &&
                     full->EraseAllEntries());
}

// A layer that did not load has no frames to lend.
bool IsEmptyLoadedLayer(const FCNoteEntryLayer* layer) {
    return layer->CountRecords() == 0 && layer->GetFrame(layer->GetStartMeasure()) != nullptr;
}

// Once copied, an original with nothing attached is not read again: a lends its frames to b's
// copy instead of them being loaded again, and b goes before the copies are saved; when b has
// nothing attached either, its frames go to a's copy.
FCNoteEntryLayer::CopyPair MakeBareCopies(FCNoteEntryLayer* a, FCNoteEntryLayer* b) {
    if (!a->MayHoldAttachments() && !b->MayHoldAttachments() && a->HoldsEveryFrame() &&
        b->HoldsEveryFrame()) {
        return a->TradeBareCopies(b);
    }
    int first = a->GetStartMeasure();
    std::unique_ptr<FCNoteEntryLayer> copyOfA(
        a->CreateBareCopyAt(b->GetLayerIndex(), b->GetStaff(), first));
    std::unique_ptr<FCNoteEntryLayer> copyOfB(
        a->MayHoldAttachments() ? b->CreateBareCopyAt(a->GetLayerIndex(), a->GetStaff(), first)
                                : b->CreateBareCopyInto(a));
    return {std::move(copyOfA), std::move(copyOfB)};
}

// Layers whose entries carry nothing for a copy to take along trade their records only; each
// copy goes as soon as it is saved, and what the host keeps of the originals goes with them.
Outcome TradeBareLayers(FCNoteEntryLayer* a, FCNoteEntryLayer* b) {
    int recordsOfA = a->CountRecords();
    int recordsOfB = b->CountRecords();
    auto [copyOfA, copyOfB] = MakeBareCopies(a, b);
    if (!copyOfA || !copyOfB) return Outcome::Unchanged;
    if (copyOfA->CountRecords() != recordsOfA || copyOfB->CountRecords() != recordsOfB) {
        return Outcome::Failed;
    }
    if (recordsOfA > 0 || recordsOfB > 0) FCEntryMetrics::SetRefreshFlag(true);
    if (!b->MayHoldAttachments()) b->FreeFrames();
    bool written = copyOfA->Save();
    copyOfA.reset();
    written = written && copyOfB->Save();
    copyOfB.reset();
    FCEntryMetrics::SetRefreshFlag(true);
    return ChangedIf(written && a->DeleteRecordAttachments() && b->DeleteRecordAttachments());
}

// An entry number lives in one cell, so the layers trade copies: each layer's music becomes new
// entries in the other's cells and takes its details, shapes and modifications along; then the
// originals' records go with the originals. Both copies are made before anything is saved.
// The layers come without entry objects, which only copies that take attachments along need.
Outcome TradeLayers(FCNoteEntryLayer* a, FCNoteEntryLayer* b) {
    if (a->CountRecords() > 0 && IsEmptyLoadedLayer(b)) return MoveIntoEmptyLayer(a, b);
    if (b->CountRecords() > 0 && IsEmptyLoadedLayer(a)) return MoveIntoEmptyLayer(b, a);
    if (!a->CarriesDroppedMarkers() && !b->CarriesDroppedMarkers()) return TradeBareLayers(a, b);
    a->BuildEntriesOfFrames();
    b->BuildEntriesOfFrames();
    int first = a->GetStartMeasure();
    std::unique_ptr<FCNoteEntryLayer> copyOfA(
        a->CreateCopyAt(b->GetLayerIndex(), b->GetStaff(), first));
    std::unique_ptr<FCNoteEntryLayer> copyOfB(
        b->CreateCopyAt(a->GetLayerIndex(), a->GetStaff(), first));
    if (!copyOfA || !copyOfB) return Outcome::Unchanged;
    // Read-only frames are passed over before, so a short copy is the host's refusal.
    if (copyOfA->GetCount() != a->GetCount() || copyOfB->GetCount() != b->GetCount()) {
        return Outcome::Failed;
    }
    CarryEntryFlags(a, copyOfA.get());
    CarryEntryFlags(b, copyOfB.get());
    FCLayerToolkit modsOfA;
    FCLayerToolkit modsOfB;
    modsOfA.CollectBeamStemMods(a, copyOfA.get());
    modsOfB.CollectBeamStemMods(b, copyOfB.get());
    bool written = copyOfA->Save() && copyOfB->Save() && CopyAttachmentsOf(a, copyOfA.get()) &&
                   CopyAttachmentsOf(b, copyOfB.get());
    FCEntryMetrics::SetRefreshFlag(true);
    // Saving the collected modifications also empties the buffers, so both always run.
    bool modsOfASaved = modsOfA.SaveCollectedMods(copyOfA.get());
    bool modsOfBSaved = modsOfB.SaveCollectedMods(copyOfB.get());
    written = written && modsOfASaved && modsOfBSaved && MoveCrossingShapeEnds(a, copyOfA.get()) &&
              MoveCrossingShapeEnds(b, copyOfB.get()) && DeleteAttachmentsOf(a) &&
              DeleteAttachmentsOf(b);
    return ChangedIf(written);
}

// The first and the last layer index of the mask among the host's layers; -1 for none.
int FirstLayerIndexOf(int layerMask) {
    for (int layerIndex = 0; layerIndex < MaximumLayers(); ++layerIndex) {
        if (InMask(layerMask, layerIndex)) return layerIndex;
    }
    return -1;
}

int LastLayerIndexOf(int layerMask) {
    for (int layerIndex = MaximumLayers() - 1; layerIndex >= 0; --layerIndex) {
        if (InMask(layerMask, layerIndex)) return layerIndex;
    }
    return -1;
}

}  // namespace

bool RemoveLayers(const FCMusicRegion& region, int layerMask, bool deleteExpressions) {
    std::optional<ExpressionMeasures> expressionMeasures;
    if (deleteExpressions) expressionMeasures.emplace(region);
    const ExpressionMeasures* deleted = expressionMeasures ? &*expressionMeasures : nullptr;
    bool changed = false;
    for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
        int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        if (!Absorb(RemoveFromStaff(region, layerMask, deleted, staffID), changed)) {
            return false;
        }
    }
    return changed;
}

// A hidden layer loads without frames, and a read-only frame is not saved: swapping with either
// would leave one layer's music in both places and lose the other's, so such a staff is passed
// over. A refused save stops the swap before the next staff. Only the two layers are loaded.
bool SwapLayers(const FCMusicRegion& region, int layerMask) {
    int indexA = FirstLayerIndexOf(layerMask);
    int indexB = LastLayerIndexOf(layerMask);
    if (indexA == indexB || !IsLayerIndexShown(indexA) || !IsLayerIndexShown(indexB)) {
        return false;
    }
    const ExpressionMeasures expressionMeasures(region);
    bool changed = false;
    for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
        int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        FCNoteEntryLayer a(indexA, staffID, region.GetStartMeasure(), region.GetEndMeasure());
        FCNoteEntryLayer b(indexB, staffID, region.GetStartMeasure(), region.GetEndMeasure());
        a.SetCopyFromFrames(true);
        b.SetCopyFromFrames(true);
        // Layers that do not load hold no frames and are passed over below.
        static_cast<void>(a.LoadFrames());
        static_cast<void>(b.LoadFrames());
        if (a.HasReadOnlyFrame() || b.HasReadOnlyFrame()) continue;
        Outcome traded = TradeLayers(&a, &b);
        if (traded == Outcome::Failed) return false;
        if (traded == Outcome::Unchanged) continue;
        if (SwapLayerExpressions(expressionMeasures, staffID, indexB + 1, indexA + 1) ==
            Outcome::Failed) {
            return false;
        }
        changed = true;
    }
    return changed;
}
