#include "tasks/layers/layeroperations.h"

#include <cstdint>
#include <memory>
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

bool RemoveFromCell(const FCMusicRegion& region, int layerMask, int staffID, int measure) {
    FCNoteEntryCell cell(measure, staffID);
    cell.Load();
    bool marked = false;
    for (int position = 0; position < cell.GetCount(); ++position) {
        FCNoteEntry* entry = cell.GetItemAt(position);
        if (!InMask(layerMask, entry->GetFrame()->layerIndex)) continue;
        if (!region.IsEntryIncluded(entry)) continue;
        entry->SetDuration(0);
        marked = true;
    }
    if (marked) cell.EraseZeroDurationEntries();
    return marked;
}

bool HasReadOnlyFrame(const FCNoteEntryLayer* layer) {
    for (int measure = layer->GetStartMeasure(); measure <= layer->GetEndMeasure(); ++measure) {
        const fx::Frame* frame = layer->GetFrame(measure);
        if (frame != nullptr && frame->readOnly != 0) return true;
    }
    return false;
}

// A copy leaves the markers of detail records behind, but the swapped entries stand for the same
// music: what no copied record sets again comes along.
void CarryEntryFlags(const FCNoteEntryLayer* original, FCNoteEntryLayer* copy) {
    for (int position = 0; position < original->GetCount(); ++position) {
        for (int bit : {20, 14, 6}) {
            copy->GetItemAt(position)->SetFlagBit(bit, original->GetItemAt(position)->GetFlagBit(bit));
        }
    }
}

// An entry number lives in one cell, so the layers trade copies: each layer's music becomes new
// entries in the other's cells and takes its details, shapes and modifications along; then the
// originals' records go with the originals. Both copies are made before anything is saved, so
// a staff where either copy falls short keeps both layers as they were.
bool TradeLayers(FCNoteEntryLayer* a, FCNoteEntryLayer* b) {
    int first = a->GetStartMeasure();
    std::unique_ptr<FCNoteEntryLayer> copyOfA(a->CreateCopyAt(b->GetLayerIndex(), b->GetStaff(), first));
    std::unique_ptr<FCNoteEntryLayer> copyOfB(b->CreateCopyAt(a->GetLayerIndex(), a->GetStaff(), first));
    if (!copyOfA || !copyOfB || copyOfA->GetCount() != a->GetCount() ||
        copyOfB->GetCount() != b->GetCount()) {
        return false;
    }
    CarryEntryFlags(a, copyOfA.get());
    CarryEntryFlags(b, copyOfB.get());
    FCLayerToolkit modsOfA;
    FCLayerToolkit modsOfB;
    modsOfA.CollectBeamStemMods(a, copyOfA.get());
    modsOfB.CollectBeamStemMods(b, copyOfB.get());
    copyOfA->Save();
    copyOfB->Save();
    for (auto [original, copy] : {std::pair{a, copyOfA.get()}, std::pair{b, copyOfB.get()}}) {
        CopyEntryDetails(original, copy);
        CopyEntrySmartShapes(original, copy);
    }
    MoveCrossingShapeEnds(a, copyOfA.get());
    MoveCrossingShapeEnds(b, copyOfB.get());
    FCEntryMetrics::SetRefreshFlag(true);
    modsOfA.SaveCollectedMods(copyOfA.get());
    modsOfB.SaveCollectedMods(copyOfB.get());
    for (FCNoteEntryLayer* original : {a, b}) {
        for (int position = 0; position < original->GetCount(); ++position) {
            original->GetItemAt(position)->DeleteAttachments();
        }
    }
    return true;
}

}  // namespace

bool RemoveLayers(const FCMusicRegion& region, int layerMask, bool deleteExpressions) {
    bool changed = false;
    for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
        int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        for (int measure = region.GetStartMeasure(); measure <= region.GetEndMeasure();
             ++measure) {
            if (RemoveFromCell(region, layerMask, staffID, measure)) changed = true;
        }
        if (!deleteExpressions) continue;
        for (int layerIndex = 0; layerIndex < MaximumLayers(); ++layerIndex) {
            if (!InMask(layerMask, layerIndex) || !IsLayerIndexShown(layerIndex)) continue;
            if (DeleteLayerExpressions(region, staffID, layerIndex + 1)) changed = true;
        }
    }
    return changed;
}

// A hidden layer loads without frames, and a read-only frame is not saved: swapping with either
// would leave one layer's music in both places and lose the other's, so such a staff is passed
// over.
bool SwapLayers(const FCMusicRegion& region, int layerMask) {
    bool changed = false;
    for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
        int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        FCNoteEntryLayers layers(staffID, region.GetStartMeasure(), region.GetEndMeasure());
        layers.LoadLayers();
        FCNoteEntryLayer* a = nullptr;
        FCNoteEntryLayer* b = nullptr;
        for (int index = 0; index < layers.GetCount(); ++index) {
            if (!InMask(layerMask, index)) continue;
            (a == nullptr ? a : b) = layers.GetItemAt(index);
        }
        if (a == nullptr || b == nullptr) continue;
        int indexA = a->GetLayerIndex();
        int indexB = b->GetLayerIndex();
        if (!IsLayerIndexShown(indexA) || !IsLayerIndexShown(indexB)) continue;
        if (HasReadOnlyFrame(a) || HasReadOnlyFrame(b)) continue;
        if (!TradeLayers(a, b)) continue;
        SwapLayerExpressions(region, staffID, indexB + 1, indexA + 1);
        changed = true;
    }
    return changed;
}
