// Network managers talking to each other on loopback, frames stepped by the
// test on a fake clock: the join on both sides with its script messages and
// the bytes that travelled, view id batches asked for and given, leaving and
// losing a connection, every connection failure with its code, and
// connecting to the first of several addresses that answers.
#include "PlatformDependent/Sockets/Sockets.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Transport/RemoteCallMessage.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Tests/Runtime/Network/SteppedNetworkManagers.h"
#include "Tests/Runtime/Transport/HexBytes.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
using Messages = std::vector<SentScriptMessage>;

std::vector<uint8_t> FirstPacket(const std::vector<std::vector<uint8_t>>& packets, uint8_t id)
{
    for (const auto& bytes : packets)
        if (!bytes.empty() && bytes[0] == id)
            return bytes;
    return {};
}

// Puts a packet from `sender` into the manager's peer, as if received.
void Receive(NetworkManager& manager, const std::vector<uint8_t>& bytes, const PeerAddress& sender)
{
    manager.GetPeer().PushPacket(MakeReceivedPacket(manager, bytes, sender), false);
}

PeerAddress Loopback(uint16_t port)
{
    PeerAddress address;
    address.FromDotted("127.0.0.1");
    address.port = port;
    return address;
}

TEST(NetworkManager, JoinsGivePlayerIdsInOrderWithTheirScriptMessages)
{
    SteppedNetworkManagers net;
    NetworkManager& server = net.Add();
    ASSERT_EQ(server.InitializeServer(8, 0), 0);
    EXPECT_TRUE(server.IsServer());
    NetworkManager* clients[3] = {&net.Add(), &net.Add(), &net.Add()};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        NetworkManager& client = *clients[i];
        ASSERT_TRUE(net.Join(client, server));
        EXPECT_EQ(client.GetPlayerID(), i + 1);
        EXPECT_EQ(net.Messages(client), (Messages{{"OnConnectedToServer", 0}}));
        ASSERT_EQ(client.GetConnectionCount(), 1);
        EXPECT_EQ(client.GetPort(0), server.GetInternalPort());
        // Two batches each, after the server's own batch 0.
        EXPECT_EQ(client.GetViewIDAllocator().CountFreeIDs(), 100);
        EXPECT_EQ(client.GetViewIDAllocator().GetOwnBatches(), (std::vector<int>{2 * i + 1, 2 * i + 2}));
    }
    // The server learns of the last join in the frame that sends its welcome.
    net.Frame();
    EXPECT_EQ(
        net.Messages(server),
        (Messages{
            {"OnServerInitialized", 0}, {"OnPlayerConnected", 1}, {"OnPlayerConnected", 2}, {"OnPlayerConnected", 3}}));
    std::vector<int> ids;
    EXPECT_EQ(server.GetConnectionPlayerIDs(ids), 3);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));

    // What travelled: the request and the third client's welcome.
    EXPECT_EQ(FirstPacket(net.Packets(server), MsgClientInitRequest), FromHex("4b01000000"));
    EXPECT_EQ(FirstPacket(net.Packets(*clients[2]), MsgClientInit), FromHex("49"
                                                                            "01000000"
                                                                            "00000000"
                                                                            "03000000"
                                                                            "32000000"
                                                                            "02000000"
                                                                            "05000000"
                                                                            "06000000"));
}

TEST(NetworkManager, ViewIdsComeFromOwnBatchesAndAClientAsksForMoreBelowTheMinimum)
{
    SteppedNetworkManagers net;
    const SteppedNetworkManagers::Pair pair = net.ServeAndJoin();
    ASSERT_NE(pair.client, nullptr);
    NetworkManager& server = *pair.server;
    NetworkManager& client = *pair.client;

    EXPECT_EQ(server.AllocateViewID(), NetworkViewID::Allocated(1));
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::Allocated(50));
    for (int i = 0; i < 49; ++i)
        client.AllocateViewID();
    // The 51st id: below the minimum, one batch is asked for, and the id
    // still comes from what is free now.
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::Allocated(100));
    EXPECT_EQ(client.GetViewIDAllocator().GetPendingRequests(), 1);
    ASSERT_TRUE(net.RunUntil([&] { return client.GetViewIDAllocator().GetPendingRequests() == 0; }));
    // The server took batches 3 and 4 for itself when it fell below the
    // minimum with its first id.
    EXPECT_EQ(client.GetViewIDAllocator().GetOwnBatches(), (std::vector<int>{1, 2, 5}));

    struct Case
    {
        uint32_t id;
        int serverSays;
        int clientSays;
    };
    // A client reports every id outside its batches as the server's.
    const Case cases[] = {{1, 0, 0}, {50, 1, 1}, {150, 0, 0}, {250, 1, 1}, {300, -1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(server.GetViewIDOwner(NetworkViewID::Allocated(c.id)), c.serverSays);
        EXPECT_EQ(client.GetViewIDOwner(NetworkViewID::Allocated(c.id)), c.clientSays);
    }
    EXPECT_TRUE(client.IsViewIDMine(NetworkViewID::Allocated(99)));
    EXPECT_FALSE(client.IsViewIDMine(NetworkViewID::Scene(3, 0)));
    EXPECT_TRUE(server.IsViewIDMine(NetworkViewID::Scene(3, 0)));

    // A peer that is not connected owns nothing: an allocated id has no
    // owner there (-1), the same number as its own player id.
    NetworkManager& idle = net.Add();
    ASSERT_EQ(idle.GetPlayerID(), -1);
    EXPECT_EQ(idle.GetViewIDOwner(NetworkViewID::Allocated(1)), -1);
    EXPECT_FALSE(idle.IsViewIDMine(NetworkViewID::Allocated(1)));
    EXPECT_FALSE(idle.IsViewIDMine(NetworkViewID::Scene(3, 0)));
}

TEST(NetworkManager, OnlyTheServerGivesAClientViewIdBatches)
{
    SteppedNetworkManagers net;
    const SteppedNetworkManagers::Pair pair = net.ServeAndJoin();
    ASSERT_NE(pair.client, nullptr);
    NetworkManager& client = *pair.client;

    const int32_t batch = 40;
    BitBuffer parameters;
    parameters.Write(batch);
    RemoteCallFields call;
    call.name = "__RPCReceiveViewIDBatch";
    call.parameters = parameters.GetData();
    call.bitLength = parameters.GetBitsUsed();
    BitBuffer message;
    WriteRemoteCall(call, message);
    const std::vector<uint8_t> bytes(message.GetData(), message.GetData() + message.GetBytesUsed());

    struct Case
    {
        const char* what;
        PeerAddress sender;
        std::vector<int> batches;
    };
    const Case cases[] = {
        {"another system", Loopback(40000), {1, 2}},
        {"the server", client.GetServerAddress(), {1, 2, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Receive(client, bytes, c.sender);
        client.NetworkUpdate();
        EXPECT_EQ(client.GetViewIDAllocator().GetOwnBatches(), c.batches);
        EXPECT_EQ(log.Contains("Failed receiving RPC batch index"), c.batches.size() == 2) << log.GetText();
    }
}

TEST(NetworkManager, LeavingAndLosingAConnectionReachTheScripts)
{
    struct Case
    {
        const char* what;
        // What happens to the pair; the server is player 0, the client 1.
        std::function<void(SteppedNetworkManagers&, NetworkManager& server, NetworkManager& client)> act;
        Messages server;
        Messages client;
    };
    const Case cases[] = {
        {"the client disconnects",
         [](auto&, NetworkManager&, NetworkManager& client) { client.Disconnect(200); },
         {{"OnPlayerDisconnected", 1}},
         {{"OnDisconnectedFromServer", 18}}},
        {"the server closes the connection",
         [](auto&, NetworkManager& server, NetworkManager&) { server.CloseConnection(1, true); },
         {{"OnPlayerDisconnected", 1}},
         {{"OnDisconnectedFromServer", 18}}},
        // The transport says nothing of a connection closed without a
        // word: the side that closed it lets the other go at once, and the
        // other finds out by the time-out.
        {"the server drops the client without a word",
         [](auto&, NetworkManager& server, NetworkManager&) { server.CloseConnection(1, false); },
         {{"OnPlayerDisconnected", 1}},
         {{"OnDisconnectedFromServer", 19}}},
        {"the client drops the server without a word",
         [](auto&, NetworkManager&, NetworkManager& client) { client.CloseConnection(0, false); },
         {{"OnPlayerDisconnected", 1}},
         {{"OnDisconnectedFromServer", 18}}},
        {"the client goes silent",
         [](auto& net, NetworkManager&, NetworkManager& client) { net.Freeze(client); },
         {{"OnPlayerDisconnected", 1}},
         {}},
        {"the server goes silent",
         [](auto& net, NetworkManager& server, NetworkManager&) { net.Freeze(server); },
         {},
         {{"OnDisconnectedFromServer", 19}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteppedNetworkManagers net;
        const SteppedNetworkManagers::Pair pair = net.ServeAndJoin();
        ASSERT_NE(pair.client, nullptr);
        NetworkManager& server = *pair.server;
        NetworkManager& client = *pair.client;
        net.Frame();
        net.Messages(server).clear();
        net.Messages(client).clear();

        c.act(net, server, client);
        // Losses take the transport's time-out: frames of 100 ms.
        net.RunUntil(
            [&] {
                return net.Messages(server).size() >= c.server.size() && net.Messages(client).size() >= c.client.size();
            },
            300, 100);
        net.RunFor(5, 100);
        EXPECT_EQ(net.Messages(server), c.server);
        EXPECT_EQ(net.Messages(client), c.client);
        EXPECT_FALSE(client.IsClient() && c.client.size() == 1);
        if (!c.server.empty())
        {
            EXPECT_EQ(server.GetConnectionCount(), 0);
        }
    }
}

// A script hearing OnDisconnectedFromServer may start over at once: serve on
// the port it had (a client taking over from a host that left) or join
// again. What it started stands once the message is handled, and a handler
// that joins again from Network.Disconnect is not told of its own leaving.
TEST(NetworkManager, AScriptStartingOverFromOnDisconnectedFromServerKeepsWhatItStarted)
{
    struct Case
    {
        const char* what;
        bool serveAgain; // else join the server again
        std::function<void(NetworkManager& server, NetworkManager& client)> end;
    };
    const Case cases[] = {
        {"serving after the server left", true,
         [](NetworkManager& server, NetworkManager&) { server.Disconnect(200); }},
        {"joining again after leaving", false, [](NetworkManager&, NetworkManager& client) { client.Disconnect(200); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteppedNetworkManagers net;
        const SteppedNetworkManagers::Pair pair = net.ServeAndJoin();
        ASSERT_NE(pair.client, nullptr);
        NetworkManager& server = *pair.server;
        NetworkManager& client = *pair.client;
        const int ownPort = client.GetInternalPort();
        const int serverPort = server.GetInternalPort();
        int heard = 0;
        client.SetScriptMessageSink(
            [&](const MessageIdentifier& message, MessageData data)
            {
                net.Messages(client).push_back({message.name, data.GetInt()});
                if (std::string(message.name) != "OnDisconnectedFromServer" || ++heard > 1)
                    return;
                if (c.serveAgain)
                    EXPECT_EQ(client.InitializeServer(4, ownPort), 0);
                else
                    EXPECT_EQ(client.Connect("127.0.0.1", serverPort, 0, ""), 0);
            });
        net.Messages(client).clear();

        c.end(server, client);
        if (c.serveAgain)
        {
            ASSERT_TRUE(net.RunUntil([&] { return heard > 0; }, 2000, 10));
            EXPECT_TRUE(client.IsServer());
            NetworkManager& newcomer = net.Add();
            ASSERT_TRUE(net.Join(newcomer, client));
            EXPECT_EQ(newcomer.GetPlayerID(), 1);
        }
        else
        {
            ASSERT_TRUE(net.RunUntil([&] { return client.IsClient(); }, 2000, 10));
            EXPECT_EQ(client.GetPlayerID(), 2);
        }
        EXPECT_EQ(heard, 1) << "told once of the one connection it lost";
    }
}

TEST(NetworkManager, ConnectionFailuresReachTheScriptsWithTheirCodes)
{
    struct Case
    {
        const char* what;
        int code;
        const char* error;
        // Prepares the server (may be left stopped) and starts the client.
        std::function<void(NetworkManager& server, NetworkManager& client, uint16_t silentPort)> act;
    };
    const Case cases[] = {
        {"nobody answers", 14, "The connection request to 127.0.0.1:",
         [](NetworkManager&, NetworkManager& client, uint16_t silentPort)
         { client.Connect("127.0.0.1", silentPort, 0, ""); }},
        {"the server is full", 17, "The system we attempted to connect to is not accepting new connections.",
         [](NetworkManager& server, NetworkManager& client, uint16_t)
         {
             server.InitializeServer(0, 0);
             client.Connect("127.0.0.1", server.GetInternalPort(), 0, "");
         }},
        {"keys differ", 20, "We preset an RSA public key which does not match",
         [](NetworkManager& server, NetworkManager& client, uint16_t)
         {
             server.InitializeServer(4, 0);
             client.Connect("127.0.0.1", server.GetInternalPort(), 0, "");
             Receive(client, {MsgKeyMismatch}, Loopback(uint16_t(server.GetInternalPort())));
         }},
        {"banned", 21, "We are banned from the system we attempted to connect to.",
         [](NetworkManager& server, NetworkManager& client, uint16_t)
         {
             server.InitializeServer(4, 0);
             server.GetPeer().Ban("127.0.0.1", 0);
             client.Connect("127.0.0.1", server.GetInternalPort(), 0, "");
         }},
        {"wrong password", 22, "The remote system is using a password and has refused our connection",
         [](NetworkManager& server, NetworkManager& client, uint16_t)
         {
             server.SetIncomingPassword("secret");
             server.InitializeServer(4, 0);
             client.Connect("127.0.0.1", server.GetInternalPort(), 0, "guess");
         }},
        {"no address answers a ping", -5, "Unable to connect internally to NAT target(s), no response.",
         [](NetworkManager&, NetworkManager& client, uint16_t silentPort) {
             client.ConnectToIPs({"192.0.2.1", "198.51.100.1"}, silentPort, 0, "");
         }},
        {"the NAT target is unknown", 61, "NAT target 10.1.2.3:",
         [](NetworkManager&, NetworkManager& client, uint16_t silentPort)
         {
             client.Connect("127.0.0.1", silentPort, 0, "");
             Receive(client, {MsgNatTargetNotConnected, 10, 1, 2, 3, 0x10, 0x27}, Loopback(silentPort));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SocketHandle silent = CreateBoundSocket(0, "127.0.0.1");
        ASSERT_NE(silent, kInvalidSocket);
        SteppedNetworkManagers net;
        NetworkManager& server = net.Add();
        NetworkManager& client = net.Add();
        LogCapture log;
        c.act(server, client, GetLocalPort(silent));
        net.RunUntil([&] { return !net.Messages(client).empty(); }, 200, 100);
        EXPECT_EQ(net.Messages(client), (Messages{{"OnFailedToConnect", c.code}}));
        EXPECT_TRUE(log.Contains(c.error)) << log.GetText();
        EXPECT_FALSE(client.IsClient());
        CloseSocket(silent);
    }
}

TEST(NetworkManager, ARefusalOverTheConnectionFailsTheJoinOnce)
{
    struct Case
    {
        const char* what;
        int connections;
        const char* password;
        int code;
    };
    const Case cases[] = {
        {"wrong password", 4, "guess", 22},
        {"no room", 0, "secret", 17},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteppedNetworkManagers net;
        NetworkManager& server = net.Add();
        server.SetIncomingPassword("secret");
        ASSERT_EQ(server.InitializeServer(c.connections, 0), 0);
        NetworkManager& client = net.Add();
        ASSERT_EQ(client.Connect("127.0.0.1", server.GetInternalPort(), 0, c.password), 0);
        ASSERT_TRUE(net.RunUntil([&] { return !net.Messages(client).empty(); }, 200, 10));
        // Past the attempt's own time limit: nothing more is reported, and
        // neither side keeps a slot for the attempt.
        net.RunFor(120, 100);
        EXPECT_EQ(net.Messages(client), (Messages{{"OnFailedToConnect", c.code}}));
        EXPECT_EQ(client.GetPeer().CountActiveSlots(), 0);
        EXPECT_EQ(server.GetPeer().CountActiveSlots(), 0);
    }
}

// A running server's cap is the players it takes, as InitializeServer's is:
// lowered to the players there, the next is turned away; -1 holds those
// there; raised, the next gets in.
TEST(NetworkManager, ACapSetWhileServingCountsPlayers)
{
    SteppedNetworkManagers net;
    NetworkManager& server = net.Add();
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    NetworkManager& first = net.Add();
    ASSERT_TRUE(net.Join(first, server));
    net.Frame();

    const struct
    {
        const char* what;
        int cap;
        int reads;
        bool joins;
    } cases[] = {
        {"lowered to the one there", 1, 1, false},
        {"the players there", -1, 1, false},
        {"raised by one", 2, 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server.SetMaxConnections(c.cap), c.reads);
        EXPECT_EQ(server.GetMaxConnections(), c.reads);
        NetworkManager& next = net.Add();
        ASSERT_EQ(next.Connect("127.0.0.1", server.GetInternalPort(), 0, ""), 0);
        ASSERT_TRUE(net.RunUntil([&] { return !net.Messages(next).empty(); }, 200, 10));
        EXPECT_EQ(net.Messages(next),
                  c.joins ? (Messages{{"OnConnectedToServer", 0}}) : (Messages{{"OnFailedToConnect", 17}}));
    }
}

TEST(NetworkManager, ConnectingByPingJoinsTheAddressThatAnswers)
{
    SteppedNetworkManagers net;
    NetworkManager& server = net.Add();
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    NetworkManager& client = net.Add();
    LogCapture log;
    // Documentation addresses: nothing answers there.
    ASSERT_EQ(client.ConnectToIPs({"192.0.2.1", "127.0.0.1", "", "198.51.100.1"}, server.GetInternalPort(), 0, ""), 0);
    EXPECT_TRUE(client.IsConnectByPingPending());
    ASSERT_TRUE(net.RunUntil([&] { return client.IsClient(); }));
    EXPECT_FALSE(client.IsConnectByPingPending());
    EXPECT_EQ(client.GetPlayerID(), 1);
    EXPECT_EQ(net.Messages(client), (Messages{{"OnConnectedToServer", 0}}));
    EXPECT_TRUE(log.Contains("Received pong from 127.0.0.1:")) << log.GetText();
    // No time-out follows once connected.
    net.RunFor(60, 100);
    EXPECT_EQ(net.Messages(client), (Messages{{"OnConnectedToServer", 0}}));

    const Messages nothing;
    struct Case
    {
        std::vector<std::string> ips;
        int result;
    };
    const Case cases[] = {{{}, -4}, {{"", ""}, 0}};
    for (const Case& c : cases)
    {
        NetworkManager& other = net.Add();
        EXPECT_EQ(other.ConnectToIPs(c.ips, 1, 0, ""), c.result);
        EXPECT_FALSE(other.GetPeer().IsRunning());
        EXPECT_FALSE(other.IsConnectByPingPending());
    }
}

// Joining by a list right after a refused join starts over, as a join by
// one address does: the refused attempt's connection is no part of it.
TEST(NetworkManager, ConnectingByPingAfterARefusalStartsOver)
{
    SteppedNetworkManagers net;
    NetworkManager& server = net.Add();
    server.SetIncomingPassword("secret");
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    NetworkManager& client = net.Add();
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetInternalPort(), 0, "guess"), 0);
    ASSERT_TRUE(net.RunUntil([&] { return !net.Messages(client).empty(); }, 200, 10));
    EXPECT_EQ(net.Messages(client), (Messages{{"OnFailedToConnect", 22}}));

    ASSERT_EQ(client.ConnectToIPs({"127.0.0.1", "127.0.0.1"}, server.GetInternalPort(), 0, "secret"), 0);
    ASSERT_TRUE(net.RunUntil([&] { return net.Messages(client).size() > 1; }, 200, 100));
    EXPECT_EQ(net.Messages(client), (Messages{{"OnFailedToConnect", 22}, {"OnConnectedToServer", 0}}));
    EXPECT_TRUE(client.IsClient());
}

TEST(NetworkManager, DispatchByMessageIdLogsWhatNobodyHandles)
{
    SteppedNetworkManagers net;
    NetworkManager& server = net.Add();
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    const PeerAddress stranger = Loopback(40000);
    const PeerAddress proxy = Loopback(40001);
    server.SetUseProxy(true);
    server.SetProxyAddress(proxy);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        PeerAddress sender;
        const char* logged;
    };
    const Case cases[] = {
        {"a bare time stamp is id 24", {24, 1, 2, 3, 4}, stranger, "Unhandled message 24 from 127.0.0.1:40000"},
        {"an unknown id", {99, 1}, stranger, "Unhandled message 99 from 127.0.0.1:40000"},
        {"state for a view that does not exist",
         {24, 1, 2, 3, 4, 71, 0, 0},
         stranger,
         "Received state update for view id' SceneID: 0 Level Prefix: 0' but the NetworkView doesn't exist"},
        {"a relayed message from a system that is not the proxy",
         {79, 1, 2, 3, 4, 5, 6, 75, 1, 0, 0, 0},
         stranger,
         "Unhandled message 79 from 127.0.0.1:40000"},
        {"a relayed message too short for its inner id",
         {79, 1, 2, 3, 4, 5, 6},
         proxy,
         "Unhandled relayed message -1 from 1.2.3.4:"},
        {"a relayed message of no known kind",
         {79, 1, 2, 3, 4, 5, 6, 99},
         proxy,
         "Unhandled relayed message 99 from 1.2.3.4:"},
        {"a join request from a system that never connected", {75, 1, 0, 0, 0}, stranger, "Unhandled message 75 from"},
        {"a welcome sent to a server", {73, 1, 0, 0, 0}, stranger, "Unhandled message 73 from"},
        {"tampering", {23}, stranger, "A packet has been tampered with in transit."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Receive(server, c.bytes, c.sender);
        server.NetworkUpdate();
        EXPECT_TRUE(log.Contains(c.logged)) << log.GetText();
    }
    EXPECT_EQ(server.GetConnectionCount(), 0);
    EXPECT_EQ(net.Messages(server), (Messages{{"OnServerInitialized", 0}}));
}

TEST(NetworkManager, AProxiedClientJoinsAndLeavesThroughTheRelay)
{
    SteppedNetworkManagers net;
    NetworkManager& server = net.Add();
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    const PeerAddress proxy = Loopback(40001);
    server.SetUseProxy(true);
    server.SetProxyAddress(proxy);
    // {79, the client 10.0.0.5:4660} in front of each relayed message.
    const std::vector<uint8_t> relay = {79, 10, 0, 0, 5, 0x34, 0x12};
    std::vector<uint8_t> join = relay;
    join.insert(join.end(), {75, 1, 0, 0, 0, 1, 0, 0, 0});
    std::vector<uint8_t> leave = relay;
    leave.push_back(MsgPeerClosed);

    Receive(server, join, proxy);
    // The same client again changes nothing.
    Receive(server, join, proxy);
    server.NetworkUpdate();
    ASSERT_EQ(server.GetConnectionCount(), 1);
    EXPECT_EQ(server.GetIPAddress(1), "10.0.0.5");
    EXPECT_EQ(server.GetPort(1), 4660);
    EXPECT_TRUE(server.FindPlayer(1)->proxied);
    Receive(server, leave, proxy);
    server.NetworkUpdate();
    EXPECT_EQ(server.GetConnectionCount(), 0);
    EXPECT_EQ(net.Messages(server),
              (Messages{{"OnServerInitialized", 0}, {"OnPlayerConnected", 1}, {"OnPlayerDisconnected", 1}}));
}

TEST(NetworkManager, RefusalsAreReportedAtMostOnceASecond)
{
    SteppedNetworkManagers net;
    NetworkManager& server = net.Add();
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    server.SetDebugLevel(1);
    server.GetPeer().Ban("127.0.0.1", 0);
    NetworkManager& client = net.Add();
    LogCapture log;
    ASSERT_EQ(client.Connect("127.0.0.1", server.GetInternalPort(), 0, ""), 0);
    ASSERT_TRUE(net.RunUntil([&] { return !net.Messages(client).empty(); }, 200, 100));
    const std::string report = "Refused 0 connection requests and 1 datagrams from banned addresses, and rejected 0 "
                               "datagrams, since the last report";
    ASSERT_TRUE(net.RunUntil([&] { return log.Contains(report); }, 20, 100)) << log.GetText();
    // The client tries again within the same second: no report until it ends.
    log.Clear();
    client.Connect("127.0.0.1", server.GetInternalPort(), 0, "");
    net.RunFor(5, 100);
    EXPECT_FALSE(log.Contains("Refused")) << log.GetText();
    net.RunFor(10, 100);
    EXPECT_TRUE(log.Contains(report)) << log.GetText();
}

TEST(NetworkManager, AFloodOfRejectedDatagramsIsLoggedOnceASecond)
{
    SteppedNetworkManagers net;
    const SteppedNetworkManagers::Pair pair = net.ServeAndJoin();
    ASSERT_NE(pair.client, nullptr);
    NetworkManager& server = *pair.server;
    LogCapture log;
    // From the client's own socket, so they belong to its connection; a
    // hundred a frame, so no socket buffer overflows, and the clock standing
    // still, so nothing of the client's own comes between them.
    const uint8_t rejected[20] = {};
    const SocketHandle socket = SteppedNetworkManagers::Peer(*pair.client).GetSocket(0);
    const PeerAddress target = Loopback(uint16_t(server.GetInternalPort()));
    for (int sent = 1; sent <= 10000; ++sent)
    {
        SendTo(socket, rejected, sizeof(rejected), target.ip, target.port);
        if (sent % 100 == 0)
            net.Frame(0);
    }
    net.RunFor(20, 100);
    size_t lines = 0;
    for (size_t at = log.GetText().find("tampered"); at != std::string::npos;
         at = log.GetText().find("tampered", at + 1))
        ++lines;
    // One line, the rest counted within its second; the connection ends
    // after a thousand in a row and what follows is not its own.
    EXPECT_EQ(lines, 2u) << log.GetText();
    EXPECT_TRUE(log.Contains("A packet has been tampered with in transit, repeated 999 times from 127.0.0.1:"))
        << log.GetText();
    EXPECT_EQ(server.GetConnectionCount(), 0);
    EXPECT_EQ(net.Messages(server).back(), (SentScriptMessage{"OnPlayerDisconnected", 1}));
}

TEST(NetworkManager, StatePassesRunAtTheSendRateOnlyWithAPlayer)
{
    SteppedNetworkManagers net;
    NetworkManager& server = net.Add();
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    net.RunFor(100, 10);
    EXPECT_EQ(server.GetLastStateSendTime(), -1.0);

    NetworkManager& client = net.Add();
    ASSERT_TRUE(net.Join(client, server));
    std::vector<double> passes;
    for (int frame = 0; frame < 100; ++frame)
    {
        net.Frame(10);
        if (passes.empty() || passes.back() != server.GetLastStateSendTime())
            passes.push_back(server.GetLastStateSendTime());
    }
    // One second at 15 passes a second, each more than 1/15 s after the last.
    EXPECT_GE(passes.size(), 13u);
    EXPECT_LE(passes.size(), 15u);
    for (size_t i = 1; i < passes.size(); ++i)
        EXPECT_GT(passes[i] - passes[i - 1], 1.0 / 15.0);
    EXPECT_NE(client.GetLastStateSendTime(), -1.0);
}

TEST(NetworkManager, QuittingDisconnectsAndPutsTheSettingsBack)
{
    SteppedNetworkManagers net;
    NetworkManager& manager = net.Add();
    manager.SetMinimumAllocatableViewIDs(10);
    manager.SetUseNat(true);
    manager.SetMaxConnections(6);
    ASSERT_EQ(manager.InitializeServer(3, 0), 0);
    manager.SetUseProxy(true);
    // The NAT plug-in rides beside the network's packet recorder.
    ASSERT_EQ(SteppedNetworkManagers::Peer(manager).GetPlugins().size(), 2u);
    manager.ShutdownOnQuit();
    EXPECT_FALSE(manager.GetPeer().IsRunning());
    EXPECT_EQ(manager.GetPeerType(), kDisconnected);
    EXPECT_EQ(manager.GetMinimumAllocatableViewIDs(), 100);
    EXPECT_FALSE(manager.GetUseNat());
    EXPECT_FALSE(manager.GetUseProxy());
    EXPECT_EQ(manager.GetMaxConnections(), 0);
    EXPECT_EQ(SteppedNetworkManagers::Peer(manager).GetPlugins().size(), 1u);
    EXPECT_EQ(net.Messages(manager), (Messages{{"OnServerInitialized", 0}, {"OnDisconnectedFromServer", 18}}));
}

TEST(NetworkManager, AStoppedQueueLeavesTheRestForLaterFrames)
{
    SteppedNetworkManagers net;
    NetworkManager& server = net.Add();
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    LogCapture log;
    Receive(server, {99}, Loopback(40000));
    server.SetMessageQueueRunning(false);
    server.NetworkUpdate();
    EXPECT_FALSE(log.Contains("Unhandled message 99"));
    server.SetMessageQueueRunning(true);
    server.NetworkUpdate();
    EXPECT_TRUE(log.Contains("Unhandled message 99"));
}

TEST(NetworkManager, LimitsAndDisconnectingPutTheSessionBack)
{
    SteppedNetworkManagers net;
    NetworkManager& manager = net.Add();
    // Stopped: no players.
    EXPECT_EQ(manager.SetMaxConnections(-1), 0);
    EXPECT_EQ(manager.GetPeer().GetIncomingLimit(), 0);
    EXPECT_EQ(manager.SetMaxConnections(5), 5);
    EXPECT_EQ(manager.GetPeer().GetIncomingLimit(), 5);

    manager.InitializeSecurity();
    ASSERT_EQ(manager.InitializeServer(3, 0), 0);
    EXPECT_TRUE(SteppedNetworkManagers::Peer(manager).GetSecurity().IsOn());
    {
        LogCapture log;
        manager.InitializeSecurity();
        manager.SetSendingEnabled(4, 1, false);
        manager.SetReceivingEnabled(4, 1, false);
        EXPECT_TRUE(log.Contains("You may not be connected when initializing security layer."));
        EXPECT_TRUE(log.Contains("SetSendingEnabled failed because the player is not connected."));
        EXPECT_TRUE(log.Contains("SetReceivingEnabled failed because the player is not connected."));
    }
    EXPECT_EQ(manager.GetPeer().GetSlotCount(), 5);
    EXPECT_EQ(manager.GetPeer().GetIncomingLimit(), 3);
    EXPECT_EQ(manager.GetGlobalSendingMask(), 0xFFFFFFFFu);
    manager.SetSendingGlobal(3, false);
    EXPECT_EQ(manager.GetGlobalSendingMask(), 0xFFFFFFF7u);
    manager.SetLevelPrefix(7);
    manager.SetIncomingPassword("pass");

    manager.Disconnect(0, true);
    EXPECT_EQ(manager.GetPeerType(), kDisconnected);
    EXPECT_EQ(manager.GetPlayerID(), -1);
    EXPECT_EQ(manager.GetGlobalSendingMask(), 0u);
    EXPECT_EQ(manager.GetLevelPrefix(), 0);
    EXPECT_EQ(manager.GetIncomingPassword(), "");
    EXPECT_FALSE(SteppedNetworkManagers::Peer(manager).GetSecurity().IsOn());
    EXPECT_EQ(manager.GetInternalPort(), 0);
    EXPECT_EQ(net.Messages(manager), (Messages{{"OnServerInitialized", 0}, {"OnDisconnectedFromServer", 18}}));

    // Disconnecting while disconnected tells nobody.
    manager.Disconnect(0, true);
    EXPECT_EQ(net.Messages(manager).size(), 2u);
}
} // namespace
