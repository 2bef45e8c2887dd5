/*
 * Implements the owning collection on one array of pointers, where slots below the count are live
 * and may hold null. Adding goes through Reserve, which calls Grow when the array is full, and
 * removal goes through Dispose or an equivalent test. An item's address decides how it ends:
 * inside the subclass's registered storage it is destroyed in place, elsewhere it is deleted. The
 * array itself may be lent by the subclass, and a flag keeps it from being freed here.
 */
#include "core/base.h"

#include <cstring>

// Compares the text of the names, so a subclass that does not override ClassName counts as its
// base.
bool __FCBase::IsSameClass(const __FCBase* other) const {
    return other != nullptr && std::strcmp(ClassName(), other->ClassName()) == 0;
}

void __FCBase::SaveToXML(tinyxml2::XMLElement*) {}

bool __FCBase::LoadFromXML(tinyxml2::XMLElement*) { return false; }

__FCCollection::~__FCCollection() {
    ClearAll();
    if (!itemsLent_) delete[] items_;
}

void __FCCollection::SetItemStorage(const void* begin, std::size_t size) {
    storageBegin_ = reinterpret_cast<std::uintptr_t>(begin);
    storageEnd_ = storageBegin_ + size;
}

// Nothing reads a slot past the count, so the lent slots are not cleared first.
void __FCCollection::LendItemArray(__FCBase** items, int capacity) {
    // Once an array exists the offer is ignored, since replacing it would lose the items it holds.
    if (items_ != nullptr) return;
    items_ = items;
    itemsLent_ = true;
    capacity_ = capacity;
}

// Addresses compared as numbers: the item may lie anywhere.
bool __FCCollection::InItemStorage(const __FCBase* item) const {
    auto at = reinterpret_cast<std::uintptr_t>(item);
    return at >= storageBegin_ && at < storageEnd_;
}

// The destructor is virtual, so the in-place call also runs the subclass's part; delete would hand
// the heap an address inside a larger block.
void __FCCollection::Dispose(__FCBase* item) {
    if (item != nullptr && InItemStorage(item)) {
        item->~__FCBase();
    } else {
        delete item;
    }
}

// The item at which the handler stops the walk is not counted.
int __FCCollection::ForEach(FCIteratorHandler* handler) {
    int processed = 0;
    for (int index = 0; index < count_; ++index) {
        if (items_[index] == nullptr) continue;
        if (!handler->Iterate(items_[index])) break;
        ++processed;
    }
    return processed;
}

__FCBase* __FCCollection::FindFirst(FCIteratorHandler* handler) {
    for (int index = 0; index < count_; ++index) {
        if (items_[index] != nullptr && handler->IsMatch(items_[index])) return items_[index];
    }
    return nullptr;
}

int __FCCollection::ForEachIndex(FCIteratorHandler* handler) {
    int processed = 0;
    for (int index = 0; index < count_; ++index) {
        if (items_[index] == nullptr) continue;
        if (!handler->IterateIndex(items_[index], index)) break;
        ++processed;
    }
    return processed;
}

void __FCCollection::Grow(int additional) {
    // Rounds up to the next multiple of ten above the need: 10 items and 1 more give 21 / 10 * 10
    // = 20.
    int capacity = (count_ + additional + 10) / 10 * 10;
    auto** items = new __FCBase*[capacity]();
    for (int index = 0; index < count_; ++index) items[index] = items_[index];
    if (!itemsLent_) delete[] items_;
    items_ = items;
    itemsLent_ = false;
    capacity_ = capacity;
}

void __FCCollection::InsertItemAt(__FCBase* item, int index) {
    if (index < 0) index = 0;
    if (index >= count_) {
        Add(item);
        return;
    }
    Reserve(1);
    // Moves from the end down, so that no pointer is overwritten before it is copied.
    for (int at = count_; at > index; --at) items_[at] = items_[at - 1];
    items_[index] = item;
    ++count_;
}

bool __FCCollection::ClearItemAt(int index) {
    if (index < 0 || index >= count_) return false;
    Dispose(items_[index]);
    for (int at = index; at + 1 < count_; ++at) items_[at] = items_[at + 1];
    items_[--count_] = nullptr;
    return true;
}

// Positions past the end of `marked` are kept. With A B C D and marks on 1 and 3, A and C move to
// slots 0 and 1.
void __FCCollection::ClearItemsMarked(const std::vector<bool>& marked) {
    int kept = 0;
    for (int index = 0; index < count_; ++index) {
        if (static_cast<std::size_t>(index) < marked.size() &&
            marked[static_cast<std::size_t>(index)]) {
            Dispose(items_[index]);
        } else {
            items_[kept++] = items_[index];
        }
    }
    for (int index = kept; index < count_; ++index) items_[index] = nullptr;
    count_ = kept;
}

void __FCCollection::ClearAll() {
    for (int index = 0; index < count_; ++index) {
        Dispose(items_[index]);
        items_[index] = nullptr;
    }
    count_ = 0;
}

void __FCCollection::ClearAllLeavingStoredItems() {
    for (int index = 0; index < count_; ++index) {
        if (!InItemStorage(items_[index])) delete items_[index];
    }
    count_ = 0;
}

// Items built in the other's own storage die with it, so they cannot change owner.
int __FCCollection::TransferFrom(__FCCollection* other) {
    if (other == nullptr || other == this || other->HoldsItemsInOwnStorage()) return 0;
    int moved = other->count_;
    Reserve(moved);
    for (int index = 0; index < moved; ++index) {
        items_[count_++] = other->items_[index];
        other->items_[index] = nullptr;
    }
    // With its count at zero, the other collection's destructor no longer deletes the moved items.
    other->count_ = 0;
    return moved;
}

// The first match wins among duplicates, and the collection still owns it.
FCNumber* FCNumbers::FindNumber(std::int32_t value) const {
    for (int index = 0; index < GetCount(); ++index) {
        FCNumber* number = GetItemAt(index);
        if (number != nullptr && number->GetInt() == value) return number;
    }
    return nullptr;
}
