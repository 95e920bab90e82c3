// Feeds arbitrary datagrams to a connection's reliability layer that has
// messages of its own in flight, takes every message it completes and lets
// it send: nothing may crash, hang or read out of bounds, and what it holds
// for reassembly and ordering stays under its limit.
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/DeliveryLayer.h"
#include "Tests/Fuzz/DeliveryLayer/FuzzInput.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int64_t kHeldLimit = 64 * 1024;
constexpr uint64_t kStart = 1000000;

void SendOwn(DeliveryLayer& layer, SendReliability reliability, int bytes, uint64_t now)
{
    std::unique_ptr<uint8_t[]> data(new uint8_t[size_t(bytes)]());
    layer.Send(std::move(data), bytes * 8, SendPriority::High, reliability, 1, kMaxMtu, now);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DeliveryLayer layer;
    layer.SetHeldBytesLimit(kHeldLimit);
    layer.SetSplitProgressInterval(2);
    uint64_t now = kStart;
    // Numbers 0..3 in flight, so acknowledgements find something.
    for (SendReliability reliability : {SendReliability::Reliable, SendReliability::ReliableOrdered})
        SendOwn(layer, reliability, 10, now);
    SendOwn(layer, SendReliability::ReliableOrdered, 3000, now);
    layer.Update(kInvalidSocket, PeerAddress{0x0100007F, 1}, kMaxMtu, now);

    size_t at = 0;
    while (at + 3 <= size)
    {
        now += uint64_t(data[at]) * kFuzzStepMicroseconds;
        const size_t claimed = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        const size_t length = claimed < size - at ? claimed : size - at;
        layer.HandleDatagram(data + at, int(length), PeerAddress{0x0100007F, 2}, now);
        at += length;
        while (std::optional<DeliveredMessage> message = layer.TakeMessage())
        {
            if (message->bitLength <= 0 || message->data == nullptr)
                abort();
            // Touch every byte, so a short buffer shows.
            volatile uint8_t sink = 0;
            for (int i = 0; i < (message->bitLength + 7) / 8; ++i)
                sink = sink ^ message->data[size_t(i)];
        }
        if (layer.GetStatistics().bytesHeld > kHeldLimit)
            abort();
        layer.Update(kInvalidSocket, PeerAddress{0x0100007F, 1}, kMaxMtu, now + 1);
    }
    return 0;
}
