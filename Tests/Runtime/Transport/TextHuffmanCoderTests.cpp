/*
 * Checks Huffman coding at two levels: the bare tree, built from one weight per byte value, and
 * the process-wide text coder, which writes a packed count ahead of the coded text. Tree tests
 * build their own tree, then compare codes or send bytes through a stream. Coder tests hold a
 * reference through the fixture, encode into a BitBuffer and decode from that same buffer, which
 * reads from its front. The last test does its own reference counting and relies on earlier tests
 * having given theirs back.
 */
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/HuffmanTree.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Tests/Runtime/Transport/BitStrings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// Bit i of a code sits in byte i / 8, highest bit first: i = 9 is read from byte 1 with mask 0x40.
std::string CodeString(const HuffmanTree::Code& code)
{
    std::string bits;
    for (int i = 0; i < code.length; ++i)
        bits += (code.bits[size_t(i / 8)] & (0x80 >> (i % 8))) != 0 ? '1' : '0';
    return bits;
}

// Holds the process-wide coder for one test.
class TextHuffmanCoderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The reference must come before Get, which returns null while nobody holds one. If the
        // assertion fails, googletest skips the test body but still runs TearDown, so the count
        // stays balanced.
        TextHuffmanCoder::AddReference();
        m_Coder = TextHuffmanCoder::Get();
        ASSERT_NE(m_Coder, nullptr);
    }
    void TearDown() override { TextHuffmanCoder::RemoveReference(); }

    // Both limits count the terminating zero. The buffer starts full of 'x', so the zero that ends
    // the result has to come from Decode. A cut text must still be consumed whole, or the next
    // field in a stream would be read from the wrong bit.
    std::string RoundTrip(const std::string& text, int encodeMax, int decodeMax)
    {
        BitBuffer stream;
        m_Coder->Encode(text.c_str(), encodeMax, stream);
        std::vector<char> buffer(size_t(decodeMax), 'x');
        EXPECT_TRUE(m_Coder->Decode(buffer.data(), decodeMax, stream));
        EXPECT_EQ(stream.GetUnreadBits(), 0);
        return buffer.data();
    }

    // Borrowed, not owned: valid only while the reference taken in SetUp is held.
    TextHuffmanCoder* m_Coder = nullptr;
};

// Two equal weights: the later byte value goes in front of the earlier one,
// and the first node taken becomes the left child. Any other tie-breaking
// swaps the codes of 'a' and 'b'.
TEST(HuffmanTree, TiesAndChildrenFollowTheBuildOrder)
{
    std::array<uint32_t, HuffmanTree::kLeafCount> weights{};
    weights['a'] = 1000;
    weights['b'] = 1000;
    weights['c'] = 2000;
    HuffmanTree tree;
    // The 253 light values merge into a node of 253. It is taken first and 'b' second, making
    // 1253; 'a' (1000) then goes left of that, making 2253, and 'c' (2000) left of that. So 'c' is
    // 0, 'a' is 10, and 11 splits into 110 for the light values and 111 for 'b'.
    tree.Build(weights);
    EXPECT_EQ(CodeString(tree.GetCode('c')), "0");
    EXPECT_EQ(CodeString(tree.GetCode('a')), "10");
    EXPECT_EQ(CodeString(tree.GetCode('b')), "111");
    // The 253 values of weight 0 (counted as 1) share the subtree 110.
    EXPECT_EQ(CodeString(tree.GetCode('d')).substr(0, 3), "110");
}

TEST(HuffmanTree, DefaultTreeGivesSpaceTheShortestCode)
{
    HuffmanTree tree;
    tree.Build(kDefaultTextWeights);
    // Above any possible length, since 256 leaves give codes of at most 255 bits.
    int shortest = 1000;
    int longest = 0;
    for (int value = 0; value < HuffmanTree::kLeafCount; ++value)
    {
        shortest = std::min(shortest, tree.GetCode(uint8_t(value)).length);
        longest = std::max(longest, tree.GetCode(uint8_t(value)).length);
    }
    EXPECT_EQ(tree.GetCode(' ').length, shortest);
    EXPECT_EQ(tree.GetCode(0).length, longest);
    EXPECT_EQ(tree.GetCode(255).length, longest);
}

TEST(HuffmanTree, EveryByteValueRoundTripsThroughAStream)
{
    HuffmanTree tree;
    tree.Build(kDefaultTextWeights);
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 3; ++round)
    {
        for (int value = 0; value < 256; ++value)
            bytes.push_back(uint8_t(round == 1 ? 255 - value : value));
    }
    // A short block first, so the filler is tried at more than one length.
    for (size_t count : {size_t(1), size_t(3), bytes.size()})
    {
        BitBuffer coded;
        tree.EncodeBytes(bytes.data(), int(count), coded);
        EXPECT_EQ(coded.GetBitsUsed() % 8, 0);
        BitBuffer decoded;
        // The bit count passed includes the filler, which must not decode into an extra byte; the
        // size check below would show one.
        ASSERT_TRUE(tree.DecodeToStream(coded.GetData(), coded.GetBytesUsed(), uint32_t(coded.GetBitsUsed()), decoded));
        ASSERT_EQ(decoded.GetBytesUsed(), int(count));
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + ptrdiff_t(count), decoded.GetData()));
    }
    BitBuffer decoded;
    const uint8_t block[2] = {0x12, 0x34};
    // Two bytes hold 16 bits, so a claim of 17 is refused before anything is written.
    EXPECT_FALSE(tree.DecodeToStream(block, 2, 17, decoded));
    EXPECT_EQ(decoded.GetBitsUsed(), 0);
}

TEST_F(TextHuffmanCoderTest, TextsRoundTripUpTo4096Characters)
{
    std::mt19937 random(73);
    for (int length : {1, 2, 7, 8, 31, 255, 256, 1000, 4095, 4096})
    {
        std::string text;
        // The fixed seed repeats the same texts on each run. Values are 1 to 255, because a 0
        // would end the C string early.
        for (int i = 0; i < length; ++i)
            text += char(1 + random() % 255);
        // Behind an odd bit, so nothing relies on the stream being aligned.
        BitBuffer stream;
        stream.WriteOneBit();
        m_Coder->Encode(text.c_str(), length + 1, stream);
        bool first = false;
        ASSERT_TRUE(stream.ReadBit(first));
        std::vector<char> buffer(size_t(length + 1));
        ASSERT_TRUE(m_Coder->Decode(buffer.data(), length + 1, stream)) << length;
        EXPECT_EQ(std::string(buffer.data()), text) << length;
        EXPECT_EQ(stream.GetUnreadBits(), 0) << length;
    }
}

TEST_F(TextHuffmanCoderTest, LimitsCutTexts)
{
    struct Case
    {
        const char* what;
        std::string text;
        int encodeMax;
        int decodeMax;
        std::string expected;
    };
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    // Encoding with a limit of 4 keeps three characters, so "abcd" loses its last one while "abc"
    // fits. An encoding limit of 0 means none.
    const Case cases[] = {
        {"40 characters with maxChars 32", forty, 32, 64, forty.substr(0, 31)},
        {"10 characters into a buffer of 4", "helloworld", 0, 4, "hel"},
        {"text exactly maxChars long", "abcd", 4, 8, "abc"},
        {"text one shorter than maxChars", "abc", 4, 4, "abc"},
        {"no limit when encoding", forty, 0, 64, forty},
        {"empty text", "", 32, 4, ""},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(RoundTrip(entry.text, entry.encodeMax, entry.decodeMax), entry.expected) << entry.what;
}

TEST_F(TextHuffmanCoderTest, NullAndEmptyTextsAreThePackedZero)
{
    // The cast gives both list elements one type; a bare nullptr beside "" would not deduce.
    for (const char* text : {static_cast<const char*>(nullptr), ""})
    {
        BitBuffer stream;
        m_Coder->Encode(text, 32, stream);
        EXPECT_EQ(BitString(stream), "11110000");
        char buffer[4] = {'x', 'x', 'x', 'x'};
        EXPECT_TRUE(m_Coder->Decode(buffer, 4, stream));
        EXPECT_EQ(buffer[0], 0);
    }
}

// Peers must agree on these bytes bit for bit: any change to the weights,
// the tree's construction or the filler shows here.
TEST_F(TextHuffmanCoderTest, AFixedSentenceHasPinnedBytes)
{
    BitBuffer stream;
    m_Coder->Encode("Hello, world!", 256, stream);
    std::string hex;
    for (int i = 0; i < stream.GetBytesUsed(); ++i)
    {
        char digits[4];
        std::snprintf(digits, sizeof(digits), "%02x", stream.GetData()[i]);
        hex += digits;
    }
    // 84 bits fill ten bytes and half of an eleventh, so the last of the 22 hex digits is padding.
    EXPECT_EQ(stream.GetBitsUsed(), 84);
    EXPECT_EQ(hex, "e487c094a35fa633272ba0");
}

TEST_F(TextHuffmanCoderTest, BadStreamsAndLanguagesFail)
{
    struct Case
    {
        const char* what;
        std::function<void(BitBuffer&)> content;
        int language;
    };
    const Case cases[] = {
        {"unknown language", [](BitBuffer& s) { s.WritePacked(uint32_t(0)); }, 1},
        {"no count", [](BitBuffer&) {}, 0},
        {"count cut short",
         [](BitBuffer& s)
         {
             // The stream ends after two bits, while even a packed zero takes eight.
             s.WriteOneBit();
             s.WriteZeroBit();
         },
         0},
        {"count beyond the bits",
         [](BitBuffer& s)
         {
             // The count is in bits: 17 are announced and only 16 follow.
             s.WritePacked(uint32_t(17));
             s.Write(uint16_t(0x4142));
         },
         0},
        {"largest count",
         [](BitBuffer& s)
         {
             // As a signed int this count is -1, and adding 7 to round up to bytes wraps to 6, so
             // a careless bounds check would accept it.
             s.WritePacked(uint32_t(0xFFFFFFFF));
             s.Write(uint32_t(0));
         },
         0},
    };
    for (const Case& entry : cases)
    {
        BitBuffer stream;
        entry.content(stream);
        char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
        EXPECT_FALSE(m_Coder->Decode(buffer, 8, stream, entry.language)) << entry.what;
        // Failure must still leave an empty string, not the old contents.
        EXPECT_EQ(buffer[0], 0) << entry.what;
    }
    BitBuffer stream;
    // An unknown language writes nothing, not even a count.
    m_Coder->Encode("text", 32, stream, 1);
    EXPECT_EQ(stream.GetBitsUsed(), 0);
}

TEST(TextHuffmanCoder, LastReferenceFreesTheCoder)
{
    EXPECT_EQ(TextHuffmanCoder::Get(), nullptr);
    TextHuffmanCoder::AddReference();
    TextHuffmanCoder* first = TextHuffmanCoder::Get();
    TextHuffmanCoder::AddReference();
    EXPECT_EQ(TextHuffmanCoder::Get(), first);
    TextHuffmanCoder::RemoveReference();
    EXPECT_EQ(TextHuffmanCoder::Get(), first);
    TextHuffmanCoder::RemoveReference();
    EXPECT_EQ(TextHuffmanCoder::Get(), nullptr);
    // One release more than there were references: the count must not go wrong, and Get still
    // returns null.
    TextHuffmanCoder::RemoveReference();
    EXPECT_EQ(TextHuffmanCoder::Get(), nullptr);
}
} // namespace
