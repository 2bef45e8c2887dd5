/*
 * Works the task window as a person would, knowing its controls by item number, window class and
 * place on the screen. Tasks walks the tree and Choose selects an entry, after which Options
 * gathers the visible controls, pairs them with nearby labels and reads their state. Set takes one
 * of those options and picks, clicks or types. Each ShownOption is a snapshot holding a window
 * handle, so callers choose the task first and read the options again after a change.
 */
#include "cli/windowuser.h"

#include <algorithm>
#include <map>

#include "platform/standin/userdriver.h"
#include "platform/standin/windowsystem.h"

namespace cli {
namespace {

constexpr int TreeItem = 102;
// Options scans this whole range for labels and controls alike. The tree, the description and the
// respace box lie outside it and are fetched by their own numbers.
constexpr int FirstOptionItem = 103;
constexpr int LastOptionItem = 120;
constexpr int LayerListItem = 117;
constexpr int DescriptionItem = 122;
constexpr int RespaceItem = 123;
constexpr int ApplyItem = 1;
constexpr int CloseItem = 162;
// A list view keeps the number of a row's state image from bit 12 upwards. Image 2 is the ticked
// box, and 2 shifted by 12 gives 0x2000.
constexpr LRESULT TickedState = 0x2000;

// Changes only the letters A to Z, so the bytes of other characters pass through as they are.
char Lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string Trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    // Text made up of blanks alone has no first character to start from, so it ends here as empty.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string WindowText(HWND window) {
    WCHAR text[1024] = {};
    int length = GetWindowTextW(window, text, 1024);
    return win32standin::Narrow(
        std::u16string_view(text, static_cast<std::size_t>(std::max(length, 0))));
}

// A label as the user reads it: no mnemonic marks, no trailing colon.
std::string LabelName(const std::string& text) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A single mark is dropped, so "&Layers:" becomes "Layers". Of a doubled mark the first is
        // kept and the second dropped, so "A && B" reads "A & B".
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
        name.push_back(text[i]);
    }
    // Blanks go first so that a colon before them is seen as the last character, and the trim at
    // the end handles "Name :".
    name = Trimmed(name);
    if (!name.empty() && name.back() == ':') name.pop_back();
    return Trimmed(name);
}

std::string ClassOf(HWND window) {
    WCHAR name[64] = {};
    int length = GetClassNameW(window, name, 64);
    std::string text = win32standin::Narrow(
        std::u16string_view(name, static_cast<std::size_t>(std::max(length, 0))));
    // Windows ignores case in class names, so they are lowered here and KindOf can compare them
    // with fixed lower-case words.
    std::transform(text.begin(), text.end(), text.begin(), Lowered);
    return text;
}

// The rectangle is in screen coordinates, which lets labels and controls be compared directly.
RECT PlaceOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

std::string TreeItemText(HWND tree, HTREEITEM item) {
    WCHAR text[256] = {};
    TVITEMW query{};
    // The tree copies the text into the buffer that the query points to, so both must be alive
    // during the call. The zeroed buffer reads as empty text if nothing is copied.
    query.mask = TVIF_TEXT | TVIF_HANDLE;
    query.hItem = item;
    query.pszText = text;
    query.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return win32standin::Narrow(text);
}

// The code says which relative is wanted: the root, the first child or the next sibling. A null
// result ends the loops in Tasks.
HTREEITEM NextItem(HWND tree, WPARAM code, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

std::vector<std::string> ComboRows(HWND combo) {
    std::vector<std::string> rows;
    // An error count is negative, so the loop does not run and the list stays empty.
    auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int index = 0; index < count; ++index) {
        char text[512] = {};
        // This is the byte version of the message, so the rows need no narrowing, unlike those of
        // the list box.
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

std::vector<std::string> ListBoxRows(HWND list) {
    std::vector<std::string> rows;
    auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int index = 0; index < count; ++index) {
        WCHAR text[512] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        rows.push_back(win32standin::Narrow(text));
    }
    return rows;
}

std::vector<std::string> ListViewRows(HWND list) {
    std::vector<std::string> rows;
    auto count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (int index = 0; index < count; ++index) {
        WCHAR text[512] = {};
        LVITEMW query{};
        query.iSubItem = 0;
        query.pszText = text;
        query.cchTextMax = 512;
        // The row index travels in the message and the column in the query; column 0 is the text
        // the user knows a row by.
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&query));
        rows.push_back(win32standin::Narrow(text));
    }
    return rows;
}

bool RowTicked(HWND list, int row) {
    // The mask leaves out selection and focus, so a highlighted row still compares equal when it
    // is ticked.
    return SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) ==
           TickedState;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// A whole row has to match, ignoring ASCII case. The first match wins, and -1 means there is none.
int IndexOf(const std::vector<std::string>& choices, const std::string& value) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (SameName(choices[i], value)) return static_cast<int>(i);
    }
    return -1;
}

// Needs kind and control to be set already, and fills in the choices and the current value from
// the live control.
void ReadState(ShownOption& option) {
    switch (option.kind) {
        case OptionKind::Popup: {
            option.choices = ComboRows(option.control);
            auto selected = SendMessageW(option.control, CB_GETCURSEL, 0, 0);
            // With nothing selected the index is -1, and current then stays empty.
            if (selected >= 0 && selected < static_cast<LRESULT>(option.choices.size())) {
                option.current = option.choices[static_cast<std::size_t>(selected)];
            }
            break;
        }
        case OptionKind::CheckBox:
            option.current =
                SendMessageW(option.control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "on" : "off";
            break;
        case OptionKind::LayerList:
        case OptionKind::CheckList: {
            option.choices = ListViewRows(option.control);
            std::vector<std::string> ticked;
            for (std::size_t row = 0; row < option.choices.size(); ++row) {
                if (RowTicked(option.control, static_cast<int>(row)))
                    ticked.push_back(option.choices[row]);
            }
            // Ticked rows are joined as "1,3", the same form that SetRows reads.
            option.current = Joined(ticked, ",");
            break;
        }
        case OptionKind::Edit:
            option.current = WindowText(option.control);
            break;
        case OptionKind::ListBox: {
            option.choices = ListBoxRows(option.control);
            auto selected = SendMessageW(option.control, LB_GETCURSEL, 0, 0);
            if (selected >= 0 && selected < static_cast<LRESULT>(option.choices.size())) {
                option.current = option.choices[static_cast<std::size_t>(selected)];
            }
            break;
        }
    }
}

std::optional<OptionKind> KindOf(HWND control, int itemID) {
    std::string name = ClassOf(control);
    // The class alone decides, so a button in the scanned range is treated as a check box. Classes
    // not named here give nothing, and Options passes over them.
    if (name == "combobox") return OptionKind::Popup;
    if (name == "button") return OptionKind::CheckBox;
    if (name == "edit") return OptionKind::Edit;
    if (name == "listbox") return OptionKind::ListBox;
    if (name == "syslistview32") {
        // Both lists share one window class, and only the item number tells the layers apart.
        return itemID == LayerListItem ? OptionKind::LayerList : OptionKind::CheckList;
    }
    return std::nullopt;
}

const char* KindWord(OptionKind kind) {
    switch (kind) {
        case OptionKind::Popup:
            return "Popup";
        case OptionKind::CheckBox:
            return "Check box";
        case OptionKind::LayerList:
            return "Layers";
        case OptionKind::CheckList:
            return "List";
        case OptionKind::Edit:
            return "Edit";
        case OptionKind::ListBox:
            return "Choice";
    }
    return "Option";
}

struct Label {
    RECT place;
    std::string name;
    // Set once the label has named a control, so that no two controls share it.
    bool taken = false;
};

// The nearest label not taken yet that stands just above the control or to its left.
std::string TakeLabel(std::vector<Label>& labels, const RECT& control) {
    Label* best = nullptr;
    long bestDistance = 0;
    for (Label& label : labels) {
        if (label.taken) continue;
        // A label above must overlap the control from side to side, and one on the left must
        // overlap it in height. If a label ends 4 above the control and another ends 5 to its
        // left, the one above wins.
        bool across = label.place.left < control.right && control.left < label.place.right;
        bool level = label.place.top < control.bottom && control.top < label.place.bottom;
        long distance = -1;
        if (across && label.place.bottom <= control.top + 2)
            distance = control.top - label.place.bottom;
        if (level && label.place.right <= control.left + 2)
            distance = control.left - label.place.right;
        // A label in neither position keeps -1 and is passed over. On equal distance the earlier
        // label stays, which is the one with the lower item number.
        if (distance < 0 || (best != nullptr && distance >= bestDistance)) continue;
        best = &label;
        bestDistance = distance;
    }
    if (best == nullptr) return "";
    best->taken = true;
    return best->name;
}

// Top to bottom, then left to right. The order also decides the names, since each control takes
// its label before the next one may choose.
bool ReadingOrder(const ShownOption& a, const ShownOption& b) {
    RECT first = PlaceOf(a.control);
    RECT second = PlaceOf(b.control);
    return first.top != second.top ? first.top < second.top : first.left < second.left;
}

std::string SetRows(const ShownOption& option, const std::string& value) {
    // The value is the complete set of rows to be ticked, so rows left out are unticked. With rows
    // 1 to 4 and 1 and 2 ticked, "1, 3" toggles rows 2 and 3.
    std::vector<bool> wanted(option.choices.size(), false);
    std::size_t start = 0;
    // A blank value skips the loop and leaves nothing wanted, which clears the list.
    while (start <= value.size() && !Trimmed(value).empty()) {
        std::size_t comma = value.find(',', start);
        std::string part = Trimmed(value.substr(start, comma - start));
        int row = IndexOf(option.choices, part);
        // Every part is looked up before a row is touched, so a misspelled name leaves the ticks
        // as they were.
        if (row < 0) return Accepted(option);
        wanted[static_cast<std::size_t>(row)] = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    for (std::size_t row = 0; row < wanted.size(); ++row) {
        // The only action is a toggle, so a row that is already right must be left alone.
        if (RowTicked(option.control, static_cast<int>(row)) != wanted[row] &&
            !win32standin::ToggleListViewCheck(option.control, static_cast<int>(row))) {
            return "the row could not be ticked";
        }
    }
    return "";
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
    // Lengths are compared in bytes, which also keeps the loop inside both strings.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lowered(a[i]) != Lowered(b[i])) return false;
    }
    return true;
}

// Serves both as the list of choices for the user and as the text Set returns when it turns a
// value down.
std::string Accepted(const ShownOption& option) {
    switch (option.kind) {
        case OptionKind::CheckBox:
            return "on | off";
        case OptionKind::Edit:
            return "any text";
        case OptionKind::LayerList:
        case OptionKind::CheckList:
            return "rows separated by commas from " + Joined(option.choices, ", ");
        default:
            return Joined(option.choices, " | ");
    }
}

std::vector<TreeTask> WindowUser::Tasks() const {
    HWND tree = GetDlgItem(dialog_, TreeItem);
    std::vector<TreeTask> tasks;
    // The roots of the tree are the groups and their children are the tasks. Each entry keeps its
    // tree handle, which Choose needs later, so it is good only for this window.
    for (HTREEITEM group = NextItem(tree, TVGN_ROOT, nullptr); group != nullptr;
         group = NextItem(tree, TVGN_NEXT, group)) {
        std::string groupName = TreeItemText(tree, group);
        for (HTREEITEM task = NextItem(tree, TVGN_CHILD, group); task != nullptr;
             task = NextItem(tree, TVGN_NEXT, task)) {
            tasks.push_back({groupName, TreeItemText(tree, task), task});
        }
    }
    return tasks;
}

bool WindowUser::Choose(const TreeTask& task) const {
    return win32standin::SelectTreeItem(GetDlgItem(dialog_, TreeItem), task.item);
}

std::vector<ShownOption> WindowUser::Options() const {
    std::vector<Label> labels;
    std::vector<ShownOption> options;
    for (int id = FirstOptionItem; id <= LastOptionItem; ++id) {
        HWND control = GetDlgItem(dialog_, id);
        // Hidden labels are left out together with hidden controls, so that they cannot lend a
        // name to a visible one.
        if (control == nullptr || IsWindowVisible(control) == FALSE) continue;
        if (ClassOf(control) == "static") {
            labels.push_back({PlaceOf(control), LabelName(WindowText(control))});
        } else if (std::optional<OptionKind> kind = KindOf(control, id)) {
            options.push_back({"", *kind, control, {}, ""});
        }
    }
    // Sorting comes before naming, because the labels are handed out in this order.
    std::sort(options.begin(), options.end(), ReadingOrder);
    std::map<OptionKind, int> unnamed;
    for (ShownOption& option : options) {
        // A check box carries its own text, while the other kinds take the nearest free label.
        option.name = option.kind == OptionKind::CheckBox
                          ? LabelName(WindowText(option.control))
                          : TakeLabel(labels, PlaceOf(option.control));
        if (option.name.empty()) {
            // Counted for each kind separately: the first popup without a label is "Popup", the
            // second "Popup 2".
            int number = ++unnamed[option.kind];
            option.name = KindWord(option.kind) + (number > 1 ? " " + std::to_string(number) : "");
        }
        ReadState(option);
    }
    // This box is not part of the scanned range, so it is added here and stands last wherever it
    // is on the screen.
    HWND respace = GetDlgItem(dialog_, RespaceItem);
    if (respace != nullptr && IsWindowVisible(respace) != FALSE) {
        ShownOption box{LabelName(WindowText(respace)), OptionKind::CheckBox, respace, {}, ""};
        ReadState(box);
        options.push_back(box);
    }
    return options;
}

std::string WindowUser::Description() const {
    return WindowText(GetDlgItem(dialog_, DescriptionItem));
}

std::string WindowUser::Set(const ShownOption& option, const std::string& value) const {
    // Returns an empty string on success and otherwise a reason to show. Popups and list boxes
    // take the text of a row, which is turned into its index first.
    switch (option.kind) {
        case OptionKind::Popup: {
            int index = IndexOf(option.choices, value);
            if (index < 0) return Accepted(option);
            return win32standin::PickComboItem(option.control, index) ? ""
                                                                      : "the popup is disabled";
        }
        case OptionKind::ListBox: {
            int index = IndexOf(option.choices, value);
            if (index < 0) return Accepted(option);
            return win32standin::SelectListBoxItem(option.control, index) ? ""
                                                                          : "the list is disabled";
        }
        case OptionKind::CheckBox: {
            if (!SameName(value, "on") && !SameName(value, "off")) return Accepted(option);
            // A click flips the box, so one that already has the wanted state is not clicked. This
            // relies on current being fresh.
            if (SameName(value, option.current)) return "";
            return win32standin::Click(option.control) ? "" : "the check box is disabled";
        }
        case OptionKind::LayerList:
        case OptionKind::CheckList:
            return SetRows(option, value);
        case OptionKind::Edit:
            // The text goes in exactly as given, blanks included, and an empty value clears the
            // field.
            return win32standin::ReplaceText(option.control, win32standin::Widen(value.c_str()))
                       ? ""
                       : "the field is disabled";
    }
    return Accepted(option);
}

bool WindowUser::PressApply() const { return win32standin::Click(GetDlgItem(dialog_, ApplyItem)); }

bool WindowUser::PressClose() const { return win32standin::Click(GetDlgItem(dialog_, CloseItem)); }

}  // namespace cli
