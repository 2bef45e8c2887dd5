// STATIC and BUTTON. A button acts on the release of a press that began on it: the auto
// styles change their check first, then the parent gets BN_CLICKED.
#include "platform/standin/windowsystem.h"

using namespace win32standin;

namespace {

// Holds no state and handles no message itself; whatever arrives goes on to DefaultProcedure.
class Static : public WindowBehaviour {
public:
    LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) override {
        return DefaultProcedure(window, message, wParam, lParam);
    }
};

// Mouse input and BM_CLICK share one path: WM_LBUTTONDOWN sets pressed_, WM_LBUTTONUP clears it
// and runs Clicked. check_ outlives the press and is used only by the types HasCheck names.
class Button : public WindowBehaviour {
public:
    LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case BM_GETCHECK:
                return HasCheck(window) ? static_cast<LRESULT>(check_) : 0;
            case BM_SETCHECK:
                // The mask keeps only the two check bits, so a wParam of 5 is stored as 1. Types
                // without a check ignore the message.
                if (HasCheck(window)) check_ = wParam & (BST_CHECKED | BST_INDETERMINATE);
                return 0;
            case BM_GETSTATE:
                return static_cast<LRESULT>(check_ | (pressed_ ? BST_PUSHED : 0) |
                                            (GetFocus() == window.handle ? BST_FOCUS : 0));
            case BM_SETSTATE:
                pressed_ = wParam != 0;
                return 0;
            case BM_CLICK: {
                // Copied first because the press moves the focus, which can run parent code that
                // destroys the button; the second Dispatch then needs nothing from window.
                HWND handle = window.handle;
                Dispatch(handle, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                Dispatch(handle, WM_LBUTTONUP, 0, 0);
                return 0;
            }
            case WM_LBUTTONDOWN:
                // Set before SetFocus, which can run other windows' code; no member is touched
                // after that call.
                pressed_ = true;
                if (Type(window) != BS_GROUPBOX) SetFocus(window.handle);
                return 0;
            case WM_LBUTTONUP:
                if (pressed_) {
                    // Cleared before Clicked, so the parent's handler already finds the button up.
                    // A release without a press on this button does nothing.
                    pressed_ = false;
                    Clicked(window);
                }
                return 0;
            case WM_SETFOCUS:
            case WM_KILLFOCUS:
                if ((window.style & BS_NOTIFY) != 0) {
                    CommandParent(window, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
                }
                return 0;
            default:
                return DefaultProcedure(window, message, wParam, lParam);
        }
    }

private:
    // The type is a number in the low style bits, not a set of flags, so it is masked out and
    // compared for equality.
    static DWORD Type(const Window& window) { return window.style & BS_TYPEMASK; }

    static bool HasCheck(const Window& window) {
        DWORD type = Type(window);
        return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
               type == BS_3STATE || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
    }

    void Clicked(Window& window) {
        switch (Type(window)) {
            case BS_AUTOCHECKBOX:
                // An indeterminate check also becomes checked here.
                check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
                break;
            case BS_AUTO3STATE:
                // Goes round unchecked 0, checked 1, indeterminate 2 and back to 0.
                check_ = (check_ + 1) % 3;
                break;
            case BS_AUTORADIOBUTTON:
                check_ = BST_CHECKED;
                break;
            default:
                break;
        }
        // Comes last: a parent that asks for BM_GETCHECK gets the new check, and one that destroys
        // the button leaves nothing here to touch it.
        CommandParent(window, BN_CLICKED);
    }

    WPARAM check_ = BST_UNCHECKED;
    bool pressed_ = false;
};

}  // namespace

namespace win32standin {

std::unique_ptr<WindowBehaviour> MakeStatic() { return std::make_unique<Static>(); }
std::unique_ptr<WindowBehaviour> MakeButton() { return std::make_unique<Button>(); }

}  // namespace win32standin
