/*
 * Runs seven chord-line tasks that share one set of window controls, each handler serving the task
 * its ID names. Option values travel from TaskSettings into the controls in LoadControls and back
 * in StoreControls. The edit itself takes its options only from TaskSettings, so what the window
 * shows has no effect until it is stored; Validate, by contrast, judges the controls as they
 * stand. Registering, loading and storing switch on the same task ID, and their cases must agree
 * on which control carries which option. The layer ticks are common to all seven tasks, while the
 * process-notes choice lives in two stored values.
 */
#include "tasks/chordlines/chordlineshandler.h"

#include <memory>

#include "core/strings.h"
#include "model/region.h"
#include "shell/taskcontrolinfos.h"
#include "shell/tasksettings.h"
#include "tasks/chordlines/linelists.h"
#include "tasks/chordlines/noteentryprocessing.h"
#include "ui/messageboxes.h"

namespace {

constexpr std::int32_t AddTask = FCNoteEntryProcessingHandler::AddTask;
constexpr std::int32_t DeleteTask = FCNoteEntryProcessingHandler::DeleteTask;
constexpr std::int32_t DropTask = FCNoteEntryProcessingHandler::DropTask;
constexpr std::int32_t KeepTask = FCNoteEntryProcessingHandler::KeepTask;
constexpr std::int32_t RotateTask = FCNoteEntryProcessingHandler::RotateTask;
constexpr std::int32_t TransposeTask = FCNoteEntryProcessingHandler::TransposeTask;
constexpr std::int32_t SplitUnisonsTask = FCNoteEntryProcessingHandler::SplitUnisonsTask;
constexpr std::int32_t SingleNotehead = FCNoteEntryProcessingHandler::SingleNotehead;

// What is stored and handed on is a row's value, not its position, so rows may be reordered as
// long as each value stays with its label. Renumbering would change the meaning of values already
// stored. AddTask and TransposeTask both use this table: the default addInterval of 1 selects
// Third and the default transposeInterval of 6 selects Octave.
constexpr PopupItem IntervalItems[] = {{0, "Second"}, {1, "Third"},   {2, "Fourth"}, {3, "Fifth"},
                                       {4, "Sixth"},  {5, "Seventh"}, {6, "Octave"}};
constexpr PopupItem ReferenceItems[] = {{0, "Top note (add above)"},
                                        {1, "Bottom note (add below)"},
                                        {2, "Top note (add below)"},
                                        {3, "Bottom note (add above)"}};
// ShowsCustomMode tests the custom rows of this table by number, 6 and 7, and does the same with 3
// and 4 in KeepModeItems and 4 and 5 in TransposeLineItems. Renumber a custom row in one of them
// and that test has to follow, or the edit box is enabled for the wrong rows.
constexpr PopupItem DeleteModeItems[] = {{0, "Octave top"},
                                         {1, "Octave bottom"},
                                         {2, "Top line"},
                                         {3, "Bottom line"},
                                         {4, "Top+Bottom lines"},
                                         {5, "Unison"},
                                         {6, "Custom line(s) from top"},
                                         {7, "Custom line(s) from bottom"}};
constexpr PopupItem DropMethodItems[] = {{0, "Drop 2nd"},
                                         {1, "Drop 3rd"},
                                         {2, "Drop 4th"},
                                         {3, "Drop 2nd+4th"}};
constexpr PopupItem KeepModeItems[] = {{0, "Top line"},
                                       {1, "Bottom line"},
                                       {2, "Top+Bottom lines"},
                                       {3, "Custom line(s) from top"},
                                       {4, "Custom line(s) from bottom"}};
constexpr PopupItem UpDownItems[] = {{0, "Up"}, {1, "Down"}};
constexpr PopupItem TransposeLineItems[] = {{0, "Full chord"},
                                            {1, "Top line"},
                                            {2, "Bottom line"},
                                            {3, "Top+bottom line"},
                                            {4, "Custom line(s) from top"},
                                            {5, "Custom line(s) from bottom"}};
constexpr PopupItem SplitDirectionItems[] = {{0, "Upwards"}, {1, "Downwards"}};
constexpr PopupItem ProcessNotesItems[] = {{0, "Any Note"},     {1, "On Beats"},
                                           {2, "Off Beats"},    {3, "Whole Notes"},
                                           {4, "Half Notes"},   {5, "Quarter Notes"},
                                           {6, "8th Notes"},    {7, "16th Notes"},
                                           {8, "32nd Notes"},   {SingleNotehead, "Single Notehead"},
                                           {10, "2 Noteheads"}, {11, "3 Noteheads"},
                                           {12, "4 Noteheads"}, {13, "More than 4 Noteheads"}};
// The list without SingleNotehead, for DeleteTask, KeepTask, RotateTask and SplitUnisonsTask.
// Leaving a row out shifts the later ones: the tenth row stands for 10 here but for SingleNotehead
// in ProcessNotesItems. A popup therefore has to be read with the same table that filled it.
constexpr PopupItem ChordProcessNotesItems[] = {{0, "Any Note"},
                                                {1, "On Beats"},
                                                {2, "Off Beats"},
                                                {3, "Whole Notes"},
                                                {4, "Half Notes"},
                                                {5, "Quarter Notes"},
                                                {6, "8th Notes"},
                                                {7, "16th Notes"},
                                                {8, "32nd Notes"},
                                                {10, "2 Noteheads"},
                                                {11, "3 Noteheads"},
                                                {12, "4 Noteheads"},
                                                {13, "More than 4 Noteheads"}};

constexpr std::int32_t BelowPrevious = FCTaskControlInfo::BelowPrevious;
constexpr std::int32_t CentredOnPrevious = FCTaskControlInfo::CentredOnPrevious;

void ShowText(FCCtrlEdit* edit, const FCString& text) {
    if (edit == nullptr) return;
    FCString shown(text);
    edit->SetText(&shown);
}

// Without an edit control the target keeps what it held: StoreControls then preserves the stored
// text, and CheckLineList goes on with an empty one.
void ReadText(FCCtrlEdit* edit, FCString* text) {
    if (edit != nullptr) edit->GetText(text);
}

// The layer list and the process-notes popup that every task ends with.
void AddFilterControls(FCTaskControlInfos& infos, const TaskOptionControls& c, FCCtrlStatic* layers,
                       std::int32_t layersRule, FCCtrlStatic* notes, FCCtrlPopup* notesPopup,
                       std::int32_t notesRule) {
    infos.AddControl(layers, 0, 40, layersRule);
    infos.AddControl(c.DataList1, 0, 40, BelowPrevious);
    infos.AddControl(notes, 45, 55, notesRule);
    infos.AddControl(notesPopup, 45, 55, BelowPrevious);
}

}  // namespace

// BelowPrevious and CentredOnPrevious place a control by the one added just before it, so the
// order of the calls is part of the layout: a popup placed below its label comes directly after
// it, and Edit1 directly after the popup whose custom rows it serves.
void FCChordLinesBlockHandler::RegisterControls(FCTaskControlInfos& infos) {
    const TaskOptionControls& c = controls_;
    switch (GetTaskID()) {
        case AddTask:
            infos.AddControl(c.Label1, 0, 30, 5);
            infos.AddControl(c.Popup1, 0, 30, BelowPrevious);
            infos.AddControl(c.Label2, 35, 60, 5);
            infos.AddControl(c.Popup2, 35, 60, BelowPrevious);
            AddFilterControls(infos, c, c.Label3, 25, c.Label4, c.Popup3, 35);
            break;
        case DeleteTask:
        case KeepTask:
            infos.AddControl(c.Label1, 0, 60, 5);
            infos.AddControl(c.Popup1, 0, 60, BelowPrevious);
            infos.AddControl(c.Edit1, 65, 25, CentredOnPrevious);
            AddFilterControls(infos, c, c.Label2, 25, c.Label3, c.Popup2, 35);
            break;
        case DropTask:
            infos.AddControl(c.Label1, 0, 40, 5);
            infos.AddControl(c.Popup1, 0, 40, BelowPrevious);
            infos.AddControl(c.Check1, 0, 60, 25);
            AddFilterControls(infos, c, c.Label2, 40, c.Label3, c.Popup2, 50);
            break;
        case RotateTask:
            infos.AddControl(c.Label1, 0, 40, 5);
            infos.AddControl(c.Popup1, 0, 40, BelowPrevious);
            AddFilterControls(infos, c, c.Label2, 25, c.Label3, c.Popup2, 35);
            break;
        case TransposeTask:
            infos.AddControl(c.Label1, 0, 60, 5);
            infos.AddControl(c.Popup1, 0, 60, BelowPrevious);
            infos.AddControl(c.Edit1, 65, 25, CentredOnPrevious);
            infos.AddControl(c.Label2, 0, 50, 25);
            infos.AddControl(c.Popup2, 0, 50, BelowPrevious);
            infos.AddControl(c.Popup3, 55, 30, CentredOnPrevious);
            AddFilterControls(infos, c, c.Label3, 45, c.Label4, c.Popup4, 55);
            break;
        case SplitUnisonsTask:
            infos.AddControl(c.Label1, 0, 30, 5);
            infos.AddControl(c.Popup1, 0, 30, BelowPrevious);
            AddFilterControls(infos, c, c.Label2, 25, c.Label3, c.Popup2, 35);
            break;
        default:
            break;
    }
}

// The same control means different things from task to task: Popup2 is the reference for AddTask,
// the interval for TransposeTask and the process-notes filter for the other five. Each case here
// therefore needs its counterpart in RegisterControls and StoreControls, with the same table for
// the same popup.
void FCChordLinesBlockHandler::LoadControls() {
    const TaskOptionControls& c = controls_;
    const TaskSettingsRecord& stored = TaskSettings;
    switch (GetTaskID()) {
        case AddTask:
            ShowLabel(c.Label1, "Interval:");
            FillPopup(c.Popup1, IntervalItems, stored.addInterval);
            ShowLabel(c.Label2, "Reference:");
            FillPopup(c.Popup2, ReferenceItems, stored.addReference);
            ShowLabel(c.Label3, "Process Layers:");
            ShowLabel(c.Label4, "Process Notes:");
            FillPopup(c.Popup3, ProcessNotesItems, stored.chordLinesProcessMode);
            break;
        case DeleteTask:
            ShowLabel(c.Label1, "Delete mode:");
            FillPopup(c.Popup1, DeleteModeItems, stored.deleteMode);
            ShowText(c.Edit1, stored.deleteCustomText);
            ShowLabel(c.Label2, "Process Layers:");
            ShowLabel(c.Label3, "Process Notes:");
            // DeleteTask, KeepTask and SplitUnisonsTask keep their filter in a stored value of its
            // own, so that a SingleNotehead chosen in another task neither reaches them nor is
            // overwritten by them.
            FillPopup(c.Popup2, ChordProcessNotesItems, stored.chordLinesProcessModeNoSingle);
            break;
        case DropTask:
            ShowLabel(c.Label1, "Drop method:");
            FillPopup(c.Popup1, DropMethodItems, stored.dropMode);
            ShowCheck(c.Check1, "4-note chord drops only", stored.dropRequire4);
            ShowLabel(c.Label2, "Process Layers:");
            ShowLabel(c.Label3, "Process Notes:");
            FillPopup(c.Popup2, ProcessNotesItems, stored.chordLinesProcessMode);
            break;
        case KeepTask:
            ShowLabel(c.Label1, "Keep line(s):");
            FillPopup(c.Popup1, KeepModeItems, stored.keepLine);
            ShowText(c.Edit1, stored.keepCustomText);
            ShowLabel(c.Label2, "Process Layers:");
            ShowLabel(c.Label3, "Process Notes:");
            FillPopup(c.Popup2, ChordProcessNotesItems, stored.chordLinesProcessModeNoSingle);
            break;
        case RotateTask:
            ShowLabel(c.Label1, "Direction:");
            FillPopup(c.Popup1, UpDownItems, stored.rotateDirection);
            ShowLabel(c.Label2, "Process Layers:");
            ShowLabel(c.Label3, "Process Notes:");
            // RotateTask uses the short list but the stored value of the full one. If
            // SingleNotehead is stored, FillPopup finds no matching row and selects the first, Any
            // Note.
            FillPopup(c.Popup2, ChordProcessNotesItems, stored.chordLinesProcessMode);
            // Records that the row on show is this fallback and not a stored choice, which
            // StoreControls could not tell from the popup alone.
            showsFallbackForSingleNotehead_ = stored.chordLinesProcessMode == SingleNotehead;
            break;
        case TransposeTask:
            ShowLabel(c.Label1, "Line:");
            FillPopup(c.Popup1, TransposeLineItems, stored.transposeMode);
            ShowText(c.Edit1, stored.transposeCustomText);
            ShowLabel(c.Label2, "Interval:");
            FillPopup(c.Popup2, IntervalItems, stored.transposeInterval);
            FillPopup(c.Popup3, UpDownItems, stored.transposeDirection);
            ShowLabel(c.Label3, "Process Layers:");
            ShowLabel(c.Label4, "Process Notes:");
            FillPopup(c.Popup4, ProcessNotesItems, stored.chordLinesProcessMode);
            break;
        case SplitUnisonsTask:
            ShowLabel(c.Label1, "Split direction:");
            FillPopup(c.Popup1, SplitDirectionItems, stored.splitUnisonsDirection);
            ShowLabel(c.Label2, "Process Layers:");
            ShowLabel(c.Label3, "Process Notes:");
            FillPopup(c.Popup2, ChordProcessNotesItems, stored.chordLinesProcessModeNoSingle);
            break;
        default:
            return;
    }
    // One mask serves all seven tasks; the default of 15, binary 1111, ticks layers 1 to 4.
    SetLayerChecks(static_cast<std::uint32_t>(stored.chordLinesLayers));
}

// Reads the popup rather than TaskSettings, so that UpdateControls and Validate follow the row on
// screen even before it is stored.
bool FCChordLinesBlockHandler::ShowsCustomMode() const {
    const FCCtrlPopup* popup = controls_.Popup1;
    switch (GetTaskID()) {
        case DeleteTask: {
            std::int32_t mode = ReadPopup(popup, DeleteModeItems);
            return mode == 6 || mode == 7;
        }
        case KeepTask: {
            std::int32_t mode = ReadPopup(popup, KeepModeItems);
            return mode == 3 || mode == 4;
        }
        case TransposeTask: {
            std::int32_t mode = ReadPopup(popup, TransposeLineItems);
            return mode == 4 || mode == 5;
        }
        default:
            return false;
    }
}

void FCChordLinesBlockHandler::UpdateControls() {
    std::int32_t task = GetTaskID();
    // The other four tasks do not register Edit1, so its state is left alone there.
    if (task != DeleteTask && task != KeepTask && task != TransposeTask) return;
    if (controls_.Edit1 != nullptr) controls_.Edit1->SetEnabled(ShowsCustomMode());
}

void FCChordLinesBlockHandler::StoreControls() {
    const TaskOptionControls& c = controls_;
    TaskSettingsRecord& stored = TaskSettings;
    switch (GetTaskID()) {
        case AddTask:
            stored.addInterval = ReadPopup(c.Popup1, IntervalItems);
            stored.addReference = ReadPopup(c.Popup2, ReferenceItems);
            stored.chordLinesProcessMode = ReadPopup(c.Popup3, ProcessNotesItems);
            break;
        case DeleteTask:
            stored.deleteMode = ReadPopup(c.Popup1, DeleteModeItems);
            // The text is stored whether or not a custom row is selected, so it is back in the box
            // when the user returns to one.
            ReadText(c.Edit1, &stored.deleteCustomText);
            stored.chordLinesProcessModeNoSingle = ReadPopup(c.Popup2, ChordProcessNotesItems);
            break;
        case DropTask:
            stored.dropMode = ReadPopup(c.Popup1, DropMethodItems);
            stored.dropRequire4 = IsTicked(c.Check1);
            stored.chordLinesProcessMode = ReadPopup(c.Popup2, ProcessNotesItems);
            break;
        case KeepTask:
            stored.keepLine = ReadPopup(c.Popup1, KeepModeItems);
            ReadText(c.Edit1, &stored.keepCustomText);
            stored.chordLinesProcessModeNoSingle = ReadPopup(c.Popup2, ChordProcessNotesItems);
            break;
        case RotateTask: {
            stored.rotateDirection = ReadPopup(c.Popup1, UpDownItems);
            std::int32_t mode = ReadPopup(c.Popup2, ChordProcessNotesItems);
            // Keeps a stored SingleNotehead from being lost by a mere visit to RotateTask. With
            // SingleNotehead stored, the popup shows Any Note, value 0; storing that would change
            // the filter of AddTask, DropTask and TransposeTask too. A different row, such as 2
            // Noteheads with value 10, counts as the user's choice and is stored.
            if (!(showsFallbackForSingleNotehead_ && mode == ChordProcessNotesItems[0].value)) {
                stored.chordLinesProcessMode = mode;
            }
            break;
        }
        case TransposeTask:
            stored.transposeMode = ReadPopup(c.Popup1, TransposeLineItems);
            ReadText(c.Edit1, &stored.transposeCustomText);
            stored.transposeInterval = ReadPopup(c.Popup2, IntervalItems);
            stored.transposeDirection = ReadPopup(c.Popup3, UpDownItems);
            stored.chordLinesProcessMode = ReadPopup(c.Popup4, ProcessNotesItems);
            break;
        case SplitUnisonsTask:
            stored.splitUnisonsDirection = ReadPopup(c.Popup1, SplitDirectionItems);
            stored.chordLinesProcessModeNoSingle = ReadPopup(c.Popup2, ChordProcessNotesItems);
            break;
        default:
            return;
    }
    stored.chordLinesLayers = static_cast<std::int32_t>(GetLayerChecks());
}

bool FCChordLinesBlockHandler::CheckLineList(FCCtrlEdit* edit, FCString* errorText) {
    FCString text;
    ReadText(edit, &text);
    return CheckLineListText(&text, errorText);
}

bool FCChordLinesBlockHandler::Validate() {
    if (GetLayerChecks() == 0) {
        GetUI()->AlertInfo("Please select at least one layer to work with.", "No layer selected");
        return false;
    }
    FCString error;
    // The text is checked only for a custom row: in other modes the box is disabled, and a bad
    // text left in it must not block the task.
    if (ShowsCustomMode() && !CheckLineList(controls_.Edit1, &error)) {
        FCString caption("Chord Line Syntax Error");
        GetUI()->AlertError(&error, &caption);
        return false;
    }
    return true;
}

// Expects StoreControls to have run, since the options come from TaskSettings and not from the
// controls. FCUndoBlock::Run calls this inside an open edit and keeps or cancels that edit by the
// value returned here.
bool FCChordLinesBlockHandler::Execute() {
    FCMusicRegion region;
    region.SetCurrentSelection();
    const TaskSettingsRecord& stored = TaskSettings;
    std::int32_t task = GetTaskID();
    // Holds for AddTask, DropTask, RotateTask and TransposeTask; the cases below swap in the other
    // stored filter for the three tasks that use it.
    std::int32_t processMode = stored.chordLinesProcessMode;
    const FCString* customText = nullptr;
    switch (task) {
        case DeleteTask:
            customText = &stored.deleteCustomText;
            processMode = stored.chordLinesProcessModeNoSingle;
            break;
        case KeepTask:
            customText = &stored.keepCustomText;
            processMode = stored.chordLinesProcessModeNoSingle;
            break;
        case TransposeTask:
            customText = &stored.transposeCustomText;
            break;
        case SplitUnisonsTask:
            processMode = stored.chordLinesProcessModeNoSingle;
            break;
        default:
            break;
    }
    // Made from the text in every mode of the three tasks that have one, custom or not; the others
    // pass null. Declared before lines, so the list is destroyed after the handler that was given
    // a bare pointer to it.
    std::unique_ptr<FCStrings> lineList(customText != nullptr ? CreateLineList(customText)
                                                              : nullptr);
    FCNoteEntryProcessingHandler lines(lineList.get(), task, processMode);
    lines.SetOptions(ChordLineOptionsOf(stored));
    // False ends the task before any respacing, and Run then cancels the edit.
    if (!ProcessRegionEntries(&region, &lines)) return false;
    // The edit is still open here, so one undo takes back the respacing along with the notes. The
    // call tests the respace setting itself.
    RespaceRegionStaves(region);
    return true;
}
