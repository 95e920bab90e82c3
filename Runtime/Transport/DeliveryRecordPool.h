#pragma once

#include "Runtime/Transport/DeliveryRecord.h"

#include <cstdint>
#include <map>
#include <memory>

// Message records come from pages of at most 16 KiB with a free list each,
// so a busy connection does not allocate per message. A page that empties
// is kept while at most three pages are empty, and released past that.
class DeliveryRecordPool
{
public:
    DeliveryRecordPool();
    ~DeliveryRecordPool();
    DeliveryRecordPool(const DeliveryRecordPool&) = delete;
    DeliveryRecordPool& operator=(const DeliveryRecordPool&) = delete;

    // A record with default fields.
    DeliveryRecord* Acquire();
    // Frees the record's data and returns it to its page. The record must
    // come from this pool.
    void Release(DeliveryRecord* record);

    int GetPageCount() const { return int(m_Pages.size()); }
    int GetRecordsInUse() const { return m_InUse; }

private:
    struct Page;
    // By the address of each page's first record, so a record finds its
    // page in logarithmic time.
    std::map<uintptr_t, std::unique_ptr<Page>> m_Pages;
    // A page with free records, tried first.
    Page* m_Hint = nullptr;
    int m_EmptyPages = 0;
    int m_InUse = 0;
};
