/*
 * Turns a task identifier into a handler for its group and runs that handler on the current
 * selection as one undoable edit. ApplyTask finds the task's row, refuses an empty selection, has
 * the handler validate and then store its controls, and runs it in an undo block before the music
 * is redrawn. Percussion handlers also depend on the pointer set through SetTaskWindowNoteTypes,
 * which has to be in place before CreateTaskHandler is called for them.
 */
#include "taskwindow/taskapply.h"

#include <memory>

#include "model/percussion.h"
#include "model/region.h"
#include "platform/win32.h"
#include "shell/hostinterface.h"
#include "shell/tasksettings.h"
#include "shell/undoblock.h"
#include "tasks/chordlines/chordlineshandler.h"
#include "tasks/layers/layershandler.h"
#include "tasks/percussion/notedescriptions.h"
#include "tasks/percussion/percussionhandler.h"
#include "tasks/staves/staveshandler.h"
#include "taskwindow/catalogue.h"

namespace {

constexpr std::int32_t LayersGroup = 1;
constexpr std::int32_t StavesGroup = 2;
constexpr std::int32_t ChordLinesGroup = 3;
constexpr std::int32_t PercussionLinesGroup = 4;
constexpr UINT SimpleBeep = 0xFFFFFFFF;

// Borrowed, not owned: whoever sets it keeps the object alive while percussion tasks may still
// look note types up in it.
FCPercussionNoteTypes* windowNoteTypes = nullptr;

void RedrawSelection() {
    std::uint32_t unused = 0;
    std::uint8_t selection[FCMusicRegion::RecordSize] = {};
    std::uint8_t redraw[FCMusicRegion::RecordSize] = {};
    if (fx::GetCurERegions(&unused, selection, redraw) != 0) fx::RedrawMusic(redraw);
}

}  // namespace

void Beep() {
    if (MessageBeep(MB_ICONEXCLAMATION) == FALSE) MessageBeep(SimpleBeep);
}

void SetTaskWindowNoteTypes(FCPercussionNoteTypes* noteTypes) { windowNoteTypes = noteTypes; }

FCLMTaskBlockHandler* CreateTaskHandler(std::int32_t taskID, FCUI* ui,
                                        const TaskOptionControls& controls) {
    FCLMTaskBlockHandler* handler = nullptr;
    switch (GroupOfTask(taskID)) {
        case LayersGroup:
            handler = new FCLayersBlockHandler(taskID, ui);
            break;
        case StavesGroup:
            handler = new FCStavesBlockHandler(taskID, ui);
            break;
        case ChordLinesGroup:
            handler = new FCChordLinesBlockHandler(taskID, ui);
            break;
        case PercussionLinesGroup:
            handler = new FCPercussionLinesBlockHandler(taskID, ui);
            // Set on each creation, so a handler made after the pointer changed works with the new
            // note types.
            SetCurrentPercussionNoteTypes(windowNoteTypes);
            break;
        default:
            return nullptr;
    }
    handler->SetControls(controls);
    return handler;
}

bool RebuildPercussionNotes() { return RebuildNoteDescriptions(); }

bool ApplyTask(std::int32_t taskID, FCUI* ui, const TaskOptionControls& controls,
               bool respaceIfNecessary) {
    int row = FindTaskRow(taskID);
    if (row < 0) {
        Beep();
        return false;
    }
    FCMusicRegion selection;
    selection.SetCurrentSelection();
    if (selection.IsEmpty()) {
        Beep();
        return false;
    }
    FCUndoBlock block;
    std::unique_ptr<FCLMTaskBlockHandler> handler(CreateTaskHandler(taskID, ui, controls));
    // A failed check leaves before StoreControls and the respace setting, so a refused entry does
    // not replace the settings kept from the last accepted one.
    if (handler == nullptr || !handler->Validate()) return false;
    handler->StoreControls();
    TaskSettings.respaceIfNecessary = respaceIfNecessary;
    FCString undoText(TaskTable[row].name);
    if (!block.Run(handler.get(), &undoText)) {
        Beep();
        return false;
    }
    RedrawSelection();
    return true;
}
