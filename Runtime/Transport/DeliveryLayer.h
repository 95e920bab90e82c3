#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "PlatformDependent/Sockets/Sockets.h"
#include "Runtime/Transport/AckRangeList.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/DeliveryRecordPool.h"
#include "Runtime/Transport/DeliveryStatistics.h"
#include "Runtime/Transport/DuplicateFilter.h"
#include "Runtime/Transport/SendOptions.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class DatagramEnvelope;
class DeliveryHook;
struct ReceivedBlock;

// A message the layer has completed for the peer; the caller owns the data.
struct DeliveredMessage
{
    std::unique_ptr<uint8_t[]> data;
    int bitLength = 0;
};

// The reliability layer of one connection: packs the messages the peer hands
// it into datagrams up to the connection's MTU, numbers them, acknowledges
// what arrives, resends what the other side has not acknowledged, splits
// large messages and reassembles them, delivers ordered and newest-only
// messages per channel, drops duplicates, paces its sending with a
// delay-based rate control and notices when the other side has gone.
//
// Only the owning peer's update thread calls it. Times are the transport
// clock's microseconds, passed in by the caller. Every field of a received
// datagram is treated as hostile: parsing is bounded by the datagram's
// length, and what the layer keeps for a connection (fragments being
// reassembled, ordered messages that arrived early) is capped in bytes.
// Without an envelope nothing tells a damaged copy of a datagram from the
// peer's own, so the layer takes and acknowledges only what the peer could
// have sent: an ordered message needs a new number and a free place in its
// channel, a fragment must agree with its message, and acknowledgements
// count only for numbers this side gave out and sent before the time the
// peer echoes.
class DeliveryLayer
{
public:
    static constexpr int64_t kDefaultHeldBytesLimit = int64_t(16) << 20;
    // The most fragments a message is split into (about 380 MB at the
    // largest MTU); a fragment claiming more is no sender's.
    static constexpr uint32_t kMaxFragments = 1u << 18;
    // How far an ordering index may lie from the one a channel expects:
    // farther than any sender has messages in flight.
    static constexpr uint32_t kIndexWindow = 1u << 18;

    DeliveryLayer();
    ~DeliveryLayer();
    DeliveryLayer(const DeliveryLayer&) = delete;
    DeliveryLayer& operator=(const DeliveryLayer&) = delete;

    // Queues one message, taking over its data. An unknown priority sends as
    // High, an unknown reliability as Reliable, a channel above 31 as 0; a
    // message larger than one datagram is split here. False (and nothing
    // queued) for no data, 0 bits, or more than kMaxFragments fragments.
    // `mtu` must be the one later given to Update.
    bool Send(std::unique_ptr<uint8_t[]> data, int bitLength, SendPriority priority, SendReliability reliability,
              int channel, int mtu, uint64_t now);
    // Sends what is due to `address`: acknowledgements at once, messages and
    // resends as the pacing allows. Once the other side has acknowledged
    // every reliable message sent, the link is idle and the next datagram of
    // messages above Low priority leaves at once; the ones after it keep to
    // the pacing. Marks
    // the layer dead instead when its oldest unacknowledged message has
    // waited longer than the timeout.
    void Update(SocketHandle socket, const PeerAddress& address, int mtu, uint64_t now,
                std::span<DeliveryHook* const> hooks = {});
    // Parses one datagram from the connection's remote system. False when it
    // is rejected (it fails the envelope, its acknowledgements are malformed,
    // or it carried neither acknowledgements nor a readable message); the
    // peer treats that as tampering. A malformed message block only ends the
    // datagram: the blocks before it stay.
    bool HandleDatagram(const uint8_t* data, int length, const PeerAddress& address, uint64_t now,
                        std::span<DeliveryHook* const> hooks = {});
    // The next completed message, oldest first.
    std::optional<DeliveredMessage> TakeMessage();

    bool IsDead() const { return m_Dead; }
    bool HasPendingWork() const;
    bool HasAcksToSend() const { return !m_Acks.IsEmpty(); }
    // The acknowledgement timer runs and is older than the timeout.
    bool AckTimedOut(uint64_t now) const;
    // When the pacing lets the next message datagram go, or 0 when no
    // message waits to be sent. Acknowledgements are never held back.
    uint64_t GetNextMessageSendTime() const;
    // When the rate control last sent faster or slower; 0 before it has.
    uint64_t GetLastSpeedUpTime() const { return m_LastSpeedUpTime; }
    uint64_t GetLastSlowDownTime() const { return m_LastSlowDownTime; }

    void SetTimeout(uint32_t milliseconds) { m_TimeoutMilliseconds = milliseconds; }
    uint32_t GetTimeout() const { return m_TimeoutMilliseconds; }
    // Every n-th fragment of a split message that has its first fragment
    // reports the progress to the peer; 0 turns the reports off.
    void SetSplitProgressInterval(int count) { m_SplitProgressInterval = count > 0 ? count : 0; }
    // Unreliable messages queued longer than this are dropped unsent; 0
    // keeps them however long they wait.
    void SetUnreliableLifetime(uint32_t milliseconds) { m_UnreliableLifetime = uint64_t(milliseconds) * 1000; }
    // The envelope every datagram goes through from now on, or none. With
    // one, datagrams carry 16 bytes less.
    void SetEnvelope(std::unique_ptr<DatagramEnvelope> envelope);
    // Holds every datagram back by extraPing milliseconds plus a random
    // share of `pingVariance` microseconds before it is sent. The bandwidth
    // is kept for the peer's statistics only.
    void SetSimulation(uint32_t maxBitsPerSecond, uint32_t extraPingMilliseconds, uint32_t pingVariance);
    // The most bytes of fragments and early ordered messages held at once.
    void SetHeldBytesLimit(int64_t bytes) { m_HeldBytesLimit = bytes; }

    // Frees every message the layer holds and clears the acknowledgements;
    // with keepActive it also starts the connection over (indexes, counters,
    // timers and statistics to their start values). The timeout, lifetime,
    // progress interval, envelope and simulation stay.
    void Reset(bool keepActive);
    DeliveryStatistics GetStatistics() const;

private:
    struct Channel
    {
        uint32_t orderedWriteIndex = 0;
        uint32_t newestWriteIndex = 0;
        uint32_t orderedReadIndex = 0;
        uint32_t newestReadIndex = 0;
        // Ordered messages that arrived before their turn, by ordering index.
        std::map<uint32_t, DeliveryRecord*> early;
    };
    struct SplitEntry
    {
        uint32_t splitCount = 0;
        SendReliability reliability = SendReliability::Unreliable;
        uint64_t lastFragmentTime = 0;
        std::map<uint32_t, DeliveryRecord*> fragments;
    };
    struct DelayedDatagram
    {
        uint64_t sendTime;
        std::vector<uint8_t> bytes;
    };

    enum class Built
    {
        Nothing,
        AcknowledgementsOnly,
        WithMessages,
    };

    void StartOver();
    void FreeMessages();
    // A message of a priority sent before `priority` is queued.
    bool HasMessagesAbove(SendPriority priority) const;
    Built BuildDatagram(int mtu, uint64_t now, bool acknowledgementsOnly, const PeerAddress& address,
                        std::span<DeliveryHook* const> hooks);
    void SendDatagram(SocketHandle socket, const PeerAddress& address, uint64_t now);
    void Transmit(SocketHandle socket, const PeerAddress& address, const uint8_t* bytes, int length);
    void SendDueDelayed(SocketHandle socket, const PeerAddress& address, uint64_t now);
    // False when a range names a number this side never gave out: a damaged
    // copy of a datagram, whose acknowledgements must not be believed.
    bool AcknowledgesOnlySentNumbers(const std::vector<AckRange>& ranges) const;
    void ApplyAcks(const std::vector<AckRange>& ranges, uint32_t remoteTime, uint64_t now);
    void MeasureRoundTrip(uint32_t remoteTime, uint64_t now);
    // What a received block is: a message to take (Reclaimed: under a number
    // a damaged unordered copy took first), a copy of one taken to
    // acknowledge again, or something to drop unacknowledged.
    enum class Arrival
    {
        New,
        Reclaimed,
        Duplicate,
        Ignore,
    };
    Arrival Judge(const ReceivedBlock& block) const;
    Arrival JudgeOrdered(const ReceivedBlock& block, DuplicateFilter::Verdict verdict) const;
    void HandleBlock(const ReceivedBlock& block, const PeerAddress& address, uint64_t now,
                     std::span<DeliveryHook* const> hooks);
    int64_t GetHeldCostOfArrival(const ReceivedBlock& block) const;
    DeliveryRecord* JoinFragment(DeliveryRecord* fragment, uint64_t now);
    DeliveryRecord* Assemble(SplitEntry& entry);
    void ReportSplitProgress(const SplitEntry& entry);
    void DropStarvedReassemblies(uint64_t now);
    void Deliver(DeliveryRecord* record);
    void Output(DeliveryRecord* record);
    void Drop(DeliveryRecord* record);
    uint64_t GetTimeoutMicroseconds() const { return uint64_t(m_TimeoutMilliseconds) * 1000; }

    DeliveryRecordPool m_Pool;
    std::deque<DeliveryRecord*> m_SendQueues[kSendPriorityCount];
    // In order of sending; acknowledged records wait here until they reach
    // the head.
    std::deque<DeliveryRecord*> m_ResendQueue;
    // The unacknowledged records by message number, so an acknowledgement
    // range is found in logarithmic time.
    std::map<uint32_t, DeliveryRecord*> m_ResendIndex;
    AckRangeList m_Acks;
    DuplicateFilter m_DuplicateFilter;
    // The numbers of the last unordered messages taken, newest last.
    static constexpr size_t kUnorderedNumbersKept = 1024;
    std::deque<uint32_t> m_UnorderedNumbers;
    Channel m_Channels[kOrderingChannelCount];
    std::map<uint16_t, SplitEntry> m_Splits;
    std::deque<DeliveredMessage> m_Output;
    int64_t m_HeldBytes = 0;
    int64_t m_HeldBytesLimit = kDefaultHeldBytesLimit;
    int m_FragmentsHeld = 0;
    int m_EarlyHeld = 0;

    uint64_t m_LastUpdateTime = 0;
    uint64_t m_NextSendTime = 0;
    uint64_t m_SendInterval = 0;
    uint64_t m_LowestRoundTrip = 0;
    uint64_t m_LastRoundTripMilliseconds = 0;
    uint64_t m_ResendTimeout = 0;
    uint64_t m_AckTimer = 0;
    uint32_t m_TimeoutMilliseconds = 10000;
    uint64_t m_UnreliableLifetime = 0;
    uint64_t m_LastSpeedUpTime = 0;
    uint64_t m_LastSlowDownTime = 0;
    uint64_t m_WindowStartTime = 0;
    bool m_UsedUpAllowance = false;
    // Every reliable message above Low priority sent so far has been
    // acknowledged and none has left since: the link has room, so the next
    // datagram of messages need not wait for its slot.
    bool m_LinkIdle = false;
    // Reliable messages above Low priority awaiting acknowledgement.
    int m_UrgentInFlight = 0;
    uint32_t m_RemoteTime = 0;
    uint16_t m_SplitCounter = 0;
    uint32_t m_MessageCounter = 0;
    // How many numbers the counter has given out since the start.
    uint64_t m_NumbersGiven = 0;
    uint32_t m_SendCounter = 0;
    bool m_Dead = false;
    int m_SplitProgressInterval = 0;

    uint32_t m_SimulatedBitsPerSecond = 0;
    uint32_t m_ExtraPingMilliseconds = 0;
    uint32_t m_PingVariance = 0;
    uint64_t m_RandomState = 0x9E3779B97F4A7C15ull;
    std::deque<DelayedDatagram> m_Delayed;

    std::unique_ptr<DatagramEnvelope> m_Envelope;
    BitBuffer m_Datagram;
    std::unique_ptr<uint8_t[]> m_Sealed;
    std::vector<AckRange> m_ReceivedRanges;
    DeliveryStatistics m_Statistics;
};
