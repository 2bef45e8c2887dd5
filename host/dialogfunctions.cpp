// Finale's main window and the plug-in's dialogs. FX_Dialog makes a modeless dialog from a
// template in the plug-in module's resources; the host's own dialog procedure hands every
// message on to the plug-in's procedure together with the user data given to FX_Dialog. The
// item functions act on the items of such a dialog only. Everything here goes through
// platform/win32.h, so FINALE.EXE runs it on user32 and the native build on the stand-in.
#include <algorithm>
#include <string>

#include "host/functions.h"
#include "host/session.h"
#include "host/text.h"

namespace host {
namespace {

// The item value kinds of FX_GetDlgItemVal and FX_SetDlgItemVal.
constexpr std::int32_t PopupKind = 0;
constexpr std::int32_t CheckBoxKind = 1;

// The pointer leads into state.dialogs itself, so it holds only until a dialog is added to or
// removed from that list. Null means that FX_Dialog did not open the window, or that its binding
// is already gone.
DialogBinding* FindBinding(HostState& state, HWND dialog) {
    auto found =
        std::find_if(state.dialogs.begin(), state.dialogs.end(),
                     [&](const DialogBinding& binding) { return binding.dialog == dialog; });
    return found == state.dialogs.end() ? nullptr : &*found;
}

void Forget(HostState& state, HWND dialog) {
    std::erase_if(state.dialogs,
                  [&](const DialogBinding& binding) { return binding.dialog == dialog; });
}

// The dialog being made has no binding until its first message; that message names it.
INT_PTR WINAPI ForwardToPlugin(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    HostState& state = FinaleAccess::Current();
    DialogBinding* found = FindBinding(state, dialog);
    if (found == nullptr) {
        // Creating a dialog sends it messages before CreateDialogIndirectParamW returns, so the
        // handle has to be learned here, from the first message, and not from that call's result.
        // With nothing being opened, FALSE leaves the message to the default dialog handling.
        if (!state.openingDialog) return FALSE;
        state.openingDialog->dialog = dialog;
        state.dialogs.push_back(*state.openingDialog);
        // Cleared before the plug-in's procedure runs, so that a second dialog opened from inside
        // that procedure starts with its own pending binding and no other window can take this
        // one.
        state.openingDialog.reset();
        found = &state.dialogs.back();
    }
    // A copy: the plug-in may end the dialog while it handles the message.
    DialogBinding binding = *found;
    // The plug-in can also open another dialog in here, which may reallocate the list; found must
    // not be used after this call.
    INT_PTR result = binding.procedure(dialog, message, wParam, lParam, binding.userData);
    // The binding goes only after the plug-in has handled WM_DESTROY, so its item calls during
    // that message still pass CheckOpenDialog.
    if (message == WM_DESTROY) Forget(FinaleAccess::Current(), dialog);
    return result;
}

const void* FindDialogTemplate(HMODULE module, std::int32_t templateID) {
    // Integer resource names have 16 bits. Without the upper limit the cast to WORD would turn
    // 0x10001 into 1 and find the wrong template.
    if (module == nullptr || templateID < 1 || templateID > 0xFFFF) return nullptr;
    HRSRC resource =
        FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(templateID)), RT_DIALOG);
    if (resource == nullptr) return nullptr;
    // Resource memory belongs to the module: the pointer stays good while the module is loaded,
    // and nobody frees it.
    return LockResource(LoadResource(module, resource));
}

// Finale has the common controls loaded long before a plug-in asks for a dialog.
bool RegisterControlClasses() {
    // A template with a control of an unregistered class makes no dialog, so FX_Dialog calls this
    // before it creates one.
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX),
                                 ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_UPDOWN_CLASS};
    return InitCommonControlsEx(&classes) != FALSE;
}

bool CheckOpenDialog(HostState& state, const char* function, HWND dialog) {
    // A live window is not enough: it must also have a binding, which keeps the item functions
    // away from the main window and from windows the plug-in made by other means.
    if (dialog != nullptr && IsWindow(dialog) && FindBinding(state, dialog) != nullptr) return true;
    Refuse(state, function,
           "the window " + Hex(static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(dialog))) +
               " is no dialog that FX_Dialog opened");
    return false;
}

// The item of an open dialog, or null after refusing the call.
HWND OpenDialogItem(HostState& state, const char* function, HWND dialog, fx::Stamp stamp,
                    std::int32_t item) {
    // The stamp is checked first, and a failure there ends the call before the dialog handle is
    // looked at.
    if (!CheckApiStamp(state, function, stamp) || !CheckOpenDialog(state, function, dialog)) {
        return nullptr;
    }
    HWND found = GetDlgItem(dialog, item);
    if (found == nullptr) Refuse(state, function, "the dialog has no item " + std::to_string(item));
    return found;
}

bool CheckUnicodeHost(HostState& state, const char* function) {
    if (state.hostVersion >= FirstUnicodeHost) return true;
    Refuse(state, function,
           "hosts before " + Hex(FirstUnicodeHost) + " have no UTF-16 dialog texts (host " +
               Hex(state.hostVersion) + ")");
    return false;
}

// Window class names ignore case, so "BUTTON" matches "Button". The comparison covers both
// lengths, so a longer name with the same beginning does not match; if GetClassNameW fails, its
// length 0 matches no class asked for here.
bool IsClass(HWND window, std::u16string_view wanted) {
    WCHAR name[64] = {};
    int length = GetClassNameW(window, name, 64);
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return std::equal(name, name + length, wanted.begin(), wanted.end(),
                      [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
}

bool HasCheck(HWND button) {
    if (!IsClass(button, u"Button")) return false;
    // The low bits of the style hold the button type as one value, not as separate flags, so they
    // are masked out and compared whole. For example, 0x50010003 (child, visible, tab stop) leaves
    // 3, BS_AUTOCHECKBOX. Push buttons and group boxes share the class "Button" but end in the
    // default case.
    switch (static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE)) & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_AUTORADIOBUTTON:
            return true;
        default:
            return false;
    }
}

// A popup is a drop-down combo box and a check box a button with a check; a value call of
// the wrong kind for its item is the plug-in's mistake, so it is refused.
bool CheckKind(HostState& state, const char* function, HWND item, std::int32_t kind) {
    if (kind == PopupKind && IsClass(item, u"ComboBox")) return true;
    if (kind == CheckBoxKind && HasCheck(item)) return true;
    // Both matching cases have returned by now, so what is left is either an unknown kind or a
    // known kind on the wrong item; each gets its own message.
    if (kind != PopupKind && kind != CheckBoxKind) {
        Refuse(state, function, "no item value kind " + std::to_string(kind));
    } else {
        Refuse(state, function,
               std::string("the item is no ") + (kind == PopupKind ? "popup" : "check box"));
    }
    return false;
}

std::u16string WindowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    // One unit more than the length, because GetWindowTextW writes a terminating 0 and counts it
    // in its maximum. For "Flute" the length is 5, the buffer 6 and the copied count 5.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    int copied = GetWindowTextW(window, text.data(), length + 1);
    // The length asked for beforehand may be larger than the text, so the count really copied
    // decides. An empty text or a failed call gives an empty string.
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

// At most maximum - 1 units and a terminating 0.
void CopyCut(const std::string& text, char* buffer, std::int32_t maximum) {
    // The maximum must be at least 1, which CheckBuffer ensures: 0 would wrap around to the
    // largest size and lift the limit. With a maximum of 5, "Clarinet" becomes "Clar" and the 0
    // goes to index 4.
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(maximum) - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = '\0';
}

// A UTF-16 cut never splits a surrogate pair.
void CopyCut(const std::u16string& text, WCHAR* buffer, std::int32_t maximum) {
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(maximum) - 1);
    // Only a real cut is looked at, so a text that fits is copied unchanged. For "A" followed by a
    // surrogate pair (3 units) and a maximum of 3, count is 2 and the last unit kept would be the
    // high half; count drops to 1 and only "A" is copied.
    if (count > 0 && count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] < 0xDC00) {
        --count;
    }
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = u'\0';
}

bool CheckBuffer(HostState& state, const char* function, const void* buffer, std::int32_t maximum) {
    if (buffer != nullptr && maximum >= 1) return true;
    Refuse(state, function, "no buffer, or a maximum of " + std::to_string(maximum));
    return false;
}

// Finale's frame is an MFC frame window: when it is activated, deactivated, enabled or disabled
// it sends WM_FLOATSTATUS to its floating windows, the plug-in's dialogs among them, so that
// they follow it (a plug-in window disabled under a message box becomes usable again).
constexpr UINT WM_FLOATSTATUS = 0x036D;
constexpr WPARAM FloatActivate = 0x04;
constexpr WPARAM FloatDeactivate = 0x08;
constexpr WPARAM FloatEnable = 0x10;
constexpr WPARAM FloatDisable = 0x20;
constexpr const WCHAR* FrameClass = u"ZKFinaleFrame";

void NotifyFloatingWindows(WPARAM status) {
    // A copy, because a plug-in procedure may open or end dialogs while it handles the message,
    // which would change the list under the loop.
    std::vector<DialogBinding> dialogs = FinaleAccess::Current().dialogs;
    for (const DialogBinding& binding : dialogs) {
        // A dialog handled earlier in this loop may have ended this one.
        if (IsWindow(binding.dialog)) SendMessageW(binding.dialog, WM_FLOATSTATUS, status, 0);
    }
}

LRESULT WINAPI FrameProcedure(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE) {
        // Only the low word tells the activation state; the high word tells whether the window is
        // minimized and must not take part in the comparison.
        NotifyFloatingWindows(LOWORD(wParam) != WA_INACTIVE ? FloatActivate : FloatDeactivate);
    } else if (message == WM_ENABLE) {
        NotifyFloatingWindows(wParam != FALSE ? FloatEnable : FloatDisable);
    }
    // Both messages still go on to the default handling, which among other things sets the focus
    // on activation.
    return DefWindowProcW(frame, message, wParam, lParam);
}

bool RegisterFrameClass() {
    // Registering the same class name twice fails, so it is done once per process and the result
    // is kept. A failure is kept as well: every later CreateMainWindow then returns null.
    static const bool registered = [] {
        WNDCLASSW frameClass{};
        frameClass.lpfnWndProc = &FrameProcedure;
        frameClass.hInstance = GetModuleHandleA(nullptr);
        frameClass.lpszClassName = FrameClass;
        return RegisterClassW(&frameClass) != 0;
    }();
    return registered;
}

HWND CreateMainWindow() {
    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE;
    if (!RegisterFrameClass()) return nullptr;
    // Creating a visible window can activate it before this call returns, so FrameProcedure may
    // run before MainWindow has stored the handle. It therefore works from its own parameters and
    // the list of dialogs.
    return CreateWindowExW(0, FrameClass, u"Finale", style, 0, 0, 1024, 768, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

// Must come before the first FX_Dialog: with a null module no template is found and the call is
// refused.
void Finale::SetPluginModule(HMODULE module) { state_->pluginModule = module; }

HWND Finale::MainWindow() {
    // The window is made on first demand and made anew once it has been destroyed. If creation
    // fails the stored handle is null, and the next call tries again.
    if (!IsWindow(state_->mainWindow)) state_->mainWindow = CreateMainWindow();
    return state_->mainWindow;
}

std::vector<HWND> Finale::OpenDialogs() const {
    std::vector<HWND> open;
    for (const DialogBinding& binding : state_->dialogs) {
        if (IsWindow(binding.dialog)) open.push_back(binding.dialog);
    }
    return open;
}

}  // namespace host

using namespace host;

extern "C" HWND FXAPI FX_GetCurrentWindow(fx::Stamp stamp) {
    constexpr const char* function = "FX_GetCurrentWindow";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return nullptr;
    return Finale::Instance().MainWindow();
}

// Success returns 1, not the window: the plug-in learns the handle from the messages its procedure
// receives, the first of them before this function returns.
extern "C" std::int32_t FXAPI FX_Dialog(std::int32_t templateID, fx::DialogProcedure procedure,
                                        HWND owner, std::int32_t reserved, void* userData,
                                        fx::Stamp stamp) {
    constexpr const char* function = "FX_Dialog";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp)) return 0;
    if (procedure == nullptr) return Refuse(state, function, "no dialog procedure");
    if (reserved != 0) {
        return Refuse(state, function,
                      "the fourth argument is " + std::to_string(reserved) + ", not 0");
    }
    if (owner != nullptr && !IsWindow(owner))
        return Refuse(state, function, "the owner is no window");
    const void* dialogTemplate = FindDialogTemplate(state.pluginModule, templateID);
    if (dialogTemplate == nullptr) {
        return Refuse(state, function,
                      "no dialog template " + std::to_string(templateID) +
                          " in the plug-in module's resources");
    }
    if (!RegisterControlClasses()) return Refuse(state, function, "no common controls");
    // Has to be set before the creation, whose messages already need the procedure and user data.
    // The null handle is filled in by ForwardToPlugin.
    state.openingDialog = DialogBinding{nullptr, procedure, userData};
    HWND dialog =
        CreateDialogIndirectParamW(state.pluginModule, static_cast<LPCDLGTEMPLATEW>(dialogTemplate),
                                   owner, &ForwardToPlugin, 0);
    // If the creation failed before any message arrived, the binding is still pending; left there,
    // it would be given to the next unknown window that reaches ForwardToPlugin.
    FinaleAccess::Current().openingDialog.reset();
    if (dialog == nullptr) {
        return Refuse(state, function,
                      "dialog template " + std::to_string(templateID) + " made no dialog");
    }
    return 1;
}

extern "C" fx::Result16 FXAPI FX_EndDialog(HWND dialog, fx::Stamp stamp) {
    constexpr const char* function = "FX_EndDialog";
    HostState& state = Enter(function);
    if (!CheckApiStamp(state, function, stamp) || !CheckOpenDialog(state, function, dialog)) {
        return 0;
    }
    // DestroyWindow sends WM_DESTROY before it returns, so the plug-in's procedure runs inside
    // this call, nested if it made the call itself, and the binding is gone afterwards.
    return DestroyWindow(dialog) != FALSE ? 1 : 0;
}

extern "C" fx::Result16 FXAPI FX_EnableDlgItem(HWND dialog, std::int32_t item, std::int32_t enable,
                                               fx::Stamp stamp) {
    constexpr const char* function = "FX_EnableDlgItem";
    HostState& state = Enter(function);
    HWND control = OpenDialogItem(state, function, dialog, stamp, item);
    if (control == nullptr) return 0;
    // The result of EnableWindow tells the earlier state, not success, so it is not looked at.
    EnableWindow(control, enable != 0 ? TRUE : FALSE);
    return 1;
}

// A popup's value counts its items from 1; 0 means nothing is selected.
extern "C" std::int32_t FXAPI FX_GetDlgItemVal(HWND dialog, std::int32_t item, std::int32_t kind,
                                               fx::Stamp stamp) {
    constexpr const char* function = "FX_GetDlgItemVal";
    HostState& state = Enter(function);
    HWND control = OpenDialogItem(state, function, dialog, stamp, item);
    if (control == nullptr || !CheckKind(state, function, control, kind)) return 0;
    // The check state is passed on as it is: 0 unchecked, 1 checked, 2 indeterminate for
    // three-state buttons. A refused call also returns 0.
    if (kind == CheckBoxKind)
        return static_cast<std::int32_t>(SendMessageW(control, BM_GETCHECK, 0, 0));
    // The combo box counts from 0, so its first item, index 0, is returned as 1.
    LRESULT selection = SendMessageW(control, CB_GETCURSEL, 0, 0);
    return selection == CB_ERR ? 0 : static_cast<std::int32_t>(selection) + 1;
}

// Setting a popup to 0, or past its last item, leaves it without a selection, as the combo box
// itself does; only the first is a success.
extern "C" fx::Result16 FXAPI FX_SetDlgItemVal(HWND dialog, std::int32_t item, std::int32_t kind,
                                               std::int32_t value, fx::Stamp stamp) {
    constexpr const char* function = "FX_SetDlgItemVal";
    HostState& state = Enter(function);
    HWND control = OpenDialogItem(state, function, dialog, stamp, item);
    if (control == nullptr || !CheckKind(state, function, control, kind)) return 0;
    if (kind == CheckBoxKind) {
        SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
        return 1;
    }
    // Value 1 selects index 0. Value 0 becomes -1, which clears the selection but makes the combo
    // box answer CB_ERR, hence the separate test for 0 below. With four items, value 5 asks for
    // index 4 and gives 0.
    LRESULT selected = SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(value - 1), 0);
    return value == 0 || selected != CB_ERR ? 1 : 0;
}

extern "C" std::int32_t FXAPI FX_GetDlgItemUser(HWND dialog, std::int32_t item, fx::Stamp stamp) {
    constexpr const char* function = "FX_GetDlgItemUser";
    HostState& state = Enter(function);
    HWND control = OpenDialogItem(state, function, dialog, stamp, item);
    if (control == nullptr) return 0;
    // The slot is as wide as a pointer, but FX_SetDlgItemUser stores 32 bits, so the narrowing
    // gives back its values, negative ones included.
    return static_cast<std::int32_t>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

extern "C" fx::Result16 FXAPI FX_SetDlgItemUser(HWND dialog, std::int32_t item, std::int32_t value,
                                                fx::Stamp stamp) {
    constexpr const char* function = "FX_SetDlgItemUser";
    HostState& state = Enter(function);
    HWND control = OpenDialogItem(state, function, dialog, stamp, item);
    if (control == nullptr) return 0;
    // The call returns the previous value, where 0 may be a plain value or a failure, so the
    // result is not used.
    SetWindowLongPtrW(control, GWLP_USERDATA, value);
    return 1;
}

// The maximum counts the terminating 0, as GetDlgItemText's does.
extern "C" fx::Result16 FXAPI FX_GetDlgString(HWND dialog, std::int32_t item, char* buffer,
                                              std::int32_t maximum, fx::Stamp stamp) {
    constexpr const char* function = "FX_GetDlgString";
    HostState& state = Enter(function);
    HWND control = OpenDialogItem(state, function, dialog, stamp, item);
    if (control == nullptr || !CheckBuffer(state, function, buffer, maximum)) return 0;
    // Converted first and cut afterwards, so the maximum counts 8-bit characters. A shortened text
    // still counts as success.
    CopyCut(ToEightBit(WindowText(control)), buffer, maximum);
    return 1;
}

extern "C" fx::Result16 FXAPI FX_GetDlgString_UTF16(HWND dialog, std::int32_t item, WCHAR* buffer,
                                                    std::int32_t maximum, fx::Stamp stamp) {
    constexpr const char* function = "FX_GetDlgString_UTF16";
    HostState& state = Enter(function);
    HWND control = OpenDialogItem(state, function, dialog, stamp, item);
    if (control == nullptr || !CheckUnicodeHost(state, function) ||
        !CheckBuffer(state, function, buffer, maximum)) {
        return 0;
    }
    CopyCut(WindowText(control), buffer, maximum);
    return 1;
}

extern "C" fx::Result16 FXAPI FX_SetDlgString(HWND dialog, std::int32_t item, const char* text,
                                              fx::Stamp stamp) {
    constexpr const char* function = "FX_SetDlgString";
    HostState& state = Enter(function);
    HWND control = OpenDialogItem(state, function, dialog, stamp, item);
    if (control == nullptr) return 0;
    // Only null is refused, and before the conversion reads it; an empty text is accepted and
    // clears the item.
    if (text == nullptr) return Refuse(state, function, "no text");
    return SetWindowTextW(control, FromEightBit(text).c_str()) != FALSE ? 1 : 0;
}

extern "C" fx::Result16 FXAPI FX_SetDlgString_UTF16(HWND dialog, std::int32_t item,
                                                    const WCHAR* text, fx::Stamp stamp) {
    constexpr const char* function = "FX_SetDlgString_UTF16";
    HostState& state = Enter(function);
    HWND control = OpenDialogItem(state, function, dialog, stamp, item);
    if (control == nullptr || !CheckUnicodeHost(state, function)) return 0;
    if (text == nullptr) return Refuse(state, function, "no text");
    return SetWindowTextW(control, text) != FALSE ? 1 : 0;
}
