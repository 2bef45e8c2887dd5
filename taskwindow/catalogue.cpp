/*
 * Two constant tables list the tasks and their groups, tied together by the group identifier. The
 * lookups scan a table from the top and answer with a row index, which callers use to reach a
 * task's name, description or group. Build turns the same rows into group containers filled with
 * task elements, from which the window fills its tree or its popups. Table order therefore decides
 * what the user sees, while the identifiers are what gets stored and compared.
 */
#include "taskwindow/catalogue.h"

// Rows follow window order, not identifier order: 1009 stands between 1004 and 1005. Names repeat
// across groups (Merge is both 1005 and 1101), so only the identifier tells two tasks apart.
// TaskCount must change with the table: too small does not compile, too large leaves zeroed rows
// with null names at the end.
const TaskRow TaskTable[TaskCount] = {
    {1001, 1, "Copy", "Copies the contents from one source layer to another destination layer."},
    {1002, 1, "Move",
     "Moves the contents from one source layer to another destination layer. Layer-assigned "
     "expression are moved to the destination layer."},
    {1003, 1, "Swap",
     "Swaps the contents between two layers. Hidden layers can't be swapped. Layer-assigned "
     "expressions are also swapped."},
    {1004, 1, "Remove",
     "Deletes the contents for the selected layers. Hidden layers are never removed."},
    {1009, 1, "Keep",
     "Keeps the contents of the selected layers, while deleting all other layers. Hidden layers "
     "are never removed."},
    {1005, 1, "Merge", "Merges note layers with identical durations."},
    {1006, 1, "Split", "Splits chord notes in Layer 1 to multiple layers."},
    {1010, 1, "Split from Voices", "Splits voices in Layer 1 to two layers."},
    {1007, 1, "Expression Merge",
     "Transforms identical layer-assigned expressions (if found for all used layers) into one "
     "expression for all layers."},
    {1101, 2, "Merge", "Merges contents from multiple staves to one staff."},
    {1104, 2, "Merge to Layers", "Merges one-layer staves into one staff with multiple layers."},
    {1102, 2, "Split", "Distributes notes from chords on one staff to multiple staves."},
    {1103, 2, "Split from Layers", "Distributes layers to individual one-layered staves."},
    {1107, 2, "Split from Voices", "Distributes 2 voices to two individual one-layered staves."},
    {1105, 2, "Swap", "Swaps the contents of the top and bottom staff in the selection."},
    {1201, 3, "Add", "Adds lines of notes to chords or to single notes."},
    {1202, 3, "Delete",
     "Deletes a note line from chords. At least 2 notes must be available prior to removal."},
    {1203, 3, "Drop", "Drops a specific line one octave down."},
    {1204, 3, "Keep", "Keeps a specific note line while removing the other chord notes."},
    {1205, 3, "Rotate",
     "Rotates the chord by moving the top/bottom note an octave. A minimum of 2 notes is "
     "required for the chord to be rotated."},
    {1206, 3, "Transpose", "Transposes a specific note line or the full chord."},
    {1207, 3, "Split Unisons", "Splits unison intervals into octaves."},
    {1301, 4, "Add",
     "Adds more notes to existing percussion notes. The list includes all the percussion layout "
     "notes in the current region."},
    {1302, 4, "Delete",
     "Deletes the marked percussion note types from the percussion notes. The list includes all "
     "the percussion layout notes in the current region."},
    {1303, 4, "Keep",
     "Deletes all percussion notes, except the marked percussion note types. The list includes "
     "all the percussion layout notes in the current region."},
};

// Only group 4 is flagged, so Build(false) gives three containers and Build(true) four.
const GroupRow GroupTable[GroupCount] = {
    {1, "Layers", "Tasks related to layer-related music lines.", 0},
    {2, "Staves", "Tasks related to music lines that appear on staves.", 0},
    {3, "Chord Lines", "Tasks related to music lines within chords.", 0},
    {4, "Percussion Lines", "Tasks related to music lines within percussion lines.", 1},
};

// 1009 gives row 4. A group identifier such as 2 gives -1, which lets the window tell a group's
// tree node from a task's.
int FindTaskRow(std::int32_t taskID) {
    for (int row = 0; row < TaskCount; ++row) {
        if (TaskTable[row].taskID == taskID) return row;
    }
    return -1;
}

int FindGroupRow(std::int32_t groupID) {
    for (int row = 0; row < GroupCount; ++row) {
        if (GroupTable[row].groupID == groupID) return row;
    }
    return -1;
}

// The -1 of an unknown task has to be caught before it is used as an index. For 1104 the row is 10
// and the answer 2.
std::int32_t GroupOfTask(std::int32_t taskID) {
    int row = FindTaskRow(taskID);
    return row < 0 ? 0 : TaskTable[row].groupID;
}

FCTaskElement::FCTaskElement(const char* name, std::int32_t taskID) : taskID_(taskID) {
    if (name != nullptr) name_.SetCString(name);
}

FCTaskContainer::FCTaskContainer(const char* name, std::int32_t groupID) : groupID_(groupID) {
    if (name != nullptr) name_.SetCString(name);
}

// Appends to what the collection already holds, so a caller that builds again has to clear it
// first.
void FCTaskContainerCollection::Build(bool offerFlaggedGroups) {
    for (const GroupRow& group : GroupTable) {
        if (group.flagged != 0 && !offerFlaggedGroups) continue;
        auto* container = new FCTaskContainer(group.name, group.groupID);
        for (const TaskRow& task : TaskTable) {
            // The whole task table is scanned for each group, so a group's rows need not stand
            // together.
            if (task.groupID == group.groupID)
                container->Add(new FCTaskElement(task.name, task.taskID));
        }
        Add(container);
    }
}
