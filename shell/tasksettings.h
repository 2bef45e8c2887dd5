// The options of every task, the last chosen task and the respace flag, as one process-wide
// record that outlives the task window and its short-lived handlers. The settings file is read
// into it and written from it by the task window.
#pragma once

#include <cstdint>

#include "core/base.h"
#include "core/strings.h"

// The stored values, each with its default. Layer masks have bit 0 for layer 1.
struct TaskOptionValues {
    std::int32_t task = 0;
    bool respaceIfNecessary = true;

    std::int32_t copySource = 1;
    std::int32_t copyDestination = 2;
    bool copyOverwrite = false;
    bool copyExpressions = false;
    std::int32_t moveSource = 1;
    std::int32_t moveDestination = 2;
    std::int32_t moveExistingContents = 0;
    std::int32_t swapLayers = 3;
    std::int32_t removeLayers = 1;
    bool removeExpressions = true;
    std::int32_t keepLayers = 1;
    bool keepExpressions = true;
    bool mergeRemoveUnisons = true;
    bool mergeCenterOneLayerRests = true;
    bool splitCenterRests = true;
    bool splitDuplicateUnisons = true;
    bool splitSimplifyRests = true;
    bool splitVoicesKeepStemDirection = true;

    std::int32_t stavesMergeMode = 0;
    bool stavesMergeRemoveSources = true;
    bool stavesMergeLayer1Sources = false;
    std::int32_t stavesMergeDestination = 0;
    bool stavesMergeSortLayers = true;
    std::int32_t stavesSplitMode = 0;
    bool stavesSplitSingleUnisons = true;
    std::int32_t stavesSplitDirection = 0;
    std::int32_t stavesSplitSimplification = 0;
    std::int32_t stavesFromLayersDirection = 0;
    // Stored under two keys each, an older and a newer spelling.
    std::int32_t stavesFromVoicesDirection = 0;
    bool stavesFromVoicesSingleUnisons = false;
    std::int32_t stavesToLayersDestination = 0;
    std::int32_t stavesToLayersSortOrder = 0;
    bool stavesSwapRetainClefs = true;

    std::int32_t chordLinesLayers = 15;
    std::int32_t chordLinesProcessMode = 0;
    std::int32_t chordLinesProcessModeNoSingle = 0;
    std::int32_t addInterval = 1;
    std::int32_t addReference = 0;
    std::int32_t deleteMode = 0;
    FCString deleteCustomText{"1"};
    std::int32_t dropMode = 0;
    bool dropRequire4 = true;
    std::int32_t keepLine = 0;
    FCString keepCustomText{"1"};
    std::int32_t rotateDirection = 0;
    std::int32_t transposeMode = 0;
    FCString transposeCustomText{"1"};
    std::int32_t transposeInterval = 6;
    std::int32_t transposeDirection = 0;
    std::int32_t splitUnisonsDirection = 0;

    std::int32_t percussionLayers = 15;
    std::int32_t percussionAddNote = 0;
    std::int32_t percussionProcessMode = 0;
};

struct TaskSettingsRecord : TaskOptionValues {
    // The percussion note types ticked for Delete and for Keep; kept for the session only.
    FCNumbers percussionDeleteTypes;
    FCNumbers percussionKeepTypes;

    void RestoreDefaults();
};

extern TaskSettingsRecord TaskSettings;
