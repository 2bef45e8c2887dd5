// The root of every framework class, the iteration protocol and the owning collection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class __FCBase {
public:
    virtual const char* ClassName() const { return "__FCBase"; }
    virtual ~__FCBase() = default;
    virtual bool IsSameClass(const __FCBase* other) const;
    virtual void SaveToXML(tinyxml2::XMLElement* element);
    virtual bool LoadFromXML(tinyxml2::XMLElement* element);
};

class FCIteratorHandler;

class __FCIteratorBase : public __FCBase {
public:
    const char* ClassName() const override { return "__FCIteratorBase"; }
    // The number of items for which the handler's Iterate returned true.
    virtual int ForEach(FCIteratorHandler* handler) = 0;
    virtual __FCBase* FindFirst(FCIteratorHandler* handler) = 0;
    virtual int ForEachIndex(FCIteratorHandler* handler) = 0;
};

// The callback object of collection walks and browsers; a subclass overrides what it needs.
class FCIteratorHandler : public __FCBase {
public:
    const char* ClassName() const override { return "FCIteratorHandler"; }
    virtual bool Iterate(__FCBase* item) = 0;
    virtual bool IterateSecondPass(__FCBase*) { return false; }
    virtual bool IterateIndex(__FCBase*, int) { return true; }
    virtual bool IsMatch(__FCBase*) { return false; }
    virtual bool StartUnit() { return true; }
    virtual bool UnitHasItems() { return true; }
    virtual void EndUnit() {}
    virtual void EndUnitWithItems() {}

    // Asks the note-entry browser to save a cell after the handler processed it.
    void SetSaveAfterProcessing(bool save) { saveAfterProcessing_ = save; }
    bool GetSaveAfterProcessing() const { return saveAfterProcessing_; }

private:
    bool saveAfterProcessing_ = false;
};

// An owning array of framework objects: the collection deletes its items. A subclass that makes
// many small items may build them in storage of its own; those the collection destroys in place.
class __FCCollection : public __FCIteratorBase {
public:
    __FCCollection() = default;
    __FCCollection(const __FCCollection&) = delete;
    __FCCollection& operator=(const __FCCollection&) = delete;
    ~__FCCollection() override;

    const char* ClassName() const override { return "__FCCollection"; }
    int ForEach(FCIteratorHandler* handler) override;
    __FCBase* FindFirst(FCIteratorHandler* handler) override;
    int ForEachIndex(FCIteratorHandler* handler) override;

    int GetCount() const { return count_; }
    __FCBase* GetItemAt(int index) const {
        if (index < 0 || index >= count_) return nullptr;
        return items_[index];
    }
    void Add(__FCBase* item) {
        Reserve(1);
        items_[count_++] = item;
    }
    void InsertItemAt(__FCBase* item, int index);
    bool ClearItemAt(int index);
    void ClearAll();
    int TransferFrom(__FCCollection* other);

protected:
    // Room for `additional` more items under the growth rule; a subclass that knows how many it
    // will add asks once, so that a long list is not copied once per ten items.
    void Reserve(int additional) {
        if (count_ + additional > capacity_) Grow(additional);
    }
    // Items built in [begin, begin + size) are destroyed, not deleted. A subclass clears its
    // items in its destructor, while the storage still lives; TransferFrom takes none from it.
    void SetItemStorage(const void* begin, std::size_t size);
    // Before the first item: an item array of the subclass's, used until it outgrows it, so that
    // a small collection costs no array of its own. The capacity follows the growth rule.
    void LendItemArray(__FCBase** items, int capacity);
    // Deletes the items at the positions marked and closes the gaps, in one pass.
    void ClearItemsMarked(const std::vector<bool>& marked);
    // As ClearAll, for a subclass whose stored items hold nothing to free: those are left to
    // their storage instead of destroyed one by one, which would read each of them once more.
    void ClearAllLeavingStoredItems();
    // Whether items live in storage that dies with the collection, so that none can change owner.
    virtual bool HoldsItemsInOwnStorage() const { return storageBegin_ != storageEnd_; }

private:
    void Grow(int additional);
    bool InItemStorage(const __FCBase* item) const;
    void Dispose(__FCBase* item);

    int count_ = 0;
    int capacity_ = 0;
    __FCBase** items_ = nullptr;
    std::uintptr_t storageBegin_ = 0;
    std::uintptr_t storageEnd_ = 0;
    // Last, so that a subclass's small fields fill the padding behind it.
    bool itemsLent_ = false;
};

// A boxed signed 32-bit value.
class FCNumber : public __FCBase {
public:
    explicit FCNumber(std::int32_t value) : value_(value) {}
    const char* ClassName() const override { return "FCNumber"; }
    std::int32_t GetInt() const { return value_; }
    void SetInt(std::int32_t value) { value_ = value; }

private:
    std::int32_t value_;
};

class FCNumbers : public __FCCollection {
public:
    FCNumber* GetItemAt(int index) const {
        return static_cast<FCNumber*>(__FCCollection::GetItemAt(index));
    }
    FCNumber* FindNumber(std::int32_t value) const;
};
