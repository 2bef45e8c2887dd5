// The Layers group's handler: the option controls of each layer task, their stored values,
// the checks before a task runs, and the call of the task's operation on the selection.
#pragma once

#include <cstdint>

#include "shell/taskhandler.h"
#include "tasks/layers/layertoolkit.h"

class FCMusicRegion;

class FCLayersBlockHandler : public FCLMTaskBlockHandler {
public:
    using FCLMTaskBlockHandler::FCLMTaskBlockHandler;

    const char* ClassName() const override { return "FCLayersBlockHandler"; }

    bool Execute() override;
    void RegisterControls(FCTaskControlInfos& infos) override;
    void LoadControls() override;
    void StoreControls() override;
    bool Validate() override;

private:
    bool Copy(const FCMusicRegion& region);
    bool Move(const FCMusicRegion& region);

    FCLayerToolkit toolkit_;
};
