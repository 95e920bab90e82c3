#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/Transport/Table.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class BitBuffer;
class TransportPeer;
struct TableRequest;
struct TransportPacket;

struct MasterServerOptions
{
    // When set, a request whose second text is not this text is answered
    // with MsgMasterServerWrongPassword (70) and not served.
    std::string password;
    // When set, every request is answered with MsgHostUpdateRedirect (201)
    // naming these addresses instead of being served.
    bool redirect = false;
    PeerAddress redirectMaster = {0, 0};
    PeerAddress redirectFacilitator = {0, 0};
    // When not empty, sent to every system that connects
    // (MsgMasterServerText, 202).
    std::string message;
};

// The heart of korva-master-server: one table of hosts per game type, served
// over a transport peer. A row update without a row id makes the sender's
// row (or changes the one it already has) and is answered with its id
// (MsgHostIdentifier, 200); a query is answered with every column and row of
// the game type (MsgHostList, 68), or MsgGameTypeUnknown (69) for a type
// that has no row. Only the connection that made a row may change or remove
// it, and its rows go when it disconnects. Filters and row ids of a query
// are not applied. Application thread of the peer only.
//
// Every connection may be hostile, and what one leaves behind is what
// everyone's queries carry: a column stays only while a row holds a value in
// it, a game type only while it has a row, one connection holds rows in a
// bounded number of game types and each row values in a bounded number of
// columns, and an update is taken whole or not at all, so a host's row never
// lacks one of its own cells. The columns of the host row keep their types.
class MasterServer
{
public:
    static constexpr int kMaxGameTypesPerConnection = 16;
    static constexpr int kMaxColumnsPerRow = 64;

    MasterServer(TransportPeer& peer, MasterServerOptions options);

    // Takes and handles every packet the peer has; false when there was none.
    bool ServePackets();
    void HandlePacket(const TransportPacket& packet);

    // Null for a game type never registered.
    const Table* FindTable(const std::string& gameType) const;

private:
    struct GameTable
    {
        Table table;
        std::map<uint32_t, PeerAddress> owners;
    };

    void Serve(const TableRequest& request, const PeerAddress& sender);
    void Query(const TableRequest& request, const PeerAddress& sender);
    void Update(const TableRequest& request, const PeerAddress& sender);
    void Remove(const TableRequest& request, const PeerAddress& sender);
    // The names of the columns the row held values in.
    std::set<std::string> RemoveRow(std::map<std::string, GameTable>::iterator game, uint32_t rowId);
    void DropRowsOf(const PeerAddress& address);
    // Takes out those of the columns that no row holds a value in any more,
    // and the game type when it has no row left.
    void DropUnused(std::map<std::string, GameTable>::iterator game, const std::set<std::string>& columns);
    void SendId(uint8_t id, const PeerAddress& target);
    void Send(const BitBuffer& stream, const PeerAddress& target);

    TransportPeer& m_Peer;
    MasterServerOptions m_Options;
    std::map<std::string, GameTable> m_Tables;
    // Rows per connection; a connection keeps one row per game type.
    std::map<PeerAddress, int> m_RowCounts;
    uint32_t m_NextRowId = 1;
};
