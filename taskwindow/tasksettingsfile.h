// The stored task settings in "zkpluginprefs.txt": ZKLAMEL_ lines among those of the other
// plug-ins of the family, read when the task window is made and written back at termination.
#pragma once

#include <cstdint>

#include "core/strings.h"
#include "ui/settings.h"

class FCUserWindow;

// Each reader is true when the key is there and leaves out unchanged otherwise.
// An integer reads like a decimal conversion that stops at the first non-digit (no digits give
// 0); one beyond 32 bits is clamped to the nearest 32-bit value.
bool ReadInt(const FCSettingsPairs& pairs, const char* key, std::int32_t& out);
// Only "1" is true.
bool ReadBool(const FCSettingsPairs& pairs, const char* key, bool& out);
bool ReadText(const FCSettingsPairs& pairs, const char* key, FCString& out);
void WriteInt(FCSettingsPairs& pairs, const char* key, std::int32_t value);
void WriteBool(FCSettingsPairs& pairs, const char* key, bool value);
void WriteText(FCSettingsPairs& pairs, const char* key, const FCString& value);

// The file's values into TaskSettings and the window's placement; a missing file keeps the
// defaults.
void LoadTaskSettings(FCUserWindow* window);
// TaskSettings and the window's placement into the file, keeping every other line's pair in
// place. A file that is there but held nothing we could read is left as it is: rewriting it
// would keep only our keys. False when the file was not written.
bool SaveTaskSettings(const FCUserWindow* window);
