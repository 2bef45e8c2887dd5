// The Percussion Lines group's handler: the note-type lists built from the selection's
// percussion layouts, the layer and process-notes filters, and the run over the selection.
#pragma once

#include <cstdint>

#include "shell/taskhandler.h"

class FCNumbers;

class FCPercussionLinesBlockHandler : public FCLMTaskBlockHandler {
public:
    using FCLMTaskBlockHandler::FCLMTaskBlockHandler;

    const char* ClassName() const override { return "FCPercussionLinesBlockHandler"; }

    bool Execute() override;
    void RegisterControls(FCTaskControlInfos& infos) override;
    void LoadControls() override;
    void StoreControls() override;
    bool Validate() override;

    // Between a check list whose rows were made from the note descriptions and a list of
    // note-type words.
    static void SetTypeChecks(FCCtrlDataList* list, const FCNumbers& types);
    static void GetTypeChecks(const FCCtrlDataList* list, FCNumbers* types);

private:
    void LoadNoteTypeChoice();
    void LoadNoteTypeTicks(const FCNumbers& types);
};
