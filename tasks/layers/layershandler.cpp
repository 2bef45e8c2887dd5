/*
 * Runs the layer tasks behind one set of option controls: the task ID picks, in each method, which
 * controls are laid out, how they are filled, where their values go and which operation runs.
 * Options travel through TaskSettings: LoadControls fills the controls from it, StoreControls
 * writes them back, and Execute reads only that record. StoreControls must therefore run before
 * Execute for a changed option to count. Validate looks at the ticked rows of the list itself and
 * at the selection, which Execute reads afresh.
 */
#include "tasks/layers/layershandler.h"

#include "model/region.h"
#include "shell/taskcontrolinfos.h"
#include "shell/tasksettings.h"
#include "tasks/layers/expressionmerge.h"
#include "tasks/layers/layermerge.h"
#include "tasks/layers/layeroperations.h"
#include "tasks/layers/layersplit.h"
#include "ui/messageboxes.h"

namespace {

// A new ID needs a case in RegisterControls, LoadControls, StoreControls and Execute: without one
// the first three do nothing and Execute returns false. ExpressionMergeTask has no options, so it
// appears only in Execute and in the partial-measure rule.
constexpr std::int32_t CopyTask = 1001;
constexpr std::int32_t MoveTask = 1002;
constexpr std::int32_t SwapTask = 1003;
constexpr std::int32_t RemoveTask = 1004;
constexpr std::int32_t MergeTask = 1005;
constexpr std::int32_t SplitTask = 1006;
constexpr std::int32_t ExpressionMergeTask = 1007;
constexpr std::int32_t KeepTask = 1009;
constexpr std::int32_t SplitVoicesTask = 1010;

constexpr PopupItem LayerItems[] = {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}};

// These values are stored in the settings and are not row numbers: the popup lists them as 2, 0,
// 1. Zero has no name of its own; Move reaches it as the case that is neither of the other two.
constexpr std::int32_t MoveNonConflicting = 2;
constexpr std::int32_t MoveAlwaysOverwriting = 1;
constexpr PopupItem ExistingContentsItems[] = {
    {MoveNonConflicting, "Move only non-conflicting measures"},
    {0, "Don't move anything on conflict"},
    {MoveAlwaysOverwriting, "Always overwrite"},
};

// One bit for each of four layers: 1 + 2 + 4 + 8 = 15.
constexpr std::int32_t AllLayers = 15;
constexpr std::int32_t BelowPrevious = FCTaskControlInfo::BelowPrevious;

bool TakesPartialMeasures(std::int32_t taskID) {
    // SplitVoicesTask is not among them, so unlike SplitTask it needs full measures.
    return taskID == SplitTask || taskID == ExpressionMergeTask;
}

}  // namespace

void FCLayersBlockHandler::RegisterControls(FCTaskControlInfos& infos) {
    const TaskOptionControls& c = controls_;
    // The controls added for a task must be the ones LoadControls and StoreControls use for it,
    // since Check1 or Popup1 means something else from task to task. A BelowPrevious control has
    // to come straight after its label, as it is placed by the control before it.
    switch (GetTaskID()) {
        case CopyTask:
        case MoveTask:
            infos.AddControl(c.Label1, 0, 30, 10);
            infos.AddControl(c.Popup1, 0, 30, BelowPrevious);
            infos.AddControl(c.Label2, 40, 30, 10);
            infos.AddControl(c.Popup2, 40, 30, BelowPrevious);
            if (GetTaskID() == CopyTask) {
                infos.AddControl(c.Check1, 0, 70, 40);
                infos.AddControl(c.Check2, 0, 70, 50);
            } else {
                infos.AddControl(c.Label3, 0, 80, 40);
                infos.AddControl(c.Popup3, 0, 80, BelowPrevious);
            }
            break;
        case SwapTask:
            infos.AddControl(c.Label1, 0, 60, 10);
            infos.AddControl(c.DataList1, 0, 50, BelowPrevious);
            break;
        case RemoveTask:
        case KeepTask:
            infos.AddControl(c.Label1, 0, 50, 10);
            infos.AddControl(c.DataList1, 0, 50, BelowPrevious);
            infos.AddControl(c.Check1, 0, 80, 70);
            break;
        case MergeTask:
            infos.AddControl(c.Check1, 0, 80, 5);
            infos.AddControl(c.Check2, 0, 80, 15);
            break;
        case SplitTask:
            infos.AddControl(c.Check1, 0, 80, 10);
            infos.AddControl(c.Check2, 0, 80, 20);
            infos.AddControl(c.Check3, 0, 80, 30);
            break;
        case SplitVoicesTask:
            infos.AddControl(c.Check1, 0, 80, 10);
            break;
        default:
            break;
    }
}

void FCLayersBlockHandler::LoadControls() {
    const TaskOptionControls& c = controls_;
    const TaskSettingsRecord& stored = TaskSettings;
    // Each task has fields of its own in the record, so Copy and Move can share Popup1 and still
    // keep separate source layers.
    switch (GetTaskID()) {
        case CopyTask:
            ShowLabel(c.Label1, "From layer:");
            FillPopup(c.Popup1, LayerItems, stored.copySource);
            ShowLabel(c.Label2, "To layer:");
            FillPopup(c.Popup2, LayerItems, stored.copyDestination);
            ShowCheck(c.Check1, "Overwrite existing contents", stored.copyOverwrite);
            ShowCheck(c.Check2, "Copy layer-assigned expressions", stored.copyExpressions);
            break;
        case MoveTask:
            ShowLabel(c.Label1, "From layer:");
            FillPopup(c.Popup1, LayerItems, stored.moveSource);
            ShowLabel(c.Label2, "To layer:");
            FillPopup(c.Popup2, LayerItems, stored.moveDestination);
            ShowLabel(c.Label3, "Existing contents:");
            FillPopup(c.Popup3, ExistingContentsItems, stored.moveExistingContents);
            break;
        case SwapTask:
            ShowLabel(c.Label1, "Swap contents between:");
            SetLayerChecks(static_cast<std::uint32_t>(stored.swapLayers));
            break;
        case RemoveTask:
            ShowLabel(c.Label1, "Remove:");
            SetLayerChecks(static_cast<std::uint32_t>(stored.removeLayers));
            ShowCheck(c.Check1, "Delete layer-assigned expressions", stored.removeExpressions);
            break;
        case KeepTask:
            ShowLabel(c.Label1, "Keep:");
            SetLayerChecks(static_cast<std::uint32_t>(stored.keepLayers));
            ShowCheck(c.Check1, "Delete layer-assigned expressions", stored.keepExpressions);
            break;
        case MergeTask:
            ShowCheck(c.Check1, "Remove Unisons", stored.mergeRemoveUnisons);
            ShowCheck(c.Check2, "Center One-Layered Rests", stored.mergeCenterOneLayerRests);
            break;
        case SplitTask:
            ShowCheck(c.Check1, "Duplicate Unisons", stored.splitDuplicateUnisons);
            ShowCheck(c.Check2, "Centered Rests", stored.splitCenterRests);
            ShowCheck(c.Check3, "Simplify Rests", stored.splitSimplifyRests);
            break;
        case SplitVoicesTask:
            ShowCheck(c.Check1, "Keep Stem Direction", stored.splitVoicesKeepStemDirection);
            break;
        default:
            break;
    }
}

void FCLayersBlockHandler::StoreControls() {
    const TaskOptionControls& c = controls_;
    TaskSettingsRecord& stored = TaskSettings;
    auto layers = [this] { return static_cast<std::int32_t>(GetLayerChecks()); };
    // Only the current task's fields are written; what the other tasks stored stays as it was.
    switch (GetTaskID()) {
        case CopyTask:
            stored.copySource = ReadPopup(c.Popup1, LayerItems);
            stored.copyDestination = ReadPopup(c.Popup2, LayerItems);
            stored.copyOverwrite = IsTicked(c.Check1);
            stored.copyExpressions = IsTicked(c.Check2);
            break;
        case MoveTask:
            stored.moveSource = ReadPopup(c.Popup1, LayerItems);
            stored.moveDestination = ReadPopup(c.Popup2, LayerItems);
            stored.moveExistingContents = ReadPopup(c.Popup3, ExistingContentsItems);
            break;
        case SwapTask:
            stored.swapLayers = layers();
            break;
        case RemoveTask:
            stored.removeLayers = layers();
            stored.removeExpressions = IsTicked(c.Check1);
            break;
        case KeepTask:
            stored.keepLayers = layers();
            stored.keepExpressions = IsTicked(c.Check1);
            break;
        case MergeTask:
            stored.mergeRemoveUnisons = IsTicked(c.Check1);
            stored.mergeCenterOneLayerRests = IsTicked(c.Check2);
            break;
        case SplitTask:
            stored.splitDuplicateUnisons = IsTicked(c.Check1);
            stored.splitCenterRests = IsTicked(c.Check2);
            stored.splitSimplifyRests = IsTicked(c.Check3);
            break;
        case SplitVoicesTask:
            stored.splitVoicesKeepStemDirection = IsTicked(c.Check1);
            break;
        default:
            break;
    }
}

bool FCLayersBlockHandler::Validate() {
    FCMusicRegion region;
    region.SetCurrentSelection();
    std::int32_t task = GetTaskID();
    // An empty region is let through here so that the user gets the message about a missing
    // selection, not the one about partial measures. That message comes last: with no selection
    // and no layer ticked, the Remove task complains about the layer first.
    if (!TakesPartialMeasures(task) && !region.IsEmpty() && !region.IsFullMeasures()) {
        GetUI()->AlertError(
            "Partial region selections are not allowed for this task. Please "
            "select full measures and try again.",
            "Partial Measure Region");
        return false;
    }
    // Counted from the list, not from the stored mask, and for every task; the number matters only
    // to the three tasks that show the list.
    std::int32_t ticked = CountCheckedRows(controls_.DataList1);
    // SwapLayers trades the first and the last layer of its mask, so with 1, 2 and 4 ticked it
    // would swap 1 and 4 and ignore 2. With a single tick it would find no partner and skip the
    // staff.
    if (task == SwapTask && ticked != 2) {
        GetUI()->AlertInfo("Please mark exactly 2 layers that should be swapped.",
                           "Two Layers Required");
        return false;
    }
    if (task == RemoveTask && ticked == 0) {
        GetUI()->AlertInfo("Please mark a layer that should be removed.", "Layer Input Required");
        return false;
    }
    // Nothing to keep would become mask 15, a request to remove all four layers. Ticking all four
    // passes and gives mask 0, which removes nothing.
    if (task == KeepTask && ticked == 0) {
        GetUI()->AlertInfo("Please mark at least one layer that should be kept.",
                           "Layer Input Required");
        return false;
    }
    if (region.IsEmpty()) {
        GetUI()->AlertInfo(
            "This task requires a selected region. Please select a region in the "
            "document and try again.",
            "No Selected Region");
        return false;
    }
    return true;
}

bool FCLayersBlockHandler::Copy(const FCMusicRegion& region) {
    const TaskSettingsRecord& stored = TaskSettings;
    LayerCopy copy;
    copy.sourceLayer = stored.copySource;
    copy.destinationLayer = stored.copyDestination;
    copy.overwrite = stored.copyOverwrite;
    copy.copyExpressions = stored.copyExpressions;
    return toolkit_.CopyLayer(region, copy);
}

bool FCLayersBlockHandler::Move(const FCMusicRegion& region) {
    const TaskSettingsRecord& stored = TaskSettings;
    // Three stored values, two paths: 2 has its own toolkit call, while 1 and 0 both go through
    // CopyLayer and differ only in overwrite, which is false for 0.
    if (stored.moveExistingContents == MoveNonConflicting) {
        return toolkit_.MoveNonConflictingMeasures(region, stored.moveSource,
                                                   stored.moveDestination);
    }
    LayerCopy move;
    move.sourceLayer = stored.moveSource;
    move.destinationLayer = stored.moveDestination;
    move.isMove = true;
    move.overwrite = stored.moveExistingContents == MoveAlwaysOverwriting;
    return toolkit_.CopyLayer(region, move);
}

bool FCLayersBlockHandler::Execute() {
    // The merge processor keeps a pointer to this region, so the region has to outlive it.
    FCMusicRegion region;
    region.SetCurrentSelection();
    const TaskSettingsRecord& stored = TaskSettings;
    switch (GetTaskID()) {
        case CopyTask:
            return Copy(region);
        case MoveTask:
            return Move(region);
        case SwapTask:
            return SwapLayers(region, stored.swapLayers);
        case RemoveTask:
            return RemoveLayers(region, stored.removeLayers, stored.removeExpressions);
        case KeepTask:
            // RemoveLayers wants the layers that go, so the mask is inverted. Keeping layers 1 and
            // 3 is 5; ~5 & 15 is 10, which is 2 + 8, layers 2 and 4. Without AllLayers the
            // inversion would leave the higher bits set as well.
            return RemoveLayers(region, ~stored.keepLayers & AllLayers, stored.keepExpressions);
        case MergeTask: {
            FCMergeLayersProcessor merge(&region);
            // Both options start out false in the processor and are read during Run, so they are
            // set first.
            merge.SetRemoveUnisons(stored.mergeRemoveUnisons);
            merge.SetCenterOneLayerRests(stored.mergeCenterOneLayerRests);
            return merge.Run();
        }
        case SplitTask: {
            FCSplitLayerProcessor split(&region);
            split.SetDuplicateUnisons(stored.splitDuplicateUnisons);
            split.SetCenterRests(stored.splitCenterRests);
            split.SetSimplifyRests(stored.splitSimplifyRests);
            return split.Run();
        }
        case SplitVoicesTask: {
            FCSplitVoicesProcessor split(&region);
            split.SetKeepStemDirection(stored.splitVoicesKeepStemDirection);
            return split.Run();
        }
        case ExpressionMergeTask:
            return MergeLayerExpressions(&region);
        default:
            return false;
    }
}
