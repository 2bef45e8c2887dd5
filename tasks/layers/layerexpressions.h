// Layer-assigned expressions follow their layer's music: they go with a cleared layer, move or
// are copied with a moved or copied layer, and change places with a swapped one. Layers are
// numbered 1 to 4; each helper walks the measures of the region and tells whether it changed
// anything.
#pragma once

class FCMusicRegion;

bool DeleteLayerExpressions(const FCMusicRegion& region, int staffID, int layer);
bool SwapLayerExpressions(const FCMusicRegion& region, int staffID, int layerA, int layerB);
bool MoveLayerExpressions(const FCMusicRegion& region, int sourceStaffID, int sourceLayer,
                          int destinationLayer, int destinationStaffID);
bool CopyLayerExpressions(const FCMusicRegion& region, int sourceStaffID, int sourceLayer,
                          int destinationLayer, int destinationStaffID);
