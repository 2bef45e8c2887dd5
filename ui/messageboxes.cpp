/*
 * Shows errors, notices and yes/no questions as modal Windows message boxes owned by one host
 * window. The 8-bit calls wrap their texts and pass them to the string calls, which share one
 * function that picks the caption and opens the box. That function also clears a file-wide flag
 * for as long as the box is open, and window code can query it.
 */
#include "ui/messageboxes.h"

namespace {

bool interactive = true;

constexpr std::int32_t AnsweredYes = 2;
constexpr std::int32_t AnsweredNo = 3;
constexpr std::int32_t AnsweredOther = 4;

// The 8-bit forms take their texts into strings; a null text stays null.
class OptionalString {
public:
    // Remembers a null apart from an empty text, because a null message opens no box while an
    // empty one does.
    explicit OptionalString(const char* text) : present_(text != nullptr), string_(text) {}
    const FCString* Get() const { return present_ ? &string_ : nullptr; }

private:
    bool present_;
    FCString string_;
};

}  // namespace

bool UIInteractive() { return interactive; }

int FCUI::Show(const FCString* message, const FCString* caption, const char* defaultCaption,
               UINT type) {
    if (message == nullptr) return 0;
    FCString shownCaption(defaultCaption);
    if (caption != nullptr && caption->GetLength() > 0) shownCaption = *caption;
    // MessageBoxW runs its own message loop, so other window procedures can run before it returns;
    // the flag has to be down before the call.
    interactive = false;
    int answer = MessageBoxW(hostWindow_, message->GetUnicodeString(),
                             shownCaption.GetUnicodeString(), type);
    interactive = true;
    return answer;
}

void FCUI::AlertError(const char* message, const char* caption) {
    // Both temporaries live until the end of this statement, so the pointers stay valid while the
    // box is open.
    AlertError(OptionalString(message).Get(), OptionalString(caption).Get());
}

void FCUI::AlertError(const FCString* message, const FCString* caption) {
    Show(message, caption, "Error", MB_OK | MB_ICONERROR);
}

std::int32_t FCUI::AskYesNo(const char* message, const char* caption) {
    return AskYesNo(OptionalString(message).Get(), OptionalString(caption).Get());
}

std::int32_t FCUI::AskYesNo(const FCString* message, const FCString* caption) {
    switch (Show(message, caption, "Yes/No?", MB_YESNO)) {
        case IDYES:
            return AnsweredYes;
        case IDNO:
            return AnsweredNo;
        // Also takes the 0 that Show returns for a null message and that MessageBoxW returns when
        // it fails.
        default:
            return AnsweredOther;
    }
}

void FCUI::AlertInfo(const char* message, const char* caption) {
    AlertInfo(OptionalString(message).Get(), OptionalString(caption).Get());
}

void FCUI::AlertInfo(const FCString* message, const FCString* caption) {
    Show(message, caption, "Information", MB_OK | MB_ICONINFORMATION);
}
