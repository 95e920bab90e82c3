#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A resizable set of bits in 32-bit words: bit n lives in word n / 32 at
// position n mod 32.
class DynamicBitSet
{
public:
    DynamicBitSet() = default;

    // Sets the size and clears every bit.
    void Init(size_t bitCount);
    // Keeps the bits that fit; bits from the old size upwards take `fill`.
    void Resize(size_t bitCount, bool fill);

    bool Test(size_t bit) const { return (m_Words[bit >> 5] >> (bit & 31)) & 1u; }
    void Set(size_t bit) { m_Words[bit >> 5] |= 1u << (bit & 31); }
    void Reset(size_t bit) { m_Words[bit >> 5] &= ~(1u << (bit & 31)); }
    void Assign(size_t bit, bool value) { value ? Set(bit) : Reset(bit); }

    size_t GetBitCount() const { return m_BitCount; }
    size_t GetWordCount() const { return m_Words.size(); }
    const uint32_t* GetWords() const { return m_Words.data(); }

private:
    std::vector<uint32_t> m_Words;
    size_t m_BitCount = 0;
};
