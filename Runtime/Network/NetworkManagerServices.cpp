// The manager's side of the outside services: the facilitator it uses, the
// connection tester and the proxy's answer to a server.
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"

// The default host is looked up only on request and only while no address is set, so an address
// that was set wins over it. After a failed lookup the address is still returned, and the caller
// has to check it.
PeerAddress NetworkManager::GetFacilitatorAddress(bool resolve)
{
    if (resolve && m_FacilitatorAddress.ip == 0 && !ResolveDefaultHost(m_FacilitatorAddress, m_FacilitatorDefaultHost))
        LogError("Cannot resolve facilitator address, make sure you are connected to the internet before attempting "
                 "operations which require access to the facilitator (like connection testing) or set the address "
                 "to something accessible to you.");
    return m_FacilitatorAddress;
}

void NetworkManager::ChangeFacilitator(const PeerAddress& address)
{
    // Asked before the address is replaced, since afterwards the question would concern the new
    // facilitator. A connection is opened to the new one only if the old one had been connected.
    const bool wasConnected = m_Peer->HasConnection(m_FacilitatorAddress);
    if (wasConnected)
        m_Peer->CloseConnection(m_FacilitatorAddress, true, 0);
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected && !m_Peer->Connect(address.ToString(false), address.port, nullptr, 0, 0))
        LogError("Internal problem connecting to new facilitator address");
}

void NetworkManager::SetConnectionTesterAddress(const PeerAddress& address)
{
    m_ConnectionTesterAddress = address;
    if (m_ConnectionTester == nullptr)
        m_ConnectionTester = std::make_unique<ConnectionTester>(*this, address, m_ConnectionTesterDefaultHost);
    else
        m_ConnectionTester->SetAddress(address);
    // Discards the result obtained with the former address, so the next TestConnection starts a
    // test.
    m_ConnectionTestResult = -1;
}

// Any stored result other than -1 and -2 is returned as it is, and forceNAT then has no effect.
// With 3 stored, for example, 3 comes back until forceTest is set or the tester's address changes.
// While -1 or -2 is stored, each call goes to Start again and keeps its answer.
int NetworkManager::TestConnection(bool forceNAT, bool forceTest)
{
    if (m_ConnectionTestResult != -1 && m_ConnectionTestResult != -2 && !forceTest)
        return m_ConnectionTestResult;
    if (m_ConnectionTester == nullptr)
        m_ConnectionTester =
            std::make_unique<ConnectionTester>(*this, m_ConnectionTesterAddress, m_ConnectionTesterDefaultHost);
    m_ConnectionTestResult = m_ConnectionTester->Start(forceNAT);
    return m_ConnectionTestResult;
}

bool NetworkManager::IsConnectionTester(const PeerAddress& address) const
{
    // The tester is asked too, as its address can differ from the stored one.
    return address == m_ConnectionTesterAddress ||
           (m_ConnectionTester != nullptr && address == m_ConnectionTester->GetAddress());
}

void NetworkManager::HandleProxyServerInit(TransportPacket& packet)
{
    // Only the proxy this server asked may hand it a relay port.
    if (!IsServer() || !m_UseProxy || !(packet.sender == m_ProxyAddress))
    {
        ReportUnhandled("Unhandled message %d from %s", MsgProxyServerInit, packet.sender);
        return;
    }
    BitBuffer stream(packet.data, int(packet.length), false);
    ProxyServerInitAnswer answer;
    answer.Read(stream);
    NetworkTrace("Proxy version %d", answer.proxyVersion);
    // Both outcomes send the same script message, and only its number tells them apart: -2 when a
    // relay port was given, -1 when the port is 0. On failure m_RelayPort keeps its former value.
    if (answer.relayPort > 0)
    {
        m_RelayPort = answer.relayPort;
        NetworkTrace("Successfully initialized relay service from proxy server. Using port %u.",
                     unsigned(answer.relayPort));
        SendScriptMessage(EngineMessages::kOnServerInitialized, MessageData::FromInt("NetworkPlayer", -2));
        return;
    }
    NetworkTrace("Failed to initialize relay service from proxy server. No available ports reported.");
    SendScriptMessage(EngineMessages::kOnServerInitialized, MessageData::FromInt("NetworkPlayer", -1));
}
