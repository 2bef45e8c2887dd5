// Replaces an expression entered once for each layer that holds music at a place of a staff by
// one expression for all layers.
#pragma once

#include <cstdint>

class FCMusicRegion;

// True when some expression became one for all layers; false also when the host refused a
// write, which ends the merge.
bool MergeLayerExpressions(const FCMusicRegion* region);
// Bit value 1 for layer 1 up to 8 for layer 4, set for each layer, shown or hidden, that holds
// entries in the measure of the staff.
int UsedLayerMask(int measure, int staffID);
