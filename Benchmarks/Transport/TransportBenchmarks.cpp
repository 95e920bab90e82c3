// The bit stream beside plain code doing the same job: byte-aligned blocks
// and u32 values beside memcpy of the same bytes, and u32 and 13-bit fields
// at odd bit offsets beside a shift-and-or loop that writes and reads the
// same bits.
#include "Runtime/Transport/BitBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int kMegabyte = 1 << 20;
// Must divide kMegabyte evenly, because the block loops copy a whole block at every step: 1024
// steps of 1024 bytes.
constexpr int kBlockBytes = 1024;
// 262144 values of 4 bytes, exactly the megabyte that Values copies into them.
constexpr int kValueCount = kMegabyte / 4;
// 13-bit fields filling about the same megabyte.
constexpr int kFieldCount = kMegabyte * 8 / 13;

// A generator with a fixed seed, so every run measures the same data. The multiplication wraps at
// 32 bits, and the top byte is taken because the low bits of such a generator repeat after short
// periods.
std::vector<uint8_t> MakeBytes()
{
    std::vector<uint8_t> bytes(kMegabyte);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes)
    {
        state = state * 1664525 + 1013904223;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

// Built on the first call and shared from then on. The benchmarks reach it before their timed
// loops, so generating the data is not measured.
const std::vector<uint8_t>& Bytes()
{
    static const std::vector<uint8_t> bytes = MakeBytes();
    return bytes;
}

std::vector<uint32_t> Values()
{
    std::vector<uint32_t> values(kValueCount);
    std::memcpy(values.data(), Bytes().data(), kMegabyte);
    return values;
}

// Joins bytes i and i + 1, low byte first, and keeps 13 bits: 0xAB and 0xFF give 0xFFAB, masked to
// 0x1FAB. Neighbouring fields share a byte, and the highest index read, 645277, lies well inside
// the megabyte.
std::vector<uint16_t> Fields()
{
    std::vector<uint16_t> fields(kFieldCount);
    for (int i = 0; i < kFieldCount; ++i)
        fields[size_t(i)] = uint16_t((Bytes()[size_t(i)] | Bytes()[size_t(i) + 1] << 8) & 0x1FFF);
    return fields;
}

// The reference: a plain most-significant-first bit writer and reader over
// a byte array, one accumulator, shift and or.
class PlainBitWriter
{
public:
    explicit PlainBitWriter(uint8_t* out)
        : m_Out(out)
    {
    }
    // The value must have no bits set above `count`, since it is or-ed in unmasked. Fewer than 8
    // bits wait between calls, so adding 32 makes at most 39 of the 64. After Put(1, 1), Put(0, 8)
    // holds 0x100 in 9 bits, writes 0x80 and keeps one bit.
    void Put(uint32_t bits, int count)
    {
        // Bits already written stay above the waiting ones; the cast to a byte below drops them,
        // so they need no clearing.
        m_Acc = m_Acc << count | bits;
        m_AccBits += count;
        while (m_AccBits >= 8)
        {
            m_AccBits -= 8;
            *m_Out++ = uint8_t(m_Acc >> m_AccBits);
        }
    }
    // Pads the last byte with zeros at its low end: a single waiting 1 becomes 0x80. It leaves the
    // bit count as it was, so it must be the last call on a writer.
    void Flush()
    {
        if (m_AccBits > 0)
            *m_Out++ = uint8_t(m_Acc << (8 - m_AccBits));
    }

private:
    // The next byte to write, in an array the caller owns and must make large enough; no bound is
    // checked here.
    uint8_t* m_Out;
    uint64_t m_Acc = 0;
    int m_AccBits = 0;
};

class PlainBitReader
{
public:
    explicit PlainBitReader(const uint8_t* in)
        : m_In(in)
    {
    }
    uint32_t Get(int count)
    {
        // Loads a byte only when the waiting bits do not suffice. After Get(1) seven bits wait;
        // Get(13) loads one more byte for 15 and leaves 2.
        while (m_AccBits < count)
        {
            m_Acc = m_Acc << 8 | *m_In++;
            m_AccBits += 8;
        }
        m_AccBits -= count;
        return uint32_t(m_Acc >> m_AccBits) & ((uint32_t(1) << count) - 1);
    }

private:
    const uint8_t* m_In;
    uint64_t m_Acc = 0;
    int m_AccBits = 0;
};

// The stream's order for a 13-bit field of a u16: its low byte, then its
// high 5 bits.
uint32_t FieldSequence(uint16_t field)
{
    // The field must fit 13 bits, or its high part would run into the low byte. 0x1234 gives 0x34
    // << 5 | 0x12 = 0x692.
    return uint32_t(field & 0xFF) << 5 | (field >> 8);
}

uint16_t FieldFromSequence(uint32_t sequence)
{
    // Undoes FieldSequence: 0x692 >> 5 is 0x34 and the low 5 bits are 0x12, which gives 0x1234
    // again.
    return uint16_t((sequence >> 5) | (sequence & 0x1F) << 8);
}

// Ends the whole program, so no later benchmark runs after a mismatch. It is called outside the
// timed loops, which keeps the comparisons out of the results.
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "TransportBenchmarks: %s\n", what);
        std::abort();
    }
}

// Copies through a buffer in between, rather than straight to the target, because the stream also
// has to write everything and then read it back.
void BM_BlocksMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& source = Bytes();
    std::vector<uint8_t> stream(kMegabyte);
    std::vector<uint8_t> target(kMegabyte);
    for (auto _ : state)
    {
        for (int at = 0; at < kMegabyte; at += kBlockBytes)
            std::memcpy(stream.data() + at, source.data() + at, kBlockBytes);
        for (int at = 0; at < kMegabyte; at += kBlockBytes)
            std::memcpy(target.data() + at, stream.data() + at, kBlockBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}

void BM_BlocksBitBuffer(benchmark::State& state)
{
    const std::vector<uint8_t>& source = Bytes();
    BitBuffer stream(kMegabyte);
    std::vector<uint8_t> target(kMegabyte);
    for (auto _ : state)
    {
        // Reading has to start over along with writing: the loop below reads from the first block
        // without calling ResetRead.
        stream.Reset();
        for (int at = 0; at < kMegabyte; at += kBlockBytes)
            stream.WriteBytes(source.data() + at, kBlockBytes);
        for (int at = 0; at < kMegabyte; at += kBlockBytes)
            stream.ReadBytes(target.data() + at, kBlockBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    Check(target == source, "blocks read back differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}

// Copies one value at a time, to match the one Write and one Read per value on the stream's side.
void BM_AlignedU32Memcpy(benchmark::State& state)
{
    const std::vector<uint32_t> values = Values();
    std::vector<uint8_t> stream(kMegabyte);
    std::vector<uint32_t> target(kValueCount);
    for (auto _ : state)
    {
        uint8_t* at = stream.data();
        for (uint32_t value : values)
        {
            std::memcpy(at, &value, 4);
            at += 4;
        }
        benchmark::ClobberMemory();
        at = stream.data();
        for (uint32_t& value : target)
        {
            std::memcpy(&value, at, 4);
            at += 4;
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}

void BM_AlignedU32BitBuffer(benchmark::State& state)
{
    const std::vector<uint32_t> values = Values();
    BitBuffer stream(kMegabyte);
    std::vector<uint32_t> target(kValueCount);
    for (auto _ : state)
    {
        stream.Reset();
        for (uint32_t value : values)
            stream.Write(value);
        benchmark::ClobberMemory();
        for (uint32_t& value : target)
            stream.Read(value);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    Check(target == values, "u32 values read back differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}

// Every value starts one bit past a byte boundary or further.
void BM_OddU32ShiftOr(benchmark::State& state)
{
    const std::vector<uint32_t> values = Values();
    // The leading bit pushes the last value into one more byte, 1048577 in all, so a plain
    // megabyte would be too small.
    std::vector<uint8_t> stream(kMegabyte + 8);
    std::vector<uint32_t> target(kValueCount);
    for (auto _ : state)
    {
        PlainBitWriter writer(stream.data());
        writer.Put(1, 1);
        // Put sends the highest bits first, so the swap makes the lowest byte go out first:
        // 0x11223344 is written as 44 33 22 11, the stream's order.
        for (uint32_t value : values)
            writer.Put(__builtin_bswap32(value), 32);
        writer.Flush();
        benchmark::ClobberMemory();
        PlainBitReader reader(stream.data());
        reader.Get(1);
        for (uint32_t& value : target)
            value = __builtin_bswap32(reader.Get(32));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    Check(target == values, "shift-and-or u32 values read back differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}

void BM_OddU32BitBuffer(benchmark::State& state)
{
    const std::vector<uint32_t> values = Values();
    BitBuffer stream(kMegabyte + 8);
    std::vector<uint32_t> target(kValueCount);
    for (auto _ : state)
    {
        stream.Reset();
        stream.WriteOneBit();
        for (uint32_t value : values)
            stream.Write(value);
        benchmark::ClobberMemory();
        stream.ResetRead();
        // Steps over the leading bit; without this each value would be read one bit early and the
        // check would fail.
        stream.SkipBits(1);
        for (uint32_t& value : target)
            stream.Read(value);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    Check(target == values, "odd u32 values read back differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}

void BM_Fields13ShiftOr(benchmark::State& state)
{
    const std::vector<uint16_t> fields = Fields();
    std::vector<uint8_t> stream(kMegabyte + 8);
    std::vector<uint16_t> target(kFieldCount);
    for (auto _ : state)
    {
        PlainBitWriter writer(stream.data());
        writer.Put(1, 1);
        for (uint16_t field : fields)
            writer.Put(FieldSequence(field), 13);
        writer.Flush();
        benchmark::ClobberMemory();
        PlainBitReader reader(stream.data());
        reader.Get(1);
        for (uint16_t& field : target)
            field = FieldFromSequence(reader.Get(13));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    Check(target == fields, "shift-and-or fields read back differ");
    // Multiplies before dividing, in 64 bits: one iteration is 8388601 bits, not a whole number of
    // bytes, so only the final total is rounded down. The leading bit is not counted.
    state.SetBytesProcessed(int64_t(state.iterations()) * kFieldCount * 13 / 8);
}

// Both sides must have written the same bits, or they are not doing the
// same job.
void CheckSameBits()
{
    // Mixes 13-bit and 32-bit writes, 45 bits a round, so the fields meet every bit offset within
    // a byte.
    const std::vector<uint16_t> fields = Fields();
    std::vector<uint8_t> plain(kMegabyte + 8);
    PlainBitWriter writer(plain.data());
    writer.Put(1, 1);
    BitBuffer stream;
    stream.WriteOneBit();
    for (int i = 0; i < 1000; ++i)
    {
        writer.Put(FieldSequence(fields[size_t(i)]), 13);
        // Passes the field's own memory, so its low byte must come first there, as on a
        // little-endian machine, to match FieldSequence.
        stream.WriteBits(reinterpret_cast<const uint8_t*>(&fields[size_t(i)]), 13, true);
        writer.Put(__builtin_bswap32(uint32_t(i * 2654435761u)), 32);
        stream.Write(uint32_t(i * 2654435761u));
    }
    writer.Flush();
    // The 45001 bits end one bit into the last byte, so the comparison also needs the stream's
    // unused bits there to be zero, as Flush leaves them.
    Check(std::memcmp(plain.data(), stream.GetData(), size_t(stream.GetBytesUsed())) == 0,
          "the shift-and-or loop and the stream write different bits");
}
void BM_Fields13BitBuffer(benchmark::State& state)
{
    // Runs before the timed loop, so it costs the result nothing.
    CheckSameBits();
    const std::vector<uint16_t> fields = Fields();
    BitBuffer stream(kMegabyte + 8);
    std::vector<uint16_t> target(kFieldCount);
    for (auto _ : state)
    {
        stream.Reset();
        stream.WriteOneBit();
        for (uint16_t field : fields)
            stream.WriteBits(reinterpret_cast<const uint8_t*>(&field), 13, true);
        benchmark::ClobberMemory();
        stream.ResetRead();
        stream.SkipBits(1);
        // Each read fills 13 of the 16 bits; the top three must be zero for the check to pass, as
        // they are in the masked fields.
        for (uint16_t& field : target)
            stream.ReadBits(reinterpret_cast<uint8_t*>(&field), 13, true);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    Check(target == fields, "13-bit fields read back differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * kFieldCount * 13 / 8);
}

} // namespace

// Each reference is registered just before its stream counterpart, so the two results appear next
// to each other.
BENCHMARK(BM_BlocksMemcpy);
BENCHMARK(BM_BlocksBitBuffer);
BENCHMARK(BM_AlignedU32Memcpy);
BENCHMARK(BM_AlignedU32BitBuffer);
BENCHMARK(BM_OddU32ShiftOr);
BENCHMARK(BM_OddU32BitBuffer);
BENCHMARK(BM_Fields13ShiftOr);
BENCHMARK(BM_Fields13BitBuffer);
