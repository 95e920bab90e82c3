#pragma once

#include "Runtime/Transport/TransportPeer.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

// A whole decimal number within [low, high].
inline bool ReadServiceNumber(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == 0 && out >= low && out <= high;
}

// The options every network service takes: --port, --host and --connections
// (1 to 65535). False for another option or a value out of range.
inline bool ReadListenOption(std::string_view option, const char* value, SocketBinding& binding, long& connections)
{
    long number = 0;
    if (option == "--port" && ReadServiceNumber(value, 0, 65535, number))
        binding.port = uint16_t(number);
    else if (option == "--connections" && ReadServiceNumber(value, 1, 65535, number))
        connections = number;
    else if (option == "--host" && std::strlen(value) < sizeof(binding.host))
        std::strcpy(binding.host, value);
    else
        return false;
    return true;
}
