/*
 * Connects the option controls of the three percussion tasks with the stored settings and starts
 * the work on the selection. The controls are filled from the settings, checked, and read back
 * into them; the run itself reads the settings and not the controls. Add offers a single choice in
 * a list box, while Delete and Keep share a check list that is filled from different stored types.
 * Both lists are built in the order of the shared note descriptions, and several steps rely on a
 * row number being an index into that list.
 */
#include "tasks/percussion/percussionhandler.h"

#include <string_view>

#include "model/region.h"
#include "platform/win32.h"
#include "shell/taskcontrolinfos.h"
#include "shell/tasksettings.h"
#include "tasks/percussion/notedescriptions.h"
#include "tasks/percussion/percentryprocessing.h"
#include "ui/messageboxes.h"

namespace {

constexpr std::int32_t AddTask = FCPercEntryProcessingHandler::AddTask;
constexpr std::int32_t DeleteTask = FCPercEntryProcessingHandler::DeleteTask;
constexpr std::int32_t KeepTask = FCPercEntryProcessingHandler::KeepTask;

// The numbers are what the process-mode setting holds, so renumbering an item would change the
// meaning of choices already stored.
constexpr PopupItem ProcessNotesItems[] = {{0, "Any Note"},     {1, "On Beats"},
                                           {2, "Off Beats"},    {3, "Whole Notes"},
                                           {4, "Half Notes"},   {5, "Quarter Notes"},
                                           {6, "8th Notes"},    {7, "16th Notes"},
                                           {8, "32nd Notes"},   {9, "Single Notehead"},
                                           {10, "2 Noteheads"}, {11, "3 Noteheads"},
                                           {12, "4 Noteheads"}, {13, "More than 4 Noteheads"}};

constexpr std::int32_t BelowPrevious = FCTaskControlInfo::BelowPrevious;

// A row of a note-type list, which remembers the note type it was made for: the description
// list may be rebuilt while the rows are still shown.
class NoteTypeRow : public FCDataListRow {
public:
    explicit NoteTypeRow(std::uint16_t noteType) : noteType_(noteType) {}
    const char* ClassName() const override { return "NoteTypeRow"; }
    std::uint16_t GetNoteType() const { return noteType_; }

private:
    std::uint16_t noteType_;
};

const NoteTypeRow* AsNoteTypeRow(const FCDataListRow* row) {
    // The cast is valid only for rows of this class, and the class name is what tells them apart.
    // The text here must stay equal to what NoteTypeRow::ClassName returns; string_view compares
    // the characters and not the pointers.
    if (row == nullptr || std::string_view(row->ClassName()) != "NoteTypeRow") return nullptr;
    return static_cast<const NoteTypeRow*>(row);
}

int RowCount(const FCCtrlDataList* list) {
    int count = 0;
    while (list->GetRowAt(count) != nullptr) ++count;
    // Rows are numbered without gaps from 0, so the first index that gives null is also the count.
    return count;
}

LRESULT SendToListBox(FCCtrlListBox* list, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageA(list->GetDialogHandle(), list->GetItemID(), message, wParam, lParam);
}

}  // namespace

void FCPercussionLinesBlockHandler::RegisterControls(FCTaskControlInfos& infos) {
    const TaskOptionControls& c = controls_;
    switch (GetTaskID()) {
        case AddTask:
            infos.AddControl(c.Label1, 0, 55, 5);
            infos.AddControl(c.ListBox1, 0, 55, BelowPrevious);
            break;
        case DeleteTask:
        case KeepTask:
            infos.AddControl(c.Label1, 0, 50, 5);
            infos.AddControl(c.DataList2, 0, 55, BelowPrevious);
            break;
        default:
            // For any other task no control is registered, not even the shared ones below.
            return;
    }
    infos.AddControl(c.Label2, 60, 40, 5);
    infos.AddControl(c.DataList1, 60, 40, BelowPrevious);
    infos.AddControl(c.Label3, 0, 55, 80);
    infos.AddControl(c.Popup1, 0, 55, BelowPrevious);
}

void FCPercussionLinesBlockHandler::LoadNoteTypeChoice() {
    FCCtrlListBox* list = controls_.ListBox1;
    if (list == nullptr) return;
    // Emptied first, so that loading the controls again does not list the names twice.
    SendToListBox(list, LB_RESETCONTENT, 0, 0);
    const FCPercussionNoteDescription* chosen =
        FindDescriptionByType(static_cast<std::uint16_t>(TaskSettings.percussionAddNote));
    // LB_SETCURSEL with -1 clears the selection. That is the outcome when the stored type is not
    // among the current descriptions, and Validate then asks the user to choose.
    WPARAM selected = static_cast<WPARAM>(-1);
    for (int index = 0; index < PercussionNoteDescriptions.GetCount(); ++index) {
        FCPercussionNoteDescription* description = PercussionNoteDescriptions.GetItemAt(index);
        FCString name(*description->GetName());
        // Names go in by description order, and StoreControls uses the selected row as an index
        // into the descriptions. The list box must therefore not sort its strings.
        SendToListBox(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetCString()));
        if (description == chosen) selected = static_cast<WPARAM>(index);
    }
    SendToListBox(list, LB_SETCURSEL, selected, 0);
}

void FCPercussionLinesBlockHandler::LoadNoteTypeTicks(const FCNumbers& types) {
    FCCtrlDataList* list = controls_.DataList2;
    if (list == nullptr) return;
    list->RemoveAllRows();
    for (int index = 0; index < PercussionNoteDescriptions.GetCount(); ++index) {
        FCPercussionNoteDescription* description = PercussionNoteDescriptions.GetItemAt(index);
        // The row keeps the type word itself, so GetTypeChecks can read it without relying on the
        // row's position.
        auto* row = new NoteTypeRow(description->GetNoteType());
        row->Add(new FCString(*description->GetName()));
        list->AddRow(row);
    }
    // Ticks come last, because SetTypeChecks works on the rows that exist when it is called.
    SetTypeChecks(list, types);
}

void FCPercussionLinesBlockHandler::LoadControls() {
    const TaskOptionControls& c = controls_;
    switch (GetTaskID()) {
        case AddTask:
            ShowLabel(c.Label1, "Note Type to Add:");
            LoadNoteTypeChoice();
            break;
        case DeleteTask:
            ShowLabel(c.Label1, "Note Types to Delete:");
            LoadNoteTypeTicks(TaskSettings.percussionDeleteTypes);
            break;
        case KeepTask:
            ShowLabel(c.Label1, "Note Types to Keep:");
            LoadNoteTypeTicks(TaskSettings.percussionKeepTypes);
            break;
        default:
            return;
    }
    ShowLabel(c.Label2, "Process Layers:");
    ShowLabel(c.Label3, "Process Notes:");
    // The layer checks and the notes filter are shared by the three tasks, so a choice made for
    // one of them also shows up in the others.
    FillPopup(c.Popup1, ProcessNotesItems, TaskSettings.percussionProcessMode);
    SetLayerChecks(static_cast<std::uint32_t>(TaskSettings.percussionLayers));
}

void FCPercussionLinesBlockHandler::SetTypeChecks(FCCtrlDataList* list, const FCNumbers& types) {
    if (list == nullptr) return;
    int rows = RowCount(list);
    // All ticks are cleared first, so that in the end only the given types are ticked.
    for (int index = 0; index < rows; ++index) ShowRowTick(list, list->GetRowAt(index), false);
    for (int item = 0; item < types.GetCount(); ++item) {
        // A stored type that the selection's layouts no longer hold has no row to tick.
        const FCPercussionNoteDescription* description =
            FindDescriptionByType(static_cast<std::uint16_t>(types.GetItemAt(item)->GetInt()));
        // Row and description are paired by index, so the rows must have been made from the
        // current list. If the descriptions hold types 5, 9 and 4, a stored 4 is found at index 2
        // and ticks the third row.
        for (int index = 0; description != nullptr && index < rows; ++index) {
            if (PercussionNoteDescriptions.GetItemAt(index) != description) continue;
            ShowRowTick(list, list->GetRowAt(index), true);
            break;
        }
    }
}

void FCPercussionLinesBlockHandler::GetTypeChecks(const FCCtrlDataList* list, FCNumbers* types) {
    // Cleared before the null test, so a missing list yields no types instead of leaving the
    // previous ones.
    types->ClearAll();
    if (list == nullptr) return;
    for (int index = 0; list->GetRowAt(index) != nullptr; ++index) {
        const FCDataListRow* row = list->GetRowAt(index);
        const NoteTypeRow* typeRow = AsNoteTypeRow(row);
        // Unticked rows and rows of another class are passed over, since only a NoteTypeRow
        // carries a type word.
        if (!row->GetTicked() || typeRow == nullptr) continue;
        std::uint16_t type = typeRow->GetNoteType();
        // Ticks of types the rebuilt list no longer offers are dropped.
        if (FindDescriptionByType(type) == nullptr || types->FindNumber(type) != nullptr) continue;
        types->Add(new FCNumber(type));
    }
}

void FCPercussionLinesBlockHandler::StoreControls() {
    const TaskOptionControls& c = controls_;
    switch (GetTaskID()) {
        case AddTask: {
            LRESULT row =
                c.ListBox1 != nullptr ? SendToListBox(c.ListBox1, LB_GETCURSEL, 0, 0) : LB_ERR;
            // LB_ERR is -1, so a missing list box and a list without a selection both fail this
            // test. The setting then becomes 0, which the Add task takes as no note chosen.
            bool listed = row >= 0 && row < PercussionNoteDescriptions.GetCount();
            TaskSettings.percussionAddNote =
                listed ? PercussionNoteDescriptions.GetItemAt(static_cast<int>(row))->GetNoteType()
                       : 0;
            break;
        }
        case DeleteTask:
            GetTypeChecks(c.DataList2, &TaskSettings.percussionDeleteTypes);
            break;
        case KeepTask:
            GetTypeChecks(c.DataList2, &TaskSettings.percussionKeepTypes);
            break;
        default:
            return;
    }
    // Reached by the three percussion tasks alone; any other task has returned above and leaves
    // these settings as they were.
    TaskSettings.percussionProcessMode = ReadPopup(c.Popup1, ProcessNotesItems);
    TaskSettings.percussionLayers = static_cast<std::int32_t>(GetLayerChecks());
}

bool FCPercussionLinesBlockHandler::Validate() {
    const TaskOptionControls& c = controls_;
    // Layers are checked before the note types, so the user sees one message at a time.
    if (GetLayerChecks() == 0) {
        GetUI()->AlertInfo("Please select at least one layer to work with.", "No layer selected");
        return false;
    }
    std::int32_t task = GetTaskID();
    if (task == AddTask) {
        // An empty list means the selection offered no percussion note types, and control falls
        // through to the message about staves at the end. A filled list without a choice gets its
        // own message.
        if (c.ListBox1 != nullptr && SendToListBox(c.ListBox1, LB_GETCOUNT, 0, 0) > 0) {
            if (SendToListBox(c.ListBox1, LB_GETCURSEL, 0, 0) >= 0) return true;
            GetUI()->AlertInfo("Please select a percussion note type from the list.",
                               "No Note Selected");
            return false;
        }
    } else if (task == DeleteTask || task == KeepTask) {
        if (c.DataList2 != nullptr && RowCount(c.DataList2) > 0) {
            if (CountCheckedRows(c.DataList2) > 0) return true;
            GetUI()->AlertInfo("Please check at least one percussion note from the list.",
                               "No Notes Selected");
            return false;
        }
    } else {
        // Other tasks have no note-type list, so the layer check is all they need to pass.
        return true;
    }
    GetUI()->AlertInfo(
        "Please select at least one staff with percussion in the document to work "
        "with.",
        "No Percussion Staff Selected");
    return false;
}

bool FCPercussionLinesBlockHandler::Execute() {
    FCMusicRegion region;
    region.SetCurrentSelection();
    // The run takes its types, layers and filter from the settings, so StoreControls has to come
    // first. False covers both a failed write and a run that changed nothing, and in neither case
    // are the staves respaced.
    if (!ProcessPercussionEntries(&region, GetTaskID())) return false;
    RespaceRegionStaves(region);
    return true;
}
