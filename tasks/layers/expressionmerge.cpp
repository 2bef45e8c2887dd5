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

// Measures whose used layers are read together, a layer at a time: enough to spare a load of
// each cell's layers, few enough that the entries read stay in the cache.
constexpr int MeasuresPerRead = 16;
constexpr std::int8_t Unknown = -1;

// What the merge asks of a staff, asked once per staff and measure: every measure holds an
// expression for each layer of each staff.
class StaffFacts {
public:
    explicit StaffFacts(const FCMusicRegion* region)
        : region_(region), firstMeasure_(region->GetStartMeasure()) {}

    bool IsInRegion(int staffID) {
        Facts& facts = FactsOf(staffID);
        if (facts.inRegion < 0) facts.inRegion = IsRegionStaff(staffID) ? 1 : 0;
        return facts.inRegion == 1;
    }
    int UsedLayers(int measure, int staffID) {
        Facts& facts = FactsOf(staffID);
        if (facts.usedLayers.empty()) {
            auto measures = static_cast<std::size_t>(region_->GetEndMeasure() - firstMeasure_ + 1);
            facts.usedLayers.assign(measures, Unknown);
        }
        if (UsedAt(facts, measure) == Unknown) ReadUsedLayers(staffID, measure, facts);
        return UsedAt(facts, measure);
    }

private:
    struct Facts {
        int inRegion = -1;
        // Per measure of the region.
        std::vector<std::int8_t> usedLayers;
    };

    Facts& FactsOf(int staffID) { return facts_[staffID]; }
    std::int8_t& UsedAt(Facts& facts, int measure) const {
        return facts.usedLayers[static_cast<std::size_t>(measure - firstMeasure_)];
    }
    bool IsRegionStaff(int staffID) const {
        std::int16_t slot = region_->CalcSlotOfStaff(static_cast<std::int16_t>(staffID));
        return slot >= 1 && slot >= region_->GetStartSlot() && slot <= region_->GetEndSlot();
    }
    // From the measure on. A layer that does not load over those measures leaves each of them to
    // be asked alone, so that a frame the host refuses costs only its own cell. Only the frames'
    // entry counts are read, so no entry objects are built.
    void ReadUsedLayers(int staffID, int first, Facts& facts) const {
        int last = std::min<int>(first + MeasuresPerRead - 1, region_->GetEndMeasure());
        for (int measure = first; measure <= last; ++measure) UsedAt(facts, measure) = 0;
        int layers = std::min<int>(fx::GetMaxLayers(), LayerCount);
        for (int layerIndex = 0; layerIndex < layers; ++layerIndex) {
            FCNoteEntryLayer layer(layerIndex, staffID, first, last);
            layer.SetVisibleOnly(false);
            if (!layer.LoadFrames()) {
                for (int measure = first; measure <= last; ++measure) {
                    UsedAt(facts, measure) =
                        static_cast<std::int8_t>(UsedLayerMask(measure, staffID));
                }
                return;
            }
            auto bit = static_cast<std::int8_t>(LayerBit(layerIndex + 1));
            for (int measure = first; measure <= last; ++measure) {
                const fx::Frame* frame = layer.GetFrame(measure);
                if (frame != nullptr && frame->entryCount > 0) UsedAt(facts, measure) |= bit;
            }
        }
    }

    const FCMusicRegion* region_;
    int firstMeasure_;
    std::map<int, Facts> facts_;
};

// The layers of the measure that are left without a copy of the expression at index.
int LayersWithoutCopy(const MeasureExpressions& list, int index, int usedLayers) {
    FCExpression* expression = list.Live(index);
    int missing = usedLayers & ~LayerBit(expression->GetLayerAssignment());
    for (int other : list.LaterOnStaff(index)) {
        FCExpression* copy = list.Live(other);
        if (copy != nullptr && IsIdenticalCopy(expression, copy)) {
            missing &= ~LayerBit(copy->GetLayerAssignment());
        }
    }
    return missing;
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
        int usedLayers = staves.UsedLayers(measure, expression->GetStaff());
        if (usedLayers == 0 || LayersWithoutCopy(list, index, usedLayers) != 0) continue;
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
