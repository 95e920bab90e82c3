#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/DeferredIDSet.h"
#include "Runtime/Utilities/DenseIntMap.h"
#include "Runtime/Utilities/DynamicBitSet.h"
#include "Runtime/Utilities/InlineVector.h"
#include "Runtime/Utilities/IntHashMap.h"
#include "Runtime/Utilities/IntrusiveList.h"
#include "Runtime/Utilities/PagedIntMap.h"
#include "Runtime/Utilities/ReusedSnapshot.h"
#include "Runtime/Utilities/SortedVectorSet.h"
#include "Runtime/Utilities/VectorUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <vector>

namespace
{
struct Item
{
    explicit Item(int v)
        : value(v)
        , node(this)
    {
    }
    int value;
    ListNode<Item> node;
};

std::vector<int> Values(const IntrusiveList<Item>& list)
{
    std::vector<int> values;
    list.ForEach([&](Item& item) { values.push_back(item.value); });
    return values;
}

TEST(IntrusiveList, PushBackMovesANodeAndRemovalIsHarmless)
{
    Item a(1), b(2), c(3);
    IntrusiveList<Item> list;
    list.PushBack(a.node);
    list.PushBack(b.node);
    list.PushBack(c.node);
    list.PushBack(a.node); // already in the list: moves to the end
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 1}));

    list.InsertBefore(b.node, c.node);
    EXPECT_EQ(Values(list), (std::vector<int>{3, 2, 1}));
    list.InsertBefore(c.node, c.node);
    EXPECT_EQ(Values(list), (std::vector<int>{3, 2, 1}));

    IntrusiveList<Item> other;
    other.PushBack(b.node); // one call moves between lists
    EXPECT_EQ(Values(list), (std::vector<int>{3, 1}));
    EXPECT_EQ(Values(other), (std::vector<int>{2}));

    b.node.RemoveFromList();
    b.node.RemoveFromList();
    EXPECT_TRUE(other.IsEmpty());

    list.Clear();
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_FALSE(c.node.IsInList());
    EXPECT_TRUE(list.IsEmpty());
}

TEST(IntrusiveList, DestroyedOwnerLeavesTheList)
{
    IntrusiveList<Item> list;
    Item kept(1);
    list.PushBack(kept.node);
    {
        Item temporary(2);
        list.PushBack(temporary.node);
    }
    EXPECT_EQ(Values(list), (std::vector<int>{1}));
}

std::vector<int32_t> MemberIDs(const DeferredIDSet<int*>& set)
{
    std::vector<int32_t> ids;
    for (const DeferredIDSet<int*>::Member& member : set.GetMembers())
        ids.push_back(member.id);
    return ids;
}

TEST(DeferredIDSet, ChangesWaitForApplyAndApplyInOrder)
{
    DeferredIDSet<int*> set;
    set.Add(4);
    set.Add(-2);
    EXPECT_FALSE(set.Contains(4));
    set.ApplyPending();
    EXPECT_EQ(MemberIDs(set), (std::vector<int32_t>{-2, 4}));

    set.Remove(4);
    set.Add(4);
    set.Remove(8);
    set.Add(-6);
    set.ApplyPending();
    EXPECT_EQ(MemberIDs(set), (std::vector<int32_t>{-6, -2, 4}));
    EXPECT_FALSE(set.HasPending());
}

TEST(DeferredIDSet, TheLastChangeOfAnIDDecidesAndStayingMembersKeepTheirSlot)
{
    int one = 1, three = 3;
    DeferredIDSet<int*> set;
    for (int32_t id : {1, 3, 5})
        set.Add(id);
    set.ApplyPending();
    set.GetMembers()[0].slot = &one;
    set.GetMembers()[1].slot = &three;

    const struct
    {
        bool add;
        int32_t id;
    } changes[] = {{false, 3}, {true, 3},  {true, 2}, {false, 2}, {false, 5},
                   {true, 7},  {false, 7}, {true, 7}, {true, 0},  {false, 9}};
    for (const auto& change : changes)
        change.add ? set.Add(change.id) : set.Remove(change.id);
    set.ApplyPending();
    EXPECT_EQ(MemberIDs(set), (std::vector<int32_t>{0, 1, 3, 7}));
    const std::vector<int*> slots = {set.GetMembers()[0].slot, set.GetMembers()[1].slot, set.GetMembers()[2].slot,
                                     set.GetMembers()[3].slot};
    EXPECT_EQ(slots, (std::vector<int*>{nullptr, &one, &three, nullptr}));

    set.ClearSlot(3);
    set.ClearSlot(4);
    EXPECT_EQ(set.GetMembers()[2].slot, nullptr);
    EXPECT_EQ(set.GetMembers()[1].slot, &one);
}

// Each sequence of edits, applied to an inline vector and to a std::vector,
// leaves both with the same elements; the edits cross from the inline
// elements to a block and back through every operation.
TEST(InlineVector, EditsMatchAStdVector)
{
    using Small = InlineVector<std::pair<int, int64_t>, 1>;
    using Model = std::vector<std::pair<int, int64_t>>;
    const auto check = [](const char* name, auto edit)
    {
        SCOPED_TRACE(name);
        Small small;
        Model model;
        edit(small);
        edit(model);
        ASSERT_EQ(small.size(), model.size());
        EXPECT_TRUE(std::equal(small.begin(), small.end(), model.begin()));
    };
    check("one element stays inline", [](auto& v) { v.push_back({1, 10}); });
    check("growing past the inline element",
          [](auto& v)
          {
              for (int i = 0; i < 9; ++i)
                  v.push_back({i, i * 10});
          });
    // The element pushed is one of those that move when the vector grows.
    check("pushing its own element while growing",
          [](auto& v)
          {
              v.push_back({1, 10});
              v.push_back(v[0]);
              v.push_back(v.back());
              v.push_back(v.front());
          });
    check("insert at the front, middle and end",
          [](auto& v)
          {
              v.insert(v.begin(), {1, 1});
              v.insert(v.begin(), {2, 2});
              v.insert(v.begin() + 1, {3, 3});
              v.insert(v.end(), {4, 4});
          });
    check("erase single, range and all",
          [](auto& v)
          {
              for (int i = 0; i < 6; ++i)
                  v.push_back({i, i});
              v.erase(v.begin());
              v.erase(v.begin() + 1, v.begin() + 3);
              v.erase(v.end() - 1);
              v.erase(v.begin(), v.begin());
          });
    check("erase_if keeps the order of the rest",
          [](auto& v)
          {
              for (int i = 0; i < 7; ++i)
                  v.push_back({i, i});
              erase_if(v, [](const std::pair<int, int64_t>& e) { return e.first % 3 == 0; });
          });
    check("resize grows value-initialised and shrinks",
          [](auto& v)
          {
              v.push_back({5, 5});
              v.resize(4);
              v[3] = {7, 7};
              v.resize(2);
              v.resize(3);
          });
    check("clear, pop_back and refill",
          [](auto& v)
          {
              for (int i = 0; i < 3; ++i)
                  v.push_back({i, i});
              v.pop_back();
              v.clear();
              v.push_back({9, 9});
          });
}

TEST(InlineVector, CopiesAndMovesInlineAndBlockElements)
{
    using Small = InlineVector<int64_t, 2>;
    const auto elements = [](const Small& v) { return std::vector<int64_t>(v.begin(), v.end()); };
    for (const std::vector<int64_t>& values : {std::vector<int64_t>{}, {1}, {1, 2}, {1, 2, 3, 4, 5}})
    {
        SCOPED_TRACE(values.size());
        Small source;
        for (int64_t value : values)
            source.push_back(value);
        Small copy(source);
        EXPECT_EQ(elements(copy), values);
        Small assigned{9, 9, 9};
        assigned = source;
        EXPECT_EQ(elements(assigned), values);
        Small moved(std::move(copy));
        EXPECT_EQ(elements(moved), values);
        EXPECT_TRUE(copy.empty() && copy.IsInline());
        Small moveAssigned{7, 7, 7, 7};
        moveAssigned = std::move(moved);
        EXPECT_EQ(elements(moveAssigned), values);
        EXPECT_TRUE(moved.empty() && moved.IsInline());
        // The source is unchanged and independent of its copies.
        moveAssigned.push_back(6);
        EXPECT_EQ(elements(source), values);
    }
}

// A stored list is read by one resize from empty: exactly its elements are
// allocated, and a list that fits inline takes no block.
TEST(InlineVector, ResizeFromEmptyTakesExactlyTheStoredCount)
{
    InlineVector<int32_t, 1> links;
    links.resize(1);
    EXPECT_TRUE(links.IsInline());
    links.clear();
    links.resize(49);
    EXPECT_EQ(links.capacity(), 49u);
    static_assert(sizeof(InlineVector<int64_t, 1>) == 16 && sizeof(InlineVector<std::pair<int32_t, int64_t>, 1>) == 24);
}

// A walk keeps its copy however the walks inside it fill theirs, and a later
// walk starts empty in the buffer the first one grew.
TEST(ReusedSnapshot, AWalkInsideAnotherCopiesIntoItsOwnListAndLaterWalksReuseTheBuffer)
{
    ReusedSnapshot<int> snapshot;
    {
        ReusedSnapshot<int>::Walk outer(snapshot);
        outer.Items() = {1, 2, 3};
        {
            ReusedSnapshot<int>::Walk inner(snapshot);
            EXPECT_TRUE(inner.Items().empty());
            inner.Items() = {7, 8, 9, 10};
        }
        EXPECT_EQ(outer.Items(), (std::vector<int>{1, 2, 3}));
    }
    ReusedSnapshot<int>::Walk later(snapshot);
    EXPECT_TRUE(later.Items().empty());
    EXPECT_GE(later.Items().capacity(), 3u) << "the outer walk's buffer, kept";
}

TEST(SortedVectorSet, InsertReportsPositionAndWhetherInserted)
{
    SortedVectorSet<int> set;
    for (int v : {9, 1, 5})
        set.Insert(v);
    EXPECT_EQ(set.Insert(5), (std::pair<size_t, bool>{1, false}));
    EXPECT_EQ(set.Insert(7), (std::pair<size_t, bool>{2, true}));
    EXPECT_EQ(set.GetValues(), (std::vector<int>{1, 5, 7, 9}));
}

TEST(VectorUtility, ResizeTrimmedLeavesExactCapacity)
{
    std::vector<int> values = {1, 2, 3};
    values.reserve(10);
    ResizeTrimmed(values, 5);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 0, 0}));
    EXPECT_EQ(values.capacity(), 5u);
    ResizeTrimmed(values, 2);
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    EXPECT_EQ(values.capacity(), 2u);
    ResizeTrimmed(values, 0);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(values.capacity(), 0u);
}

TEST(VectorUtility, SortIntegersMatchesStdSort)
{
    // Ids of a load shuffled (the span the bits take), with the run-time ids
    // below zero, a repeat (which the bits would drop), a wide span, the
    // int32 extremes and a list too short for bits.
    const auto shuffled = [](std::vector<int32_t> values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            std::swap(values[i], values[(i * 7919 + 13) % values.size()]);
        return values;
    };
    const auto evenRun = [](int32_t first, int32_t count)
    {
        std::vector<int32_t> values;
        for (int32_t i = 0; i < count; ++i)
            values.push_back(first + 2 * i);
        return values;
    };
    std::vector<int32_t> withRepeat = evenRun(2, 500);
    withRepeat[100] = withRepeat[300];
    std::vector<int32_t> wide = evenRun(2, 500);
    wide.push_back(1 << 30);
    std::vector<int32_t> extremes = evenRun(-400, 500);
    extremes.push_back(INT32_MIN);
    extremes.push_back(INT32_MAX);
    const std::pair<const char*, std::vector<int32_t>> cases[] = {
        {"empty", {}},
        {"short", {5, -3, 9, 0}},
        {"ids of a load", shuffled(evenRun(2, 5000))},
        {"around zero", shuffled(evenRun(-2000, 2000))},
        {"a repeat", shuffled(withRepeat)},
        {"wide span", shuffled(wide)},
        {"extremes", shuffled(extremes)},
    };
    for (const auto& [name, values] : cases)
    {
        std::vector<int32_t> sorted = values;
        SortIntegers(sorted);
        std::vector<int32_t> expected = values;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected) << name;
    }
}

TEST(DynamicBitSet, ResizeFillsNewBitsAndClearsBitsPastTheEnd)
{
    DynamicBitSet bits;
    bits.Init(40);
    EXPECT_EQ(bits.GetWordCount(), 2u);
    bits.Set(3);
    bits.Set(39);
    bits.Resize(70, true);
    EXPECT_TRUE(bits.Test(3));
    EXPECT_FALSE(bits.Test(4));
    EXPECT_TRUE(bits.Test(39));
    for (size_t bit = 40; bit < 70; ++bit)
        EXPECT_TRUE(bits.Test(bit)) << bit;
    EXPECT_EQ(bits.GetWords()[2], (1u << 6) - 1u);

    bits.Resize(35, false);
    EXPECT_EQ(bits.GetWordCount(), 2u);
    EXPECT_EQ(bits.GetWords()[1], 0u); // bit 39 and the filled bits lie past the end
    bits.Resize(0, true);
    EXPECT_EQ(bits.GetWordCount(), 0u);
    EXPECT_EQ(bits.GetBitCount(), 0u);
}

TEST(BitUtility, HighestBit)
{
    const std::pair<uint32_t, int> cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {0x8000, 15}, {0xFFFFFFFFu, 31}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(HighestBit(value), expected) << value;
}
// The map holds exactly what a std::map given the same operations holds.
template <class Map> void ExpectSameContents(const Map& map, const std::map<int32_t, int64_t>& expected)
{
    ASSERT_EQ(map.Size(), expected.size());
    std::map<int32_t, int64_t> visited;
    map.ForEach([&visited](int32_t key, int64_t value) { EXPECT_TRUE(visited.emplace(key, value).second) << key; });
    EXPECT_EQ(visited, expected);
    for (const auto& [key, value] : expected)
    {
        const int64_t* found = map.Find(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(*found, value) << key;
    }
}

// Runs of neighbours share blocks, pages or an array, strides land on the
// same slot of every block or take a page each (or stay out of the array),
// and the extremes test the key's sign and width.
template <class Map> void ExpectSameAsAnOrderedMapOverKeyPatterns()
{
    struct Pattern
    {
        const char* name;
        int32_t (*key)(int32_t i);
    };
    const Pattern patterns[] = {
        {"ascending", [](int32_t i) { return i; }},
        {"even ids", [](int32_t i) { return 2 * i + 2; }},
        {"stride 1024", [](int32_t i) { return i * 1024; }},
        {"descending negatives", [](int32_t i) { return -2 * i; }},
        {"around the extremes", [](int32_t i) { return i % 2 == 0 ? INT32_MIN + i : INT32_MAX - i; }},
        // A key met long before its neighbours, then the run up to it.
        {"one far key, then ascending", [](int32_t i) { return i == 0 ? 2999 : i - 1; }},
    };
    for (const Pattern& pattern : patterns)
    {
        SCOPED_TRACE(pattern.name);
        Map map;
        std::map<int32_t, int64_t> expected;
        EXPECT_EQ(map.Find(pattern.key(0)), nullptr);
        EXPECT_FALSE(map.Erase(pattern.key(0)));
        // Grow through several sizes, adding again finds the first value.
        for (int32_t i = 0; i < 3000; ++i)
        {
            auto [value, added] = map.TryEmplace(pattern.key(i));
            ASSERT_TRUE(added) << i;
            EXPECT_EQ(*value, 0);
            *value = int64_t(i) * 7;
            expected[pattern.key(i)] = int64_t(i) * 7;
        }
        EXPECT_FALSE(map.TryEmplace(pattern.key(5)).second);
        ExpectSameContents(map, expected);
        // Erase every third entry, then all but a few: entries that moved
        // back into holes, the shrunk array and the pages left still find
        // their keys.
        for (int32_t i = 0; i < 3000; i += 3)
        {
            EXPECT_TRUE(map.Erase(pattern.key(i)));
            expected.erase(pattern.key(i));
        }
        EXPECT_FALSE(map.Erase(pattern.key(0)));
        ExpectSameContents(map, expected);
        for (int32_t i = 1; i < 2990; ++i)
        {
            map.Erase(pattern.key(i));
            expected.erase(pattern.key(i));
        }
        ExpectSameContents(map, expected);
        // Added again after the shrink: the values start from zero again.
        for (int32_t i = 0; i < 100; ++i)
        {
            auto [value, added] = map.TryEmplace(pattern.key(i));
            if (added)
            {
                EXPECT_EQ(*value, 0) << i;
            }
            *value = -i;
            expected[pattern.key(i)] = -i;
        }
        ExpectSameContents(map, expected);
        // Emptied by erasing, then filled again.
        for (const auto& [key, value] : expected)
            EXPECT_TRUE(map.Erase(key));
        expected.clear();
        ExpectSameContents(map, expected);
        for (int32_t i = 0; i < 20; ++i)
        {
            *map.TryEmplace(pattern.key(i)).first = i;
            expected[pattern.key(i)] = i;
        }
        ExpectSameContents(map, expected);
    }
}

TEST(IntHashMap, MatchesAnOrderedMapOverKeyPatterns)
{
    ExpectSameAsAnOrderedMapOverKeyPatterns<IntHashMap<int64_t>>();
}

TEST(DenseIntMap, MatchesAnOrderedMapOverKeyPatterns)
{
    ExpectSameAsAnOrderedMapOverKeyPatterns<DenseIntMap<int64_t>>();
}

TEST(PagedIntMap, MatchesAnOrderedMapOverKeyPatterns)
{
    ExpectSameAsAnOrderedMapOverKeyPatterns<PagedIntMap<int64_t>>();
}

TEST(PagedIntMap, KeysOfOneParityAreVisitedInAscendingOrder)
{
    PagedIntMap<int64_t> map;
    // Run-time ids count down from -2, file ids up from 2, across pages.
    std::vector<int32_t> even;
    for (int32_t id = 2000; id >= -2000; id -= 2)
    {
        if (id != 0)
            even.push_back(id);
    }
    for (int32_t id : even)
        map.TryEmplace(id);
    map.TryEmplace(7);
    map.TryEmplace(-7);
    std::vector<int32_t> visitedEven;
    std::vector<int32_t> visitedOdd;
    map.ForEach([&](int32_t key, int64_t) { (key % 2 == 0 ? visitedEven : visitedOdd).push_back(key); });
    std::sort(even.begin(), even.end());
    EXPECT_EQ(visitedEven, even);
    EXPECT_EQ(visitedOdd, (std::vector<int32_t>{-7, 7}));
    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.Find(2), nullptr);
}

TEST(PagedIntMap, APageFreedByItsLastEraseOrAClearIsNotUsedAgain)
{
    // The page used last is kept at hand: once it is freed, its keys are
    // absent and a key added to it again starts a new page from zero.
    struct Case
    {
        const char* name;
        void (*empty)(PagedIntMap<int64_t>& map);
    };
    const Case cases[] = {
        {"last key erased", [](PagedIntMap<int64_t>& map) { EXPECT_TRUE(map.Erase(12)); }},
        {"cleared", [](PagedIntMap<int64_t>& map) { map.Clear(); }},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.name);
        PagedIntMap<int64_t> map;
        *map.TryEmplace(12).first = 5;
        each.empty(map);
        EXPECT_EQ(map.Find(12), nullptr);
        EXPECT_FALSE(map.Erase(12));
        auto [value, added] = map.TryEmplace(14);
        EXPECT_TRUE(added);
        EXPECT_EQ(*value, 0);
        EXPECT_EQ(map.Find(12), nullptr);
        EXPECT_EQ(map.Size(), 1u);
    }
}

TEST(IntHashMap, ErasingReleasesTheValue)
{
    // A value left behind in a freed slot would keep what it owns alive.
    const auto owned = std::make_shared<int>(1);
    IntHashMap<std::shared_ptr<int>> map;
    for (int32_t key = 0; key < 40; ++key)
        *map.TryEmplace(key).first = owned;
    for (int32_t key = 39; key >= 0; --key)
        EXPECT_TRUE(map.Erase(key));
    EXPECT_EQ(owned.use_count(), 1);
}

// A key added before the room it falls into is made keeps its value.
template <class Map> void ExpectReserveKeepsEntriesAndClearEmpties()
{
    Map map;
    map.Reserve(0);
    *map.TryEmplace(7).first = 70;
    *map.TryEmplace(4000).first = 400;
    map.Reserve(5000);
    EXPECT_EQ(*map.Find(7), 70);
    EXPECT_EQ(*map.Find(4000), 400);
    for (int32_t key = 100; key < 5100; ++key)
        *map.TryEmplace(key).first = key;
    ExpectSameContents(map,
                       []
                       {
                           std::map<int32_t, int64_t> expected{{7, 70}};
                           for (int32_t key = 100; key < 5100; ++key)
                               expected[key] = key;
                           return expected;
                       }());
    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_EQ(map.Find(7), nullptr);
    *map.TryEmplace(7).first = 1;
    EXPECT_EQ(*map.Find(7), 1);
}

TEST(IntHashMap, ReserveKeepsEntriesAndClearEmpties)
{
    ExpectReserveKeepsEntriesAndClearEmpties<IntHashMap<int64_t>>();
}

TEST(DenseIntMap, ReserveKeepsEntriesAndClearEmpties)
{
    ExpectReserveKeepsEntriesAndClearEmpties<DenseIntMap<int64_t>>();
}

} // namespace
