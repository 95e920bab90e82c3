/*
 * Decodes a received table request field by field, in the exact order of the stream, into a
 * TableRequest. ReadTableRequest picks the layout by the leading id byte; the query, update and
 * removal layouts all begin with ReadStart, which takes the table name and the optional second
 * text. One RequestReader carries the read position through these steps, so a field skipped or
 * read twice would shift everything after it. The first failed read ends the decoding with false.
 */
#include "Tools/NetworkServices/TableRequest.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/HostTablePlugin.h"
#include "Runtime/Transport/TransportMessageId.h"

#include <memory>

namespace
{
// Reads texts of at most maxChars characters; cell texts share one buffer
// big enough for the longest.
class RequestReader
{
public:
    RequestReader(const uint8_t* data, int length)
        : stream(data, length, false)
    {
    }

    bool Text(std::string& out, int maxChars)
    {
        // The buffer holds kTableCellTextChars characters, so maxChars must not exceed that. The
        // text is copied into out because the next read reuses the buffer.
        char* buffer = Scratch();
        if (!ReadTableText(stream, buffer, maxChars))
            return false;
        out = buffer;
        return true;
    }
    bool Value(uint8_t type, TableCell& cell) { return ReadTableCell(stream, type, cell, Scratch()); }
    bool NamedCell(TableRequest::Cell& cell)
    {
        return Text(cell.column, HostTablePlugin::kNameChars) && stream.Read(cell.type);
    }

    BitBuffer stream;

private:
    char* Scratch()
    {
        if (!m_Scratch)
            m_Scratch = std::make_unique_for_overwrite<char[]>(kTableCellTextChars);
        return m_Scratch.get();
    }
    std::unique_ptr<char[]> m_Scratch;
};

bool ReadStart(RequestReader& reader, TableRequest& out, bool withHeader)
{
    // A removal passes withHeader as false: its table name follows the id directly, without these
    // three bytes.
    if (withHeader && !reader.stream.ReadBytes(out.header, 3))
        return false;
    if (!reader.Text(out.table, HostTablePlugin::kNameChars) || out.table.empty() ||
        !reader.stream.ReadBit(out.hasSecondText))
        return false;
    return !out.hasSecondText || reader.Text(out.secondText, HostTablePlugin::kNameChars);
}

bool ReadQuery(RequestReader& reader, TableRequest& out)
{
    uint8_t count = 0;
    if (!ReadStart(reader, out, true) || !reader.stream.Read(count))
        return false;
    // The count is a single byte, so even a message cut short makes this allocate 255 strings at
    // most.
    out.columns.resize(count);
    for (std::string& column : out.columns)
    {
        if (!reader.Text(column, HostTablePlugin::kQueryColumnChars))
            return false;
    }
    if (!reader.stream.Read(count))
        return false;
    out.filters.resize(count);
    for (TableRequest::Filter& filter : out.filters)
    {
        if (!reader.NamedCell(filter.cell) || !reader.stream.Read(filter.operation))
            return false;
        // Operations 4 and 5 are followed directly by the next filter or the row id count; reading
        // a value here would consume those bytes.
        if (filter.operation != 4 && filter.operation != 5 && !reader.Value(filter.cell.type, filter.cell.value))
            return false;
    }
    if (!reader.stream.Read(count))
        return false;
    out.rowIds.resize(count);
    for (uint32_t& id : out.rowIds)
    {
        if (!reader.stream.Read(id))
            return false;
    }
    return true;
}

bool ReadUpdate(RequestReader& reader, TableRequest& out)
{
    uint8_t count = 0;
    if (!ReadStart(reader, out, true) || !reader.stream.Read(out.updateMode) || !reader.stream.ReadBit(out.hasRowId))
        return false;
    // The row id is in the stream only when its flag is set, so with the flag clear the next byte
    // is already the cell count.
    if ((out.hasRowId && !reader.stream.Read(out.rowId)) || !reader.stream.Read(count) || count == 0)
        return false;
    out.cells.resize(count);
    for (TableRequest::Cell& cell : out.cells)
    {
        if (!reader.NamedCell(cell) || !reader.Value(cell.type, cell.value))
            return false;
    }
    return true;
}
} // namespace

bool ReadTableRequest(const uint8_t* data, int length, TableRequest& out)
{
    // Clears what an earlier request left in out. After a failure out may be partly filled, so
    // callers should use it only on true.
    out = TableRequest();
    if (data == nullptr || length < 1)
        return false;
    RequestReader reader(data, length);
    // Needs no check of its own, as the length test above ensures that the id byte is there.
    reader.stream.Read(out.id);
    switch (out.id)
    {
    case MsgTableQuery:
        return ReadQuery(reader, out);
    case MsgTableUpdateRow:
        return ReadUpdate(reader, out);
    case MsgTableRemoveRow:
        return ReadStart(reader, out, false) && reader.stream.Read(out.rowId);
    default:
        return false;
    }
}
