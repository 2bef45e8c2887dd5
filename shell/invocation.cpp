#include "shell/invocation.h"

#include "shell/exports.h"
#include "taskwindow/lamellowindow.h"
#include "taskwindow/tasksettingsfile.h"
#include "ui/messageboxes.h"

namespace {

constexpr int ShowNormally = 1;

FCUI* userInterface = nullptr;
FCLamelloWindow* taskWindow = nullptr;

}  // namespace

FCLamelloWindow* GetTaskWindow() { return taskWindow; }

extern "C" {

// An open window is only brought to the front: the settings are read once, when the window is
// made.
std::uint32_t WINAPI FinaleExtensionInvoke(HWND hostWindow, std::uint32_t, std::uint32_t,
                                           std::uint32_t) {
    if (userInterface == nullptr) userInterface = new FCUI(hostWindow);
    if (taskWindow == nullptr) {
        taskWindow = new FCLamelloWindow(userInterface);
        taskWindow->CreateControls();
    }
    if (taskWindow->IsOpen()) {
        ShowWindow(taskWindow->GetHandle(), ShowNormally);
        if (taskWindow->IsOpen()) SetActiveWindow(taskWindow->GetHandle());
        return 0;
    }
    taskWindow->ShowModeless(hostWindow);
    return 0;
}

// Without an invocation there is no window, and the settings file is not touched.
void WINAPI FinaleExtensionTerminate(std::uint32_t) {
    if (taskWindow != nullptr) {
        if (taskWindow->IsOpen() && IsWindowVisible(taskWindow->GetHandle()) != FALSE) {
            taskWindow->Close();
        }
        SaveTaskSettings(taskWindow);
        delete taskWindow;
        taskWindow = nullptr;
    }
    delete userInterface;
    userInterface = nullptr;
}
}
