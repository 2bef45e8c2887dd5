/*
 * Reads and writes KEY=VALUE lines in text files kept in the host's settings folder. Lines are
 * parsed into an ordered list of trimmed pairs, which is searched by a case-folded key, changed in
 * memory and written back whole. A save goes to a temporary file that must be closed before it is
 * renamed over the old one. Options are read afresh from their file on each request, and the
 * caller gets a copy of the pair.
 */
#include "ui/settings.h"

#include <memory>
#include <string>

#include "platform/win32.h"
#include "shell/hostinterface.h"
#include "shell/hostversion.h"

namespace {

constexpr char PrefsFileName[] = "zkpluginprefs.txt";
constexpr char OptionsFileName[] = "zkpluginoptions.txt";
// Beside the prefs file, so that replacing the file is a rename within one folder.
constexpr char PrefsTemporaryFileName[] = "zkpluginprefs.zklamello.tmp";

constexpr std::int32_t SettingsPathKind = 15;
constexpr std::int32_t OldSettingsPathKind = 7;

constexpr char16_t EqualsSign = u'=';

FolderBuffer SettingsFolder() {
    FolderBuffer folder{};
    // The host's version decides which path number it is asked for.
    std::int32_t kind =
        fx::HostIsAtLeast(fx::FirstSettingsPathHost) ? SettingsPathKind : OldSettingsPathKind;
    fx::GetFinalePath(kind, folder.data());
    return folder;
}

std::u16string Units(const FCString& text) {
    return std::u16string(text.GetUnicodeString(), text.GetLength());
}

FCString FromUnits(const std::u16string& units) {
    FCString text;
    text.SetUnicodeString(units.c_str());
    return text;
}

// The 8-bit form in which a key is compared: ASCII letters as capitals, then the low byte.
std::string ComparableKey(const FCString& key) {
    std::string bytes;
    for (char16_t unit : Units(key)) {
        // Only a to z are changed, whatever the locale, so "Tempo" and "tempo" both become
        // "TEMPO".
        if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

FCSettingsPair* ParseLine(const FCString& line) {
    std::u16string units = Units(line);
    std::size_t equals = units.find(EqualsSign);
    // The first "=" splits the line: "A=B=C" gives key "A" and value "B=C", and "A=" gives an
    // empty value. A line without "=" or starting with it gives null.
    if (equals == std::u16string::npos || equals == 0) return nullptr;
    FCString key = FromUnits(units.substr(0, equals));
    FCString value = FromUnits(units.substr(equals + 1));
    return new FCSettingsPair(&key, &value);
}

bool WritePairs(const FCSettingsPairs& pairs, FCTextFileStream& stream) {
    for (int index = 0; index < pairs.GetCount(); ++index) {
        const FCSettingsPair* pair = pairs.GetItemAt(index);
        // Works on a copy of the key, so appending leaves the pair itself unchanged.
        FCString line(*pair->GetKey());
        line.AppendCString("=");
        line.AppendString(pair->GetValue());
        if (!stream.WriteLine(&line)) return false;
    }
    return true;
}

bool ReplaceFile(const FCFileStream& replacement, const FCFileStream& target) {
    FCString replacementPath;
    FCString targetPath;
    // Nothing is moved unless both paths are known. The move overwrites an existing target.
    return replacement.GetFullPath(&replacementPath) && target.GetFullPath(&targetPath) &&
           MoveFileExW(replacementPath.GetUnicodeString(), targetPath.GetUnicodeString(),
                       MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void DeleteStreamFile(const FCFileStream& stream) {
    FCString path;
    if (stream.GetFullPath(&path)) DeleteFileW(path.GetUnicodeString());
}

}  // namespace

FCSettingsPair::FCSettingsPair(const FCString* key, const FCString* value) {
    if (key != nullptr) key_ = *key;
    key_.TrimWhitespace();
    SetValue(value);
}

void FCSettingsPair::SetValue(const FCString* value) {
    if (value != nullptr) {
        value_ = *value;
    } else {
        value_.Clear();
    }
    value_.TrimWhitespace();
}

FCSettingsPairs* FCSettingsPairs::Parse(const FCStrings* lines) {
    auto* pairs = new FCSettingsPairs;
    if (lines == nullptr) return pairs;
    for (int index = 0; index < lines->GetCount(); ++index) {
        const FCString* line = lines->GetItemAt(index);
        if (line == nullptr) continue;
        // Lines that ParseLine refuses are not kept, so saving this list does not write them back.
        if (FCSettingsPair* pair = ParseLine(*line)) pairs->Add(pair);
    }
    return pairs;
}

FCSettingsPair* FCSettingsPairs::Find(const FCString* key) const {
    if (key == nullptr) return nullptr;
    // The wanted key is folded once, each stored key as it is reached; the scan stops at the first
    // match.
    std::string wanted = ComparableKey(*key);
    for (int index = 0; index < GetCount(); ++index) {
        FCSettingsPair* pair = GetItemAt(index);
        if (pair != nullptr && ComparableKey(*pair->GetKey()) == wanted) return pair;
    }
    return nullptr;
}

FCSettingsPair* FCSettingsPairs::Set(const FCString* key, const FCString* value) {
    // When a key occurs more than once, only the first pair changes; the later ones keep their
    // values and are saved with them.
    if (FCSettingsPair* pair = Find(key)) {
        pair->SetValue(value);
        return pair;
    }
    auto* pair = new FCSettingsPair(key, value);
    Add(pair);
    return pair;
}

bool FCSettingsPairs::SaveToPrefs() const {
    FolderBuffer folder = SettingsFolder();
    FCTextFileStream prefs(folder, PrefsFileName);
    FCTextFileStream temporary(folder, PrefsTemporaryFileName);
    if (!temporary.OpenForWriting()) return false;
    bool written = WritePairs(*this, temporary);
    // Close comes first in the condition so that it runs even after a failed write: the file must
    // be closed before it can be renamed or deleted. A failed close counts as a failed save.
    written = temporary.Close() && written;
    if (written && ReplaceFile(temporary, prefs)) return true;
    // Reached after a failed write, close or rename, so that no temporary file is left beside the
    // settings.
    DeleteStreamFile(temporary);
    return false;
}

FCTextFileStream* OpenSettingsFile(bool prefs) {
    return new FCTextFileStream(SettingsFolder(), prefs ? PrefsFileName : OptionsFileName);
}

FCSettingsPair* ReadOption(const FCString* key) {
    std::unique_ptr<FCTextFileStream> options(OpenSettingsFile(false));
    if (!options->OpenForReading()) return nullptr;
    std::unique_ptr<FCStrings> lines(options->ReadAllLines());
    options->Close();
    std::unique_ptr<FCSettingsPairs> pairs(FCSettingsPairs::Parse(lines.get()));
    const FCSettingsPair* found = pairs->Find(key);
    // The found pair belongs to the list, which is deleted on return, so the caller gets a copy.
    return found == nullptr ? nullptr : new FCSettingsPair(found->GetKey(), found->GetValue());
}
