#pragma once

#include "Runtime/Transport/HostTablePlugin.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Tests/Runtime/Transport/PeerNetwork.h"

#include <cstdint>
#include <vector>

// The host table plug-in on a client peer (127.0.0.2) connected to a server
// peer (127.0.0.1) that catches the requests it sends.
class HostTablePluginPeers
{
public:
    HostTablePluginPeers()
    {
        m_Server = &m_Network.AddPeer("127.0.0.1", 4);
        m_Client = &m_Network.AddPeer("127.0.0.2", 4);
        EXPECT_TRUE(m_Network.ConnectPeers(*m_Client, *m_Server));
        m_Client->AddPlugin(&plugin);
        target = m_Client->ConnectedAddressAt(0);
    }
    ~HostTablePluginPeers() { m_Client->RemovePlugin(&plugin); }
    HostTablePluginPeers(const HostTablePluginPeers&) = delete;
    HostTablePluginPeers& operator=(const HostTablePluginPeers&) = delete;

    // The bytes of the last request the server got since the last call;
    // empty when none came.
    std::vector<uint8_t> Caught()
    {
        m_Network.RunFor(300, 10);
        std::vector<uint8_t> bytes;
        for (const ReceivedPacket& packet : m_Network.Received(*m_Server))
            if (packet.Id() >= MsgTableQuery && packet.Id() <= MsgTableRemoveRow)
                bytes = packet.bytes;
        m_Network.Received(*m_Server).clear();
        return bytes;
    }

    HostTablePlugin plugin;
    PeerAddress target;

private:
    PeerNetwork m_Network;
    UdpTransportPeer* m_Server = nullptr;
    UdpTransportPeer* m_Client = nullptr;
};
