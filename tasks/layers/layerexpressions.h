// Layer-assigned expressions follow their layer's music: they go with a cleared layer, move or
// are copied with a moved or copied layer, and change places with a swapped one. Layers are
// numbered 1 to 4; each helper walks the measures of the region and tells whether it changed
// anything, and stops at the first write the host refuses.
#pragma once

#include "tasks/layers/outcome.h"

class FCMusicRegion;

[[nodiscard]] Outcome DeleteLayerExpressions(const FCMusicRegion& region, int staffID, int layer);
[[nodiscard]] Outcome SwapLayerExpressions(const FCMusicRegion& region, int staffID, int layerA,
                                           int layerB);
[[nodiscard]] Outcome MoveLayerExpressions(const FCMusicRegion& region, int sourceStaffID,
                                           int sourceLayer, int destinationLayer,
                                           int destinationStaffID);
[[nodiscard]] Outcome CopyLayerExpressions(const FCMusicRegion& region, int sourceStaffID,
                                           int sourceLayer, int destinationLayer,
                                           int destinationStaffID);
