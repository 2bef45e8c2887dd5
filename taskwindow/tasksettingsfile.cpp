/*
 * Moves the task options and the window's placement between memory and the key and value pairs of
 * a shared text file. The StoredKeys table ties a key to a member of TaskOptionValues, and
 * ReadField and WriteField look at that member's type to pick the conversion, so loading and
 * saving walk the same table. A save reads the file again, sets its own pairs in that list and
 * writes the whole list back, which is how the lines of other plug-ins survive. The placement has
 * four keys outside the table, because it belongs to the window and not to TaskSettings.
 */
#include "taskwindow/tasksettingsfile.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>
#include <variant>

#include "core/textfiles.h"
#include "shell/tasksettings.h"
#include "ui/windows.h"

namespace {

// The view borrows the string's units: use it only while the string lives and stays unchanged.
std::u16string_view UnitsOf(const FCString& text) {
    return std::u16string_view(text.GetUnicodeString(), text.GetLength());
}

using Field = std::variant<std::int32_t TaskOptionValues::*, bool TaskOptionValues::*,
                           FCString TaskOptionValues::*>;

// One row of the table. The type of member held in field decides how the text is converted, so a
// new option of a known type needs only its member and a row here.
struct StoredKey {
    const char* key;
    Field field;
};

constexpr const char* WindowX = "ZKLAMEL_WINDOWX";
constexpr const char* WindowY = "ZKLAMEL_WINDOWY";
constexpr const char* WindowWidth = "ZKLAMEL_WINDOWWIDTH";
constexpr const char* WindowHeight = "ZKLAMEL_WINDOWHEIGHT";
// ReadPlacement relies on this order: indexes 0 and 1 are the position, 2 and 3 the size.
constexpr const char* WindowKeys[] = {WindowX, WindowY, WindowWidth, WindowHeight};
// What a save writes for a placement it does not know.
constexpr std::int32_t UnknownPlacement = -1;

// Two keys share a field where an older spelling is still read and written; the later key
// wins on reading.
const StoredKey StoredKeys[] = {
    {"ZKLAMEL_TASK", &TaskOptionValues::task},
    {"ZKLAMEL_RESPACE_IF_NECESSARY", &TaskOptionValues::respaceIfNecessary},
    {"ZKLAMEL_LAYERS_COPY_SOURCE", &TaskOptionValues::copySource},
    {"ZKLAMEL_LAYERS_COPY_DESTINATION", &TaskOptionValues::copyDestination},
    {"ZKLAMEL_LAYERS_COPY_OVERWRITE", &TaskOptionValues::copyOverwrite},
    {"ZKLAMEL_LAYERS_COPY_EXPRESSIONS", &TaskOptionValues::copyExpressions},
    {"ZKLAMEL_LAYERS_MOVE_SOURCE", &TaskOptionValues::moveSource},
    {"ZKLAMEL_LAYERS_MOVE_DESTINATION", &TaskOptionValues::moveDestination},
    {"ZKLAMEL_LAYERS_MOVE_EXISTINGCONTENTS", &TaskOptionValues::moveExistingContents},
    {"ZKLAMEL_LAYERS_SWAP_LAYERLIST", &TaskOptionValues::swapLayers},
    {"ZKLAMEL_LAYERS_REMOVE_LAYERLIST", &TaskOptionValues::removeLayers},
    {"ZKLAMEL_LAYERS_REMOVE_EXPRESSION", &TaskOptionValues::removeExpressions},
    {"ZKLAMEL_LAYERS_KEEP_LAYERLIST", &TaskOptionValues::keepLayers},
    {"ZKLAMEL_LAYERS_KEEP_EXPRESSION", &TaskOptionValues::keepExpressions},
    {"ZKLAMEL_LAYERS_MERGE_REMOVEUNISONS", &TaskOptionValues::mergeRemoveUnisons},
    {"ZKLAMEL_LAYERS_MERGE_CENTER1LAYERRESTS", &TaskOptionValues::mergeCenterOneLayerRests},
    {"ZKLAMEL_LAYERS_SPLIT_CENTERRESTS", &TaskOptionValues::splitCenterRests},
    {"ZKLAMEL_LAYERS_SPLIT_DUPLICATEUNISONS", &TaskOptionValues::splitDuplicateUnisons},
    {"ZKLAMEL_LAYERS_SPLIT_SIMPLIFYRESTS", &TaskOptionValues::splitSimplifyRests},
    {"ZKLAMEL_LAYERS_SPLITVOICES_KEEPSTEMDIR", &TaskOptionValues::splitVoicesKeepStemDirection},
    {"ZKLAMEL_STAVES_MERGE_MODE", &TaskOptionValues::stavesMergeMode},
    {"ZKLAMEL_STAVES_MERGE_REMOVESOURCE", &TaskOptionValues::stavesMergeRemoveSources},
    {"ZKLAMEL_STAVES_MERGE_LAYER1SOURCE", &TaskOptionValues::stavesMergeLayer1Sources},
    {"ZKLAMEL_STAVES_MERGE_DESTINATION", &TaskOptionValues::stavesMergeDestination},
    {"ZKLAMEL_STAVES_MERGE_SORTLAYERS", &TaskOptionValues::stavesMergeSortLayers},
    {"ZKLAMEL_STAVES_SPLIT_MODE", &TaskOptionValues::stavesSplitMode},
    {"ZKLAMEL_STAVES_SPLIT_SINGLEUNISONS", &TaskOptionValues::stavesSplitSingleUnisons},
    {"ZKLAMEL_STAVES_SPLIT_DIRECTION", &TaskOptionValues::stavesSplitDirection},
    {"ZKLAMEL_STAVES_SPLIT_SIMPLIFICATION", &TaskOptionValues::stavesSplitSimplification},
    {"ZKLAMEL_STAVES_FROMLAYER_DIRECTION", &TaskOptionValues::stavesFromLayersDirection},
    {"ZKLAMEL_STAVES_FROMVOICES_DIRECTION", &TaskOptionValues::stavesFromVoicesDirection},
    {"ZKLAMEL_STAVES_FROMVOICES_SINGLEUNISONS", &TaskOptionValues::stavesFromVoicesSingleUnisons},
    {"ZKLAMEL_STAVES_TOLAYER_DESTINATION", &TaskOptionValues::stavesToLayersDestination},
    {"ZKLAMEL_STAVES_TOLAYER_SORTORDER", &TaskOptionValues::stavesToLayersSortOrder},
    {"ZKLAMEL_STAVES_FROMVOICE_DIRECTION", &TaskOptionValues::stavesFromVoicesDirection},
    {"ZKLAMEL_STAVES_FROMVOICE_SINGLEUNISONS", &TaskOptionValues::stavesFromVoicesSingleUnisons},
    {"ZKLAMEL_STAVES_SWAP_RETAINCLEFS", &TaskOptionValues::stavesSwapRetainClefs},
    {"ZKLAMEL_CHORDLINES_WORKINGLAYERS", &TaskOptionValues::chordLinesLayers},
    {"ZKLAMEL_KEY_CHORDLINES_PROCESSMODE", &TaskOptionValues::chordLinesProcessMode},
    {"ZKLAMEL_KEY_CHORDLINES_PROCESSMODE_NOSINGLE",
     &TaskOptionValues::chordLinesProcessModeNoSingle},
    {"ZKLAMEL_CHORDLINES_ADD_INTERVAL", &TaskOptionValues::addInterval},
    {"ZKLAMEL_CHORDLINES_ADD_REFERENCE", &TaskOptionValues::addReference},
    {"ZKLAMEL_CHORDLINES_DELETE_MODE", &TaskOptionValues::deleteMode},
    {"ZKLAMEL_CHORDLINES_DELETE_CUSTOMTEXT", &TaskOptionValues::deleteCustomText},
    {"ZKLAMEL_CHORDLINES_DROP_MODE", &TaskOptionValues::dropMode},
    {"ZKLAMEL_CHORDLINES_DROP_REQUIRE4", &TaskOptionValues::dropRequire4},
    {"ZKLAMEL_CHORDLINES_KEEP_LINE", &TaskOptionValues::keepLine},
    {"ZKLAMEL_CHORDLINES_KEEP_CUSTOMTEXT", &TaskOptionValues::keepCustomText},
    {"ZKLAMEL_CHORDLINES_ROTATE_DIRECTION", &TaskOptionValues::rotateDirection},
    {"ZKLAMEL_CHORDLINES_TRANSPOSE_MODE", &TaskOptionValues::transposeMode},
    {"ZKLAMEL_CHORDLINES_TRANSPOSE_CUSTOMTEXT", &TaskOptionValues::transposeCustomText},
    {"ZKLAMEL_CHORDLINES_TRANSPOSE_INTERVAL", &TaskOptionValues::transposeInterval},
    {"ZKLAMEL_CHORDLINES_TRANSPOSE_DIRECTION", &TaskOptionValues::transposeDirection},
    {"ZKLAMEL_CHORDLINES_SPLIT_DIRECTION", &TaskOptionValues::splitUnisonsDirection},
    {"ZKLAMEL_PERCLINES_WORKINGLAYERS", &TaskOptionValues::percussionLayers},
    {"ZKLAMEL_PERCLINES_ADD_NOTE", &TaskOptionValues::percussionAddNote},
    {"ZKLAMEL_PERCLINES_PROCESSMODE", &TaskOptionValues::percussionProcessMode},
};

constexpr int WindowKeyCount = static_cast<int>(std::size(WindowKeys));

// Null stands for an absent key; the readers turn it into false and leave their output alone.
const FCSettingsPair* FindPair(const FCSettingsPairs& pairs, const char* key) {
    FCString keyText(key);
    return pairs.Find(&keyText);
}

void SetPair(FCSettingsPairs& pairs, const char* key, const FCString& value) {
    FCString keyText(key);
    pairs.Set(&keyText, &value);
}

// Space and the five control characters from tab to carriage return, the same set as isspace in
// the C locale.
bool IsBlank(char16_t unit) { return unit == u' ' || (unit >= u'\t' && unit <= u'\r'); }

// Saturates rather than overflows: a value beyond 32 bits has no meaning to any option.
std::int32_t ConvertDecimal(std::u16string_view units) {
    // Held in 64 bits so that the magnitude can go one past the highest 32-bit value, which the
    // lowest value needs.
    constexpr std::int64_t Highest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t Lowest = std::numeric_limits<std::int32_t>::min();
    std::size_t index = 0;
    while (index < units.size() && IsBlank(units[index])) ++index;
    // One sign at most is taken: "-12abc" gives -12, while "+-5" stops at the second sign with no
    // digit read and gives 0.
    bool negative = false;
    if (index < units.size() && (units[index] == u'+' || units[index] == u'-')) {
        negative = units[index] == u'-';
        ++index;
    }
    std::int64_t magnitude = 0;
    for (; index < units.size() && units[index] >= u'0' && units[index] <= u'9'; ++index) {
        // Capping at each step, at 2147483648, keeps the next product far inside 64 bits however
        // long the number is. "99999999999" stays at the cap and comes out as 2147483647, and
        // "-2147483648" still comes out exactly.
        magnitude = std::min(magnitude * 10 + (units[index] - u'0'), Highest + 1);
    }
    return static_cast<std::int32_t>(negative ? std::max(-magnitude, Lowest)
                                              : std::min(magnitude, Highest));
}

// A key missing from the file leaves the member at its present value, which is how defaults
// survive an older or shorter file.
void ReadField(const FCSettingsPairs& pairs, const StoredKey& stored, TaskOptionValues& values) {
    std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(values.*member)>;
            // Chosen at compile time for each alternative of Field. The last branch takes what is
            // neither an integer nor a bool, which today is FCString alone, so a further
            // alternative needs a branch of its own here and in WriteField.
            if constexpr (std::is_same_v<Value, std::int32_t>) {
                ReadInt(pairs, stored.key, values.*member);
            } else if constexpr (std::is_same_v<Value, bool>) {
                ReadBool(pairs, stored.key, values.*member);
            } else {
                ReadText(pairs, stored.key, values.*member);
            }
        },
        stored.field);
}

void WriteField(FCSettingsPairs& pairs, const StoredKey& stored, const TaskOptionValues& values) {
    // The values are const here, so the member's type has to lose its const as well as its
    // reference; with the const left on, the comparisons with int32_t and bool would not match.
    std::visit(
        [&](auto member) {
            using Value = std::remove_cvref_t<decltype(values.*member)>;
            if constexpr (std::is_same_v<Value, std::int32_t>) {
                WriteInt(pairs, stored.key, values.*member);
            } else if constexpr (std::is_same_v<Value, bool>) {
                WriteBool(pairs, stored.key, values.*member);
            } else {
                WriteText(pairs, stored.key, values.*member);
            }
        },
        stored.field);
}

// A save writes -1 for a placement it did not know. Only the pair (-1, -1) is unknown for a
// position, since a window on a monitor left of or above the main one has negative
// coordinates; a size is never negative.
void ReadPlacement(const FCSettingsPairs& pairs, FCUserWindow& window) {
    std::int32_t place[WindowKeyCount] = {};
    for (int index = 0; index < WindowKeyCount; ++index) {
        // All four keys are needed. Nothing is set on the window before the loop is through, so
        // one missing key leaves its placement as it was.
        if (!ReadInt(pairs, WindowKeys[index], place[index])) return;
    }
    // A window at (-1, 200) still counts as known, since only one of the two values is -1.
    if (place[0] != UnknownPlacement || place[1] != UnknownPlacement) {
        window.SetPlacementX(place[0]);
        window.SetPlacementY(place[1]);
        window.SetPositionKnown(true);
    }
    // Judged apart from the position: a file may hold a known size with an unknown position, or
    // the reverse.
    if (place[2] >= 0 && place[3] >= 0) {
        window.SetPlacementWidth(place[2]);
        window.SetPlacementHeight(place[3]);
        window.SetSizeKnown(true);
        if (window.GetShaded()) window.SetUnshadedHeight(place[3]);
    }
}

// Position and size are known separately, so one may go out as real numbers and the other as -1.
// With a null window all four keys are set to -1, and the next load finds no placement.
void WritePlacement(FCSettingsPairs& pairs, const FCUserWindow* window) {
    bool position = window != nullptr && window->GetPositionKnown();
    bool size = window != nullptr && window->GetSizeKnown();
    WriteInt(pairs, WindowX, position ? window->GetPlacementX() : UnknownPlacement);
    WriteInt(pairs, WindowY, position ? window->GetPlacementY() : UnknownPlacement);
    WriteInt(pairs, WindowWidth, size ? window->GetPlacementWidth() : UnknownPlacement);
    WriteInt(pairs, WindowHeight, size ? window->GetPlacementHeight() : UnknownPlacement);
}

// Tells a file of blank lines, which may be rewritten, from one whose text could not be
// understood.
bool HasText(const FCStrings& lines) {
    for (int index = 0; index < lines.GetCount(); ++index) {
        for (char16_t unit : UnitsOf(*lines.GetItemAt(index))) {
            if (!IsBlank(unit)) return true;
        }
    }
    return false;
}

// The pairs of the file, an empty list when there is no file, or null when the file cannot be
// read or holds text of which no line is a pair: rewriting it would lose what it holds.
std::unique_ptr<FCSettingsPairs> ReadPrefs() {
    std::unique_ptr<FCTextFileStream> prefs(OpenSettingsFile(true));
    if (!prefs->OpenForReading()) {
        // Failing to open has two meanings here: a file that exists is one we could not read, so
        // the save must stop, while a missing one is simply started from an empty list.
        if (prefs->Exists()) return nullptr;
        return std::make_unique<FCSettingsPairs>();
    }
    std::unique_ptr<FCStrings> lines(prefs->ReadAllLines());
    prefs->Close();
    std::unique_ptr<FCSettingsPairs> pairs(FCSettingsPairs::Parse(lines.get()));
    // No pairs at all is accepted from an empty file or one of blank lines. A single visible
    // character without a pair is enough to give null and keep the file from being overwritten.
    if (pairs->GetCount() == 0 && lines != nullptr && HasText(*lines)) return nullptr;
    return pairs;
}

}  // namespace

bool ReadInt(const FCSettingsPairs& pairs, const char* key, std::int32_t& out) {
    const FCSettingsPair* pair = FindPair(pairs, key);
    if (pair == nullptr) return false;
    out = ConvertDecimal(UnitsOf(*pair->GetValue()));
    return true;
}

bool ReadBool(const FCSettingsPairs& pairs, const char* key, bool& out) {
    const FCSettingsPair* pair = FindPair(pairs, key);
    if (pair == nullptr) return false;
    // The whole value has to match: "01" and "true" read as false, and the key still counts as
    // found.
    out = UnitsOf(*pair->GetValue()) == u"1";
    return true;
}

bool ReadText(const FCSettingsPairs& pairs, const char* key, FCString& out) {
    const FCSettingsPair* pair = FindPair(pairs, key);
    if (pair == nullptr) return false;
    out = *pair->GetValue();
    return true;
}

void WriteInt(FCSettingsPairs& pairs, const char* key, std::int32_t value) {
    FCString text;
    text.SetInteger(value);
    SetPair(pairs, key, text);
}

void WriteBool(FCSettingsPairs& pairs, const char* key, bool value) {
    // False is written as "0" rather than left out, because a missing key would let a default of
    // true come back at the next load.
    SetPair(pairs, key, FCString(value ? "1" : "0"));
}

void WriteText(FCSettingsPairs& pairs, const char* key, const FCString& value) {
    SetPair(pairs, key, value);
}

// A null window loads the options alone. A file that cannot be opened, for whatever reason, leaves
// both TaskSettings and the window unchanged.
void LoadTaskSettings(FCUserWindow* window) {
    std::unique_ptr<FCTextFileStream> prefs(OpenSettingsFile(true));
    if (!prefs->OpenForReading()) return;
    std::unique_ptr<FCStrings> lines(prefs->ReadAllLines());
    prefs->Close();
    std::unique_ptr<FCSettingsPairs> pairs(FCSettingsPairs::Parse(lines.get()));
    if (window != nullptr) ReadPlacement(*pairs, *window);
    // Table order matters where two keys share a field. With ZKLAMEL_STAVES_FROMVOICES_DIRECTION
    // at 1 and ZKLAMEL_STAVES_FROMVOICE_DIRECTION at 0, the field ends as 0, since the second row
    // comes later; if only the first key is there, its 1 stays.
    for (const StoredKey& stored : StoredKeys) ReadField(*pairs, stored, TaskSettings);
}

bool SaveTaskSettings(const FCUserWindow* window) {
    // Read afresh instead of kept from loading, so that what others wrote to the file in the
    // meantime is carried over.
    std::unique_ptr<FCSettingsPairs> pairs = ReadPrefs();
    if (pairs == nullptr) return false;
    WritePlacement(*pairs, window);
    // Both spellings of a shared field get the same value, so after a save the order of reading no
    // longer makes a difference to them.
    for (const StoredKey& stored : StoredKeys) WriteField(*pairs, stored, TaskSettings);
    return pairs->SaveToPrefs();
}
