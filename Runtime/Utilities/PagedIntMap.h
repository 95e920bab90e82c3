#pragma once

#include "Runtime/Utilities/DenseIntMap.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A map from 32-bit integer keys to small values, for keys a counter hands
// out (instance ids): neighbouring keys share a page of 256 slots held in one
// array, so a run of keys costs little more than its values and a look-up is
// a probe of the small page table plus an index. Even and odd keys sit on
// pages of their own, so keys that step by two fill their pages. A page is
// freed with its last key. Keys far apart take a page each: keys read from a
// file belong in IntHashMap instead. Values stay where they are until their
// key is erased or the map cleared.
template <class V> class PagedIntMap
{
public:
    std::pair<V*, bool> TryEmplace(int32_t key)
    {
        const int32_t pageKey = PageKey(key);
        Page* page = LastPage(pageKey);
        if (page == nullptr)
        {
            auto [entry, created] = m_Pages.TryEmplace(pageKey);
            if (created)
                *entry = std::make_unique<Page>();
            page = entry->get();
            KeepLastPage(pageKey, page);
        }
        Page& found = *page;
        const uint32_t slot = Slot(key);
        if (found.IsUsed(slot))
            return {&found.values[slot], false};
        found.MarkUsed(slot);
        ++m_Size;
        return {&found.values[slot], true};
    }

    V* Find(int32_t key) { return const_cast<V*>(std::as_const(*this).Find(key)); }
    const V* Find(int32_t key) const
    {
        const Page* page = FindPage(PageKey(key));
        if (page == nullptr || !page->IsUsed(Slot(key)))
            return nullptr;
        return &page->values[Slot(key)];
    }

    // False when the key was absent.
    bool Erase(int32_t key)
    {
        V ignored{};
        return Take(key, ignored);
    }
    // Erase that moves the value out first; false (out untouched) when the
    // key was absent.
    bool Take(int32_t key, V& out)
    {
        const int32_t pageKey = PageKey(key);
        Page* page = FindPage(pageKey);
        const uint32_t slot = Slot(key);
        if (page == nullptr || !page->IsUsed(slot))
            return false;
        Page& found = *page;
        out = std::move(found.values[slot]);
        found.MarkFree(slot);
        found.values[slot] = V();
        --m_Size;
        if (found.count == 0)
        {
            KeepLastPage(0, nullptr);
            m_Pages.Erase(pageKey);
        }
        else
        {
            KeepLastPage(pageKey, page);
        }
        return true;
    }

    void Clear()
    {
        KeepLastPage(0, nullptr);
        m_Pages.Clear();
        m_Size = 0;
    }

    size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }

    // f(key, value) for every entry, pages in ascending order and keys
    // ascending within a page (so keys of one parity ascend); f must not add
    // or erase.
    template <class F> void ForEach(F&& f) const
    {
        std::vector<std::pair<int32_t, const Page*>> pages;
        pages.reserve(m_Pages.Size());
        m_Pages.ForEach([&pages](int32_t pageKey, const std::unique_ptr<Page>& page)
                        { pages.emplace_back(pageKey, page.get()); });
        std::sort(pages.begin(), pages.end());
        for (const auto& [pageKey, page] : pages)
        {
            for (uint32_t word = 0; word < kWords; ++word)
            {
                for (uint64_t bits = page->used[word]; bits != 0; bits &= bits - 1)
                {
                    const uint32_t slot = word * 64 + uint32_t(std::countr_zero(bits));
                    f(KeyOf(pageKey, slot), page->values[slot]);
                }
            }
        }
    }

private:
    static constexpr int kSlotBits = 8;
    static constexpr uint32_t kSlots = 1u << kSlotBits;
    static constexpr uint32_t kWords = kSlots / 64;

    struct Page
    {
        uint64_t used[kWords] = {};
        uint32_t count = 0;
        V values[kSlots] = {};

        bool IsUsed(uint32_t slot) const { return (used[slot / 64] >> (slot % 64) & 1u) != 0; }
        void MarkUsed(uint32_t slot)
        {
            used[slot / 64] |= uint64_t(1) << (slot % 64);
            ++count;
        }
        void MarkFree(uint32_t slot)
        {
            used[slot / 64] &= ~(uint64_t(1) << (slot % 64));
            --count;
        }
    };

    // The key's bits above the slot, twice, plus its parity: two pages per
    // 512 neighbouring keys, one for each parity. The shift keeps the sign.
    static int32_t PageKey(int32_t key) { return (key >> (kSlotBits + 1)) * 2 + (key & 1); }
    static uint32_t Slot(int32_t key) { return (uint32_t(key) >> 1) & (kSlots - 1); }
    static int32_t KeyOf(int32_t pageKey, uint32_t slot)
    {
        const int32_t parity = pageKey & 1;
        const int32_t high = (pageKey - parity) / 2;
        return int32_t(uint32_t(high) << (kSlotBits + 1) | slot << 1 | uint32_t(parity));
    }

    // The page an add or an erase used last, when it is pageKey's; null
    // otherwise. Keys come in runs, so most questions are about that page.
    Page* LastPage(int32_t pageKey) const { return pageKey == m_LastPageKey ? m_LastPage : nullptr; }
    void KeepLastPage(int32_t pageKey, Page* page)
    {
        m_LastPageKey = pageKey;
        m_LastPage = page;
    }
    Page* FindPage(int32_t pageKey) const
    {
        if (Page* last = LastPage(pageKey))
            return last;
        const std::unique_ptr<Page>* page = m_Pages.Find(pageKey);
        return page != nullptr ? page->get() : nullptr;
    }

    // Pages of ids counted up from 0 are found by index, the others (run-time
    // ids count down) by hash.
    DenseIntMap<std::unique_ptr<Page>> m_Pages;
    size_t m_Size = 0;
    // Only ever a page m_Pages holds: reset before a page goes.
    Page* m_LastPage = nullptr;
    int32_t m_LastPageKey = 0;
};
