#pragma once

#include "PlatformDependent/Sockets/LossyLink.h"
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <functional>
#include <memory>

// The engine as the network fuzz targets need it, with nothing printed. The
// text coder's tree is kept for the process: each input's peer would build
// it again, which costs as much as the rest of a short input.
inline void InitializeEngineForNetworkFuzzing()
{
    RegisterEngineClasses();
    InitializeEngineClasses();
    SetConsoleWriter([](const char*, size_t) {});
    TextHuffmanCoder::AddReference();
}

// A server's network manager for one input: its peer stepped by the target,
// its socket sending through a link that loses everything, so nothing leaves
// the process. `configure` runs before the server starts. Null (nothing
// left behind) when the server does not start.
inline NetworkManager* StartServerForFuzzing(int connections,
                                             const std::function<void(NetworkManager&)>& configure = {})
{
    auto* manager = CreateObject<NetworkManager>(0, kCreateObjectDefault);
    manager->SetScriptMessageSink([](const MessageIdentifier&, MessageData) {});
    auto& peer = static_cast<UdpTransportPeer&>(manager->GetPeer());
    peer.SetStartsStepped(true);
    if (configure)
        configure(*manager);
    if (manager->InitializeServer(connections, 0) != 0)
    {
        DestroyObject(manager);
        return nullptr;
    }
    LossyLinkSettings nothingLeaves;
    nothingLeaves.lossRate = 1.0;
    AttachLossyLink(peer.GetSocket(0), nothingLeaves);
    return manager;
}

// The system at `address` joins the server's peer through the accepting
// side's handshake.
inline void JoinPeerForFuzzing(UdpTransportPeer& peer, const PeerAddress& address)
{
    const uint8_t slotRequest[] = {MsgSlotRequest, 0};
    peer.HandleDatagram(slotRequest, sizeof(slotRequest), address, 0);
    peer.HandleSlotMessage(0, std::unique_ptr<uint8_t[]>(new uint8_t[1]{MsgJoinRequest}), 8);
    peer.RunCycle();
}
