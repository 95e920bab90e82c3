/*
 * Hands out message records from pages and takes them back by address alone. Each page chains its
 * free slots by index through nextFree, from freeHead to a closing -1. Acquire and Release keep
 * m_EmptyPages equal to the number of pages without a record in use, and Release frees a page by
 * that count.
 */
#include "Runtime/Transport/DeliveryRecordPool.h"

#include <cstddef>

namespace
{
constexpr size_t kPageBytes = 16384;
constexpr int kRecordsPerPage = int(kPageBytes / (sizeof(DeliveryRecord) + sizeof(int)));
static_assert(kRecordsPerPage >= 16, "a page holds a useful number of records");
constexpr int kEmptyPagesKept = 3;
} // namespace

struct DeliveryRecordPool::Page
{
    Page()
    {
        for (int i = 0; i < kRecordsPerPage; ++i)
            nextFree[i] = i + 1 < kRecordsPerPage ? i + 1 : -1;
    }
    uintptr_t GetKey() const { return reinterpret_cast<uintptr_t>(&records[0]); }

    DeliveryRecord records[kRecordsPerPage];
    int nextFree[kRecordsPerPage];
    int freeHead = 0;
    int used = 0;
};

DeliveryRecordPool::DeliveryRecordPool() = default;
DeliveryRecordPool::~DeliveryRecordPool() = default;

DeliveryRecord* DeliveryRecordPool::Acquire()
{
    Page* page = m_Hint != nullptr && m_Hint->freeHead >= 0 ? m_Hint : nullptr;
    for (auto it = m_Pages.begin(); page == nullptr && it != m_Pages.end(); ++it)
        if (it->second->freeHead >= 0)
            page = it->second.get();
    if (page == nullptr)
    {
        auto created = std::make_unique<Page>();
        page = created.get();
        m_Pages.emplace(page->GetKey(), std::move(created));
        // Counted as empty only until the check below takes its first record.
        ++m_EmptyPages;
    }
    m_Hint = page;
    if (page->used == 0)
        --m_EmptyPages;
    const int index = page->freeHead;
    page->freeHead = page->nextFree[index];
    ++page->used;
    ++m_InUse;
    return &page->records[index];
}

void DeliveryRecordPool::Release(DeliveryRecord* record)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(record);
    // The owner is the last page whose first record lies at or below the address.
    auto it = --m_Pages.upper_bound(address);
    Page* page = it->second.get();
    const int index = int((address - it->first) / sizeof(DeliveryRecord));
    // Frees the data now and leaves the default fields that the next Acquire hands out.
    page->records[index] = DeliveryRecord();
    page->nextFree[index] = page->freeHead;
    page->freeHead = index;
    --page->used;
    --m_InUse;
    if (page->used != 0 || ++m_EmptyPages <= kEmptyPagesKept)
        return;
    // The next Acquire would otherwise read a freed page.
    if (m_Hint == page)
        m_Hint = nullptr;
    m_Pages.erase(it);
    --m_EmptyPages;
}
