#pragma once

#include <cstring>
#include <vector>

// The shader constant registers last sent to the device, so that a register
// set again to the same four floats costs no call. Registers beyond the
// cache's size are always sent.
class ShaderConstantCache
{
public:
    explicit ShaderConstantCache(int registerCount)
        : m_Values(static_cast<size_t>(registerCount))
        , m_Valid(static_cast<size_t>(registerCount), false)
    {
    }

    // True when the register must be sent; the cache then holds the value.
    bool Update(int index, const float value[4])
    {
        if (index < 0 || index >= static_cast<int>(m_Values.size()))
            return true;
        Register& slot = m_Values[static_cast<size_t>(index)];
        if (m_Valid[static_cast<size_t>(index)] && slot.value[0] == value[0] && slot.value[1] == value[1] &&
            slot.value[2] == value[2] && slot.value[3] == value[3])
            return false;
        std::memcpy(slot.value, value, sizeof(slot.value));
        m_Valid[static_cast<size_t>(index)] = true;
        return true;
    }

    // Forgets count registers from first, clamped at the cache's size.
    void Invalidate(int first, int count)
    {
        for (int i = first < 0 ? 0 : first; i < first + count && i < static_cast<int>(m_Valid.size()); ++i)
            m_Valid[static_cast<size_t>(i)] = false;
    }
    void InvalidateAll() { m_Valid.assign(m_Valid.size(), false); }

private:
    struct Register
    {
        float value[4];
    };
    std::vector<Register> m_Values;
    std::vector<bool> m_Valid;
};
