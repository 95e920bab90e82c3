/*
 * Packs view ids into 16 or 32 bits for the wire, unpacks them again and formats them as text.
 * Write picks the shortest form that holds the values and builds it as one word; Read takes the
 * same fields back in the same order, so a change to one needs the matching change to the other.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The packed forms are words whose most significant bit goes first.
void WriteWord(BitBuffer& stream, uint32_t word, int bits)
{
    uint8_t bytes[4];
    for (int i = 0; i < bits / 8; ++i)
        bytes[i] = uint8_t(word >> (bits - 8 - 8 * i));
    stream.WriteBits(bytes, bits);
}

// `bits` bits, the first one the most significant; the caller made sure
// they are there.
uint32_t ReadField(BitBuffer& stream, int bits)
{
    // One read of the whole field: whole bytes first, a last partial byte in
    // its low bits.
    uint8_t bytes[4] = {};
    stream.ReadBits(bytes, bits);
    // A 10-bit 5 is 0000000101: the whole byte gives 1, the last two bits give 1, and 1 << 2 | 1
    // is 5 again.
    uint32_t field = 0;
    for (int i = 0; i < bits / 8; ++i)
        field = field << 8 | bytes[i];
    if (bits % 8 != 0)
        field = field << (bits % 8) | bytes[bits / 8];
    return field;
}
} // namespace

std::string NetworkViewID::ToString() const
{
    if (IsScene())
        return FormatString("SceneID: %d Level Prefix: %d", int(id), int(levelPrefix));
    return FormatString("AllocatedID: %d", int(id));
}

void NetworkViewID::Write(BitBuffer& stream) const
{
    if (IsScene())
    {
        // Both values must fit, or the long form is taken. Id 5 under prefix 2 gives 2 << 10 | 5 =
        // 0x0805, whose two clear top bits mean short and scene.
        if (id <= kMaxShortSceneID && levelPrefix <= kMaxShortScenePrefix)
            WriteWord(stream, levelPrefix << 10 | id, 16);
        else if (id <= kMaxSceneID && levelPrefix <= kMaxScenePrefix)
            WriteWord(stream, 1u << 31 | levelPrefix << 14 | id, 32);
        return;
    }
    // Id 7 becomes 0x4007; id 20000 is past 16383 and becomes 0xA0004E20.
    if (id <= kMaxShortAllocatedID)
        WriteWord(stream, 1u << 14 | id, 16);
    else if (id <= kMaxAllocatedID)
        WriteWord(stream, 1u << 31 | 1u << 29 | id, 32);
}

bool NetworkViewID::Read(BitBuffer& stream)
{
    *this = NetworkViewID();
    const int unread = stream.GetUnreadBits();
    if (unread < 16)
        return false;
    const uint32_t form = ReadField(stream, 2);
    if ((form & 2) == 0)
    {
        if ((form & 1) != 0)
            *this = Allocated(ReadField(stream, 14));
        else
        {
            // The prefix comes first on the wire, so it is read in a statement of its own: C++
            // does not fix the order in which two reads inside one argument list would run.
            const uint32_t prefix = ReadField(stream, 4);
            *this = Scene(ReadField(stream, 10), prefix);
        }
        return true;
    }
    if ((form & 1) != 0)
        return true;
    if (unread < 32)
        return false;
    if (ReadField(stream, 1) != 0)
        *this = Allocated(ReadField(stream, 29));
    else
    {
        const uint32_t prefix = ReadField(stream, 15);
        *this = Scene(ReadField(stream, 14), prefix);
    }
    return true;
}
