// The frame every task group's handler shares: the option controls of the task window, the
// message boxes, and the steps that several groups take (popups, layer check lists, respacing).
#pragma once

#include <cstdint>

#include "shell/undoblock.h"
#include "ui/controls.h"
#include "ui/datalist.h"

class FCMusicRegion;
class FCSystemStaves;
class FCTaskControlInfos;
class FCUI;

// The task window's option controls, which every task shares; the window owns them.
struct TaskOptionControls {
    FCCtrlStatic* Label1 = nullptr;
    FCCtrlStatic* Label2 = nullptr;
    FCCtrlStatic* Label3 = nullptr;
    FCCtrlStatic* Label4 = nullptr;
    FCCtrlStatic* Label5 = nullptr;
    FCCtrlPopup* Popup1 = nullptr;
    FCCtrlPopup* Popup2 = nullptr;
    FCCtrlPopup* Popup3 = nullptr;
    FCCtrlPopup* Popup4 = nullptr;
    FCCtrlEdit* Edit1 = nullptr;
    FCCtrlEdit* Edit2 = nullptr;
    FCCtrlEdit* Edit3 = nullptr;
    FCCtrlCheckbox* Check1 = nullptr;
    FCCtrlCheckbox* Check2 = nullptr;
    FCCtrlCheckbox* Check3 = nullptr;
    // Row i stands for layer i + 1.
    FCCtrlDataList* DataList1 = nullptr;
    FCCtrlListBox* ListBox1 = nullptr;
    FCCtrlDataList* DataList2 = nullptr;
};

// One row of a popup: the value it stands for and its 8-bit label.
struct PopupItem {
    std::int32_t value;
    const char* label;
};

class FCLMTaskBlockHandler : public __FCUndoBlockHandler {
public:
    FCLMTaskBlockHandler(std::int32_t taskID, FCUI* ui) : taskID_(taskID), ui_(ui) {}

    // Appends this task's option controls in display order, with their places.
    virtual void RegisterControls(FCTaskControlInfos& infos) = 0;
    // Labels, popup rows and stored values into the controls, each time the task is chosen.
    virtual void LoadControls() = 0;
    // Enables what depends on other options; the window has enabled every option control.
    virtual void UpdateControls() {}
    // The controls' values into the stored task settings.
    virtual void StoreControls() = 0;
    // Shows at most one message box, and only then false.
    virtual bool Validate() = 0;

    std::int32_t GetTaskID() const { return taskID_; }
    FCUI* GetUI() const { return ui_; }
    const TaskOptionControls& GetControls() const { return controls_; }
    void SetControls(const TaskOptionControls& controls) { controls_ = controls; }

    // Selects the last row whose value is currentValue, else the first.
    static void FillPopup(FCCtrlPopup* popup, int count, const PopupItem* items,
                          std::int32_t currentValue);
    template <int Count>
    static void FillPopup(FCCtrlPopup* popup, const PopupItem (&items)[Count],
                          std::int32_t currentValue) {
        FillPopup(popup, Count, items, currentValue);
    }
    // The value of the popup's selected row; the first row's when the selection lies outside.
    static std::int32_t ReadPopup(const FCCtrlPopup* popup, int count, const PopupItem* items);
    template <int Count>
    static std::int32_t ReadPopup(const FCCtrlPopup* popup, const PopupItem (&items)[Count]) {
        return ReadPopup(popup, Count, items);
    }

    // Bit i of the mask for row i of the layer check list.
    void SetLayerChecks(std::uint32_t mask);
    std::uint32_t GetLayerChecks() const;
    static std::int32_t CountCheckedRows(const FCCtrlDataList* list);

    // Respaces the selected measures in each part that shows one of the staves marked in the
    // list (a staff number; 0 leaves a staff unmarked), unless respacing is off in the task
    // settings. The current part and the selection are as before.
    static void RespaceStaves(const FCSystemStaves& staves);
    // Respaces the selected measures of the current part; the caller checks the setting.
    static void RespaceSelection();
    // RespaceStaves with the staves of the region's slots marked.
    static void RespaceRegionStaves(const FCMusicRegion& region);

protected:
    // A null control is left alone: a window may lack some option controls.
    static void ShowLabel(FCCtrlStatic* label, const char* text);
    static void ShowCheck(FCCtrlCheckbox* check, const char* text, bool ticked);
    static bool IsTicked(FCCtrlCheckbox* check);
    // The row's tick, in the row and in the list view that shows it.
    static void ShowRowTick(FCCtrlDataList* list, FCDataListRow* row, bool ticked);

    TaskOptionControls controls_;

private:
    std::int32_t taskID_;
    FCUI* ui_;
};
