// A small dialog like the plug-in's, made from an extended template, whose dialog procedure
// records every message it is given.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/standin/dialogtemplate.h"
#include "platform/standin/userdriver.h"
#include "platform/win32.h"

namespace standintest {

constexpr int LabelID = 101;
constexpr int TreeID = 102;
constexpr int EditID = 106;
constexpr int CheckID = 107;
constexpr int ListViewID = 117;
constexpr int ListBoxID = 118;
constexpr int PopupID = 125;
constexpr int ApplyID = 1;
constexpr int GoID = 163;

struct Message {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT code = 0;  // WM_NOTIFY: the header's code
    NMLISTVIEW list{};
    UINT treeAction = 0;
    HTREEITEM treeOld{};
    HTREEITEM treeNew{};
};

struct Recorder {
    std::vector<Message> messages;
    bool itemsExistedAtInit = false;
    bool visibleAtInit = true;
    bool wantsAnsi = false;
    MINMAXINFO limits{};
    bool setLimits = false;

    std::vector<Message> Only(std::initializer_list<UINT> wanted) const;
    std::vector<Message> Notifications(UINT code) const;
    std::vector<Message> Commands() const;
};

// The cell text the dialog answers for a callback item: "<lParam>:<column>".
std::u16string CellText(LPARAM row, int column);

win32standin::DialogTemplate SmallDialog();

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND Create(const win32standin::DialogTemplate& dialog, HWND owner = nullptr);
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }

    Recorder recorder_;
    HWND dialog_{};
    std::vector<WORD> words_;
};

}  // namespace standintest
