// Message boxes, beeps and system metrics. A box is modal to its owner: while it is up the
// owner is disabled and the active window loses the activation; afterwards the owner is
// enabled again and activated, as Windows does, or the previously active window when the
// owner is not a window of the stand-in.
#include "platform/standin/windowsystem.h"

using namespace win32standin;

namespace {

int DecliningAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDCANCEL;
    }
}

int TakeAnswer(UINT type) {
    auto& answers = TheSystem().messageBoxAnswers;
    if (answers.empty()) return DecliningAnswer(type);
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace

extern "C" int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    System& system = TheSystem();
    MessageBoxRecord record;
    record.owner = owner;
    record.text = std::u16string(TextAt(reinterpret_cast<LPARAM>(text)));
    record.caption =
        caption != nullptr ? std::u16string(TextAt(reinterpret_cast<LPARAM>(caption))) : u"Error";
    record.type = type;

    HWND previouslyActive = system.active;
    bool ownerIsWindow = IsWindow(owner) != FALSE;
    bool ownerWasEnabled = ownerIsWindow && IsWindowEnabled(owner) != FALSE;
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    Activate(nullptr, WA_INACTIVE);
    if (system.messageBoxObserver) system.messageBoxObserver(record);

    record.answer = TakeAnswer(type);
    system.messageBoxes.push_back(record);

    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    HWND reactivate = ownerIsWindow && IsWindow(owner) ? TopLevelOf(owner) : previouslyActive;
    if (IsWindow(reactivate)) Activate(reactivate, WA_ACTIVE);
    return record.answer;
}

extern "C" BOOL WINAPI MessageBeep(UINT type) {
    TheSystem().beeps.push_back(type);
    return TRUE;
}

extern "C" int WINAPI GetSystemMetrics(int index) { return Metric(index); }
