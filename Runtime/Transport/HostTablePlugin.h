#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/Transport/Table.h"
#include "Runtime/Transport/TransportPlugin.h"

#include <cstdint>

// The three bytes in front of a query or a row update; the server reads them
// as its own options.
using TableRequestHeader = uint8_t[3];

// A cell of a row update or of a filter, by column name.
struct NamedTableCell
{
    const char* column = nullptr;
    uint8_t type = kTableNumeric;
    const TableCell* value = nullptr; // null sends an empty cell
};

// A condition a query asks the server to apply; operations 4 and 5 carry no
// value. The server gives the operations their meaning.
struct TableFilter
{
    NamedTableCell cell;
    uint8_t operation = 0;
};

// Writes the table requests a client sends to a table server over the peer
// it is attached to: a query for a table's rows (MsgTableQuery), a new or
// changed row (MsgTableUpdateRow) and the removal of a row
// (MsgTableRemoveRow). Each goes with High priority, ReliableOrdered, on
// channel 0. A request is not sent (false) while the plug-in is detached or
// for a null or empty table name. Application thread only.
class HostTablePlugin final : public TransportPlugin
{
public:
    // Table names and second texts are at most 32 characters, column names
    // of a query 256.
    static constexpr int kNameChars = 32;
    static constexpr int kQueryColumnChars = 256;

    bool QueryTable(const TableRequestHeader header, const char* table, const char* secondText,
                    const char* const* columns, uint8_t columnCount, const TableFilter* filters, uint8_t filterCount,
                    const uint32_t* rowIds, uint8_t rowIdCount, const PeerAddress& address, bool broadcast);
    // Refused without cells. hasRowId false asks for a new row.
    bool UpdateRow(const TableRequestHeader header, const char* table, const char* secondText, uint8_t updateMode,
                   bool hasRowId, uint32_t rowId, const NamedTableCell* cells, uint8_t cellCount,
                   const PeerAddress& address, bool broadcast);
    // This request carries no header.
    bool RemoveRow(const char* table, const char* secondText, uint32_t rowId, const PeerAddress& address,
                   bool broadcast);

    TransportPeer* GetPeer() const { return m_Peer; }
    void OnAdded(TransportPeer& peer) override { m_Peer = &peer; }
    void OnRemoved(TransportPeer&) override { m_Peer = nullptr; }

private:
    bool Send(const BitBuffer& stream, const PeerAddress& address, bool broadcast);

    TransportPeer* m_Peer = nullptr;
};
