// The stand-in's window system, shared by its window classes: the window table, message
// dispatch, focus and activation, geometry and the helpers that controls use to notify their
// parents. Everything runs on one thread; all state lives in one System object.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/standin/userdriver.h"
#include "platform/win32.h"

namespace win32standin {

struct Window;

// The window procedure of one window class, together with the data that class keeps per
// window (a list view's items, a button's check state ...).
class WindowBehaviour {
public:
    virtual ~WindowBehaviour() = default;
    virtual LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Pixels per dialog unit come from the font: x per 4 units, y per 8 units.
struct BaseUnits {
    int x = 8;
    int y = 16;
};

struct Window {
    HWND handle{};
    std::u16string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string text;
    RECT rect{};          // in the parent's client coordinates; screen coordinates at top level
    RECT restoredRect{};  // where a minimized window returns to
    HWND parent{};        // child windows only
    HWND owner{};         // top-level windows only
    int id = 0;
    std::vector<HWND> children;  // z-order, top first; creation order unless moved
    BaseUnits units;
    LONG_PTR userData = 0;
    std::array<LONG_PTR, 3> dialogData{};  // DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER
    HWND lastFocus{};                      // dialogs: the control that gets focus on activation
    int invalidations = 0;
    // Tree views: deletions asked for items the view never held (on Windows, dangling handles).
    int foreignItemRequests = 0;
    std::unique_ptr<WindowBehaviour> behaviour;
};

struct System {
    std::map<HWND, std::unique_ptr<Window>> windows;
    // Destroyed windows stay allocated until no message is being dispatched, so that a window
    // procedure that destroys its own window can still return through it.
    std::vector<std::unique_ptr<Window>> destroyed;
    int dispatchDepth = 0;
    UINT_PTR nextHandle = 0x10000;
    HWND focus{};
    HWND active{};
    std::map<HDWP, std::vector<WINDOWPOS>> deferred;
    std::deque<int> messageBoxAnswers;
    std::vector<MessageBoxRecord> messageBoxes;
    std::function<void(const MessageBoxRecord&)> messageBoxObserver;
    std::vector<UINT> beeps;
    // The program's own window classes by name (RegisterClassW); they outlive the desktop.
    std::map<std::u16string, WNDPROC> registeredClasses;
};

System& TheSystem();
Window* Lookup(HWND handle);
UINT_PTR NextHandleValue();

struct WindowDescription {
    std::u16string className;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};
    HWND parent{};
    HWND owner{};
    int id = 0;
    BaseUnits units;
    LPARAM createParam = 0;
};

// Creates the window and sends WM_CREATE, then WM_SIZE and WM_MOVE; null for an unknown class.
HWND CreateWindowObject(const WindowDescription& description);
std::unique_ptr<WindowBehaviour> MakeBehaviour(std::u16string_view className);

// One maker per window class (each in its control's source).
std::unique_ptr<WindowBehaviour> MakeDialog();
std::unique_ptr<WindowBehaviour> MakeStatic();
std::unique_ptr<WindowBehaviour> MakeButton();
std::unique_ptr<WindowBehaviour> MakeEdit();
std::unique_ptr<WindowBehaviour> MakeComboBox();
std::unique_ptr<WindowBehaviour> MakeListBox();
std::unique_ptr<WindowBehaviour> MakeListView();
std::unique_ptr<WindowBehaviour> MakeTreeView();
std::unique_ptr<WindowBehaviour> MakeUpDown();
// A class the program registered: its own procedure, which hands on to DefWindowProcW.
std::unique_ptr<WindowBehaviour> MakeRegisteredClass(WNDPROC procedure);

LRESULT Dispatch(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefaultProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam);

// Notifications to the parent: WM_COMMAND with the code in the high word, or WM_NOTIFY with
// the header filled in. Both return what the parent returned (0 without a parent).
LRESULT CommandParent(const Window& control, WORD code);
LRESULT NotifyParent(const Window& control, NMHDR& header, UINT code);
// Asks the parent which character set its notifications use (WM_NOTIFYFORMAT).
bool ParentWantsUnicode(const Window& control);

// Focus and activation as the system changes them: WM_KILLFOCUS/WM_SETFOCUS and
// WM_NCACTIVATE/WM_ACTIVATE to the windows concerned.
void ChangeFocus(HWND newFocus);
void Activate(HWND newActive, WORD how);
HWND TopLevelOf(HWND handle);
bool IsWithin(HWND handle, HWND ancestor);
// Visible and enabled together with every ancestor: the window can receive the user's input.
bool AcceptsInput(HWND handle);

int Metric(int index);
RECT NonClientInsets(DWORD style, DWORD exStyle);
POINT ClientSize(const Window& window);
POINT ClientOriginOnScreen(const Window& window);
int MulDivRounded(int value, int numerator, int denominator);

std::u16string Widen(const char* text);
std::string Narrow(std::u16string_view text);
std::u16string_view TextAt(LPARAM lParam);
// WM_GETTEXT-style copy: at most capacity - 1 units and a terminating 0; returns units copied.
LRESULT CopyText(std::u16string_view text, WCHAR* buffer, std::size_t capacity);
LRESULT CopyText(std::u16string_view text, char* buffer, std::size_t capacity);
bool SameClassName(std::u16string_view a, std::u16string_view b);

POINT PointFrom(LPARAM lParam);
LPARAM PointParameter(int x, int y);

}  // namespace win32standin
