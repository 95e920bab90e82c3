/*
 * Times several ways of getting 32-bit values out of one in-memory buffer that StoredFloats writes
 * through the real serializer. ReadFloatVector drives the whole-vector readers and, for the
 * byte-swapping one, first turns the buffer into the other byte order. The per-value benchmark
 * walks the same kind of buffer word by word through a BlockStreamReader. Each path has a memcpy
 * counterpart with the same element count, and preparing the buffer stays outside the timed loops.
 */
#include "Runtime/Serialize/BlockStream.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/TransferFunctions/StreamReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamWriteTransfer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>
#include <vector>

// Reading serialized data beside a plain copy of the same bytes: the native
// bulk path should come close to memcpy, the per-value path to a loop of
// unaligned loads, and the swapped path pays for one reversal per value.

namespace
{
// The result starts with a four-byte element count, followed by the floats.
// BM_ReferenceCopyFloatVector depends on that layout.
std::vector<uint8_t> StoredFloats(int count)
{
    std::vector<float> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        values[size_t(i)] = float(i);
    std::vector<uint8_t> bytes;
    MemoryStream stream(bytes);
    StreamWriteTransfer writer;
    writer.GetStream().BeginWrite(stream, 0);
    writer.Transfer(values, "values");
    writer.GetStream().End();
    return bytes;
}

// The same values as a file of the other byte order stores them.
std::vector<uint8_t> ReversedWords(std::vector<uint8_t> bytes)
{
    // Bytes 01 02 03 04 become 04 03 02 01. Whole words can be reversed blindly because the count
    // and the floats are all four bytes wide; a tail shorter than four bytes would stay as it is.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

template <class Kind> void ReadFloatVector(benchmark::State& state)
{
    std::vector<uint8_t> bytes = StoredFloats(int(state.range(0)));
    // Only the swapping reader gets reversed input, so both kinds should end up with the same
    // floats.
    if constexpr (Kind::ReversesByteOrder())
        bytes = ReversedWords(std::move(bytes));
    MemoryBlockCache cache(bytes.data(), int(bytes.size()));
    std::vector<float> values;
    for (auto _ : state)
    {
        Kind reader;
        reader.GetStream().BeginRead(cache, 0, int(bytes.size()));
        reader.Transfer(values, "values");
        // Catches a count read in the wrong byte order: 1 << 20 is 0x00100000, which reversed
        // would be 0x00001000, or 4096 elements.
        if (values.size() != size_t(state.range(0)))
            state.SkipWithError("wrong element count");
        benchmark::DoNotOptimize(reader.GetStream().End());
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_StreamReadFloatVector(benchmark::State& state)
{
    ReadFloatVector<StreamReadTransfer>(state);
}

void BM_SwappedStreamReadFloatVector(benchmark::State& state)
{
    ReadFloatVector<SwappedStreamReadTransfer>(state);
}

void BM_ReferenceCopyFloatVector(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = StoredFloats(int(state.range(0)));
    std::vector<float> values;
    for (auto _ : state)
    {
        int32_t count;
        std::memcpy(&count, bytes.data(), 4);
        values.resize(size_t(count));
        // The floats start after the four count bytes. The resize must come first, as memcpy needs
        // the room to exist.
        std::memcpy(values.data(), bytes.data() + 4, size_t(count) * 4);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_CursorReadPerValue(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = StoredFloats(int(state.range(0)));
    MemoryBlockCache cache(bytes.data(), int(bytes.size()));
    for (auto _ : state)
    {
        BlockStreamReader reader;
        reader.BeginRead(cache, 0, int(bytes.size()));
        uint32_t sum = 0;
        // Reads as many words as there are floats, starting at the count. With 65536 floats the
        // buffer's words are the count and 65536 values, so the last float is not read.
        for (int64_t i = 0; i < state.range(0); ++i)
        {
            uint32_t value;
            reader.Read(value);
            // Adding the raw bits as unsigned integers keeps float arithmetic out of the timing,
            // and overflow simply wraps.
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
        reader.End();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 4);
}

void BM_ReferenceLoopPerValue(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = StoredFloats(int(state.range(0)));
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int64_t i = 0; i < state.range(0); ++i)
        {
            uint32_t value;
            // Starts at offset 0 like the cursor version, so both loops add the same words. memcpy
            // allows a load from any alignment.
            std::memcpy(&value, bytes.data() + i * 4, 4);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 4);
}
} // namespace

BENCHMARK(BM_StreamReadFloatVector)->Arg(1 << 20);
BENCHMARK(BM_SwappedStreamReadFloatVector)->Arg(1 << 20);
BENCHMARK(BM_ReferenceCopyFloatVector)->Arg(1 << 20);
BENCHMARK(BM_CursorReadPerValue)->Arg(1 << 16);
BENCHMARK(BM_ReferenceLoopPerValue)->Arg(1 << 16);
