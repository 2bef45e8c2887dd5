// Moves the layer-1 music of each selected staff into its own layer of the top or bottom staff:
// the staff of the first selected slot goes to layer 1, the next to layer 2, and so on.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base.h"
#include "core/strings.h"
#include "tasks/layers/layertoolkit.h"

class FCMusicRegion;

class FCStavesToLayersHandler : public __FCBase {
public:
    // Takes the destination from the stored task settings.
    FCStavesToLayersHandler();

    const char* ClassName() const override { return "FCStavesToLayersHandler"; }

    // In place of the stored destination: 0 for the top staff of the selection, any other value
    // for the bottom one.
    void SetDestination(std::int32_t destination) { destinationBottom_ = destination != 0; }

    // Reads the current selection itself; false, with the score untouched, when a check fails.
    bool Merge();
    bool CheckStaves();
    FCString* GetErrorText() { return &errorText_; }
    FCString* GetErrorCaption() { return &errorCaption_; }

private:
    bool HasMusicBeyondLayer1(const FCMusicRegion& region, int staffID, int layers) const;
    bool EveryStaffMoved(const FCMusicRegion& selection, const std::vector<int>& staves,
                         int destination);
    void SetCheckError(const FCString& text);

    FCLayerToolkit toolkit_;
    FCString errorText_;
    FCString errorCaption_;
    bool destinationBottom_;
};
