/*
 * Runs the staff tasks from their options to their result: the task ID decides which shared
 * controls appear, which settings they show and store, what the selection must look like and which
 * handler does the work. Validate checks the selection, and for a split also the options now in
 * the controls. Execute takes its options from TaskSettings alone, so choices made in the controls
 * reach it only through StoreControls. The switches over the task ID depend on one another: a
 * control has to stand for the same setting in loading, storing and validating.
 */
#include "tasks/staves/staveshandler.h"

#include "model/region.h"
#include "shell/hostinterface.h"
#include "shell/taskcontrolinfos.h"
#include "shell/tasksettings.h"
#include "tasks/staves/staffmerge.h"
#include "tasks/staves/staffsplit.h"
#include "tasks/staves/staffswap.h"
#include "tasks/staves/stavesfromlayers.h"
#include "tasks/staves/stavestolayers.h"
#include "ui/messageboxes.h"

namespace {

// These IDs select the branch in the switches below; an ID without a constant here gets no
// controls and makes Execute return false.
constexpr std::int32_t MergeTask = 1101;
constexpr std::int32_t SplitTask = 1102;
constexpr std::int32_t SplitFromLayersTask = 1103;
constexpr std::int32_t MergeToLayersTask = 1104;
constexpr std::int32_t SwapTask = 1105;
constexpr std::int32_t SplitFromVoicesTask = 1107;

// UpdateControls compares the chosen mismatch action with this value, so the table entry below
// uses the same constant.
constexpr std::int32_t TiedNotes = 2;
// The AskYesNo result that lets the task go on; any other answer counts as a refusal.
constexpr std::int32_t AnsweredYes = 2;

// A popup must be filled and read with the same table, because the choice travels as a plain
// number through TaskSettings to the handler that acts on it.
constexpr PopupItem MergeDestinationItems[] = {{0, "Top Selected Staff"},
                                               {1, "Bottom Selected Staff"}};
constexpr PopupItem DurationMismatchItems[] = {{0, "Full measure layers"},
                                               {1, "Partial layers"},
                                               {TiedNotes, "Tied notes"}};
constexpr PopupItem SplitModeItems[] = {{0, "One line per staff"},
                                        {1, "Pairs"},
                                        {2, "Split pairs (1+3/2+4)"},
                                        {3, "Wide/Close pairs (1+4/2+3)"}};
constexpr PopupItem SplitDirectionItems[] = {{0, "Down"},
                                             {1, "Up"},
                                             {2, "Down, keep original staff"},
                                             {3, "Up, keep original staff"}};
constexpr PopupItem SimplificationItems[] = {{0, "None"},
                                             {1, "Merge tied notes"},
                                             {2, "Merge same pitch"},
                                             {3, "Merge same pitch in measure"},
                                             {4, "Tie same pitch"}};
constexpr PopupItem MergeToLayersDestinationItems[] = {{0, "Top staff in selection"},
                                                       {1, "Bottom staff in selection"}};
// FCStavesFromLayersHandler takes these values as they are: 0 and 2 go down, 1 and 3 go up, and 2
// and 3 leave the source staff unreduced.
constexpr PopupItem FromLayersDirectionItems[] = {{0, "Down"},
                                                  {1, "Up"},
                                                  {2, "Down, keep original staff"},
                                                  {3, "Up, keep original staff"}};
// FCStavesFromVoicesHandler treats 0 as downwards and anything else as upwards.
constexpr PopupItem VoicesDirectionItems[] = {{0, "Downwards"}, {1, "Upwards"}};

constexpr std::int32_t BelowPrevious = FCTaskControlInfo::BelowPrevious;

// These tasks spread one staff over others, so Validate demands a selection of exactly one slot.
bool NeedsOneStaff(std::int32_t task) {
    return task == SplitTask || task == SplitFromLayersTask || task == SplitFromVoicesTask;
}

// These tasks combine or exchange staves and need at least two slots; the swap works on just the
// first and the last of them.
bool NeedsSeveralStaves(std::int32_t task) {
    return task == MergeTask || task == MergeToLayersTask || task == SwapTask;
}

}  // namespace

// The tasks reuse the same few controls with different meanings. This method only decides which of
// them appear and where; their texts and values come from LoadControls.
void FCStavesBlockHandler::RegisterControls(FCTaskControlInfos& infos) {
    const TaskOptionControls& c = controls_;
    switch (GetTaskID()) {
        case MergeTask:
            // The second label and popup are placed above the first pair here, so Popup2 is the
            // destination and Popup1 the mismatch action. Loading, storing and UpdateControls all
            // rely on that.
            infos.AddControl(c.Label2, 0, 50, 5);
            infos.AddControl(c.Popup2, 0, 50, BelowPrevious);
            infos.AddControl(c.Label1, 0, 50, 25);
            infos.AddControl(c.Popup1, 0, 50, BelowPrevious);
            infos.AddControl(c.Check1, 0, 80, 50);
            infos.AddControl(c.Check2, 0, 80, 60);
            infos.AddControl(c.Check3, 0, 80, 70);
            break;
        case SplitTask:
            infos.AddControl(c.Label1, 0, 60, 5);
            infos.AddControl(c.Popup1, 0, 60, BelowPrevious);
            infos.AddControl(c.Check1, 0, 50, 25);
            infos.AddControl(c.Label2, 0, 60, 40);
            infos.AddControl(c.Popup2, 0, 60, BelowPrevious);
            infos.AddControl(c.Label3, 0, 60, 60);
            infos.AddControl(c.Popup3, 0, 60, BelowPrevious);
            break;
        case SplitFromLayersTask:
        // Both tasks need one labelled popup and share this layout, but loading and storing keep
        // them apart because their items and settings differ.
        case MergeToLayersTask:
            infos.AddControl(c.Label1, 0, 60, 5);
            infos.AddControl(c.Popup1, 0, 60, BelowPrevious);
            break;
        case SwapTask:
            infos.AddControl(c.Check1, 0, 70, 5);
            break;
        case SplitFromVoicesTask:
            infos.AddControl(c.Label1, 0, 50, 5);
            infos.AddControl(c.Popup1, 0, 50, BelowPrevious);
            infos.AddControl(c.Check1, 0, 50, 25);
            break;
        default:
            break;
    }
}

// Shows the stored settings of the current task. The pairing of controls and settings must mirror
// StoreControls, or showing the options and storing them again would write one setting into
// another.
void FCStavesBlockHandler::LoadControls() {
    const TaskOptionControls& c = controls_;
    const TaskSettingsRecord& stored = TaskSettings;
    switch (GetTaskID()) {
        case MergeTask:
            ShowLabel(c.Label2, "Destination:");
            FillPopup(c.Popup2, MergeDestinationItems, stored.stavesMergeDestination);
            ShowLabel(c.Label1, "Duration mismatch action:");
            FillPopup(c.Popup1, DurationMismatchItems, stored.stavesMergeMode);
            ShowCheck(c.Check1, "Remove sources", stored.stavesMergeRemoveSources);
            ShowCheck(c.Check2, "Sources from layer 1 only", stored.stavesMergeLayer1Sources);
            ShowCheck(c.Check3, "Layers in pitch order", stored.stavesMergeSortLayers);
            break;
        case SplitTask:
            ShowLabel(c.Label1, "Mode:");
            FillPopup(c.Popup1, SplitModeItems, stored.stavesSplitMode);
            ShowCheck(c.Check1, "Single notes as unisons", stored.stavesSplitSingleUnisons);
            ShowLabel(c.Label2, "Split direction:");
            FillPopup(c.Popup2, SplitDirectionItems, stored.stavesSplitDirection);
            ShowLabel(c.Label3, "Simplify adjacent notes:");
            FillPopup(c.Popup3, SimplificationItems, stored.stavesSplitSimplification);
            break;
        case SplitFromLayersTask:
            ShowLabel(c.Label1, "Split direction:");
            FillPopup(c.Popup1, FromLayersDirectionItems, stored.stavesFromLayersDirection);
            break;
        case MergeToLayersTask:
            ShowLabel(c.Label1, "Destination:");
            FillPopup(c.Popup1, MergeToLayersDestinationItems, stored.stavesToLayersDestination);
            break;
        case SwapTask:
            ShowCheck(c.Check1, "Retain original staff clefs", stored.stavesSwapRetainClefs);
            break;
        case SplitFromVoicesTask:
            ShowLabel(c.Label1, "Split direction:");
            FillPopup(c.Popup1, VoicesDirectionItems, stored.stavesFromVoicesDirection);
            ShowCheck(c.Check1, "Single notes as unisons", stored.stavesFromVoicesSingleUnisons);
            break;
        default:
            break;
    }
}

void FCStavesBlockHandler::UpdateControls() {
    if (GetTaskID() != MergeTask) return;
    const TaskOptionControls& c = controls_;
    // Tied notes merge every layer, so the layer options have no say there.
    bool layerOptions = ReadPopup(c.Popup1, DurationMismatchItems) != TiedNotes;
    // The two checks are only disabled, not cleared, so their ticks still count when another
    // mismatch action is chosen, and StoreControls reads them in either state.
    for (FCCtrlCheckbox* check : {c.Check2, c.Check3}) {
        if (check != nullptr) check->SetEnabled(layerOptions);
    }
}

void FCStavesBlockHandler::StoreControls() {
    const TaskOptionControls& c = controls_;
    // This is a reference to the shared settings, not a copy, so each assignment below is what
    // Execute will see.
    TaskSettingsRecord& stored = TaskSettings;
    switch (GetTaskID()) {
        case MergeTask:
            stored.stavesMergeDestination = ReadPopup(c.Popup2, MergeDestinationItems);
            stored.stavesMergeMode = ReadPopup(c.Popup1, DurationMismatchItems);
            stored.stavesMergeRemoveSources = IsTicked(c.Check1);
            stored.stavesMergeLayer1Sources = IsTicked(c.Check2);
            stored.stavesMergeSortLayers = IsTicked(c.Check3);
            break;
        case SplitTask:
            stored.stavesSplitMode = ReadPopup(c.Popup1, SplitModeItems);
            stored.stavesSplitSingleUnisons = IsTicked(c.Check1);
            stored.stavesSplitDirection = ReadPopup(c.Popup2, SplitDirectionItems);
            stored.stavesSplitSimplification = ReadPopup(c.Popup3, SimplificationItems);
            break;
        case SplitFromLayersTask:
            stored.stavesFromLayersDirection = ReadPopup(c.Popup1, FromLayersDirectionItems);
            break;
        case MergeToLayersTask:
            stored.stavesToLayersDestination = ReadPopup(c.Popup1, MergeToLayersDestinationItems);
            break;
        case SwapTask:
            stored.stavesSwapRetainClefs = IsTicked(c.Check1);
            break;
        case SplitFromVoicesTask:
            stored.stavesFromVoicesDirection = ReadPopup(c.Popup1, VoicesDirectionItems);
            stored.stavesFromVoicesSingleUnisons = IsTicked(c.Check1);
            break;
        default:
            break;
    }
}

bool FCStavesBlockHandler::ConfirmPartWork(const char* question, const char* caption) {
    // Part ID 0 is taken as the score and needs no question.
    if (fx::GetCurrentPartID() == 0) return true;
    return GetUI()->AskYesNo(question, caption) == AnsweredYes;
}

// The order matters: an empty selection is refused before its slots are counted, and the user is
// asked about working in a part only once the selection itself is acceptable. The first check that
// fails ends the validation.
bool FCStavesBlockHandler::Validate() {
    FCMusicRegion region;
    region.SetCurrentSelection();
    if (region.IsEmpty()) {
        GetUI()->AlertInfo(
            "This task requires a selected region. Please select a region in the "
            "document and try again.",
            "No Selected Region");
        return false;
    }
    if (!region.IsFullMeasures()) {
        GetUI()->AlertError(
            "Partial region selections are not allowed for this task. Please "
            "select full measures and try again.",
            "Partial Measure Region");
        return false;
    }
    std::int32_t task = GetTaskID();
    // Both ends count, so slots 3 to 5 make 3 staves and a single staff gives 1.
    int slots = region.GetEndSlot() - region.GetStartSlot() + 1;
    if (NeedsOneStaff(task) && slots != 1) {
        GetUI()->AlertError("Please select only the source staff for this task.",
                            "Single Staff Selection Required");
        return false;
    }
    if (NeedsSeveralStaves(task) && slots < 2) {
        GetUI()->AlertError(
            "Two or more staves must be selected for this task. Please select "
            "multiple staves and try again.",
            "Multiple Staves Required");
        return false;
    }
    if (task == MergeTask) {
        return ConfirmPartWork(
            "You're currently working in a part and (not in the score). Do "
            "you want to merge the music in a part?",
            "Merge in a Part?");
    }
    if (task == SplitTask) return ValidateSplit(region);
    // The splits from layers and from voices test their source and destination staves later,
    // inside their own Split, and show a refusal through Report.
    return true;
}

// The split's own checks run on the options as the user sees them now, before they are stored.
bool FCStavesBlockHandler::ValidateSplit(const FCMusicRegion& region) {
    if (!ConfirmPartWork("You're currently working in a part and (not in the score). Do you "
                         "want to split the music in a part?",
                         "Split in a Part?")) {
        return false;
    }
    const TaskOptionControls& c = controls_;
    // This handler serves the check only. Split builds another one from the stored settings, so
    // nothing that Prepare leaves in this one carries over.
    FCSplitStavesHandler split(ReadPopup(c.Popup1, SplitModeItems), IsTicked(c.Check1),
                               ReadPopup(c.Popup2, SplitDirectionItems),
                               ReadPopup(c.Popup3, SimplificationItems));
    if (split.Prepare(region, true, GetUI())) return true;
    // With an empty error text no alert is shown here, and the refusal is simply passed on.
    if (split.GetErrorText()->GetLength() != 0) {
        GetUI()->AlertError(split.GetErrorText(), split.GetErrorCaption());
    }
    return false;
}

// Hands the result back unchanged, so a task can show its handler's error and return in one
// statement. On success the text and the caption are not used.
bool FCStavesBlockHandler::Report(bool succeeded, const FCString* text, const FCString* caption) {
    if (!succeeded) GetUI()->AlertError(text, caption);
    return succeeded;
}

bool FCStavesBlockHandler::Merge() {
    const TaskSettingsRecord& stored = TaskSettings;
    FCMergeStavesHandler merge;
    merge.SetMode(stored.stavesMergeMode);
    merge.SetRemoveSources(stored.stavesMergeRemoveSources);
    merge.SetSourcesFromLayer1Only(stored.stavesMergeLayer1Sources);
    merge.SetDestination(stored.stavesMergeDestination);
    merge.SetSortLayers(stored.stavesMergeSortLayers);
    if (!Report(merge.Merge(), merge.GetErrorText(), merge.GetErrorCaption())) return false;
    // Reached only after a successful merge; respacing has no influence on the result returned.
    if (stored.respaceIfNecessary) RespaceSelection();
    return true;
}

bool FCStavesBlockHandler::Split(const FCMusicRegion& region) {
    const TaskSettingsRecord& stored = TaskSettings;
    FCSplitStavesHandler split(stored.stavesSplitMode, stored.stavesSplitSingleUnisons,
                               stored.stavesSplitDirection, stored.stavesSplitSimplification);
    // The handler is new, so it has to be prepared again before it splits; when Prepare refuses,
    // the music is not split.
    return split.Prepare(region, false, GetUI()) && split.Split(region);
}

bool FCStavesBlockHandler::SplitFromLayers(const FCMusicRegion& region) {
    FCStavesFromLayersHandler split(TaskSettings.stavesFromLayersDirection);
    // C++ leaves the evaluation order of these arguments open, so the error text may be fetched
    // before the split runs. That works because the getters return the addresses of members, whose
    // contents Report reads only after the split has finished.
    return Report(split.Split(region), split.GetErrorText(), split.GetErrorCaption());
}

bool FCStavesBlockHandler::MergeToLayers() {
    FCStavesToLayersHandler merge;
    merge.SetDestination(TaskSettings.stavesToLayersDestination);
    return Report(merge.Merge(), merge.GetErrorText(), merge.GetErrorCaption());
}

bool FCStavesBlockHandler::SplitFromVoices(const FCMusicRegion& region) {
    FCStavesFromVoicesHandler split(TaskSettings.stavesFromVoicesDirection,
                                    TaskSettings.stavesFromVoicesSingleUnisons);
    // The error strings belong to the local handler and end with it, so the pointers are good only
    // for the duration of this call.
    return Report(split.Split(region), split.GetErrorText(), split.GetErrorCaption());
}

bool FCStavesBlockHandler::Execute() {
    // The selection is read again instead of being handed over from Validate. Only the three
    // splits receive this region; the swapper reads the selection for itself.
    FCMusicRegion region;
    region.SetCurrentSelection();
    switch (GetTaskID()) {
        case MergeTask:
            return Merge();
        case SplitTask:
            return Split(region);
        case SplitFromLayersTask:
            return SplitFromLayers(region);
        case MergeToLayersTask:
            return MergeToLayers();
        case SwapTask: {
            // The swapper offers no error text, so its result is returned without going through
            // Report.
            FCStavesSwapper swapper(TaskSettings.stavesSwapRetainClefs);
            return swapper.SwapStaves();
        }
        case SplitFromVoicesTask:
            return SplitFromVoices(region);
        default:
            return false;
    }
}
