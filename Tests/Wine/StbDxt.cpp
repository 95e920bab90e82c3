// The DXT block compressor for the Windows-target build, which has no
// prebuilt library of it: the header's own implementation, compiled once.
// The header uses memcpy without including its declaration.
#include <cstring>

#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>
