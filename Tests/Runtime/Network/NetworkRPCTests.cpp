// Script calls between a server and its clients on loopback: which peers run
// a call of each mode, a client's call for another client passing the server
// by, buffered calls reaching a player who joins later until they are
// removed, and what a server's remove command drops from its buffer.
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Runtime/Network/RecordedCalls.h"
#include "Tests/Runtime/Network/SteppedNetworkManagers.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr const char* kMethod = "Hit";

// The packed arguments of a call: one int.
struct Argument : BitBuffer
{
    explicit Argument(int32_t value) { Write(value); }
};

class NetworkRPCTest : public ::testing::Test
{
protected:
    // A peer with a view of the shared id whose scripts log every call they
    // run as "<peer> <argument> from <sender>".
    struct Player
    {
        NetworkManager* manager = nullptr;
        NetworkView* view = nullptr;
    };

    void SetUp() override
    {
        NetworkManager& server = m_Net.Add();
        ASSERT_EQ(server.InitializeServer(8, 0), 0);
        m_Server = Prepare(server, "server");
        m_Clients.push_back(JoinAnother("one"));
        m_Clients.push_back(JoinAnother("two"));
    }

    Player Prepare(NetworkManager& manager, std::string name)
    {
        RecordCallsOf(manager, kMethod, name, m_Ran);
        GameObject* gameObject = MakeGameObjectWithTransform(name.c_str());
        m_Made.emplace_back(gameObject);
        auto* view = CreateObject<NetworkView>();
        view->SetManager(&manager);
        view->SetStateSynchronization(NetworkView::kSyncOff);
        gameObject->AttachComponent(*view);
        view->SetViewID(NetworkViewID::Scene(1, 0));
        return {&manager, view};
    }
    // Ready for calls before it joins: buffered ones arrive with its welcome.
    Player JoinAnother(const char* name)
    {
        Player client = Prepare(m_Net.Add(), name);
        EXPECT_TRUE(m_Net.Join(*client.manager, *m_Server.manager));
        return client;
    }
    // Runs until `count` calls ran, then a while longer so that a call that
    // should not run has the time to.
    bool Ran(size_t count)
    {
        const bool reached = m_Net.RunUntil([&] { return m_Ran.size() >= count; }, 2000, 10);
        m_Net.RunFor(100, 10);
        return reached;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    SteppedNetworkManagers m_Net;
    Player m_Server;
    std::vector<Player> m_Clients;
    std::vector<std::string> m_Ran;
    // Destroyed before the managers.
    std::vector<ObjectPtr<GameObject>> m_Made;
};

TEST_F(NetworkRPCTest, EachModeRunsOnItsPeers)
{
    const struct
    {
        const char* what;
        int caller; // -1 the server, else a client
        int mode;
        std::vector<std::string> ran;
    } rows[] = {
        // Whatever the low bits, a server's call reaches every client.
        {"server to server", -1, 0, {"one 1 from 0", "two 1 from 0"}},
        {"server to others", -1, 1, {"one 1 from 0", "two 1 from 0"}},
        {"server to all", -1, 2, {"one 1 from 0", "server 1 from -1", "two 1 from 0"}},
        {"client to server", 0, 0, {"server 1 from 1"}},
        // Relayed by the server, which runs it too.
        {"client to others", 0, 1, {"server 1 from 1", "two 1 from 0"}},
        {"client to all", 0, 2, {"one 1 from -1", "server 1 from 1", "two 1 from 0"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Ran.clear();
        NetworkView& view = row.caller < 0 ? *m_Server.view : *m_Clients[size_t(row.caller)].view;
        view.RPC(kMethod, row.mode, Argument(1));
        // "All" runs on the caller before anything travels.
        if ((row.mode & 3) == 2)
        {
            ASSERT_EQ(m_Ran.size(), 1u);
        }
        EXPECT_TRUE(Ran(row.ran.size()));
        EXPECT_EQ(Sorted(m_Ran), row.ran);
    }
    EXPECT_EQ(m_Server.manager->GetBufferedRPCCount(), 0u);
}

// A call for all leaves before it runs on the caller: a call its run there
// makes reaches the others after it, as it does on the caller.
TEST_F(NetworkRPCTest, ACallForAllGoesOutBeforeItRunsHere)
{
    Player& one = m_Clients[0];
    one.manager->SetRPCReceiver(
        [&](NetworkView&, const char*, BitBuffer& arguments, const NetworkMessageInfo& info)
        {
            int32_t value = 0;
            arguments.Read(value);
            m_Ran.push_back("one " + std::to_string(value) + " from " + std::to_string(info.sender));
            if (value == 1)
                one.view->RPC(kMethod, 1, Argument(2));
            return true;
        });
    one.view->RPC(kMethod, 2, Argument(1));
    EXPECT_TRUE(Ran(5));
    // In order on each peer; the peers' frames interleave as they will.
    const auto ranOn = [&](const std::string& peer)
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_Ran)
        {
            if (line.rfind(peer + " ", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    };
    EXPECT_EQ(ranOn("one"), (std::vector<std::string>{"one 1 from -1"}));
    EXPECT_EQ(ranOn("server"), (std::vector<std::string>{"server 1 from 1", "server 2 from 1"}));
    EXPECT_EQ(ranOn("two"), (std::vector<std::string>{"two 1 from 0", "two 2 from 0"}));
}

TEST_F(NetworkRPCTest, ACallForOnePlayerRunsThereOnlyAndAClientsPassesTheServerBy)
{
    const struct
    {
        const char* what;
        int caller;
        int target;
        std::vector<std::string> ran;
    } rows[] = {
        {"server to a client", -1, 2, {"two 7 from 0"}},
        {"client to the server", 0, 0, {"server 7 from 1"}},
        // Through the server, which passes it on without running it.
        {"client to another client", 0, 2, {"two 7 from 0"}},
        {"client to itself, through the server", 0, 1, {"one 7 from 0"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_Ran.clear();
        NetworkView& view = row.caller < 0 ? *m_Server.view : *m_Clients[size_t(row.caller)].view;
        view.RPCToPlayer(kMethod, row.target, Argument(7));
        EXPECT_TRUE(m_Ran.empty());
        EXPECT_TRUE(Ran(row.ran.size()));
        EXPECT_EQ(m_Ran, row.ran);
    }

    LogCapture log;
    m_Server.view->RPCToPlayer(kMethod, 9, Argument(7));
    EXPECT_TRUE(log.Contains("Can't send RPC function because the target is not connected to the server."));
    m_Ran.clear();
    m_Clients[0].view->RPCToPlayer(kMethod, 9, Argument(7));
    m_Net.RunFor(100, 10);
    EXPECT_TRUE(log.Contains("Couldn't relay RPC call 'Hit' because the player 9 is not connected"));
    EXPECT_TRUE(m_Ran.empty());
}

TEST_F(NetworkRPCTest, BufferedCallsReachALateJoinerUntilTheirSenderRemovesThem)
{
    m_Server.view->RPC(kMethod, 4 | 1, Argument(3));
    m_Clients[0].view->RPC(kMethod, 4 | 2, Argument(4));
    ASSERT_TRUE(Ran(5));
    EXPECT_EQ(m_Server.manager->GetBufferedRPCCount(), 2u);

    m_Ran.clear();
    JoinAnother("late");
    ASSERT_TRUE(Ran(2));
    // In the order they were buffered, both as coming from the server.
    EXPECT_EQ(m_Ran, (std::vector<std::string>{"late 3 from 0", "late 4 from 0"}));

    // The client's call is kept under its own id.
    m_Clients[0].manager->RemoveRPCs(m_Clients[0].manager->GetPlayerID(), NetworkViewID(), 0xFFFFFFFF);
    ASSERT_TRUE(m_Net.RunUntil([&] { return m_Server.manager->GetBufferedRPCCount() == 1; }, 2000, 10));
    m_Ran.clear();
    JoinAnother("later");
    ASSERT_TRUE(Ran(1));
    EXPECT_EQ(m_Ran, (std::vector<std::string>{"later 3 from 0"}));
}

// A client's remove command reaches only the calls kept under its own id:
// naming the server or another player is refused (and said once), and -1
// stands for itself. Players who join later still get the others' calls.
TEST_F(NetworkRPCTest, AClientRemovesOnlyItsOwnBufferedCalls)
{
    m_Server.view->RPC(kMethod, 4 | 1, Argument(3));
    m_Clients[0].view->RPC(kMethod, 4 | 1, Argument(4));
    m_Clients[1].view->RPC(kMethod, 4 | 1, Argument(5));
    ASSERT_TRUE(Ran(6));
    NetworkManager& server = *m_Server.manager;
    ASSERT_EQ(server.GetBufferedRPCCount(), 3u);

    LogCapture log;
    NetworkManager& client = *m_Clients[0].manager;
    client.RemoveRPCs(0, NetworkViewID(), 0xFFFFFFFF);
    client.RemoveRPCs(m_Clients[1].manager->GetPlayerID(), NetworkViewID(), 0xFFFFFFFF);
    // Reliable and in order: once its own calls are gone, the others were
    // handled.
    client.RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFF);
    ASSERT_TRUE(m_Net.RunUntil([&] { return server.GetBufferedRPCCount() == 2; }, 2000, 10));
    const std::string refusal = "Refused to remove the buffered RPCs of player 0 for player 1 (";
    EXPECT_TRUE(log.Contains(refusal)) << log.GetText();
    EXPECT_EQ(log.GetText().find("Refused to remove"), log.GetText().rfind("Refused to remove"))
        << "one line for the sender:\n"
        << log.GetText();

    m_Ran.clear();
    JoinAnother("late");
    ASSERT_TRUE(Ran(2));
    EXPECT_EQ(m_Ran, (std::vector<std::string>{"late 3 from 0", "late 5 from 0"}));
}

TEST_F(NetworkRPCTest, TheServerNeitherRunsNorRelaysACallFromAGroupItDoesNotReceive)
{
    LogCapture log;
    NetworkManager& server = *m_Server.manager;
    server.SetReceivingEnabled(m_Clients[0].manager->GetPlayerID(), 0, false);
    m_Clients[0].view->RPC(kMethod, 4 | 1, Argument(5));
    m_Net.RunFor(200, 10);
    EXPECT_TRUE(m_Ran.empty());
    EXPECT_EQ(server.GetBufferedRPCCount(), 0u);

    // The other client's calls still go through; a method no script has is
    // reported with the game object's name.
    server.RegisterRPC("Missing");
    m_Clients[1].view->RPC("Missing", 0, Argument(5));
    ASSERT_TRUE(m_Net.RunUntil([&] { return log.Contains("function 'Missing' does not exist"); }, 2000, 10));
    EXPECT_TRUE(log.Contains("RPC call failed because the function 'Missing' does not exist in any script attached "
                             "to'server'"));
    EXPECT_TRUE(m_Ran.empty());
}

TEST_F(NetworkRPCTest, AShortPayloadIsRefusedWithoutRunningAnything)
{
    const NetworkViewID view = NetworkViewID::Scene(1, 0);
    const struct
    {
        const char* what;
        std::function<void(BitBuffer&)> write;
        const char* error;
    } rows[] = {
        {"nothing", [](BitBuffer&) {}, "Received RPC 'Hit' without its view id and mode"},
        {"a view id without its mode", [&](BitBuffer& payload) { view.Write(payload); },
         "Received RPC 'Hit' without its view id and mode"},
        {"a relayed call without its target",
         [&](BitBuffer& payload)
         {
             view.Write(payload);
             const uint8_t toPlayer = 3;
             payload.WriteBits(&toPlayer, 3);
             payload.WriteBit(true);
             payload.WriteBits(&toPlayer, 5);
         },
         "Couldn't relay RPC call 'Hit'"},
    };
    NetworkManager& client = *m_Clients[0].manager;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        LogCapture log;
        BitBuffer payload;
        row.write(payload);
        ASSERT_TRUE(client.GetPeer().CallRemote(kMethod, &payload, SendPriority::High, SendReliability::ReliableOrdered,
                                                0, client.GetServerAddress(), false, nullptr, 65535, nullptr));
        EXPECT_TRUE(m_Net.RunUntil([&] { return log.Contains(row.error); }, 2000, 10));
        EXPECT_TRUE(m_Ran.empty());
    }
}

// A call's time stamp reads on the receiver's clock as the nearer meaning of
// its 32 bits of milliseconds: a stamp that lands before the receiver's clock
// began (a buffered call a client gets as it joins, its clock only just
// started) is some milliseconds old, not seven weeks ahead. The calls leave
// together, so the transport moves each stamp by the same estimate of the two
// clocks' difference.
TEST_F(NetworkRPCTest, ATimeStampReadsAsTheNearerOfItsMeanings)
{
    std::vector<double> stamps;
    m_Server.manager->SetRPCReceiver(
        [&stamps](NetworkView&, const char*, BitBuffer&, const NetworkMessageInfo& info)
        {
            stamps.push_back(info.timestamp);
            return true;
        });
    const uint32_t now = ::GetTime();
    const struct
    {
        const char* what;
        uint32_t stamp;
        double reads; // seconds after a call said now
    } rows[] = {
        {"said now", now, 0.0},
        {"said before the clock began", 0xFFFFFF38u, -0.2 - now / 1000.0},
        {"said on a clock a second ahead", now + 1000, 1.0},
    };
    NetworkManager& client = *m_Clients[0].manager;
    for (const auto& row : rows)
    {
        BitBuffer call;
        NetworkViewID::Scene(1, 0).Write(call);
        const uint8_t toServer = 0;
        call.WriteBits(&toServer, 3);
        call.Write(int32_t(1));
        ASSERT_TRUE(client.GetPeer().CallRemote(kMethod, &call, SendPriority::High, SendReliability::ReliableOrdered, 0,
                                                client.GetServerAddress(), false, &row.stamp, 65535, nullptr));
    }
    ASSERT_TRUE(m_Net.RunUntil([&] { return stamps.size() == std::size(rows); }, 2000, 10));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].what);
        EXPECT_NEAR(stamps[i] - stamps[0], rows[i].reads, 0.0005);
    }
}

TEST(NetworkRPC, RemovingDropsTheCallsOfThePlayerViewAndGroupsNamed)
{
    SteppedNetworkManagers net;
    NetworkManager& server = net.Add();
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    const NetworkViewID a = NetworkViewID::Allocated(1);
    const NetworkViewID b = NetworkViewID::Allocated(2);
    const struct
    {
        const char* what;
        int player;
        NetworkViewID view;
        uint32_t groups;
        size_t left;
    } rows[] = {
        {"everything", -1, NetworkViewID(), 0xFFFFFFFF, 0},
        {"one player", 1, NetworkViewID(), 0xFFFFFFFF, 2},
        {"one view", -1, a, 0xFFFFFFFF, 2},
        {"one group", -1, NetworkViewID(), 1u << 3, 3},
        {"a group nobody used", -1, NetworkViewID(), 1u << 5, 4},
        {"player and view together", 1, b, 0xFFFFFFFF, 3},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        server.RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFF);
        const BitBuffer payload;
        server.BufferRPC("f", 1, a, 0, payload);
        server.BufferRPC("f", 1, b, 0, payload);
        server.BufferRPC("f", 2, a, 3, payload);
        server.BufferRPC("f", 0, b, 0, payload);
        server.RemoveRPCs(row.player, row.view, row.groups);
        EXPECT_EQ(server.GetBufferedRPCCount(), row.left);
    }
}
} // namespace
