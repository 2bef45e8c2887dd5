/*
 * Keeps a report list view and a collection of row objects in step. Each item holds only its row's
 * address and a request for callback text, so the cells stay in the row until the list view asks
 * for them. Adding a row stores it in the collection, inserts the item, and then records the index
 * and shows the tick. Addresses that come back from the list view are looked up in the collection
 * before they are used as rows. The remembered window handle ties the collection to one list view;
 * adding a row under another handle empties the collection first.
 */
#include "ui/datalist.h"

#include <algorithm>

#include "shell/hostversion.h"

namespace {

constexpr WPARAM AtTheEnd = 1000;
// The list view lowers an insertion index beyond its item count to that count: with 3 items
// present, index 10000 puts the new one at index 3.
constexpr int AppendedItem = 10000;
constexpr UINT RowItemMask = LVIF_TEXT | LVIF_PARAM | LVIF_DI_SETITEM;
// The state image number sits in bits 12 to 15 of the item state: 0x2000 selects image 2, the
// ticked box, and 0x1000 image 1, the empty one.
constexpr UINT TickedState = 0x2000;
constexpr UINT UntickedState = 0x1000;

// One buffer for every UTF-16 cell text the list views ask for: the list view copies the text
// before it asks again.
constexpr std::size_t DisplayBufferUnits = 512;
WCHAR displayBuffer[DisplayBufferUnits];
char unknownText[] = "???";

template <typename Column>
Column ColumnRequest(std::int32_t width) {
    Column column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.iSubItem = 0;
    return column;
}

}  // namespace

void FCCtrlDataList::RowSelected(std::int32_t) {}

void FCCtrlDataList::RowDeselected(std::int32_t) {}

void FCCtrlDataList::DoubleClicked() {}

void FCCtrlDataList::RowCheckChanged(std::int32_t index, bool ticked) {
    if (FCDataListRow* row = RowAtListIndex(index)) row->SetTicked(ticked);
}

// Asks the list view for the item data alone and matches it against the collection. An index
// without an item gives null.
FCDataListRow* FCCtrlDataList::RowAtListIndex(std::int32_t index) {
    LVITEMW query{};
    query.mask = LVIF_PARAM;
    query.iItem = index;
    if (SendMessageW(GetItemWindow(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)) == FALSE) {
        return nullptr;
    }
    return FindRow(query.lParam);
}

int FCCtrlDataList::CollectionIndexOf(const FCDataListRow* row) const {
    // Compares addresses only and never reads through the given pointer, so it may be handed item
    // data that names no living row.
    for (int index = 0; index < rows_.GetCount(); ++index) {
        if (rows_.GetItemAt(index) == row) return index;
    }
    return -1;
}

FCDataListRow* FCCtrlDataList::FindRow(LPARAM itemData) const {
    int index = CollectionIndexOf(reinterpret_cast<const FCDataListRow*>(itemData));
    return index < 0 ? nullptr : GetRowAt(index);
}

bool FCCtrlDataList::AddColumn(FCString* title, std::int32_t width) {
    // Declared out here so that the text pointer taken from it stays valid until the message has
    // been sent.
    FCString empty;
    if (title == nullptr) title = &empty;
    LRESULT added;
    if (fx::HostIsAtLeast(fx::FirstUnicodeHost)) {
        auto column = ColumnRequest<LVCOLUMNW>(width);
        column.pszText = const_cast<LPWSTR>(title->GetUnicodeString());
        added = SendMessageW(GetItemWindow(), LVM_INSERTCOLUMNW, AtTheEnd,
                             reinterpret_cast<LPARAM>(&column));
    } else {
        auto column = ColumnRequest<LVCOLUMNA>(width);
        column.pszText = const_cast<LPSTR>(title->GetCString());
        added = SendMessageW(GetItemWindow(), LVM_INSERTCOLUMNA, AtTheEnd,
                             reinterpret_cast<LPARAM>(&column));
    }
    // The message returns the new column's index, so 0 is a success and only -1 a failure.
    return added != -1;
}

void FCCtrlDataList::ForgetRowsOfClosedList(HWND listView) {
    // Null counts as a handle like any other: rows added while there is no list view stay
    // together, and the first row added to a real one clears them.
    if (listView == rowsListView_) return;
    rows_.ClearAll();
    rowsListView_ = listView;
}

void FCCtrlDataList::ShowTicked(std::int32_t index, bool ticked) {
    LVITEMW state{};
    // The mask limits the change to the check box image; selection and focus keep their state.
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = ticked ? TickedState : UntickedState;
    SendMessageW(GetItemWindow(), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&state));
}

// The row joins the collection before the list view holds it, so that every notification
// naming it already finds it. A row that belongs to a list already is refused: owning it twice
// would delete it twice.
std::int32_t FCCtrlDataList::AddRow(FCDataListRow* row) {
    if (row == nullptr || row->GetList() != nullptr) return -1;
    HWND listView = GetItemWindow();
    ForgetRowsOfClosedList(listView);
    rows_.Add(row);
    row->SetList(this);

    std::int32_t index = -1;
    if (listView != nullptr) {
        LVITEMW item{};
        item.mask = RowItemMask;
        item.iItem = AppendedItem;
        item.pszText = LPSTR_TEXTCALLBACKW;
        item.lParam = reinterpret_cast<LPARAM>(row);
        index = static_cast<std::int32_t>(
            SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    // Without a list view, or when the insertion fails, the row stays in the collection with index
    // -1.
    row->SetListIndex(index);
    if (index >= 0) ShowTicked(index, row->GetTicked());
    return index;
}

// The rows after the first move up one place in the list view, and so do their indices.
bool FCCtrlDataList::RemoveFirstRow() {
    LVITEMW query{};
    query.mask = LVIF_PARAM;
    query.iItem = 0;
    HWND listView = GetItemWindow();
    // The item data must be read before the deletion, since it goes with the item. If the read
    // fails it stays 0, which matches no row.
    SendMessageW(listView, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    if (SendMessageW(listView, LVM_DELETEITEM, 0, 0) == FALSE) return false;
    int removed = CollectionIndexOf(reinterpret_cast<const FCDataListRow*>(query.lParam));
    if (removed >= 0) rows_.ClearItemAt(removed);
    for (int index = 0; index < rows_.GetCount(); ++index) {
        FCDataListRow* row = GetRowAt(index);
        // Remaining rows with indices 1 and 2 become 0 and 1; a row that is not shown keeps its
        // -1.
        if (row->GetListIndex() > 0) row->SetListIndex(row->GetListIndex() - 1);
    }
    return true;
}

void FCCtrlDataList::DeleteRows() {
    rows_.ClearAll();
    rowsListView_ = nullptr;
}

// Stops at an item the list view refuses to delete instead of asking forever.
void FCCtrlDataList::RemoveAllRows() {
    // Counts the list view's items, not the collection, so rows that are not shown stay in the
    // collection.
    while (GetRowCount() >= 1) {
        if (!RemoveFirstRow()) return;
    }
}

std::int32_t FCCtrlDataList::GetRowCount() {
    return static_cast<std::int32_t>(SendMessageW(GetItemWindow(), LVM_GETITEMCOUNT, 0, 0));
}

FCString* FCCtrlDataList::CellOf(const FCCtrlDataList* list, LPARAM itemData, int column) {
    FCDataListRow* row = list != nullptr ? list->FindRow(itemData) : nullptr;
    return row != nullptr ? row->GetItemAt(column) : nullptr;
}

void FCCtrlDataList::SupplyDisplayText(const FCCtrlDataList* list, NMLVDISPINFOW& request) {
    std::size_t length = 0;
    if (const FCString* cell = CellOf(list, request.item.lParam, request.item.iSubItem)) {
        // Keeps one unit for the closing zero: a cell of 600 units is cut to its first 511.
        // Without a cell the length stays 0 and the text is empty.
        length = std::min<std::size_t>(cell->GetLength(), DisplayBufferUnits - 1);
        std::copy_n(cell->GetUnicodeString(), length, displayBuffer);
    }
    displayBuffer[length] = 0;
    request.item.pszText = displayBuffer;
}

void FCCtrlDataList::SupplyDisplayText(const FCCtrlDataList* list, NMLVDISPINFOA& request) {
    FCString* cell = CellOf(list, request.item.lParam, request.item.iSubItem);
    request.item.pszText = cell != nullptr ? const_cast<LPSTR>(cell->GetCString()) : unknownText;
}
