/*
 * Builds three inputs for the delivery layer fuzzer, each a run of timed arrivals. Message makes
 * the records, Datagram encodes them behind optional acknowledgements, and AppendArrival adds the
 * clock step and length that the fuzzer reads back. Datagram takes its records by pointer, so they
 * must live until it returns.
 */
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/DeliveryRecord.h"
#include "Tests/Fuzz/DeliveryLayer/FuzzInput.h"
#include "Tests/Fuzz/SeedFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
DeliveryRecord Message(uint32_t number, SendReliability reliability, uint32_t orderingIndex, int bytes)
{
    DeliveryRecord record;
    record.messageNumber = number;
    record.reliability = reliability;
    record.orderingChannel = 2;
    record.orderingIndex = orderingIndex;
    record.bitLength = bytes * 8;
    record.data.reset(new uint8_t[size_t(bytes)]());
    return record;
}

std::vector<uint8_t> Datagram(const std::vector<AckRange>& acks, const std::vector<const DeliveryRecord*>& blocks)
{
    BitBuffer out;
    if (acks.empty())
    {
        out.WriteZeroBit();
    }
    else
    {
        AckRangeList list;
        // Ranges include both ends: {0, 1} and {3, 3} add 0, 1 and 3.
        for (const AckRange& range : acks)
            for (uint32_t n = range.min; n <= range.max; ++n)
                list.Add(n);
        WriteAcks(out, 1000, list, kMaxMtu);
    }
    // This bit says whether messages follow; a datagram of acknowledgements alone ends with it.
    out.WriteBit(!blocks.empty());
    if (!blocks.empty())
    {
        out.Write(uint32_t(1000));
        for (const DeliveryRecord* block : blocks)
            WriteBlock(out, *block);
    }
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetBytesUsed());
}
} // namespace

// Writes the fuzzer's seed corpus into the folder named on the command line:
// acknowledgements of the layer's own messages, every reliability, ordered
// messages out of order, and a split message in pieces.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: DeliveryLayerFuzzSeeds <existing folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool written = true;
    {
        std::vector<uint8_t> input;
        // The fuzzer's layer has numbers 0 to 3 in flight, so this leaves 2 unacknowledged.
        AppendArrival(input, {1, Datagram({{0, 1}, {3, 3}}, {})});
        written = WriteSeed(folder + "/acknowledgements", input) && written;
    }
    {
        std::vector<uint8_t> input;
        std::vector<DeliveryRecord> messages;
        for (int kind = 0; kind <= 4; ++kind)
            messages.push_back(Message(uint32_t(kind), SendReliability(kind), 1, 5 + kind));
        // Pointers are taken only once the vector is full, since its growth would move the
        // records.
        std::vector<const DeliveryRecord*> blocks;
        for (const DeliveryRecord& message : messages)
            blocks.push_back(&message);
        AppendArrival(input, {0, Datagram({{2, 2}}, blocks)});
        // Ordering index 0 arrives two steps, or 100 ms, after the messages with index 1.
        const DeliveryRecord first = Message(5, SendReliability::ReliableOrdered, 0, 3);
        AppendArrival(input, {2, Datagram({}, {&first})});
        written = WriteSeed(folder + "/each-kind", input) && written;
    }
    {
        std::vector<uint8_t> input;
        std::vector<DeliveryRecord> fragments;
        for (uint32_t i = 0; i < 3; ++i)
        {
            fragments.push_back(Message(10 + i, SendReliability::Reliable, 0, 400));
            fragments.back().splitId = 7;
            // The pieces arrive last first, with indices 2, 1 and 0, each in its own datagram one
            // step after the previous.
            fragments.back().splitIndex = 2 - i;
            fragments.back().splitCount = 3;
        }
        for (const DeliveryRecord& fragment : fragments)
            AppendArrival(input, {1, Datagram({}, {&fragment})});
        written = WriteSeed(folder + "/split", input) && written;
    }
    return written ? 0 : 1;
}
