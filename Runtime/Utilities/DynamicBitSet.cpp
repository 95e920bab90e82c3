/*
 * Sizes the word array of a bit set. Init and Resize both leave the unused high bits of the last
 * word zero, so code reading whole words needs no mask.
 */
#include "Runtime/Utilities/DynamicBitSet.h"

namespace
{
size_t WordCountForBits(size_t bitCount)
{
    return (bitCount + 31) / 32;
}
} // namespace

void DynamicBitSet::Init(size_t bitCount)
{
    m_BitCount = bitCount;
    m_Words.assign(WordCountForBits(bitCount), 0u);
    m_Words.shrink_to_fit();
}

void DynamicBitSet::Resize(size_t bitCount, bool fill)
{
    if (bitCount == m_BitCount)
        return;
    if (bitCount == 0)
    {
        m_Words.clear();
        m_Words.shrink_to_fit();
        m_BitCount = 0;
        return;
    }

    const size_t oldBitCount = m_BitCount;
    const size_t oldWordCount = m_Words.size();
    m_Words.resize(WordCountForBits(bitCount), fill ? ~0u : 0u);
    // The old partial last word is filled bit by bit.
    if (bitCount > oldBitCount)
    {
        // Growing from 40 bits to 70 with fill set: this loop sets bits 40 to 63, the resize above
        // made word 2 all ones, and the mask below keeps its low 6 bits.
        const size_t partialEnd = oldWordCount * 32 < bitCount ? oldWordCount * 32 : bitCount;
        for (size_t bit = oldBitCount; bit < partialEnd; ++bit)
            Assign(bit, fill);
    }
    m_BitCount = bitCount;
    if (bitCount % 32 != 0)
        m_Words.back() &= (1u << (bitCount % 32)) - 1u;
}
