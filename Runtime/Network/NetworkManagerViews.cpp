// The manager's side of the network views: their lists, the state pass and
// the received states.
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TransportMessageId.h"

#include <algorithm>

namespace
{
void Erase(std::vector<NetworkView*>& views, const NetworkView& view)
{
    views.erase(std::remove(views.begin(), views.end(), &view), views.end());
}
} // namespace

void NetworkManager::RegisterView(NetworkView& view)
{
    m_AllViews.push_back(&view);
}

void NetworkManager::UnregisterView(NetworkView& view)
{
    Erase(m_AllViews, view);
    UnlistView(view);
}

void NetworkManager::ListView(NetworkView& view, bool synchronised)
{
    UnlistView(view);
    (synchronised ? m_SynchronisedViews : m_UnsynchronisedViews).push_back(&view);
}

void NetworkManager::UnlistView(NetworkView& view)
{
    ++m_ViewsUnlisted;
    Erase(m_SynchronisedViews, view);
    Erase(m_UnsynchronisedViews, view);
}

NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id) const
{
    for (const auto* list : {&m_SynchronisedViews, &m_UnsynchronisedViews})
    {
        for (NetworkView* view : *list)
        {
            if (view->GetViewID() == id)
                return view;
        }
    }
    // The id is put into text only when it is logged: state updates for
    // views that are gone arrive once per packet.
    if (m_DebugLevel >= 0)
        NetworkError("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
    return nullptr;
}

void NetworkManager::ForgetViews()
{
    for (NetworkView* view : m_AllViews)
        view->OnManagerGone();
    m_AllViews.clear();
    m_SynchronisedViews.clear();
    m_UnsynchronisedViews.clear();
}

void NetworkManager::OnStateSlotTaken(int slot, bool appended)
{
    for (NetworkView* view : m_AllViews)
        view->OnStateSlotTaken(slot, appended);
}

void NetworkManager::SendViewStates()
{
    // A copy: a script writing its state may destroy views, its own or
    // others; a view of the copy that left the list is passed over.
    const std::vector<NetworkView*> views = m_SynchronisedViews;
    const uint64_t unlisted = m_ViewsUnlisted;
    for (NetworkView* view : views)
    {
        if (m_ViewsUnlisted != unlisted &&
            std::find(m_SynchronisedViews.begin(), m_SynchronisedViews.end(), view) == m_SynchronisedViews.end())
            continue;
        // A group switched off keeps its state too, as while a level loads.
        if ((m_GlobalSendingMask & (1u << unsigned(view->GetGroup()))) == 0)
            continue;
        if (IsServer())
            view->SendStateToAll();
        // A client sends only its own views, and only to its server.
        else if (IsClient() && view->HasOwnerAddress())
            view->SendState(m_ServerAddress, false);
    }
}

void NetworkManager::HandleStateUpdate(const uint8_t* data, int length, const PeerAddress& senderAddress)
{
    BitBuffer stream(data, length, false);
    uint8_t id = 0;
    stream.Read(id);
    double timestamp = -1.0;
    if (id == MsgTimeStamp)
    {
        uint32_t time = 0;
        if (stream.Read(time))
            timestamp = StampToNetworkTime(time);
        stream.Read(id);
    }
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    info.viewID.Read(stream);
    const NetworkPlayerRecord* sender = FindPlayer(senderAddress);
    info.sender = sender != nullptr ? sender->playerID : -1;

    NetworkView* view = ViewIDToNetworkView(info.viewID);
    if (view == nullptr)
    {
        if (m_DebugLevel >= 0)
            NetworkWarning("Received state update for view id' %s' but the NetworkView doesn't exist",
                           info.viewID.ToString().c_str());
        return;
    }
    if (sender == nullptr || (sender->receivingMask & (1u << unsigned(view->GetGroup()))) == 0)
    {
        if (m_DebugLevel >= 1)
            NetworkInfo("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                        info.viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (IsClient())
    {
        if (view->HasOwnerAddress())
        {
            NetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        const PeerAddress& server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (!(senderAddress == server))
        {
            NetworkError("State update was received from someone else than the server. Packet was ignored. Sender "
                         "was %s",
                         senderAddress.ToString());
            return;
        }
    }
    else if (!(senderAddress == view->GetOwnerAddress()))
    {
        // A server takes a view's state from its owner only.
        return;
    }
    view->Unpack(stream, info, id);
}
