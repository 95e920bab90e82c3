#pragma once

#include "PlatformDependent/Sockets/Sockets.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/DeliveryLayer.h"
#include "Runtime/Transport/DeliveryRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Bytes from a golden bit string ('0' and '1', spaces ignored), the last
// byte padded with zero bits.
inline Bytes BytesFromBits(const std::string& bits)
{
    Bytes bytes;
    int count = 0;
    for (char c : bits)
    {
        if (c != '0' && c != '1')
            continue;
        if (count % 8 == 0)
            bytes.push_back(0);
        if (c == '1')
            bytes.back() |= uint8_t(0x80 >> (count % 8));
        ++count;
    }
    return bytes;
}

// A 32-bit field as a datagram stores it: lowest byte first, each byte most
// significant bit first.
inline std::string U32Bits(uint32_t value)
{
    std::string bits;
    for (int b = 0; b < 4; ++b)
    {
        for (int i = 7; i >= 0; --i)
            bits += ((value >> (8 * b + i)) & 1) != 0 ? '1' : '0';
        bits += ' ';
    }
    return bits;
}

// One message block as a test writes it into a datagram.
struct Block
{
    uint32_t number = 0;
    SendReliability reliability = SendReliability::Reliable;
    uint8_t channel = 0;
    uint32_t orderingIndex = 0;
    Bytes data = {1};
    uint16_t splitId = 0;
    uint32_t splitIndex = 0;
    uint32_t splitCount = 0;
};

inline void WriteTestBlock(BitBuffer& out, const Block& block)
{
    DeliveryRecord record;
    record.messageNumber = block.number;
    record.reliability = block.reliability;
    record.orderingChannel = block.channel;
    record.orderingIndex = block.orderingIndex;
    record.splitId = block.splitId;
    record.splitIndex = block.splitIndex;
    record.splitCount = block.splitCount;
    record.bitLength = int(block.data.size()) * 8;
    record.data.reset(new uint8_t[block.data.size()]);
    std::copy(block.data.begin(), block.data.end(), record.data.get());
    WriteBlock(out, record);
}

// A datagram without acknowledgements carrying the blocks.
inline Bytes DatagramOf(const std::vector<Block>& blocks, uint32_t sendTime = 1000)
{
    BitBuffer out;
    out.WriteZeroBit();
    out.WriteOneBit();
    out.Write(sendTime);
    for (const Block& block : blocks)
        WriteTestBlock(out, block);
    return Bytes(out.GetData(), out.GetData() + out.GetBytesUsed());
}

inline bool Receive(DeliveryLayer& layer, const Bytes& datagram, uint64_t now)
{
    return layer.HandleDatagram(datagram.data(), int(datagram.size()), PeerAddress{0x0100007F, 9}, now);
}

// Every completed message's bytes, oldest first.
inline std::vector<Bytes> TakeAll(DeliveryLayer& layer)
{
    std::vector<Bytes> messages;
    while (std::optional<DeliveredMessage> message = layer.TakeMessage())
        messages.emplace_back(message->data.get(), message->data.get() + (message->bitLength + 7) / 8);
    return messages;
}

// The first byte of each completed message.
inline std::vector<int> TakeFirstBytes(DeliveryLayer& layer)
{
    std::vector<int> firsts;
    for (const Bytes& message : TakeAll(layer))
        firsts.push_back(message.empty() ? -1 : message[0]);
    return firsts;
}

inline bool SendBytes(DeliveryLayer& layer, const Bytes& bytes, SendReliability reliability, int channel, uint64_t now,
                      SendPriority priority = SendPriority::High, int mtu = kMaxMtu)
{
    std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    return layer.Send(std::move(data), int(bytes.size()) * 8, priority, reliability, channel, mtu, now);
}

// A layer's datagrams caught on a loopback socket. The layer reports how
// many it sent; each of those is waited for (bounded), so nothing depends
// on how fast the stack delivers.
class CapturedDatagrams
{
public:
    CapturedDatagrams()
    {
        m_Sender = CreateBoundSocket(0, "127.0.0.1");
        m_Receiver = CreateBoundSocket(0, "127.0.0.1");
        m_Target.FromDotted("127.0.0.1");
        m_Target.port = GetLocalPort(m_Receiver);
    }
    ~CapturedDatagrams()
    {
        CloseSocket(m_Sender);
        CloseSocket(m_Receiver);
    }

    // Updates the layer and returns the datagrams it sent.
    std::vector<Bytes> Update(DeliveryLayer& layer, uint64_t now, int mtu = kMaxMtu)
    {
        const uint64_t before = layer.GetStatistics().datagramsSent;
        layer.Update(m_Sender, m_Target, mtu, now);
        const int expected = int(layer.GetStatistics().datagramsSent - before);
        Collector collector;
        while (int(collector.datagrams.size()) < expected)
        {
            if (!WaitForDatagram(m_Receiver, 10000))
            {
                ADD_FAILURE() << "a datagram the layer sent did not arrive";
                break;
            }
            while (ReceiveOne(m_Receiver, collector, 0) == 1)
            {
            }
        }
        return collector.datagrams;
    }

private:
    struct Collector : DatagramReceiver
    {
        void OnDatagram(const uint8_t* data, int length, const PeerAddress&, int) override
        {
            datagrams.emplace_back(data, data + length);
        }
        std::vector<Bytes> datagrams;
    };

    SocketHandle m_Sender = kInvalidSocket;
    SocketHandle m_Receiver = kInvalidSocket;
    PeerAddress m_Target;
};

// The blocks of a datagram, read back with the format's reader.
struct ParsedDatagram
{
    bool hasAcks = false;
    std::vector<AckRange> ranges;
    bool hasMessages = false;
    std::vector<ReceivedBlock> blocks;
};

inline ParsedDatagram Parse(const Bytes& datagram)
{
    ParsedDatagram parsed;
    BitBuffer in(datagram.data(), int(datagram.size()), false);
    in.ReadBit(parsed.hasAcks);
    uint32_t time = 0;
    if (parsed.hasAcks)
    {
        EXPECT_TRUE(ReadAcks(in, time, parsed.ranges));
    }
    if (in.ReadBit(parsed.hasMessages) && parsed.hasMessages && in.Read(time))
    {
        ReceivedBlock block;
        while (in.GetUnreadBits() >= 32 && ReadBlock(in, block))
            parsed.blocks.push_back(block);
    }
    return parsed;
}
