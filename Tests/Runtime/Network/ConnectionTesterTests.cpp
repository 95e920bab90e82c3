// The connection test: which addresses count as public, and each result the
// manager reports, with the connection tester and facilitator programs on
// loopback (results 0 to 3), a tester that never answers (the time-out and
// the wait before a retry, on the fake clock) and a host that does not
// serve (4). The host's address list is the test's.
#include "PlatformDependent/Sockets/LossyLink.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/HostAddresses.h"
#include "Tests/Runtime/Network/FakeHostAddresses.h"
#include "Tests/Runtime/Network/ServiceFrames.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Each test sets the host's address list, prepares a manager's connection tester and asks for a
// test. TestConnection answers -1 while the result is open, and frames then run until
// GetConnectionTestResult gives another value. The address list steers the path: with a public
// address the tester goes to state 2, with only private ones or on demand to state 1, the NAT
// test. The testers' peers move only when the fixture cycles them. The address lister is shared by
// all tests, so each one puts it back at its end.
uint32_t HostOrder(const char* dotted)
{
    in_addr address;
    EXPECT_EQ(inet_pton(AF_INET, dotted, &address), 1) << dotted;
    return ntohl(address.s_addr);
}

TEST(HostAddresses, PrivateBlocksLeaveOutTheirFirstAndLastAddress)
{
    const struct
    {
        const char* address;
        bool isPublic;
    } rows[] = {
        {"10.0.0.0", true},     {"10.0.0.1", false},        {"10.255.255.254", false},  {"10.255.255.255", true},
        {"169.254.0.0", true},  {"169.254.0.1", false},     {"169.254.255.254", false}, {"172.15.255.255", true},
        {"172.16.0.1", false},  {"172.31.255.254", false},  {"172.31.255.255", true},   {"192.168.0.0", true},
        {"192.168.0.1", false}, {"192.168.255.254", false}, {"192.168.255.255", true},  {"127.0.0.1", false},
        {"127.0.0.2", true},    {"192.0.2.2", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsPublicAddress(HostOrder(row.address)), row.isPublic) << row.address;
}

TEST(HostAddresses, OnePublicAddressAmongTheHostsIsEnough)
{
    const struct
    {
        std::vector<std::string> addresses;
        bool havePublic;
    } rows[] = {
        {{}, false},
        {{"192.168.1.20", "127.0.0.1"}, false},
        {{"10.1.2.3", "192.0.2.2", "127.0.0.1"}, true},
        {{"10.0.0.0"}, true},
    };
    for (const auto& row : rows)
    {
        UseHostAddresses(row.addresses);
        EXPECT_EQ(HavePublicAddress(), row.havePublic) << testing::PrintToString(row.addresses);
        LocalAddressTable table;
        // Filled with junk so that the zero found below must come from the call and not from
        // whatever the stack held.
        std::memset(table, 'x', sizeof(table));
        // The longest row has three addresses, so index 3 is read below; a row that filled the
        // table would read past its end.
        ASSERT_EQ(GetHostAddressTexts(table), int(row.addresses.size()));
        // Zeroed first: the slots after the list hold nothing.
        EXPECT_EQ(table[row.addresses.size()][0], 0);
    }
    SetHostAddressLister(nullptr);
}

class ConnectionTesterTest : public testing::Test
{
protected:
    // Done here and not in the tests, because a failed ASSERT leaves the test body early and the
    // next test would keep this one's addresses.
    ~ConnectionTesterTest() override { SetHostAddressLister(nullptr); }

    // The manager's tester, its peer stepped by the test.
    ConnectionTester& PrepareTester(NetworkManager& manager, const PeerAddress& testerAddress)
    {
        manager.SetConnectionTesterAddress(testerAddress);
        m_Testers.push_back(manager.GetConnectionTester());
        // Must come before the first TestConnection, which starts the peer.
        TesterPeer(manager).SetStartsStepped(true);
        return *manager.GetConnectionTester();
    }
    static UdpTransportPeer& TesterPeer(NetworkManager& manager)
    {
        // The cast is unchecked: it holds only while the tester's peer is a UdpTransportPeer.
        return static_cast<UdpTransportPeer&>(manager.GetConnectionTester()->GetPeer());
    }
    void CycleTesters()
    {
        for (ConnectionTester* tester : m_Testers)
        {
            auto& peer = static_cast<UdpTransportPeer&>(tester->GetPeer());
            // Testers of earlier rows stay in the list, and their peers stop once a result is in,
            // so stopped ones are passed over.
            if (peer.IsRunning())
                peer.RunCycle();
        }
    }
    // One frame: the testers' peers cycle, then the managers' frame.
    void Frame(uint32_t milliseconds)
    {
        CycleTesters();
        m_Net.Frame(milliseconds);
    }
    bool RunWithPrograms(const std::function<bool()>& done)
    {
        // Frame is not used in this loop, so the testers' peers are handed in as a callback;
        // without it they would not move.
        return RunWithServices(m_Net, done, [&] { CycleTesters(); });
    }
    // The error -2 counts as decided too, so callers still have to check which result came.
    static bool Decided(NetworkManager& manager) { return manager.GetConnectionTestResult() != -1; }

    SteppedNetworkManagers m_Net;
    // Not owned: the pointers are good only as long as the managers in m_Net.
    std::vector<ConnectionTester*> m_Testers;
};

TEST_F(ConnectionTesterTest, APublicServerLearnsWhetherTheTesterCanConnectBack)
{
    // Port 0 lets the system pick a free port; the real one comes from WaitUntilListening.
    ServiceProcess program(KORVA_CONNECTION_TESTER_PATH, "korva-connection-tester",
                           {"--port", "0", "--host", "127.0.0.1"});
    const PeerAddress testerAddress = program.WaitUntilListening();
    ASSERT_NE(testerAddress, UnassignedAddress);
    // The private address beside it does not matter: one public address selects the direct test.
    UseHostAddresses({"192.168.1.20", "192.0.2.2"});
    // All three servers run; they differ in whether a stranger may join. A password or zero
    // connections turns the tester away, which gives 3 just as an unreachable port would be told
    // apart from 2.
    const struct
    {
        const char* what;
        int connections;
        const char* password;
        int result;
    } rows[] = {
        {"it connects back", 4, "", 2},
        {"the server wants a password", 4, "secret", 3},
        {"the server takes nobody", 0, "", 3},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        NetworkManager& server = m_Net.Add();
        server.SetIncomingPassword(row.password);
        ASSERT_EQ(server.InitializeServer(row.connections, 0), 0);
        ConnectionTester& tester = PrepareTester(server, testerAddress);
        EXPECT_EQ(server.TestConnection(false, false), -1);
        // State 2 is the direct test, state 1 the NAT test.
        EXPECT_EQ(tester.GetState(), 2);
        ASSERT_TRUE(RunWithPrograms([&] { return Decided(server); }));
        EXPECT_EQ(server.GetConnectionTestResult(), row.result);
        // Kept: the next frames and an unforced test give the same.
        for (int frame = 0; frame < 3; ++frame)
            Frame(1);
        EXPECT_EQ(server.GetConnectionTestResult(), row.result);
        EXPECT_EQ(server.TestConnection(false, false), row.result);
        // The tester's visit made no player.
        EXPECT_EQ(server.GetConnectionCount(), 0);
        EXPECT_FALSE(tester.GetPeer().IsRunning());
    }
    EXPECT_EQ(program.Stop(), 0);
}

TEST_F(ConnectionTesterTest, TheNatTestReachesTheTesterThroughTheFacilitatorOrFails)
{
    // The facilitator starts first because the tester program needs its address on the command
    // line.
    ServiceProcess facilitator(KORVA_FACILITATOR_PATH, "korva-facilitator", {"--port", "0", "--host", "127.0.0.1"});
    const PeerAddress facilitatorAddress = facilitator.WaitUntilListening();
    ASSERT_NE(facilitatorAddress, UnassignedAddress);
    const std::string facilitatorText = facilitatorAddress.ToString();
    ServiceProcess program(KORVA_CONNECTION_TESTER_PATH, "korva-connection-tester",
                           {"--port", "0", "--host", "127.0.0.1", "--facilitator", facilitatorText});
    const PeerAddress testerAddress = program.WaitUntilListening();
    ASSERT_NE(testerAddress, UnassignedAddress);
    ASSERT_TRUE(program.WaitForLine("korva-connection-tester: connected to facilitator"));

    const struct
    {
        const char* what;
        std::vector<std::string> hostAddresses;
        bool forceNAT;
        bool routeBlocked;
        int result;
    } rows[] = {
        // Only private addresses: the NAT test without asking for it.
        {"a private host gets through", {"192.168.1.20", "127.0.0.1"}, false, false, 1},
        {"a public host asked for the NAT test gets nowhere", {"192.0.2.2"}, true, true, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        UseHostAddresses(row.hostAddresses);
        NetworkManager& manager = m_Net.Add();
        manager.SetFacilitatorAddress(facilitatorAddress);
        ConnectionTester& tester = PrepareTester(manager, testerAddress);
        // The facilitator may not yet count the tester program among its
        // peers when it first hears of it (61, an error): then the test is
        // asked again once the error no longer holds it back.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (attempt > 0)
            {
                // One frame as long as the whole wait moves the clock past the hold-back in a
                // single step.
                Frame(ConnectionTester::kRetryMilliseconds);
            }
            // An answer of -1 shows that a new test began; while an error still holds it back the
            // answer would be -2.
            ASSERT_EQ(manager.TestConnection(row.forceNAT, true), -1);
            EXPECT_EQ(tester.GetState(), 1);
            if (row.routeBlocked)
            {
                // Only the way to the tester is blocked. The facilitator can still be reached, so
                // the test runs its course and ends with 0, not with an error. The link is
                // attached after TestConnection, when the peer has its socket, and again on each
                // attempt because the peer stops after each result.
                LossyLinkSettings blocked;
                blocked.blockedTarget = testerAddress;
                AttachLossyLink(TesterPeer(manager).GetSocket(0), blocked);
            }
            ASSERT_TRUE(RunWithPrograms([&] { return Decided(manager); }));
            // Only the error is tried again; if all five attempts end in -2, the check below
            // fails.
            if (manager.GetConnectionTestResult() != -2)
                break;
        }
        EXPECT_EQ(manager.GetConnectionTestResult(), row.result);
        EXPECT_FALSE(tester.GetPeer().IsRunning());
    }
    EXPECT_EQ(program.Stop(), 0);
    EXPECT_EQ(facilitator.Stop(), 0);
}

TEST_F(ConnectionTesterTest, ATesterThatNeverAnswersTimesOutAndHoldsBackTheNextTestForElevenSeconds)
{
    LogCapture log;
    UseHostAddresses({"192.0.2.2"});
    // Takes the tester's connection and ignores its request.
    NetworkManager& silent = m_Net.Add();
    ASSERT_EQ(silent.InitializeServer(4, 0), 0);
    NetworkManager& server = m_Net.Add();
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    PeerAddress silentAddress;
    silentAddress.FromDotted("127.0.0.1");
    silentAddress.port = uint16_t(silent.GetInternalPort());
    ConnectionTester& tester = PrepareTester(server, silentAddress);
    // Taken before the test is asked for, and no frame runs between, so elapsed() counts from the
    // test's start.
    const uint64_t start = GetTimeMicroseconds() / 1000;
    const auto elapsed = [&] { return GetTimeMicroseconds() / 1000 - start; };
    ASSERT_EQ(server.TestConnection(false, false), -1);
    // The 20 s limit ends the loop if the time-out never comes.
    while (!Decided(server) && elapsed() < 20000)
        Frame(100);
    EXPECT_EQ(server.GetConnectionTestResult(), -2);
    EXPECT_GT(elapsed(), ConnectionTester::kTimeoutMilliseconds);
    // Time moves in steps of 100 ms, so the time-out can be seen up to one frame late.
    EXPECT_LE(elapsed(), ConnectionTester::kTimeoutMilliseconds + 100);
    EXPECT_TRUE(log.Contains("Timeout during connection test"));
    EXPECT_FALSE(tester.GetPeer().IsRunning());

    // Until 11 s after the failed test started, asking again, forced or
    // not, gives the error without a test.
    while (elapsed() + 100 < ConnectionTester::kRetryMilliseconds)
    {
        EXPECT_EQ(server.TestConnection(false, true), -2);
        Frame(100);
    }
    // State 0: none of the refused requests started a test.
    EXPECT_EQ(tester.GetState(), 0);
    Frame(100);
    // Unforced, yet it starts a test: an error is not kept as a result the way 2 or 3 is.
    EXPECT_EQ(server.TestConnection(false, false), -1);
    EXPECT_EQ(tester.GetState(), 2);
}

TEST_F(ConnectionTesterTest, APublicHostThatDoesNotServeHearsSoOnTheNextFrame)
{
    // The first address of the 10 block counts as public, so this host takes the direct path
    // although it never called InitializeServer.
    UseHostAddresses({"10.0.0.0"});
    NetworkManager& manager = m_Net.Add();
    // No program listens at this address; the result 4 has to come without one.
    PrepareTester(manager, {0, 1});
    EXPECT_EQ(manager.TestConnection(false, false), -1);
    // Still open after the request: the result is set by the frame, not by the call.
    EXPECT_EQ(manager.GetConnectionTestResult(), -1);
    Frame(1);
    EXPECT_EQ(manager.GetConnectionTestResult(), 4);
    EXPECT_EQ(manager.TestConnection(false, false), 4);
}
} // namespace
