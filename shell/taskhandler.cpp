/*
 * Gives task handlers shared help with their option controls and with respacing music after a
 * change. The control helpers fill and read popups, labels, check boxes and layer lists, and most
 * accept a null control. The respacing helpers turn marked staves into a selection, make it
 * current and run the host's menu command on it. Since that command works on the host's current
 * selection and part, both are saved first and put back afterwards.
 */
#include "shell/taskhandler.h"

#include <string>

#include "model/region.h"
#include "model/staves.h"
#include "platform/win32.h"
#include "shell/hostinterface.h"
#include "shell/tasksettings.h"

namespace {

// The view borrows the string's own buffer, so it is valid only while text lives and is not
// changed.
std::u16string_view UnitsOf(const FCString& text) {
    return std::u16string_view(text.GetUnicodeString(), text.GetLength());
}

constexpr std::int32_t RespaceCommand = 12106;
constexpr int MaskBits = 32;
// A list view keeps the state image number in bits 12 to 15. Image 2 is the ticked box, hence
// 0x2000, and image 1 the empty one, hence 0x1000.
constexpr UINT TickedState = 0x2000;
constexpr UINT UntickedState = 0x1000;

// The list's rows in the order they were added: row i stands for layer i + 1.
int CountRows(const FCCtrlDataList* list) {
    int count = 0;
    while (list->GetRowAt(count) != nullptr) ++count;
    return count;
}

void ShowTick(FCCtrlDataList* list, const FCDataListRow* row) {
    // A negative index means the row has no item in the list view to update; its ticked flag is
    // kept in the row object alone.
    if (row->GetListIndex() < 0) return;
    LVITEMW state{};
    // The mask limits the change to the check image, leaving the item's selection and focus as
    // they are.
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = row->GetTicked() ? TickedState : UntickedState;
    SendMessageW(list->GetItemWindow(), LVM_SETITEMSTATE, static_cast<WPARAM>(row->GetListIndex()),
                 reinterpret_cast<LPARAM>(&state));
}

// Whole measures from the start to the end measure of the selection.
void CoverSelectedMeasures(FCMusicRegion& region, const FCMusicRegion& selection) {
    region.SetStartMeasure(selection.GetStartMeasure());
    region.SetEndMeasure(selection.GetEndMeasure());
    region.SetStartMeasurePos(0);
    region.SetEndMeasurePos(FCMusicRegion::EndOfMeasure);
}

// True as soon as one marked staff lies within the region's slots. Staff 0 and staves without a
// slot of at least 1 are passed over.
bool ShowsMarkedStaff(const FCMusicRegion& region, const FCSystemStaves& staves) {
    for (int index = 0; index < staves.GetCount(); ++index) {
        std::uint16_t staffID = staves.GetItemAt(index)->GetStaff();
        if (staffID == 0) continue;
        std::int16_t slot = region.CalcSlotOfStaff(static_cast<std::int16_t>(staffID));
        if (slot >= 1 && slot >= region.GetStartSlot() && slot <= region.GetEndSlot()) return true;
    }
    return false;
}

// The respace command over the measures of the selection, in the current part; the region
// becomes the selection only while the document it was read in is still current.
void RespaceRegion(const FCMusicRegion& region) {
    if (fx::GetCurrentEnigmaDocument() == region.GetDocument()) region.MakeCurrentSelection();
    fx::ExecuteMenuItem(RespaceCommand);
}

void RespacePart(const FCPart& part, const FCMusicRegion& selection, const FCSystemStaves& staves) {
    std::int32_t previousPart = fx::GetCurrentPartID();
    // The order of the tests matters: the switch is requested last, so it happens only for a part
    // of the current document that is not already current. The flag then records whether there is
    // anything to undo.
    bool switched = part.GetDocument() == fx::GetCurrentEnigmaDocument() &&
                    part.GetPartID() != previousPart && fx::SetCurrentPartID(part.GetPartID()) != 0;
    FCMusicRegion partSelection;
    // Read after the switch, so that the slots tested are those seen in this part.
    partSelection.SetCurrentSelection();
    if (ShowsMarkedStaff(partSelection, staves)) {
        CoverSelectedMeasures(partSelection, selection);
        RespaceRegion(partSelection);
    }
    // Checks the document again, because the part number to restore belongs to that document
    // alone.
    if (switched && fx::GetCurrentEnigmaDocument() == part.GetDocument()) {
        fx::SetCurrentPartID(previousPart);
    }
}

void RestoreSelection(const FCMusicRegion& selection) {
    if (fx::GetCurrentEnigmaDocument() == selection.GetDocument()) selection.MakeCurrentSelection();
}

}  // namespace

void FCLMTaskBlockHandler::FillPopup(FCCtrlPopup* popup, int count, const PopupItem* items,
                                     std::int32_t currentValue) {
    if (popup == nullptr) return;
    HWND dialog = popup->GetDialogHandle();
    SendDlgItemMessageW(dialog, popup->GetItemID(), CB_RESETCONTENT, 0, 0);
    // The first item is selected when no value matches currentValue. If several match, the last
    // one wins.
    int selected = 0;
    for (int index = 0; index < count; ++index) {
        FCString label(items[index].label);
        std::string bytes;
        for (char16_t unit : UnitsOf(label)) bytes.push_back(static_cast<char>(unit & 0xFF));
        SendDlgItemMessageA(dialog, popup->GetItemID(), CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(bytes.c_str()));
        if (items[index].value == currentValue) selected = index;
    }
    // Popup items count from 1 while the array counts from 0.
    popup->SetSelectedItem(selected + 1);
}

std::int32_t FCLMTaskBlockHandler::ReadPopup(const FCCtrlPopup* popup, int count,
                                             const PopupItem* items) {
    // A selection outside the list gives the first item's value, so items must hold at least one
    // entry even when count is 0.
    int index = popup->GetSelectedItem() - 1;
    return index >= 0 && index < count ? items[index].value : items[0].value;
}

// Bit i sets row i, so mask 5 (binary 101) ticks layers 1 and 3 and clears the others. The first
// missing row ends the loop, and bits beyond it are ignored.
void FCLMTaskBlockHandler::SetLayerChecks(std::uint32_t mask) {
    FCCtrlDataList* list = controls_.DataList1;
    if (list == nullptr) return;
    for (int index = 0; index < MaskBits; ++index) {
        FCDataListRow* row = list->GetRowAt(index);
        if (row == nullptr) return;
        row->SetTicked((mask >> index & 1U) != 0);
        ShowTick(list, row);
    }
}

// The reverse of SetLayerChecks: rows 0 and 2 ticked give 1 + 4 = 5. A missing list gives 0, the
// same as no ticks.
std::uint32_t FCLMTaskBlockHandler::GetLayerChecks() const {
    const FCCtrlDataList* list = controls_.DataList1;
    if (list == nullptr) return 0;
    std::uint32_t mask = 0;
    for (int index = 0; index < MaskBits; ++index) {
        const FCDataListRow* row = list->GetRowAt(index);
        if (row == nullptr) break;
        if (row->GetTicked()) mask |= 1U << index;
    }
    return mask;
}

std::int32_t FCLMTaskBlockHandler::CountCheckedRows(const FCCtrlDataList* list) {
    if (list == nullptr) return 0;
    std::int32_t ticked = 0;
    int rows = CountRows(list);
    for (int index = 0; index < rows; ++index) {
        if (list->GetRowAt(index)->GetTicked()) ++ticked;
    }
    return ticked;
}

void FCLMTaskBlockHandler::ShowLabel(FCCtrlStatic* label, const char* text) {
    if (label == nullptr) return;
    FCString labelText(text);
    label->SetText(&labelText);
}

void FCLMTaskBlockHandler::ShowCheck(FCCtrlCheckbox* check, const char* text, bool ticked) {
    if (check == nullptr) return;
    FCString labelText(text);
    check->SetText(&labelText);
    check->SetCheck(ticked ? 1 : 0);
}

void FCLMTaskBlockHandler::ShowRowTick(FCCtrlDataList* list, FCDataListRow* row, bool ticked) {
    row->SetTicked(ticked);
    ShowTick(list, row);
}

bool FCLMTaskBlockHandler::IsTicked(FCCtrlCheckbox* check) {
    return check != nullptr && check->GetCheck() != 0;
}

// Does nothing unless the respacing setting is on. The selection is taken once before the loop,
// supplies the measures for each part, and is put back after the last one.
void FCLMTaskBlockHandler::RespaceStaves(const FCSystemStaves& staves) {
    if (!TaskSettings.respaceIfNecessary) return;
    FCParts parts;
    parts.LoadAll();
    FCMusicRegion selection;
    selection.SetCurrentSelection();
    for (int index = 0; index < parts.GetCount(); ++index) {
        RespacePart(*parts.GetItemAt(index), selection, staves);
    }
    RestoreSelection(selection);
}

// Does not consult the respacing setting and stays in the current part. The positions within the
// first and last measure are kept, not widened to whole measures.
void FCLMTaskBlockHandler::RespaceSelection() {
    FCMusicRegion selection;
    selection.SetCurrentSelection();
    FCMusicRegion region;
    region.SetCurrentSelection();
    region.SetStartMeasure(selection.GetStartMeasure());
    region.SetEndMeasure(selection.GetEndMeasure());
    RespaceRegion(region);
    RestoreSelection(selection);
}

void FCLMTaskBlockHandler::RespaceRegionStaves(const FCMusicRegion& region) {
    FCSystemStaves staves;
    // A start slot below 1 ends the loop at once, leaving no staves marked, so no part is
    // respaced.
    for (int slot = region.GetStartSlot(); slot >= 1 && slot <= region.GetEndSlot(); ++slot) {
        std::int16_t staffID = region.CalcStaffInSlot(static_cast<std::int16_t>(slot));
        if (staffID < 1) continue;
        auto* staff = new FCSystemStaff;
        staff->SetStaff(static_cast<std::uint16_t>(staffID));
        staves.Add(staff);
    }
    RespaceStaves(staves);
}
