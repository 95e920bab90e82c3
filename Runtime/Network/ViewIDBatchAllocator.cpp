/*
 * Batch numbers become ranges of free ids here, and ids are traced back to an owner by dividing by
 * the batch size. On the server a batch's number is its index in m_BatchOwners; a client collects
 * the numbers it is given in m_OwnBatches. Both feed the same free ranges, which TakeFreeID uses
 * up from the front. The batch size ties numbers to ids, so changing it means forgetting
 * everything, as Reset does.
 */
#include "Runtime/Network/ViewIDBatchAllocator.h"

#include <algorithm>

void ViewIDBatchAllocator::Reset(int batchSize, int minimumFreeIDs, int serverPlayerID, int ownPlayerID)
{
    // A batch of no ids would make every allocation ask for more forever.
    m_BatchSize = std::max(batchSize, 1);
    m_MinimumFreeIDs = minimumFreeIDs;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_PendingRequests = 0;
}

void ViewIDBatchAllocator::AddRange(int batch)
{
    const int64_t first = int64_t(batch) * m_BatchSize;
    const int64_t end = first + m_BatchSize;
    // Ids past the widest wire form could never be sent.
    const int64_t last = std::min<int64_t>(end, int64_t(NetworkViewID::kMaxAllocatedID) + 1);
    // With size 50, batch 0 yields ids 1 to 49 and batch 1 ids 50 to 99.
    const int64_t start = std::max<int64_t>(first, 1);
    if (batch < 0 || start >= last)
        return;
    m_FreeRanges.push_back({uint32_t(start), uint32_t(last - start)});
}

int ViewIDBatchAllocator::AllocateBatch(int player)
{
    const int batch = int(m_BatchOwners.size());
    m_BatchOwners.push_back(player);
    if (player == m_ServerPlayerID)
        AddRange(batch);
    return batch;
}

void ViewIDBatchAllocator::AddBatch(int batch)
{
    m_OwnBatches.push_back(batch);
    AddRange(batch);
}

int ViewIDBatchAllocator::CountFreeIDs() const
{
    int64_t free = 0;
    for (const FreeRange& range : m_FreeRanges)
        free += range.count;
    return int(std::min<int64_t>(free, INT32_MAX));
}

int ViewIDBatchAllocator::CountBatchesNeeded() const
{
    const int64_t free = int64_t(CountFreeIDs()) + int64_t(m_BatchSize) * m_PendingRequests;
    if (free >= m_MinimumFreeIDs)
        return 0;
    // Rounds up: minimum 100, 30 free and size 50 give 69 / 50 + 1 = 2 batches.
    return int((m_MinimumFreeIDs - free - 1) / m_BatchSize + 1);
}

NetworkViewID ViewIDBatchAllocator::TakeFreeID()
{
    if (m_FreeRanges.empty())
        return NetworkViewID();
    // AddRange stores no empty range and a used-up one is erased below, so the front one has an
    // id.
    FreeRange& range = m_FreeRanges.front();
    const NetworkViewID id = NetworkViewID::Allocated(range.next);
    ++range.next;
    if (--range.count == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    return id;
}

int ViewIDBatchAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsScene())
        return m_ServerPlayerID;
    const uint32_t batch = id.id / uint32_t(m_BatchSize);
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    if (std::find(m_OwnBatches.begin(), m_OwnBatches.end(), int(batch)) != m_OwnBatches.end())
        return m_OwnPlayerID;
    return m_ServerPlayerID;
}
