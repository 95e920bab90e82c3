#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One step of a fuzzer input made of steps: what to do, two arguments, and a
// block.
struct FuzzStep
{
    uint8_t kind = 0;
    uint8_t a = 0;
    uint8_t b = 0;
    const uint8_t* block = nullptr;
    size_t length = 0;
};

// Reads an input as a run of steps of five bytes and a block: the kind, the
// two arguments, and the block's length (lowest byte first), then the block.
// A length past the input's end takes what is left; fewer than five bytes
// left end the run.
class FuzzStepReader
{
public:
    FuzzStepReader(const uint8_t* data, size_t size)
        : m_Data(data)
        , m_Size(size)
    {
    }

    bool Next(FuzzStep& step)
    {
        if (m_At + 5 > m_Size)
            return false;
        step.kind = m_Data[m_At];
        step.a = m_Data[m_At + 1];
        step.b = m_Data[m_At + 2];
        const size_t claimed = size_t(m_Data[m_At + 3]) | size_t(m_Data[m_At + 4]) << 8;
        m_At += 5;
        step.length = claimed < m_Size - m_At ? claimed : m_Size - m_At;
        step.block = m_Data + m_At;
        m_At += step.length;
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

// Appends one step as the reader reads it, for the programs that write seeds.
inline void AppendFuzzStep(std::vector<uint8_t>& input, uint8_t kind, uint8_t a, uint8_t b,
                           const std::vector<uint8_t>& block)
{
    input.push_back(kind);
    input.push_back(a);
    input.push_back(b);
    input.push_back(uint8_t(block.size()));
    input.push_back(uint8_t(block.size() >> 8));
    input.insert(input.end(), block.begin(), block.end());
}
