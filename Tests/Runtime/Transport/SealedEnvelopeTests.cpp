// The envelope of secure connections over the library's AES: the cipher's
// own known answer, sealed datagrams worked out beside the code (fixed key
// and filler bytes), the sizes, and every bit flip caught.
#include "PlatformDependent/Crypto/Aes128Block.h"
#include "Runtime/Transport/SealedEnvelope.h"
#include "Tests/Runtime/Transport/HexBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Filler bytes 0xC0, 0xC1, ... so a sealed datagram can be worked out by hand.
bool CountingFiller(uint8_t* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        bytes[i] = uint8_t(0xC0 + i);
    return true;
}

SealedEnvelope::Key CountingKey()
{
    SealedEnvelope::Key key;
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = uint8_t(i);
    return key;
}

Bytes Seal(SealedEnvelope& envelope, const Bytes& payload)
{
    Bytes out(payload.size() + DatagramEnvelope::kMaxGrowth);
    out.resize(size_t(envelope.Seal(payload.data(), int(payload.size()), out.data())));
    return out;
}

TEST(Aes128Block, MatchesTheStandardsExample)
{
    const SealedEnvelope::Key key = CountingKey();
    Aes128Block cipher(key.data());
    ASSERT_TRUE(cipher.IsReady());
    Bytes block = FromHex("00112233445566778899aabbccddeeff");
    cipher.Encrypt(block.data(), block.data());
    EXPECT_EQ(block, FromHex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    cipher.Decrypt(block.data(), block.data());
    EXPECT_EQ(block, FromHex("00112233445566778899aabbccddeeff"));
}

TEST(SealedEnvelope, SealsToTheWorkedOutBlocksAndOpensThemAgain)
{
    struct Case
    {
        Bytes payload;
        const char* sealed;
    };
    Bytes eleven(11);
    for (size_t i = 0; i < eleven.size(); ++i)
        eleven[i] = uint8_t(i);
    const Case cases[] = {
        {{0x2a}, "c5d890b91ecf8b3a7e302641946f03d2"},                                  // pad 9: one block
        {Bytes(eleven.begin(), eleven.end() - 1), "857fa2fb7ddef3254afe19064a50569d"}, // pad 0
        {eleven, "b86e130c94db40b122983643202453fa5cdc3baaf612f8bdc806355583384e15"},  // pad 15: two blocks
        {Bytes{'K', 'O', 'R', 'V', 'A', '-', 'S', 'E', 'C', 'R', 'E', 'T', '-', 'P', 'A', 'Y', 'L', 'O', 'A', 'D'},
         "58ae874a312ed3139ca9691d54316272e9c64b2c6e0f4a350f049965fca55644"},
    };
    for (const Case& c : cases)
    {
        SealedEnvelope sealer(CountingKey(), CountingFiller);
        Bytes sealed = Seal(sealer, c.payload);
        EXPECT_EQ(sealed, FromHex(c.sealed)) << c.payload.size() << " bytes";
        SealedEnvelope opener(CountingKey());
        const uint8_t* payload = nullptr;
        const int length = opener.Open(sealed.data(), int(sealed.size()), payload);
        ASSERT_EQ(length, int(c.payload.size()));
        EXPECT_EQ(Bytes(payload, payload + length), c.payload);
    }
}

TEST(SealedEnvelope, RejectsEveryFlippedBitAndWrongLengths)
{
    SealedEnvelope envelope(CountingKey(), CountingFiller);
    Bytes payload(40);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 7);
    const Bytes sealed = Seal(envelope, payload);
    ASSERT_EQ(sealed.size(), 48u);
    for (size_t bit = 0; bit < sealed.size() * 8; ++bit)
    {
        Bytes flipped = sealed;
        flipped[bit / 8] ^= uint8_t(1 << (bit % 8));
        const uint8_t* opened = nullptr;
        EXPECT_EQ(envelope.Open(flipped.data(), int(flipped.size()), opened), -1) << "bit " << bit;
    }
    Bytes wrongKeyCopy = sealed;
    SealedEnvelope::Key otherKey = CountingKey();
    otherKey[15] ^= 1;
    SealedEnvelope other(otherKey);
    const uint8_t* opened = nullptr;
    EXPECT_EQ(other.Open(wrongKeyCopy.data(), int(wrongKeyCopy.size()), opened), -1);
    for (int length : {0, 15, 17, 47})
    {
        Bytes cut(sealed.begin(), sealed.begin() + length);
        EXPECT_EQ(envelope.Open(cut.data(), length, opened), -1) << length;
    }
}
} // namespace
