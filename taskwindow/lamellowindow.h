// The plug-in's one window: the task tree (or, for keyboard macros, a group and a task popup),
// the options of the chosen task, its description, "Respace if necessary", Apply and Close.
// Made once, on the first invocation, and shown again on every later one.
#pragma once

#include <cstdint>

#include "model/percussion.h"
#include "shell/taskcontrolinfos.h"
#include "shell/taskhandler.h"
#include "taskwindow/catalogue.h"
#include "ui/tree.h"
#include "ui/windows.h"

class FCUI;

class FCLamelloWindow : public FCResourceWindow {
public:
    static constexpr std::int16_t DialogID = 20128;

    // Loads the stored task settings; CreateControls follows.
    explicit FCLamelloWindow(FCUI* ui);
    ~FCLamelloWindow() override;
    const char* ClassName() const override { return "FCLamelloWindow"; }

    void Close() override;
    void InitWindow() override;
    // Apply.
    void OkPressed() override;
    bool HandleCommand(FCControl* control) override;
    void HandleActivate(bool active) override;
    void HandleResize(std::int32_t newWidth, std::int32_t newHeight, std::int32_t oldWidth,
                      std::int32_t oldHeight) override;

    // The controls and every task's layout; once, right after construction.
    void CreateControls();
    // Rows of the task and group tables; -1 for none.
    std::int32_t GetSelectedTaskRow();
    std::int32_t GetSelectedGroupRow();
    void TaskChanged();
    void ShowTaskControls(std::int32_t taskID);
    void RefreshControlStates(std::int32_t taskID);
    void SelectStoredTask();
    void LoadWindowPrefs();
    // Macro-friendly mode: refills the task popup for the chosen group; true when it did.
    bool GroupPopupChanged(bool force);
    void TaskPopupChanged();

    std::int32_t GetShownTaskID() const { return shownTaskID_; }
    bool GetWindowShadeMode() const { return windowShadeMode_; }
    bool GetMacroFriendlyMode() const { return macroFriendlyMode_; }
    bool GetShowFlaggedGroups() const { return showFlaggedGroups_; }
    // The window never sets it; the command line does, for the flagged groups' tasks. Takes
    // effect at the next opening.
    void SetShowFlaggedGroups(bool show) { showFlaggedGroups_ = show; }
    bool GetNoteTypesStale() const { return noteTypesStale_; }
    const TaskOptionControls& GetOptionControls() const { return options_; }
    const FCTaskControlInfos& GetTaskLayout(int taskRow) const { return layouts_[taskRow]; }
    const FCTaskContainerCollection& GetContainers() const { return containers_; }
    FCCtrlTree* GetTaskTree() const { return taskTree_; }

private:
    // The identifier of the selected task, 0 when none is or it is not positive.
    std::int32_t SelectedTaskIDOrZero();
    void RecordChoice();
    void HideOptionControls();
    void ShowDescription(const char* text);
    void FillLayerList();
    void PrepareNoteList();
    void FillTaskTree();
    void FillGroupPopup();
    void SelectStoredTaskInPopups(std::int32_t taskID);
    void FocusTasks();
    // Whether the remembered rectangle meets the screen; true when no place is remembered.
    bool PlacementOnScreen() const;
    // Every option control, in the order the window made them.
    FCControl* OptionControlAt(int index) const;

    FCTaskContainerCollection containers_;
    bool windowShadeMode_ = false;
    bool noteTypesStale_ = false;
    bool macroFriendlyMode_ = false;
    FCCtrlButton* applyButton_ = nullptr;
    FCCtrlButton* closeButton_ = nullptr;
    FCCtrlStatic* tasksLabel_ = nullptr;
    FCCtrlTree* taskTree_ = nullptr;
    FCCtrlPopup* groupPopup_ = nullptr;
    FCCtrlPopup* taskPopup_ = nullptr;
    FCCtrlLine* separatorLine_ = nullptr;
    TaskOptionControls options_;
    FCCtrlLine* optionAreaGuide_ = nullptr;
    FCCtrlCheckbox* respaceCheck_ = nullptr;
    FCCtrlButton* tasksButton_ = nullptr;
    FCCtrlStatic* descriptionText_ = nullptr;
    FCPercussionNoteTypes noteTypes_;
    bool showFlaggedGroups_ = false;
    FCUI* ui_;
    std::int32_t shownTaskID_ = 0;
    FCTaskControlInfos layouts_[TaskCount];
    // The group popup's index when the task popup was last filled.
    std::int32_t lastGroupIndex_ = -1;
};
