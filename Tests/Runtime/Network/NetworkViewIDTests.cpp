// View ids: their text, the four packed forms with the edges where the short
// form stops fitting, ids no form holds, and what the reader refuses.
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Runtime/Transport/BitStrings.h"

#include <gtest/gtest.h>

namespace
{
// Checks ids as text and by equality, then moves them through a bit buffer. One table writes each
// id, compares the exact bits and reads them back; the other feeds hand-made bytes to the reader.
// Read targets start as a valid id, so one left untouched cannot pass.
TEST(NetworkViewID, TextNamesTheKindAndFields)
{
    EXPECT_EQ(NetworkViewID::Scene(7, 3).ToString(), "SceneID: 7 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID::Allocated(51).ToString(), "AllocatedID: 51");
    EXPECT_TRUE(NetworkViewID().IsUnassigned());
    // The level prefix counts in equality, even when the scene ids match.
    EXPECT_FALSE(NetworkViewID::Scene(0, 1) == NetworkViewID::Scene(0, 0));
}

TEST(NetworkViewID, WritesTheShortFormWhenItFitsAndReadsEachFormBack)
{
    struct Case
    {
        NetworkViewID id;
        const char* bits; // empty: no wire form
    };
    // The first bit picks 16 or 32 bits in all. The short form leaves 14 bits for an allocated id,
    // or 4 for the prefix and 10 for the scene id, so 16384 or prefix 16 needs the long one, with
    // 29, or 15 and 14.
    const Case cases[] = {
        {NetworkViewID::Allocated(1), "0 1 00000000000001"},
        {NetworkViewID::Allocated(16383), "0 1 11111111111111"},
        {NetworkViewID::Allocated(16384), "1 0 1 00000000000000100000000000000"},
        {NetworkViewID::Allocated(536870911), "1 0 1 11111111111111111111111111111"},
        {NetworkViewID::Allocated(536870912), ""},
        {NetworkViewID::Scene(1023, 15), "0 0 1111 1111111111"},
        {NetworkViewID::Scene(1023, 16), "1 0 0 000000000010000 00001111111111"},
        {NetworkViewID::Scene(1024, 0), "1 0 0 000000000000000 00010000000000"},
        {NetworkViewID::Scene(16383, 32767), "1 0 0 111111111111111 11111111111111"},
        {NetworkViewID::Scene(16384, 0), ""},
        {NetworkViewID::Scene(5, 32768), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id.ToString());
        BitBuffer stream;
        c.id.Write(stream);
        EXPECT_EQ(BitString(stream), Compact(c.bits));
        // An id too large for the long form writes no bits, so there is nothing to read back.
        if (stream.GetBitsUsed() == 0)
            continue;
        NetworkViewID read = NetworkViewID::Allocated(99);
        EXPECT_TRUE(read.Read(stream));
        EXPECT_EQ(read, c.id);
        EXPECT_EQ(stream.GetUnreadBits(), 0);
    }
}

TEST(NetworkViewID, TheReaderRefusesTooFewBitsAndSkipsTheWideForm)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int bits;
        bool accepted;
        int bitsLeft;
    };
    // 0xA0 starts with 1 0, and those two bits stay consumed after the refusal: 24 - 2 = 22. 0xC0
    // starts with 1 1, which is accepted with the other 14 bits unread.
    const Case cases[] = {
        {"15 bits", {0x40, 0x02}, 15, false, 15},
        {"long form in 24 bits", {0xA0, 0x00, 0x40}, 24, false, 22},
        {"the 64-bit flag reads nothing", {0xC0, 0x00}, 16, true, 14},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BitBuffer stream(c.bytes.data(), int(c.bytes.size()), true);
        // Whole bytes cannot express 15 bits, so the end is set by hand.
        stream.SetWritePosition(c.bits);
        NetworkViewID read = NetworkViewID::Allocated(99);
        EXPECT_EQ(read.Read(stream), c.accepted);
        // Accepted or refused, the old id 99 must be gone.
        EXPECT_TRUE(read.IsUnassigned());
        EXPECT_EQ(stream.GetUnreadBits(), c.bitsLeft);
    }
}
} // namespace
