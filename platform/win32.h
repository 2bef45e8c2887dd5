// The subset of Windows that the plug-in and the host stand-in use, declared here once for every
// build. On Windows the functions resolve to the system DLLs (kernel32, user32); elsewhere
// platform/standin/ implements them. WCHAR is char16_t everywhere, so UTF-16 texts, structures
// and messages have one layout and one spelling (u"...") in both builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(_WIN32)
// On 32-bit x86 the called function removes its own arguments under this convention, so a
// declaration or callback without WINAPI would leave the stack pointer wrong after the call.
#define WINAPI __stdcall
#define ZK_IMPORT __declspec(dllimport)
#else
#define WINAPI
#define ZK_IMPORT
#endif

// Finale's API functions take their arguments the C way; the caller cleans the stack.
#if defined(_WIN32)
#define FXAPI __cdecl
#else
#define FXAPI
#endif

// The C run-time's functions use the C calling convention too.
#if defined(_WIN32)
#define CRTAPI __cdecl
#else
#define CRTAPI
#endif

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using WCHAR = char16_t;
using LPCSTR = const char*;
using LPSTR = char*;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

// These tags are declared but not defined here, so handles are distinct pointer types: passing an
// HWND where an HINSTANCE belongs does not compile, and neither does dereferencing one.
struct HWND__;
struct HINSTANCE__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

using FARPROC = INT_PTR(WINAPI*)();

// BOOL is a plain int and Windows functions report success as any non-zero value, so test results
// against FALSE or zero rather than for equality with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
// This failure value has all 32 bits set, so it also contains FILE_ATTRIBUTE_DIRECTORY (0xFFFFFFFF
// & 0x10 is 0x10). Compare with it first, or a missing path passes for a directory.
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

// Share flag of _wfsopen: other processes may read and write the file meanwhile.
constexpr int _SH_DENYNO = 0x40;

// Resources are named and typed by ordinals here, never by strings.
struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

// The ordinal becomes the pointer's own value: 5 turns into address 0x5, with nothing to read
// there. The WORD parameter keeps results below 0x10000, which is how the resource functions tell
// an ordinal from a real name.
inline LPWSTR MAKEINTRESOURCEW(WORD id) {
    return reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(id));
}
// A pointer made from an integer by reinterpret_cast is not a constant expression, hence inline
// const instead of constexpr. The same holds for the other sentinel pointers below.
inline LPCWSTR const RT_DIALOG = MAKEINTRESOURCEW(5);
inline LPCWSTR const RT_VERSION = MAKEINTRESOURCEW(16);

extern "C" {

// kernel32: modules
ZK_IMPORT HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
// FARPROC takes no arguments. Cast the result to the real signature, calling convention included,
// before calling it, and check for null first.
ZK_IMPORT FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
// Used by the host stand-in on Windows to load the plug-in; the native build links it instead.
ZK_IMPORT HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
// When the last reference to the module goes, its code is unmapped, so function pointers from
// GetProcAddress and resource pointers into it must not be used afterwards.
ZK_IMPORT BOOL WINAPI FreeLibrary(HMODULE module);

// kernel32: resources of a loaded module, by ordinal name and type (MAKEINTRESOURCEW)
ZK_IMPORT HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
ZK_IMPORT HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
// HGLOBAL is void*, so the compiler would also accept the HRSRC from FindResourceW here. The order
// is find, load, lock; the lock step needs what LoadResource returned.
ZK_IMPORT void* WINAPI LockResource(HGLOBAL loaded);
// Takes the HRSRC from FindResourceW, not the loaded handle, and gives the byte count that bounds
// reads through the locked pointer.
ZK_IMPORT DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

// kernel32: text conversion (the plug-in uses code page 65001 only)
ZK_IMPORT int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textLength,
                                         LPWSTR wide, int wideLength);
// Lengths count units of their own side: WCHARs for wide, bytes for text. A textLength of 0 asks
// for the size needed. With code page 65001 both defaultChar and usedDefaultChar must be null,
// otherwise the call fails.
ZK_IMPORT int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength,
                                         LPSTR text, int textLength, LPCSTR defaultChar,
                                         BOOL* usedDefaultChar);

// kernel32: files
ZK_IMPORT BOOL WINAPI MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
ZK_IMPORT BOOL WINAPI DeleteFileW(LPCWSTR fileName);
ZK_IMPORT DWORD WINAPI GetFileAttributesW(LPCWSTR fileName);
}

// ---------------------------------------------------------------------------------------------
// user32 and comctl32: windows, dialogs, controls, message boxes. Structures are laid out as
// Windows lays them out; on 32-bit Windows the assertions at the end pin their sizes.

using SHORT = std::int16_t;
using HRESULT = LONG;
using LPVOID = void*;

struct HMENU__;
struct HDWP__;
struct TREEITEM__;
using HMENU = HMENU__*;
using HDWP = HDWP__*;
using HTREEITEM = TREEITEM__*;

using WNDPROC = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// A window class of the program's own, with its window procedure.
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    // The icon, cursor and brush handles are spelled void* because no such handle types are
    // declared here; a handle is pointer-sized, so the layout is unaffected.
    void* hIcon;
    void* hCursor;
    void* hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
using ATOM = WORD;

// Taking UINT_PTR lets a WPARAM pass without narrowing. For 0x03000012 the low word is 0x0012 and
// HIWORD gives 0x0300, which in a WM_COMMAND reads as control 18 reporting EN_CHANGE.
constexpr WORD LOWORD(UINT_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(UINT_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
// Each half is widened to DWORD before the shift. A WORD would otherwise promote to signed int,
// and shifting a high word of 0x8000 or more by 16 would run into the sign bit.
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// The value passes through DWORD, so a 64-bit LPARAM gets a zero upper half. Negative coordinates
// survive only per word: y = -1 is stored as 0xFFFF and reads back as 65535 unless the half is
// cast to SHORT.
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

struct POINT {
    LONG x;
    LONG y;
};

// right and bottom lie just outside the rectangle, so width is right - left without adding one: 10
// to 30 is 20 pixels.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// The fixed head of a dialog template; an extended template (DLGTEMPLATEEX) starts with the
// version 1 and the signature 0xFFFF instead and is read as words.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    // The fields add up to 4 + 4 + 5 * 2 = 18 bytes. Without the 2-byte packing the DWORDs would
    // round the size up to 20, and the variable part that follows the head would be read two bytes
    // too far on.
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    // Position and size are in dialog units, not pixels, and signed. With the default BaseUnits of
    // 8 and 16, a cx of 100 is 100 * 8 / 4 = 200 pixels and a cy of 50 is 50 * 16 / 8 = 100.
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
};
#pragma pack(pop)
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

// Messages
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NOTIFYFORMAT = 0x0055;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
// From here up to 0x7FFF a message number belongs to the receiving window's class. UDM_SETRANGE32
// is WM_USER + 0x6F, for example, and may mean something else to another class.
constexpr UINT WM_USER = 0x0400;

constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// The system uses the low four bits of WM_SYSCOMMAND's wParam itself, so mask with 0xFFF0 before
// comparing: 0xF012 & 0xFFF0 is 0xF010, which is SC_MOVE.
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_MENU = 0x12;

// Sent as the lParam of WM_NOTIFYFORMAT. The reply, NFR_ANSI or NFR_UNICODE, decides whether a
// control uses the A or the W form of its notifications, and so which structure the parent must
// read.
constexpr LPARAM NF_QUERY = 3;
constexpr LRESULT NFR_ANSI = 1;
constexpr LRESULT NFR_UNICODE = 2;

// Window styles
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// This is the top bit. GetWindowLongW returns the style as a signed LONG, so a popup's style comes
// back negative; convert it to DWORD before comparing or widening.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, equal to WS_BORDER | WS_DLGFRAME. A plain border already makes style & WS_CAPTION
// non-zero, so a test for a title bar must compare the masked value with WS_CAPTION itself.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX. Whether the
// window is a control in a dialog or has a title bar decides the reading, so check that before
// testing them.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;

constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
// Both bits together, 0x48. DS_SETFONT is the one that says the template carries font data after
// its title, so a template reader has to step over that data for this style too.
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ETCHEDHORZ = 0x0010;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;

// The button kinds up to BS_TYPEMASK are numbers, not flags. BS_AUTOCHECKBOX (3) contains the bits
// of BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2), so mask with BS_TYPEMASK and compare for equality.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_3STATE = 0x0005;
constexpr DWORD BS_AUTO3STATE = 0x0006;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_TYPEMASK = 0x000F;
// Without this style a button reports clicks but not BN_SETFOCUS and BN_KILLFOCUS.
constexpr DWORD BS_NOTIFY = 0x4000;

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;

constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
// Numerically CBS_SIMPLE | CBS_DROPDOWN, yet a kind of its own. Compare the two low bits as a
// whole; testing for CBS_DROPDOWN alone matches this kind as well.
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;

// Without this style the list box does not tell its parent about selection changes or double
// clicks.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;

// Buttons
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WPARAM BST_UNCHECKED = 0x0000;
constexpr WPARAM BST_CHECKED = 0x0001;
constexpr WPARAM BST_INDETERMINATE = 0x0002;
// BM_GETSTATE adds this bit and BST_FOCUS to the check state: checked, pressed and focused is 1 +
// 4 + 8 = 13. Mask with 3 to get back the value BM_GETCHECK would give.
constexpr WPARAM BST_PUSHED = 0x0004;
constexpr WPARAM BST_FOCUS = 0x0008;
constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_SETFOCUS = 6;
constexpr WORD BN_KILLFOCUS = 7;

// Edits
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
// Despite the higher number, EN_UPDATE comes before EN_CHANGE: the first is sent before the
// altered text is drawn, the second after.
constexpr WORD EN_UPDATE = 0x0400;

// Combo boxes
constexpr LRESULT CB_ERR = -1;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
// The message carries no buffer size. Ask CB_GETLBTEXTLEN first and allocate one unit more than it
// returns, since that length leaves out the terminating 0.
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
// An index of -1 clears the selection. Setting it by message does not send CBN_SELCHANGE, so code
// that relies on that notification has to do its update itself.
constexpr UINT CB_SETCURSEL = 0x014E;
// The result CB_ERR (-1) cannot be told from an item whose stored data is -1, so check the index
// against CB_GETCOUNT where such data is possible.
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;

// List boxes
constexpr LRESULT LB_ERR = -1;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
// Notification codes overlap between control classes: 4 is LBN_SETFOCUS here but CBN_KILLFOCUS for
// a combo box. A WM_COMMAND handler has to look at the control ID before it interprets the code.
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// ShowWindow and SetWindowPos
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Most of these flags switch something off, so flags of 0 move, size, reorder and activate at
// once. A pure move is SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, that is 0x0015.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;

// The top position is a null handle, so passing null as insertAfter raises the window. To leave
// the order alone, pass SWP_NOZORDER.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);

// Window data
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_ID = -12;
constexpr int GWLP_ID = -12;
constexpr int GWLP_USERDATA = -21;
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT));
constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));

// Message boxes and beeps
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
// Button sets are numbers in the low four bits. MB_YESNO | MB_ICONQUESTION is 0x24, and masking
// gives 4, which is MB_YESNO.
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONSTOP = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
// The icons are numbers too: 0x30 contains the bits of both MB_ICONHAND and MB_ICONQUESTION, so
// compare the whole 0xF0 part instead of testing one bit.
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = 0x00000040;

constexpr int IDOK = 1;
// Dialogs also receive this ID in a WM_COMMAND when the user presses Esc, even if the template has
// no Cancel button.
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// MB_CANCELTRYCONTINUE answers with this value, IDCONTINUE or IDCANCEL; its retry button is not
// IDRETRY (4).
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// System metrics
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXMINIMIZED = 57;
constexpr int SM_CYMINIMIZED = 58;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
// The rectangle around every monitor.
constexpr int SM_XVIRTUALSCREEN = 76;
// The virtual screen's origin can be negative, when a monitor lies above or to the left of the
// primary one. Do not treat a value below 0 as an error or clamp positions to 0.
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;

// Common controls: shared notifications and messages
inline constexpr WCHAR WC_LISTVIEWW[] = u"SysListView32";
inline constexpr WCHAR WC_TREEVIEWW[] = u"SysTreeView32";
inline constexpr WCHAR UPDOWN_CLASSW[] = u"msctls_updown32";

// Each notification structure below starts with this header, so a WM_NOTIFY handler can read
// lParam as NMHDR first and cast to the larger type once hwndFrom or idFrom and code are known.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// Notification codes are small negative numbers stored unsigned, as in NMHDR::code: -2 becomes
// 0xFFFFFFFE. The cast keeps comparisons free of mixed signs.
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);

constexpr UINT CCM_SETUNICODEFORMAT = 0x2005;
constexpr UINT CCM_GETUNICODEFORMAT = 0x2006;

// List views
constexpr DWORD LVS_ICON = 0x0000;
// The view kinds are numbers under LVS_TYPEMASK; LVS_LIST (3) contains the bits of LVS_REPORT and
// LVS_SMALLICON, so mask and compare.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;

// The LVS_EX values have a number space of their own and travel by LVM_SETEXTENDEDLISTVIEWSTYLE.
// Put into the window's extended style, this one would mean WS_EX_DLGMODALFRAME.
constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;
// Set by the parent in its answer to a display request. It tells the list view to store the
// supplied value, so the same item is not asked for again.
constexpr UINT LVIF_DI_SETITEM = 0x1000;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
// Moves the index into bits 12 to 15: 1 gives 0x1000 and 2 gives 0x2000, which are the unchecked
// and checked images under LVS_EX_CHECKBOXES. Indices above 15 fall outside LVIS_STATEIMAGEMASK.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index) { return index << 12; }

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0;

constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_LABEL = 2;

constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;

constexpr UINT LVM_GETITEMCOUNT = 0x1004;
// The A and W messages differ in the text type behind lParam. As lParam is only an integer, the
// compiler does not notice an LVITEMW sent with an A message; the text would then be read in the
// wrong width.
constexpr UINT LVM_GETITEMA = 0x1005;
constexpr UINT LVM_INSERTITEMA = 0x1007;
constexpr UINT LVM_DELETEITEM = 0x1008;
constexpr UINT LVM_DELETEALLITEMS = 0x1009;
// The search begins after the index in wParam, so start with -1 to include item 0 and pass each
// result on to continue. The result -1 ends the loop.
constexpr UINT LVM_GETNEXTITEM = 0x100C;
// The RECT is input as well: its left member must hold an LVIR code before the call, and is then
// overwritten with the answer.
constexpr UINT LVM_GETITEMRECT = 0x100E;
constexpr UINT LVM_INSERTCOLUMNA = 0x101B;
constexpr UINT LVM_GETCOLUMNWIDTH = 0x101D;
// Only bits named in stateMask change. To deselect, send state 0 with stateMask LVIS_SELECTED; an
// index of -1 applies the change to all items.
constexpr UINT LVM_SETITEMSTATE = 0x102B;
constexpr UINT LVM_GETITEMSTATE = 0x102C;
constexpr UINT LVM_GETITEMTEXTA = 0x102D;
// wParam selects which extended styles may change and lParam gives their new values. A wParam of 0
// replaces the whole set, clearing styles that lParam leaves out.
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037;
constexpr UINT LVM_GETITEMW = 0x104B;
constexpr UINT LVM_INSERTITEMW = 0x104D;
constexpr UINT LVM_INSERTCOLUMNW = 0x1061;
constexpr UINT LVM_GETITEMTEXTW = 0x1073;

// Sent before the change, and a TRUE answer blocks it; LVN_ITEMCHANGED follows a change that took
// place. A dialog procedure gives such answers through DWLP_MSGRESULT.
constexpr UINT LVN_ITEMCHANGING = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_INSERTITEM = static_cast<UINT>(-102);
constexpr UINT LVN_DELETEITEM = static_cast<UINT>(-103);
// Answering TRUE suppresses the LVN_DELETEITEM for each single item, so a parent that frees
// per-item data there should not return TRUE here.
constexpr UINT LVN_DELETEALLITEMS = static_cast<UINT>(-104);
constexpr UINT LVN_GETDISPINFOA = static_cast<UINT>(-150);
constexpr UINT LVN_GETDISPINFOW = static_cast<UINT>(-177);

// Stored as an item's text, this marker makes the list view ask the parent by LVN_GETDISPINFO when
// it needs the text. Compare pszText with it before reading through the pointer.
inline LPWSTR const LPSTR_TEXTCALLBACKW = reinterpret_cast<LPWSTR>(-1);
inline LPSTR const LPSTR_TEXTCALLBACKA = reinterpret_cast<LPSTR>(-1);

struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    // Counts characters including the terminating 0, not bytes, and matters when pszText is a
    // buffer to be filled.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    UINT* puColumns;
    int* piColFmt;
    int iGroup;
};

struct LVITEMA {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    UINT* puColumns;
    int* piColFmt;
    int iGroup;
};

struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
    int cxMin;
    int cxDefault;
    int cxIdeal;
};

struct LVCOLUMNA {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
    int cxMin;
    int cxDefault;
    int cxIdeal;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

// Repeats NMLISTVIEW member for member and appends uKeyFlags, so code that needs only the common
// part can read either one.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};

struct NMLVDISPINFOW {
    NMHDR hdr;
    LVITEMW item;
};

struct NMLVDISPINFOA {
    NMHDR hdr;
    LVITEMA item;
};

// Tree views
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_INFOTIP = 0x0800;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_EXPANDED = 0x0020;

constexpr WPARAM TVGN_ROOT = 0x0000;
constexpr WPARAM TVGN_NEXT = 0x0001;
constexpr WPARAM TVGN_PREVIOUS = 0x0002;
constexpr WPARAM TVGN_PARENT = 0x0003;
constexpr WPARAM TVGN_CHILD = 0x0004;
// Used in two ways: TVM_GETNEXTITEM returns the selected item for it, and TVM_SELECTITEM makes the
// given item the selection.
constexpr WPARAM TVGN_CARET = 0x0009;

constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

constexpr WPARAM TVE_COLLAPSE = 0x0001;
constexpr WPARAM TVE_EXPAND = 0x0002;
// Numerically TVE_COLLAPSE | TVE_EXPAND, so a bit test for either would also match a toggle.
// Compare for equality.
constexpr WPARAM TVE_TOGGLE = 0x0003;

// The TVI values are markers at the top of the address range (0xFFFF0000 and up in 32 bits), not
// items. TVI_ROOT stands for a parent; the other three belong in hInsertAfter.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(-0x10000);
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(-0x0FFFF);
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(-0x0FFFE);
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(-0x0FFFD);

constexpr UINT TVM_INSERTITEMA = 0x1100;
constexpr UINT TVM_DELETEITEM = 0x1101;
constexpr UINT TVM_EXPAND = 0x1102;
// The item handle is written into the start of the RECT before the call. In a 64-bit build it
// covers both left and top.
constexpr UINT TVM_GETITEMRECT = 0x1104;
constexpr UINT TVM_GETCOUNT = 0x1105;
constexpr UINT TVM_GETNEXTITEM = 0x110A;
constexpr UINT TVM_SELECTITEM = 0x110B;
constexpr UINT TVM_GETITEMA = 0x110C;
constexpr UINT TVM_INSERTITEMW = 0x1132;
constexpr UINT TVM_GETITEMW = 0x113E;

constexpr UINT TVN_SELCHANGINGA = static_cast<UINT>(-401);
constexpr UINT TVN_SELCHANGEDA = static_cast<UINT>(-402);
constexpr UINT TVN_ITEMEXPANDINGA = static_cast<UINT>(-405);
constexpr UINT TVN_ITEMEXPANDEDA = static_cast<UINT>(-406);
constexpr UINT TVN_DELETEITEMA = static_cast<UINT>(-409);
// The A and W forms have separate codes, here -450 against -401, so a handler that knows only one
// set misses the other. Answering TRUE keeps the old selection.
constexpr UINT TVN_SELCHANGINGW = static_cast<UINT>(-450);
constexpr UINT TVN_SELCHANGEDW = static_cast<UINT>(-451);
constexpr UINT TVN_ITEMEXPANDINGW = static_cast<UINT>(-454);
constexpr UINT TVN_ITEMEXPANDEDW = static_cast<UINT>(-455);
constexpr UINT TVN_DELETEITEMW = static_cast<UINT>(-458);

struct TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};

struct TVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};

// Starts with the same members in the same order as TVITEMW and adds five more, which is what lets
// TVINSERTSTRUCTW overlay the two in a union.
struct TVITEMEXW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    int iIntegral;
    UINT uStateEx;
    HWND hwnd;
    int iExpandedImage;
    int iReserved;
};

struct TVITEMEXA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    int iIntegral;
    UINT uStateEx;
    HWND hwnd;
    int iExpandedImage;
    int iReserved;
};

// Callers that need no extended members can fill item alone; mask lies at the same offset in both
// union members and says which fields count.
struct TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    union {
        TVITEMEXW itemex;
        TVITEMW item;
    };
};

struct TVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    union {
        TVITEMEXA itemex;
        TVITEMA item;
    };
};

struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};

struct NMTREEVIEWA {
    NMHDR hdr;
    UINT action;
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
};

// Registering the common control classes
struct INITCOMMONCONTROLSEX {
    // Must be set to sizeof(INITCOMMONCONTROLSEX) before the call; the function uses it to
    // recognise the structure.
    DWORD dwSize;
    DWORD dwICC;
};
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;

// Up-down controls
constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_HORZ = 0x0040;

// The 32-bit range goes in wParam (lower) and lParam (upper). UDM_GETRANGE32 instead takes two int
// pointers in the same places.
constexpr UINT UDM_SETRANGE32 = 0x046F;
constexpr UINT UDM_GETRANGE32 = 0x0470;
constexpr UINT UDM_SETPOS32 = 0x0471;
constexpr UINT UDM_GETPOS32 = 0x0472;

constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

// Comes with UDN_DELTAPOS before the position moves. iPos is still the old value and iDelta the
// proposed step, so 5 and -1 announce 4. The parent may change iDelta, or return non-zero to stop
// the step.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};

extern "C" {

// user32: windows
ZK_IMPORT HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                      DWORD style, int x, int y, int width, int height, HWND parent,
                                      HMENU menu, HINSTANCE instance, LPVOID param);
// Makes a modeless dialog and returns after WM_INITDIALOG, which receives initParam as its lParam.
// It is ended with DestroyWindow.
ZK_IMPORT HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                                 HWND owner, DLGPROC dialogProc, LPARAM initParam);
ZK_IMPORT BOOL WINAPI DestroyWindow(HWND window);
ZK_IMPORT ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass);
ZK_IMPORT BOOL WINAPI IsWindow(HWND window);
ZK_IMPORT HWND WINAPI GetDlgItem(HWND dialog, int itemID);
ZK_IMPORT int WINAPI GetDlgCtrlID(HWND window);
// For a top-level popup this returns the owner, so a non-null result does not prove that the
// window is a child.
ZK_IMPORT HWND WINAPI GetParent(HWND window);
ZK_IMPORT BOOL WINAPI IsWindowVisible(HWND window);
// Looks at the window's own WS_DISABLED bit, whereas IsWindowVisible takes the ancestors into
// account too. A control in a disabled dialog can therefore still count as enabled.
ZK_IMPORT BOOL WINAPI IsWindowEnabled(HWND window);
// Returns whether the window was disabled before, not whether the call succeeded. ShowWindow
// likewise returns the earlier visibility.
ZK_IMPORT BOOL WINAPI EnableWindow(HWND window, BOOL enable);
ZK_IMPORT BOOL WINAPI ShowWindow(HWND window, int command);
ZK_IMPORT HWND WINAPI SetFocus(HWND window);
ZK_IMPORT HWND WINAPI GetFocus();
ZK_IMPORT HWND WINAPI SetActiveWindow(HWND window);
ZK_IMPORT HWND WINAPI GetActiveWindow();
// The result is 32 bits wide. Pointer-sized data such as GWLP_USERDATA or DWLP_USER needs the
// LongPtr form, or a 64-bit build loses the upper half.
ZK_IMPORT LONG WINAPI GetWindowLongW(HWND window, int index);
ZK_IMPORT LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
ZK_IMPORT BOOL WINAPI GetWindowRect(HWND window, RECT* rect);
ZK_IMPORT BOOL WINAPI GetClientRect(HWND window, RECT* rect);
ZK_IMPORT BOOL WINAPI ScreenToClient(HWND window, POINT* point);
ZK_IMPORT BOOL WINAPI ClientToScreen(HWND window, POINT* point);
ZK_IMPORT BOOL WINAPI MapDialogRect(HWND dialog, RECT* rect);
ZK_IMPORT BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width,
                                   int height, UINT flags);
ZK_IMPORT HDWP WINAPI BeginDeferWindowPos(int count);
// Continue with the handle this returns, which may differ from the one passed in. After a null
// result, drop the batch and do not call EndDeferWindowPos. Nothing moves until that call.
ZK_IMPORT HDWP WINAPI DeferWindowPos(HDWP positions, HWND window, HWND insertAfter, int x, int y,
                                     int width, int height, UINT flags);
ZK_IMPORT BOOL WINAPI EndDeferWindowPos(HDWP positions);
ZK_IMPORT BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
ZK_IMPORT LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ZK_IMPORT LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ZK_IMPORT LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int itemID, UINT message, WPARAM wParam,
                                             LPARAM lParam);
ZK_IMPORT LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int itemID, UINT message, WPARAM wParam,
                                             LPARAM lParam);
ZK_IMPORT LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ZK_IMPORT BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
// capacity includes the terminating 0 and longer text is cut off, so a buffer for the whole text
// needs GetWindowTextLengthW + 1 units.
ZK_IMPORT int WINAPI GetWindowTextW(HWND window, LPWSTR text, int capacity);
ZK_IMPORT int WINAPI GetWindowTextLengthW(HWND window);
ZK_IMPORT int WINAPI GetClassNameW(HWND window, LPWSTR className, int capacity);

// comctl32: registers the common control classes a dialog template names
ZK_IMPORT BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* classes);

// user32: message boxes, beeps, metrics
ZK_IMPORT int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
ZK_IMPORT BOOL WINAPI MessageBeep(UINT type);
ZK_IMPORT int WINAPI GetSystemMetrics(int index);
}

// 32-bit user32 has no ...LongPtr functions; its headers map them onto the ...Long ones.
#if defined(_WIN32) && !defined(_WIN64)
inline LONG_PTR GetWindowLongPtrW(HWND window, int index) { return GetWindowLongW(window, index); }
inline LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    // LONG_PTR is 32 bits wide in this branch, so the cast loses nothing.
    return SetWindowLongW(window, index, static_cast<LONG>(value));
}
#else
extern "C" {
ZK_IMPORT LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
ZK_IMPORT LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
}
#endif

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(MINMAXINFO) == 40);
// DLGTEMPLATE comes to 18 only while its 2-byte packing is in force; seven 4-byte members make
// WINDOWPOS 28.
static_assert(sizeof(WINDOWPOS) == 28 && sizeof(DLGTEMPLATE) == 18);
static_assert(sizeof(NMHDR) == 12 && sizeof(NMLISTVIEW) == 44 && sizeof(NMITEMACTIVATE) == 48);
static_assert(sizeof(LVITEMW) == 60 && sizeof(LVCOLUMNW) == 44 && sizeof(NMLVDISPINFOW) == 72);
// The sums show the nesting: ten 4-byte members make 40, five more make 60, and two handles in
// front make 68.
static_assert(sizeof(TVITEMW) == 40 && sizeof(TVITEMEXW) == 60 && sizeof(TVINSERTSTRUCTW) == 68);
static_assert(sizeof(NMTREEVIEWW) == 104 && sizeof(NMUPDOWN) == 20);
#endif

// C run-time: a stream opened with a UTF-16 path and a share flag. A mode without "b" is text
// mode: a line feed is written as CR LF, CR LF is read as a line feed, and Ctrl-Z ends reading.
#if defined(_WIN32)
// The run-time takes wchar_t texts (16-bit here, as WCHAR); its <cstdio> already declares this
// one, so the WCHAR form is an overload that hands the same units on.
extern "C" ZK_IMPORT FILE* CRTAPI _wfsopen(const wchar_t* fileName, const wchar_t* mode,
                                           int shareFlag);
// wchar_t and char16_t are distinct types, so u"..." arguments select this overload.
inline FILE* _wfsopen(LPCWSTR fileName, LPCWSTR mode, int shareFlag) {
    // The casts to wchar_t pick the imported function; without them the call would resolve to this
    // overload again and recurse without end.
    return _wfsopen(reinterpret_cast<const wchar_t*>(fileName),
                    reinterpret_cast<const wchar_t*>(mode), shareFlag);
}
#else
extern "C" FILE* CRTAPI _wfsopen(LPCWSTR fileName, LPCWSTR mode, int shareFlag);
#endif
