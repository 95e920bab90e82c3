#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/Table.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Tests/Fuzz/SeedFile.h"
#include "Tests/Runtime/Network/HostListTable.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A host list of `rows` hosts with the link's eight columns.
std::vector<uint8_t> HostList(int rows)
{
    Table table = HostListTable();
    uint8_t addresses[32] = {};
    std::strcpy(reinterpret_cast<char*>(addresses), "192.0.2.2");
    std::strcpy(reinterpret_cast<char*>(addresses) + 16, "127.0.0.1");
    for (int i = 0; i < rows; ++i)
    {
        TableRow& row = *table.AddRow(uint32_t(i + 1));
        row[0].SetNumber(uint32_t(i % 2));
        row[1].SetText(i == 1 ? "" : "Fast lane");
        row[2].SetNumber(1);
        row[3].SetNumber(5);
        row[4].SetNumber(0);
        row[5].SetBinary(addresses, i == 2 ? 16 : 32);
        row[6].SetNumber(i == 3 ? 0 : uint32_t(7000 + i));
        if (i != 4)
            row[7].SetText("open");
    }
    BitBuffer stream;
    table.Write(stream);
    return {stream.GetData(), stream.GetData() + stream.GetBytesUsed()};
}
} // namespace

// Writes the fuzzer's seed corpus into the folder named on the command line:
// host lists of none, one and several hosts, some of them malformed.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: HostListFuzzSeeds <existing folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    TextHuffmanCoder::AddReference();
    bool written = WriteSeed(folder + "/none", HostList(0));
    written = WriteSeed(folder + "/one", HostList(1)) && written;
    written = WriteSeed(folder + "/six", HostList(6)) && written;
    TextHuffmanCoder::RemoveReference();
    return written ? 0 : 1;
}
