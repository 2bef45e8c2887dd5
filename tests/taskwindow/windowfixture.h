// The task window as Finale makes it: invoked through the plug-in's export, its settings and
// options files in a fresh folder, driven by a user through the stand-in's user driver, and
// terminated at the end as Finale terminates the plug-in.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/standin/userdriver.h"
#include "shell/exports.h"
#include "shell/invocation.h"
#include "shell/tasksettings.h"
#include "taskwindow/lamellowindow.h"
#include "tests/support/filefixture.h"

namespace windowtest {

constexpr int TreeItem = 102;
constexpr int GroupPopupItem = 125;
constexpr int TaskPopupItem = 126;
constexpr int DescriptionItem = 122;
constexpr int RespaceItem = 123;
constexpr int ApplyItem = 1;
constexpr int CloseItem = 162;
constexpr int GuideItem = 121;
// Label1, Popup1, Label2, Edit1, Check1 ... Popup4.
constexpr int FirstOptionItem = 103;
constexpr int LastOptionItem = 120;
constexpr int Popup1Item = 104;
constexpr int Popup2Item = 110;
constexpr int Check1Item = 107;
constexpr int LayerListItem = 117;

class TaskWindowTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        win32standin::ResetDesktop();
        TaskSettings.RestoreDefaults();
        finale.SetFolder(15, WindowsPath(Root()));
    }

    void TearDown() override {
        FinaleExtensionTerminate(0);
        TaskSettings.RestoreDefaults();
        win32standin::ResetDesktop();
        FileTest::TearDown();
    }

    void Invoke() { FinaleExtensionInvoke(finale.MainWindow(), 0, 0, 0); }
    static FCLamelloWindow* Window() { return GetTaskWindow(); }
    static HWND Dialog() { return Window() != nullptr ? Window()->GetHandle() : nullptr; }
    static HWND Item(int id) { return GetDlgItem(Dialog(), id); }
    static bool Shown(int id) { return IsWindowVisible(Item(id)) != FALSE; }

    void WriteOptions(const std::string& lines) {
        WriteBytes(Root() / "zkpluginoptions.txt", lines);
    }
    std::filesystem::path Prefs() const { return Root() / "zkpluginprefs.txt"; }

    static std::u16string TextOf(int id) {
        WCHAR text[512] = {};
        int length = GetWindowTextW(Item(id), text, 512);
        return std::u16string(text, static_cast<std::size_t>(length > 0 ? length : 0));
    }

    // The user clicks the node of a group or task in the tree.
    static bool Choose(std::int32_t value) {
        FCTreeNode* node = Window()->GetTaskTree()->FindNodeByValue(value);
        return node != nullptr &&
               win32standin::SelectTreeItem(Item(TreeItem), node->GetItemHandle());
    }

    static std::int32_t SelectedNodeValue() {
        FCTreeNode* node = Window()->GetTaskTree()->GetSelectedNode();
        return node != nullptr ? node->GetUserValue() : 0;
    }

    static bool Pick(int popupItem, int index) {
        return win32standin::PickComboItem(Item(popupItem), index);
    }

    static int PopupSelection(int popupItem) {
        return static_cast<int>(SendMessageW(Item(popupItem), CB_GETCURSEL, 0, 0));
    }

    static std::vector<std::string> PopupRows(int popupItem) {
        std::vector<std::string> rows;
        auto count = SendMessageW(Item(popupItem), CB_GETCOUNT, 0, 0);
        for (int index = 0; index < count; ++index) {
            char buffer[200] = {};
            SendMessageA(Item(popupItem), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
            rows.emplace_back(buffer);
        }
        return rows;
    }

    // The option items a user sees, by item identifier.
    static std::vector<int> ShownOptions() {
        std::vector<int> shown;
        for (int id = FirstOptionItem; id <= LastOptionItem; ++id) {
            if (Shown(id)) shown.push_back(id);
        }
        return shown;
    }

    // Ticks exactly the layers of the mask in the layer list, by clicking check boxes.
    static void TickLayers(std::uint32_t mask) {
        HWND list = Item(LayerListItem);
        int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row) {
            bool ticked = SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) == 0x2000;
            if (ticked != ((mask >> row & 1U) != 0)) win32standin::ToggleListViewCheck(list, row);
        }
    }

    // The client rectangle of an item in its dialog.
    static RECT Place(int id) {
        RECT rect{};
        GetWindowRect(Item(id), &rect);
        POINT topLeft{rect.left, rect.top};
        POINT bottomRight{rect.right, rect.bottom};
        ScreenToClient(Dialog(), &topLeft);
        ScreenToClient(Dialog(), &bottomRight);
        return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }

    static RECT WindowPlace() {
        RECT rect{};
        GetWindowRect(Dialog(), &rect);
        return rect;
    }
};

}  // namespace windowtest
