// SysListView32 in report view. Every change of an item's state — by message or by the user —
// goes out as LVN_ITEMCHANGING (which the parent may refuse) and LVN_ITEMCHANGED with the whole
// old and new state. Texts given as LPSTR_TEXTCALLBACK, and sub-items never given a text, are
// asked of the parent with LVN_GETDISPINFO in the control's character set.
//
// Geometry at the dialog font: a 19-pixel header, then rows of 17 pixels; with check boxes the
// first 18 pixels of a row are its check box.
#include <algorithm>

#include "platform/standin/windowsystem.h"

using namespace win32standin;

namespace {

// RowsTop, ItemRect and RowAt all derive from these sizes, so drawing a rectangle and hitting it
// with the mouse agree.
constexpr int HeaderHeight = 19;
constexpr int RowHeight = 17;
constexpr int CheckBoxWidth = 18;
// State image numbers 1 and 2, shifted into bits 12 to 15, the bits LVIS_STATEIMAGEMASK covers.
// Zero there means the item has no check box.
constexpr UINT Unchecked = 0x1000;
constexpr UINT Checked = 0x2000;

struct Column {
    std::u16string title;
    int width = 0;
    int format = LVCFMT_LEFT;
};

// The two vectors are kept at the same length. InsertItem makes entry 0, and StoreText grows both
// together, so an index valid in one is valid in the other.
struct Item {
    std::vector<std::u16string> texts;  // by sub-item
    std::vector<bool> callbacks;        // by sub-item
    LPARAM param = 0;
    UINT state = 0;
};

template <typename Text>
std::u16string TextFrom(Text text);
template <>
std::u16string TextFrom(LPWSTR text) {
    return std::u16string(TextAt(reinterpret_cast<LPARAM>(text)));
}
template <>
std::u16string TextFrom(LPSTR text) {
    return Widen(text);
}

// The callback marker is the pointer value -1, not a readable string, so this test has to come
// before any TextFrom on the same pointer.
template <typename Text>
bool IsCallback(Text text) {
    return text == reinterpret_cast<Text>(-1);
}

class ListView : public WindowBehaviour {
public:
    LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_CREATE:
                // Picks the character set of LVN_GETDISPINFO; CCM_SETUNICODEFORMAT can change it
                // later. It is independent of the A or W form of a message, which only tells how
                // that message's own structure is read.
                unicode_ = ParentWantsUnicode(window);
                // Taken once from the style at creation; ItemRect and RowAt use the stored value
                // from then on.
                top_ = RowsTop(window);
                return 0;
            case CCM_SETUNICODEFORMAT: {
                bool previous = unicode_;
                unicode_ = wParam != 0;
                return previous ? TRUE : FALSE;
            }
            case CCM_GETUNICODEFORMAT:
                return unicode_ ? TRUE : FALSE;
            case LVM_INSERTCOLUMNW:
                return InsertColumn(wParam, *reinterpret_cast<const LVCOLUMNW*>(lParam));
            case LVM_INSERTCOLUMNA:
                return InsertColumn(wParam, *reinterpret_cast<const LVCOLUMNA*>(lParam));
            case LVM_GETCOLUMNWIDTH:
                return wParam < columns_.size() ? columns_[wParam].width : 0;
            case LVM_INSERTITEMW:
                return InsertItem(window, *reinterpret_cast<const LVITEMW*>(lParam));
            case LVM_INSERTITEMA:
                return InsertItem(window, *reinterpret_cast<const LVITEMA*>(lParam));
            case LVM_GETITEMW:
                return GetItem(window, *reinterpret_cast<LVITEMW*>(lParam));
            case LVM_GETITEMA:
                return GetItem(window, *reinterpret_cast<LVITEMA*>(lParam));
            case LVM_GETITEMTEXTW:
                return GetItemText(window, wParam, *reinterpret_cast<LVITEMW*>(lParam));
            case LVM_GETITEMTEXTA:
                return GetItemText(window, wParam, *reinterpret_cast<LVITEMA*>(lParam));
            case LVM_SETITEMSTATE:
                // The wide structure serves callers of either character set, because only the
                // state and stateMask fields are read and no text is touched.
                return SetItemStateMessage(window, wParam,
                                           *reinterpret_cast<const LVITEMW*>(lParam));
            case LVM_GETITEMSTATE:
                return wParam < items_.size() ? items_[wParam].state & static_cast<UINT>(lParam)
                                              : 0;
            case LVM_GETITEMCOUNT:
                return static_cast<LRESULT>(items_.size());
            case LVM_GETNEXTITEM:
                return NextItem(static_cast<int>(wParam), static_cast<UINT>(lParam));
            case LVM_DELETEITEM:
                return DeleteItem(window, wParam) ? TRUE : FALSE;
            case LVM_DELETEALLITEMS:
                DeleteAllItems(window);
                return TRUE;
            case LVM_SETEXTENDEDLISTVIEWSTYLE:
                return SetExtendedStyle(window, static_cast<DWORD>(wParam),
                                        static_cast<DWORD>(lParam));
            case LVM_GETEXTENDEDLISTVIEWSTYLE:
                return extendedStyle_;
            case LVM_GETITEMRECT:
                return ItemRect(wParam, *reinterpret_cast<RECT*>(lParam)) ? TRUE : FALSE;
            case WM_LBUTTONDOWN:
                Pressed(window, PointFrom(lParam));
                return 0;
            case WM_LBUTTONUP:
                // Sent on release. Selection was already dealt with on the press, so the parent
                // sees the state changes before NM_CLICK.
                Activated(window, PointFrom(lParam), NM_CLICK);
                return 0;
            case WM_LBUTTONDBLCLK:
                Activated(window, PointFrom(lParam), NM_DBLCLK);
                return 0;
            case WM_SETFOCUS:
            case WM_KILLFOCUS: {
                NMHDR header{};
                NotifyParent(window, header, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
                return 0;
            }
            default:
                return DefaultProcedure(window, message, wParam, lParam);
        }
    }

private:
    bool HasCheckBoxes() const { return (extendedStyle_ & LVS_EX_CHECKBOXES) != 0; }

    template <typename ColumnType>
    LRESULT InsertColumn(WPARAM index, const ColumnType& column) {
        Column added;
        if ((column.mask & LVCF_TEXT) != 0) added.title = TextFrom(column.pszText);
        if ((column.mask & LVCF_WIDTH) != 0) added.width = column.cx;
        if ((column.mask & LVCF_FMT) != 0) added.format = column.fmt;
        // An index beyond the end appends: with 2 columns, index 9 gives position 2, which is also
        // the value returned.
        std::size_t position = std::min<std::size_t>(index, columns_.size());
        columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(position), added);
        return static_cast<LRESULT>(position);
    }

    template <typename ItemType>
    LRESULT InsertItem(Window& window, const ItemType& request) {
        // Only a whole item can be inserted, so a sub-item or a negative index is refused with -1.
        if (request.iSubItem != 0 || request.iItem < 0) return -1;
        Item item;
        item.texts.resize(1);
        item.callbacks.assign(1, false);
        if ((request.mask & LVIF_TEXT) != 0) {
            item.callbacks[0] = IsCallback(request.pszText);
            if (!item.callbacks[0]) item.texts[0] = TextFrom(request.pszText);
        }
        if ((request.mask & LVIF_PARAM) != 0) item.param = request.lParam;
        // The starting state is written directly, without LVN_ITEMCHANGING or LVN_ITEMCHANGED; the
        // parent hears of the new item through LVN_INSERTITEM only.
        if ((request.mask & LVIF_STATE) != 0) item.state = request.state & request.stateMask;
        // With check boxes on, an item that brings no state image of its own starts unchecked; one
        // inserted with 0x2000 stays checked.
        if (HasCheckBoxes() && (item.state & LVIS_STATEIMAGEMASK) == 0) item.state |= Unchecked;
        // An index past the end appends, so a large iItem is a valid way to add at the bottom:
        // with 3 items, 100 becomes 3.
        std::size_t position =
            std::min<std::size_t>(static_cast<std::size_t>(request.iItem), items_.size());
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), item);
        NMLISTVIEW inserted{};
        inserted.iItem = static_cast<int>(position);
        inserted.lParam = item.param;
        NotifyParent(window, inserted.hdr, LVN_INSERTITEM);
        return static_cast<LRESULT>(position);
    }

    // A sub-item beyond the stored texts counts as a callback. The size test must come first, as
    // callbacks has no entry there either.
    bool IsCallbackText(const Item& item, int subItem) const {
        auto index = static_cast<std::size_t>(subItem);
        return index >= item.texts.size() || item.callbacks[index];
    }

    // Asks the parent for a callback text; with LVIF_DI_SETITEM the answer is kept.
    template <typename DisplayInfo, typename Unit>
    std::u16string AskParent(Window& window, std::size_t index, int subItem, UINT code) {
        // Zero-filled, so a parent that writes nothing yields an empty text. The parent may fill
        // this buffer or point pszText at a string of its own; both are read through
        // info.item.pszText afterwards.
        std::vector<Unit> buffer(512, Unit{0});
        DisplayInfo info{};
        info.item.mask = LVIF_TEXT;
        info.item.iItem = static_cast<int>(index);
        info.item.iSubItem = subItem;
        info.item.lParam = items_[index].param;
        info.item.pszText = buffer.data();
        info.item.cchTextMax = static_cast<int>(buffer.size());
        // The handle is copied because the parent may destroy the window while answering; after
        // the notification the window reference and the members may be used only once Lookup has
        // found it.
        HWND handle = window.handle;
        NotifyParent(window, info.hdr, code);
        if (Lookup(handle) == nullptr || info.item.pszText == nullptr ||
            IsCallback(info.item.pszText)) {
            return {};
        }
        std::u16string text = TextFrom(info.item.pszText);
        // The index is tested again since the parent may have deleted items while answering.
        if ((info.item.mask & LVIF_DI_SETITEM) != 0 && index < items_.size()) {
            StoreText(items_[index], subItem, text);
        }
        return text;
    }

    // Stores a text and ends the callback for that sub-item. Sub-items skipped over by the growth
    // stay callbacks: storing sub-item 3 on an item with one text gives four entries, of which 1
    // and 2 are still asked of the parent.
    static void StoreText(Item& item, int subItem, const std::u16string& text) {
        auto position = static_cast<std::size_t>(subItem);
        if (position >= item.texts.size()) {
            item.texts.resize(position + 1);
            item.callbacks.resize(position + 1, true);
        }
        item.texts[position] = text;
        item.callbacks[position] = false;
    }

    // The index must be valid on entry. This may call the parent, so callers must not hold
    // references into items_ across it; the result is a copy for the same reason.
    std::u16string Text(Window& window, std::size_t index, int subItem) {
        if (subItem < 0) return {};
        if (!IsCallbackText(items_[index], subItem)) {
            return items_[index].texts[static_cast<std::size_t>(subItem)];
        }
        return unicode_ ? AskParent<NMLVDISPINFOW, WCHAR>(window, index, subItem, LVN_GETDISPINFOW)
                        : AskParent<NMLVDISPINFOA, char>(window, index, subItem, LVN_GETDISPINFOA);
    }

    template <typename ItemType>
    LRESULT GetItem(Window& window, ItemType& request) {
        if (request.iItem < 0 || static_cast<std::size_t>(request.iItem) >= items_.size())
            return FALSE;
        auto index = static_cast<std::size_t>(request.iItem);
        // Param and state are read before the text, because fetching the text may run parent code
        // that changes the items.
        if ((request.mask & LVIF_PARAM) != 0) request.lParam = items_[index].param;
        if ((request.mask & LVIF_STATE) != 0)
            request.state = items_[index].state & request.stateMask;
        if ((request.mask & LVIF_TEXT) != 0 && request.pszText != nullptr &&
            request.cchTextMax > 0) {
            CopyText(Text(window, index, request.iSubItem), request.pszText,
                     static_cast<std::size_t>(request.cchTextMax));
        }
        return TRUE;
    }

    // The item comes from the message's wParam and iItem is ignored; the structure supplies only
    // the sub-item and the buffer. A bad index or an unusable buffer gives 0 without asking the
    // parent.
    template <typename ItemType>
    LRESULT GetItemText(Window& window, WPARAM index, ItemType& request) {
        if (index >= items_.size() || request.pszText == nullptr || request.cchTextMax <= 0)
            return 0;
        return CopyText(Text(window, index, request.iSubItem), request.pszText,
                        static_cast<std::size_t>(request.cchTextMax));
    }

    LRESULT SetItemStateMessage(Window& window, WPARAM index, const LVITEMW& request) {
        // Index -1 addresses all items, each with its own pair of notifications. The result is
        // TRUE even where the parent refuses a change.
        if (static_cast<LRESULT>(index) == -1) {
            for (std::size_t i = 0; i < items_.size(); ++i) {
                SetItemState(window, i, request.state, request.stateMask);
            }
            return TRUE;
        }
        if (index >= items_.size()) return FALSE;
        SetItemState(window, index, request.state, request.stateMask);
        return TRUE;
    }

    // Selecting in a single-selection list, and focusing anywhere, first takes the state from
    // the item that had it.
    void TakeFromOthers(Window& window, std::size_t index, UINT newState, UINT mask) {
        bool single = (window.style & LVS_SINGLESEL) != 0;
        UINT exclusive = (single ? LVIS_SELECTED : 0) | LVIS_FOCUSED;
        // Only bits that this request itself sets count. Checking the box of a selected item has a
        // mask without LVIS_SELECTED, so nothing is taken from the others.
        UINT taken = newState & mask & exclusive;
        if (taken == 0) return;
        for (std::size_t other = 0; other < items_.size(); ++other) {
            if (other != index && (items_[other].state & taken) != 0) {
                // This goes back through SetItemState, so the losing item notifies the parent too.
                // The recursion stops at once, since a new state of 0 leaves nothing to take.
                SetItemState(window, other, 0, taken);
            }
        }
    }

    // The one route by which an existing item's state changes. It returns true when the item has
    // the wanted state, including when it already had it, and false when the index is bad, the
    // parent refuses, or the item or window vanishes on the way.
    bool SetItemState(Window& window, std::size_t index, UINT state, UINT mask) {
        if (index >= items_.size()) return false;
        UINT oldState = items_[index].state;
        // Bits outside the mask survive: old state 0x1003 with state 0x2000 and mask 0xF000
        // becomes 0x2003, checked and still selected and focused.
        UINT newState = (oldState & ~mask) | (state & mask);
        // An unchanged state sends no notifications, which lets callers clear bits on whole ranges
        // of items cheaply.
        if (newState == oldState) return true;
        HWND handle = window.handle;
        TakeFromOthers(window, index, newState, mask);
        // Taking the state from others runs parent code, so both window and index are checked
        // again before the item is touched; the same holds after LVN_ITEMCHANGING.
        if (Lookup(handle) == nullptr || index >= items_.size()) return false;
        NMLISTVIEW change{};
        change.iItem = static_cast<int>(index);
        change.uNewState = newState;
        change.uOldState = oldState;
        change.uChanged = LVIF_STATE;
        change.lParam = items_[index].param;
        if (NotifyParent(window, change.hdr, LVN_ITEMCHANGING) != 0) return false;
        if (Lookup(handle) == nullptr || index >= items_.size()) return false;
        // Stored before LVN_ITEMCHANGED so that a parent reading the item from its handler sees
        // the new state. Nothing of the control is used after that last notification, as the
        // window may be gone.
        items_[index].state = newState;
        NotifyParent(window, change.hdr, LVN_ITEMCHANGED);
        return true;
    }

    LRESULT NextItem(int start, UINT flags) const {
        // LVNI_SELECTED and LVNI_FOCUSED have the same values as the matching LVIS bits, so they
        // can be tested against the state directly. With both given an item needs both; with
        // neither, the next item of whatever state matches.
        UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED);
        // The search excludes the start item, and a start of -1 begins at item 0.
        for (std::size_t index = static_cast<std::size_t>(std::max(start + 1, 0));
             index < items_.size(); ++index) {
            if ((items_[index].state & wanted) == wanted) return static_cast<LRESULT>(index);
        }
        return -1;
    }

    bool DeleteItem(Window& window, WPARAM index) {
        if (index >= items_.size()) return false;
        NMLISTVIEW deleted{};
        deleted.iItem = static_cast<int>(index);
        deleted.lParam = items_[index].param;
        HWND handle = window.handle;
        // Sent while the item is still in the list, so the parent can read it and release what its
        // param refers to. The parent may itself delete items here, hence the second check before
        // erasing.
        NotifyParent(window, deleted.hdr, LVN_DELETEITEM);
        if (Lookup(handle) == nullptr || index >= items_.size()) return false;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }

    // A parent that answers LVN_DELETEALLITEMS with TRUE gets no LVN_DELETEITEM per item.
    void DeleteAllItems(Window& window) {
        NMLISTVIEW all{};
        all.iItem = -1;
        HWND handle = window.handle;
        // Items then go one at a time from the front, so for 3 items the parent gets three
        // LVN_DELETEITEM, each with iItem 0 and that item's own param.
        bool perItem = NotifyParent(window, all.hdr, LVN_DELETEALLITEMS) == 0;
        while (perItem && Lookup(handle) != nullptr && !items_.empty()) DeleteItem(window, 0);
        items_.clear();
    }

    // Turning check boxes on gives every item an unchecked box, off removes the boxes; both
    // are state changes like any other.
    LRESULT SetExtendedStyle(Window& window, DWORD mask, DWORD styles) {
        DWORD previous = extendedStyle_;
        // A mask of 0 replaces all styles; otherwise only masked bits change: 0x21 with mask and
        // styles 0x04 becomes 0x25.
        if (mask == 0) mask = ~DWORD{0};
        extendedStyle_ = (extendedStyle_ & ~mask) | (styles & mask);
        bool hadBoxes = (previous & LVS_EX_CHECKBOXES) != 0;
        // The new style is already stored, so HasCheckBoxes gives the new setting here. Items are
        // touched only when the check box bit really flips; setting it again keeps the existing
        // check marks.
        if (HasCheckBoxes() != hadBoxes) {
            for (std::size_t index = 0; index < items_.size(); ++index) {
                SetItemState(window, index, HasCheckBoxes() ? Unchecked : 0, LVIS_STATEIMAGEMASK);
            }
        }
        return static_cast<LRESULT>(previous);
    }

    int RowWidth() const {
        int width = 0;
        for (const Column& column : columns_) width += column.width;
        return width;
    }

    int RowsTop(const Window& window) const {
        return (window.style & LVS_TYPEMASK) == LVS_REPORT ? HeaderHeight : 0;
    }

    bool ItemRect(WPARAM index, RECT& rect) const {
        if (index >= items_.size()) return false;
        // On entry rect.left carries the LVIR code, so it has to be read before the rectangle is
        // overwritten.
        int code = rect.left;
        // In report view item 2 starts at 19 + 2 * 17 = 53 and ends at 70, the bottom edge being
        // exclusive.
        int top = top_ + static_cast<int>(index) * RowHeight;
        rect = {0, top, RowWidth(), top + RowHeight};
        if (code == LVIR_LABEL && HasCheckBoxes()) rect.left = CheckBoxWidth;
        return code == LVIR_BOUNDS || code == LVIR_LABEL;
    }

    int RowAt(POINT point) const {
        // The test against top_ must precede the division, which rounds toward zero: y = 10 would
        // give (10 - 19) / 17 = 0 and hit the first row. For y = 60 the result is 41 / 17 = row 2.
        if (point.y < top_ || point.x < 0 || point.x >= RowWidth()) return -1;
        int row = (point.y - top_) / RowHeight;
        return row < static_cast<int>(items_.size()) ? row : -1;
    }

    // A press on a check box toggles it; elsewhere on a row it selects and focuses that row
    // alone; below the rows it clears the selection.
    void Pressed(Window& window, POINT point) {
        HWND handle = window.handle;
        // Moving the focus notifies the parent, which may destroy the window or change the items.
        // The row is therefore looked up only afterwards, against the list as it is by then.
        SetFocus(handle);
        if (Lookup(handle) == nullptr) return;
        int row = RowAt(point);
        // A point to the right of the last column also counts as being off the rows.
        if (row < 0) {
            for (std::size_t index = 0; index < items_.size() && Lookup(handle) != nullptr;
                 ++index) {
                SetItemState(window, index, 0, LVIS_SELECTED);
            }
            return;
        }
        auto index = static_cast<std::size_t>(row);
        if (HasCheckBoxes() && point.x < CheckBoxWidth) {
            // An item whose state image is anything but checked becomes checked, so one without a
            // state image does as well.
            UINT box = (items_[index].state & LVIS_STATEIMAGEMASK) == Checked ? Unchecked : Checked;
            SetItemState(window, index, box, LVIS_STATEIMAGEMASK);
            return;
        }
        // The other rows are cleared first, in multiple-selection lists too. Rows that had neither
        // bit send nothing.
        for (std::size_t other = 0; other < items_.size() && Lookup(handle) != nullptr; ++other) {
            if (other != index) SetItemState(window, other, 0, LVIS_SELECTED | LVIS_FOCUSED);
        }
        if (Lookup(handle) != nullptr) {
            // Both bits go in one call, so the parent gets a single pair of notifications for the
            // row. SetItemState checks the index again, in case clearing the others made the list
            // shorter.
            SetItemState(window, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }

    void Activated(Window& window, POINT point, UINT code) {
        NMITEMACTIVATE activation{};
        // Off the rows iItem is -1 and lParam stays 0, and the notification is still sent so that
        // the parent learns of clicks on empty space.
        activation.iItem = RowAt(point);
        activation.ptAction = point;
        if (activation.iItem >= 0)
            activation.lParam = items_[static_cast<std::size_t>(activation.iItem)].param;
        NotifyParent(window, activation.hdr, code);
    }

    std::vector<Column> columns_;
    std::vector<Item> items_;
    DWORD extendedStyle_ = 0;
    bool unicode_ = true;
    int top_ = 0;
};

}  // namespace

namespace win32standin {

std::unique_ptr<WindowBehaviour> MakeListView() { return std::make_unique<ListView>(); }

}  // namespace win32standin
