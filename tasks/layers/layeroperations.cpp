#include "tasks/layers/layeroperations.h"

#include <cstdint>
#include <cstring>

#include "model/entrylayers.h"
#include "model/region.h"
#include "shell/hostinterface.h"
#include "tasks/layers/layerexpressions.h"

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

Outcome RemoveFromStaff(const FCMusicRegion& region, int layerMask, bool deleteExpressions,
                        int staffID) {
    bool changed = false;
    for (int measure = region.GetStartMeasure(); measure <= region.GetEndMeasure(); ++measure) {
        if (!Absorb(RemoveFromCell(region, layerMask, staffID, measure), changed)) {
            return Outcome::Failed;
        }
    }
    for (int layerIndex = 0; deleteExpressions && layerIndex < MaximumLayers(); ++layerIndex) {
        if (!InMask(layerMask, layerIndex) || !IsLayerIndexShown(layerIndex)) continue;
        if (!Absorb(DeleteLayerExpressions(region, staffID, layerIndex + 1), changed)) {
            return Outcome::Failed;
        }
    }
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

// The host lets an entry's details go as soon as no cell holds the entry. Before the two layers
// are written over each other, the first one's cell holds both layers' entries for a moment, so
// that each entry is held somewhere at every save. A host that refuses leaves that measure's
// second layer without its details, as a plain exchange would.
void HoldBothInFirstCell(const fx::Frame* first, const fx::Frame* second) {
    if (second->entryCount == 0) return;
    fx::Frame* both = fx::LoadTGF(first->staffList, static_cast<std::int16_t>(first->slot),
                                  static_cast<std::int16_t>(first->measure),
                                  static_cast<std::int16_t>(first->layerIndex), 0);
    if (both == nullptr) return;
    int start = both->entryCount;
    NormalizeEntryFrame(both);
    if (fx::InsertEXENTRY(both, start, second->entryCount) != 0) {
        for (int index = 0; index < second->entryCount; ++index) {
            std::memcpy(FrameRecord(both, start + index), FrameRecord(second, index),
                        fx::EntryRecordSize);
        }
        static_cast<void>(SaveEntryFrame(both));
    }
    fx::FreeTGF(both);
}

void HoldBothLayersInFirst(const FCNoteEntryLayer* first, const FCNoteEntryLayer* second) {
    for (int measure = first->GetStartMeasure(); measure <= first->GetEndMeasure(); ++measure) {
        const fx::Frame* firstFrame = first->GetFrame(measure);
        const fx::Frame* secondFrame = second->GetFrame(measure);
        if (firstFrame != nullptr && secondFrame != nullptr) {
            HoldBothInFirstCell(firstFrame, secondFrame);
        }
    }
}

}  // namespace

bool RemoveLayers(const FCMusicRegion& region, int layerMask, bool deleteExpressions) {
    bool changed = false;
    for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
        int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        if (!Absorb(RemoveFromStaff(region, layerMask, deleteExpressions, staffID), changed)) {
            return false;
        }
    }
    return changed;
}

// A hidden layer loads without frames, and a read-only frame is not saved: swapping with either
// would leave one layer's music in both places and lose the other's, so such a staff is passed
// over. A refused save stops the swap before the next staff.
bool SwapLayers(const FCMusicRegion& region, int layerMask) {
    bool changed = false;
    for (int slot = region.GetStartSlot(); slot <= region.GetEndSlot(); ++slot) {
        int staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        FCNoteEntryLayers layers(staffID, region.GetStartMeasure(), region.GetEndMeasure());
        // Layers that do not load hold no frames and are passed over below.
        static_cast<void>(layers.LoadLayers());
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
        if (a->HasReadOnlyFrame() || b->HasReadOnlyFrame()) continue;
        HoldBothLayersInFirst(a, b);
        a->Relabel(indexB);
        b->Relabel(indexA);
        if (!a->Save() || !b->Save()) return false;
        if (SwapLayerExpressions(region, staffID, indexB + 1, indexA + 1) == Outcome::Failed) {
            return false;
        }
        changed = true;
    }
    return changed;
}
