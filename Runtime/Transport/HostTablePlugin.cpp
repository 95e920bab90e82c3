/*
 * Serializes table requests into a bit stream and sends them through the attached peer. Each
 * request checks the peer and the table name first, then writes the message id, the optional
 * header and the names with WriteStart, then its own fields, and ends in Send. The order of the
 * writes is the wire format, so a change to it must be matched by the reader.
 */
#include "Runtime/Transport/HostTablePlugin.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPeer.h"

namespace
{
bool IsNamed(const char* table)
{
    return table != nullptr && table[0] != 0;
}

void WriteStart(BitBuffer& stream, uint8_t id, const TableRequestHeader header, const char* table,
                const char* secondText)
{
    stream.Write(id);
    // RemoveRow passes null here, and its table name then follows the id directly.
    if (header != nullptr)
        stream.WriteBytes(header, 3);
    WriteTableText(stream, table, HostTablePlugin::kNameChars);
    // A null and an empty second text look the same on the wire: a single 0 bit and no text.
    const bool hasSecondText = secondText != nullptr && secondText[0] != 0;
    stream.WriteBit(hasSecondText);
    if (hasSecondText)
        WriteTableText(stream, secondText, HostTablePlugin::kNameChars);
}

void WriteNamedCell(BitBuffer& stream, const NamedTableCell& cell)
{
    WriteTableText(stream, cell.column, HostTablePlugin::kNameChars);
    stream.Write(cell.type);
}

void WriteCellValue(BitBuffer& stream, const NamedTableCell& cell)
{
    // A null value still has to put a cell of the given type into the stream, because the fields
    // after it are read by position.
    static const TableCell kEmpty{};
    WriteTableCell(stream, cell.type, cell.value != nullptr ? *cell.value : kEmpty);
}
} // namespace

bool HostTablePlugin::Send(const BitBuffer& stream, const PeerAddress& address, bool broadcast)
{
    // Uses m_Peer unchecked, so each caller must have tested it for null before.
    return m_Peer->SendStream(stream, SendPriority::High, SendReliability::ReliableOrdered, 0, address, broadcast);
}

bool HostTablePlugin::QueryTable(const TableRequestHeader header, const char* table, const char* secondText,
                                 const char* const* columns, uint8_t columnCount, const TableFilter* filters,
                                 uint8_t filterCount, const uint32_t* rowIds, uint8_t rowIdCount,
                                 const PeerAddress& address, bool broadcast)
{
    if (m_Peer == nullptr || !IsNamed(table))
        return false;
    BitBuffer stream;
    WriteStart(stream, MsgTableQuery, header, table, secondText);
    // A null array is sent as count 0 whatever columnCount says, and the loop repeats the test so
    // that the count matches the entries that follow. Filters and row ids work the same way.
    stream.Write(columns != nullptr ? columnCount : uint8_t(0));
    for (int i = 0; columns != nullptr && i < columnCount; ++i)
        WriteTableText(stream, columns[i], kQueryColumnChars);
    stream.Write(filters != nullptr ? filterCount : uint8_t(0));
    for (int i = 0; filters != nullptr && i < filterCount; ++i)
    {
        // Column name, type and operation go out for each filter. The operation precedes the value
        // because it tells whether a value follows: operation 4 ends the filter here, operation 0
        // is followed by a cell.
        WriteNamedCell(stream, filters[i].cell);
        stream.Write(filters[i].operation);
        if (filters[i].operation != 4 && filters[i].operation != 5)
            WriteCellValue(stream, filters[i].cell);
    }
    stream.Write(rowIds != nullptr ? rowIdCount : uint8_t(0));
    for (int i = 0; rowIds != nullptr && i < rowIdCount; ++i)
        stream.Write(rowIds[i]);
    return Send(stream, address, broadcast);
}

bool HostTablePlugin::UpdateRow(const TableRequestHeader header, const char* table, const char* secondText,
                                uint8_t updateMode, bool hasRowId, uint32_t rowId, const NamedTableCell* cells,
                                uint8_t cellCount, const PeerAddress& address, bool broadcast)
{
    // Cells are required here, unlike the lists of a query, which may all be empty.
    if (m_Peer == nullptr || !IsNamed(table) || cells == nullptr || cellCount == 0)
        return false;
    BitBuffer stream;
    WriteStart(stream, MsgTableUpdateRow, header, table, secondText);
    stream.Write(updateMode);
    // The bit tells the reader whether 32 bits of row id come next; without it rowId is ignored.
    stream.WriteBit(hasRowId);
    if (hasRowId)
        stream.Write(rowId);
    stream.Write(cellCount);
    for (int i = 0; i < cellCount; ++i)
    {
        WriteNamedCell(stream, cells[i]);
        WriteCellValue(stream, cells[i]);
    }
    return Send(stream, address, broadcast);
}

bool HostTablePlugin::RemoveRow(const char* table, const char* secondText, uint32_t rowId, const PeerAddress& address,
                                bool broadcast)
{
    if (m_Peer == nullptr || !IsNamed(table))
        return false;
    BitBuffer stream;
    WriteStart(stream, MsgTableRemoveRow, nullptr, table, secondText);
    // The row id is required for a removal, so no presence bit precedes it.
    stream.Write(rowId);
    return Send(stream, address, broadcast);
}
