#include "tasks/layers/expressionmerge.h"

#include <vector>

#include "model/entrylayers.h"
#include "model/region.h"
#include "model/smartshapes.h"
#include "tasks/layers/outcome.h"

namespace {

constexpr int LayerCount = 4;

int LayerBit(int layerAssignment) {
    if (layerAssignment < 1 || layerAssignment > LayerCount) return 0;
    return 1 << (layerAssignment - 1);
}

bool IsIdenticalCopy(FCExpression* expression, FCExpression* other) {
    return other->GetLayerAssignment() != 0 && other->GetStaff() == expression->GetStaff() &&
           expression->HasSameIdentityAs(other);
}

bool IsOnRegionStaff(FCExpression* expression, const FCMusicRegion* region) {
    std::int16_t slot = region->CalcSlotOfStaff(static_cast<std::int16_t>(expression->GetStaff()));
    return slot >= 1 && slot >= region->GetStartSlot() && slot <= region->GetEndSlot();
}

// The expressions of one measure with the copies already deleted; a deleted copy stays in the
// list but must not be matched, deleted or saved again.
class MeasureExpressions {
public:
    explicit MeasureExpressions(int measure) {
        expressions_.LoadAllForItem(static_cast<std::uint16_t>(measure));
        deleted_.assign(static_cast<std::size_t>(expressions_.GetCount()), false);
    }

    int GetCount() const { return expressions_.GetCount(); }
    FCExpression* Live(int index) const {
        return deleted_[static_cast<std::size_t>(index)] ? nullptr : expressions_.GetItemAt(index);
    }
    bool Delete(int index) {
        if (!expressions_.GetItemAt(index)->DeleteData()) return false;
        deleted_[static_cast<std::size_t>(index)] = true;
        return true;
    }

private:
    FCExpressions expressions_;
    std::vector<bool> deleted_;
};

// The layers of the measure that are left without a copy of the expression at index.
int LayersWithoutCopy(const MeasureExpressions& list, int index, int usedLayers) {
    FCExpression* expression = list.Live(index);
    int missing = usedLayers & ~LayerBit(expression->GetLayerAssignment());
    for (int other = list.GetCount() - 1; other > index; --other) {
        FCExpression* copy = list.Live(other);
        if (copy != nullptr && IsIdenticalCopy(expression, copy)) {
            missing &= ~LayerBit(copy->GetLayerAssignment());
        }
    }
    return missing;
}

// Deletes the later copies and makes the expression one for all layers. Saving it changed the
// score even when no copy went (a layer used alone), and the edit must keep that.
Outcome MergeCopiesInto(MeasureExpressions& list, int index) {
    FCExpression* expression = list.Live(index);
    for (int other = list.GetCount() - 1; other > index; --other) {
        FCExpression* copy = list.Live(other);
        if (copy == nullptr || !IsIdenticalCopy(expression, copy)) continue;
        if (!list.Delete(other)) return Outcome::Failed;
    }
    expression->SetLayerAssignment(0);
    if (LayerBit(expression->GetSecondLayer()) != 0) expression->SetSecondLayer(0);
    return ChangedIf(expression->Save());
}

Outcome MergeMeasure(int measure, const FCMusicRegion* region) {
    MeasureExpressions list(measure);
    bool changed = false;
    for (int index = 0; index < list.GetCount(); ++index) {
        FCExpression* expression = list.Live(index);
        if (expression == nullptr || !IsOnRegionStaff(expression, region)) continue;
        if (expression->GetLayerAssignment() == 0) continue;
        int usedLayers = UsedLayerMask(measure, expression->GetStaff());
        if (usedLayers == 0 || LayersWithoutCopy(list, index, usedLayers) != 0) continue;
        if (!Absorb(MergeCopiesInto(list, index), changed)) return Outcome::Failed;
    }
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

}  // namespace

bool MergeLayerExpressions(const FCMusicRegion* region) {
    if (region == nullptr || region->IsEmpty()) return false;
    bool changed = false;
    for (int measure = region->GetStartMeasure(); measure <= region->GetEndMeasure(); ++measure) {
        if (!Absorb(MergeMeasure(measure, region), changed)) return false;
    }
    return changed;
}

int UsedLayerMask(int measure, int staffID) {
    FCNoteEntryLayers layers(staffID, measure, measure);
    layers.SetVisibleOnly(false);
    // A layer that does not load holds no entries, which is what the mask says of it.
    static_cast<void>(layers.LoadLayers());
    int mask = 0;
    for (int index = 0; index < layers.GetCount() && index < LayerCount; ++index) {
        if (layers.GetItemAt(index)->GetCount() > 0) mask |= 1 << index;
    }
    return mask;
}
