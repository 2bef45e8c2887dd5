/*
 * Exercises the owning pointer collection, the handlers that walk and search it, number lookup by
 * value and class-name reporting. Items write their id into a vector when destroyed, so a test can
 * tell what a collection deleted, in which order and at what moment. The fixture makes such items,
 * adds them to a collection and reads the contents back as a list of ids. A second collection type
 * keeps some items inside its own memory, to check destruction and transfer where items must not
 * be freed individually.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/strings.h"

namespace {

// An item that reports its own deletion, so that tests see what a collection deletes and when.
class TrackedItem : public __FCBase {
public:
    // The log is held by reference and written from the destructor, so it must outlive the item.
    TrackedItem(int id, std::vector<int>& deleted) : id_(id), deleted_(deleted) {}
    ~TrackedItem() override { deleted_.push_back(id_); }
    int Id() const { return id_; }

private:
    int id_;
    std::vector<int>& deleted_;
};

class CollectionTest : public ::testing::Test {
protected:
    // The raw pointer has no owner until a collection takes it; from then on the collection's
    // deletion is what the tests observe.
    TrackedItem* Item(int id) { return new TrackedItem(id, deleted); }

    void Fill(__FCCollection& target, std::initializer_list<int> ids) {
        for (int id : ids) target.Add(Item(id));
    }

    // The ids in order; a null item shows as 0.
    static std::vector<int> Ids(const __FCCollection& source) {
        std::vector<int> ids;
        for (int index = 0; index < source.GetCount(); ++index) {
            // The cast is unchecked, so the source may hold only tracked items and nulls. Ids in
            // these tests start at 1, which keeps 0 free to mark a null.
            auto* item = static_cast<TrackedItem*>(source.GetItemAt(index));
            ids.push_back(item == nullptr ? 0 : item->Id());
        }
        return ids;
    }

    // Declared before the collection because members are destroyed in reverse order: items still
    // held at teardown log into a vector that is alive.
    std::vector<int> deleted;
    __FCCollection collection;
};

// Iterate answers from a function, and the handler remembers what it saw.
class RecordingHandler : public FCIteratorHandler {
public:
    explicit RecordingHandler(std::function<bool(TrackedItem*)> answer) : answer_(answer) {}
    bool Iterate(__FCBase* item) override {
        auto* tracked = static_cast<TrackedItem*>(item);
        // There is no null check here, so the tests with null items depend on the walk skipping
        // them.
        seen.push_back(tracked->Id());
        return answer_(tracked);
    }
    bool IterateIndex(__FCBase* item, int index) override {
        seenIndexes.push_back(index);
        // Going through Iterate fills both vectors in step and applies the same stop rule to
        // indexed and plain walks.
        return Iterate(item);
    }
    bool IsMatch(__FCBase* item) override { return answer_(static_cast<TrackedItem*>(item)); }

    std::vector<int> seen;
    std::vector<int> seenIndexes;

private:
    std::function<bool(TrackedItem*)> answer_;
};

// Overrides Iterate alone, so tests using it pin down what the base class answers for ClassName,
// IterateIndex and IsMatch.
class DefaultHandler : public FCIteratorHandler {
public:
    bool Iterate(__FCBase*) override { return true; }
};

TEST(ClassNameTest, EachClassReportsItsOwnNameAndNumbersReportTheCollection) {
    __FCBase base;
    FCString text;
    FCStrings texts;
    FCNumber number(3);
    FCNumbers numbers;
    __FCCollection collection;
    DefaultHandler handler;
    const std::vector<std::pair<const __FCBase*, std::string>> cases = {
        {&base, "__FCBase"},
        {&text, "FCString"},
        {&texts, "FCStrings"},
        {&number, "FCNumber"},
        {&numbers, "__FCCollection"},
        {&collection, "__FCCollection"},
        {&handler, "FCIteratorHandler"},
    };
    // The expected name is a std::string, so the characters are compared and not the pointers.
    for (const auto& [object, name] : cases) EXPECT_EQ(object->ClassName(), name);
}

TEST(ClassNameTest, SameClassComparesNamesSoNumbersMatchThePlainCollection) {
    FCNumbers numbers;
    __FCCollection collection;
    FCStrings texts;
    FCString text;
    EXPECT_TRUE(numbers.IsSameClass(&collection));
    EXPECT_FALSE(texts.IsSameClass(&collection));
    EXPECT_FALSE(text.IsSameClass(&texts));
    EXPECT_FALSE(text.IsSameClass(nullptr));
}

TEST_F(CollectionTest, KeepsOrderAcrossGrowthBoundaries) {
    std::vector<int> expected;
    // Twenty-five additions force the pointer array to grow while it is in use; growth must
    // neither reorder nor delete items.
    for (int id = 1; id <= 25; ++id) {
        collection.Add(Item(id));
        expected.push_back(id);
    }
    EXPECT_EQ(Ids(collection), expected);
    EXPECT_TRUE(deleted.empty());
}

TEST_F(CollectionTest, GetItemAtOutsideTheItemsGivesNull) {
    Fill(collection, {1, 2});
    EXPECT_EQ(collection.GetItemAt(-1), nullptr);
    EXPECT_EQ(collection.GetItemAt(2), nullptr);
    EXPECT_NE(collection.GetItemAt(1), nullptr);
}

TEST_F(CollectionTest, InsertItemAtPlacesBeforeTheIndexOrAppends) {
    struct Case {
        int index;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {0, {9, 1, 2, 3}},
        {1, {1, 9, 2, 3}},
        {3, {1, 2, 3, 9}},
        {7, {1, 2, 3, 9}},
    };
    // With three items, index 3 equals the count and index 7 lies beyond it; both append, and no
    // gap is left.
    for (const auto& [index, expected] : cases) {
        __FCCollection target;
        Fill(target, {1, 2, 3});
        target.InsertItemAt(Item(9), index);
        EXPECT_EQ(Ids(target), expected) << "index " << index;
    }
}

TEST_F(CollectionTest, InsertAtTheFrontOfAFullArrayGrowsFirst) {
    // Ten items fill the array, so room for an eleventh pointer is needed before the others can
    // shift up by one.
    for (int id = 1; id <= 10; ++id) collection.Add(Item(id));
    collection.InsertItemAt(Item(11), 0);
    EXPECT_EQ(Ids(collection), (std::vector<int>{11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(CollectionTest, ClearItemAtDeletesTheItemAndClosesTheGap) {
    Fill(collection, {1, 2, 3});
    EXPECT_TRUE(collection.ClearItemAt(1));
    EXPECT_EQ(Ids(collection), (std::vector<int>{1, 3}));
    // The log holds ids, not indexes: index 1 held id 2.
    EXPECT_EQ(deleted, std::vector<int>{2});
}

TEST_F(CollectionTest, ClearItemAtOutsideTheItemsChangesNothing) {
    Fill(collection, {1, 2, 3});
    EXPECT_FALSE(collection.ClearItemAt(3));
    EXPECT_FALSE(collection.ClearItemAt(-1));
    EXPECT_EQ(Ids(collection), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(deleted.empty());
}

TEST_F(CollectionTest, ClearAllDeletesEveryItemAndTheCollectionStaysUsable) {
    Fill(collection, {1, 2, 3});
    collection.ClearAll();
    EXPECT_EQ(collection.GetCount(), 0);
    EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
    Fill(collection, {4});
    EXPECT_EQ(Ids(collection), std::vector<int>{4});
}

TEST_F(CollectionTest, DestructionDeletesEveryItem) {
    {
        __FCCollection local;
        Fill(local, {1, 2});
    }
    EXPECT_EQ(deleted, (std::vector<int>{1, 2}));
}

TEST_F(CollectionTest, TransferFromMovesEveryItemInOrderWithoutDeleting) {
    Fill(collection, {1, 2});
    {
        __FCCollection source;
        for (int id = 3; id <= 14; ++id) source.Add(Item(id));
        EXPECT_EQ(collection.TransferFrom(&source), 12);
        EXPECT_EQ(source.GetCount(), 0);
        EXPECT_EQ(source.GetItemAt(0), nullptr);
    }
    // Checked after the source is gone: pointers left behind in it would have been deleted by its
    // destructor and logged here.
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(Ids(collection), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST_F(CollectionTest, TransferFromAnEmptyCollectionMovesNothing) {
    Fill(collection, {1});
    __FCCollection source;
    EXPECT_EQ(collection.TransferFrom(&source), 0);
    EXPECT_EQ(Ids(collection), std::vector<int>{1});
}

// Three items in storage of its own and an item array of its own for the first ten pointers.
class StoringCollection : public __FCCollection {
public:
    explicit StoringCollection(std::vector<int>& deleted) : deleted_(deleted) {
        LendItemArray(items_, 10);
        // The byte range covers all three slots and lets the base class tell items built in place,
        // which must be destroyed but not freed, from heap items.
        SetItemStorage(storage_, sizeof storage_);
    }
    // Clearing must happen here, since the storage and the lent array are gone by the time the
    // base destructor runs.
    ~StoringCollection() override { ClearAll(); }
    // The slot must be 0 to 2 and hold no live item, because placement new would build over it
    // without running its destructor.
    void AddStored(int slot, int id) { Add(new (storage_[slot]) TrackedItem(id, deleted_)); }

private:
    std::vector<int>& deleted_;
    __FCBase* items_[10];
    // Bytes alone carry no alignment guarantee for the item type, so it is requested explicitly.
    alignas(TrackedItem) std::byte storage_[3][sizeof(TrackedItem)];
};

// The sanitizers see any stored item that is deleted, and any item destroyed twice or never.
TEST_F(CollectionTest, ItemsInTheSubclassStorageAreDestroyedOnceBesideHeapItems) {
    {
        StoringCollection mixed(deleted);
        mixed.AddStored(0, 1);
        mixed.Add(Item(2));
        mixed.AddStored(1, 3);
        // Twelve items exceed the ten lent pointers, so the collection has to move to a larger
        // array with stored and heap items mixed.
        for (int id = 4; id <= 12; ++id) mixed.Add(Item(id));
        EXPECT_EQ(Ids(mixed), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        EXPECT_TRUE(mixed.ClearItemAt(0));
        // The gap has closed, so index 0 now holds id 2, a heap item, after the stored id 1.
        EXPECT_TRUE(mixed.ClearItemAt(0));
        EXPECT_EQ(deleted, (std::vector<int>{1, 2}));
        mixed.ClearAll();
        EXPECT_EQ(deleted.size(), 12u);
        // Slot 0 is free again after the clearing, so this also shows that storage can be reused.
        mixed.AddStored(0, 13);
        mixed.AddStored(2, 14);
        mixed.Add(Item(15));
    }
    EXPECT_EQ(std::vector<int>(deleted.begin() + 12, deleted.end()),
              (std::vector<int>{13, 14, 15}));
}

TEST_F(CollectionTest, TransferFromACollectionOfStoredItemsMovesNothing) {
    StoringCollection source(deleted);
    source.AddStored(0, 1);
    source.Add(Item(2));
    // A stored item cannot outlive its collection's memory, so the whole transfer is refused and
    // even the heap item stays.
    EXPECT_EQ(collection.TransferFrom(&source), 0);
    EXPECT_EQ(Ids(source), (std::vector<int>{1, 2}));
    EXPECT_EQ(collection.GetCount(), 0);
}

TEST_F(CollectionTest, ForEachCountsTrueAnswersAndStopsAtTheFirstFalse) {
    Fill(collection, {1, 2, 3, 4});
    struct Case {
        int stopAt;
        int expectedCount;
        std::vector<int> expectedSeen;
    };
    const std::vector<Case> cases = {
        {1, 0, {1}},
        {3, 2, {1, 2, 3}},
        {0, 4, {1, 2, 3, 4}},
    };
    // The item that answers false is seen but not counted: stopping at 3 sees three items and
    // counts 2. No item has id 0, so that case runs to the end.
    for (const auto& [stopAt, expectedCount, expectedSeen] : cases) {
        RecordingHandler handler([stopAt](TrackedItem* item) { return item->Id() != stopAt; });
        EXPECT_EQ(collection.ForEach(&handler), expectedCount) << "stop at " << stopAt;
        EXPECT_EQ(handler.seen, expectedSeen) << "stop at " << stopAt;
    }
}

TEST_F(CollectionTest, ForEachSkipsNullItemsWithoutCountingThem) {
    collection.Add(nullptr);
    Fill(collection, {1});
    collection.Add(nullptr);
    Fill(collection, {2});
    RecordingHandler handler([](TrackedItem*) { return true; });
    EXPECT_EQ(collection.ForEach(&handler), 2);
    EXPECT_EQ(handler.seen, (std::vector<int>{1, 2}));
}

// Items that the handler adds during the walk are walked too, even when the array moves.
TEST_F(CollectionTest, ForEachReachesItemsThatTheHandlerAdds) {
    Fill(collection, {1});
    RecordingHandler handler([this](TrackedItem* item) {
        // Each item adds its successor until id 15, so the walk must look up the count and the
        // array afresh at each step.
        if (item->Id() < 15) collection.Add(Item(item->Id() + 1));
        return true;
    });
    EXPECT_EQ(collection.ForEach(&handler), 15);
    EXPECT_EQ(handler.seen.size(), 15u);
    EXPECT_EQ(handler.seen.back(), 15);
}

TEST_F(CollectionTest, ForEachIndexPassesEachItemsPlaceInTheCollection) {
    Fill(collection, {1});
    collection.Add(nullptr);
    Fill(collection, {2, 3});
    RecordingHandler handler([](TrackedItem* item) { return item->Id() != 3; });
    EXPECT_EQ(collection.ForEachIndex(&handler), 2);
    // The null at index 1 is skipped but keeps its place, so ids 1, 2 and 3 arrive with 0, 2 and
    // 3.
    EXPECT_EQ(handler.seenIndexes, (std::vector<int>{0, 2, 3}));

    DefaultHandler defaults;
    EXPECT_EQ(collection.ForEachIndex(&defaults), 3);
}

TEST_F(CollectionTest, FindFirstGivesTheFirstMatchStillOwned) {
    collection.Add(nullptr);
    Fill(collection, {1, 2, 3, 4});
    RecordingHandler even([](TrackedItem* item) { return item->Id() % 2 == 0; });
    auto* found = static_cast<TrackedItem*>(collection.FindFirst(&even));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Id(), 2);
    // The count of five includes the null and shows that finding an item does not remove it.
    EXPECT_EQ(collection.GetCount(), 5);

    RecordingHandler none([](TrackedItem*) { return false; });
    EXPECT_EQ(collection.FindFirst(&none), nullptr);
    DefaultHandler defaults;
    EXPECT_EQ(collection.FindFirst(&defaults), nullptr);
}

TEST(NumbersTest, FindNumberGivesTheFirstEqualValue) {
    FCNumbers numbers;
    numbers.Add(nullptr);
    auto* firstSeven = new FCNumber(7);
    numbers.Add(new FCNumber(-3));
    numbers.Add(firstSeven);
    numbers.Add(new FCNumber(7));
    EXPECT_EQ(numbers.FindNumber(7), firstSeven);
    // The leading null takes index 0, which puts -3 at index 1.
    EXPECT_EQ(numbers.FindNumber(-3), numbers.GetItemAt(1));
    EXPECT_EQ(numbers.FindNumber(0), nullptr);
}

}  // namespace
