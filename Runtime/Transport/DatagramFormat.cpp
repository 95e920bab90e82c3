#include "Runtime/Transport/DatagramFormat.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/BlockHeaderFields.h"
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
    BlockFieldPacker fields(out);
    fields.PutBytes(record.messageNumber, 4);
    fields.Put(uint32_t(record.reliability) & 0x07, 3);
    if (IsSequenced(record.reliability))
    {
        fields.Put(record.orderingChannel & 0x1F, 5);
        fields.PutBytes(record.orderingIndex, 4);
    }
    fields.Put(record.IsSplit() ? 1 : 0, 1);
    if (record.IsSplit())
    {
        fields.PutBytes(uint16_t(record.splitId), 2);
        fields.PutPacked(record.splitIndex, 4);
        fields.PutPacked(record.splitCount, 4);
    }
    fields.PutPacked(uint16_t(record.bitLength), 2);
    fields.Flush();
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

namespace
{
// Fills `out` only once the whole header has been read.
template <bool kChecked> bool ReadBlockHeader(BlockFieldCursor<kChecked>& fields, ReceivedBlock& out)
{
    uint32_t messageNumber = 0;
    uint32_t reliabilityValue = 0;
    if (!fields.TakeBytes(4, messageNumber) || !fields.Take(3, reliabilityValue))
        return false;
    const SendReliability reliability = ClampReliability(int(reliabilityValue));
    uint32_t channel = 0;
    uint32_t orderingIndex = 0;
    if (IsSequenced(reliability) && (!fields.Take(5, channel) || !fields.TakeBytes(4, orderingIndex)))
        return false;
    uint32_t isSplit = 0;
    if (!fields.Take(1, isSplit))
        return false;
    uint32_t splitId = 0;
    uint32_t splitIndex = 0;
    uint32_t splitCount = 0;
    if (isSplit != 0 &&
        (!fields.TakeBytes(2, splitId) || !fields.TakePacked(4, splitIndex) || !fields.TakePacked(4, splitCount)))
        return false;
    uint32_t bitLength = 0;
    if (!fields.TakePacked(2, bitLength) || bitLength == 0 || bitLength > kMaxBlockBits)
        return false;
    out.messageNumber = messageNumber;
    out.reliability = reliability;
    out.orderingChannel = uint8_t(channel);
    out.orderingIndex = orderingIndex;
    out.isSplit = isSplit != 0;
    out.splitId = uint16_t(splitId);
    out.splitIndex = splitIndex;
    out.splitCount = splitCount;
    out.bitLength = int(bitLength);
    return true;
}

template <bool kChecked> bool ReadBlockFrom(BitBuffer& in, ReceivedBlock& out)
{
    BlockFieldCursor<kChecked> fields(in);
    bool read = ReadBlockHeader(fields, out);
    if (read)
    {
        // The data: whole bytes from the next byte boundary.
        fields.AlignToByte();
        const int dataBits = (out.bitLength + 7) / 8 * 8;
        read = fields.Has(dataBits);
        if (read)
        {
            out.data = fields.GetBytes();
            fields.Skip(dataBits);
        }
    }
    fields.Commit(in);
    return read;
}
} // namespace

bool ReadBlock(BitBuffer& in, ReceivedBlock& out)
{
    if (int64_t(in.GetUnreadBits()) >= kLongestBlockHeaderBits + 64)
        return ReadBlockFrom<false>(in, out);
    return ReadBlockFrom<true>(in, out);
}
