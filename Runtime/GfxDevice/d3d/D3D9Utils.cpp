/*
 * Two lookups for the Direct3D back end: result codes to readable text for the log, and surface
 * formats to their bits per pixel. Both accept unknown input and still return something usable, a
 * formatted code in the one case and a logged 32 in the other.
 */
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

using namespace d3d9;

namespace
{
struct ErrorName
{
    HRESULT result;
    const char* text;
};

// Searched from the top, so the first entry with a given code wins. Plain success is not listed
// and would come out as "unknown error, code 0x0".
constexpr ErrorName kErrorNames[] = {
    {D3DOK_NOAUTOGEN, "no mipmap autogen"},
    {D3DERR_WRONGTEXTUREFORMAT, "wrong texture format"},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "unsupported color op"},
    {D3DERR_UNSUPPORTEDCOLORARG, "unsupported color arg"},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "unsupported alpha op"},
    {D3DERR_UNSUPPORTEDALPHAARG, "unsupported alpha arg"},
    {D3DERR_TOOMANYOPERATIONS, "too many texture operations"},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "conflicting texture filters"},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "unsupported factor value"},
    {D3DERR_CONFLICTINGRENDERSTATE, "conflicting render states"},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "unsupported texture filter"},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "conflicting texture palettes"},
    {D3DERR_DRIVERINTERNALERROR, "internal driver error"},
    {D3DERR_NOTFOUND, "requested item not found"},
    {D3DERR_MOREDATA, "more data than fits into buffer"},
    {D3DERR_DEVICELOST, "device lost"},
    {D3DERR_DEVICENOTRESET, "device not reset"},
    {D3DERR_NOTAVAILABLE, "queried technique not available"},
    {D3DERR_OUTOFVIDEOMEMORY, "out of VRAM"},
    {D3DERR_INVALIDDEVICE, "invalid device"},
    {D3DERR_INVALIDCALL, "invalid call"},
    {D3DERR_DRIVERINVALIDCALL, "driver invalid call"},
    {D3DERR_WASSTILLDRAWING, "was still drawing"},
    {E_FAIL, "E_FAIL"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_OUTOFMEMORY, "out of memory"},
};
} // namespace

const char* D3DErrorText(HRESULT result)
{
    for (const ErrorName& name : kErrorNames)
    {
        if (name.result == result)
            return name.text;
    }
    // Every unknown code is written into this one buffer, so two such results in a single log call
    // would both show the same text. The longest message, with eight hex digits, takes 31 bytes
    // including the terminator.
    static char s_Unknown[64];
    std::snprintf(s_Unknown, sizeof(s_Unknown), "unknown error, code 0x%X", static_cast<unsigned>(result));
    return s_Unknown;
}

int GetD3DFormatBits(D3DFORMAT format)
{
    // Switches on the raw number, with a format missing from the lists falling to the default
    // branch. A new format must be added here, or it logs an error and counts as 32 bits.
    switch (static_cast<uint32_t>(format))
    {
    case 0:
        return 0;
    case 20:
    case 21:
    case 22:
    case 31:
    case 32:
    case 35:
    case 75:
    case 77:
    case 79:
    case 114:
        return 32;
    case 23:
    case 24:
    case 25:
    case 26:
    case 30:
    case 70:
    case 73:
    case 80:
    case 111:
        return 16;
    default:
        // DF16 is matched by its constant, and this has to happen before the error below, or a
        // known 16-bit format would be logged as unknown and counted as 32.
        if (format == kFormatDF16)
            return 16;
        ErrorString(FormatString("Unknown D3D format %x", static_cast<unsigned>(format)));
        return 32;
    }
}
