/*
 * Checks the task list the window offers, the lookups by task and group number, and the arithmetic
 * that places controls. The built groups are flattened into plain pairs, so names, numbers and
 * order are compared in one step. The layout tests give controls known heights, add them to an
 * area, run the layout and read the results back. The order of adding matters, as an entry can
 * take its place from the one before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/taskcontrolinfos.h"
#include "taskwindow/catalogue.h"
#include "tests/shell/handlerfixture.h"

namespace handlertest {
namespace {

using Group = std::pair<std::string, std::vector<std::pair<std::string, int>>>;

std::vector<Group> Offered(bool flagged) {
    FCTaskContainerCollection groups;
    groups.Build(flagged);
    std::vector<Group> offered;
    for (int g = 0; g < groups.GetCount(); ++g) {
        FCTaskContainer* group = groups.GetItemAt(g);
        Group entry{FCString(*group->GetName()).GetCString(), {}};
        EXPECT_EQ(group->GetSelectedIndex(), 0);
        for (int t = 0; t < group->GetCount(); ++t) {
            FCTaskElement* task = group->GetItemAt(t);
            entry.second.emplace_back(FCString(*task->GetName()).GetCString(), task->GetTaskID());
        }
        offered.push_back(entry);
    }
    return offered;
}

// Order counts in the comparison and is not numeric: Keep, 1009, comes before Merge, 1005.
const std::vector<Group> ThreeGroups = {
    {"Layers",
     {{"Copy", 1001},
      {"Move", 1002},
      {"Swap", 1003},
      {"Remove", 1004},
      {"Keep", 1009},
      {"Merge", 1005},
      {"Split", 1006},
      {"Split from Voices", 1010},
      {"Expression Merge", 1007}}},
    {"Staves",
     {{"Merge", 1101},
      {"Merge to Layers", 1104},
      {"Split", 1102},
      {"Split from Layers", 1103},
      {"Split from Voices", 1107},
      {"Swap", 1105}}},
    {"Chord Lines",
     {{"Add", 1201},
      {"Delete", 1202},
      {"Drop", 1203},
      {"Keep", 1204},
      {"Rotate", 1205},
      {"Transpose", 1206},
      {"Split Unisons", 1207}}},
};

TEST(CatalogueTest, TheWindowOffersThreeGroupsUnlessFlaggedGroupsAreOn) {
    EXPECT_EQ(Offered(false), ThreeGroups);
    std::vector<Group> four = ThreeGroups;
    four.push_back({"Percussion Lines", {{"Add", 1301}, {"Delete", 1302}, {"Keep", 1303}}});
    EXPECT_EQ(Offered(true), four);
}

TEST(CatalogueTest, LookupsFindTheFirstRowOrNone) {
    EXPECT_EQ(FindTaskRow(1001), 0);
    EXPECT_EQ(FindTaskRow(1010), 7);
    // Rows count from 0 across the groups: 9, 6 and 7 rows come first, so the third percussion
    // task is row 22 + 2 = 24. It is found although its group is offered only when flagged.
    EXPECT_EQ(FindTaskRow(1303), 24);
    EXPECT_EQ(FindTaskRow(1008), -1);
    EXPECT_EQ(GroupOfTask(1207), 3);
    // Group numbers count from 1, so 0 can mean none; FindGroupRow gives a row counted from 0 and
    // needs -1 for that.
    EXPECT_EQ(GroupOfTask(1008), 0);
    EXPECT_EQ(GroupOfTask(0), 0);
    EXPECT_EQ(FindGroupRow(4), 3);
    EXPECT_EQ(FindGroupRow(5), -1);
    EXPECT_STREQ(GroupTable[3].name, "Percussion Lines");
}

class LayoutTest : public HandlerTest {
protected:
    // GetWindowRect answers in screen coordinates, so both corners are converted to the dialog's
    // client area, in which SetArea is given.
    static RECT Place(FCControl* control) {
        RECT rect{};
        GetWindowRect(control->GetItemWindow(), &rect);
        POINT topLeft{rect.left, rect.top};
        POINT bottomRight{rect.right, rect.bottom};
        ScreenToClient(control->GetDialogHandle(), &topLeft);
        ScreenToClient(control->GetDialogHandle(), &bottomRight);
        return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }

    static void SetHeight(FCControl* control, int height) {
        RECT rect = Place(control);
        SetWindowPos(control->GetItemWindow(), nullptr, 0, 0, rect.right - rect.left, height,
                     SWP_NOMOVE | SWP_NOZORDER);
    }
};

TEST_F(LayoutTest, EntriesArePlacedByPercentagesOrAgainstThePreviousEntry) {
    FCControl* label = controls().Label1;
    FCControl* popup = controls().Popup1;
    FCControl* check = controls().Check1;
    SetHeight(label, 21);
    SetHeight(popup, 14);
    SetHeight(check, 10);
    // Hidden first, so that the visibility check at the end shows that Layout made it visible.
    label->SetVisible(false);
    FCTaskControlInfos infos;
    infos.SetArea(20, 30, 320, 230);
    infos.AddControl(label, 60, 40, 10);
    infos.AddControl(check, 0, 50, FCTaskControlInfo::CentredOnPrevious);
    infos.AddControl(popup, 10, 20, FCTaskControlInfo::BelowPrevious);
    infos.Layout();

    // The area is 300 wide and 200 high: 60% of 300 is 180, 40% gives the width of 120, and 10% of
    // 200 puts the top at 50. The height stays 21.
    EXPECT_EQ(Place(label).left, 20 + 180);
    EXPECT_EQ(Place(label).top, 30 + 20);
    EXPECT_EQ(Place(label).right - Place(label).left, 120);
    EXPECT_EQ(Place(label).bottom - Place(label).top, 21);
    // Centring a height of 10 on 21 leaves 11, halved to 5 in whole numbers.
    EXPECT_EQ(Place(check).top, 50 + 5);
    EXPECT_EQ(Place(check).left, 20);
    // One pixel below the check's bottom edge at 65. The previous entry is the check, not the
    // label, whose bottom is at 71.
    EXPECT_EQ(Place(popup).top, 55 + 10 + 1);
    EXPECT_EQ(Place(popup).right - Place(popup).left, 60);
    for (FCControl* control : {label, check, popup}) {
        EXPECT_TRUE(IsWindowVisible(control->GetItemWindow())) << control->GetItemID();
    }
}

// While the window collects moves, the next entry follows where the previous one is going.
TEST_F(LayoutTest, BelowThePreviousEntryFollowsItsPendingMove) {
    FCControl* label = controls().Label2;
    FCControl* popup = controls().Popup2;
    SetHeight(label, 12);
    FCTaskControlInfos infos;
    infos.SetArea(0, 100, 200, 300);
    infos.AddControl(label, 0, 50, 50);
    infos.AddControl(popup, 0, 50, FCTaskControlInfo::BelowPrevious);
    window.BeginDeferredMoves();
    infos.Layout();
    EXPECT_TRUE(label->IsMovePending());
    // The label goes to 100 plus half of 200, but its window has not moved yet; reading its actual
    // position here would misplace the popup.
    EXPECT_EQ(popup->GetPendingY(), 200 + 12 + 1);
    EXPECT_TRUE(window.EndDeferredMoves());
    EXPECT_EQ(Place(popup).top, 213);
}

}  // namespace
}  // namespace handlertest
