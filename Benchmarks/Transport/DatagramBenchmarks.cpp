// Building and parsing datagrams of 100-byte ReliableOrdered messages with
// the transport's datagram format, beside copying the same message bytes
// into and out of a 1464-byte buffer (a datagram's budget at MTU 1492).
// Goal: the format within 3x of the plain copies.
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/DeliveryRecord.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr int kMessageBytes = 100;
// As many as one datagram takes: 12 bytes of block header and 100 of data
// each.
constexpr int kMessagesPerDatagram = 13;
// Thirteen blocks of 12 + 100 bytes come to 1456, which leaves 8 spare; a fourteenth would need
// 1568.
constexpr int kBudgetBytes = 1464;

// Each record owns its own heap buffer. The fill starts 31 higher for each message and wraps at
// 256, so neighbouring messages hold different bytes.
std::vector<DeliveryRecord> MakeMessages()
{
    std::vector<DeliveryRecord> messages(kMessagesPerDatagram);
    for (int i = 0; i < kMessagesPerDatagram; ++i)
    {
        DeliveryRecord& record = messages[size_t(i)];
        record.messageNumber = 1000 + uint32_t(i);
        record.reliability = SendReliability::ReliableOrdered;
        record.orderingChannel = 3;
        record.orderingIndex = 500 + uint32_t(i);
        // The length is kept in bits, 800 here; the read loop rounds it back up to bytes.
        record.bitLength = kMessageBytes * 8;
        record.data.reset(new uint8_t[kMessageBytes]);
        for (int b = 0; b < kMessageBytes; ++b)
            record.data[size_t(b)] = uint8_t(i * 31 + b);
    }
    return messages;
}

void BM_DatagramWriteAndRead(benchmark::State& state)
{
    const std::vector<DeliveryRecord> messages = MakeMessages();
    BitBuffer datagram(kDatagramBufferBytes);
    std::vector<uint8_t> received(size_t(kMessagesPerDatagram * kMessageBytes));
    for (auto _ : state)
    {
        // Starts the datagram over, so each iteration writes the same bytes instead of appending
        // to the last ones.
        datagram.Reset();
        // Two bits and a 32-bit value precede the blocks. The reads below must take them in this
        // order, or the first block would be parsed from the wrong bit.
        datagram.WriteZeroBit();
        datagram.WriteOneBit();
        datagram.Write(uint32_t(123456));
        for (const DeliveryRecord& message : messages)
            WriteBlock(datagram, message);

        BitBuffer in(datagram.GetData(), datagram.GetBytesUsed(), false);
        bool bit = false;
        uint32_t time = 0;
        in.ReadBit(bit);
        in.ReadBit(bit);
        in.Read(time);
        ReceivedBlock block;
        uint8_t* out = received.data();
        // Fewer than 32 unread bits, such as the padding of a last byte, end the loop before
        // ReadBlock is tried.
        while (in.GetUnreadBits() >= 32 && ReadBlock(in, block))
        {
            CopyBlockData(block, out);
            // Rounds up to whole bytes: 800 bits advance by 100, 801 would by 101. Thirteen
            // messages fill the 1300 bytes of the output exactly.
            out += (block.bitLength + 7) / 8;
        }
        benchmark::DoNotOptimize(received.data());
        benchmark::ClobberMemory();
    }
    // Checked once after timing, since each iteration writes the same messages.
    if (datagram.GetBytesUsed() > kBudgetBytes + kDatagramHeaderBytes)
        state.SkipWithError("the messages do not fit one datagram");
    // Counts message bytes only, 1300 per iteration, so the rate compares directly with the plain
    // copies, which have no headers.
    state.SetBytesProcessed(int64_t(state.iterations()) * kMessagesPerDatagram * kMessageBytes);
}

void BM_DatagramPlainCopies(benchmark::State& state)
{
    const std::vector<DeliveryRecord> messages = MakeMessages();
    std::vector<uint8_t> buffer(kBudgetBytes);
    std::vector<uint8_t> received(size_t(kMessagesPerDatagram * kMessageBytes));
    for (auto _ : state)
    {
        uint8_t* at = buffer.data();
        for (const DeliveryRecord& message : messages)
        {
            std::memcpy(at, message.data.get(), kMessageBytes);
            at += kMessageBytes;
        }
        // A compiler barrier between copying in and copying out, against merging the two passes
        // into one.
        benchmark::ClobberMemory();
        const uint8_t* from = buffer.data();
        uint8_t* out = received.data();
        for (int i = 0; i < kMessagesPerDatagram; ++i)
        {
            std::memcpy(out, from, kMessageBytes);
            from += kMessageBytes;
            out += kMessageBytes;
        }
        benchmark::DoNotOptimize(received.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMessagesPerDatagram * kMessageBytes);
}
} // namespace

BENCHMARK(BM_DatagramWriteAndRead);
BENCHMARK(BM_DatagramPlainCopies);
