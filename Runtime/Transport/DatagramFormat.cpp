#include "Runtime/Transport/DatagramFormat.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/DeliveryRecord.h"

#include <algorithm>

namespace
{
constexpr int kIpUdpHeaderBytes = 28;
constexpr int kEnvelopeBytes = 16;
constexpr int kBlockHeaderBudgetBits = 52;
constexpr int kSequencedBudgetBits = 37;
constexpr int kSplitBudgetBits = 80;
// What one more range may cost, checked before it is written.
constexpr int kAckRangeReserveBits = 81;
constexpr int kAckLimitReserveBits = 225;
// A range count is written in at most 17 bits.
constexpr int kRangeCountWorstBits = 17;
// A range costs at least its isSingle bit and its min.
constexpr int kSmallestRangeBits = 33;

// The length of the compressed form of an unsigned value of `bytes` bytes.
int PackedBits(uint32_t value, int bytes)
{
    int bits = 0;
    for (int k = bytes - 1; k > 0; --k)
    {
        if (((value >> (8 * k)) & 0xFF) != 0)
            return bits + 1 + (k + 1) * 8;
        ++bits;
    }
    return bits + ((value & 0xF0) == 0 ? 5 : 9);
}
} // namespace

int GetDatagramBudget(int mtu, bool encrypted)
{
    return std::clamp(mtu, kMinMtu, kMaxMtu) - kIpUdpHeaderBytes - (encrypted ? kEnvelopeBytes : 0);
}

int GetBlockHeaderBudgetBits(SendReliability reliability, bool split)
{
    return kBlockHeaderBudgetBits + (IsSequenced(reliability) ? kSequencedBudgetBits : 0) +
           (split ? kSplitBudgetBits : 0);
}

bool FitsUnsplit(int bitLength, SendReliability reliability, int budget)
{
    return (bitLength + 7) / 8 <= budget - (GetBlockHeaderBudgetBits(reliability, false) + 7) / 8;
}

int GetFragmentBytes(SendReliability reliability, int budget)
{
    return budget - (GetBlockHeaderBudgetBits(reliability, true) + 7) / 8;
}

int GetAckBitLimit(int mtu)
{
    return std::clamp(mtu, kMinMtu, kMaxMtu) * 8 - kAckLimitReserveBits;
}

int WriteAcks(BitBuffer& out, uint32_t remoteTime, const AckRangeList& acks, int mtu)
{
    const int limit = GetAckBitLimit(mtu);
    int bits = out.GetBitsUsed() + 1 + 32 + kRangeCountWorstBits;
    int count = 0;
    while (count < acks.GetCount() && bits + kAckRangeReserveBits <= limit)
    {
        bits += acks[count].min == acks[count].max ? 33 : 65;
        ++count;
    }
    out.WriteOneBit();
    out.Write(remoteTime);
    out.WritePacked(uint16_t(count));
    for (int i = 0; i < count; ++i)
    {
        const AckRange& range = acks[i];
        out.WriteBit(range.min == range.max);
        out.Write(range.min);
        if (range.min != range.max)
            out.Write(range.max);
    }
    return count;
}

int GetBlockEndBits(const DeliveryRecord& record, int startBits)
{
    int bits = startBits + 32 + 3 + 1;
    if (IsSequenced(record.reliability))
        bits += 5 + 32;
    if (record.IsSplit())
        bits += 16 + PackedBits(record.splitIndex, 4) + PackedBits(record.splitCount, 4);
    bits += PackedBits(uint32_t(record.bitLength), 2);
    return ((bits + 7) & ~7) + record.GetByteLength() * 8;
}

void WriteBlock(BitBuffer& out, const DeliveryRecord& record)
{
    out.Write(record.messageNumber);
    const uint8_t reliability = uint8_t(record.reliability);
    out.WriteBits(&reliability, 3);
    if (IsSequenced(record.reliability))
    {
        out.WriteBits(&record.orderingChannel, 5);
        out.Write(record.orderingIndex);
    }
    out.WriteBit(record.IsSplit());
    if (record.IsSplit())
    {
        out.Write(uint16_t(record.splitId));
        out.WritePacked(record.splitIndex);
        out.WritePacked(record.splitCount);
    }
    out.WritePacked(uint16_t(record.bitLength));
    out.AlignWrite();
    out.WriteBytes(record.data.get(), record.GetByteLength());
}

bool ReadAcks(BitBuffer& in, uint32_t& outRemoteTime, std::vector<AckRange>& outRanges)
{
    outRanges.clear();
    uint16_t count = 0;
    if (!in.Read(outRemoteTime) || !in.ReadPacked(count))
        return false;
    if (int64_t(count) * kSmallestRangeBits > in.GetUnreadBits())
        return false;
    outRanges.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        bool isSingle = false;
        AckRange range{};
        if (!in.ReadBit(isSingle) || !in.Read(range.min))
            return false;
        range.max = range.min;
        if (!isSingle && !in.Read(range.max))
            return false;
        if (range.max < range.min)
            return false;
        outRanges.push_back(range);
    }
    return true;
}

bool ReadBlock(BitBuffer& in, ReceivedBlock& out)
{
    uint8_t reliability = 0;
    if (!in.Read(out.messageNumber) || !in.ReadBits(&reliability, 3))
        return false;
    out.reliability = ClampReliability(reliability);
    if (IsSequenced(out.reliability))
    {
        if (!in.ReadBits(&out.orderingChannel, 5) || !in.Read(out.orderingIndex))
            return false;
    }
    else
    {
        out.orderingChannel = 0;
        out.orderingIndex = 0;
    }
    if (!in.ReadBit(out.isSplit))
        return false;
    if (out.isSplit)
    {
        if (!in.Read(out.splitId) || !in.ReadPacked(out.splitIndex) || !in.ReadPacked(out.splitCount))
            return false;
    }
    else
    {
        out.splitId = 0;
        out.splitIndex = 0;
        out.splitCount = 0;
    }
    uint16_t bitLength = 0;
    if (!in.ReadPacked(bitLength) || bitLength == 0 || bitLength > kMaxBlockBits)
        return false;
    out.bitLength = bitLength;
    in.AlignRead();
    const int bytes = (out.bitLength + 7) / 8;
    if (in.GetUnreadBits() < bytes * 8)
        return false;
    out.data = in.GetData() + in.GetReadOffset() / 8;
    in.SkipBits(bytes * 8);
    return true;
}
