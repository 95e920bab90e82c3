// A server that uses NAT moving to another facilitator: it leaves the old
// one for the new one only when it was connected, and the old one's going
// away afterwards is no lost player and no reconnection.
#include "Tests/Runtime/Network/SteppedNetworkManagers.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
PeerAddress Loopback(int port)
{
    PeerAddress address;
    address.FromDotted("127.0.0.1");
    address.port = uint16_t(port);
    return address;
}

TEST(FacilitatorChange, AConnectedServerMovesToTheNewFacilitator)
{
    LogCapture log;
    SteppedNetworkManagers net;
    // Two systems that take connections stand in for the facilitators.
    NetworkManager& first = net.Add();
    NetworkManager& second = net.Add();
    ASSERT_EQ(first.InitializeServer(4, 0), 0);
    ASSERT_EQ(second.InitializeServer(4, 0), 0);
    const PeerAddress firstAddress = Loopback(first.GetInternalPort());
    const PeerAddress secondAddress = Loopback(second.GetInternalPort());

    NetworkManager& server = net.Add();
    server.SetUseNat(true);
    server.SetFacilitatorAddress(firstAddress);
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    ASSERT_TRUE(net.RunUntil([&] { return first.GetPeer().HasConnection(Loopback(server.GetInternalPort())); }));
    EXPECT_TRUE(server.GetPeer().HasConnection(firstAddress));

    server.ChangeFacilitator(secondAddress);
    EXPECT_EQ(server.GetFacilitatorAddress(false), secondAddress);
    ASSERT_TRUE(net.RunUntil(
        [&]
        {
            return !server.GetPeer().HasConnection(firstAddress) &&
                   second.GetPeer().HasConnection(Loopback(server.GetInternalPort()));
        }));
    net.RunFor(100);
    // The old facilitator was not reconnected.
    EXPECT_FALSE(server.GetPeer().HasConnection(firstAddress));
    EXPECT_FALSE(log.Contains("Connection lost to NAT facilitator, reconnecting."));
    // Its leaving the old one made no player leave.
    EXPECT_EQ(net.Messages(server), (std::vector<SentScriptMessage>{{"OnServerInitialized", 0}}));

    // Not connected to the facilitator of the moment: it only takes note.
    NetworkManager& idle = net.Add();
    idle.ChangeFacilitator(firstAddress);
    EXPECT_EQ(idle.GetFacilitatorAddress(false), firstAddress);
    EXPECT_FALSE(idle.GetPeer().IsRunning());
}
} // namespace
