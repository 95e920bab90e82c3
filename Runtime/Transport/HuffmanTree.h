#pragma once

#include <array>
#include <cstdint>

class BitBuffer;

// A Huffman code over the 256 byte values, built from a weight per value.
// Both ends of a connection must build it from the same weights by the same
// rules, tie-breaking included, or they decode each other's bits wrongly.
// Read-only once built, so any number of threads may code with it.
class HuffmanTree
{
public:
    static constexpr int kLeafCount = 256;
    static constexpr int kNodeCount = 2 * kLeafCount - 1;
    static constexpr int kNoNode = -1;

    struct Code
    {
        // Packed most significant bit first; a code is at most 255 bits long.
        std::array<uint8_t, 32> bits;
        int length;
    };

    // Weight 0 counts as 1, so every byte value has a code.
    void Build(const std::array<uint32_t, kLeafCount>& weights);

    const Code& GetCode(uint8_t value) const { return m_Codes[value]; }

    // Writes the code of each byte, then fills the last byte with the leading
    // bits of a code too long to complete there, so decoding ignores them.
    void EncodeBytes(const uint8_t* bytes, int count, BitBuffer& stream) const;
    // Walks `bitCount` bits from the stream's read position (the caller has
    // checked that they are there) and stores up to maxChars decoded bytes.
    // Returns how many were decoded, those beyond maxChars included.
    int64_t DecodeToBuffer(BitBuffer& stream, uint32_t bitCount, int maxChars, char* buffer) const;
    // Walks `bitCount` bits of the block and appends each decoded byte to the
    // stream. False, with nothing appended, when the block holds fewer bits.
    bool DecodeToStream(const uint8_t* bytes, int64_t byteCount, uint32_t bitCount, BitBuffer& stream) const;

private:
    struct Node
    {
        uint64_t weight;
        int16_t left;
        int16_t right;
        int16_t parent;
    };

    // Steps down from `node` by one bit; a leaf's index is its byte value.
    int Step(int node, bool bit) const { return bit ? m_Nodes[node].right : m_Nodes[node].left; }

    std::array<Node, kNodeCount> m_Nodes{};
    std::array<Code, kLeafCount> m_Codes{};
    int m_Root = kNoNode;
};
