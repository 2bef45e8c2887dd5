// Removing and swapping the layers of each staff of a region. A layer mask has bit value 1 for
// layer 1 up to 8 for layer 4. Hidden layers are never touched.
#pragma once

class FCMusicRegion;

// The entries of the masked layers that the region includes, and with deleteExpressions their
// layer-assigned expressions. True when anything went.
bool RemoveLayers(const FCMusicRegion& region, int layerMask, bool deleteExpressions);
// The first and the last layer of the mask change places, entries and expressions alike.
bool SwapLayers(const FCMusicRegion& region, int layerMask);
