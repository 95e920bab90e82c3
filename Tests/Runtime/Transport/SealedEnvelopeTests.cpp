// The envelope of secure connections over the library's AES: the cipher's
// own known answer, sealed datagrams worked out beside the code (fixed key
// and filler bytes), the sizes, and how often a flipped bit gets through.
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

TEST(SealedEnvelope, RejectsWrongKeysAndLengths)
{
    SealedEnvelope envelope(CountingKey(), CountingFiller);
    Bytes payload(40);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 7);
    const Bytes sealed = Seal(envelope, payload);
    ASSERT_EQ(sealed.size(), 48u);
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

// Filler bytes from a fixed sequence, so a run over many sealed datagrams
// repeats itself exactly.
uint64_t g_FillerState = 0;

bool SeededFiller(uint8_t* bytes, int length)
{
    for (int i = 0; i < length; ++i)
    {
        g_FillerState = g_FillerState * 6364136223846793005ull + 1442695040888963407ull;
        bytes[i] = uint8_t(g_FillerState >> 33);
    }
    return true;
}

// The checksum is no message authentication code: a flipped bit garbles a
// block, and the garbled datagram passes when its checksum happens to come
// out the same. Over 48-byte datagrams under random keys and filler (a
// fixed seed for both) about one flip in two thousand gets through (1 002 of
// two million; 123 of the 200 000 here), as the README says.
TEST(SealedEnvelope, LetsAboutOneFlippedBitInTwoThousandThrough)
{
    constexpr int kDatagrams = 2000;
    constexpr int kFlipsEach = 100;
    uint64_t state = 0x243F6A8885A308D3ull;
    auto next = [&state]
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    };
    g_FillerState = 0x13198A2E03707344ull;
    int passed = 0;
    for (int d = 0; d < kDatagrams; ++d)
    {
        SealedEnvelope::Key key;
        for (uint8_t& byte : key)
            byte = uint8_t(next());
        SealedEnvelope envelope(key, SeededFiller);
        Bytes payload(40);
        for (uint8_t& byte : payload)
            byte = uint8_t(next());
        const Bytes sealed = Seal(envelope, payload);
        for (int f = 0; f < kFlipsEach; ++f)
        {
            const uint32_t bit = next() % uint32_t(sealed.size() * 8);
            Bytes flipped = sealed;
            flipped[bit / 8] ^= uint8_t(1 << (bit % 8));
            const uint8_t* opened = nullptr;
            passed += envelope.Open(flipped.data(), int(flipped.size()), opened) >= 0 ? 1 : 0;
        }
    }
    const double rate = double(passed) / double(kDatagrams * kFlipsEach);
    EXPECT_GT(rate, 1.0 / 3000);
    EXPECT_LT(rate, 1.0 / 1500);
}
} // namespace
