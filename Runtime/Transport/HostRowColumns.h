#pragma once

#include "Runtime/Transport/Table.h"

#include <cstdint>

// The columns of a game host's row in a master server's tables, in the order
// the host sends its cells: what the host's master server link writes, and
// the types the master server holds these names to.
struct HostRowColumn
{
    const char* name;
    uint8_t type;
};
inline constexpr int kHostRowColumnCount = 8;
inline constexpr HostRowColumn kHostRowColumns[kHostRowColumnCount] = {
    {"NAT", kTableNumeric},
    {"Game name", kTableText},
    {"Connected players", kTableNumeric},
    {"Player limit", kTableNumeric},
    {"Password protected", kTableNumeric},
    {"IP address", kTableBinary},
    {"Port", kTableNumeric},
    {"Comment", kTableText},
};
