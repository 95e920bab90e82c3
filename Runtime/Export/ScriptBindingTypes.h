#pragma once

#include <cstdint>

// A managed bool as it crosses into and out of native functions: one byte.
// Arguments count as true when non-zero; results are 0 or 1.
using ScriptingBool = uint8_t;
