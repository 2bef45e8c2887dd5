#include "resources/taskdialog.h"

namespace resources {
namespace {

constexpr DWORD Label = 0x50020000;      // WS_CHILD, WS_VISIBLE, WS_GROUP, SS_LEFT
constexpr DWORD Popup = 0x50010203;      // WS_TABSTOP, CBS_DROPDOWNLIST, CBS_HASSTRINGS
constexpr DWORD TextBox = 0x50810080;    // WS_BORDER, WS_TABSTOP, ES_AUTOHSCROLL
constexpr DWORD CheckBox = 0x50010003;   // WS_TABSTOP, BS_AUTOCHECKBOX
constexpr DWORD CheckList = 0x5081000D;  // WS_BORDER, WS_TABSTOP, LVS_REPORT, LVS_SINGLESEL,
                                         // LVS_SHOWSELALWAYS

// Template order is creation order and tab order. The option items 103 to 120 share places:
// the task window moves and shows the ones a task uses. Item 163 lies outside the client area
// so that only its mnemonic (Alt+T) reaches the window.
constexpr DialogItem TaskDialogItems[] = {
    {101, "STATIC", Label, 0, 10, 10, 110, 8, "&Tasks:"},
    {125, "COMBOBOX", Popup, 0, 10, 20, 85, 30, ""},
    {126, "COMBOBOX", Popup, 0, 10, 50, 85, 30, ""},
    {127, "STATIC", 0x50820000, WS_EX_STATICEDGE, 122, 10, 2, 150, ""},
    {102, "SysTreeView32", 0x50811837, 0, 10, 20, 110, 110, ""},
    {103, "STATIC", Label, 0, 140, 10, 85, 8, "Static1:"},
    {104, "COMBOBOX", Popup, 0, 140, 20, 120, 30, ""},
    {105, "STATIC", Label, 0, 140, 50, 50, 8, "Static2:"},
    {106, "EDIT", TextBox, 0, 140, 50, 50, 12, ""},
    {107, "BUTTON", CheckBox, 0, 140, 35, 85, 10, "Check box 1"},
    {108, "BUTTON", CheckBox, 0, 140, 35, 85, 10, "Check box 2"},
    {109, "BUTTON", CheckBox, 0, 140, 35, 85, 10, "Check box 3"},
    {110, "COMBOBOX", Popup, 0, 140, 35, 85, 30, ""},
    {111, "EDIT", TextBox, 0, 140, 35, 85, 12, ""},
    {112, "STATIC", Label, 0, 140, 50, 90, 8, "Static3:"},
    {113, "COMBOBOX", Popup, 0, 140, 35, 100, 30, ""},
    {114, "STATIC", Label, 0, 140, 50, 105, 8, "Static4:"},
    {115, "EDIT", TextBox, 0, 140, 35, 105, 12, ""},
    {116, "STATIC", Label, 0, 140, 50, 105, 8, "Static5:"},
    {120, "COMBOBOX", Popup, 0, 140, 35, 100, 30, ""},
    {117, "SysListView32", CheckList, 0, 140, 50, 120, 65, ""},
    {118, "LISTBOX", 0x50A10101, 0, 140, 50, 120, 90, ""},
    {119, "SysListView32", CheckList, 0, 140, 50, 120, 90, ""},
    {121, "STATIC", 0x40820000, WS_EX_STATICEDGE, 130, 170, 180, 2, ""},
    {122, "STATIC", Label, 0, 10, 132, 110, 40, "Description Text"},
    {123, "BUTTON", CheckBox, 0, 10, 175, 85, 10, "Respace if necessary"},
    {163, "BUTTON", 0x50000000, 0, -10, -10, 2, 2, "&Tasks"},
    {1, "BUTTON", 0x50010001, 0, 150, 170, 40, 14, "Apply"},
    {162, "BUTTON", 0x50010000, 0, 200, 170, 40, 14, "Close"},
};

// WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, DS_SETFONT, DS_FIXEDSYS; the
// font's character set is DEFAULT_CHARSET.
constexpr Dialog TaskDialogTemplate{TaskDialogID,
                                    0x90CC0048,
                                    0,
                                    20,
                                    40,
                                    320,
                                    190,
                                    "ZK Lamello",
                                    DialogFont{8, 0, 0, 1, "MS Sans Serif"},
                                    TaskDialogItems};

constexpr VersionString VersionStrings[] = {
    {"FileDescription", "ZK Lamello plug-in for Finale"},
    {"FileVersion", "1.0.0.0"},
    {"InternalName", "zklamello"},
    {"OriginalFilename", "zklamello.fxt"},
    {"ProductName", "ZK Lamello"},
    {"ProductVersion", "1.0.0.0"},
};

// VOS_NT_WINDOWS32, VFT_DLL; U.S. English.
constexpr VersionBlock VersionInfo{{1, 0, 0, 0}, {1, 0, 0, 0},  0x00040004, 2,
                                   0x0409,       VersionStrings};

}  // namespace

const Dialog& TaskDialog() { return TaskDialogTemplate; }

const VersionBlock& Version() { return VersionInfo; }

}  // namespace resources
