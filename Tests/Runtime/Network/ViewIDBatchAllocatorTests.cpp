// Batches of view ids on a server and a client: where each starts, how many
// more are needed, what an allocation takes and who owns an id.
#include "Runtime/Network/ViewIDBatchAllocator.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kServer = 0;

// A server that has taken its first batch, as a server starts.
ViewIDBatchAllocator StartedServer(int minimumFree = ViewIDBatchAllocator::kDefaultMinimumFreeIDs)
{
    ViewIDBatchAllocator server;
    server.Reset(ViewIDBatchAllocator::kDefaultBatchSize, minimumFree, kServer, -1);
    server.AllocateBatch(kServer);
    return server;
}

// Client `player` with the batches the server gave it on joining.
ViewIDBatchAllocator JoinedClient(ViewIDBatchAllocator& server, int player)
{
    ViewIDBatchAllocator client;
    client.Reset(server.GetBatchSize(), server.GetMinimumFreeIDs(), kServer, player);
    for (int i = 0; i < server.GetBatchesForNewClient(); ++i)
        client.AddBatch(server.AllocateBatch(player));
    return client;
}

TEST(ViewIDBatchAllocator, TheServerStartsAtOneAndAClientWithTwoBatches)
{
    ViewIDBatchAllocator server = StartedServer();
    EXPECT_EQ(server.CountFreeIDs(), 49);
    EXPECT_EQ(server.TakeFreeID(), NetworkViewID::Allocated(1));
    // 48 free, below the minimum of 100: two more batches.
    EXPECT_EQ(server.CountBatchesNeeded(), 2);

    ViewIDBatchAllocator client = JoinedClient(server, 1);
    EXPECT_EQ(client.GetOwnBatches(), (std::vector<int>{1, 2}));
    EXPECT_EQ(client.CountFreeIDs(), 100);
    EXPECT_EQ(client.CountBatchesNeeded(), 0);
    EXPECT_EQ(client.TakeFreeID(), NetworkViewID::Allocated(50));
}

TEST(ViewIDBatchAllocator, BatchesNeededCountWhatIsFreeAndWhatWasAskedFor)
{
    struct Case
    {
        int minimumFree;
        int taken;
        int pending;
        int needed;
    };
    // A client of two batches (100 ids) under different minimums.
    const Case cases[] = {
        {100, 0, 0, 0}, {100, 1, 0, 1}, {100, 50, 0, 1}, {100, 51, 0, 2},
        {100, 1, 1, 0}, {101, 0, 0, 1}, {1, 99, 0, 0},   {1, 100, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "minimum " << c.minimumFree << " taken " << c.taken);
        ViewIDBatchAllocator server = StartedServer(100);
        ViewIDBatchAllocator client;
        client.Reset(50, c.minimumFree, kServer, 1);
        client.AddBatch(server.AllocateBatch(1));
        client.AddBatch(server.AllocateBatch(1));
        for (int i = 0; i < c.taken; ++i)
            client.TakeFreeID();
        client.AddPendingRequests(c.pending);
        EXPECT_EQ(client.CountBatchesNeeded(), c.needed);
    }
}

TEST(ViewIDBatchAllocator, RangesAreUsedInOrderOfArrivalUntilNoneIsLeft)
{
    ViewIDBatchAllocator server = StartedServer();
    ViewIDBatchAllocator client = JoinedClient(server, 1);
    // The 51st id comes from the second batch while a third is asked for.
    for (int i = 0; i < 50; ++i)
        client.TakeFreeID();
    EXPECT_EQ(client.CountBatchesNeeded(), 1);
    client.AddPendingRequests(1);
    EXPECT_EQ(client.TakeFreeID(), NetworkViewID::Allocated(100));
    client.AddBatch(server.AllocateBatch(1));
    client.OnRequestAnswered();
    EXPECT_EQ(client.GetPendingRequests(), 0);
    for (int i = 0; i < 49; ++i)
        client.TakeFreeID();
    EXPECT_EQ(client.TakeFreeID(), NetworkViewID::Allocated(150));
    for (int i = 0; i < 49; ++i)
        client.TakeFreeID();
    EXPECT_TRUE(client.TakeFreeID().IsUnassigned());
}

TEST(ViewIDBatchAllocator, OwnersAsTheServerAndAClientSeeThem)
{
    ViewIDBatchAllocator server = StartedServer();
    ViewIDBatchAllocator first = JoinedClient(server, 1);  // batches 1, 2
    ViewIDBatchAllocator second = JoinedClient(server, 2); // batches 3, 4
    struct Case
    {
        NetworkViewID id;
        int onServer;
        int onFirstClient;
    };
    const Case cases[] = {
        {NetworkViewID::Allocated(1), 0, 0},   {NetworkViewID::Allocated(49), 0, 0},
        {NetworkViewID::Allocated(50), 1, 1},  {NetworkViewID::Allocated(149), 1, 1},
        {NetworkViewID::Allocated(150), 2, 0}, {NetworkViewID::Allocated(250), -1, 0},
        {NetworkViewID::Scene(60, 2), 0, 0},   {NetworkViewID::Allocated(99), 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id.ToString());
        EXPECT_EQ(server.FindOwner(c.id), c.onServer);
        EXPECT_EQ(first.FindOwner(c.id), c.onFirstClient);
    }
    EXPECT_EQ(second.FindOwner(NetworkViewID::Allocated(150)), 2);
}
} // namespace
