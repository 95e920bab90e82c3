#pragma once

#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>

// A 32-bit mask (layer masks and the like), layout version 2. A mask stored
// with version 1 used bit 5 to mean "everything above the built-in bits";
// read by name from such a layout it gets bits 16 to 31 set.
struct BitField
{
    uint32_t m_Bits = 0;

    static constexpr bool kIsPlainStreamData = true;
    static constexpr int kMinimumStreamSize = 4;

    bool operator==(const BitField&) const = default;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.DeclareVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", kFieldFlagHidden);
        if constexpr (TransferFunction::IsReadingByName())
        {
            if (transfer.StoredVersionIs(1) && (m_Bits & 0x20u) != 0)
                m_Bits |= 0xFFFF0000u;
        }
    }
};
