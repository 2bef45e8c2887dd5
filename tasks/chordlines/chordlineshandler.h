// The Chord Lines group's handler: the option controls of each chord-line task, their stored
// values, the check of the custom line list, and the run over the selection's note entries.
#pragma once

#include <cstdint>

#include "shell/taskhandler.h"

class FCString;

class FCChordLinesBlockHandler : public FCLMTaskBlockHandler {
public:
    using FCLMTaskBlockHandler::FCLMTaskBlockHandler;

    const char* ClassName() const override { return "FCChordLinesBlockHandler"; }

    bool Execute() override;
    void RegisterControls(FCTaskControlInfos& infos) override;
    void LoadControls() override;
    void UpdateControls() override;
    void StoreControls() override;
    bool Validate() override;

    // The custom line list in the edit control; on false the error text holds the message.
    static bool CheckLineList(FCCtrlEdit* edit, FCString* errorText);

private:
    // Whether Popup1 shows a mode that reads the custom line list.
    bool ShowsCustomMode() const;

    // Rotate shows no "Single Notehead" row, so its popup falls back to "Any Note" when another
    // task stored that filter; storing that fallback would lose the other task's choice.
    bool showsFallbackForSingleNotehead_ = false;
};
