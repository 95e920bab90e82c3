#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/Transport/DeliveryLayer.h"
#include "Runtime/Transport/DeliveryStatistics.h"
#include "Runtime/Transport/LearnedProcedureNames.h"
#include "Runtime/Transport/PingHistory.h"

#include <array>
#include <cstdint>
#include <memory>

// Where a connection stands.
enum class SlotState : uint8_t
{
    None = 0,
    CloseAfterSend = 1,     // close once everything queued is sent and acknowledged
    CloseSilently = 2,      // the same after a refusal; the application hears nothing
    CloseWhenAcked = 3,     // the other side said goodbye; close once it is acknowledged
    Requesting = 4,         // this peer sent its join request and waits for the answer
    Accepting = 5,          // this peer accepted a request and waits for MsgClientJoined
    Unverified = 6,         // granted to an address that has not sent its request yet
    AwaitingEncryption = 7, // accepted with encryption; waits for the first sealed datagram
    Connected = 8,
};

inline bool IsClosingState(SlotState state)
{
    return state == SlotState::CloseAfterSend || state == SlotState::CloseSilently ||
           state == SlotState::CloseWhenAcked;
}

// One possible connection; a peer allocates its slots when it starts and
// reuses them. Owned by the update thread.
struct RemoteSlot
{
    bool active = false;
    PeerAddress address = UnassignedAddress;
    // This peer's own address as the remote system reported it.
    PeerAddress addressSeenByRemote = UnassignedAddress;
    std::unique_ptr<DeliveryLayer> layer = std::make_unique<DeliveryLayer>();
    bool weInitiated = false;
    PingHistory pings;
    // Read by the application thread too (under its own lock).
    LearnedProcedureNames rpcNames;
    // Transport clock milliseconds.
    uint32_t nextPingTime = 0;
    uint32_t lastReliableSend = 0;
    uint32_t connectionTime = 0;
    int socketIndex = 0;
    int mtu = 0;
    // Datagrams the layer rejected since it last accepted one.
    uint32_t rejectedRun = 0;
    SlotState state = SlotState::None;
    // The connection's key once the exchange agreed one, and whether its
    // layer already encrypts with it.
    bool hasKey = false;
    bool keyInLayer = false;
    std::array<uint8_t, 16> key = {};
    // The first datagram of the other side that opened under the key came
    // (transport clock milliseconds).
    bool keyOpened = false;
    uint32_t keyOpenedTime = 0;
};

// What the update thread publishes of a slot after each cycle, for the
// application's queries.
struct SlotSummary
{
    bool active = false;
    PeerAddress address = UnassignedAddress;
    PeerAddress addressSeenByRemote = UnassignedAddress;
    bool weInitiated = false;
    int socketIndex = 0;
    int mtu = 0;
    SlotState state = SlotState::None;
    PingHistory pings;
    DeliveryStatistics statistics;
};
