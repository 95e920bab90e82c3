#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BitBuffer;

// The kinds of value a table column holds. Any other stored value is read
// and written as binary.
enum TableColumnType : uint8_t
{
    kTableNumeric = 0,
    kTableText = 1,
    kTableBinary = 2,
};

// One value of a table: empty, a 32-bit number, or an owned copy of text or
// binary data whose byte length the number holds (a text's length counts
// its terminator). Up to 24 bytes of data live inside the cell.
class TableCell
{
public:
    TableCell() = default;
    TableCell(TableCell&&) = default;
    TableCell& operator=(TableCell&&) = default;

    bool IsEmpty() const { return m_IsEmpty; }
    // The numeric value, or the byte length of the data.
    uint32_t GetNumber() const { return m_Number; }
    // Null when the cell holds no data.
    const uint8_t* GetData() const { return !m_HasData ? nullptr : m_Heap ? m_Heap.get() : m_Inline; }
    // The text, "" when the cell holds no data.
    const char* GetText() const { return m_HasData ? reinterpret_cast<const char*>(GetData()) : ""; }
    bool HasData() const { return m_HasData; }

    void SetNumber(uint32_t value);
    // A null or empty text leaves no data and length 0.
    void SetText(const char* text);
    // A null source leaves no data (the length is kept).
    void SetBinary(const uint8_t* bytes, uint32_t length);
    void Clear();

    // Same emptiness, number and data bytes.
    bool HoldsSameAs(const TableCell& other) const;

private:
    // Room for `length` bytes of data, inside the cell when they fit: most
    // cells of a host list are short names and comments.
    uint8_t* MakeRoom(uint32_t length);
    void DropData();

    static constexpr uint32_t kInlineBytes = 24;
    bool m_IsEmpty = true;
    bool m_HasData = false;
    uint32_t m_Number = 0;
    std::unique_ptr<uint8_t[]> m_Heap;
    uint8_t m_Inline[kInlineBytes];
};

struct TableColumn
{
    static constexpr int kNameSize = 32; // 31 characters and the terminator
    char name[kNameSize] = {};
    uint8_t type = kTableNumeric;
};

using TableRow = std::vector<TableCell>;

// Named, typed columns and rows of one cell per column, kept in ascending row
// id so they are visited in order. The master server sends its host lists in
// this form (Read); the master server program writes them (Write).
class Table
{
public:
    static constexpr uint32_t kMaxColumns = 10000;
    static constexpr uint32_t kMaxRows = 100000;
    static constexpr uint32_t kMaxBinaryBytes = 10000000;

    // Appends the column (name cut to 31 characters) and an empty cell to
    // every row; its index, or -1 for an empty name.
    int AddColumn(const char* name, uint8_t type);
    // -1 when no column has the name.
    int FindColumn(const char* name) const;
    // Takes the column and its cell out of every row; the columns after it
    // move down one index.
    void RemoveColumn(int index);
    // A new row of empty cells; null when the id is taken.
    TableRow* AddRow(uint32_t id);
    bool RemoveRow(uint32_t id);
    // Null when there is no such row.
    TableRow* GetRow(uint32_t id);
    const TableRow* GetRow(uint32_t id) const;
    // Removes every row and every column.
    void Clear();

    const std::vector<TableColumn>& GetColumns() const { return m_Columns; }
    const std::map<uint32_t, TableRow>& GetRows() const { return m_Rows; }

    // Replaces the content with the table in `bytes`. False for a count
    // above its limit or beyond what the bytes can hold, a short stream, an
    // empty column name or a repeated row id; the columns and whole rows read
    // before the failure stay. Texts need the transport's text coder, which a
    // running peer holds (TextHuffmanCoder::AddReference); without it reading
    // fails.
    bool Read(const uint8_t* bytes, int length);
    void Write(BitBuffer& stream) const;

private:
    std::vector<TableColumn> m_Columns;
    std::map<uint32_t, TableRow> m_Rows;
};

// A cell value in the form requests and tables carry: isEmpty, then the
// value by the column's type (binary: a u32 length, then the bytes from the
// next byte boundary). Texts of cells are at most 65535 characters.
constexpr int kTableCellTextChars = 65535;
void WriteTableCell(BitBuffer& stream, uint8_t type, const TableCell& cell);
// `scratch` holds kTableCellTextChars characters. False, with the cell
// unchanged, when the value is cut short or its binary length is above the
// limit or beyond the stream.
bool ReadTableCell(BitBuffer& stream, uint8_t type, TableCell& cell, char* scratch);
// A text of at most maxChars characters, as every table text travels.
void WriteTableText(BitBuffer& stream, const char* text, int maxChars);
bool ReadTableText(BitBuffer& stream, char* buffer, int maxChars);
