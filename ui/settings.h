// KEY=VALUE settings in the text files that this plug-in shares with the others of its family:
// "zkpluginprefs.txt" (read and rewritten) and "zkpluginoptions.txt" (read only), both in the
// folder Finale reports for settings.
#pragma once

#include "core/base.h"
#include "core/strings.h"
#include "core/textfiles.h"

class FCSettingsPair : public __FCBase {
public:
    // Copies both texts (null gives an empty text), trimmed of blanks, tabs and line breaks.
    FCSettingsPair(const FCString* key, const FCString* value);

    const char* ClassName() const override { return "FCSettingsPair"; }
    const FCString* GetKey() const { return &key_; }
    const FCString* GetValue() const { return &value_; }
    // Trimmed as the constructor does, so that a value reads the same before and after a save.
    void SetValue(const FCString* value);

private:
    FCString key_;
    FCString value_;
};

// Pairs in file order; a key may occur more than once, and the first one counts.
class FCSettingsPairs : public __FCCollection {
public:
    const char* ClassName() const override { return "FCSettingsPairs"; }
    FCSettingsPair* GetItemAt(int index) const {
        return static_cast<FCSettingsPair*>(__FCCollection::GetItemAt(index));
    }

    // A new list (the caller owns it) of the lines that hold a key, "=" and a value; a value may
    // hold further "=".
    static FCSettingsPairs* Parse(const FCStrings* lines);
    // Keys match without regard to the case of ASCII letters. The pair stays owned by the list.
    FCSettingsPair* Find(const FCString* key) const;
    // Replaces the value of the first pair of that key or appends a new pair.
    FCSettingsPair* Set(const FCString* key, const FCString* value);
    // Rewrites "zkpluginprefs.txt" with every pair. The new content replaces the file only once
    // it is written whole, so a failed save leaves the old file as it was.
    bool SaveToPrefs() const;
};

// A new stream (the caller owns it, not yet open) for "zkpluginprefs.txt" when `prefs` is true,
// for "zkpluginoptions.txt" otherwise.
FCTextFileStream* OpenSettingsFile(bool prefs);

// A new copy (the caller owns it) of the first pair of that key in "zkpluginoptions.txt", or null.
FCSettingsPair* ReadOption(const FCString* key);
