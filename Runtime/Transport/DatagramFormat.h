#pragma once

#include "Runtime/Transport/AckRangeList.h"
#include "Runtime/Transport/SendOptions.h"

#include <cstdint>
#include <vector>

class BitBuffer;
struct DeliveryRecord;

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
void WriteBlock(BitBuffer& out, const DeliveryRecord& record);

// Reads the acknowledgement part after a hasAcks bit of 1. False when it is
// malformed (cut short, more ranges than the bits left could hold, a range
// whose max is below its min); the ranges are then not to be used.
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
bool ReadBlock(BitBuffer& in, ReceivedBlock& out);
