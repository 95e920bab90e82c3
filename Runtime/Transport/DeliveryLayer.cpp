#include "Runtime/Transport/DeliveryLayer.h"

#include "Runtime/Transport/DatagramEnvelope.h"
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/DeliveryHook.h"
#include "Runtime/Transport/TransportMessageId.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint64_t kStartSendInterval = 100000;
constexpr uint64_t kMaxSendInterval = 100000;
constexpr uint64_t kStartLowestRoundTrip = 1000000;
constexpr uint64_t kStartLastRoundTripMilliseconds = 1000;
constexpr uint64_t kStartResendTimeout = 1000000;
constexpr uint64_t kMinResendTimeout = 30000;
// A round trip above the timeout is an outlier; this stands in for it.
constexpr uint64_t kOutlierRoundTripMilliseconds = 500;
constexpr uint64_t kStatisticsWindow = 10000000;
// After a pause the layer catches up by at most this many intervals.
constexpr uint64_t kMaxAllowanceIntervals = 10;
// What holding one fragment or early message costs beyond its bytes, so
// many tiny ones are capped too.
constexpr int64_t kHeldRecordOverhead = int64_t(sizeof(DeliveryRecord)) + 64;

int64_t HeldCost(int bytes)
{
    return bytes + kHeldRecordOverhead;
}

// Is ordering index n older than the expected index w, with wrap-around.
bool IsOlderIndex(uint32_t n, uint32_t w)
{
    if (w > 0x7FFFFFFF)
        return w - 0x7FFFFFFE <= n && n < w;
    return n < w || n >= w + 0x80000000u;
}

// Is index n within the window around the expected index w, either way.
bool IsNearIndex(uint32_t n, uint32_t w)
{
    return n - w <= DeliveryLayer::kIndexWindow || w - n <= DeliveryLayer::kIndexWindow;
}

void AppendBits(uint8_t* out, uint64_t& bitPosition, const uint8_t* source, int bits)
{
    if ((bitPosition & 7) == 0)
    {
        std::memcpy(out + bitPosition / 8, source, size_t((bits + 7) / 8));
        bitPosition += uint64_t(bits);
        return;
    }
    // Only fragments that a well-behaved sender never makes (a fragment
    // before the last that is not whole bytes) take this path.
    for (int i = 0; i < bits; ++i, ++bitPosition)
    {
        const bool bit = (source[i / 8] & (0x80 >> (i % 8))) != 0;
        uint8_t& target = out[bitPosition / 8];
        const uint8_t mask = uint8_t(0x80 >> (bitPosition % 8));
        target = bit ? uint8_t(target | mask) : uint8_t(target & ~mask);
    }
}
} // namespace

DeliveryLayer::DeliveryLayer()
    : m_Datagram(kDatagramBufferBytes)
    , m_Sealed(new uint8_t[kDatagramBufferBytes + DatagramEnvelope::kMaxGrowth])
{
    StartOver();
}

DeliveryLayer::~DeliveryLayer()
{
    FreeMessages();
}

void DeliveryLayer::StartOver()
{
    for (Channel& channel : m_Channels)
    {
        channel.orderedWriteIndex = channel.newestWriteIndex = 0;
        channel.orderedReadIndex = channel.newestReadIndex = 0;
    }
    m_Statistics = DeliveryStatistics();
    m_MessageCounter = 0;
    m_NumbersGiven = 0;
    m_SplitCounter = 0;
    m_SendCounter = 0;
    m_SendInterval = kStartSendInterval;
    m_LowestRoundTrip = kStartLowestRoundTrip;
    m_LastRoundTripMilliseconds = kStartLastRoundTripMilliseconds;
    m_ResendTimeout = kStartResendTimeout;
    m_NextSendTime = 0;
    m_LastUpdateTime = 0;
    m_AckTimer = 0;
    m_WindowStartTime = 0;
    m_UsedUpAllowance = false;
    m_LinkIdle = false;
    m_LastSpeedUpTime = m_LastSlowDownTime = 0;
    m_RemoteTime = 0;
    m_Dead = false;
}

void DeliveryLayer::FreeMessages()
{
    for (auto& queue : m_SendQueues)
    {
        for (DeliveryRecord* record : queue)
            m_Pool.Release(record);
        queue.clear();
    }
    // Every unacknowledged record is also in the resend queue.
    for (DeliveryRecord* record : m_ResendQueue)
        m_Pool.Release(record);
    m_ResendQueue.clear();
    m_ResendIndex.clear();
    m_UrgentInFlight = 0;
    for (Channel& channel : m_Channels)
    {
        for (auto& [index, record] : channel.early)
            m_Pool.Release(record);
        channel.early.clear();
    }
    for (auto& [id, entry] : m_Splits)
        for (auto& [index, record] : entry.fragments)
            m_Pool.Release(record);
    m_Splits.clear();
    m_Output.clear();
    m_Delayed.clear();
    m_Acks.Clear();
    m_DuplicateFilter.Clear();
    m_UnorderedNumbers.clear();
    m_HeldBytes = 0;
    m_FragmentsHeld = 0;
    m_EarlyHeld = 0;
}

void DeliveryLayer::Reset(bool keepActive)
{
    FreeMessages();
    if (keepActive)
        StartOver();
}

void DeliveryLayer::SetEnvelope(std::unique_ptr<DatagramEnvelope> envelope)
{
    m_Envelope = std::move(envelope);
}

void DeliveryLayer::SetSimulation(uint32_t maxBitsPerSecond, uint32_t extraPingMilliseconds, uint32_t pingVariance)
{
    m_SimulatedBitsPerSecond = maxBitsPerSecond;
    m_ExtraPingMilliseconds = extraPingMilliseconds;
    m_PingVariance = pingVariance;
}

bool DeliveryLayer::Send(std::unique_ptr<uint8_t[]> data, int bitLength, SendPriority priority,
                         SendReliability reliability, int channel, int mtu, uint64_t now)
{
    if (data == nullptr || bitLength <= 0)
        return false;
    priority = ClampPriority(int(priority));
    reliability = ClampReliability(int(reliability));
    channel = ClampChannel(channel);

    Channel& state = m_Channels[channel];
    uint32_t orderingIndex = 0;
    if (IsNewestOnly(reliability))
        orderingIndex = state.newestWriteIndex++;
    else if (reliability == SendReliability::ReliableOrdered)
        orderingIndex = state.orderedWriteIndex++;

    auto makeRecord = [&]()
    {
        DeliveryRecord* record = m_Pool.Acquire();
        record->priority = priority;
        record->reliability = reliability;
        record->orderingChannel = uint8_t(IsSequenced(reliability) ? channel : 0);
        record->orderingIndex = orderingIndex;
        record->creationTime = now;
        return record;
    };

    const int budget = GetDatagramBudget(mtu, m_Envelope != nullptr);
    auto& queue = m_SendQueues[int(priority)];
    if (FitsUnsplit(bitLength, reliability, budget))
    {
        DeliveryRecord* record = makeRecord();
        record->bitLength = bitLength;
        record->data = std::move(data);
        queue.push_back(record);
        ++m_Statistics.messagesUnsplit;
        return true;
    }

    const int64_t fragmentBytes = GetFragmentBytes(reliability, budget);
    const int64_t bytes = (int64_t(bitLength) + 7) / 8;
    if ((bytes - 1) / fragmentBytes + 1 > int64_t(kMaxFragments))
    {
        // Taken back: the index was already given to it.
        if (IsNewestOnly(reliability))
            --state.newestWriteIndex;
        else if (reliability == SendReliability::ReliableOrdered)
            --state.orderedWriteIndex;
        return false;
    }
    const uint32_t count = uint32_t((bytes - 1) / fragmentBytes + 1);
    const uint16_t splitId = m_SplitCounter++;
    for (uint32_t i = 0; i < count; ++i)
    {
        DeliveryRecord* record = makeRecord();
        const int64_t offset = int64_t(i) * fragmentBytes;
        record->bitLength = i + 1 < count ? int(fragmentBytes * 8) : int(int64_t(bitLength) - offset * 8);
        record->data.reset(new uint8_t[size_t(record->GetByteLength())]);
        std::memcpy(record->data.get(), data.get() + offset, size_t(record->GetByteLength()));
        record->splitId = splitId;
        record->splitIndex = i;
        record->splitCount = count;
        queue.push_back(record);
    }
    ++m_Statistics.messagesSplit;
    m_Statistics.fragmentsMade += count;
    return true;
}

DeliveryLayer::Built DeliveryLayer::BuildDatagram(int mtu, uint64_t now, bool acknowledgementsOnly,
                                                  const PeerAddress& address, std::span<DeliveryHook* const> hooks)
{
    m_Datagram.Reset();
    const bool hasAcks = !m_Acks.IsEmpty();
    if (hasAcks)
    {
        const int count = WriteAcks(m_Datagram, m_RemoteTime, m_Acks, mtu);
        m_Acks.RemoveFront(count);
        m_Statistics.acknowledgementsSent += uint64_t(count);
        m_Statistics.acknowledgementBitsSent += uint64_t(m_Datagram.GetBitsUsed());
    }
    else
    {
        m_Datagram.WriteZeroBit();
    }

    const int limitBits = (GetDatagramBudget(mtu, m_Envelope != nullptr) + kDatagramHeaderBytes) * 8;
    const uint32_t nowMilliseconds = uint32_t(now / 1000);
    bool hasMessages = false;
    bool wroteUrgent = false;
    auto fits = [&](const DeliveryRecord& record)
    {
        const int start = m_Datagram.GetBitsUsed() + (hasMessages ? 0 : 1 + 32);
        return GetBlockEndBits(record, start) <= limitBits;
    };
    auto write = [&](DeliveryRecord& record)
    {
        if (!hasMessages)
        {
            m_Datagram.WriteOneBit();
            m_Datagram.Write(nowMilliseconds);
            hasMessages = true;
        }
        WriteBlock(m_Datagram, record);
        for (DeliveryHook* hook : hooks)
            hook->OnMessageRecord(record, true, m_SendCounter, address, nowMilliseconds);
    };

    bool full = acknowledgementsOnly;
    while (!full && !m_ResendQueue.empty())
    {
        DeliveryRecord* record = m_ResendQueue.front();
        if (record->nextActionTime == 0)
        {
            m_ResendQueue.pop_front();
            m_Pool.Release(record);
            continue;
        }
        if (record->nextActionTime > now)
            break;
        if (!fits(*record))
        {
            full = true;
            break;
        }
        m_ResendQueue.pop_front();
        write(*record);
        record->datagramNumber = m_SendCounter;
        record->nextActionTime = now + m_ResendTimeout;
        m_ResendQueue.push_back(record);
        ++m_Statistics.messagesResent;
        m_Statistics.messageBitsResent += uint64_t(record->bitLength);
    }

    for (int priority = 0; !full && priority < kSendPriorityCount; ++priority)
    {
        auto& queue = m_SendQueues[priority];
        while (!queue.empty())
        {
            DeliveryRecord* record = queue.front();
            if (!IsReliable(record->reliability) && m_UnreliableLifetime != 0 &&
                now - record->creationTime > m_UnreliableLifetime)
            {
                queue.pop_front();
                m_Pool.Release(record);
                continue;
            }
            if (!fits(*record))
                break;
            queue.pop_front();
            record->messageNumber = m_MessageCounter++;
            ++m_NumbersGiven;
            record->firstSendTime = nowMilliseconds;
            record->datagramNumber = m_SendCounter;
            write(*record);
            wroteUrgent = wroteUrgent || record->priority != SendPriority::Low;
            ++m_Statistics.messagesSent[priority];
            m_Statistics.messageBitsSent[priority] += uint64_t(record->bitLength);
            if (!IsReliable(record->reliability))
            {
                m_Pool.Release(record);
                continue;
            }
            record->nextActionTime = now + m_ResendTimeout;
            m_ResendIndex.emplace(record->messageNumber, record);
            if (record->priority != SendPriority::Low)
            {
                ++m_UrgentInFlight;
                wroteUrgent = true;
            }
            m_ResendQueue.push_back(record);
            if (m_AckTimer == 0)
                m_AckTimer = now;
        }
    }

    if (!hasMessages)
        m_Datagram.WriteZeroBit();
    if (!hasAcks && !hasMessages)
        return Built::Nothing;
    ++m_SendCounter;
    // Low-priority messages are the ones that can wait; an idle link's filler
    // does not make it busy.
    if (wroteUrgent)
        m_LinkIdle = false;
    return hasMessages ? Built::WithMessages : Built::AcknowledgementsOnly;
}

void DeliveryLayer::SendDatagram(SocketHandle socket, const PeerAddress& address, uint64_t now)
{
    const uint8_t* bytes = m_Datagram.GetData();
    int length = m_Datagram.GetBytesUsed();
    if (m_Envelope != nullptr)
    {
        const int sealed = m_Envelope->Seal(bytes, length, m_Sealed.get());
        m_Statistics.encryptionBitsAdded += uint64_t(sealed - length) * 8;
        bytes = m_Sealed.get();
        length = sealed;
    }
    if (m_ExtraPingMilliseconds == 0 && m_PingVariance == 0)
    {
        Transmit(socket, address, bytes, length);
        return;
    }
    // xorshift64: the simulated delays repeat from run to run.
    m_RandomState ^= m_RandomState << 13;
    m_RandomState ^= m_RandomState >> 7;
    m_RandomState ^= m_RandomState << 17;
    const uint64_t jitter = m_PingVariance != 0 ? m_RandomState % m_PingVariance : 0;
    m_Delayed.push_back({now + uint64_t(m_ExtraPingMilliseconds) * 1000 + jitter, {bytes, bytes + length}});
}

// Counted when the datagram leaves, so a simulated delay shows in the
// statistics as it would on a slow network.
void DeliveryLayer::Transmit(SocketHandle socket, const PeerAddress& address, const uint8_t* bytes, int length)
{
    ++m_Statistics.datagramsSent;
    m_Statistics.bitsSent += uint64_t(length) * 8;
    m_Statistics.bitsSentThisWindow += uint64_t(length) * 8;
    SendTo(socket, bytes, length, address.ip, address.port);
}

void DeliveryLayer::SendDueDelayed(SocketHandle socket, const PeerAddress& address, uint64_t now)
{
    for (auto it = m_Delayed.begin(); it != m_Delayed.end();)
    {
        if (it->sendTime > now)
        {
            ++it;
            continue;
        }
        Transmit(socket, address, it->bytes.data(), int(it->bytes.size()));
        it = m_Delayed.erase(it);
    }
}

void DeliveryLayer::Update(SocketHandle socket, const PeerAddress& address, int mtu, uint64_t now,
                           std::span<DeliveryHook* const> hooks)
{
    if (now <= m_LastUpdateTime)
        return;
    m_LastUpdateTime = now;

    if (!m_ResendIndex.empty() && AckTimedOut(now))
    {
        m_Dead = true;
        SendDueDelayed(socket, address, now);
        return;
    }
    if (now - m_WindowStartTime >= kStatisticsWindow)
    {
        m_WindowStartTime = now;
        m_Statistics.bitsSentThisWindow = 0;
    }

    // Only datagrams of messages take sending slots: holding acknowledgements
    // back would look like congestion to the other side. Before the next slot
    // an idle link still lets one datagram of messages go, since nothing of
    // ours is in flight to crowd; a lone message then does not wait for the
    // interval a burst left behind. Low-priority messages alone keep to the
    // slots: they are the ones that can wait, and the idle link's filler
    // would otherwise keep it busy back to back.
    const bool slotCame = now >= m_NextSendTime;
    uint64_t allowance = 0;
    if (slotCame)
        allowance = std::min(now - m_NextSendTime, kMaxAllowanceIntervals * m_SendInterval);
    else if (m_LinkIdle && HasMessagesAbove(SendPriority::Low))
        allowance = 1;
    uint64_t sent = 0;
    for (;;)
    {
        const Built built = BuildDatagram(mtu, now, sent >= allowance, address, hooks);
        if (built == Built::Nothing)
            break;
        SendDatagram(socket, address, now);
        if (built == Built::WithMessages)
        {
            m_NextSendTime = now + m_SendInterval;
            sent += m_SendInterval;
        }
    }
    // A datagram let out early counts as a used-up allowance of one, so its
    // round trip moves the interval as a paced one would: the interval keeps
    // following the link instead of staying where a burst left it.
    if (slotCame || sent != 0)
        m_UsedUpAllowance = sent >= allowance;
    SendDueDelayed(socket, address, now);
}

bool DeliveryLayer::HandleDatagram(const uint8_t* data, int length, const PeerAddress& address, uint64_t now,
                                   std::span<DeliveryHook* const> hooks)
{
    if (data == nullptr || length <= 2)
        return true;
    ++m_Statistics.datagramsReceived;
    m_Statistics.bitsReceived += uint64_t(length) * 8;
    auto reject = [&]()
    {
        ++m_Statistics.datagramsRejected;
        m_Statistics.bitsRejected += uint64_t(length) * 8;
        return false;
    };

    const uint8_t* payload = data;
    int payloadLength = length;
    if (m_Envelope != nullptr)
    {
        if (length > kDatagramBufferBytes)
            return reject();
        std::memcpy(m_Sealed.get(), data, size_t(length));
        payloadLength = m_Envelope->Open(m_Sealed.get(), length, payload);
        if (payloadLength < 0)
            return reject();
    }

    BitBuffer in(payload, payloadLength, false);
    bool hasAcks = false;
    in.ReadBit(hasAcks);
    if (hasAcks)
    {
        uint32_t remoteTime = 0;
        if (!ReadAcks(in, remoteTime, m_ReceivedRanges) || !AcknowledgesOnlySentNumbers(m_ReceivedRanges))
            return reject();
        ApplyAcks(m_ReceivedRanges, remoteTime, now);
    }

    int blocks = 0;
    bool hasMessages = false;
    uint32_t sendTime = 0;
    if (in.ReadBit(hasMessages) && hasMessages && in.Read(sendTime))
    {
        m_RemoteTime = sendTime;
        ReceivedBlock block;
        while (in.GetUnreadBits() >= 32 && ReadBlock(in, block))
        {
            ++blocks;
            HandleBlock(block, address, now, hooks);
        }
    }
    if (blocks == 0 && !hasAcks)
        return reject();
    return true;
}

bool DeliveryLayer::AcknowledgesOnlySentNumbers(const std::vector<AckRange>& ranges) const
{
    // The numbers this side has given out are the ones just below the
    // counter; the other side can have received no other.
    const uint64_t given = std::min<uint64_t>(m_NumbersGiven, 0x80000000u);
    return std::all_of(ranges.begin(), ranges.end(),
                       [&](const AckRange& range) {
                           return m_MessageCounter - 1 - range.max < given && m_MessageCounter - 1 - range.min < given;
                       });
}

void DeliveryLayer::ApplyAcks(const std::vector<AckRange>& ranges, uint32_t remoteTime, uint64_t now)
{
    // The other side echoes the time of the last datagram it got from us: a
    // message first sent after that cannot be one it acknowledges. Damaged
    // copies of its datagrams could otherwise acknowledge messages still on
    // their way, and a message that is then lost would never be sent again.
    const uint32_t nowMilliseconds = uint32_t(now / 1000);
    const uint32_t latest = int32_t(remoteTime - nowMilliseconds) < 0 ? remoteTime : nowMilliseconds;
    // Walking the index from each range's min means a range as wide as the
    // number space costs no more than the records it finds.
    uint64_t acknowledged = 0;
    for (const AckRange& range : ranges)
    {
        uint64_t found = 0;
        for (auto it = m_ResendIndex.lower_bound(range.min); it != m_ResendIndex.end() && it->first <= range.max;)
        {
            if (int32_t(it->second->firstSendTime - latest) > 0)
            {
                ++it;
                continue;
            }
            it->second->nextActionTime = 0;
            if (it->second->priority != SendPriority::Low)
                --m_UrgentInFlight;
            it = m_ResendIndex.erase(it);
            ++found;
        }
        m_Statistics.duplicateAcknowledgements += uint64_t(range.max) - range.min + 1 - found;
        acknowledged += found;
    }
    m_AckTimer = m_ResendIndex.empty() ? 0 : now;
    if (acknowledged != 0 && m_UrgentInFlight == 0)
        m_LinkIdle = true;
    MeasureRoundTrip(remoteTime, now);
}

void DeliveryLayer::MeasureRoundTrip(uint32_t remoteTime, uint64_t now)
{
    const uint32_t nowMilliseconds = uint32_t(now / 1000);
    // An echo of a time this side has not reached yet is no measurement.
    if (remoteTime > nowMilliseconds)
        return;
    const uint64_t roundTrip = uint64_t(nowMilliseconds - remoteTime) * 1000 + now % 1000;

    uint64_t lastMilliseconds = roundTrip / 1000;
    if (lastMilliseconds > m_TimeoutMilliseconds)
        lastMilliseconds = kOutlierRoundTripMilliseconds;
    if (m_ExtraPingMilliseconds != 0 || m_PingVariance != 0)
    {
        // The variance is in microseconds; the floor is in milliseconds.
        const uint64_t simulated = 2 * (uint64_t(m_ExtraPingMilliseconds) + (m_PingVariance + 999) / 1000);
        lastMilliseconds = std::max(lastMilliseconds, simulated);
    }
    m_LastRoundTripMilliseconds = lastMilliseconds;
    m_ResendTimeout = std::max(3 * lastMilliseconds * 1000, kMinResendTimeout);

    if (m_UsedUpAllowance)
    {
        if (roundTrip >= 2 * (m_LowestRoundTrip + 500))
        {
            const uint64_t step = (m_SendInterval * 4 + 99) / 100;
            m_SendInterval += step;
            m_NextSendTime += step;
            m_LastSlowDownTime = now;
            if (m_SendInterval > kMaxSendInterval)
            {
                m_SendInterval = kMaxSendInterval;
                m_LowestRoundTrip = roundTrip;
            }
        }
        else
        {
            const uint64_t step = (m_SendInterval * 2 + 99) / 100;
            if (m_SendInterval > step)
            {
                m_SendInterval -= step;
                m_NextSendTime -= std::min(step, m_NextSendTime);
            }
            m_LastSpeedUpTime = now;
        }
    }
    if (roundTrip < m_LowestRoundTrip)
        m_LowestRoundTrip = roundTrip;
}

int64_t DeliveryLayer::GetHeldCostOfArrival(const ReceivedBlock& block) const
{
    const int bytes = (block.bitLength + 7) / 8;
    if (block.isSplit)
    {
        // The fragment that completes its message frees more than it adds.
        const auto it = m_Splits.find(block.splitId);
        const size_t held = it != m_Splits.end() ? it->second.fragments.size() : 0;
        if (held + 1 == block.splitCount)
            return 0;
        return HeldCost(bytes);
    }
    if (block.reliability == SendReliability::ReliableOrdered &&
        block.orderingIndex != m_Channels[block.orderingChannel].orderedReadIndex)
        return HeldCost(bytes);
    return 0;
}

DeliveryLayer::Arrival DeliveryLayer::Judge(const ReceivedBlock& block) const
{
    const DuplicateFilter::Verdict verdict = m_DuplicateFilter.Check(block.messageNumber);
    // A fragment that contradicts itself or its message, or stands where
    // another number's fragment already is, is no sender's: were its number
    // acknowledged, the message that truly has it would never come.
    if (block.isSplit)
    {
        if (block.splitIndex >= block.splitCount || block.splitCount > kMaxFragments)
            return Arrival::Ignore;
        const auto entry = m_Splits.find(block.splitId);
        if (entry != m_Splits.end())
        {
            if (entry->second.splitCount != block.splitCount)
                return Arrival::Ignore;
            const auto held = entry->second.fragments.find(block.splitIndex);
            if (held != entry->second.fragments.end())
                return held->second->messageNumber == block.messageNumber ? Arrival::Duplicate : Arrival::Ignore;
        }
    }
    if (block.reliability == SendReliability::ReliableOrdered)
        return JudgeOrdered(block, verdict);
    if (verdict == DuplicateFilter::Verdict::TooFarAhead || verdict == DuplicateFilter::Verdict::TooFarBehind)
        return Arrival::Ignore;
    if (IsNewestOnly(block.reliability) &&
        !IsNearIndex(block.orderingIndex, m_Channels[block.orderingChannel].newestReadIndex))
        return Arrival::Ignore;
    return verdict == DuplicateFilter::Verdict::Duplicate ? Arrival::Duplicate : Arrival::New;
}

DeliveryLayer::Arrival DeliveryLayer::JudgeOrdered(const ReceivedBlock& block, DuplicateFilter::Verdict verdict) const
{
    // An ordered message needs both a new number and a place of its channel
    // not yet taken. A damaged copy of another datagram's message keeps one
    // of the two: taken, its new number would be acknowledged for the
    // message that truly has it, or its place would go to the wrong message.
    const Channel& channel = m_Channels[block.orderingChannel];
    if (!IsNearIndex(block.orderingIndex, channel.orderedReadIndex))
        return Arrival::Ignore;
    const bool placed =
        IsOlderIndex(block.orderingIndex, channel.orderedReadIndex) || channel.early.contains(block.orderingIndex);
    if (verdict == DuplicateFilter::Verdict::New)
        return placed ? Arrival::Ignore : Arrival::New;
    if (verdict != DuplicateFilter::Verdict::Duplicate)
        return Arrival::Ignore;
    // Another copy of a message placed under its own number is acknowledged
    // again, in case the first acknowledgement was lost.
    if (placed)
        return Arrival::Duplicate;
    // A new place under a number an unordered message took: that one was a
    // damaged copy, and its acknowledgement made the sender think this
    // message arrived. Refused now, it would never come again.
    const bool takenUnordered = std::find(m_UnorderedNumbers.begin(), m_UnorderedNumbers.end(), block.messageNumber) !=
                                m_UnorderedNumbers.end();
    return takenUnordered ? Arrival::Reclaimed : Arrival::Ignore;
}

void DeliveryLayer::HandleBlock(const ReceivedBlock& block, const PeerAddress& address, uint64_t now,
                                std::span<DeliveryHook* const> hooks)
{
    Arrival arrival = Judge(block);
    // Refused before it is acknowledged, so a reliable sender sends it again
    // once there is room, and nothing ordered is lost.
    if ((arrival == Arrival::New || arrival == Arrival::Reclaimed) &&
        m_HeldBytes + GetHeldCostOfArrival(block) > m_HeldBytesLimit)
        arrival = Arrival::Ignore;
    if (arrival == Arrival::Ignore)
    {
        ++m_Statistics.messagesDropped;
        return;
    }

    DeliveryRecord* record = m_Pool.Acquire();
    record->messageNumber = block.messageNumber;
    record->reliability = block.reliability;
    record->orderingChannel = block.orderingChannel;
    record->orderingIndex = block.orderingIndex;
    if (block.isSplit)
    {
        record->splitId = block.splitId;
        record->splitIndex = block.splitIndex;
        // A count of 0 is contradictory; it stays marked as a fragment.
        record->splitCount = block.splitCount;
    }
    record->bitLength = block.bitLength;
    record->data.reset(new uint8_t[size_t(record->GetByteLength())]);
    CopyBlockData(block, record->data.get());
    record->creationTime = now;
    for (DeliveryHook* hook : hooks)
        hook->OnMessageRecord(*record, false, m_SendCounter, address, uint32_t(now / 1000));

    if (IsReliable(record->reliability))
        m_Acks.Add(record->messageNumber);
    m_DuplicateFilter.Accept(record->messageNumber, now, now + GetTimeoutMicroseconds());
    if (arrival == Arrival::New && !IsSequenced(record->reliability))
    {
        m_UnorderedNumbers.push_back(record->messageNumber);
        if (m_UnorderedNumbers.size() > kUnorderedNumbersKept)
            m_UnorderedNumbers.pop_front();
    }
    // The number is the ordered message's now: no other copy reclaims it.
    if (arrival == Arrival::Reclaimed)
        std::erase(m_UnorderedNumbers, record->messageNumber);
    if (arrival == Arrival::Duplicate)
    {
        ++m_Statistics.duplicateMessages;
        m_Pool.Release(record);
        return;
    }
    ++m_Statistics.messagesReceived;

    if (block.isSplit)
    {
        DropStarvedReassemblies(now);
        record = JoinFragment(record, now);
        if (record == nullptr)
            return;
    }
    Deliver(record);
}

DeliveryRecord* DeliveryLayer::JoinFragment(DeliveryRecord* fragment, uint64_t now)
{
    // The entry never allocates by the count the datagram claims: fragments
    // are kept as they come, and one that contradicts its message is dropped.
    if (fragment->splitIndex >= fragment->splitCount)
    {
        Drop(fragment);
        return nullptr;
    }
    auto [it, created] = m_Splits.try_emplace(uint16_t(fragment->splitId));
    SplitEntry& entry = it->second;
    if (created)
    {
        entry.splitCount = fragment->splitCount;
        entry.reliability = fragment->reliability;
    }
    else if (entry.splitCount != fragment->splitCount || entry.fragments.contains(fragment->splitIndex))
    {
        Drop(fragment);
        return nullptr;
    }
    entry.fragments.emplace(fragment->splitIndex, fragment);
    entry.lastFragmentTime = now;
    m_HeldBytes += HeldCost(fragment->GetByteLength());
    ++m_FragmentsHeld;
    if (entry.fragments.size() == entry.splitCount)
    {
        DeliveryRecord* whole = Assemble(entry);
        m_Splits.erase(it);
        return whole;
    }
    ReportSplitProgress(entry);
    return nullptr;
}

DeliveryRecord* DeliveryLayer::Assemble(SplitEntry& entry)
{
    uint64_t totalBits = 0;
    for (const auto& [index, fragment] : entry.fragments)
        totalBits += uint64_t(fragment->bitLength);
    DeliveryRecord* whole = entry.fragments.begin()->second;
    std::unique_ptr<uint8_t[]> data(new uint8_t[size_t((totalBits + 7) / 8)]());
    uint64_t position = 0;
    for (auto& [index, fragment] : entry.fragments)
    {
        AppendBits(data.get(), position, fragment->data.get(), fragment->bitLength);
        m_HeldBytes -= HeldCost(fragment->GetByteLength());
        --m_FragmentsHeld;
        if (fragment != whole)
            m_Pool.Release(fragment);
    }
    entry.fragments.clear();
    whole->data = std::move(data);
    whole->bitLength = int(totalBits);
    whole->splitCount = 0;
    whole->splitIndex = 0;
    return whole;
}

void DeliveryLayer::ReportSplitProgress(const SplitEntry& entry)
{
    const int held = int(entry.fragments.size());
    const auto first = entry.fragments.find(0);
    if (m_SplitProgressInterval == 0 || first == entry.fragments.end() || held % m_SplitProgressInterval != 0)
        return;
    const DeliveryRecord& fragment = *first->second;
    const uint32_t numbers[3] = {uint32_t(held), entry.splitCount, uint32_t(fragment.GetByteLength())};
    const size_t length = 1 + sizeof(numbers) + size_t(fragment.GetByteLength());
    std::unique_ptr<uint8_t[]> message(new uint8_t[length]);
    message[0] = MsgSplitProgress;
    uint8_t* at = message.get() + 1;
    for (uint32_t number : numbers)
        for (int b = 0; b < 4; ++b)
            *at++ = uint8_t(number >> (8 * b));
    std::memcpy(at, fragment.data.get(), size_t(fragment.GetByteLength()));
    m_Output.push_back({std::move(message), int(length) * 8});
}

void DeliveryLayer::DropStarvedReassemblies(uint64_t now)
{
    for (auto it = m_Splits.begin(); it != m_Splits.end();)
    {
        SplitEntry& entry = it->second;
        if (IsReliable(entry.reliability) || now - entry.lastFragmentTime <= GetTimeoutMicroseconds())
        {
            ++it;
            continue;
        }
        for (auto& [index, fragment] : entry.fragments)
        {
            m_HeldBytes -= HeldCost(fragment->GetByteLength());
            --m_FragmentsHeld;
            m_Pool.Release(fragment);
        }
        ++m_Statistics.messagesDropped;
        it = m_Splits.erase(it);
    }
}

void DeliveryLayer::Deliver(DeliveryRecord* record)
{
    Channel& channel = m_Channels[record->orderingChannel];
    switch (record->reliability)
    {
    case SendReliability::Unreliable:
    case SendReliability::Reliable:
        Output(record);
        return;
    case SendReliability::ReliableOrdered:
        if (record->orderingIndex != channel.orderedReadIndex)
        {
            ++m_Statistics.sequencedOutOfOrder;
            if (!channel.early.emplace(record->orderingIndex, record).second)
            {
                Drop(record);
                return;
            }
            m_HeldBytes += HeldCost(record->GetByteLength());
            ++m_EarlyHeld;
            return;
        }
        ++m_Statistics.sequencedInOrder;
        Output(record);
        ++channel.orderedReadIndex;
        for (auto next = channel.early.find(channel.orderedReadIndex); next != channel.early.end();
             next = channel.early.find(channel.orderedReadIndex))
        {
            m_HeldBytes -= HeldCost(next->second->GetByteLength());
            --m_EarlyHeld;
            Output(next->second);
            channel.early.erase(next);
            ++channel.orderedReadIndex;
        }
        return;
    case SendReliability::UnreliableNewest:
    case SendReliability::ReliableNewest:
        if (IsOlderIndex(record->orderingIndex, channel.newestReadIndex))
        {
            ++m_Statistics.sequencedOutOfOrder;
            Drop(record);
            return;
        }
        ++m_Statistics.sequencedInOrder;
        channel.newestReadIndex = record->orderingIndex + 1;
        Output(record);
        return;
    }
}

void DeliveryLayer::Output(DeliveryRecord* record)
{
    m_Output.push_back({std::move(record->data), record->bitLength});
    m_Pool.Release(record);
}

void DeliveryLayer::Drop(DeliveryRecord* record)
{
    ++m_Statistics.messagesDropped;
    m_Pool.Release(record);
}

std::optional<DeliveredMessage> DeliveryLayer::TakeMessage()
{
    if (m_Output.empty())
        return std::nullopt;
    DeliveredMessage message = std::move(m_Output.front());
    m_Output.pop_front();
    return message;
}

bool DeliveryLayer::HasPendingWork() const
{
    for (const auto& queue : m_SendQueues)
        if (!queue.empty())
            return true;
    return HasAcksToSend() || !m_ResendIndex.empty();
}

bool DeliveryLayer::HasMessagesAbove(SendPriority priority) const
{
    for (int i = 0; i < int(priority); ++i)
        if (!m_SendQueues[i].empty())
            return true;
    return false;
}

uint64_t DeliveryLayer::GetNextMessageSendTime() const
{
    for (const auto& queue : m_SendQueues)
        if (!queue.empty())
            return std::max<uint64_t>(m_NextSendTime, 1);
    return 0;
}

bool DeliveryLayer::AckTimedOut(uint64_t now) const
{
    return m_AckTimer != 0 && now > m_AckTimer && now - m_AckTimer > GetTimeoutMicroseconds();
}

DeliveryStatistics DeliveryLayer::GetStatistics() const
{
    DeliveryStatistics statistics = m_Statistics;
    for (int i = 0; i < kSendPriorityCount; ++i)
        statistics.queuedMessages[i] = int(m_SendQueues[i].size());
    statistics.messagesAwaitingAcknowledgement = int(m_ResendIndex.size());
    statistics.fragmentsHeld = m_FragmentsHeld;
    statistics.earlyMessagesHeld = m_EarlyHeld;
    statistics.bytesHeld = m_HeldBytes;
    statistics.messagesWaitingToBeTaken = int(m_Output.size());
    return statistics;
}
