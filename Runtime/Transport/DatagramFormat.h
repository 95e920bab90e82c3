#pragma once

#include "Runtime/Transport/AckRangeList.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/BlockHeaderFields.h"
#include "Runtime/Transport/DeliveryRecord.h"
#include "Runtime/Transport/InlineByteCopy.h"
#include "Runtime/Transport/SendOptions.h"

#include <cstdint>
#include <vector>

// The layout of a transport datagram, written and read as a bit stream:
//   hasAcks 1 bit; when set: remote time u32, range count (compressed u16),
//     per range isSingle 1 bit, min u32, and max u32 unless isSingle;
//   hasMessages 1 bit (the zero padding of an acknowledgement-only datagram
//     may stand for it); when set: send time u32 (milliseconds), then
//     message blocks while 32 bits are left;
//   zero bits up to the next byte.
// A message block: number u32, reliability 3 bits, for sequenced kinds the
// channel (5 bits) and ordering index u32, isSplit 1 bit, when split the
// split id u16, index and count (compressed u32), the bit length
// (compressed u16, 1..kMaxBlockBits), then the data from the next byte on.

// The datagram buffer: the largest datagram received plus the envelope's
// worst growth.
inline constexpr int kDatagramBufferBytes = 1513;
inline constexpr int kMinMtu = 512;
inline constexpr int kMaxMtu = 1492;
// The longest block a datagram may carry (1491 bytes).
inline constexpr int kMaxBlockBits = 11928;
// A datagram's own fields (hasAcks, hasMessages, send time) come on top of
// the blocks the budget counts, rounded up to whole bytes.
inline constexpr int kDatagramHeaderBytes = 5;

// Bytes of blocks one datagram may carry: what is left of the MTU after the
// IP and UDP headers, and after the envelope when the datagram is encrypted.
int GetDatagramBudget(int mtu, bool encrypted);
// The worst-case header of a block, which decides splitting.
int GetBlockHeaderBudgetBits(SendReliability reliability, bool split);
// Whether a message of `bitLength` bits goes out whole.
bool FitsUnsplit(int bitLength, SendReliability reliability, int budget);
// The data bytes of each fragment of a split message.
int GetFragmentBytes(SendReliability reliability, int budget);
// The largest number of bits the acknowledgement part may take.
int GetAckBitLimit(int mtu);

// Writes the acknowledgement part (hasAcks 1, time, as many ranges from the
// front as the limit allows) and returns how many ranges it carried.
int WriteAcks(BitBuffer& out, uint32_t remoteTime, const AckRangeList& acks, int mtu);
// The stream length after `record` would be written at `startBits`.
int GetBlockEndBits(const DeliveryRecord& record, int startBits);
[[gnu::always_inline]] inline void WriteBlock(BitBuffer& out, const DeliveryRecord& record);

// Reads the acknowledgement part after a hasAcks bit of 1. False when it is
// malformed (cut short, more ranges than the bits left could hold, a range
// whose max is below its min, ranges out of order or touching: the sender
// writes them from its sorted, merged list); the ranges are then not to be
// used.
bool ReadAcks(BitBuffer& in, uint32_t& outRemoteTime, std::vector<AckRange>& outRanges);

// A block as read, its data still in the datagram.
struct ReceivedBlock
{
    uint32_t messageNumber = 0;
    SendReliability reliability = SendReliability::Unreliable;
    uint8_t orderingChannel = 0;
    uint32_t orderingIndex = 0;
    bool isSplit = false;
    uint16_t splitId = 0;
    uint32_t splitIndex = 0;
    uint32_t splitCount = 0;
    int bitLength = 0;
    const uint8_t* data = nullptr;
};
// Reads one block; false when it is cut short or its length is out of
// range, which ends the datagram. A reliability value beyond the known
// ones reads as Reliable.
[[gnu::always_inline]] inline bool ReadBlock(BitBuffer& in, ReceivedBlock& out);
// Copies the block's data, (bitLength + 7) / 8 bytes, to `target`.
[[gnu::always_inline]] inline void CopyBlockData(const ReceivedBlock& block, uint8_t* target);

// Blocks are written and read inline: a datagram is mostly blocks, and a
// call per block with the stream's state reloaded each time cost as much as
// the header itself. What follows is the format's own code.

// Stores the header from bit `offset` of `at` on (see BlockHeaderStore);
// returns its length in bits.
[[gnu::always_inline]] inline int StoreBlockHeader(const DeliveryRecord& record, uint8_t* at, int offset)
{
    BlockHeaderStore fields(at, offset);
    fields.PutBytes(record.messageNumber, 4);
    fields.Put(uint32_t(record.reliability) & 0x07, 3);
    if (IsSequenced(record.reliability))
    {
        fields.Put(record.orderingChannel & 0x1F, 5);
        fields.Flush();
        fields.PutBytes(record.orderingIndex, 4);
    }
    fields.Put(record.IsSplit() ? 1 : 0, 1);
    if (record.IsSplit())
    {
        fields.Flush();
        fields.PutBytes(uint16_t(record.splitId), 2);
        fields.PutPacked(record.splitIndex, 4);
        fields.Flush();
        fields.PutPacked(record.splitCount, 4);
    }
    fields.PutPacked(uint16_t(record.bitLength), 2);
    return fields.Finish();
}

// For a stream short of room: the header is made aside and goes through the
// stream, which grows.
void WriteBlockThroughStream(BitBuffer& out, const DeliveryRecord& record);

[[gnu::always_inline]] inline void WriteBlock(BitBuffer& out, const DeliveryRecord& record)
{
    const int dataBytes = record.GetByteLength() > 0 ? record.GetByteLength() : 0;
    uint8_t* at = out.GetWordRoom(kBlockHeaderRoomBytes + int64_t(dataBytes));
    if (at == nullptr)
    {
        WriteBlockThroughStream(out, record);
        return;
    }
    // The whole block in place: the header's words, then the data from the
    // next byte on.
    // Every block but a datagram's first starts on a byte, where each
    // field's place in the window is known when the code is compiled.
    const int offset = out.GetBitsUsed() & 7;
    const int headerBits = offset == 0 ? StoreBlockHeader(record, at, 0) : StoreBlockHeader(record, at, offset);
    const int headerBytes = (offset + headerBits + 7) >> 3;
    CopyBytesInline(at + headerBytes, record.data.get(), dataBytes);
    out.AdvanceWrite(headerBytes * 8 - offset + dataBytes * 8);
}

// Fills `out` only once the whole header has been read. The cursor's Refill
// points are the writer's Flush points.
template <typename Cursor> [[gnu::always_inline]] inline bool ReadBlockHeader(Cursor& fields, ReceivedBlock& out)
{
    uint32_t messageNumber = 0;
    uint32_t reliabilityValue = 0;
    if (!TakeBytes(fields, 4, messageNumber) || !fields.Take(3, reliabilityValue))
        return false;
    const SendReliability reliability = ClampReliability(int(reliabilityValue));
    uint32_t channel = 0;
    uint32_t orderingIndex = 0;
    if (IsSequenced(reliability))
    {
        if (!fields.Take(5, channel))
            return false;
        fields.Refill();
        if (!TakeBytes(fields, 4, orderingIndex))
            return false;
    }
    uint32_t isSplit = 0;
    if (!fields.Take(1, isSplit))
        return false;
    uint32_t splitId = 0;
    uint32_t splitIndex = 0;
    uint32_t splitCount = 0;
    if (isSplit != 0)
    {
        fields.Refill();
        if (!TakeBytes(fields, 2, splitId) || !TakePacked(fields, 4, splitIndex))
            return false;
        fields.Refill();
        if (!TakePacked(fields, 4, splitCount))
            return false;
    }
    uint32_t bitLength = 0;
    if (!TakePacked(fields, 2, bitLength) || bitLength == 0 || bitLength > kMaxBlockBits)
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

// The read position moves past what was read, as the stream's own reads
// leave it: past the last whole field of a refused header, past the
// header's padding when the data runs short.
template <typename Cursor> [[gnu::always_inline]] inline bool ReadBlockFrom(BitBuffer& in, ReceivedBlock& out)
{
    Cursor fields(in);
    bool read = ReadBlockHeader(fields, out);
    int64_t position = fields.GetPosition();
    if (read)
    {
        // The data: whole bytes from the next byte boundary.
        position = (position + 7) & ~int64_t(7);
        const int dataBits = (out.bitLength + 7) / 8 * 8;
        read = in.GetBitsUsed() - position >= dataBits;
        if (read)
        {
            out.data = in.GetData() + (position >> 3);
            position += dataBits;
        }
    }
    in.SkipBits(int(position - in.GetReadOffset()));
    return read;
}

// For the last bytes of a datagram, where a header may run short.
bool ReadBlockNearEnd(BitBuffer& in, ReceivedBlock& out);

[[gnu::always_inline]] inline bool ReadBlock(BitBuffer& in, ReceivedBlock& out)
{
    if (in.GetUnreadBits() < kBlockHeaderRoomBytes * 8)
        return ReadBlockNearEnd(in, out);
    return ReadBlockFrom<UncheckedBlockFieldCursor>(in, out);
}

[[gnu::always_inline]] inline void CopyBlockData(const ReceivedBlock& block, uint8_t* target)
{
    CopyBytesInline(target, block.data, (block.bitLength + 7) / 8);
}
