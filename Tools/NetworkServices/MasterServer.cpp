#include "Tools/NetworkServices/MasterServer.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Tools/NetworkServices/TableRequest.h"

#include <algorithm>

namespace
{
// The replies, as the engine's master server link reads them.
constexpr uint8_t kHostList = 68;
constexpr uint8_t kGameTypeUnknown = 69;
constexpr uint8_t kWrongPassword = 70;
constexpr uint8_t kHostIdentifier = 200;
constexpr uint8_t kRedirect = 201;
constexpr uint8_t kText = 202;

void WriteAddress(BitBuffer& stream, const PeerAddress& address)
{
    stream.Write(address.ip);
    stream.Write(address.port);
}
} // namespace

MasterServer::MasterServer(TransportPeer& peer, MasterServerOptions options)
    : m_Peer(peer)
    , m_Options(std::move(options))
{
}

bool MasterServer::ServePackets()
{
    bool any = false;
    while (TransportPacket* packet = m_Peer.ReceiveAny())
    {
        any = true;
        HandlePacket(*packet);
        m_Peer.ReleasePacket(packet);
    }
    return any;
}

const Table* MasterServer::FindTable(const std::string& gameType) const
{
    const auto found = m_Tables.find(gameType);
    return found != m_Tables.end() ? &found->second.table : nullptr;
}

void MasterServer::HandlePacket(const TransportPacket& packet)
{
    if (packet.data == nullptr || packet.length == 0)
        return;
    switch (packet.data[0])
    {
    case MsgClientJoined:
        if (!m_Options.message.empty())
        {
            BitBuffer stream;
            stream.Write(kText);
            stream.Write(int32_t(m_Options.message.size()));
            stream.WriteBytes(m_Options.message.data(), int(m_Options.message.size()));
            Send(stream, packet.sender);
        }
        return;
    case MsgPeerClosed:
    case MsgPeerLost:
        DropRowsOf(packet.sender);
        return;
    case MsgTableQuery:
    case MsgTableUpdateRow:
    case MsgTableRemoveRow:
    {
        TableRequest request;
        if (ReadTableRequest(packet.data, int(packet.length), request))
            Serve(request, packet.sender);
        return;
    }
    default:
        return;
    }
}

void MasterServer::Serve(const TableRequest& request, const PeerAddress& sender)
{
    if (!m_Options.password.empty() && request.secondText != m_Options.password)
    {
        SendId(kWrongPassword, sender);
        return;
    }
    if (m_Options.redirect)
    {
        BitBuffer stream;
        stream.Write(kRedirect);
        WriteAddress(stream, m_Options.redirectMaster);
        WriteAddress(stream, m_Options.redirectFacilitator);
        Send(stream, sender);
        return;
    }
    if (request.id == MsgTableQuery)
        Query(request, sender);
    else if (request.id == MsgTableUpdateRow)
        Update(request, sender);
    else
        Remove(request, sender);
}

void MasterServer::Query(const TableRequest& request, const PeerAddress& sender)
{
    const Table* table = FindTable(request.table);
    if (table == nullptr)
    {
        SendId(kGameTypeUnknown, sender);
        return;
    }
    BitBuffer stream;
    stream.Write(kHostList);
    table->Write(stream);
    Send(stream, sender);
}

void MasterServer::Update(const TableRequest& request, const PeerAddress& sender)
{
    if (request.hasRowId)
    {
        const auto known = m_Tables.find(request.table);
        if (known == m_Tables.end())
            return;
        const auto owner = known->second.owners.find(request.rowId);
        if (owner == known->second.owners.end() || !(owner->second == sender))
            return;
    }
    // A new row registers its game type.
    GameTable& game = m_Tables[request.table];
    uint32_t id = request.rowId;
    if (!request.hasRowId)
    {
        // A connection keeps one row per game type: registering again
        // changes it.
        const auto own = std::find_if(game.owners.begin(), game.owners.end(),
                                      [&](const auto& entry) { return entry.second == sender; });
        if (own != game.owners.end())
        {
            id = own->first;
        }
        else
        {
            while (game.table.GetRow(m_NextRowId) != nullptr)
                ++m_NextRowId;
            id = m_NextRowId++;
            game.table.AddRow(id);
            game.owners[id] = sender;
        }
    }
    for (const TableRequest::Cell& cell : request.cells)
    {
        int column = game.table.FindColumn(cell.column.c_str());
        // Past the most columns a client reads, a table would be refused.
        if (column < 0 && game.table.GetColumns().size() < Table::kMaxColumns)
            column = game.table.AddColumn(cell.column.c_str(), cell.type);
        // A cell of another type than its column's would not read back.
        if (column < 0 || game.table.GetColumns()[size_t(column)].type != cell.type)
            continue;
        TableCell& stored = (*game.table.GetRow(id))[size_t(column)];
        if (cell.value.IsEmpty())
            stored.Clear();
        else if (cell.type == kTableNumeric)
            stored.SetNumber(cell.value.GetNumber());
        else if (cell.type == kTableText)
            stored.SetText(cell.value.GetText());
        else
            stored.SetBinary(cell.value.GetData(), cell.value.GetNumber());
    }
    if (!request.hasRowId)
    {
        BitBuffer stream;
        stream.Write(kHostIdentifier);
        stream.Write(id);
        Send(stream, sender);
    }
}

void MasterServer::Remove(const TableRequest& request, const PeerAddress& sender)
{
    const auto game = m_Tables.find(request.table);
    if (game == m_Tables.end())
        return;
    const auto owner = game->second.owners.find(request.rowId);
    if (owner == game->second.owners.end() || !(owner->second == sender))
        return;
    game->second.table.RemoveRow(request.rowId);
    game->second.owners.erase(owner);
}

void MasterServer::DropRowsOf(const PeerAddress& address)
{
    for (auto& [type, game] : m_Tables)
    {
        for (auto owner = game.owners.begin(); owner != game.owners.end();)
        {
            if (owner->second == address)
            {
                game.table.RemoveRow(owner->first);
                owner = game.owners.erase(owner);
            }
            else
            {
                ++owner;
            }
        }
    }
}

void MasterServer::SendId(uint8_t id, const PeerAddress& target)
{
    BitBuffer stream;
    stream.Write(id);
    Send(stream, target);
}

void MasterServer::Send(const BitBuffer& stream, const PeerAddress& target)
{
    m_Peer.SendStream(stream, SendPriority::High, SendReliability::ReliableOrdered, 0, target, false);
}
