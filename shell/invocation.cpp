#include "shell/exports.h"

// The task window opens here once the window exists in the plug-in; until then invoking the
// menu item and terminating leave the score and the settings untouched.
extern "C" {

std::uint32_t WINAPI FinaleExtensionInvoke(HWND, std::uint32_t, std::uint32_t, std::uint32_t) {
    return 0;
}

void WINAPI FinaleExtensionTerminate(std::uint32_t) {}
}
