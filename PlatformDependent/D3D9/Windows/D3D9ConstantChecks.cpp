// Every constant of the layer's header against the platform's own header:
// a value typed wrong there would pass the in-memory runtime and fail only
// on a real one. Nothing here runs; the build fails on a mismatch.
#include "PlatformDependent/D3D9/D3D9Types.h"

#include <cstdint>

// The platform header spells many of these as macros, which would rewrite
// the layer's qualified names once it is seen; the layer's values are taken
// first, under names of their own.
#define KORVA_D3D9_VALUE_CONSTANTS(X)                                                                                  \
    X(D3D_OK)                                                                                                          \
    X(D3DOK_NOAUTOGEN)                                                                                                 \
    X(D3DERR_WRONGTEXTUREFORMAT)                                                                                       \
    X(D3DERR_UNSUPPORTEDCOLOROPERATION)                                                                                \
    X(D3DERR_UNSUPPORTEDCOLORARG)                                                                                      \
    X(D3DERR_UNSUPPORTEDALPHAOPERATION)                                                                                \
    X(D3DERR_UNSUPPORTEDALPHAARG)                                                                                      \
    X(D3DERR_TOOMANYOPERATIONS)                                                                                        \
    X(D3DERR_CONFLICTINGTEXTUREFILTER)                                                                                 \
    X(D3DERR_UNSUPPORTEDFACTORVALUE)                                                                                   \
    X(D3DERR_CONFLICTINGRENDERSTATE)                                                                                   \
    X(D3DERR_UNSUPPORTEDTEXTUREFILTER)                                                                                 \
    X(D3DERR_CONFLICTINGTEXTUREPALETTE)                                                                                \
    X(D3DERR_DRIVERINTERNALERROR)                                                                                      \
    X(D3DERR_NOTFOUND)                                                                                                 \
    X(D3DERR_MOREDATA)                                                                                                 \
    X(D3DERR_DEVICELOST)                                                                                               \
    X(D3DERR_DEVICENOTRESET)                                                                                           \
    X(D3DERR_NOTAVAILABLE)                                                                                             \
    X(D3DERR_OUTOFVIDEOMEMORY)                                                                                         \
    X(D3DERR_INVALIDDEVICE)                                                                                            \
    X(D3DERR_INVALIDCALL)                                                                                              \
    X(D3DERR_DRIVERINVALIDCALL)                                                                                        \
    X(D3DERR_WASSTILLDRAWING)                                                                                          \
    X(E_FAIL)                                                                                                          \
    X(E_INVALIDARG)                                                                                                    \
    X(E_OUTOFMEMORY)                                                                                                   \
    X(D3D_SDK_VERSION)                                                                                                 \
    X(D3DADAPTER_DEFAULT)                                                                                              \
    X(D3DUSAGE_RENDERTARGET)                                                                                           \
    X(D3DUSAGE_DEPTHSTENCIL)                                                                                           \
    X(D3DUSAGE_DYNAMIC)                                                                                                \
    X(D3DUSAGE_AUTOGENMIPMAP)                                                                                          \
    X(D3DCREATE_FPU_PRESERVE)                                                                                          \
    X(D3DCREATE_PUREDEVICE)                                                                                            \
    X(D3DCREATE_SOFTWARE_VERTEXPROCESSING)                                                                             \
    X(D3DCREATE_HARDWARE_VERTEXPROCESSING)                                                                             \
    X(D3DCREATE_MIXED_VERTEXPROCESSING)                                                                                \
    X(D3DPRESENT_INTERVAL_DEFAULT)                                                                                     \
    X(D3DPRESENT_INTERVAL_ONE)                                                                                         \
    X(D3DPRESENT_INTERVAL_IMMEDIATE)                                                                                   \
    X(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)                                                                              \
    X(D3DCLEAR_TARGET)                                                                                                 \
    X(D3DCLEAR_ZBUFFER)                                                                                                \
    X(D3DCLEAR_STENCIL)                                                                                                \
    X(D3DLOCK_READONLY)                                                                                                \
    X(D3DCAPS2_CANAUTOGENMIPMAP)                                                                                       \
    X(D3DDEVCAPS_HWTRANSFORMANDLIGHT)                                                                                  \
    X(D3DDEVCAPS_PUREDEVICE)                                                                                           \
    X(D3DPRASTERCAPS_MIPMAPLODBIAS)                                                                                    \
    X(D3DPRASTERCAPS_ANISOTROPY)                                                                                       \
    X(D3DPBLENDCAPS_SRCCOLOR)                                                                                          \
    X(D3DPBLENDCAPS_DESTCOLOR)                                                                                         \
    X(D3DPBLENDCAPS_BLENDFACTOR)                                                                                       \
    X(D3DPTEXTURECAPS_POW2)                                                                                            \
    X(D3DPTEXTURECAPS_NONPOW2CONDITIONAL)                                                                              \
    X(D3DPTEXTURECAPS_PROJECTED)                                                                                       \
    X(D3DPTEXTURECAPS_CUBEMAP)                                                                                         \
    X(D3DPTEXTURECAPS_VOLUMEMAP)                                                                                       \
    X(D3DPTADDRESSCAPS_CLAMP)                                                                                          \
    X(D3DPTADDRESSCAPS_BORDER)                                                                                         \
    X(D3DTEXOPCAPS_DOTPRODUCT3)                                                                                        \
    X(MAX_DEVICE_IDENTIFIER_STRING)

// The platform header declares these as enumerators, so both spellings stay
// visible side by side.
#define KORVA_D3D9_ENUMERATORS(X)                                                                                      \
    X(D3DFMT_UNKNOWN)                                                                                                  \
    X(D3DFMT_R8G8B8)                                                                                                   \
    X(D3DFMT_A8R8G8B8)                                                                                                 \
    X(D3DFMT_X8R8G8B8)                                                                                                 \
    X(D3DFMT_R5G6B5)                                                                                                   \
    X(D3DFMT_X1R5G5B5)                                                                                                 \
    X(D3DFMT_A1R5G5B5)                                                                                                 \
    X(D3DFMT_A4R4G4B4)                                                                                                 \
    X(D3DFMT_R3G3B2)                                                                                                   \
    X(D3DFMT_A8)                                                                                                       \
    X(D3DFMT_A8R3G3B2)                                                                                                 \
    X(D3DFMT_X4R4G4B4)                                                                                                 \
    X(D3DFMT_A2B10G10R10)                                                                                              \
    X(D3DFMT_A8B8G8R8)                                                                                                 \
    X(D3DFMT_X8B8G8R8)                                                                                                 \
    X(D3DFMT_G16R16)                                                                                                   \
    X(D3DFMT_A2R10G10B10)                                                                                              \
    X(D3DFMT_L8)                                                                                                       \
    X(D3DFMT_A8L8)                                                                                                     \
    X(D3DFMT_D16_LOCKABLE)                                                                                             \
    X(D3DFMT_D32)                                                                                                      \
    X(D3DFMT_D15S1)                                                                                                    \
    X(D3DFMT_D24S8)                                                                                                    \
    X(D3DFMT_D24X8)                                                                                                    \
    X(D3DFMT_D24X4S4)                                                                                                  \
    X(D3DFMT_D16)                                                                                                      \
    X(D3DFMT_L16)                                                                                                      \
    X(D3DFMT_R16F)                                                                                                     \
    X(D3DFMT_R32F)                                                                                                     \
    X(D3DFMT_DXT1)                                                                                                     \
    X(D3DFMT_DXT3)                                                                                                     \
    X(D3DFMT_DXT5)                                                                                                     \
    X(D3DDEVTYPE_HAL)                                                                                                  \
    X(D3DDEVTYPE_REF)                                                                                                  \
    X(D3DDEVTYPE_SW)                                                                                                   \
    X(D3DDEVTYPE_NULLREF)                                                                                              \
    X(D3DRTYPE_SURFACE)                                                                                                \
    X(D3DRTYPE_VOLUME)                                                                                                 \
    X(D3DRTYPE_TEXTURE)                                                                                                \
    X(D3DRTYPE_VOLUMETEXTURE)                                                                                          \
    X(D3DRTYPE_CUBETEXTURE)                                                                                            \
    X(D3DPOOL_DEFAULT)                                                                                                 \
    X(D3DPOOL_MANAGED)                                                                                                 \
    X(D3DPOOL_SYSTEMMEM)                                                                                               \
    X(D3DPOOL_SCRATCH)                                                                                                 \
    X(D3DMULTISAMPLE_NONE)                                                                                             \
    X(D3DMULTISAMPLE_NONMASKABLE)                                                                                      \
    X(D3DMULTISAMPLE_2_SAMPLES)                                                                                        \
    X(D3DMULTISAMPLE_4_SAMPLES)                                                                                        \
    X(D3DMULTISAMPLE_16_SAMPLES)                                                                                       \
    X(D3DSWAPEFFECT_DISCARD)                                                                                           \
    X(D3DSWAPEFFECT_FLIP)                                                                                              \
    X(D3DSWAPEFFECT_COPY)                                                                                              \
    X(D3DTEXF_NONE)                                                                                                    \
    X(D3DTEXF_POINT)                                                                                                   \
    X(D3DTEXF_LINEAR)                                                                                                  \
    X(D3DRS_ZENABLE)                                                                                                   \
    X(D3DRS_ZWRITEENABLE)                                                                                              \
    X(D3DRS_ALPHATESTENABLE)                                                                                           \
    X(D3DRS_SRCBLEND)                                                                                                  \
    X(D3DRS_DESTBLEND)                                                                                                 \
    X(D3DRS_CULLMODE)                                                                                                  \
    X(D3DRS_ZFUNC)                                                                                                     \
    X(D3DRS_ALPHAREF)                                                                                                  \
    X(D3DRS_ALPHAFUNC)                                                                                                 \
    X(D3DRS_ALPHABLENDENABLE)                                                                                          \
    X(D3DRS_FOGENABLE)                                                                                                 \
    X(D3DRS_LIGHTING)                                                                                                  \
    X(D3DRS_COLORWRITEENABLE)                                                                                          \
    X(D3DRS_BLENDFACTOR)

namespace ours
{
// Copies one layer constant into a 64-bit one whose name starts with value_, so it can still be
// reached once the platform header has made the plain name a macro. 64 bits hold a negative result
// code and a flag with its top bit set without changing either: 0x80000000 as an unsigned value
// stays 2147483648, while the same bits in a signed 32-bit code become -2147483648. The later
// comparison therefore catches a wrong sign as well as wrong bits. Being constexpr, the copy also
// demands that the layer's value is known at compile time.
#define KORVA_TAKE_VALUE(name) inline constexpr int64_t value_##name = static_cast<int64_t>(d3d9::name);
// This expansion has to stay above the platform includes. Below them the preprocessor would
// replace the name after d3d9:: with the macro's own text, a number or an expression, and the line
// would no longer compile. The same list is expanded a second time after the includes, so a new
// constant needs one entry in the list to be both copied and compared. A name that the layer's
// header lacks stops the build here; one that the platform header lacks stops it at the second
// expansion.
KORVA_D3D9_VALUE_CONSTANTS(KORVA_TAKE_VALUE)
#undef KORVA_TAKE_VALUE
inline constexpr uint32_t kVertexShader30 = d3d9::D3DVS_VERSION(3, 0);
// Version helpers take arguments, so they cannot go through the list of names; a sample call
// stands for each and is worked out here, before the platform's macros of the same names exist.
// The token carries the shader stage in its upper 16 bits, the major version in bits 8 to 15 and
// the minor in the low byte. Pixel shader 2.0 is thus 0xFFFF0200 and vertex shader 3.0 is
// 0xFFFE0300. The two stages differ in the upper half, which is why there is a sample for both.
inline constexpr uint32_t kPixelShader20 = d3d9::D3DPS_VERSION(2, 0);
// The inner call builds the whole token for pixel shader 1.1, 0xFFFF0101, and the outer one has to
// reduce it to the bare version, 0x0101 or 257. Both calls are the layer's own, so the result
// depends on its token layout and on its way of dropping the stage bits together. It is stored as
// a plain number because after the includes D3DPS_VERSION names the platform's macro, and this
// expression could not be written in the same form there.
inline constexpr uint32_t kShaderVersionNumber = d3d9::D3DSHADER_VERSION_NUMBER(d3d9::D3DPS_VERSION(1, 1));
// The four characters all differ, so a swap of any two bytes changes the result. With the first
// character in the lowest byte, 'D' is 0x44, 'F' is 0x46, '1' is 0x31 and '6' is 0x36, which
// together make 0x36314644. This too is worked out ahead of the includes, since the platform
// headers define MAKEFOURCC as a macro and would rewrite the qualified call.
inline constexpr uint32_t kFourCC = d3d9::MAKEFOURCC('D', 'F', '1', '6');
} // namespace ours

#include <windows.h>

#include <d3d9.h>

// Result codes are signed on both sides; flags unsigned on both.
// Pasted names are not rewritten by the platform's macros; the bare one is.
#define KORVA_CHECK_VALUE(name) static_assert(ours::value_##name == static_cast<int64_t>(name), #name);
// Second pass over the list, now with the platform's macros in force, giving one assertion per
// name with that name as its message. Take D3DERR_INVALIDCALL, whose bits are 0x8876086C: as a
// signed code it widens to -2005530516, and the layer's copy must be that same negative number.
// Had the layer declared it unsigned, the copy would be 2289436780 and the build would stop,
// although the 32 bits agree. Unsigned flags widen without a sign on both sides and compare by
// their plain value.
KORVA_D3D9_VALUE_CONSTANTS(KORVA_CHECK_VALUE)
#undef KORVA_CHECK_VALUE

#define KORVA_CHECK_ENUMERATOR(name)                                                                                   \
    static_assert(static_cast<uint32_t>(d3d9::name) == static_cast<uint32_t>(::name), #name);
KORVA_D3D9_ENUMERATORS(KORVA_CHECK_ENUMERATOR)
#undef KORVA_CHECK_ENUMERATOR

static_assert(ours::kVertexShader30 == D3DVS_VERSION(3, 0));
// The unqualified D3DPS_VERSION is the platform's macro by now, while the name under ours holds
// what the layer's function gave earlier, so the two sides come from separate definitions. Both
// have to be 0xFFFF0200. A layer function with the vertex stage in the upper half, or with major
// and minor exchanged, would give 0xFFFE0200 or 0xFFFF0002 and stop the build. There is no message
// text, so the compiler shows the failed expression itself.
static_assert(ours::kPixelShader20 == D3DPS_VERSION(2, 0));
// The right side puts the number together from the platform's separate major and minor macros: 1 *
// 0x100 + 1 = 257. This fixes the form of the layer's version number as major times 256 plus
// minor, so that numbers compare in version order, 2.0 as 512 being above 1.1 as 257. It also
// proves that the stage bits are gone: a number that kept them would be 0xFFFF0101 and fail. Code
// that compares versions through the layer's function relies on both points.
static_assert(ours::kShaderVersionNumber ==
              D3DSHADER_VERSION_MAJOR(D3DPS_VERSION(1, 1)) * 0x100u + D3DSHADER_VERSION_MINOR(D3DPS_VERSION(1, 1)));
// Holds the layer's byte order to the platform's, where the first character goes in the lowest
// byte: both sides must be 0x36314644. The reverse order would give 0x44463136 and stop the build.
// Formats named by four characters depend on this order, since the number made here is what a
// runtime compares with its own; the DXT formats in the list above are checked by value, this line
// checks the function that can build further ones.
static_assert(ours::kFourCC == MAKEFOURCC('D', 'F', '1', '6'));
