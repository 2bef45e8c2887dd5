// Dialogs: creation from an extended template and the dialog class's window procedure, which
// gives each message to the dialog procedure first and does the dialog manager's part when
// the dialog procedure leaves it.
#include <algorithm>
#include <limits>

#include "platform/standin/dialogtemplate.h"
#include "platform/standin/windowsystem.h"

using namespace win32standin;

namespace {

constexpr char16_t DialogClass[] = u"#32770";

// Every template font is measured as MS Sans Serif: 6 x 13 base units at 8 points (what
// GetDialogBaseUnits-style measuring gives for it at 96 dots per inch), scaled for other
// sizes. Without DS_SETFONT the dialog uses the system font's 8 x 16.
BaseUnits UnitsFor(const DialogTemplate& dialog) {
    if ((dialog.style & DS_SETFONT) == 0) return {};
    return {MulDivRounded(6, dialog.pointSize, 8), MulDivRounded(13, dialog.pointSize, 8)};
}

RECT ToPixels(SHORT x, SHORT y, SHORT cx, SHORT cy, BaseUnits units) {
    int left = MulDivRounded(x, units.x, 4);
    int top = MulDivRounded(y, units.y, 8);
    return {left, top, left + MulDivRounded(cx, units.x, 4), top + MulDivRounded(cy, units.y, 8)};
}

// Template coordinates are the client area's, relative to the owner's client area unless
// DS_ABSALIGN; the frame goes around it, and a top-level dialog is kept on the screen.
RECT DialogRect(const DialogTemplate& dialog, DWORD exStyle, HWND owner, BaseUnits units) {
    RECT client = ToPixels(dialog.x, dialog.y, dialog.cx, dialog.cy, units);
    RECT insets = NonClientInsets(dialog.style, exStyle);
    RECT rect{client.left - insets.left, client.top - insets.top, client.right + insets.right,
              client.bottom + insets.bottom};
    if ((dialog.style & WS_CHILD) != 0) return rect;
    POINT origin{0, 0};
    if ((dialog.style & DS_ABSALIGN) == 0 && IsWindow(owner)) ClientToScreen(owner, &origin);
    LONG width = rect.right - rect.left;
    LONG height = rect.bottom - rect.top;
    LONG left =
        std::max<LONG>(0, std::min<LONG>(rect.left + origin.x, Metric(SM_CXSCREEN) - width));
    LONG top = std::max<LONG>(0, std::min<LONG>(rect.top + origin.y, Metric(SM_CYSCREEN) - height));
    return {left, top, left + width, top + height};
}

HWND CreateItem(HWND dialog, const DialogItemTemplate& item, BaseUnits units) {
    WindowDescription description;
    description.className = item.className;
    description.text = item.text;
    description.style = item.style | WS_CHILD;
    description.exStyle = item.exStyle;
    description.rect = ToPixels(item.x, item.y, item.cx, item.cy, units);
    description.parent = dialog;
    description.id = static_cast<int>(item.id);
    description.units = units;
    return CreateWindowObject(description);
}

bool IsTabStop(HWND handle) {
    return (GetWindowLongW(handle, GWL_STYLE) & WS_TABSTOP) != 0 && AcceptsInput(handle);
}

HWND FirstTabStop(const Window& dialog) {
    for (HWND child : dialog.children) {
        if (IsTabStop(child)) return child;
    }
    return nullptr;
}

class Dialog : public WindowBehaviour {
public:
    LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) override {
        auto procedure =
            reinterpret_cast<DLGPROC>(window.dialogData[DWLP_DLGPROC / sizeof(LONG_PTR)]);
        HWND handle = window.handle;
        if (procedure != nullptr) {
            INT_PTR handled = procedure(handle, message, wParam, lParam);
            if (handled != 0) {
                if (message == WM_INITDIALOG) return handled;
                Window* still = Lookup(handle);
                return still != nullptr ? still->dialogData[DWLP_MSGRESULT / sizeof(LONG_PTR)] : 0;
            }
        }
        Window* still = Lookup(handle);
        if (still == nullptr) return 0;
        return DialogManager(*still, message, wParam, lParam);
    }

private:
    static LRESULT DialogManager(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_ACTIVATE:
                if (LOWORD(wParam) == WA_INACTIVE) {
                    if (IsWithin(GetFocus(), window.handle) && GetFocus() != window.handle) {
                        window.lastFocus = GetFocus();
                    }
                } else {
                    RestoreFocus(window);
                }
                return 0;
            case WM_SETFOCUS:
                RestoreFocus(window);
                return 0;
            case WM_CLOSE: {
                // The close box means Cancel, unless a Cancel button exists and is disabled.
                HWND cancel = GetDlgItem(window.handle, IDCANCEL);
                if (cancel == nullptr || IsWindowEnabled(cancel)) {
                    Dispatch(window.handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(cancel));
                }
                return 0;
            }
            default:
                return DefaultProcedure(window, message, wParam, lParam);
        }
    }

    static void RestoreFocus(Window& window) {
        HWND target = window.lastFocus;
        if (!IsWithin(target, window.handle) || !AcceptsInput(target))
            target = FirstTabStop(window);
        if (target != nullptr && GetFocus() != target) ChangeFocus(target);
    }
};

}  // namespace

namespace win32standin {

std::unique_ptr<WindowBehaviour> MakeDialog() { return std::make_unique<Dialog>(); }

}  // namespace win32standin

// Order of events as on Windows: the dialog window is made hidden, the dialog procedure is
// attached, the items are made in template order, WM_INITDIALOG goes out (a nonzero answer
// lets the first tab stop have the focus), and a template with WS_VISIBLE is then shown, which
// brings WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, activation and WM_WINDOWPOSCHANGED. Custom
// dialog classes and menus are not supported; such a template makes no dialog.
extern "C" HWND WINAPI CreateDialogIndirectParamW(HINSTANCE, LPCDLGTEMPLATEW dialogTemplate,
                                                  HWND owner, DLGPROC dialogProc,
                                                  LPARAM initParam) {
    auto read = ReadDialogTemplate(dialogTemplate, std::numeric_limits<std::size_t>::max() / 2);
    if (!read || !read->className.empty() || !read->menu.empty()) return nullptr;
    const DialogTemplate& dialog = *read;
    BaseUnits units = UnitsFor(dialog);
    DWORD exStyle =
        dialog.exStyle | ((dialog.style & DS_MODALFRAME) != 0 ? WS_EX_DLGMODALFRAME : 0);

    WindowDescription description;
    description.className = DialogClass;
    description.text = dialog.caption;
    description.style = dialog.style & ~WS_VISIBLE;
    description.exStyle = exStyle;
    description.rect = DialogRect(dialog, exStyle, owner, units);
    description.parent = owner;
    description.owner = owner;
    description.units = units;
    HWND handle = CreateWindowObject(description);
    if (handle == nullptr) return nullptr;
    SetWindowLongPtrW(handle, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(dialogProc));

    for (const DialogItemTemplate& item : dialog.items) {
        if (CreateItem(handle, item, units) == nullptr) {
            DestroyWindow(handle);
            return nullptr;
        }
    }
    // The focus goes to the first tab stop when the dialog is first activated.
    HWND firstTabStop = FirstTabStop(*Lookup(handle));
    Dispatch(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam);
    if (IsWindow(handle) && (dialog.style & WS_VISIBLE) != 0) ShowWindow(handle, SW_SHOWNORMAL);
    return IsWindow(handle) ? handle : nullptr;
}

extern "C" BOOL WINAPI MapDialogRect(HWND dialog, RECT* rect) {
    Window* window = Lookup(dialog);
    if (window == nullptr || rect == nullptr || !SameClassName(window->className, DialogClass)) {
        return FALSE;
    }
    BaseUnits units = window->units;
    *rect = {MulDivRounded(rect->left, units.x, 4), MulDivRounded(rect->top, units.y, 8),
             MulDivRounded(rect->right, units.x, 4), MulDivRounded(rect->bottom, units.y, 8)};
    return TRUE;
}
