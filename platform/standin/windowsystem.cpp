/*
 * Keeps the one table of windows and carries messages to them. CreateWindowObject picks a
 * behaviour by class name, enters the window in the table and sends its first messages; from then
 * on Dispatch finds the window by its handle and runs that behaviour. Focus and activation are
 * shared state that changes before the messages about it go out. Since handlers may destroy
 * windows, callers look a handle up again after a message, and destroyed windows stay in memory
 * until the outermost Dispatch ends. The geometry and text helpers derive client areas from styles
 * and convert between UTF-16 and UTF-8.
 */
#include "platform/standin/windowsystem.h"

#include <algorithm>

namespace win32standin {

System& TheSystem() {
    static System system;
    return system;
}

// Returns null for a handle that is not, or no longer, in the table. The pointer is good only
// until the next message, whose handler may destroy the window, so code keeps the handle and asks
// again.
Window* Lookup(HWND handle) {
    auto& windows = TheSystem().windows;
    auto found = windows.find(handle);
    return found == windows.end() ? nullptr : found->second.get();
}

// Handles are never reused, so a stale handle stays invalid.
UINT_PTR NextHandleValue() {
    // Windows and batches of deferred moves draw from the same sequence, so a handle of one kind
    // never equals one of the other.
    UINT_PTR value = TheSystem().nextHandle;
    TheSystem().nextHandle += 4;
    return value;
}

bool SameClassName(std::u16string_view a, std::u16string_view b) {
    // Folds only the letters A to Z. The comparison covers both full lengths, so "edit" matches
    // "EDIT" but "EDITS" does not.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// Makes a fresh behaviour for each call, so windows of one class don't share one. System classes
// are tried before registered ones; null means that the class is unknown.
std::unique_ptr<WindowBehaviour> MakeBehaviour(std::u16string_view className) {
    struct Maker {
        std::u16string_view name;
        std::unique_ptr<WindowBehaviour> (*make)();
    };
    static const Maker makers[] = {
        {u"#32770", MakeDialog},      {u"STATIC", MakeStatic},      {u"BUTTON", MakeButton},
        {u"EDIT", MakeEdit},          {u"COMBOBOX", MakeComboBox},  {u"LISTBOX", MakeListBox},
        {WC_LISTVIEWW, MakeListView}, {WC_TREEVIEWW, MakeTreeView}, {UPDOWN_CLASSW, MakeUpDown},
    };
    for (const Maker& maker : makers) {
        if (SameClassName(maker.name, className)) return maker.make();
    }
    for (const auto& [name, procedure] : TheSystem().registeredClasses) {
        if (SameClassName(name, className)) return MakeRegisteredClass(procedure);
    }
    return nullptr;
}

// Returns null if the class is unknown, if a child has no living parent, or if the window doesn't
// survive its first messages. The caller shows the window itself.
HWND CreateWindowObject(const WindowDescription& description) {
    auto behaviour = MakeBehaviour(description.className);
    if (!behaviour) return nullptr;
    Window* parent = Lookup(description.parent);
    if ((description.style & WS_CHILD) != 0 && parent == nullptr) return nullptr;

    auto window = std::make_unique<Window>();
    window->handle = reinterpret_cast<HWND>(NextHandleValue());
    window->className = description.className;
    window->text = description.text;
    window->style = description.style;
    window->exStyle = description.exStyle;
    window->rect = description.rect;
    window->restoredRect = description.rect;
    // A window has either a parent or an owner, never both: WS_CHILD decides which of the two
    // handles is kept.
    window->parent = (description.style & WS_CHILD) != 0 ? description.parent : nullptr;
    window->owner = (description.style & WS_CHILD) != 0 ? nullptr : description.owner;
    window->id = description.id;
    window->units = description.units;
    window->behaviour = std::move(behaviour);
    // Copied out first, because the next line moves the window object into the table.
    HWND handle = window->handle;
    TheSystem().windows.emplace(handle, std::move(window));
    // New children go to the end of the list, the bottom of the Z order, so children keep the
    // order of their creation until one is moved.
    if (parent != nullptr && Lookup(handle)->parent != nullptr) parent->children.push_back(handle);

    // The window is in the table by now, so its WM_CREATE handler can already use the handle. An
    // answer of -1 refuses the creation, and the window is destroyed again with the usual
    // messages.
    if (Dispatch(handle, WM_CREATE, 0, description.createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (Window* created = Lookup(handle)) {
        POINT size = ClientSize(*created);
        Dispatch(handle, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(size.x), static_cast<WORD>(size.y)));
    }
    if (Window* created = Lookup(handle)) {
        POINT origin = ClientOriginOnScreen(*created);
        if (Window* above = Lookup(created->parent)) {
            POINT parentOrigin = ClientOriginOnScreen(*above);
            origin = {origin.x - parentOrigin.x, origin.y - parentOrigin.y};
        }
        Dispatch(handle, WM_MOVE, 0, PointParameter(origin.x, origin.y));
    }
    return Lookup(handle) != nullptr ? handle : nullptr;
}

// Runs the window's procedure at once and returns its answer, or 0 if the handle is unknown.
// Handlers may call it again, so calls nest.
LRESULT Dispatch(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Lookup(handle);
    if (window == nullptr) return 0;
    System& system = TheSystem();
    ++system.dispatchDepth;
    LRESULT result = window->behaviour->Procedure(*window, message, wParam, lParam);
    // Only the outermost call frees destroyed windows. If a WM_CLOSE handler destroys its own
    // window, the Window and the behaviour still running there stay in memory until every handler
    // has returned.
    if (--system.dispatchDepth == 0) system.destroyed.clear();
    return result;
}

// Packs the control's ID into the low word and the notification code into the high word, as
// WM_COMMAND expects.
LRESULT CommandParent(const Window& control, WORD code) {
    return Dispatch(control.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control.id), code),
                    reinterpret_cast<LPARAM>(control.handle));
}

// Fills in the sender's part of the header and leaves the rest to the caller. The parent gets a
// pointer to the caller's own structure, so what it writes there is visible after the call.
LRESULT NotifyParent(const Window& control, NMHDR& header, UINT code) {
    header.hwndFrom = control.handle;
    header.idFrom = static_cast<UINT_PTR>(control.id);
    header.code = code;
    return Dispatch(control.parent, WM_NOTIFY, static_cast<WPARAM>(control.id),
                    reinterpret_cast<LPARAM>(&header));
}

// Only a clear NFR_ANSI counts as a no. A parent that doesn't handle the message answers 0 and is
// sent Unicode.
bool ParentWantsUnicode(const Window& control) {
    return Dispatch(control.parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(control.handle),
                    NF_QUERY) != NFR_ANSI;
}

HWND TopLevelOf(HWND handle) {
    Window* window = Lookup(handle);
    while (window != nullptr && window->parent != nullptr) window = Lookup(window->parent);
    return window != nullptr ? window->handle : nullptr;
}

bool IsWithin(HWND handle, HWND ancestor) {
    // The window counts as lying within itself. The walk follows parents, not owners, so an owned
    // dialog is not within its owner.
    for (Window* window = Lookup(handle); window != nullptr; window = Lookup(window->parent)) {
        if (window->handle == ancestor) return true;
    }
    return false;
}

bool AcceptsInput(HWND handle) {
    // Needed because the loop below never runs for an unknown handle and would let it pass as
    // accepting input.
    if (Lookup(handle) == nullptr) return false;
    for (Window* window = Lookup(handle); window != nullptr; window = Lookup(window->parent)) {
        if ((window->style & WS_VISIBLE) == 0 || (window->style & WS_DISABLED) != 0) return false;
    }
    return true;
}

// The focus is set before the messages go out, as on Windows: a window that asks GetFocus
// while handling WM_KILLFOCUS already sees the new focus.
void ChangeFocus(HWND newFocus) {
    System& system = TheSystem();
    HWND old = system.focus;
    if (old == newFocus) return;
    system.focus = newFocus;
    Dispatch(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(newFocus), 0);
    // The WM_KILLFOCUS handler may have moved the focus on. In that case the nested call has sent
    // its own WM_SETFOCUS, and one from here would name the wrong window.
    if (system.focus == newFocus) {
        Dispatch(newFocus, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
}

// Moves the activation: the old window is told first, then loses the focus, then the new one is
// told. It gives the new window no focus; that is left to its WM_ACTIVATE handler or to SetFocus.
void Activate(HWND newActive, WORD how) {
    System& system = TheSystem();
    HWND old = system.active;
    if (old == newActive) return;
    system.active = newActive;
    if (Window* previous = Lookup(old)) {
        WORD minimized = (previous->style & WS_MINIMIZE) != 0 ? 1 : 0;
        Dispatch(old, WM_NCACTIVATE, FALSE, 0);
        Dispatch(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized),
                 reinterpret_cast<LPARAM>(newActive));
    }
    // Comes after the old window's WM_ACTIVATE, so its handler can still ask which of its controls
    // had the focus, for example to return there later.
    if (IsWithin(system.focus, old) && old != nullptr) ChangeFocus(nullptr);
    if (Window* next = Lookup(newActive)) {
        WORD minimized = (next->style & WS_MINIMIZE) != 0 ? 1 : 0;
        Dispatch(newActive, WM_NCACTIVATE, TRUE, 0);
        Dispatch(newActive, WM_ACTIVATE, MAKEWPARAM(how, minimized), reinterpret_cast<LPARAM>(old));
    }
}

// Classic Windows style at 96 dots per inch on a 1920 x 1080 screen.
int Metric(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return 1920;
        case SM_CYSCREEN:
            return 1080;
        case SM_CXVSCROLL:
            return 16;
        case SM_CYHSCROLL:
            return 16;
        case SM_CYCAPTION:
            return 19;
        case SM_CXBORDER:
            return 1;
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
            return 3;
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXFRAME:
            return 4;
        case SM_CYFRAME:
            return 4;
        case SM_CXMINTRACK:
            return 112;
        case SM_CYMINTRACK:
            return 27;
        case SM_CXEDGE:
            return 2;
        case SM_CYEDGE:
            return 2;
        case SM_CXMINIMIZED:
            return 160;
        case SM_CYMINIMIZED:
            return 24;
        case SM_CXMAXTRACK:
            return 1932;
        case SM_CYMAXTRACK:
            return 1092;
        // One monitor, the screen above.
        case SM_XVIRTUALSCREEN:
            return 0;
        case SM_YVIRTUALSCREEN:
            return 0;
        case SM_CXVIRTUALSCREEN:
            return 1920;
        case SM_CYVIRTUALSCREEN:
            return 1080;
        default:
            return 0;
    }
}

// The frame, edges and caption around the client area, as AdjustWindowRectEx computes them.
RECT NonClientInsets(DWORD style, DWORD exStyle) {
    int frame = 0;
    // The first matching style sets the frame width and edge styles add to it: a thick frame with
    // a client edge gives 4 + 2 = 6.
    if ((style & WS_THICKFRAME) != 0) {
        frame = Metric(SM_CXFRAME);
    } else if ((style & WS_DLGFRAME) != 0 || (exStyle & WS_EX_DLGMODALFRAME) != 0) {
        frame = Metric(SM_CXDLGFRAME);
    } else if ((style & WS_BORDER) != 0) {
        frame = Metric(SM_CXBORDER);
    }
    if ((exStyle & WS_EX_CLIENTEDGE) != 0) frame += Metric(SM_CXEDGE);
    if ((exStyle & WS_EX_STATICEDGE) != 0) frame += Metric(SM_CXBORDER);
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a dialog
    // frame alone has no caption. A caption with a thick frame gives a top inset of 4 + 19 = 23.
    int caption = (style & WS_CAPTION) == WS_CAPTION ? Metric(SM_CYCAPTION) : 0;
    return {frame, frame + caption, frame, frame};
}

POINT ClientSize(const Window& window) {
    if ((window.style & WS_MINIMIZE) != 0) return {0, 0};
    RECT insets = NonClientInsets(window.style, window.exStyle);
    LONG width = window.rect.right - window.rect.left - insets.left - insets.right;
    LONG height = window.rect.bottom - window.rect.top - insets.top - insets.bottom;
    // A window smaller than its frame has an empty client area, not a negative one. The minimum of
    // 112 x 27 with a thick frame and a caption leaves 104 x 0.
    return {std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

POINT ClientOriginOnScreen(const Window& window) {
    RECT insets = NonClientInsets(window.style, window.exStyle);
    POINT origin{window.rect.left + insets.left, window.rect.top + insets.top};
    // Child rectangles are relative to the parent's client area, so the origins of all ancestors
    // are added up, each with its own frame.
    if (Window* parent = Lookup(window.parent)) {
        POINT parentOrigin = ClientOriginOnScreen(*parent);
        origin.x += parentOrigin.x;
        origin.y += parentOrigin.y;
    }
    return origin;
}

// Windows' MulDiv: rounds half away from zero.
int MulDivRounded(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    // Division cuts toward zero, so half the denominator is added with the sign of the product: 7
    // * 1 / 2 gives 8 / 2 = 4, and -7 * 1 / 2 gives -8 / 2 = -4. The product is 64 bits wide and
    // can't overflow.
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

// The stand-in's 8-bit code page is UTF-8.
std::u16string Widen(const char* text) {
    if (text == nullptr) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    // The length includes the terminator, since -1 was passed as the input length. It is raised to
    // at least 1 so that dropping the terminator below also works after a failed conversion, which
    // gives 0.
    std::u16string wide(static_cast<std::size_t>(std::max(length, 1)), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string Narrow(std::u16string_view text) {
    // WideCharToMultiByte treats an input length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    int wideLength = static_cast<int>(text.size());
    int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::u16string_view TextAt(LPARAM lParam) {
    auto text = reinterpret_cast<LPCWSTR>(lParam);
    // Returns a view, not a copy: it is valid only as long as the sender's text. Null reads as
    // empty text.
    return text == nullptr ? std::u16string_view{} : std::u16string_view{text};
}

template <typename Unit, typename Text>
LRESULT CopyUnits(const Text& text, Unit* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return 0;
    // One unit is kept back for the terminator, which is written even when the text is cut. The
    // result doesn't count it.
    std::size_t count = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = 0;
    return static_cast<LRESULT>(count);
}

LRESULT CopyText(std::u16string_view text, WCHAR* buffer, std::size_t capacity) {
    return CopyUnits(text, buffer, capacity);
}

LRESULT CopyText(std::u16string_view text, char* buffer, std::size_t capacity) {
    // Converted before it is measured, so the capacity and the result are in bytes.
    return CopyUnits(Narrow(text), buffer, capacity);
}

POINT PointFrom(LPARAM lParam) {
    auto value = static_cast<DWORD>(lParam);
    // The casts to SHORT keep the sign of points left of or above the origin: a low word of 0xFFFB
    // is x = -5, not 65531.
    return {static_cast<SHORT>(LOWORD(value)), static_cast<SHORT>(HIWORD(value))};
}

LPARAM PointParameter(int x, int y) {
    // The reverse of PointFrom. Each coordinate is cut to 16 bits, so only -32768 to 32767 survive
    // the trip; the -32000 of a minimized window fits.
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

}  // namespace win32standin
