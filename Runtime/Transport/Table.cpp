/*
 * Keeps a table of typed columns and id-sorted rows, and converts it to and from a bit stream.
 * Read and Write both go column by column through the free cell functions, where the column's
 * type, not the cell, decides the form of a value, so the two sides of each pair must change
 * together. Adding or removing a column touches every row, because Write and Read index a row's
 * cells by column number. Column names and text cells go through the shared text coder, so a
 * running coder is needed even for a table of numbers.
 */
#include "Runtime/Transport/Table.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TextHuffmanCoder.h"

#include <cstring>

namespace
{
// The least a column and a row can take in a stream: a column's name is at
// least a packed 0 (8 bits) and its type 8 bits; a row is its id and one
// isEmpty bit per column.
constexpr int64_t kMinColumnBits = 16;
constexpr int64_t kRowIdBits = 32;

// Checks a count from the stream before anything is built from it: 10 columns need at least 160
// unread bits. The product is 64-bit so that a large count cannot wrap.
bool CountFits(uint32_t count, uint32_t limit, int64_t minBitsEach, const BitBuffer& stream)
{
    return count <= limit && int64_t(count) * minBitsEach <= stream.GetUnreadBits();
}
} // namespace

// Call DropData first: GetData prefers the heap block, so one left over would hide data written
// inline. The returned bytes are uninitialised.
uint8_t* TableCell::MakeRoom(uint32_t length)
{
    m_HasData = true;
    if (length <= kInlineBytes)
        return m_Inline;
    m_Heap = std::make_unique_for_overwrite<uint8_t[]>(length);
    return m_Heap.get();
}

void TableCell::DropData()
{
    m_Heap.reset();
    m_HasData = false;
}

void TableCell::SetNumber(uint32_t value)
{
    DropData();
    m_Number = value;
    m_IsEmpty = false;
}

void TableCell::SetText(const char* text)
{
    // The old data goes before the new is copied, so `text` must not point into this cell's own
    // data.
    DropData();
    m_Number = 0;
    m_IsEmpty = false;
    if (text == nullptr || text[0] == 0)
        return;
    // The terminator is counted, so "abc" stores 4 and 23 characters are the most that fit inside
    // the cell.
    const size_t length = std::strlen(text) + 1;
    std::memcpy(MakeRoom(uint32_t(length)), text, length);
    m_Number = uint32_t(length);
}

void TableCell::SetBinary(const uint8_t* bytes, uint32_t length)
{
    DropData();
    m_Number = length;
    m_IsEmpty = false;
    if (bytes == nullptr)
        return;
    // A non-null source of length 0 still marks the cell as holding data, unlike a null one.
    uint8_t* data = MakeRoom(length);
    if (length != 0)
        std::memcpy(data, bytes, length);
}

void TableCell::Clear()
{
    DropData();
    m_Number = 0;
    m_IsEmpty = true;
}

bool TableCell::HoldsSameAs(const TableCell& other) const
{
    if (m_IsEmpty != other.m_IsEmpty || m_Number != other.m_Number || m_HasData != other.m_HasData)
        return false;
    // The numbers are equal by now, so one length serves both cells. Plain numbers hold no data
    // and are settled without comparing bytes.
    return !m_HasData || m_Number == 0 || std::memcmp(GetData(), other.GetData(), m_Number) == 0;
}

int Table::AddColumn(const char* name, uint8_t type)
{
    if (name == nullptr || name[0] == 0)
        return -1;
    TableColumn column;
    // The name array starts zeroed and its last byte is never copied to, so a cut name stays
    // terminated. Names are not checked for repeats; FindColumn returns the first match.
    std::strncpy(column.name, name, TableColumn::kNameSize - 1);
    column.type = type;
    m_Columns.push_back(column);
    // Growing a row can move its cells, so pointers to single cells do not survive this call,
    // while pointers to the rows do.
    for (auto& [id, row] : m_Rows)
        row.emplace_back();
    return int(m_Columns.size()) - 1;
}

int Table::FindColumn(const char* name) const
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
    {
        // Compares 31 characters, as many as AddColumn keeps, so a 40-character name still finds
        // the column it was cut to.
        if (std::strncmp(m_Columns[i].name, name, TableColumn::kNameSize - 1) == 0)
            return int(i);
    }
    return -1;
}

void Table::RemoveColumn(int index)
{
    if (index < 0 || size_t(index) >= m_Columns.size())
        return;
    m_Columns.erase(m_Columns.begin() + index);
    for (auto& [id, row] : m_Rows)
        row.erase(row.begin() + index);
}

TableRow* Table::AddRow(uint32_t id)
{
    // A taken id leaves the existing row as it was. Map entries do not move, so the returned
    // pointer lasts until its row is removed.
    const auto [at, added] = m_Rows.try_emplace(id);
    if (!added)
        return nullptr;
    at->second.resize(m_Columns.size());
    return &at->second;
}

bool Table::RemoveRow(uint32_t id)
{
    return m_Rows.erase(id) != 0;
}

TableRow* Table::GetRow(uint32_t id)
{
    const auto found = m_Rows.find(id);
    return found != m_Rows.end() ? &found->second : nullptr;
}

const TableRow* Table::GetRow(uint32_t id) const
{
    const auto found = m_Rows.find(id);
    return found != m_Rows.end() ? &found->second : nullptr;
}

void Table::Clear()
{
    m_Rows.clear();
    m_Columns.clear();
}

bool Table::Read(const uint8_t* bytes, int length)
{
    // Clearing comes before the checks, so even a call refused at once leaves the table empty.
    Clear();
    if (TextHuffmanCoder::Get() == nullptr || bytes == nullptr || length < 0)
        return false;
    BitBuffer stream(bytes, length, false);
    uint32_t columnCount = 0;
    if (!stream.Read(columnCount) || !CountFits(columnCount, kMaxColumns, kMinColumnBits, stream))
        return false;
    bool anyText = false;
    for (uint32_t i = 0; i < columnCount; ++i)
    {
        char name[TableColumn::kNameSize];
        uint8_t type = 0;
        if (!ReadTableText(stream, name, TableColumn::kNameSize) || !stream.Read(type) || AddColumn(name, type) < 0)
            return false;
        anyText = anyText || type == kTableText;
    }
    uint32_t rowCount = 0;
    // A row takes at least its id and one bit per column, so with 3 columns each row needs 35
    // bits.
    if (!stream.Read(rowCount) || !CountFits(rowCount, kMaxRows, kRowIdBits + int64_t(columnCount), stream))
        return false;
    // Only tables with text columns need room for the longest text.
    std::unique_ptr<char[]> scratch;
    // The scratch text is allocated once and shared by all text cells, since SetText copies out of
    // it.
    if (anyText)
        scratch = std::make_unique_for_overwrite<char[]>(kTableCellTextChars);
    for (uint32_t i = 0; i < rowCount; ++i)
    {
        uint32_t id = 0;
        if (!stream.Read(id))
            return false;
        TableRow* row = AddRow(id);
        if (row == nullptr)
            return false;
        for (size_t column = 0; column < m_Columns.size(); ++column)
        {
            if (!ReadTableCell(stream, m_Columns[column].type, (*row)[column], scratch.get()))
            {
                // Dropping the half-read row keeps the promise that only whole rows remain after a
                // failure.
                RemoveRow(id);
                return false;
            }
        }
    }
    return true;
}

void Table::Write(BitBuffer& stream) const
{
    stream.Write(uint32_t(m_Columns.size()));
    for (const TableColumn& column : m_Columns)
    {
        WriteTableText(stream, column.name, TableColumn::kNameSize);
        stream.Write(column.type);
    }
    stream.Write(uint32_t(m_Rows.size()));
    for (const auto& [id, row] : m_Rows)
    {
        stream.Write(id);
        // Relies on every row having exactly one cell per column; code that gets a row from AddRow
        // or GetRow must not resize it.
        for (size_t column = 0; column < m_Columns.size(); ++column)
            WriteTableCell(stream, m_Columns[column].type, row[column]);
    }
}

void WriteTableText(BitBuffer& stream, const char* text, int maxChars)
{
    if (TextHuffmanCoder* coder = TextHuffmanCoder::Get())
        coder->Encode(text, maxChars, stream);
}

bool ReadTableText(BitBuffer& stream, char* buffer, int maxChars)
{
    TextHuffmanCoder* coder = TextHuffmanCoder::Get();
    if (coder == nullptr)
    {
        buffer[0] = 0;
        return false;
    }
    return coder->Decode(buffer, maxChars, stream);
}

void WriteTableCell(BitBuffer& stream, uint8_t type, const TableCell& cell)
{
    // An empty cell is this one bit. An empty text is not an empty cell: it sends a clear bit and
    // then a coded text.
    stream.WriteBit(cell.IsEmpty());
    if (cell.IsEmpty())
        return;
    if (type == kTableNumeric)
    {
        stream.Write(cell.GetNumber());
    }
    else if (type == kTableText)
    {
        WriteTableText(stream, cell.GetText(), kTableCellTextChars);
    }
    else
    {
        // A cell that lost its data says so with length 0.
        const uint32_t length = cell.HasData() ? cell.GetNumber() : 0;
        stream.Write(length);
        stream.AlignWrite();
        if (length != 0)
            stream.WriteBytes(cell.GetData(), int(length));
    }
}

bool ReadTableCell(BitBuffer& stream, uint8_t type, TableCell& cell, char* scratch)
{
    bool isEmpty = false;
    if (!stream.ReadBit(isEmpty))
        return false;
    if (isEmpty)
    {
        cell.Clear();
        return true;
    }
    if (type == kTableNumeric)
    {
        uint32_t value = 0;
        if (!stream.Read(value))
            return false;
        cell.SetNumber(value);
        return true;
    }
    if (type == kTableText)
    {
        if (scratch == nullptr || !ReadTableText(stream, scratch, kTableCellTextChars))
            return false;
        cell.SetText(scratch);
        return true;
    }
    uint32_t length = 0;
    if (!stream.Read(length))
        return false;
    // Aligning comes before the length check so that skipped padding bits are not counted as
    // available data.
    stream.AlignRead();
    if (length > Table::kMaxBinaryBytes || int64_t(length) * 8 > stream.GetUnreadBits())
        return false;
    // The offset is a multiple of 8 after aligning, so the bytes can be copied straight from the
    // stream's memory. The limit of 10000000 bytes keeps the bit count at 80000000, within an int.
    const uint8_t* bytes = stream.GetData() + stream.GetReadOffset() / 8;
    cell.SetBinary(bytes, length);
    stream.SkipBits(int(length) * 8);
    return true;
}
