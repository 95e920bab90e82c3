/*
 * Drives NAT punch-through from a list of timed records, which requests and packets add and
 * OnUpdate moves forward and removes. On the facilitator, a punch request becomes a record that
 * passes through ping rounds and a settling wait, then ends in one time message to each side. On
 * the two ends, OnPacket turns those messages into a due time, and OnUpdate connects or probes
 * when it comes. OnAdded has to run before ConnectThroughFacilitator, which refuses to work
 * without a peer.
 */
#include "Runtime/Transport/NatPlugin.h"

#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
constexpr int kAddressBytes = 6;

// IP in network order, port lowest byte first.
void AppendAddress(std::vector<uint8_t>& out, const PeerAddress& address)
{
    uint8_t bytes[kAddressBytes];
    // The IP is copied as it lies in memory, which keeps its network order, while the shifts give
    // the port the same bytes on any host: 60000 (0xEA60) goes out as 0x60, 0xEA.
    std::memcpy(bytes, &address.ip, 4);
    bytes[4] = uint8_t(address.port);
    bytes[5] = uint8_t(address.port >> 8);
    out.insert(out.end(), bytes, bytes + kAddressBytes);
}

bool ReadAddress(const TransportPacket& packet, uint32_t at, PeerAddress& out)
{
    // All six bytes from `at` on must be there: with `at` 1, a packet of 6 bytes is refused and
    // one of 7 is read. On refusal `out` stays as it was.
    if (packet.length < at + kAddressBytes)
        return false;
    std::memcpy(&out.ip, packet.data + at, 4);
    out.port = uint16_t(packet.data[at + 4] | packet.data[at + 5] << 8);
    return true;
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first, the order in which OnPacket puts the time together again.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void Send(TransportPeer& peer, const std::vector<uint8_t>& bytes, SendPriority priority, const PeerAddress& to)
{
    peer.SendBytes(bytes.data(), int(bytes.size()), priority, SendReliability::Reliable, 0, to, false);
}

std::vector<uint8_t> AddressMessage(uint8_t id, const PeerAddress& address)
{
    std::vector<uint8_t> bytes{id};
    AppendAddress(bytes, address);
    return bytes;
}

bool IsDue(uint32_t dueTime, uint32_t now)
{
    // The signed difference survives the wrap of the 32-bit clock: due at 0xFFFFFFF0 and now at
    // 0x10 gives 32, so it is due. This holds while the two times are less than 2^31 ms apart.
    return int32_t(now - dueTime) >= 0;
}
} // namespace

NatPlugin::NatPlugin(bool facilitator)
    : m_Facilitator(facilitator)
{
}

bool NatPlugin::ConnectThroughFacilitator(const char* host, uint16_t port, const uint8_t* password, int passwordLength,
                                          const PeerAddress& facilitator)
{
    if (m_Peer == nullptr || host == nullptr || !m_Peer->HasConnection(facilitator))
        return false;
    PeerAddress target;
    target.FromDotted(host);
    target.port = port;
    // dueTime stays 0, so OnUpdate leaves the record alone until MsgPunchConnectAt supplies a time
    // or the record expires.
    PunchRecord record;
    record.target = target;
    record.facilitator = facilitator;
    record.expiry = GetTime() + kRecordLifetime;
    if (password != nullptr && passwordLength > 0)
        record.password.assign(password, password + passwordLength);
    Send(*m_Peer, AddressMessage(MsgPunchRequest, target), SendPriority::High, facilitator);
    m_Records.push_back(std::move(record));
    return true;
}

void NatPlugin::OnPunchRequest(TransportPeer& peer, const PeerAddress& requester, const PeerAddress& target,
                               uint32_t now)
{
    // The call with a null list only yields the number of connections, which sizes the vector that
    // the second call fills.
    int count = 0;
    peer.ListConnections(nullptr, count);
    std::vector<PeerAddress> connected(size_t(std::max(count, 0)));
    peer.ListConnections(connected.data(), count);
    if (std::find(connected.begin(), connected.end(), target) == connected.end())
    {
        Send(peer, AddressMessage(MsgNatTargetNotConnected, target), SendPriority::High, requester);
        return;
    }
    PunchRecord record;
    record.isFacilitatorRecord = true;
    record.target = target;
    record.requester = requester;
    // The pings at the end of this function are round one; OnUpdate adds four more before the
    // count reaches kPingRounds.
    record.rounds = 1;
    record.dueTime = now + kPingInterval;
    record.expiry = now + kRecordLifetime;
    m_Records.push_back(std::move(record));
    peer.Ping(target);
    peer.Ping(requester);
}

// Sends both sides the same moment in the layout OnPacket unpacks: the time stamp id in byte 0,
// the time in bytes 1 to 4, the punch id in byte 5. Immediate priority matters because the lead
// time runs down while a message waits.
void NatPlugin::SendTimes(TransportPeer& peer, const PunchRecord& record, uint32_t time)
{
    std::vector<uint8_t> connectAt{MsgTimeStamp};
    AppendU32(connectAt, time);
    connectAt.push_back(MsgPunchConnectAt);
    Send(peer, connectAt, SendPriority::Immediate, record.requester);
    std::vector<uint8_t> probeAt{MsgTimeStamp};
    AppendU32(probeAt, time);
    probeAt.push_back(MsgPunchProbeAt);
    // The requester already holds the target in its own record, but the target learns here whom to
    // probe.
    AppendAddress(probeAt, record.requester);
    Send(peer, probeAt, SendPriority::Immediate, record.target);
}

void NatPlugin::OnUpdate(TransportPeer& peer)
{
    const uint32_t now = GetTime();
    // An erase moves the next record into slot i, so i advances only past records that stay.
    for (size_t i = 0; i < m_Records.size();)
    {
        PunchRecord& record = m_Records[i];
        // Expiry is tested before the due time, so a record still waiting with a due time of 0 is
        // removed too.
        if (IsDue(record.expiry, now))
        {
            m_Records.erase(m_Records.begin() + ptrdiff_t(i));
            continue;
        }
        if (record.dueTime == 0 || !IsDue(record.dueTime, now))
        {
            ++i;
            continue;
        }
        if (record.isFacilitatorRecord)
        {
            // Worked out anew at each step, so pongs that arrive during the final wait still
            // count. With averages of 40 and 80 ms the wait is 120 ms and the time sent lies 400
            // ms ahead. The clamps below treat a negative average as 0.
            const int ping = std::max(peer.GetAveragePing(record.target), peer.GetAveragePing(record.requester));
            if (record.rounds < kPingRounds)
            {
                ++record.rounds;
                peer.Ping(record.target);
                peer.Ping(record.requester);
                record.dueTime = now + kPingInterval;
            }
            else if (record.rounds == kPingRounds)
            {
                ++record.rounds;
                record.dueTime = now + uint32_t(std::max(ping, 0)) * 3 / 2;
            }
            else
            {
                SendTimes(peer, record, now + uint32_t(std::max(ping, 0)) * 5);
                m_Records.erase(m_Records.begin() + ptrdiff_t(i));
                continue;
            }
            ++i;
            continue;
        }
        // This side's moment: the requester connects, the target probes.
        if (record.target != UnassignedAddress)
        {
            // Among the records that get here, only a requester's has a target; one made for
            // MsgPunchProbeAt leaves it unassigned.
            const std::string host = record.target.ToString(false);
            peer.Connect(host.c_str(), record.target.port, record.password.data(), int(record.password.size()), 0);
        }
        else
        {
            const std::string host = record.requester.ToString(false);
            peer.Probe(host.c_str(), record.requester.port, false, 0);
        }
        // Erased only after the call, because Connect reads the password out of the record.
        m_Records.erase(m_Records.begin() + ptrdiff_t(i));
    }
}

PluginResult NatPlugin::OnPacket(TransportPeer& peer, TransportPacket& packet)
{
    if (packet.length == 0)
        return PluginResult::Continue;
    const uint32_t now = GetTime();
    uint8_t id = packet.data[0];
    uint32_t time = 0;
    // Offset of the first byte after the message id: 1 for a plain message, 6 behind a time stamp.
    // The punch handlers also use it to accept only the form they expect.
    uint32_t body = 1;
    if (id == MsgTimeStamp && packet.length >= 6)
    {
        for (int i = 0; i < 4; ++i)
            time |= uint32_t(packet.data[1 + i]) << (8 * i);
        id = packet.data[5];
        body = 6;
    }
    switch (id)
    {
    case MsgPunchRequest:
    {
        PeerAddress target;
        if (m_Facilitator && body == 1 && ReadAddress(packet, 1, target))
            OnPunchRequest(peer, packet.sender, target, now);
        return PluginResult::StopAndRelease;
    }
    case MsgPunchConnectAt:
    {
        // The message names no target, so it goes to the oldest record for this facilitator that
        // has no time yet. A record that already has one is not matched again.
        const auto record =
            std::find_if(m_Records.begin(), m_Records.end(),
                         [&](const PunchRecord& r)
                         { return !r.isFacilitatorRecord && r.facilitator == packet.sender && r.dueTime == 0; });
        if (body == 6 && record != m_Records.end())
        {
            const std::string host = record->target.ToString(false);
            peer.SendLowTtl(host.c_str(), record->target.port, 0);
            // 0 means "not known yet".
            record->dueTime = time != 0 ? time : 1;
        }
        return PluginResult::StopAndRelease;
    }
    case MsgPunchProbeAt:
    {
        PeerAddress requester;
        if (body == 6 && ReadAddress(packet, body, requester))
        {
            PunchRecord record;
            record.facilitator = packet.sender;
            record.requester = requester;
            record.dueTime = time != 0 ? time : 1;
            record.expiry = now + kRecordLifetime;
            // The record is moved from here, so the lines after it use the local `requester`.
            m_Records.push_back(std::move(record));
            const std::string host = requester.ToString(false);
            peer.SendLowTtl(host.c_str(), requester.port, 0);
        }
        return PluginResult::StopAndRelease;
    }
    case MsgNatTargetNotConnected:
    case MsgNatTargetLost:
    {
        const auto record = std::find_if(m_Records.begin(), m_Records.end(),
                                         [&](const PunchRecord& r)
                                         { return !r.isFacilitatorRecord && r.facilitator == packet.sender; });
        // With no request pending the notice stops here; otherwise it is passed on after the
        // record is dropped, so the failure can be noticed further along.
        if (record == m_Records.end())
            return PluginResult::StopAndRelease;
        m_Records.erase(record);
        return PluginResult::Continue;
    }
    case MsgPeerClosed:
    case MsgPeerLost:
        DropRecordsOf(peer, packet.sender);
        return PluginResult::Continue;
    default:
        return PluginResult::Continue;
    }
}

void NatPlugin::OnConnectionClosed(TransportPeer& peer, const PeerAddress& address)
{
    DropRecordsOf(peer, address);
}

void NatPlugin::DropRecordsOf(TransportPeer& peer, const PeerAddress& address)
{
    // Records on the two ends are not touched here; they leave when due, on expiry or through a
    // failure notice.
    if (!m_Facilitator)
        return;
    for (size_t i = 0; i < m_Records.size();)
    {
        const PunchRecord& record = m_Records[i];
        if (!record.isFacilitatorRecord || (record.target != address && record.requester != address))
        {
            ++i;
            continue;
        }
        // Only the loss of the target is reported. If the requester left, the target needs no
        // word, since it gets no punch message before SendTimes, after which the record is gone.
        if (record.target == address)
            Send(peer, AddressMessage(MsgNatTargetLost, record.target), SendPriority::High, record.requester);
        m_Records.erase(m_Records.begin() + ptrdiff_t(i));
    }
}
