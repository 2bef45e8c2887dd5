// Layer-assigned expressions follow their layer's music: they go with a cleared layer, move or
// are copied with a moved or copied layer, and change places with a swapped one. Layers are
// numbered 1 to 4; each helper walks the measures of the region and tells whether it changed
// anything, and stops at the first write the host refuses.
#pragma once

#include <vector>

#include "tasks/layers/outcome.h"

class FCMusicRegion;

// The measures of a region that hold any expression, found with one load of each. The helpers
// below give expressions only to measures that hold some, so while only they write expressions
// the other measures hold none, and each staff's walk passes them over.
class ExpressionMeasures {
public:
    explicit ExpressionMeasures(const FCMusicRegion& region);
    int GetFirst() const { return first_; }
    int GetLast() const { return first_ + static_cast<int>(holdsAny_.size()) - 1; }
    bool HoldsAny(int measure) const {
        return holdsAny_[static_cast<std::size_t>(measure - first_)];
    }

private:
    int first_;
    std::vector<bool> holdsAny_;
};

[[nodiscard]] Outcome DeleteLayerExpressions(const ExpressionMeasures& measures, int staffID,
                                             int layer);
[[nodiscard]] Outcome SwapLayerExpressions(const ExpressionMeasures& measures, int staffID,
                                           int layerA, int layerB);
[[nodiscard]] Outcome MoveLayerExpressions(const ExpressionMeasures& measures, int sourceStaffID,
                                           int sourceLayer, int destinationLayer,
                                           int destinationStaffID);
[[nodiscard]] Outcome CopyLayerExpressions(const ExpressionMeasures& measures, int sourceStaffID,
                                           int sourceLayer, int destinationLayer,
                                           int destinationStaffID);
