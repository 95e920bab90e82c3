#pragma once

#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>

// A 128-bit identifier as four 32-bit words, stored word by word (each word
// byte-reversed by the swapped reader).
struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    static constexpr bool kIsPlainStreamData = true;
    static constexpr int kMinimumStreamSize = 16;

    bool operator==(const GUID&) const = default;
    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }

    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};
