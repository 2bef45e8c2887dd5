/*
 * The one settings record; a reset also empties both percussion tick lists.
 */
#include "shell/tasksettings.h"

TaskSettingsRecord TaskSettings;

void TaskSettingsRecord::RestoreDefaults() {
    static_cast<TaskOptionValues&>(*this) = TaskOptionValues{};
    percussionDeleteTypes.ClearAll();
    percussionKeepTypes.ClearAll();
}
