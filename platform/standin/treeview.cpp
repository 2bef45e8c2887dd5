// SysTreeView32. Selecting with TVM_SELECTITEM or a click asks the parent with TVN_SELCHANGING
// (which it may refuse) and reports TVN_SELCHANGED, in the control's character set; selecting
// the item that is already selected reports nothing. A selected item's collapsed ancestors
// are expanded first (TVN_ITEMEXPANDING, TVN_ITEMEXPANDED).
//
// Geometry at the dialog font: rows of 16 pixels, one per visible item from the top, indented
// 19 pixels per level (one more with TVS_LINESATROOT); the expand button fills the indent
// just left of an item's text, which is 6 pixels per character wide. Nothing scrolls.
#include <algorithm>
#include <map>

#include "platform/standin/windowsystem.h"

using namespace win32standin;

namespace {

constexpr int RowHeight = 16;
constexpr int Indent = 19;

// One node of the tree. The order of children is the order on screen, and state holds the expanded
// and selected bits that the rest of the control reads.
struct Item {
    HTREEITEM parent{};
    std::vector<HTREEITEM> children;
    std::u16string text;
    LPARAM param = 0;
    UINT state = 0;
};

// Lets one Insert template serve both structure variants: the type of pszText picks the
// specialization, and the text is kept as UTF-16 either way.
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

// Keeps the items in a map by handle, with the tree's shape in the parent and children handles.
// Notifications run the parent's code in the middle of an operation, and that code may delete
// items or destroy this window. After each notification that is followed by more work, the methods
// therefore look up the window and the item again before touching them.
class TreeView : public WindowBehaviour {
public:
    LRESULT Procedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_CREATE:
                // The parent's preference sets the first notification format; CCM_SETUNICODEFORMAT
                // can change it later and returns the old setting.
                unicode_ = ParentWantsUnicode(window);
                return 0;
            case CCM_SETUNICODEFORMAT: {
                bool previous = unicode_;
                unicode_ = wParam != 0;
                return previous ? TRUE : FALSE;
            }
            case CCM_GETUNICODEFORMAT:
                return unicode_ ? TRUE : FALSE;
            case TVM_INSERTITEMW:
                return Insert(*reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
            case TVM_INSERTITEMA:
                return Insert(*reinterpret_cast<const TVINSERTSTRUCTA*>(lParam));
            case TVM_DELETEITEM:
                return Delete(window, reinterpret_cast<HTREEITEM>(lParam)) ? TRUE : FALSE;
            case TVM_EXPAND:
                return Expand(window, reinterpret_cast<HTREEITEM>(lParam), wParam) ? TRUE : FALSE;
            case TVM_GETITEMRECT:
                return ItemRect(window, wParam != 0, *reinterpret_cast<RECT*>(lParam)) ? TRUE
                                                                                       : FALSE;
            case TVM_GETCOUNT:
                return static_cast<LRESULT>(items_.size());
            case TVM_GETNEXTITEM:
                return reinterpret_cast<LRESULT>(Next(wParam, reinterpret_cast<HTREEITEM>(lParam)));
            case TVM_SELECTITEM:
                // Only the caret can be set; other selection codes are refused.
                if (wParam != TVGN_CARET) return FALSE;
                return Select(window, reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN) ? TRUE
                                                                                        : FALSE;
            case TVM_GETITEMW:
                return GetItem(*reinterpret_cast<TVITEMW*>(lParam)) ? TRUE : FALSE;
            case TVM_GETITEMA:
                return GetItem(*reinterpret_cast<TVITEMA*>(lParam)) ? TRUE : FALSE;
            case WM_LBUTTONDOWN:
                Pressed(window, PointFrom(lParam));
                return 0;
            case WM_LBUTTONUP: {
                NMHDR header{};
                NotifyParent(window, header, NM_CLICK);
                return 0;
            }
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
    // Gives nullptr for a handle that is not in the tree. Map entries do not move, so the pointer
    // outlives changes to other items but not the removal of its own.
    Item* Find(HTREEITEM handle) {
        auto found = items_.find(handle);
        return found == items_.end() ? nullptr : &found->second;
    }

    // A null parent stands for the root level. The index operator would create an empty item for
    // an unknown handle, so the parent must be known to exist before the call.
    std::vector<HTREEITEM>& SiblingsUnder(HTREEITEM parent) {
        return parent == nullptr ? roots_ : items_[parent].children;
    }

    template <typename Insertion>
    LRESULT Insert(const Insertion& insertion) {
        // A null parent and TVI_ROOT both mean the root level. An unknown parent makes the
        // insertion fail with 0.
        HTREEITEM parent = insertion.hParent == TVI_ROOT ? nullptr : insertion.hParent;
        if (parent != nullptr && Find(parent) == nullptr) return 0;
        auto& siblings = SiblingsUnder(parent);
        auto place = siblings.end();
        HTREEITEM after = insertion.hInsertAfter;
        if (after == TVI_FIRST) {
            // TVI_LAST, TVI_SORT and null all append, so no sorting takes place. Any other handle
            // must be a sibling under the same parent, or nothing is inserted.
            place = siblings.begin();
        } else if (after != TVI_LAST && after != TVI_SORT && after != nullptr) {
            place = std::find(siblings.begin(), siblings.end(), after);
            if (place == siblings.end()) return 0;
            // The new item goes behind the named one: with siblings A, B and after A, the order
            // becomes A, new, B.
            ++place;
        }
        Item item;
        item.parent = parent;
        const auto& request = insertion.item;
        if ((request.mask & TVIF_TEXT) != 0) item.text = TextFrom(request.pszText);
        if ((request.mask & TVIF_PARAM) != 0) item.param = request.lParam;
        // The selected bit is dropped because only Select may set it; otherwise it would disagree
        // with selected_.
        if ((request.mask & TVIF_STATE) != 0)
            item.state = request.state & request.stateMask & ~TVIS_SELECTED;
        auto handle = reinterpret_cast<HTREEITEM>(NextHandleValue());
        siblings.insert(place, handle);
        items_.emplace(handle, std::move(item));
        return reinterpret_cast<LRESULT>(handle);
    }

    // Fills the part of a notification that describes one item. Without an item, as when nothing
    // was selected before, state and lParam keep the zeros of the caller's structure. Text is not
    // supplied, and the mask does not claim it.
    template <typename ItemType>
    static void Describe(ItemType& described, HTREEITEM handle, const Item* item) {
        described.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
        described.hItem = handle;
        if (item != nullptr) {
            described.state = item->state;
            described.lParam = item->param;
        }
    }

    // Builds the structure for either character set and returns the parent's answer, which the
    // callers read as a refusal when it is nonzero after a "changing" or "expanding" code.
    template <typename Notification>
    LRESULT NotifySelection(Window& window, UINT code, UINT action, HTREEITEM oldItem,
                            HTREEITEM newItem) {
        Notification notification{};
        notification.action = action;
        Describe(notification.itemOld, oldItem, Find(oldItem));
        Describe(notification.itemNew, newItem, Find(newItem));
        return NotifyParent(window, notification.hdr, code);
    }

    // Both codes are passed so that the code and the structure type always match the format in
    // use. Expand uses it too, with a null old item.
    LRESULT NotifyTree(Window& window, UINT unicodeCode, UINT ansiCode, UINT action,
                       HTREEITEM oldItem, HTREEITEM newItem) {
        return unicode_
                   ? NotifySelection<NMTREEVIEWW>(window, unicodeCode, action, oldItem, newItem)
                   : NotifySelection<NMTREEVIEWA>(window, ansiCode, action, oldItem, newItem);
    }

    // A null handle clears the selection. True means the item is now selected or already was;
    // false means it is unknown, the parent refused, or the item or window went away on the way.
    bool Select(Window& window, HTREEITEM handle, UINT action) {
        if (handle != nullptr && Find(handle) == nullptr) return false;
        if (handle == selected_) return true;
        // Kept apart from the window reference, which cannot be used to ask whether the window
        // still exists.
        HWND self = window.handle;
        // Climbs from the nearest ancestor to the root. A refused expansion does not stop the
        // selection, and an ancestor that a handler deleted ends the climb.
        for (HTREEITEM above = handle != nullptr ? Find(handle)->parent : nullptr; above != nullptr;
             above = Find(above) != nullptr ? Find(above)->parent : nullptr) {
            if ((Find(above)->state & TVIS_EXPANDED) == 0) Expand(window, above, TVE_EXPAND);
            if (Lookup(self) == nullptr) return false;
        }
        HTREEITEM old = selected_;
        // Asked before anything changes, so a refusal leaves both the state bits and selected_ as
        // they were.
        if (NotifyTree(window, TVN_SELCHANGINGW, TVN_SELCHANGINGA, action, old, handle) != 0)
            return false;
        // The handler may have deleted the very item being selected, so it is checked again before
        // it is marked.
        if (Lookup(self) == nullptr || (handle != nullptr && Find(handle) == nullptr)) return false;
        if (Item* previous = Find(old)) previous->state &= ~TVIS_SELECTED;
        if (Item* next = Find(handle)) next->state |= TVIS_SELECTED;
        // Set before TVN_SELCHANGED goes out, so a handler that asks for the caret gets the new
        // item.
        selected_ = handle;
        NotifyTree(window, TVN_SELCHANGEDW, TVN_SELCHANGEDA, action, old, handle);
        return true;
    }

    // Returns true when the item ends in the wanted state, even if it was there already and
    // nothing was reported. An item without children cannot be expanded or collapsed.
    bool Expand(Window& window, HTREEITEM handle, WPARAM code) {
        Item* item = Find(handle);
        if (item == nullptr || item->children.empty()) return false;
        bool expanded = (item->state & TVIS_EXPANDED) != 0;
        // TVE_TOGGLE is the collapse and expand bits together (3 = 1 | 2), so it must be tested as
        // a whole first; otherwise a toggle would be read as a plain expand.
        bool expand = (code & TVE_TOGGLE) == TVE_TOGGLE ? !expanded : (code & TVE_EXPAND) != 0;
        if (expand == expanded) return true;
        HWND self = window.handle;
        if (NotifyTree(window, TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDINGA,
                       expand ? TVE_EXPAND : TVE_COLLAPSE, nullptr, handle) != 0) {
            return false;
        }
        // The earlier pointer may dangle after the notification, so the item is fetched again.
        if (Lookup(self) == nullptr || (item = Find(handle)) == nullptr) return false;
        item->state = expand ? (item->state | TVIS_EXPANDED) : (item->state & ~TVIS_EXPANDED);
        NotifyTree(window, TVN_ITEMEXPANDEDW, TVN_ITEMEXPANDEDA, expand ? TVE_EXPAND : TVE_COLLAPSE,
                   nullptr, handle);
        return true;
    }

    // Lists children before their parent. Deletion follows this order, so an item's parent is
    // still there when the item is taken out of its list of siblings. For A with children B and C,
    // and D under B, the order is D, B, C, A.
    void CollectSubtree(HTREEITEM handle, std::vector<HTREEITEM>& out) {
        for (HTREEITEM child : items_[handle].children) CollectSubtree(child, out);
        out.push_back(handle);
    }

    // When the selection goes with the deleted items it moves to the next sibling, else the
    // previous one, else the parent, as a click there would (TVC_UNKNOWN); with none left the
    // tree has no selection and says nothing.
    HTREEITEM SelectionAfterDeleting(HTREEITEM handle) {
        // Works from the top of the deleted subtree, not from the selected item, which may lie
        // deeper and whose siblings would go as well.
        Item& item = items_[handle];
        auto& siblings = SiblingsUnder(item.parent);
        auto place = std::find(siblings.begin(), siblings.end(), handle);
        if (place + 1 != siblings.end()) return *(place + 1);
        if (place != siblings.begin()) return *(place - 1);
        return item.parent;
    }

    // Works in three steps: gather the doomed items, move the selection off them, then report and
    // remove them one by one. Null or TVI_ROOT empties the whole tree.
    bool Delete(Window& window, HTREEITEM handle) {
        std::vector<HTREEITEM> doomed;
        if (handle == nullptr || handle == TVI_ROOT) {
            for (HTREEITEM root : std::vector<HTREEITEM>(roots_)) CollectSubtree(root, doomed);
        } else if (Find(handle) != nullptr) {
            CollectSubtree(handle, doomed);
        } else {
            // Counts deletions asked for with a handle this tree does not hold;
            // ForeignTreeItemRequests reads the count.
            ++window.foreignItemRequests;
            return false;
        }
        HWND self = window.handle;
        // Done while every item still exists, so the selection notifications can describe the old
        // item with its state and param.
        if (std::find(doomed.begin(), doomed.end(), selected_) != doomed.end()) {
            HTREEITEM next =
                handle == nullptr || handle == TVI_ROOT ? nullptr : SelectionAfterDeleting(handle);
            if (next != nullptr) {
                Select(window, next, TVC_UNKNOWN);
            } else {
                selected_ = nullptr;
            }
            if (Lookup(self) == nullptr) return false;
        }
        for (HTREEITEM gone : doomed) {
            // A handler for an earlier item may already have deleted this one, so a missing item
            // is skipped here and again after its own notification.
            Item* item = Find(gone);
            if (item == nullptr) continue;
            if (unicode_) {
                NotifyDeleted<NMTREEVIEWW>(window, TVN_DELETEITEMW, gone, *item);
            } else {
                NotifyDeleted<NMTREEVIEWA>(window, TVN_DELETEITEMA, gone, *item);
            }
            if (Lookup(self) == nullptr) return false;
            item = Find(gone);
            if (item == nullptr) continue;
            // The handle leaves its siblings' list before the item is erased, because the parent
            // is read from the item.
            auto& siblings = SiblingsUnder(item->parent);
            siblings.erase(std::remove(siblings.begin(), siblings.end(), gone), siblings.end());
            items_.erase(gone);
            // Reached when the parent refused to move the selection: selected_ must not keep the
            // handle of an erased item.
            if (selected_ == gone) selected_ = nullptr;
        }
        return true;
    }

    // Sent while the item is still in the tree. Only itemOld is filled, and its lParam lets the
    // parent find the data it attached to the item.
    template <typename Notification>
    void NotifyDeleted(Window& window, UINT code, HTREEITEM handle, const Item& item) {
        Notification notification{};
        notification.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
        notification.itemOld.hItem = handle;
        notification.itemOld.lParam = item.param;
        NotifyParent(window, notification.hdr, code);
    }

    // Treats TVI_ROOT as null, so asking for the child of either gives the first root. A null
    // result means there is no such item, or the given handle is unknown.
    HTREEITEM Next(WPARAM code, HTREEITEM handle) {
        if (handle == TVI_ROOT) handle = nullptr;
        switch (code) {
            case TVGN_ROOT:
                return roots_.empty() ? nullptr : roots_.front();
            case TVGN_CARET:
                return selected_;
            case TVGN_CHILD: {
                if (handle != nullptr && Find(handle) == nullptr) return nullptr;
                auto& children = SiblingsUnder(handle);
                return children.empty() ? nullptr : children.front();
            }
            case TVGN_PARENT:
                return Find(handle) != nullptr ? Find(handle)->parent : nullptr;
            case TVGN_NEXT:
            case TVGN_PREVIOUS: {
                Item* item = Find(handle);
                if (item == nullptr) return nullptr;
                auto& siblings = SiblingsUnder(item->parent);
                auto place = std::find(siblings.begin(), siblings.end(), handle);
                // The neighbour is looked for among siblings only; the walk does not move on to a
                // parent or child.
                if (code == TVGN_NEXT) return place + 1 != siblings.end() ? *(place + 1) : nullptr;
                return place != siblings.begin() ? *(place - 1) : nullptr;
            }
            default:
                return nullptr;
        }
    }

    // Answers only what the mask asks for and leaves the other fields alone. An unknown item gives
    // false with the request untouched.
    template <typename ItemType>
    bool GetItem(ItemType& request) {
        Item* item = Find(request.hItem);
        if (item == nullptr) return false;
        if ((request.mask & TVIF_TEXT) != 0 && request.pszText != nullptr &&
            request.cchTextMax > 0) {
            CopyText(item->text, request.pszText, static_cast<std::size_t>(request.cchTextMax));
        }
        if ((request.mask & TVIF_PARAM) != 0) request.lParam = item->param;
        // Only the state bits named in stateMask are returned.
        if ((request.mask & TVIF_STATE) != 0) request.state = item->state & request.stateMask;
        if ((request.mask & TVIF_CHILDREN) != 0) request.cChildren = item->children.empty() ? 0 : 1;
        return true;
    }

    // An item on screen with its indent level. Its place in the vector returned by VisibleRows is
    // its row number.
    struct Row {
        HTREEITEM handle;
        int level;
    };

    // Visits each item before its children and skips those of a collapsed item, which gives the
    // rows from top to bottom.
    void CollectVisible(const std::vector<HTREEITEM>& level, int depth, std::vector<Row>& rows) {
        for (HTREEITEM handle : level) {
            rows.push_back({handle, depth});
            const Item& item = items_[handle];
            if ((item.state & TVIS_EXPANDED) != 0) CollectVisible(item.children, depth + 1, rows);
        }
    }

    std::vector<Row> VisibleRows(const Window& window) {
        std::vector<Row> rows;
        CollectVisible(roots_, (window.style & TVS_LINESATROOT) != 0 ? 1 : 0, rows);
        return rows;
    }

    // For example, a five-character item at level 1 in row 2 has left 19 + 2 = 21 and width 5 * 6
    // + 4 = 34, so its rectangle is 21, 32, 55, 48.
    RECT TextRect(const Row& row, int index) {
        int left = row.level * Indent + 2;
        int width = static_cast<int>(items_[row.handle].text.size()) * 6 + 4;
        return {left, index * RowHeight, left + width, (index + 1) * RowHeight};
    }

    // The item to measure arrives in the rectangle's first bytes, as on Windows.
    bool ItemRect(Window& window, bool textOnly, RECT& rect) {
        HTREEITEM handle{};
        static_assert(sizeof(handle) <= sizeof(RECT));
        // The handle must be read out before the same rectangle is overwritten with the answer.
        std::copy_n(reinterpret_cast<const unsigned char*>(&rect), sizeof(handle),
                    reinterpret_cast<unsigned char*>(&handle));
        auto rows = VisibleRows(window);
        for (std::size_t index = 0; index < rows.size(); ++index) {
            // An item under a collapsed ancestor has no row, so the search ends with false and the
            // rectangle keeps its contents.
            if (rows[index].handle != handle) continue;
            rect = TextRect(rows[index], static_cast<int>(index));
            if (!textOnly) rect = {0, rect.top, ClientSize(window).x, rect.bottom};
            return true;
        }
        return false;
    }

    void Pressed(Window& window, POINT point) {
        HWND self = window.handle;
        SetFocus(self);
        // Taking the focus can run handlers that destroy the window. Negative y is turned away
        // because the division rounds towards zero: -5 / 16 is 0 and would hit the first row.
        if (Lookup(self) == nullptr || point.y < 0) return;
        auto rows = VisibleRows(window);
        auto index = static_cast<std::size_t>(point.y / RowHeight);
        if (index >= rows.size()) return;
        const Row row = rows[index];
        RECT text = TextRect(row, static_cast<int>(index));
        // At level 1 the text starts at 21, so the button covers x from 2 to 20.
        bool onButton = (window.style & TVS_HASBUTTONS) != 0 && point.x < text.left &&
                        point.x >= text.left - Indent;
        if (onButton) {
            Expand(window, row.handle, TVE_TOGGLE);
        } else if (point.x >= text.left || (window.style & TVS_FULLROWSELECT) != 0) {
            Select(window, row.handle, TVC_BYMOUSE);
        }
    }

    std::map<HTREEITEM, Item> items_;
    std::vector<HTREEITEM> roots_;
    // Null when nothing is selected; otherwise the item that carries TVIS_SELECTED, so the two
    // must change together.
    HTREEITEM selected_{};
    bool unicode_ = true;
};

}  // namespace

namespace win32standin {

std::unique_ptr<WindowBehaviour> MakeTreeView() { return std::make_unique<TreeView>(); }

}  // namespace win32standin
