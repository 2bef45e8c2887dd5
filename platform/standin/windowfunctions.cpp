// The user32 window functions over the window table, and the default window procedure.
#include <algorithm>

#include "platform/standin/windowsystem.h"

using namespace win32standin;

namespace {

// Flags Windows adds to WM_WINDOWPOSCHANGED when the client area kept its place or size; the
// default procedure then sends no WM_MOVE or WM_SIZE.
constexpr UINT ClientDidNotSize = 0x0800;
constexpr UINT ClientDidNotMove = 0x1000;

// Decides which windows get size limits: those with a thick frame, and those that are neither
// popup nor child. A WS_POPUP window without WS_THICKFRAME may take on whatever size it is given.
bool HasSizingLimits(const Window& window) {
    return (window.style & WS_THICKFRAME) != 0 || (window.style & (WS_POPUP | WS_CHILD)) == 0;
}

// Fills in the system defaults and then lets the window's own procedure overwrite them through
// WM_GETMINMAXINFO. With a plain thick frame the inset is 4, so the maximized size starts as 1928
// x 1088 at (-4, -4), which puts the frame just outside the screen.
MINMAXINFO AskSizingLimits(const Window& window) {
    int frame = NonClientInsets(window.style, window.exStyle).left;
    MINMAXINFO info{};
    info.ptMaxSize = {Metric(SM_CXSCREEN) + 2 * frame, Metric(SM_CYSCREEN) + 2 * frame};
    info.ptMaxPosition = {-frame, -frame};
    info.ptMinTrackSize = {Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
    Dispatch(window.handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

void ClampToSizingLimits(const Window& window, WINDOWPOS& position) {
    // Minimize sets WS_MINIMIZE before it moves the window, so its 160 x 24 size passes unclamped
    // here; otherwise the minimum tracking height of 27 would stretch it.
    if ((position.flags & SWP_NOSIZE) != 0 || (window.style & WS_MINIMIZE) != 0) return;
    if (!HasSizingLimits(window)) return;
    MINMAXINFO limits = AskSizingLimits(window);
    // The minimum is applied last and so wins if a window answers with a minimum above its
    // maximum. With the default limits a width of 50 becomes 112 and one of 3000 becomes 1932.
    position.cx =
        std::max<int>(std::min<int>(position.cx, limits.ptMaxTrackSize.x), limits.ptMinTrackSize.x);
    position.cy =
        std::max<int>(std::min<int>(position.cy, limits.ptMaxTrackSize.y), limits.ptMinTrackSize.y);
}

// Runs from the default handling of WM_WINDOWPOSCHANGED, so a procedure that keeps that message to
// itself gets no WM_MOVE or WM_SIZE after a change of position.
void SendMoveAndSize(Window& window, UINT flags) {
    HWND handle = window.handle;
    if ((flags & ClientDidNotMove) == 0) {
        POINT origin = ClientOriginOnScreen(window);
        // WM_MOVE gives a child's place relative to its parent's client area, and a top-level
        // window's place on the screen.
        if (Window* parent = Lookup(window.parent)) {
            POINT parentOrigin = ClientOriginOnScreen(*parent);
            origin = {origin.x - parentOrigin.x, origin.y - parentOrigin.y};
        }
        Dispatch(handle, WM_MOVE, 0, PointParameter(origin.x, origin.y));
    }
    // The WM_MOVE handler may have destroyed the window, so it is looked up again before its size
    // is read.
    Window* still = Lookup(handle);
    if (still == nullptr || (flags & ClientDidNotSize) != 0) return;
    // WS_MINIMIZE is tested first: a maximized window that is then minimized carries both bits and
    // must report SIZE_MINIMIZED.
    WPARAM kind = (still->style & WS_MINIMIZE) != 0   ? SIZE_MINIMIZED
                  : (still->style & WS_MAXIMIZE) != 0 ? SIZE_MAXIMIZED
                                                      : SIZE_RESTORED;
    POINT size = ClientSize(*still);
    Dispatch(handle, WM_SIZE, kind, PointParameter(size.x, size.y));
}

// Moves the window within its parent's child list, whose front is the top of the Z order.
// Top-level windows have no such list, and the call leaves them as they are.
void Reorder(Window& window, HWND insertAfter) {
    Window* parent = Lookup(window.parent);
    if (parent == nullptr) return;
    auto& siblings = parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), window.handle));
    auto place = siblings.begin();
    if (insertAfter == HWND_BOTTOM) {
        place = siblings.end();
    } else if (insertAfter != HWND_TOP) {
        // The window is already out of the list when its new neighbour is sought. With A, B, C,
        // putting A after B searches B, C and gives B, A, C. A neighbour that is not a sibling is
        // not found, and the window goes to the bottom.
        place = std::find(siblings.begin(), siblings.end(), insertAfter);
        if (place != siblings.end()) ++place;
    }
    siblings.insert(place, window.handle);
}

void ApplyPosition(Window& window, const WINDOWPOS& position) {
    // The move must come before the resize, because the new right and bottom edges are measured
    // from the new corner. A window at (10, 10) sized 100 x 50 and moved to (20, 30) first becomes
    // (20, 30, 120, 80); a size of 50 x 40 then makes it (20, 30, 70, 70).
    if ((position.flags & SWP_NOMOVE) == 0) {
        LONG width = window.rect.right - window.rect.left;
        LONG height = window.rect.bottom - window.rect.top;
        window.rect = {position.x, position.y, position.x + width, position.y + height};
    }
    if ((position.flags & SWP_NOSIZE) == 0) {
        // A negative size counts as zero, so the right edge never lies left of the left edge.
        window.rect.right = window.rect.left + std::max(position.cx, 0);
        window.rect.bottom = window.rect.top + std::max(position.cy, 0);
    }
    if ((position.flags & SWP_SHOWWINDOW) != 0) window.style |= WS_VISIBLE;
    // Hiding is applied after showing, so it wins when both flags are set.
    if ((position.flags & SWP_HIDEWINDOW) != 0) window.style &= ~WS_VISIBLE;
    if ((position.flags & SWP_NOZORDER) == 0) Reorder(window, position.hwndInsertAfter);
}

// Hiding or destroying the focus window hands the focus to the parent, or to nobody.
void MoveFocusOutOf(const Window& window) {
    // Focus on a descendant counts too, since it disappears along with the window. A top-level
    // window has no parent, so its focus goes to nobody.
    if (IsWithin(TheSystem().focus, window.handle)) ChangeFocus(window.parent);
}

// Passes the activation to the owner if that still exists, else to no window. A window that is not
// the active one changes nothing.
void DeactivateFor(const Window& window) {
    if (TheSystem().active != window.handle) return;
    HWND next = Lookup(window.owner) != nullptr ? window.owner : nullptr;
    Activate(next, WA_ACTIVE);
}

bool IsTopLevel(const Window& window) { return window.parent == nullptr; }

void Minimize(Window& window) {
    HWND handle = window.handle;
    if ((window.style & WS_MINIMIZE) == 0) {
        // The rectangle is saved only on the way from normal to minimized. A second call would
        // otherwise store the parking place at -32000 as the place to restore to.
        window.restoredRect = window.rect;
        window.style |= WS_MINIMIZE;
        // The style bit is already set, so the client size reads 0 x 0 both before and after this
        // call. SWP_FRAMECHANGED makes SetWindowPos report the change all the same; without it
        // WM_SIZE with SIZE_MINIMIZED would not go out.
        SetWindowPos(handle, nullptr, -32000, -32000, Metric(SM_CXMINIMIZED),
                     Metric(SM_CYMINIMIZED),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    }
    // Also runs for a window that was minimized before, so that a minimized window gives up the
    // activation in either case.
    if (Window* still = Lookup(handle)) DeactivateFor(*still);
}

void Restore(Window& window) {
    if ((window.style & WS_MINIMIZE) == 0) return;
    // Cleared before the move, so that the sizing limits apply again and WM_SIZE no longer reports
    // SIZE_MINIMIZED.
    window.style &= ~WS_MINIMIZE;
    RECT target = window.restoredRect;
    SetWindowPos(window.handle, nullptr, target.left, target.top, target.right - target.left,
                 target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// A hidden window is told with WM_SHOWWINDOW first and then made visible through SetWindowPos,
// which also activates it if asked. One that is visible already gets no show message and is at
// most activated.
void Show(Window& window, bool activate) {
    HWND handle = window.handle;
    if ((window.style & WS_VISIBLE) == 0) {
        Dispatch(handle, WM_SHOWWINDOW, TRUE, 0);
        UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW;
        // A child can't be the active window, so showing one leaves the activation where it is.
        if (!activate || !IsTopLevel(window)) flags |= SWP_NOACTIVATE;
        SetWindowPos(handle, nullptr, 0, 0, 0, 0, flags);
    } else if (activate && IsTopLevel(window)) {
        Activate(handle, WA_ACTIVE);
    }
}

void Hide(Window& window) {
    HWND handle = window.handle;
    Dispatch(handle, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    // Focus and activation move on only after WS_VISIBLE is gone, so the handlers of those
    // messages already find the window hidden. The lookup is repeated because the messages above
    // may have destroyed it.
    if (Window* still = Lookup(handle)) {
        MoveFocusOutOf(*still);
        DeactivateFor(*still);
    }
}

// Takes the window out of its parent's list and out of the table, after which Lookup no longer
// finds the handle.
void Remove(HWND handle) {
    System& system = TheSystem();
    auto found = system.windows.find(handle);
    if (found == system.windows.end()) return;
    if (Window* parent = Lookup(found->second->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    }
    // The object is parked instead of freed, because a procedure further up the call stack may
    // still hold a reference to it. It is released when no message is being handled any more.
    system.destroyed.push_back(std::move(found->second));
    system.windows.erase(found);
}

// Collects the handles before anything is destroyed, since each DestroyWindow erases from the
// table this loop walks through.
std::vector<HWND> OwnedWindows(HWND owner) {
    std::vector<HWND> owned;
    for (const auto& [handle, window] : TheSystem().windows) {
        if (window->owner == owner) owned.push_back(handle);
    }
    return owned;
}

// Destroys in a fixed order: owned windows, focus, activation, WM_DESTROY, children, table entry.
// A parent therefore handles WM_DESTROY while its children still exist and can read their
// contents.
void DestroyTree(HWND handle) {
    for (HWND owned : OwnedWindows(handle)) DestroyWindow(owned);
    // Handlers run while the owned windows go down and may destroy this one as well, in which case
    // nothing is left to do.
    Window* window = Lookup(handle);
    if (window == nullptr) return;
    MoveFocusOutOf(*window);
    if (Window* still = Lookup(handle)) DeactivateFor(*still);
    Dispatch(handle, WM_DESTROY, 0, 0);
    if (Window* still = Lookup(handle)) {
        // A copy, because Remove erases each child from the parent's own list during the loop.
        std::vector<HWND> children = still->children;
        for (HWND child : children) DestroyTree(child);
    }
    Remove(handle);
}

// Maps a byte offset to one of a dialog's data slots. Where LONG_PTR has 8 bytes, offset 16 is
// slot 2 and offset 4 is none. Negative, misaligned or too large offsets, and windows of other
// classes, give null.
LONG_PTR* DialogSlot(Window& window, int index) {
    if (index < 0 || index % static_cast<int>(sizeof(LONG_PTR)) != 0) return nullptr;
    std::size_t slot = static_cast<std::size_t>(index) / sizeof(LONG_PTR);
    if (!SameClassName(window.className, u"#32770") || slot >= window.dialogData.size()) {
        return nullptr;
    }
    return &window.dialogData[slot];
}

LONG_PTR ReadWindowData(HWND handle, int index) {
    Window* window = Lookup(handle);
    if (window == nullptr) return 0;
    switch (index) {
        case GWL_STYLE:
            // The cast goes through the signed LONG, so a style with its top bit set, such as
            // WS_POPUP, comes back negative.
            return static_cast<LONG>(window->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(window->exStyle);
        case GWL_ID:
            return window->id;
        case GWLP_USERDATA:
            return window->userData;
        default: {
            LONG_PTR* slot = DialogSlot(*window, index);
            return slot != nullptr ? *slot : 0;
        }
    }
}

// Stores the value and returns the one before it. Zero can mean an unknown window, an index that
// is not accepted, or a real previous value of zero.
LONG_PTR WriteWindowData(HWND handle, int index, LONG_PTR value) {
    Window* window = Lookup(handle);
    if (window == nullptr) return 0;
    LONG_PTR previous = ReadWindowData(handle, index);
    switch (index) {
        case GWL_STYLE:
            // Only the bits are stored. No message goes out and the rectangle stays, but the
            // client area computed from the style can change at once.
            window->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            window->exStyle = static_cast<DWORD>(value);
            break;
        case GWL_ID:
            window->id = static_cast<int>(value);
            break;
        case GWLP_USERDATA:
            window->userData = value;
            break;
        default:
            if (LONG_PTR* slot = DialogSlot(*window, index)) *slot = value;
            break;
    }
    return previous;
}

// Messages whose text parameter SendMessageA must turn into UTF-16 before the (Unicode)
// window procedure sees it, and those whose text result it must turn back.
bool SendsText(UINT message) {
    return message == WM_SETTEXT || message == CB_ADDSTRING || message == CB_INSERTSTRING ||
           message == LB_ADDSTRING || message == LB_INSERTSTRING;
}

bool ReturnsText(UINT message) {
    return message == WM_GETTEXT || message == CB_GETLBTEXT || message == LB_GETTEXT;
}

// Answers an 8-bit caller in two steps: it asks for the length, fetches the text as UTF-16 into a
// buffer of its own, and then converts it into the caller's buffer.
LRESULT SendReturningText(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    bool windowText = message == WM_GETTEXT;
    UINT lengthMessage = windowText                ? WM_GETTEXTLENGTH
                         : message == CB_GETLBTEXT ? CB_GETLBTEXTLEN
                                                   : LB_GETTEXTLEN;
    LRESULT length = Dispatch(handle, lengthMessage, windowText ? 0 : wParam, 0);
    // List controls answer a bad index with a negative value. It goes straight back to the caller,
    // as it can't serve as a buffer size.
    if (length < 0) return length;
    std::u16string wide(static_cast<std::size_t>(length) + 1, u'\0');
    // For WM_GETTEXT wParam is the capacity and must describe the wide buffer; for the list
    // messages it is the item index and passes through unchanged.
    LRESULT copied = Dispatch(handle, message, windowText ? wide.size() : wParam,
                              reinterpret_cast<LPARAM>(wide.data()));
    if (copied < 0) return copied;
    wide.resize(static_cast<std::size_t>(copied));
    // WM_GETTEXT's wParam is the buffer size; a list item's buffer must hold its whole text.
    std::size_t capacity = windowText ? wParam : Narrow(wide).size() + 1;
    // The result counts bytes, not UTF-16 units: "é" is one unit but two bytes, so as a list item
    // it needs a capacity of 3 with the terminator.
    return CopyText(wide, reinterpret_cast<char*>(lParam), capacity);
}

}  // namespace

namespace win32standin {

// What a window does with a message its own procedure passes on. Messages not listed here are
// answered with 0.
LRESULT DefaultProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT:
            window.text = std::u16string(TextAt(lParam));
            return TRUE;
        case WM_GETTEXT:
            return CopyText(window.text, reinterpret_cast<WCHAR*>(lParam), wParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window.text.size());
        case WM_CLOSE:
            // The default answer to WM_CLOSE destroys the window. A procedure that handles the
            // message and doesn't pass it on keeps its window open.
            DestroyWindow(window.handle);
            return 0;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of wParam internally, so they are masked off before
            // the comparison: 0xF063 still counts as SC_CLOSE, 0xF060.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    Dispatch(window.handle, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(window.handle, SW_MINIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(window.handle, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_WINDOWPOSCHANGING:
            // Corrects the size in the caller's own structure; SetWindowPos reads it back from
            // there after the message.
            ClampToSizingLimits(window, *reinterpret_cast<WINDOWPOS*>(lParam));
            return 0;
        case WM_WINDOWPOSCHANGED:
            SendMoveAndSize(window, reinterpret_cast<const WINDOWPOS*>(lParam)->flags);
            return 0;
        case WM_NOTIFYFORMAT:
            return lParam == NF_QUERY ? NFR_UNICODE : 0;
        // TRUE lets the caption change. Activate ignores this answer, so a window can't refuse to
        // lose the activation.
        case WM_NCACTIVATE:
            return TRUE;
        default:
            return 0;
    }
}

}  // namespace win32standin

extern "C" HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                       DWORD style, int x, int y, int width, int height,
                                       HWND parent, HMENU menu, HINSTANCE, LPVOID param) {
    WindowDescription description;
    description.className = std::u16string(TextAt(reinterpret_cast<LPARAM>(className)));
    description.text = std::u16string(TextAt(reinterpret_cast<LPARAM>(windowName)));
    // WS_VISIBLE is held back so that the window is created hidden. ShowWindow below then sets it
    // along the usual path, with WM_SHOWWINDOW and the activation.
    description.style = style & ~WS_VISIBLE;
    description.exStyle = exStyle;
    description.rect = {x, y, x + width, y + height};
    description.parent = parent;
    // The same handle is given as parent and as owner; CreateWindowObject keeps one of the two,
    // depending on WS_CHILD.
    description.owner = parent;
    // For a child the menu argument carries the control's ID. For other windows the argument is
    // dropped and the ID is 0.
    description.id =
        (style & WS_CHILD) != 0 ? static_cast<int>(reinterpret_cast<UINT_PTR>(menu)) : 0;
    if (Window* above = Lookup(parent)) description.units = above->units;
    description.createParam = reinterpret_cast<LPARAM>(param);
    HWND handle = CreateWindowObject(description);
    if (handle != nullptr && (style & WS_VISIBLE) != 0) ShowWindow(handle, SW_SHOW);
    // The handlers run by ShowWindow may have destroyed the window, and the caller must not get a
    // dead handle.
    return IsWindow(handle) ? handle : nullptr;
}

namespace {

// Lets a window procedure registered by the program stand where a built-in control's behaviour
// would. The procedure receives the handle rather than the Window, as on Windows, and reaches the
// default handling through DefWindowProcW.
class RegisteredClass : public WindowBehaviour {
public:
    explicit RegisteredClass(WNDPROC procedure) : procedure_(procedure) {}
    LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) override {
        return procedure_(window.handle, message, wParam, lParam);
    }

private:
    WNDPROC procedure_;
};

}  // namespace

std::unique_ptr<WindowBehaviour> win32standin::MakeRegisteredClass(WNDPROC procedure) {
    return std::make_unique<RegisteredClass>(procedure);
}

// A name taken already, by the program or by a system class, is refused as Windows refuses it.
extern "C" ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass) {
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr) {
        return 0;
    }
    std::u16string name(TextAt(reinterpret_cast<LPARAM>(windowClass->lpszClassName)));
    // MakeBehaviour serves as the test for a taken name; the object it makes is thrown away. It
    // ignores case, so "button" is refused because of BUTTON.
    if (name.empty() || MakeBehaviour(name) != nullptr) return 0;
    auto& classes = TheSystem().registeredClasses;
    classes.emplace(name, windowClass->lpfnWndProc);
    // The first registered class gets 0xC001. The result must not be 0, which means failure.
    return static_cast<ATOM>(0xC000 + classes.size());
}

extern "C" BOOL WINAPI DestroyWindow(HWND window) {
    if (Lookup(window) == nullptr) return FALSE;
    DestroyTree(window);
    // DestroyTree removes the window after its last message, so no Dispatch is left to free it
    // when the call comes from outside a handler. Inside one, the outermost Dispatch does that.
    if (TheSystem().dispatchDepth == 0) TheSystem().destroyed.clear();
    return TRUE;
}

extern "C" BOOL WINAPI IsWindow(HWND window) { return Lookup(window) != nullptr ? TRUE : FALSE; }

extern "C" HWND WINAPI GetDlgItem(HWND dialog, int itemID) {
    Window* window = Lookup(dialog);
    if (window == nullptr) return nullptr;
    // Looks at direct children only, from the top of the Z order, so of two controls with the same
    // ID the upper one is found.
    for (HWND child : window->children) {
        if (Lookup(child)->id == itemID) return child;
    }
    return nullptr;
}

extern "C" int WINAPI GetDlgCtrlID(HWND window) {
    Window* found = Lookup(window);
    return found != nullptr && found->parent != nullptr ? found->id : 0;
}

extern "C" HWND WINAPI GetParent(HWND window) {
    Window* found = Lookup(window);
    if (found == nullptr) return nullptr;
    // A top-level window has no parent here, so its owner is returned, or null if it has none.
    return found->parent != nullptr ? found->parent : found->owner;
}

extern "C" BOOL WINAPI IsWindowVisible(HWND window) {
    if (Lookup(window) == nullptr) return FALSE;
    // A visible child of a hidden parent counts as hidden. Owners are not looked at.
    for (Window* found = Lookup(window); found != nullptr; found = Lookup(found->parent)) {
        if ((found->style & WS_VISIBLE) == 0) return FALSE;
    }
    return TRUE;
}

extern "C" BOOL WINAPI IsWindowEnabled(HWND window) {
    Window* found = Lookup(window);
    // Tests only the window's own bit, so a control in a disabled dialog still counts as enabled.
    // AcceptsInput is the test that includes the ancestors.
    return found != nullptr && (found->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

extern "C" BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    Window* found = Lookup(window);
    if (found == nullptr) return FALSE;
    BOOL wasDisabled = (found->style & WS_DISABLED) != 0 ? TRUE : FALSE;
    // The window is already in the wanted state, so no WM_ENABLE goes out. The result tells
    // whether it was disabled before the call, not whether the call worked.
    if ((enable != FALSE) == (wasDisabled == FALSE)) return wasDisabled;
    if (enable != FALSE) {
        found->style &= ~WS_DISABLED;
    } else {
        found->style |= WS_DISABLED;
        // A disabled window can't keep the keyboard: the focus goes to nobody, also when it was on
        // a descendant, and this happens before WM_ENABLE.
        if (IsWithin(TheSystem().focus, window)) ChangeFocus(nullptr);
    }
    Dispatch(window, WM_ENABLE, enable != FALSE ? TRUE : FALSE, 0);
    return wasDisabled;
}

// The result is the visibility before the call. Commands that take two steps look the window up
// again in between, because the messages of the first step may destroy it.
extern "C" BOOL WINAPI ShowWindow(HWND window, int command) {
    Window* found = Lookup(window);
    if (found == nullptr) return FALSE;
    BOOL wasVisible = (found->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            if (wasVisible) Hide(*found);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            Minimize(*found);
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            Restore(*found);
            if (Window* still = Lookup(window)) Show(*still, true);
            break;
        case SW_SHOWNOACTIVATE:
            Restore(*found);
            if (Window* still = Lookup(window)) Show(*still, false);
            break;
        case SW_SHOWNA:
            // Unlike SW_SHOWNOACTIVATE, this leaves a minimized window minimized.
            Show(*found, false);
            break;
        default:
            Show(*found, true);
            break;
    }
    return wasVisible;
}

extern "C" HWND WINAPI SetFocus(HWND window) {
    HWND previous = TheSystem().focus;
    // A stale handle leaves the focus where it is. Null is allowed and takes the focus away from
    // every window.
    if (window != nullptr && Lookup(window) == nullptr) return nullptr;
    HWND top = TopLevelOf(window);
    // Activation comes first: if the window sets a focus of its own while handling WM_ACTIVATE,
    // the focus asked for here still has the last word.
    if (top != nullptr && TheSystem().active != top) Activate(top, WA_ACTIVE);
    ChangeFocus(window);
    return previous;
}

extern "C" HWND WINAPI GetFocus() { return TheSystem().focus; }

extern "C" HWND WINAPI SetActiveWindow(HWND window) {
    HWND previous = TheSystem().active;
    Window* found = Lookup(window);
    if (found == nullptr || found->parent != nullptr) return nullptr;
    Activate(window, WA_ACTIVE);
    return previous;
}

extern "C" HWND WINAPI GetActiveWindow() { return TheSystem().active; }

extern "C" LONG WINAPI GetWindowLongW(HWND window, int index) {
    return static_cast<LONG>(ReadWindowData(window, index));
}

extern "C" LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
    return static_cast<LONG>(WriteWindowData(window, index, value));
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
    return ReadWindowData(window, index);
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    return WriteWindowData(window, index, value);
}

extern "C" BOOL WINAPI GetWindowRect(HWND window, RECT* rect) {
    Window* found = Lookup(window);
    if (found == nullptr || rect == nullptr) return FALSE;
    *rect = found->rect;
    // A child's rectangle is stored relative to its parent's client area. With a parent at (100,
    // 100) that has a thick frame and a caption, that area starts at (104, 123), so a child at
    // (10, 10) is reported at (114, 133).
    if (Window* parent = Lookup(found->parent)) {
        POINT origin = ClientOriginOnScreen(*parent);
        *rect = {rect->left + origin.x, rect->top + origin.y, rect->right + origin.x,
                 rect->bottom + origin.y};
    }
    return TRUE;
}

extern "C" BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    Window* found = Lookup(window);
    if (found == nullptr || rect == nullptr) return FALSE;
    POINT size = ClientSize(*found);
    *rect = {0, 0, size.x, size.y};
    return TRUE;
}

extern "C" BOOL WINAPI ScreenToClient(HWND window, POINT* point) {
    Window* found = Lookup(window);
    if (found == nullptr || point == nullptr) return FALSE;
    POINT origin = ClientOriginOnScreen(*found);
    *point = {point->x - origin.x, point->y - origin.y};
    return TRUE;
}

extern "C" BOOL WINAPI ClientToScreen(HWND window, POINT* point) {
    Window* found = Lookup(window);
    if (found == nullptr || point == nullptr) return FALSE;
    POINT origin = ClientOriginOnScreen(*found);
    *point = {point->x + origin.x, point->y + origin.y};
    return TRUE;
}

extern "C" BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width,
                                    int height, UINT flags) {
    Window* found = Lookup(window);
    if (found == nullptr) return FALSE;
    WINDOWPOS position{window, insertAfter, x, y, width, height, flags};
    // The current values replace the ignored arguments, so handlers of the two position messages
    // read real figures whatever the flags say.
    if ((flags & SWP_NOMOVE) != 0) position.x = found->rect.left, position.y = found->rect.top;
    if ((flags & SWP_NOSIZE) != 0) {
        position.cx = found->rect.right - found->rect.left;
        position.cy = found->rect.bottom - found->rect.top;
    }
    if ((flags & SWP_NOSENDCHANGING) == 0) {
        // The handler may change the structure, and what it leaves there is applied below. The
        // default procedure uses this to enforce the sizing limits.
        Dispatch(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    }
    found = Lookup(window);
    if (found == nullptr) return FALSE;
    // Measured only after the message above, so that the comparison covers just the change made by
    // ApplyPosition.
    POINT oldOrigin = ClientOriginOnScreen(*found);
    POINT oldSize = ClientSize(*found);
    ApplyPosition(*found, position);
    POINT newOrigin = ClientOriginOnScreen(*found);
    POINT newSize = ClientSize(*found);
    // Minimizing and restoring change the frame with the style, before the size is compared.
    bool frameChanged = (flags & SWP_FRAMECHANGED) != 0;
    if (!frameChanged && oldOrigin.x == newOrigin.x && oldOrigin.y == newOrigin.y) {
        position.flags |= ClientDidNotMove;
    }
    if (!frameChanged && oldSize.x == newSize.x && oldSize.y == newSize.y) {
        position.flags |= ClientDidNotSize;
    }
    bool activate =
        (flags & SWP_NOACTIVATE) == 0 && IsTopLevel(*found) && (found->style & WS_VISIBLE) != 0;
    // The activation precedes WM_WINDOWPOSCHANGED. Without SWP_NOACTIVATE even a plain move
    // activates a visible top-level window.
    if (activate) Activate(window, WA_ACTIVE);
    Dispatch(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    return TRUE;
}

extern "C" HDWP WINAPI BeginDeferWindowPos(int count) {
    if (count < 0) return nullptr;
    auto handle = reinterpret_cast<HDWP>(NextHandleValue());
    // The count only reserves room, and more moves than announced are accepted. This line also
    // creates the batch under its handle, even for a count of 0.
    TheSystem().deferred[handle].reserve(static_cast<std::size_t>(count));
    return handle;
}

extern "C" HDWP WINAPI DeferWindowPos(HDWP positions, HWND window, HWND insertAfter, int x, int y,
                                      int width, int height, UINT flags) {
    auto& deferred = TheSystem().deferred;
    auto found = deferred.find(positions);
    if (found == deferred.end()) return nullptr;
    if (Lookup(window) == nullptr) {
        // One unknown window discards the whole batch: the moves collected so far are lost and
        // EndDeferWindowPos will return FALSE for this handle.
        deferred.erase(found);
        return nullptr;
    }
    found->second.push_back({window, insertAfter, x, y, width, height, flags});
    return positions;
}

extern "C" BOOL WINAPI EndDeferWindowPos(HDWP positions) {
    auto& deferred = TheSystem().deferred;
    auto found = deferred.find(positions);
    if (found == deferred.end()) return FALSE;
    // The batch leaves the table before a window moves, because the handlers run by SetWindowPos
    // may begin or end batches of their own and so change the table.
    std::vector<WINDOWPOS> moves = std::move(found->second);
    deferred.erase(found);
    for (const WINDOWPOS& move : moves) {
        // Moves run in the order they were added. A window destroyed since then is skipped, and
        // the result is still TRUE.
        SetWindowPos(move.hwnd, move.hwndInsertAfter, move.x, move.y, move.cx, move.cy, move.flags);
    }
    return TRUE;
}

extern "C" BOOL WINAPI InvalidateRect(HWND window, const RECT*, BOOL) {
    if (window == nullptr) return TRUE;
    Window* found = Lookup(window);
    if (found == nullptr) return FALSE;
    // Nothing is painted; requests are only counted, whatever their rectangle. A null window,
    // which on Windows means all of them, is counted nowhere.
    ++found->invalidations;
    return TRUE;
}

extern "C" LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Dispatch(window, message, wParam, lParam);
}

extern "C" LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (SendsText(message)) {
        // The converted text lives only until the message returns, so a receiver that wants to
        // keep it must copy it.
        std::u16string wide = Widen(reinterpret_cast<const char*>(lParam));
        // Widen turns null into an empty string, so null is passed on separately to let the
        // receiver tell the two apart.
        return Dispatch(window, message, wParam,
                        lParam == 0 ? 0 : reinterpret_cast<LPARAM>(wide.c_str()));
    }
    if (ReturnsText(message)) return SendReturningText(window, message, wParam, lParam);
    return Dispatch(window, message, wParam, lParam);
}

extern "C" LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int itemID, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    HWND item = GetDlgItem(dialog, itemID);
    return item != nullptr ? SendMessageW(item, message, wParam, lParam) : 0;
}

extern "C" LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int itemID, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    HWND item = GetDlgItem(dialog, itemID);
    return item != nullptr ? SendMessageA(item, message, wParam, lParam) : 0;
}

extern "C" LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* found = Lookup(window);
    return found != nullptr ? DefaultProcedure(*found, message, wParam, lParam) : 0;
}

extern "C" BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
    if (Lookup(window) == nullptr) return FALSE;
    // Goes through the message instead of writing the text directly, so that a control's own
    // procedure can react to it.
    return Dispatch(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

extern "C" int WINAPI GetWindowTextW(HWND window, LPWSTR text, int capacity) {
    // A negative capacity must stop here, since the cast to WPARAM would turn it into a huge
    // buffer size.
    if (Lookup(window) == nullptr || capacity <= 0) return 0;
    return static_cast<int>(Dispatch(window, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                     reinterpret_cast<LPARAM>(text)));
}

extern "C" int WINAPI GetWindowTextLengthW(HWND window) {
    return static_cast<int>(Dispatch(window, WM_GETTEXTLENGTH, 0, 0));
}

// The class name as the window was made with it: the template's or CreateWindowExW's spelling.
extern "C" int WINAPI GetClassNameW(HWND window, LPWSTR className, int capacity) {
    Window* found = Lookup(window);
    if (found == nullptr || className == nullptr || capacity <= 0) return 0;
    // The capacity includes the terminator: "EDIT" with a capacity of 4 is cut to "EDI" and gives
    // 3.
    auto copied = CopyText(found->className, className, static_cast<std::size_t>(capacity));
    return static_cast<int>(copied);
}

// The stand-in's control classes exist from the start; only a malformed request fails.
extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* classes) {
    return classes != nullptr && classes->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
