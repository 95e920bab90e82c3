#pragma once

#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <vector>

// Hands out allocated view ids in batches: batch b covers the ids b x batch
// size to b x batch size + batch size - 1 (batch 0 from 1: id 0 is never
// given). The server decides who owns each batch; a client knows only the
// batches it received and treats every other id as the server's.
class ViewIDBatchAllocator
{
public:
    static constexpr int kDefaultBatchSize = 50;
    static constexpr int kDefaultMinimumFreeIDs = 100;

    // Forgets every batch and range. The server passes ownPlayerID -1 and
    // then takes its first batch with AllocateBatch(serverPlayerID).
    void Reset(int batchSize, int minimumFreeIDs, int serverPlayerID, int ownPlayerID);

    // The server: appends a new batch owned by `player`, whose ids are free
    // for this peer to hand out when `player` is the server; returns its
    // number.
    int AllocateBatch(int player);
    // A client: a batch the server gave it; its ids become free.
    void AddBatch(int batch);

    // How many more batches keep the free ids (counting those asked for) at
    // the minimum.
    int CountBatchesNeeded() const;
    // A client asked the server for this many batches / one of them came.
    void AddPendingRequests(int count) { m_PendingRequests += count; }
    void OnRequestAnswered() { --m_PendingRequests; }
    int GetPendingRequests() const { return m_PendingRequests; }
    // How many batches the server gives a client that joins.
    int GetBatchesForNewClient() const { return (m_MinimumFreeIDs - 1) / m_BatchSize + 1; }

    // The next free id, or the unassigned id when none is left.
    NetworkViewID TakeFreeID();
    int CountFreeIDs() const;

    // The player who allocated `id`: the server for scene ids; on the server
    // the batch's owner (-1 beyond the known batches); on a client itself for
    // its own batches, else the server.
    int FindOwner(const NetworkViewID& id) const;

    int GetBatchSize() const { return m_BatchSize; }
    // How many batches the server has handed out, its own included.
    int GetAllocatedBatchCount() const { return int(m_BatchOwners.size()); }
    int GetMinimumFreeIDs() const { return m_MinimumFreeIDs; }
    // Counts from the next batch decision on; batches already asked for or
    // given stay.
    void SetMinimumFreeIDs(int count) { m_MinimumFreeIDs = count; }
    int GetServerPlayerID() const { return m_ServerPlayerID; }
    int GetOwnPlayerID() const { return m_OwnPlayerID; }
    const std::vector<int>& GetOwnBatches() const { return m_OwnBatches; }

private:
    struct FreeRange
    {
        uint32_t next;
        uint32_t count;
    };
    void AddRange(int batch);

    std::vector<int> m_BatchOwners;
    std::vector<int> m_OwnBatches;
    std::vector<FreeRange> m_FreeRanges;
    int m_BatchSize = kDefaultBatchSize;
    int m_MinimumFreeIDs = kDefaultMinimumFreeIDs;
    int m_PendingRequests = 0;
    int m_OwnPlayerID = -1;
    int m_ServerPlayerID = 0;
};
