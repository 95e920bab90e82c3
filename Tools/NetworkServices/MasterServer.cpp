/*
 * Keeps one table of rows per game type in memory and answers peers' requests to read, write or
 * remove rows. HandlePacket sorts a packet by its first byte; a table request that parses goes to
 * Serve, which checks the password, then the redirect, and then picks Query, Update or Remove.
 * m_Tables, the owners inside each entry and m_RowCounts describe the same rows, so they must
 * change together: Update adds to them and RemoveRow takes away. Code that removes rows must call
 * DropUnused afterwards, which may erase the whole game type.
 */
#include "Tools/NetworkServices/MasterServer.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/HostRowColumns.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Tools/NetworkServices/TableRequest.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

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

// Whether the update's cells can all be stored in the row (null for a new
// row) of the table (null for a new game type).
bool Fits(const TableRequest& request, const Table* table, const TableRow* row)
{
    // The columns the row will hold values in, and the columns to be made.
    std::set<std::string> held;
    std::map<std::string, uint8_t> made;
    if (table != nullptr && row != nullptr)
    {
        // A row's cells stand in the order of the table's columns, so index i gives both the value
        // and its column name.
        for (size_t i = 0; i < row->size(); ++i)
            if (!(*row)[i].IsEmpty())
                held.insert(table->GetColumns()[i].name);
    }
    for (const TableRequest::Cell& cell : request.cells)
    {
        // Names count only up to kNameSize - 1 characters, so two that differ further on are one
        // column here.
        const std::string name = cell.column.substr(0, TableColumn::kNameSize - 1);
        if (name.empty())
            return false;
        // Host row columns have a fixed type even in a new table. Without this check the first
        // update could make such a column with another type, and later updates with the right type
        // would fail the check below.
        const auto own = std::find_if(std::begin(kHostRowColumns), std::end(kHostRowColumns),
                                      [&](const HostRowColumn& column) { return name == column.name; });
        if (own != std::end(kHostRowColumns) && own->type != cell.type)
            return false;
        const int column = table != nullptr ? table->FindColumn(name.c_str()) : -1;
        if (column >= 0 && table->GetColumns()[size_t(column)].type != cell.type)
            return false;
        if (column < 0)
        {
            // A missing column is counted once however many cells name it, but cells that disagree
            // on its type refuse the whole update.
            const auto [at, added] = made.emplace(name, cell.type);
            if (!added && at->second != cell.type)
                return false;
        }
        // Cells are taken in order, so the last one for a name decides: a value followed by an
        // empty cell leaves the name out.
        if (cell.value.IsEmpty())
            held.erase(name);
        else
            held.insert(name);
    }
    // Both limits apply to the state after the update: a row with 64 held columns that empties one
    // and fills another still has 64 and passes. Columns named only by empty cells count in made,
    // because Store adds them too.
    const size_t columns = (table != nullptr ? table->GetColumns().size() : 0) + made.size();
    return held.size() <= size_t(MasterServer::kMaxColumnsPerRow) && columns <= Table::kMaxColumns;
}

// Writes one cell of an update that Fits has accepted. The row must already exist, since the
// result of GetRow is used unchecked.
void Store(const TableRequest::Cell& cell, Table& table, uint32_t rowId)
{
    int column = table.FindColumn(cell.column.c_str());
    if (column < 0)
        column = table.AddColumn(cell.column.c_str(), cell.type);
    if (column < 0)
        return;
    TableCell& stored = (*table.GetRow(rowId))[size_t(column)];
    if (cell.value.IsEmpty())
        stored.Clear();
    else if (cell.type == kTableNumeric)
        stored.SetNumber(cell.value.GetNumber());
    else if (cell.type == kTableText)
        stored.SetText(cell.value.GetText());
    else
        stored.SetBinary(cell.value.GetData(), cell.value.GetNumber());
}
} // namespace

MasterServer::MasterServer(TransportPeer& peer, MasterServerOptions options)
    : m_Peer(peer)
    , m_Options(std::move(options))
{
}

// Drains the peer's queue. A packet is released as soon as HandlePacket returns, so no handler may
// keep a pointer into its data.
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

// The pointer leads into m_Tables and holds only until the game type loses its last row.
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
            // The byte count goes first because the text is sent without a terminating zero.
            stream.Write(int32_t(m_Options.message.size()));
            stream.WriteBytes(m_Options.message.data(), int(m_Options.message.size()));
            Send(stream, packet.sender);
        }
        return;
    // A lost connection counts like a closed one; otherwise hosts that vanished would stay listed.
    case MsgPeerClosed:
    case MsgPeerLost:
        DropRowsOf(packet.sender);
        return;
    case MsgTableQuery:
    case MsgTableUpdateRow:
    case MsgTableRemoveRow:
    {
        TableRequest request;
        // A request that does not parse is dropped without an answer.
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
    // Comes after the password check, so a peer with the wrong text is not told the redirect
    // addresses.
    if (m_Options.redirect)
    {
        BitBuffer stream;
        stream.Write(kRedirect);
        WriteAddress(stream, m_Options.redirectMaster);
        // Written even when no facilitator was set, as zeros, so the reply keeps one layout.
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

// Changes the row named by id, the sender's existing row, or a new one. The checks all come before
// the first change, and a refused update gets no answer.
void MasterServer::Update(const TableRequest& request, const PeerAddress& sender)
{
    auto game = m_Tables.find(request.table);
    uint32_t id = request.rowId;
    if (request.hasRowId)
    {
        if (game == m_Tables.end())
            return;
        // An unknown id and another connection's row are treated alike.
        const auto owner = game->second.owners.find(request.rowId);
        if (owner == game->second.owners.end() || !(owner->second == sender))
            return;
    }
    else if (game != m_Tables.end())
    {
        // A connection keeps one row per game type: registering again
        // changes it.
        const auto own = std::find_if(game->second.owners.begin(), game->second.owners.end(),
                                      [&](const auto& entry) { return entry.second == sender; });
        // 0 can stand for no row because new ids skip it.
        id = own != game->second.owners.end() ? own->first : 0;
    }
    const bool newRow = !request.hasRowId && id == 0;
    const auto rows = m_RowCounts.find(sender);
    // A connection with 16 rows can still change them; only a 17th is refused.
    if (newRow && rows != m_RowCounts.end() && rows->second >= kMaxGameTypesPerConnection)
        return;
    Table* table = game != m_Tables.end() ? &game->second.table : nullptr;
    if (!Fits(request, table, newRow ? nullptr : table->GetRow(id)))
        return;

    // The game type is made only after the checks, so a refused update leaves no entry without
    // rows.
    if (game == m_Tables.end())
        game = m_Tables.emplace(request.table, GameTable()).first;
    if (newRow)
    {
        // The counter serves all tables and may wrap: after 4294967295 is given out it becomes 0,
        // and the next new row gets 1 unless this table still has a row 1.
        while (m_NextRowId == 0 || game->second.table.GetRow(m_NextRowId) != nullptr)
            ++m_NextRowId;
        id = m_NextRowId++;
        game->second.table.AddRow(id);
        game->second.owners[id] = sender;
        ++m_RowCounts[sender];
    }
    std::set<std::string> emptied;
    for (const TableRequest::Cell& cell : request.cells)
    {
        Store(cell, game->second.table, id);
        // Only a column this update emptied, or made for an empty cell, can be left without a
        // value, so only these are checked.
        if (cell.value.IsEmpty())
            emptied.insert(cell.column);
    }
    // The table still has the row just written, so this can drop columns but not the game type.
    DropUnused(game, emptied);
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
    // RemoveRow runs first, as the argument, so DropUnused sees the table without the row.
    DropUnused(game, RemoveRow(game, request.rowId));
}

// Takes the row out of the table, the owners and the count together; an id without an owner
// changes nothing. The table may be left empty, so the caller must go on to DropUnused.
std::set<std::string> MasterServer::RemoveRow(std::map<std::string, GameTable>::iterator game, uint32_t rowId)
{
    std::set<std::string> held;
    const auto owner = game->second.owners.find(rowId);
    if (owner == game->second.owners.end())
        return held;
    const auto count = m_RowCounts.find(owner->second);
    // The entry goes at zero, so the map lists only connections that have rows.
    if (count != m_RowCounts.end() && --count->second <= 0)
        m_RowCounts.erase(count);
    Table& table = game->second.table;
    // The names are gathered before the row goes, as its cells are the record of which columns it
    // used.
    if (const TableRow* row = table.GetRow(rowId))
    {
        for (size_t i = 0; i < row->size(); ++i)
            if (!(*row)[i].IsEmpty())
                held.insert(table.GetColumns()[i].name);
    }
    table.RemoveRow(rowId);
    game->second.owners.erase(owner);
    return held;
}

void MasterServer::DropRowsOf(const PeerAddress& address)
{
    for (auto game = m_Tables.begin(); game != m_Tables.end();)
    {
        // Ids are collected first, because RemoveRow erases from owners and would break a loop
        // running over it.
        std::vector<uint32_t> rows;
        for (const auto& [id, owner] : game->second.owners)
            if (owner == address)
                rows.push_back(id);
        std::set<std::string> held;
        for (const uint32_t id : rows)
            held.merge(RemoveRow(game, id));
        // Taken before DropUnused, which may erase game and make its iterator useless.
        const auto next = std::next(game);
        if (!rows.empty())
            DropUnused(game, held);
        game = next;
    }
}

void MasterServer::DropUnused(std::map<std::string, GameTable>::iterator game, const std::set<std::string>& columns)
{
    Table& table = game->second.table;
    if (table.GetRows().empty())
    {
        m_Tables.erase(game);
        // The erase destroyed the table that the reference above names, so nothing may follow it.
        return;
    }
    for (const std::string& name : columns)
    {
        // Looked up afresh for each name, so the index fits the table after earlier removals.
        const int column = table.FindColumn(name.c_str());
        if (column < 0)
            continue;
        const bool held = std::any_of(table.GetRows().begin(), table.GetRows().end(),
                                      [&](const auto& entry) { return !entry.second[size_t(column)].IsEmpty(); });
        if (!held)
            table.RemoveColumn(column);
    }
}

void MasterServer::SendId(uint8_t id, const PeerAddress& target)
{
    BitBuffer stream;
    stream.Write(id);
    Send(stream, target);
}

// Replies all leave with the same reliable, ordered setting, so a peer gets them in the order they
// were sent.
void MasterServer::Send(const BitBuffer& stream, const PeerAddress& target)
{
    m_Peer.SendStream(stream, SendPriority::High, SendReliability::ReliableOrdered, 0, target, false);
}
