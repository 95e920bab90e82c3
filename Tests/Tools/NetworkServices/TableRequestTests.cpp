// The master server's reading of table requests: what the engine's host
// table plug-in sends reads back field by field, and every message cut
// short, or naming no table, is refused.
#include "Tests/Runtime/Transport/HostTablePluginPeers.h"
#include "Tools/NetworkServices/TableRequest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Takes its test bytes from the plug-in itself, so the reader is checked against the real writer
// and not against a second idea of the format. The framework makes a new fixture for each test, so
// one test's peers never reach another.
class TableRequestTest : public testing::Test
{
protected:
    std::vector<uint8_t> Caught() { return m_Peers.Caught(); }

    // Must stay above the two references below: members are initialised in the order they are
    // declared, and both references are bound to parts of this object.
    HostTablePluginPeers m_Peers;
    HostTablePlugin& m_Plugin = m_Peers.plugin;
    const PeerAddress& m_Target = m_Peers.target;
};

TEST_F(TableRequestTest, WhatThePluginSendsReadsBack)
{
    const TableRequestHeader header = {0, 1, 0};
    TableCell name;
    name.SetText("Fast lane");
    TableCell empty;
    // The nine characters of the address fill the start and the other seven bytes are zero. The
    // cell is binary and takes all 16, so the comparison further down also covers the zeros behind
    // the text.
    const uint8_t address[16] = {'1', '2', '7', '.', '0', '.', '0', '.', '1'};
    TableCell ip;
    ip.SetBinary(address, 16);
    const char* const columns[] = {"Game name", "Port"};
    // The first filter has a null cell on purpose: it must read back as an empty value, while the
    // second carries its text. The operations 4 and 1 differ so that a swap of the two would show.
    const TableFilter filters[] = {{{"Port", kTableNumeric, nullptr}, 4}, {{"Game name", kTableText, &name}, 1}};
    const uint32_t rowIds[] = {3, 9};

    ASSERT_TRUE(m_Plugin.QueryTable(header, "race", "pw", columns, 2, filters, 2, rowIds, 2, m_Target, false));
    std::vector<uint8_t> bytes = Caught();
    TableRequest query;
    ASSERT_TRUE(ReadTableRequest(bytes.data(), int(bytes.size()), query));
    EXPECT_EQ(query.id, MsgTableQuery);
    EXPECT_EQ(std::vector<uint8_t>(query.header, query.header + 3), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(query.table, "race");
    EXPECT_TRUE(query.hasSecondText);
    EXPECT_EQ(query.secondText, "pw");
    EXPECT_EQ(query.columns, (std::vector<std::string>{"Game name", "Port"}));
    ASSERT_EQ(query.filters.size(), 2u);
    EXPECT_EQ(query.filters[0].operation, 4);
    EXPECT_TRUE(query.filters[0].cell.value.IsEmpty());
    EXPECT_STREQ(query.filters[1].cell.value.GetText(), "Fast lane");
    EXPECT_EQ(query.rowIds, (std::vector<uint32_t>{3, 9}));

    const NamedTableCell cells[] = {
        {"Game name", kTableText, &name}, {"IP address", kTableBinary, &ip}, {"Comment", kTableText, &empty}};
    // The null second text and the false before the row id leave both optional parts out, which
    // the reader must report through its two flags.
    ASSERT_TRUE(m_Plugin.UpdateRow(header, "race", nullptr, 1, false, 0, cells, 3, m_Target, false));
    bytes = Caught();
    TableRequest update;
    ASSERT_TRUE(ReadTableRequest(bytes.data(), int(bytes.size()), update));
    EXPECT_EQ(update.id, MsgTableUpdateRow);
    EXPECT_FALSE(update.hasSecondText);
    EXPECT_EQ(update.updateMode, 1);
    EXPECT_FALSE(update.hasRowId);
    ASSERT_EQ(update.cells.size(), 3u);
    EXPECT_EQ(update.cells[1].column, "IP address");
    EXPECT_TRUE(update.cells[1].value.HoldsSameAs(ip));
    EXPECT_TRUE(update.cells[2].value.IsEmpty());

    // Every shorter piece of a request is refused.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // The bytes are still those of the row update, cut at each length from 0 to one below the
        // full size. A new request each time keeps fields read from a longer or shorter piece out
        // of the next try.
        TableRequest cut;
        EXPECT_FALSE(ReadTableRequest(bytes.data(), int(length), cut)) << length;
    }

    ASSERT_TRUE(m_Plugin.RemoveRow("race", nullptr, 77, m_Target, false));
    bytes = Caught();
    TableRequest removal;
    ASSERT_TRUE(ReadTableRequest(bytes.data(), int(bytes.size()), removal));
    EXPECT_EQ(removal.id, MsgTableRemoveRow);
    EXPECT_EQ(removal.table, "race");
    EXPECT_EQ(removal.rowId, 77u);
}

TEST_F(TableRequestTest, RequestsWithoutATableOrCellsOrOfAnotherKindAreRefused)
{
    // Written by hand: the plug-in never sends these.
    struct Case
    {
        const char* what;
        std::function<void(BitBuffer&)> write;
    };
    const Case cases[] = {
        {"another id", [](BitBuffer& stream) { stream.Write(uint8_t(68)); }},
        {"empty table name",
         [](BitBuffer& stream)
         {
             // The fields stand in the order a removal needs, so the empty name is the one thing
             // wrong with it.
             stream.Write(uint8_t(MsgTableRemoveRow));
             WriteTableText(stream, "", 32);
             stream.WriteZeroBit();
             stream.Write(uint32_t(1));
         }},
        {"row update without cells",
         [](BitBuffer& stream)
         {
             stream.Write(uint8_t(MsgTableUpdateRow));
             // The length is given because the first byte is zero, which would end the text if it
             // were measured as a string.
             stream.WriteBytes("\0\1\0", 3);
             WriteTableText(stream, "race", 32);
             stream.WriteZeroBit();
             stream.Write(uint8_t(1));
             stream.WriteZeroBit();
             // A count of zero cells ends an update that is otherwise complete.
             stream.Write(uint8_t(0));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BitBuffer stream;
        c.write(stream);
        TableRequest request;
        EXPECT_FALSE(ReadTableRequest(stream.GetData(), stream.GetBytesUsed(), request));
    }
}
} // namespace
