// Reading a master server's host list of 10 000 hosts (the link's eight
// columns: five numbers, two texts and the 32 bytes of two addresses) into a
// Table, beside plain bit stream reads of the same cells into one vector per
// column. Goal: Table::Read within 1.5 times the plain reads.
// Run: build/release/Benchmarks/Network/NetworkBenchmarks --benchmark_filter=HostList
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/Table.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Tests/Runtime/Network/HostListTable.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Both benchmarks also multiply their iterations by this, so their item rates read as hosts per
// second.
constexpr int kHosts = 10000;

// Keeps a reference on the shared text coder for as long as a benchmark runs. Each benchmark
// declares it before calling HostList, because the column names and text cells go through that
// coder.
struct TextCoderHeld
{
    TextCoderHeld() { TextHuffmanCoder::AddReference(); }
    ~TextCoderHeld() { TextHuffmanCoder::RemoveReference(); }
};

// Fills a table, writes it to a bit stream and returns a copy of the used bytes, since the
// stream's own storage ends with this function. Both benchmarks decode these same bytes.
std::vector<uint8_t> HostList()
{
    Table table = HostListTable();
    // Two slots of 16 bytes, one text in each. Zeroing first gives the unused tail of each slot a
    // fixed value.
    uint8_t addresses[32] = {};
    std::strcpy(reinterpret_cast<char*>(addresses), "192.0.2.2");
    std::strcpy(reinterpret_cast<char*>(addresses) + 16, "10.0.0.7");
    for (int i = 0; i < kHosts; ++i)
    {
        // Ids start at 1 while the cell values follow i: for i = 1234 the id is 1235, cell 0 holds
        // 0, cell 2 holds 1 and cell 6 holds 7234.
        TableRow& row = *table.AddRow(uint32_t(i + 1));
        row[0].SetNumber(uint32_t(i % 2));
        row[1].SetText("Fast lane");
        row[2].SetNumber(uint32_t(i % 9));
        row[3].SetNumber(16);
        row[4].SetNumber(0);
        row[5].SetBinary(addresses, 32);
        row[6].SetNumber(uint32_t(7000 + i % 1000));
        row[7].SetText("Open to everyone");
    }
    BitBuffer stream;
    table.Write(stream);
    return {stream.GetData(), stream.GetData() + stream.GetBytesUsed()};
}

void BM_TableReadOfAHostList(benchmark::State& state)
{
    const TextCoderHeld coder;
    // Built once ahead of the loop, so only reading is timed.
    const std::vector<uint8_t> bytes = HostList();
    for (auto _ : state)
    {
        // A new table for each iteration, so building up its storage and freeing it are timed, as
        // they are for the vectors in the plain reads.
        Table table;
        benchmark::DoNotOptimize(table.Read(bytes.data(), int(bytes.size())));
        benchmark::DoNotOptimize(table.GetRows().size());
    }
    state.SetItemsProcessed(state.iterations() * kHosts);
}
BENCHMARK(BM_TableReadOfAHostList)->Unit(benchmark::kMicrosecond);

// The same cells by hand: one vector per column, texts as strings, binary
// cells as byte vectors, with the same limits checked.
void BM_PlainReadsOfTheSameHostList(benchmark::State& state)
{
    const TextCoderHeld coder;
    const std::vector<uint8_t> bytes = HostList();
    // One scratch buffer serves all text cells; each decoded text is copied from it into its own
    // string.
    std::vector<char> text(kTableCellTextChars);
    for (auto _ : state)
    {
        BitBuffer stream(bytes.data(), int(bytes.size()), false);
        uint32_t columnCount = 0;
        stream.Read(columnCount);
        std::vector<uint8_t> types(columnCount);
        std::vector<std::string> names(columnCount);
        for (uint32_t i = 0; i < columnCount; ++i)
        {
            char name[32];
            TextHuffmanCoder::Get()->Decode(name, 32, stream);
            names[i] = name;
            // The type stored after each name decides below how that column's cells are read.
            stream.Read(types[i]);
        }
        uint32_t rowCount = 0;
        stream.Read(rowCount);
        std::vector<uint32_t> ids;
        std::vector<std::vector<uint32_t>> numbers(columnCount);
        std::vector<std::vector<std::string>> texts(columnCount);
        std::vector<std::vector<std::vector<uint8_t>>> blobs(columnCount);
        for (uint32_t row = 0; row < rowCount; ++row)
        {
            uint32_t id = 0;
            stream.Read(id);
            ids.push_back(id);
            for (uint32_t column = 0; column < columnCount; ++column)
            {
                // Each cell starts with one bit. An empty cell has no value after it and adds
                // nothing to its column, so a column's vector can be shorter than ids.
                bool empty = false;
                stream.ReadBit(empty);
                if (empty)
                    continue;
                if (types[column] == kTableNumeric)
                {
                    uint32_t value = 0;
                    stream.Read(value);
                    numbers[column].push_back(value);
                }
                else if (types[column] == kTableText)
                {
                    TextHuffmanCoder::Get()->Decode(text.data(), kTableCellTextChars, stream);
                    texts[column].emplace_back(text.data());
                }
                else
                {
                    uint32_t length = 0;
                    stream.Read(length);
                    // The bits and coded texts before this can end inside a byte. The cell's bytes
                    // start on a byte boundary, which also makes the division by 8 below exact.
                    stream.AlignRead();
                    // Widened before multiplying: a length of 0x20000000 times 8 would wrap to 0
                    // in 32 bits and pass the check.
                    if (int64_t(length) * 8 > stream.GetUnreadBits())
                        break;
                    const uint8_t* at = stream.GetData() + stream.GetReadOffset() / 8;
                    blobs[column].emplace_back(at, at + length);
                    // The bytes were copied straight from memory, so the read position has to be
                    // moved past them by hand: 256 bits for a 32-byte cell.
                    stream.SkipBits(int(length) * 8);
                }
            }
        }
        // Handing the results to the benchmark library keeps the compiler from dropping the reads
        // as unused work.
        benchmark::DoNotOptimize(ids.size());
        benchmark::DoNotOptimize(numbers.data());
        benchmark::DoNotOptimize(texts.data());
        benchmark::DoNotOptimize(blobs.data());
    }
    state.SetItemsProcessed(state.iterations() * kHosts);
}
BENCHMARK(BM_PlainReadsOfTheSameHostList)->Unit(benchmark::kMicrosecond);
} // namespace
