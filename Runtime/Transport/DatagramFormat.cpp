/*
 * Sizes, writes and reads the parts of a datagram. The budget functions turn an MTU into the bytes
 * left for blocks and settle, from worst-case headers, whether a message goes whole or in
 * fragments, while GetBlockEndBits works out where one given record would end. WriteAcks and
 * ReadAcks mirror each other and must agree on field order and widths.
 */
#include "Runtime/Transport/DatagramFormat.h"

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
    // Data and header are rounded up to bytes separately: an unsequenced header of 52 bits takes 7
    // bytes, so a budget of 1448 allows 1441 data bytes.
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
    // The count's packed width is unknown until the ranges are chosen, so its worst case is
    // assumed here.
    int bits = out.GetBitsUsed() + 1 + 32 + kRangeCountWorstBits;
    int count = 0;
    // The reserve exceeds the 65 bits of the widest range, so the chosen ranges stay within the
    // limit. Those left out remain in the list, and the returned count tells the caller how many
    // to remove.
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
        bits += 16 + PackField(record.splitIndex, 4).bits + PackField(record.splitCount, 4).bits;
    bits += PackField(uint16_t(record.bitLength), 2).bits;
    // The data starts on a byte boundary: fields ending at bit 82 are padded to 88, and ten data
    // bytes then end at 168.
    return ((bits + 7) & ~7) + record.GetByteLength() * 8;
}

void WriteBlockThroughStream(BitBuffer& out, const DeliveryRecord& record)
{
    uint8_t header[kBlockHeaderRoomBytes] = {};
    out.WriteBits(header, StoreBlockHeader(record, header, 0), false);
    out.AlignWrite();
    out.WriteBytes(record.data.get(), record.GetByteLength());
}

bool ReadAcks(BitBuffer& in, uint32_t& outRemoteTime, std::vector<AckRange>& outRanges)
{
    outRanges.clear();
    uint16_t count = 0;
    if (!in.Read(outRemoteTime) || !in.ReadPacked(count))
        return false;
    // Checked before the reserve, so a short datagram cannot claim a large allocation: a count of
    // 100 needs at least 3300 unread bits.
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
        // After a range ending at 5, a min of 6 is refused as touching and 7 is accepted. A min of
        // 0 is tested first because subtracting 1 would wrap and let it through.
        if (!outRanges.empty() && (range.min == 0 || outRanges.back().max >= range.min - 1))
            return false;
        outRanges.push_back(range);
    }
    return true;
}

bool ReadBlockNearEnd(BitBuffer& in, ReceivedBlock& out)
{
    return ReadBlockFrom<BlockFieldCursor>(in, out);
}
