#include "tasks/layers/expressionmerge.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <span>
#include <vector>

#include "model/entrylayers.h"
#include "model/region.h"
#include "model/smartshapes.h"
#include "shell/hostinterface.h"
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

// The expressions of one measure with the copies already deleted; a deleted copy stays in the
// list but must not be matched, deleted or saved again. A copy is only ever on its expression's
// staff, so each expression's later ones on that staff are kept at hand: a measure of a large
// score holds many staves' expressions.
class MeasureExpressions {
public:
    explicit MeasureExpressions(int measure) {
        expressions_.LoadAllForItem(static_cast<std::uint16_t>(measure));
        auto count = static_cast<std::size_t>(expressions_.GetCount());
        deleted_.assign(count, false);
        byStaff_.resize(count);
        std::iota(byStaff_.begin(), byStaff_.end(), 0);
        std::stable_sort(byStaff_.begin(), byStaff_.end(),
                         [this](int a, int b) { return StaffAt(a) < StaffAt(b); });
        rank_.resize(count);
        staffEnd_.resize(count);
        for (std::size_t first = 0; first < count;) {
            std::size_t end = first;
            while (end < count && StaffAt(byStaff_[end]) == StaffAt(byStaff_[first])) ++end;
            for (std::size_t place = first; place < end; ++place) {
                auto index = static_cast<std::size_t>(byStaff_[place]);
                rank_[index] = place;
                staffEnd_[index] = end;
            }
            first = end;
        }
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
    // The indices after index of the expressions on its staff, in order.
    std::span<const int> LaterOnStaff(int index) const {
        auto at = static_cast<std::size_t>(index);
        return std::span<const int>(byStaff_).subspan(rank_[at] + 1, staffEnd_[at] - rank_[at] - 1);
    }

private:
    std::uint16_t StaffAt(int index) const { return expressions_.GetItemAt(index)->GetStaff(); }

    FCExpressions expressions_;
    std::vector<bool> deleted_;
    std::vector<int> byStaff_;
    std::vector<std::size_t> rank_;
    std::vector<std::size_t> staffEnd_;
};

// Measures of one layer whose frames are read together: enough to spare a load of each cell,
// few enough that the frames read stay in the cache.
constexpr int MeasuresPerRead = 16;

// What the merge asks of a staff, asked once per staff, measure and layer: every measure holds
// an expression for each layer of each staff. A layer is read only when the answer needs it, so
// that the layers the copies cover are mostly left unread.
class StaffFacts {
public:
    explicit StaffFacts(const FCMusicRegion* region)
        : region_(region),
          firstMeasure_(region->GetStartMeasure()),
          layers_(std::min<int>(fx::GetMaxLayers(), LayerCount)) {}

    bool IsInRegion(int staffID) {
        Facts& facts = FactsOf(staffID);
        if (facts.inRegion < 0) facts.inRegion = IsRegionStaff(staffID) ? 1 : 0;
        return facts.inRegion == 1;
    }
    // Whether some layer holds entries in the measure and each that does is one of the given.
    bool UsesOnlyLayers(int measure, int staffID, int layerBits) {
        Facts& facts = FactsOf(staffID);
        for (int layerIndex = 0; layerIndex < layers_; ++layerIndex) {
            if ((LayerBit(layerIndex + 1) & layerBits) == 0 &&
                IsUsed(facts, staffID, layerIndex, measure)) {
                return false;
            }
        }
        for (int layerIndex = 0; layerIndex < layers_; ++layerIndex) {
            if ((LayerBit(layerIndex + 1) & layerBits) != 0 &&
                IsUsed(facts, staffID, layerIndex, measure)) {
                return true;
            }
        }
        return false;
    }

private:
    struct Facts {
        int inRegion = -1;
        // Per measure of the region: the layers read, and of those the ones holding entries.
        std::vector<std::uint8_t> readLayers;
        std::vector<std::uint8_t> usedLayers;
    };

    Facts& FactsOf(int staffID) { return facts_[staffID]; }
    std::size_t SlotOf(int measure) const {
        return static_cast<std::size_t>(measure - firstMeasure_);
    }
    bool IsRegionStaff(int staffID) const {
        std::int16_t slot = region_->CalcSlotOfStaff(static_cast<std::int16_t>(staffID));
        return slot >= 1 && slot >= region_->GetStartSlot() && slot <= region_->GetEndSlot();
    }
    bool IsUsed(Facts& facts, int staffID, int layerIndex, int measure) const {
        if (facts.readLayers.empty()) {
            auto measures = static_cast<std::size_t>(region_->GetEndMeasure() - firstMeasure_ + 1);
            facts.readLayers.assign(measures, 0);
            facts.usedLayers.assign(measures, 0);
        }
        auto bit = static_cast<std::uint8_t>(LayerBit(layerIndex + 1));
        if ((facts.readLayers[SlotOf(measure)] & bit) == 0) {
            ReadLayer(staffID, layerIndex, measure, facts);
        }
        return (facts.usedLayers[SlotOf(measure)] & bit) != 0;
    }
    // From the measure on. A layer that does not load over those measures leaves each of them to
    // be read alone, so that a frame the host refuses costs only its own cell.
    void ReadLayer(int staffID, int layerIndex, int first, Facts& facts) const {
        int last = std::min<int>(first + MeasuresPerRead - 1, region_->GetEndMeasure());
        auto bit = static_cast<std::uint8_t>(LayerBit(layerIndex + 1));
        FCNoteEntryLayer layer(layerIndex, staffID, first, last);
        layer.SetVisibleOnly(false);
        bool loaded = layer.LoadFrames();
        for (int measure = first; measure <= last; ++measure) {
            bool used =
                loaded ? HoldsEntries(layer, measure) : HoldsEntries(layerIndex, staffID, measure);
            facts.readLayers[SlotOf(measure)] |= bit;
            if (used) facts.usedLayers[SlotOf(measure)] |= bit;
        }
    }
    // Only the frames' entry counts are read, so no entry objects are built.
    static bool HoldsEntries(const FCNoteEntryLayer& layer, int measure) {
        const fx::Frame* frame = layer.GetFrame(measure);
        return frame != nullptr && frame->entryCount > 0;
    }
    // A layer that does not load holds no entries.
    static bool HoldsEntries(int layerIndex, int staffID, int measure) {
        FCNoteEntryLayer layer(layerIndex, staffID, measure, measure);
        layer.SetVisibleOnly(false);
        return layer.LoadFrames() && HoldsEntries(layer, measure);
    }

    const FCMusicRegion* region_;
    int firstMeasure_;
    int layers_;
    std::map<int, Facts> facts_;
};

// The layers of the expression at index and of its copies.
int LayersWithCopies(const MeasureExpressions& list, int index) {
    FCExpression* expression = list.Live(index);
    int layers = LayerBit(expression->GetLayerAssignment());
    for (int other : list.LaterOnStaff(index)) {
        FCExpression* copy = list.Live(other);
        if (copy != nullptr && IsIdenticalCopy(expression, copy)) {
            layers |= LayerBit(copy->GetLayerAssignment());
        }
    }
    return layers;
}

// Deletes the later copies, last first, and makes the expression one for all layers. Saving it
// changed the score even when no copy went (a layer used alone), and the edit must keep that.
Outcome MergeCopiesInto(MeasureExpressions& list, int index) {
    FCExpression* expression = list.Live(index);
    std::span<const int> later = list.LaterOnStaff(index);
    for (auto other = later.rbegin(); other != later.rend(); ++other) {
        FCExpression* copy = list.Live(*other);
        if (copy == nullptr || !IsIdenticalCopy(expression, copy)) continue;
        if (!list.Delete(*other)) return Outcome::Failed;
    }
    expression->SetLayerAssignment(0);
    if (LayerBit(expression->GetSecondLayer()) != 0) expression->SetSecondLayer(0);
    return ChangedIf(expression->Save());
}

Outcome MergeMeasure(int measure, StaffFacts& staves) {
    MeasureExpressions list(measure);
    bool changed = false;
    for (int index = 0; index < list.GetCount(); ++index) {
        FCExpression* expression = list.Live(index);
        if (expression == nullptr || !staves.IsInRegion(expression->GetStaff())) continue;
        if (expression->GetLayerAssignment() == 0) continue;
        int copied = LayersWithCopies(list, index);
        if (!staves.UsesOnlyLayers(measure, expression->GetStaff(), copied)) continue;
        if (!Absorb(MergeCopiesInto(list, index), changed)) return Outcome::Failed;
    }
    return changed ? Outcome::Changed : Outcome::Unchanged;
}

}  // namespace

bool MergeLayerExpressions(const FCMusicRegion* region) {
    if (region == nullptr || region->IsEmpty()) return false;
    StaffFacts staves(region);
    bool changed = false;
    for (int measure = region->GetStartMeasure(); measure <= region->GetEndMeasure(); ++measure) {
        if (!Absorb(MergeMeasure(measure, staves), changed)) return false;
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
