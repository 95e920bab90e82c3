/*
 * Builds a Huffman tree from byte weights and uses it to encode and decode bytes. Build must run
 * first: it fills the nodes, with leaves at the index of their byte value and inner nodes from
 * kLeafCount up, and derives m_Codes from them. Encoding looks codes up in that table, while
 * decoding walks the nodes from m_Root bit by bit. Both ends need the same weights to get the same
 * codes.
 */
#include "Runtime/Transport/HuffmanTree.h"

#include "Runtime/Transport/BitBuffer.h"

#include <vector>

namespace
{
// Keeps `list` in ascending weight order; a node goes in front of the first
// node of equal or greater weight, so it precedes the equal ones.
template <typename Nodes> void InsertByWeight(std::vector<int16_t>& list, const Nodes& nodes, int16_t node)
{
    auto at = list.begin();
    // The tie rule shapes the tree: with <= here, equal weights could get other codes and existing
    // streams would decode wrongly.
    while (at != list.end() && nodes[size_t(*at)].weight < nodes[size_t(node)].weight)
        ++at;
    list.insert(at, node);
}
} // namespace

void HuffmanTree::Build(const std::array<uint32_t, kLeafCount>& weights)
{
    std::vector<int16_t> list;
    list.reserve(kLeafCount);
    for (int value = 0; value < kLeafCount; ++value)
    {
        // Weight 0 counts as 1. Otherwise 0 + 0 = 0 would return to the front after each merge and
        // chain the unused values into very long codes.
        m_Nodes[size_t(value)] = {weights[size_t(value)] == 0 ? 1 : weights[size_t(value)], kNoNode, kNoNode, kNoNode};
        InsertByWeight(list, m_Nodes, int16_t(value));
    }
    int16_t next = kLeafCount;
    while (true)
    {
        // Takes the two lightest nodes. Each round removes two and adds one, so two are left until
        // the last merge empties the list and `next` is the root.
        const int16_t left = list[0];
        const int16_t right = list[1];
        list.erase(list.begin(), list.begin() + 2);
        m_Nodes[size_t(next)] = {m_Nodes[size_t(left)].weight + m_Nodes[size_t(right)].weight, left, right, kNoNode};
        m_Nodes[size_t(left)].parent = next;
        m_Nodes[size_t(right)].parent = next;
        if (list.empty())
            break;
        InsertByWeight(list, m_Nodes, next);
        ++next;
    }
    m_Root = next;

    for (int value = 0; value < kLeafCount; ++value)
    {
        // The path from the leaf up, then turned around.
        bool path[kLeafCount];
        int length = 0;
        for (int node = value; node != m_Root; node = m_Nodes[size_t(node)].parent)
            path[length++] = m_Nodes[size_t(m_Nodes[size_t(node)].parent)].right == node;
        Code& code = m_Codes[size_t(value)];
        code.bits.fill(0);
        code.length = length;
        for (int i = 0; i < length; ++i)
        {
            // The first step from the root lands in the highest bit: right, left, right gives 0xA0
            // with length 3.
            if (path[length - 1 - i])
                code.bits[size_t(i / 8)] |= uint8_t(0x80 >> (i % 8));
        }
    }
}

void HuffmanTree::EncodeBytes(const uint8_t* bytes, int count, BitBuffer& stream) const
{
    int64_t written = 0;
    for (int i = 0; i < count; ++i)
    {
        const Code& code = m_Codes[bytes[i]];
        stream.WriteBits(code.bits.data(), code.length, false);
        written += code.length;
    }
    // Bits needed to fill the last byte: 13 written leave 3 missing.
    const int missing = int((8 - written % 8) % 8);
    if (missing == 0)
        return;
    for (const Code& code : m_Codes)
    {
        // The start of a longer code ends at an inner node, so a decoder reading the padding
        // produces no extra byte.
        if (code.length > missing)
        {
            stream.WriteBits(code.bits.data(), missing, false);
            return;
        }
    }
}

int64_t HuffmanTree::DecodeToBuffer(BitBuffer& stream, uint32_t bitCount, int maxChars, char* buffer) const
{
    int64_t decoded = 0;
    int node = m_Root;
    bool bit = false;
    for (uint32_t i = 0; i < bitCount && stream.ReadBit(bit); ++i)
    {
        node = Step(node, bit);
        if (node >= kLeafCount)
            continue;
        if (decoded < maxChars)
            buffer[decoded] = char(node);
        // Counts characters beyond maxChars too, so a result above maxChars tells the caller that
        // the text was cut. No terminator is added.
        ++decoded;
        node = m_Root;
    }
    return decoded;
}

bool HuffmanTree::DecodeToStream(const uint8_t* bytes, int64_t byteCount, uint32_t bitCount, BitBuffer& stream) const
{
    // Keeps the loop inside `bytes`; the 64-bit arithmetic keeps the product from overflowing for
    // large bit counts.
    if (byteCount < 0 || int64_t(bitCount) > byteCount * 8)
        return false;
    int node = m_Root;
    for (uint32_t i = 0; i < bitCount; ++i)
    {
        node = Step(node, (bytes[i >> 3] & (0x80 >> (i & 7))) != 0);
        if (node >= kLeafCount)
            continue;
        stream.Write(uint8_t(node));
        // Bits after the last complete code are dropped, and the result is still true.
        node = m_Root;
    }
    return true;
}
