/*
 * Runs the task window: it creates the controls, lists the tasks in a tree or in two popups, and
 * shows the chosen task's description and options. All tasks share one set of option controls; a
 * short-lived handler, created by task identifier whenever needed, loads, stores and updates them.
 * Changes of selection lead to TaskChanged, which stores the options of the task in shownTaskID_
 * before the next task takes over the controls. Apply and Close record the choice in TaskSettings,
 * where the next opening finds it. The controls and layouts come from CreateControls, which has to
 * run before InitWindow fills them.
 */
#include "taskwindow/lamellowindow.h"

#include <algorithm>
#include <memory>
#include <string>

#include "shell/hostinterface.h"
#include "shell/tasksettings.h"
#include "taskwindow/taskapply.h"
#include "taskwindow/tasksettingsfile.h"
#include "ui/datalist.h"
#include "ui/messageboxes.h"
#include "ui/settings.h"

namespace {

constexpr std::int16_t ApplyItem = 1;
constexpr std::int16_t CloseItem = 162;
constexpr std::int16_t TasksLabelItem = 101;
constexpr std::int16_t TaskTreeItem = 102;
constexpr std::int16_t GroupPopupItem = 125;
constexpr std::int16_t TaskPopupItem = 126;
constexpr std::int16_t SeparatorItem = 127;
constexpr std::int16_t DescriptionItem = 122;
constexpr std::int16_t OptionAreaGuideItem = 121;
constexpr std::int16_t RespaceItem = 123;
constexpr std::int16_t TasksButtonItem = 163;

// Has to equal the length of the array in OptionControlAt. The loops that hide, enable and move
// the option controls run up to it, so a control left out there would stay on screen for every
// task.
constexpr int OptionControlCount = 18;
// These two are the Windows list-view styles LVS_EX_FULLROWSELECT and LVS_EX_CHECKBOXES.
constexpr DWORD FullRowSelect = 0x20;
constexpr DWORD CheckBoxes = 0x04;

constexpr const char* WindowShadeKey = "ZKLAMELLO_WINDOWSHADE";
constexpr const char* MacroFriendlyKey = "ZKLAMELLO_MACROFRIENDLYMODE";

// Covers the group 4 rows of the task table. A percussion task with an identifier outside this
// range would not get its note list rebuilt by TaskChanged or HandleActivate.
bool IsPercussionTask(std::int32_t taskID) { return taskID >= 1301 && taskID <= 1303; }

// A key that is there decides the mode: only "1" turns it on.
void ReadMode(const char* key, bool& mode) {
    FCString keyText(key);
    std::unique_ptr<FCSettingsPair> pair(ReadOption(&keyText));
    // Without the key the mode keeps the value it came in with, so the caller decides the default.
    if (pair == nullptr) return;
    const FCString* value = pair->GetValue();
    mode = std::u16string_view(value->GetUnicodeString(), value->GetLength()) == u"1";
}

void AddExtendedStyles(FCControl* list, DWORD styles) {
    HWND view = list->GetItemWindow();
    // The set message with a zero mask replaces all extended styles, so the present ones are read
    // first and combined with the new ones.
    auto current = static_cast<DWORD>(SendMessageW(view, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(current | styles));
}

// The items of the tree view of an earlier opening are gone with it; their handles must never
// reach the new one, where Windows may have reused them.
void ForgetItemHandles(FCTreeNode* node) {
    for (int index = 0; index < node->GetCount(); ++index) {
        FCTreeNode* child = node->GetChildAt(index);
        child->SetItemHandle(nullptr);
        ForgetItemHandles(child);
    }
}

void ResetPopup(const FCCtrlPopup* popup) {
    SendDlgItemMessageW(popup->GetDialogHandle(), popup->GetItemID(), CB_RESETCONTENT, 0, 0);
}

// As 8-bit text: each UTF-16 unit cut to its low byte.
void AddPopupRow(const FCCtrlPopup* popup, const FCString* name) {
    std::string bytes;
    // The catalogue's names are plain ASCII and come through unchanged; a unit such as U+0416
    // would arrive as the byte 0x16.
    for (char16_t unit : std::u16string_view(name->GetUnicodeString(), name->GetLength())) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    SendDlgItemMessageA(popup->GetDialogHandle(), popup->GetItemID(), CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(bytes.c_str()));
}

// The comparisons are strict because right and bottom lie just outside a rectangle: one that ends
// at 1920 and one that starts at 1920 do not intersect.
bool Intersects(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

FCLamelloWindow::FCLamelloWindow(FCUI* ui) : FCResourceWindow(DialogID), ui_(ui) {
    LoadTaskSettings(this);
}

// The dialog ends while the whole window still answers its last messages.
FCLamelloWindow::~FCLamelloWindow() {
    // Both registrations may point at noteTypes_, which dies with this object. The current list is
    // withdrawn only if it is this window's own, so a list registered by someone else stays in
    // place.
    SetTaskWindowNoteTypes(nullptr);
    if (GetCurrentPercussionNoteTypes() == &noteTypes_) SetCurrentPercussionNoteTypes(nullptr);
    if (IsOpen() && IsWindowVisible(GetHandle()) != FALSE) fx::EndDialog(GetHandle());
}

void FCLamelloWindow::CreateControls() {
    applyButton_ = AddControl(new FCCtrlButton(ApplyItem));
    applyButton_->SetCommandKind(FCControl::OkCommand);
    closeButton_ = AddControl(new FCCtrlButton(CloseItem));
    closeButton_->SetCommandKind(FCControl::CancelCommand);
    tasksLabel_ = AddControl(new FCCtrlStatic(TasksLabelItem));
    taskTree_ = AddControl(new FCCtrlTree(TaskTreeItem));
    groupPopup_ = AddControl(new FCCtrlPopup(GroupPopupItem));
    taskPopup_ = AddControl(new FCCtrlPopup(TaskPopupItem));
    separatorLine_ = AddControl(new FCCtrlLine(SeparatorItem));
    descriptionText_ = AddControl(new FCCtrlStatic(DescriptionItem));
    TaskOptionControls& o = options_;
    o.Label1 = AddControl(new FCCtrlStatic(103));
    o.Popup1 = AddControl(new FCCtrlPopup(104));
    o.Label2 = AddControl(new FCCtrlStatic(105));
    o.Edit1 = AddControl(new FCCtrlEdit(106));
    o.Check1 = AddControl(new FCCtrlCheckbox(107));
    o.Check2 = AddControl(new FCCtrlCheckbox(108));
    o.Check3 = AddControl(new FCCtrlCheckbox(109));
    o.Popup2 = AddControl(new FCCtrlPopup(110));
    o.Edit2 = AddControl(new FCCtrlEdit(111));
    o.Label3 = AddControl(new FCCtrlStatic(112));
    o.Popup3 = AddControl(new FCCtrlPopup(113));
    o.Label4 = AddControl(new FCCtrlStatic(114));
    o.Edit3 = AddControl(new FCCtrlEdit(115));
    o.Label5 = AddControl(new FCCtrlStatic(116));
    o.DataList1 = AddControl(new FCCtrlDataList(117));
    o.ListBox1 = AddControl(new FCCtrlListBox(118));
    o.DataList2 = AddControl(new FCCtrlDataList(119));
    o.Popup4 = AddControl(new FCCtrlPopup(120));
    optionAreaGuide_ = AddControl(new FCCtrlLine(OptionAreaGuideItem));
    respaceCheck_ = AddControl(new FCCtrlCheckbox(RespaceItem));
    tasksButton_ = AddControl(new FCCtrlButton(TasksButtonItem));

    // The registered pointer stays valid until the destructor withdraws it.
    SetTaskWindowNoteTypes(&noteTypes_);
    // The handlers are dropped at once; what remains is the layout each one registered. layouts_
    // runs parallel to TaskTable, so ShowTaskControls can find a layout by the task's row. A task
    // without a handler keeps an empty layout.
    for (int row = 0; row < TaskCount; ++row) {
        std::unique_ptr<FCLMTaskBlockHandler> handler(
            CreateTaskHandler(TaskTable[row].taskID, ui_, options_));
        if (handler != nullptr) handler->RegisterControls(layouts_[row]);
    }
    noteTypes_.LoadFromFinaleFile();
}

// The index is not checked and has to lie in 0 to 17. The order carries no meaning for the
// callers, which go through all the controls.
FCControl* FCLamelloWindow::OptionControlAt(int index) const {
    const TaskOptionControls& o = options_;
    FCControl* const controls[OptionControlCount] = {
        o.Label1, o.Popup1, o.Label2,    o.Edit1,    o.Check1,    o.Check2,
        o.Check3, o.Popup2, o.Edit2,     o.Label3,   o.Popup3,    o.Label4,
        o.Edit3,  o.Label5, o.DataList1, o.ListBox1, o.DataList2, o.Popup4};
    return controls[index];
}

void FCLamelloWindow::LoadWindowPrefs() {
    // Reset first, so that a missing key turns the mode off. The macro-friendly mode is not reset
    // and keeps its present value when its key is missing.
    windowShadeMode_ = false;
    ReadMode(WindowShadeKey, windowShadeMode_);
    ReadMode(MacroFriendlyKey, macroFriendlyMode_);
}

void FCLamelloWindow::InitWindow() {
    // The mode has to be known before the lists are filled, since it decides between tree and
    // popups. The containers and the note and layer lists come next, because selecting the stored
    // task already loads its options into the controls.
    LoadWindowPrefs();
    FCResourceWindow::InitWindow();
    // Build appends, so a second opening would otherwise list every group twice.
    containers_.ClearAll();
    containers_.Build(showFlaggedGroups_);
    PrepareNoteList();
    FillLayerList();
    if (macroFriendlyMode_) {
        taskTree_->SetVisible(false);
        FillGroupPopup();
    } else {
        groupPopup_->SetVisible(false);
        taskPopup_->SetVisible(false);
        separatorLine_->SetVisible(false);
        FillTaskTree();
    }
    SelectStoredTask();
    int row = GetSelectedTaskRow();
    RefreshControlStates(row >= 0 ? TaskTable[row].taskID : 0);
    // Runs whatever was selected before, so that the description and option area also fit the case
    // where no stored task was found.
    TaskChanged();

    // Allows at least 80 percent of the primary screen's height: 1080 gives 864. Multiplying
    // before dividing keeps the integer result exact to the pixel.
    SetMaxTrackHeight(std::max(GetMaxTrackHeight(), GetSystemMetrics(SM_CYSCREEN) * 8 / 10));
    SetMaxTrackWidth(GetMaxTrackWidth() * 12 / 10);
    // Has to come before RestorePlacement, which would otherwise use the lost position. Only the
    // position is given up; a remembered size stays known.
    if (!PlacementOnScreen()) SetPositionKnown(false);
    RestorePlacement();
}

// A place remembered on a monitor that is gone would open the window where nobody sees it.
bool FCLamelloWindow::PlacementOnScreen() const {
    if (!GetPositionKnown()) return true;
    RECT current{};
    GetWindowRect(GetHandle(), &current);
    // Without a remembered size the window's present size stands in, so the test still has a full
    // rectangle.
    std::int32_t width = GetSizeKnown() ? GetPlacementWidth() : current.right - current.left;
    std::int32_t height = GetSizeKnown() ? GetPlacementHeight() : current.bottom - current.top;
    RECT placed{GetPlacementX(), GetPlacementY(), GetPlacementX() + width,
                GetPlacementY() + height};
    // The virtual screen spans all monitors, and its origin is negative when one stands left of or
    // above the primary. With left at -1920, a window placed at -2500 and 500 wide ends at -2000
    // and counts as off screen. Any overlap, even one pixel, counts as on screen.
    std::int32_t left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    std::int32_t top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    RECT screen{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return Intersects(placed, screen);
}

void FCLamelloWindow::PrepareNoteList() {
    options_.DataList2->DeleteRows();
    AddExtendedStyles(options_.DataList2, FullRowSelect | CheckBoxes);
    FCString title("Note");
    options_.DataList2->AddColumn(&title, 120);
}

// The rows of an earlier opening go first, whatever the new list view counts: left in place
// they would stand for layers 5 and up and answer for the rows the user ticks.
void FCLamelloWindow::FillLayerList() {
    FCCtrlDataList* list = options_.DataList1;
    list->DeleteRows();
    AddExtendedStyles(list, CheckBoxes);
    FCString title("Layer");
    list->AddColumn(&title, 80);
    std::int16_t layers = fx::GetMaxLayers();
    // Rows are added in layer order, so row index 0 stands for layer 1.
    for (std::int16_t layer = 1; layer <= layers; ++layer) {
        auto* row = new FCDataListRow;
        auto* cell = new FCString;
        cell->SetInteger(layer);
        row->Add(cell);
        list->AddRow(row);
    }
}

void FCLamelloWindow::FillTaskTree() {
    // Has to come before RemoveChildren, so that the removal finds no old handles in the nodes.
    ForgetItemHandles(taskTree_->GetRootNode());
    taskTree_->RemoveChildren(nullptr);
    for (int group = 0; group < containers_.GetCount(); ++group) {
        const FCTaskContainer* container = containers_.GetItemAt(group);
        FCTreeNode* groupNode = taskTree_->AddNode(nullptr, container->GetName());
        // Without its group node the group's tasks are skipped too; a null parent would put them
        // at the top level among the groups.
        if (groupNode == nullptr) continue;
        // Group nodes carry 1 to 4 and task nodes 1001 and up. As the ranges do not overlap, a
        // node's value is found in just one of the two tables, and the selection methods rely on
        // that.
        groupNode->SetUserValue(container->GetGroupID());
        for (int task = 0; task < container->GetCount(); ++task) {
            const FCTaskElement* element = container->GetItemAt(task);
            FCTreeNode* taskNode = taskTree_->AddNode(groupNode, element->GetName());
            if (taskNode != nullptr) taskNode->SetUserValue(element->GetTaskID());
        }
    }
}

// Popup rows follow container order, and the popups count from 1: item n stands for container n -
// 1.
void FCLamelloWindow::FillGroupPopup() {
    ResetPopup(groupPopup_);
    for (int group = 0; group < containers_.GetCount(); ++group) {
        AddPopupRow(groupPopup_, containers_.GetItemAt(group)->GetName());
    }
}

// Only a task's node is searched for: a stored identifier that happens to be a group's selects
// nothing.
void FCLamelloWindow::SelectStoredTask() {
    std::int32_t taskID = TaskSettings.task;
    if (macroFriendlyMode_) {
        SelectStoredTaskInPopups(taskID);
    } else if (FindTaskRow(taskID) >= 0) {
        // A stored percussion task has a table row but no node while its group is not offered;
        // then nothing is selected.
        if (FCTreeNode* node = taskTree_->FindNodeByValue(taskID)) taskTree_->SelectNode(node);
    }
    respaceCheck_->SetCheck(TaskSettings.respaceIfNecessary ? 1 : 0);
}

void FCLamelloWindow::SelectStoredTaskInPopups(std::int32_t taskID) {
    int groupIndex = -1;
    int taskIndex = -1;
    // For 1104 both indexes become 1, so both popups are set to item 2. A task that is not offered
    // leaves them at -1, and the first group and its first task are chosen instead.
    for (int group = 0; group < containers_.GetCount() && groupIndex < 0; ++group) {
        const FCTaskContainer* container = containers_.GetItemAt(group);
        for (int task = 0; task < container->GetCount(); ++task) {
            if (container->GetItemAt(task)->GetTaskID() != taskID) continue;
            groupIndex = group;
            taskIndex = task;
            break;
        }
    }
    groupPopup_->SetSelectedItem(groupIndex >= 0 ? groupIndex + 1 : 1);
    // Forced, because lastGroupIndex_ may still hold this group from an earlier opening while the
    // task popup has not been filled. It has to be filled before a task can be selected in it.
    GroupPopupChanged(true);
    taskPopup_->SetSelectedItem(taskIndex >= 0 ? taskIndex + 1 : 1);
    FCTaskContainer* container = containers_.GetItemAt(groupPopup_->GetSelectedItem() - 1);
    std::int32_t chosen = taskPopup_->GetSelectedItem() - 1;
    if (container != nullptr && chosen != container->GetSelectedIndex()) {
        container->SetSelectedIndex(chosen);
        TaskChanged();
    }
    // Needed when the chosen task is the group's first: a fresh container already has index 0, so
    // the branch above is skipped. After that branch it only stores and reloads the same options.
    TaskChanged();
}

// Refills the task popup for the chosen group. True means the list was refilled and the caller has
// to follow with TaskChanged; choosing the same group again gives false unless forced.
bool FCLamelloWindow::GroupPopupChanged(bool force) {
    std::int32_t group = groupPopup_->GetSelectedItem() - 1;
    FCTaskContainer* container = containers_.GetItemAt(group);
    if (group < 0 || container == nullptr) {
        if (force) ResetPopup(taskPopup_);
        return false;
    }
    if (group == lastGroupIndex_ && !force) return false;
    ResetPopup(taskPopup_);
    for (int task = 0; task < container->GetCount(); ++task) {
        AddPopupRow(taskPopup_, container->GetItemAt(task)->GetName());
    }
    // Each container remembers its own last task, so going back to a group brings back the task
    // chosen there.
    taskPopup_->SetSelectedItem(container->GetSelectedIndex() + 1);
    lastGroupIndex_ = group;
    return true;
}

void FCLamelloWindow::TaskPopupChanged() {
    FCTaskContainer* container = containers_.GetItemAt(groupPopup_->GetSelectedItem() - 1);
    std::int32_t task = taskPopup_->GetSelectedItem() - 1;
    // Picking the task that is already chosen ends here, without another store and load of its
    // options.
    if (container == nullptr || task == container->GetSelectedIndex()) return;
    container->SetSelectedIndex(task);
    TaskChanged();
}

// Gives -1 when nothing is chosen and, in the tree, also when a group node is selected, since its
// value is no task identifier.
std::int32_t FCLamelloWindow::GetSelectedTaskRow() {
    if (!macroFriendlyMode_) {
        const FCTreeNode* node = taskTree_->GetSelectedNode();
        return node != nullptr ? FindTaskRow(node->GetUserValue()) : -1;
    }
    const FCTaskContainer* container = containers_.GetItemAt(groupPopup_->GetSelectedItem() - 1);
    if (container == nullptr) return -1;
    const FCTaskElement* element = container->GetItemAt(taskPopup_->GetSelectedItem() - 1);
    return element != nullptr ? FindTaskRow(element->GetTaskID()) : -1;
}

// In the tree this finds a row only when the group node itself is selected; with the popups it
// gives the chosen group even if a task is chosen too. TaskChanged therefore asks for the task
// first.
std::int32_t FCLamelloWindow::GetSelectedGroupRow() {
    if (!macroFriendlyMode_) {
        const FCTreeNode* node = taskTree_->GetSelectedNode();
        return node != nullptr ? FindGroupRow(node->GetUserValue()) : -1;
    }
    const FCTaskContainer* container = containers_.GetItemAt(groupPopup_->GetSelectedItem() - 1);
    return container != nullptr ? FindGroupRow(container->GetGroupID()) : -1;
}

// The 0 goes into TaskSettings.task when a group or nothing is selected.
std::int32_t FCLamelloWindow::SelectedTaskIDOrZero() {
    int row = GetSelectedTaskRow();
    return row >= 0 && TaskTable[row].taskID > 0 ? TaskTable[row].taskID : 0;
}

void FCLamelloWindow::TaskChanged() {
    // The controls still hold the old task's values here. They have to be stored before
    // LoadControls overwrites them, or the user's changes are lost. Just after opening
    // shownTaskID_ is 0 and there is nothing to store.
    if (shownTaskID_ != 0) {
        std::unique_ptr<FCLMTaskBlockHandler> left(CreateTaskHandler(shownTaskID_, ui_, options_));
        if (left != nullptr) left->StoreControls();
    }
    int row = GetSelectedTaskRow();
    // shownTaskID_ is left alone here: the option controls are only hidden and still hold that
    // task's values, so a later store under its identifier remains right.
    if (row < 0) {
        int group = GetSelectedGroupRow();
        ShowDescription(group >= 0 ? GroupTable[group].description : "");
        HideOptionControls();
        return;
    }
    std::int32_t taskID = TaskTable[row].taskID;
    // Rebuilding waits until a percussion task is chosen, and has to precede LoadControls so that
    // the task loads against the new notes.
    if (noteTypesStale_ && IsPercussionTask(taskID)) {
        RebuildPercussionNotes();
        noteTypesStale_ = false;
    }
    std::unique_ptr<FCLMTaskBlockHandler> shown(CreateTaskHandler(taskID, ui_, options_));
    if (shown != nullptr) {
        shown->LoadControls();
        // Released before ShowTaskControls, which creates a handler of its own to refresh the
        // control states.
        shown.reset();
        ShowTaskControls(taskID);
    } else {
        HideOptionControls();
    }
    RefreshControlStates(taskID);
    ShowDescription(TaskTable[row].description);
    // Set only now, because until here the identifier names the task whose options were stored at
    // the top.
    shownTaskID_ = taskID;
}

void FCLamelloWindow::HideOptionControls() {
    for (int index = 0; index < OptionControlCount; ++index)
        OptionControlAt(index)->SetVisible(false);
}

void FCLamelloWindow::ShowDescription(const char* text) {
    FCString description(text);
    descriptionText_->SetText(&description);
}

void FCLamelloWindow::ShowTaskControls(std::int32_t taskID) {
    RefreshControlStates(taskID);
    int row = FindTaskRow(taskID);
    if (row < 0) return;
    if (IsOpen()) BeginDeferredMoves();
    FCTaskControlInfos& layout = layouts_[row];
    std::int32_t left = optionAreaGuide_->GetLeft();
    // The area is as wide as the guide line and runs from the tasks label's top to one label
    // height above the guide. With the guide at left 300, top 250 and width 200, and the label at
    // top 10 and height 16, it is 300, 10, 500, 234. HandleResize moves the guide along, so the
    // area follows the window.
    layout.SetArea(left, tasksLabel_->GetTop(), left + optionAreaGuide_->GetWidth(),
                   optionAreaGuide_->GetTop() - tasksLabel_->GetHeight());
    // Hides the controls left over from other tasks, found by comparing pointers with the layout's
    // entries. The ones in use are left to Layout.
    for (int index = 0; index < OptionControlCount; ++index) {
        FCControl* control = OptionControlAt(index);
        bool used = false;
        for (int entry = 0; entry < layout.GetCount() && !used; ++entry) {
            used = layout.GetItemAt(entry)->GetControl() == control;
        }
        if (!used) control->SetVisible(false);
    }
    layout.Layout();
    EndDeferredMoves();
    for (FCCtrlStatic* label :
         {options_.Label1, options_.Label2, options_.Label3, options_.Label4, options_.Label5}) {
        label->Redraw();
    }
}

void FCLamelloWindow::RefreshControlStates(std::int32_t taskID) {
    // The controls are shared, so one that the last task disabled has to be enabled again before
    // this task's handler sets its own states.
    for (int index = 0; index < OptionControlCount; ++index)
        OptionControlAt(index)->SetEnabled(true);
    std::unique_ptr<FCLMTaskBlockHandler> handler(CreateTaskHandler(taskID, ui_, options_));
    if (handler != nullptr) handler->UpdateControls();
}

bool FCLamelloWindow::HandleCommand(FCControl* control) {
    if (control == nullptr) return false;
    const TaskOptionControls& o = options_;
    // A new value in one of these can change which other options apply, so the shown task's
    // handler sets the states again. Nothing is stored yet; that waits for a task switch or Close.
    if (control == o.Popup1 || control == o.Check1 || control == o.Check2 || control == o.Check3 ||
        control == o.Popup2 || control == o.Popup3) {
        RefreshControlStates(shownTaskID_);
        return true;
    }
    if (control == groupPopup_) {
        // The group popup reports a change only when its list was refilled, so picking the same
        // group again leaves the options alone.
        if (macroFriendlyMode_ && GroupPopupChanged(false)) TaskChanged();
        return false;
    }
    if (control == taskPopup_) {
        if (macroFriendlyMode_) TaskPopupChanged();
        return false;
    }
    if (control == tasksButton_) {
        FocusTasks();
        return false;
    }
    if (control == taskTree_) {
        TaskChanged();
        return true;
    }
    return false;
}

void FCLamelloWindow::FocusTasks() {
    if (macroFriendlyMode_) {
        groupPopup_->SetFocus();
        return;
    }
    // The tree gets a selection before the focus, so that the arrow keys have a node to start
    // from; the first node is a group.
    if (taskTree_->GetSelectedNode() == nullptr) {
        taskTree_->SelectNode(taskTree_->GetRootNode()->GetChildAt(0));
    }
    taskTree_->SetFocus();
}

// The tree column grows with the window; the option area keeps its width and moves right.
void FCLamelloWindow::HandleResize(std::int32_t newWidth, std::int32_t newHeight,
                                   std::int32_t oldWidth, std::int32_t oldHeight) {
    // Everything works on differences. Growing from 600 by 400 to 650 by 420 moves the buttons 50
    // right and 20 down and enlarges the tree by the same amounts.
    std::int32_t dx = newWidth - oldWidth;
    std::int32_t dy = newHeight - oldHeight;
    BeginDeferredMoves();
    applyButton_->MoveBy(dx, dy);
    closeButton_->MoveBy(dx, dy);
    tasksLabel_->ResizeBy(dx, 0);
    taskTree_->ResizeBy(dx, dy);
    descriptionText_->MoveBy(0, dy);
    descriptionText_->ResizeBy(dx, 0);
    separatorLine_->MoveBy(dx, 0);
    separatorLine_->ResizeBy(0, dy);
    // Hidden option controls move too, so that they keep their place relative to the visible ones.
    for (int index = 0; index < OptionControlCount; ++index) OptionControlAt(index)->MoveBy(dx, 0);
    optionAreaGuide_->MoveBy(dx, 0);
    respaceCheck_->MoveBy(0, dy);
    EndDeferredMoves();
    descriptionText_->Redraw();
}

void FCLamelloWindow::HandleActivate(bool active) {
    // The window is shaded only while it is inactive and the mode is on; activating it always
    // unshades it.
    SetShade(windowShadeMode_ && !active);
    if (!active) return;
    // The notes may have changed while the user worked elsewhere. With another kind of task shown,
    // the list is only marked stale and TaskChanged rebuilds it when needed; with a percussion
    // task shown it is rebuilt at once, and the options are reloaded if the rebuild returns true.
    if (!IsPercussionTask(shownTaskID_)) {
        noteTypesStale_ = true;
    } else if (RebuildPercussionNotes()) {
        TaskChanged();
        noteTypesStale_ = false;
    }
}

void FCLamelloWindow::RecordChoice() {
    TaskSettings.task = SelectedTaskIDOrZero();
    TaskSettings.respaceIfNecessary = respaceCheck_->GetCheck() != 0;
}

void FCLamelloWindow::OkPressed() {
    RememberPlacement();
    // Has to precede ApplyTask, whose task and respacing arguments are read back from
    // TaskSettings. The option values are not copied there: ApplyTask gets the controls
    // themselves.
    RecordChoice();
    ApplyTask(TaskSettings.task, ui_, options_, TaskSettings.respaceIfNecessary);
}

// The shown task's options are stored too: closing the window, or Finale, would otherwise lose
// what the user set since the last task switch or Apply.
void FCLamelloWindow::Close() {
    // Placement, options and choice are read from the live window, so this is done only while it
    // is open and before the base class closes it.
    if (IsOpen()) {
        RememberPlacement();
        if (shownTaskID_ != 0) {
            std::unique_ptr<FCLMTaskBlockHandler> shown(
                CreateTaskHandler(shownTaskID_, ui_, options_));
            if (shown != nullptr) shown->StoreControls();
        }
        RecordChoice();
    }
    // Cleared so that the first TaskChanged of the next opening does not store freshly created
    // controls over the saved options.
    shownTaskID_ = 0;
    FCResourceWindow::Close();
}
