// The Staves group's handler: the option controls of each staff task, their stored values, the
// checks of the selection's shape, and the hand-over to the task's work object.
#pragma once

#include <cstdint>

#include "shell/taskhandler.h"

class FCMusicRegion;
class FCSplitStavesHandler;

class FCStavesBlockHandler : public FCLMTaskBlockHandler {
public:
    using FCLMTaskBlockHandler::FCLMTaskBlockHandler;

    const char* ClassName() const override { return "FCStavesBlockHandler"; }

    bool Execute() override;
    void RegisterControls(FCTaskControlInfos& infos) override;
    void LoadControls() override;
    void UpdateControls() override;
    void StoreControls() override;
    bool Validate() override;

private:
    // False when the user works in a part and does not want the task run there.
    bool ConfirmPartWork(const char* question, const char* caption);
    bool ValidateSplit(const FCMusicRegion& region);
    bool Merge();
    bool Split(const FCMusicRegion& region);
    bool SplitFromLayers(const FCMusicRegion& region);
    bool MergeToLayers();
    bool SplitFromVoices(const FCMusicRegion& region);
    // Shows the work object's message when its work failed.
    bool Report(bool succeeded, const FCString* text, const FCString* caption);
};
