#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>
#include <memory>
#include <string>

class NatPlugin;
class NetworkManager;
class TransportPeer;

// Tells a game whether it can host and how, with a peer of its own. A host
// without a public address (or asked to) runs the NAT test: it reaches the
// connection tester through the facilitator, as a client behind a router
// would reach it. A public host that serves asks the connection tester to
// connect back to its server's port; one that does not serve can host but
// is not doing so. Main thread only.
class ConnectionTester
{
public:
    enum Result : int
    {
        kError = -2,
        kUndetermined = -1,
        kNatUnreachable = 0,
        kNatReachable = 1,
        kPublicReachable = 2,
        kPublicUnreachable = 3,
        kPublicNotServing = 4,
    };
    // A test that takes longer ends with an error; after an error the next
    // test waits until this long after the failed one started.
    static constexpr uint64_t kTimeoutMilliseconds = 10000;
    static constexpr uint64_t kRetryMilliseconds = 11000;
    static constexpr uint8_t kMsgTestRequest = 253;
    static constexpr uint8_t kMsgCannotConnectBack = 254;

    // An address without an IP takes the default host's.
    ConnectionTester(NetworkManager& manager, const PeerAddress& address, const std::string& defaultHost);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Starts a test unless one runs or a recent error holds it back; -1
    // while it runs, else the result (-2 when it cannot start).
    int Start(bool forceNAT);
    // Once a frame: handles the tester's packets; the current result.
    int Step();
    // Ends the test with this result (the manager's server saw the tester
    // connect back).
    void Finish(int result);
    // A new tester endpoint: the peer stops and the result is forgotten.
    void SetAddress(const PeerAddress& address);

    const PeerAddress& GetAddress() const { return m_Address; }
    int GetResult() const { return m_Result; }
    int GetState() const { return m_State; }
    TransportPeer& GetPeer() { return *m_Peer; }

private:
    enum State : int
    {
        kIdle = 0,
        kNatTest = 1,
        kPublicTest = 2,
    };
    void Stop(uint32_t waitMilliseconds = 0);
    void ErrorEnd();
    // One packet of the tester's peer, already released.
    void Handle(uint8_t id, const PeerAddress& sender, const PeerAddress& reported);
    void ReachThroughFacilitator(const PeerAddress& facilitator);
    void RequestConnectBack();

    NetworkManager& m_Manager;
    int m_Result = kUndetermined;
    int m_State = kIdle;
    TransportPeer* m_Peer;
    std::unique_ptr<NatPlugin> m_NatPlugin;
    PeerAddress m_Address;
    uint64_t m_StartTime = 0;
};
