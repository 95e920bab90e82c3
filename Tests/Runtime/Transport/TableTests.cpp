// The table a master server sends its host lists in: rows in ascending id
// with one cell per column, the cell form bit by bit, hostile tables that
// must be refused (with what was read before the fault kept), and the
// request layouts the host table plug-in writes, caught by a second peer.
#include "Runtime/Transport/HostTablePlugin.h"
#include "Runtime/Transport/Table.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Tests/Runtime/Transport/BitStrings.h"
#include "Tests/Runtime/Transport/HostTablePluginPeers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Texts are coded with the transport's coder, which a peer holds while it
// lives; these tests hold it themselves.
class TableTest : public testing::Test
{
protected:
    TableTest() { TextHuffmanCoder::AddReference(); }
    ~TableTest() override { TextHuffmanCoder::RemoveReference(); }

    // The coded form of a text, as the tables carry it.
    static std::string TextBits(const char* text)
    {
        BitBuffer stream;
        WriteTableText(stream, text, 32);
        return BitString(stream);
    }
};

std::vector<uint32_t> RowIds(const Table& table)
{
    std::vector<uint32_t> ids;
    for (const auto& [id, row] : table.GetRows())
        ids.push_back(id);
    return ids;
}

TEST_F(TableTest, RowsAreKeptInAscendingIdWithACellPerColumn)
{
    Table table;
    EXPECT_EQ(table.AddColumn("Port", kTableNumeric), 0);
    for (const uint32_t id : {30u, 10u, 20u})
        ASSERT_NE(table.AddRow(id), nullptr);
    EXPECT_EQ(table.AddRow(20), nullptr);
    table.GetRow(10)->at(0).SetNumber(7000);
    // A later column gives every row an empty cell.
    EXPECT_EQ(table.AddColumn("Comment", kTableText), 1);
    EXPECT_EQ(table.AddColumn("", kTableText), -1);
    EXPECT_EQ(RowIds(table), (std::vector<uint32_t>{10, 20, 30}));
    ASSERT_EQ(table.GetRow(10)->size(), 2u);
    EXPECT_EQ(table.GetRow(10)->at(0).GetNumber(), 7000u);
    EXPECT_TRUE(table.GetRow(10)->at(1).IsEmpty());
    EXPECT_TRUE(table.RemoveRow(20));
    EXPECT_FALSE(table.RemoveRow(20));
    EXPECT_EQ(RowIds(table), (std::vector<uint32_t>{10, 30}));
    table.Clear();
    EXPECT_TRUE(table.GetColumns().empty());
    EXPECT_TRUE(table.GetRows().empty());
}

TEST_F(TableTest, CellsTravelInTheirColumnsForm)
{
    struct Case
    {
        const char* what;
        uint8_t type;
        std::function<void(TableCell&)> set;
        std::string bits; // after one leading bit that puts the cell off a byte boundary
    };
    const uint8_t bytes[] = {0xAB, 0xCD};
    const Case cases[] = {
        {"empty", kTableNumeric, [](TableCell& cell) { cell.Clear(); }, "1"},
        {"number", kTableNumeric, [](TableCell& cell) { cell.SetNumber(0x01020304); },
         "0 00000100 00000011 00000010 00000001"},
        // The empty text is a text: not empty, then the packed count 0.
        {"empty text", kTableText, [](TableCell& cell) { cell.SetText(""); }, "0 1111 0000"},
        {"text", kTableText, [](TableCell& cell) { cell.SetText("Fast lane"); }, "0" + TextBits("Fast lane")},
        // The bytes start on the next byte boundary after the length.
        {"binary", kTableBinary, [&](TableCell& cell) { cell.SetBinary(bytes, 2); },
         "0 00000010 00000000 00000000 00000000 000000 10101011 11001101"},
        {"other type as binary", 7, [&](TableCell& cell) { cell.SetBinary(bytes, 1); },
         "0 00000001 00000000 00000000 00000000 000000 10101011"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TableCell cell;
        c.set(cell);
        BitBuffer stream;
        stream.WriteOneBit();
        WriteTableCell(stream, c.type, cell);
        EXPECT_EQ(BitString(stream), "1" + Compact(c.bits));

        stream.SkipBits(1);
        TableCell read;
        read.SetNumber(99);
        std::vector<char> scratch(kTableCellTextChars);
        ASSERT_TRUE(ReadTableCell(stream, c.type, read, scratch.data()));
        EXPECT_TRUE(read.HoldsSameAs(cell));
        EXPECT_EQ(stream.GetUnreadBits(), 0);
    }
}

// Tables written field by field, for the faults a writer would not make.
struct TableBytes
{
    BitBuffer stream;
    TableBytes& U32(uint32_t value)
    {
        stream.Write(value);
        return *this;
    }
    TableBytes& Column(const char* name, uint8_t type)
    {
        WriteTableText(stream, name, 32);
        stream.Write(type);
        return *this;
    }
    TableBytes& Number(uint32_t value)
    {
        stream.WriteZeroBit();
        stream.Write(value);
        return *this;
    }
    TableBytes& Binary(uint32_t claimedLength, int actualBytes)
    {
        stream.WriteZeroBit();
        stream.Write(claimedLength);
        stream.AlignWrite();
        for (int i = 0; i < actualBytes; ++i)
            stream.Write(uint8_t(i));
        return *this;
    }
    std::vector<uint8_t> Bytes() const { return {stream.GetData(), stream.GetData() + stream.GetBytesUsed()}; }
};

TEST_F(TableTest, HostileTablesAreRefusedKeepingWhatWasReadBefore)
{
    struct Case
    {
        const char* what;
        std::function<void(TableBytes&)> write;
        size_t columnsLeft;
        std::vector<uint32_t> rowsLeft;
    };
    const Case cases[] = {
        {"10001 columns", [](TableBytes& t) { t.U32(10001); }, 0, {}},
        {"more columns than the bytes hold", [](TableBytes& t) { t.U32(1000).Column("Port", 0); }, 0, {}},
        {"cut inside a column", [](TableBytes& t) { t.U32(2).Column("Port", 0).U32(0); }, 1, {}},
        {"100001 rows", [](TableBytes& t) { t.U32(1).Column("Port", 0).U32(100001); }, 1, {}},
        {"more rows than the bytes hold",
         [](TableBytes& t) { t.U32(1).Column("Port", 0).U32(5).U32(1).Number(80).U32(2).Number(81); },
         1,
         {}},
        {"repeated row id",
         [](TableBytes& t) { t.U32(1).Column("Port", 0).U32(2).U32(5).Number(80).U32(5).Number(81); },
         1,
         {5}},
        {"binary longer than the bytes left",
         [](TableBytes& t) { t.U32(1).Column("IP address", 2).U32(2).U32(1).Binary(2, 2).U32(2).Binary(64, 40); },
         1,
         {1}},
        {"binary above its limit",
         [](TableBytes& t) { t.U32(1).Column("IP address", 2).U32(1).U32(1).Binary(10000001, 40); },
         1,
         {}},
        {"empty column name", [](TableBytes& t) { t.U32(1).Column("", 0).U32(0); }, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TableBytes bytes;
        c.write(bytes);
        const std::vector<uint8_t> data = bytes.Bytes();
        Table table;
        table.AddColumn("Stale", kTableNumeric);
        table.AddRow(99);
        EXPECT_FALSE(table.Read(data.data(), int(data.size())));
        EXPECT_EQ(table.GetColumns().size(), c.columnsLeft);
        EXPECT_EQ(RowIds(table), c.rowsLeft);
    }
}

TEST_F(TableTest, AWrittenTableReadsBackWhole)
{
    Table table;
    table.AddColumn("Game name", kTableText);
    table.AddColumn("IP address", kTableBinary);
    table.AddColumn("Port", kTableNumeric);
    const uint8_t address[16] = {'1', '0', '.', '0', '.', '0', '.', '1'};
    for (uint32_t id = 1; id <= 3; ++id)
    {
        TableRow& row = *table.AddRow(id * 7);
        row[0].SetText(id == 2 ? "" : "Fast lane");
        if (id != 3)
            row[1].SetBinary(address, 16);
        row[2].SetNumber(7000 + id);
    }
    BitBuffer stream;
    table.Write(stream);
    Table read;
    ASSERT_TRUE(read.Read(stream.GetData(), stream.GetBytesUsed()));
    ASSERT_EQ(read.GetColumns().size(), 3u);
    EXPECT_STREQ(read.GetColumns()[1].name, "IP address");
    EXPECT_EQ(read.GetColumns()[1].type, kTableBinary);
    ASSERT_EQ(RowIds(read), (std::vector<uint32_t>{7, 14, 21}));
    for (const auto& [id, row] : table.GetRows())
        for (size_t column = 0; column < 3; ++column)
            EXPECT_TRUE(read.GetRow(id)->at(column).HoldsSameAs(row[column])) << id << " " << column;
}

// The plug-in on a client peer, a second peer catching what it sends.
class HostTablePluginTest : public TableTest
{
protected:
    // The bits of the last request the server got.
    std::string Caught()
    {
        const std::vector<uint8_t> bytes = m_Peers.Caught();
        BitBuffer stream(bytes.data(), int(bytes.size()), false);
        return BitString(stream);
    }

    HostTablePluginPeers m_Peers;
    HostTablePlugin& m_Plugin = m_Peers.plugin;
    const PeerAddress& m_Target = m_Peers.target;
    const TableRequestHeader m_Header = {0, 1, 0};
};

// Whole bytes as the stream holds them: the bits, padded to a byte.
std::string Padded(std::string bits)
{
    bits = Compact(bits);
    bits.resize((bits.size() + 7) / 8 * 8, '0');
    return bits;
}

TEST_F(HostTablePluginTest, RequestsAreLaidOutFieldByField)
{
    ASSERT_TRUE(m_Plugin.QueryTable(m_Header, "race", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, m_Target, false));
    EXPECT_EQ(Caught(), Padded("01000001 00000000 00000001 00000000" + TextBits("race") + "0" + std::string(24, '0')));

    // No header in a removal; a second text only when it is not empty.
    ASSERT_TRUE(m_Plugin.RemoveRow("race", "", 0x01020304, m_Target, false));
    EXPECT_EQ(Caught(), Padded("01000011" + TextBits("race") + "0 00000100 00000011 00000010 00000001"));
    ASSERT_TRUE(m_Plugin.RemoveRow("race", "pw", 1, m_Target, false));
    EXPECT_EQ(Caught(),
              Padded("01000011" + TextBits("race") + "1" + TextBits("pw") + "00000001 00000000 00000000 00000000"));

    TableCell port;
    port.SetNumber(7);
    const NamedTableCell cell{"Port", kTableNumeric, &port};
    ASSERT_TRUE(m_Plugin.UpdateRow(m_Header, "race", nullptr, 1, true, 9, &cell, 1, m_Target, false));
    EXPECT_EQ(Caught(), Padded("01000010 00000000 00000001 00000000" + TextBits("race") +
                               "0 00000001 1 00001001 00000000 00000000 00000000 00000001" + TextBits("Port") +
                               "00000000 0 00000111 00000000 00000000 00000000"));
}

TEST_F(HostTablePluginTest, RequestsWithoutATableOrCellsOrPeerAreNotSent)
{
    TableCell port;
    port.SetNumber(7);
    const NamedTableCell cell{"Port", kTableNumeric, &port};
    EXPECT_FALSE(m_Plugin.QueryTable(m_Header, "", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, m_Target, false));
    EXPECT_FALSE(m_Plugin.QueryTable(m_Header, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, m_Target, false));
    EXPECT_FALSE(m_Plugin.UpdateRow(m_Header, "race", nullptr, 1, false, 0, &cell, 0, m_Target, false));
    EXPECT_FALSE(m_Plugin.RemoveRow("", nullptr, 1, m_Target, false));
    HostTablePlugin detached;
    EXPECT_FALSE(detached.RemoveRow("race", nullptr, 1, m_Target, false));
    EXPECT_EQ(Caught(), "");
}
} // namespace
