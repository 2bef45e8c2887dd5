// The owner of the plug-in's message boxes. Every box is owned by the window Finale handed to
// the plug-in when it was invoked.
#pragma once

#include <cstdint>

#include "core/strings.h"
#include "platform/win32.h"

// False exactly while an FCUI message box is open: the activation changes a box causes must
// not roll the window up or down, nor move it.
bool UIInteractive();

class FCUI : public __FCBase {
public:
    explicit FCUI(HWND hostWindow) : hostWindow_(hostWindow) {}
    const char* ClassName() const override { return "FCUI"; }

    HWND GetHostWindow() const { return hostWindow_; }

    // A null message shows nothing; a null or empty caption shows the box's default caption.
    void AlertError(const char* message, const char* caption = nullptr);
    void AlertError(const FCString* message, const FCString* caption = nullptr);
    // 2 for Yes, 3 for No, 4 for any other answer or when nothing was shown.
    std::int32_t AskYesNo(const char* message, const char* caption = nullptr);
    std::int32_t AskYesNo(const FCString* message, const FCString* caption = nullptr);
    void AlertInfo(const char* message, const char* caption = nullptr);
    void AlertInfo(const FCString* message, const FCString* caption = nullptr);

private:
    // The answer of the box, or 0 when the message is null and nothing is shown.
    int Show(const FCString* message, const FCString* caption, const char* defaultCaption,
             UINT type);

    HWND hostWindow_;
};
