// Making a task's handler and applying the chosen task: both see every group's handler.
#pragma once

#include <cstdint>

#include "shell/taskhandler.h"

class FCPercussionNoteTypes;
class FCUI;

// The task window's percussion note types (null when it has none): making a percussion task's
// handler makes them the note types in which the percussion tasks look note types up.
void SetTaskWindowNoteTypes(FCPercussionNoteTypes* noteTypes);

// A new handler (the caller owns it) over the window's option controls, or null for an
// identifier of no group that has a handler.
FCLMTaskBlockHandler* CreateTaskHandler(std::int32_t taskID, FCUI* ui,
                                        const TaskOptionControls& controls);

// Runs the task on the selection as one edit named after the task. A taskID of 0 stands for no
// chosen task (a group node). Beeps when there is nothing to run on or the task changed
// nothing; a failed check has shown its message. True when the edit was kept.
bool ApplyTask(std::int32_t taskID, FCUI* ui, const TaskOptionControls& controls,
               bool respaceIfNecessary);

// The percussion tasks' list of note types rebuilt from the selection, before a percussion task
// is shown; true when the list changed.
bool RebuildPercussionNotes();

// The exclamation beep, or the simple one where that fails.
void Beep();
