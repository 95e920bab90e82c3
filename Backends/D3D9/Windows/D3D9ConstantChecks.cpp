// Every constant of the layer's header against the platform's own header:
// a value typed wrong there would pass the in-memory runtime and fail only
// on a real one. Nothing here runs; the build fails on a mismatch.
#include "Backends/D3D9/D3D9Types.h"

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
    X(D3DUSAGE_WRITEONLY)                                                                                              \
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
    X(D3DLOCK_NOOVERWRITE)                                                                                             \
    X(D3DLOCK_DISCARD)                                                                                                 \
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
    X(D3DPTEXTURECAPS_MIPMAP)                                                                                          \
    X(D3DPTEXTURECAPS_MIPVOLUMEMAP)                                                                                    \
    X(D3DPTEXTURECAPS_MIPCUBEMAP)                                                                                      \
    X(D3DPTFILTERCAPS_MINFANISOTROPIC)                                                                                 \
    X(D3DPTFILTERCAPS_MAGFANISOTROPIC)                                                                                 \
    X(D3DPTADDRESSCAPS_CLAMP)                                                                                          \
    X(D3DPTADDRESSCAPS_BORDER)                                                                                         \
    X(D3DTEXOPCAPS_DOTPRODUCT3)                                                                                        \
    X(D3DBLEND_BLENDFACTOR)                                                                                            \
    X(D3DBLEND_DESTALPHA)                                                                                              \
    X(D3DBLEND_DESTCOLOR)                                                                                              \
    X(D3DBLEND_INVBLENDFACTOR)                                                                                         \
    X(D3DBLEND_INVDESTALPHA)                                                                                           \
    X(D3DBLEND_INVDESTCOLOR)                                                                                           \
    X(D3DBLEND_INVSRCALPHA)                                                                                            \
    X(D3DBLEND_INVSRCCOLOR)                                                                                            \
    X(D3DBLEND_ONE)                                                                                                    \
    X(D3DBLEND_SRCALPHA)                                                                                               \
    X(D3DBLEND_SRCALPHASAT)                                                                                            \
    X(D3DBLEND_SRCCOLOR)                                                                                               \
    X(D3DBLEND_ZERO)                                                                                                   \
    X(D3DCMP_ALWAYS)                                                                                                   \
    X(D3DCMP_EQUAL)                                                                                                    \
    X(D3DCMP_GREATER)                                                                                                  \
    X(D3DCMP_GREATEREQUAL)                                                                                             \
    X(D3DCMP_LESS)                                                                                                     \
    X(D3DCMP_LESSEQUAL)                                                                                                \
    X(D3DCMP_NEVER)                                                                                                    \
    X(D3DCMP_NOTEQUAL)                                                                                                 \
    X(D3DCOLORWRITEENABLE_ALPHA)                                                                                       \
    X(D3DCOLORWRITEENABLE_BLUE)                                                                                        \
    X(D3DCOLORWRITEENABLE_GREEN)                                                                                       \
    X(D3DCOLORWRITEENABLE_RED)                                                                                         \
    X(D3DCULL_CCW)                                                                                                     \
    X(D3DCULL_CW)                                                                                                      \
    X(D3DCULL_NONE)                                                                                                    \
    X(D3DDECLTYPE_D3DCOLOR)                                                                                            \
    X(D3DDECLTYPE_FLOAT3)                                                                                              \
    X(D3DDECLTYPE_FLOAT2)                                                                                              \
    X(D3DDECLTYPE_FLOAT4)                                                                                              \
    X(D3DDECLTYPE_UNUSED)                                                                                              \
    X(D3DDECLUSAGE_COLOR)                                                                                              \
    X(D3DDECLUSAGE_NORMAL)                                                                                             \
    X(D3DDECLUSAGE_POSITION)                                                                                           \
    X(D3DDECLUSAGE_TEXCOORD)                                                                                           \
    X(D3DDECLUSAGE_TANGENT)                                                                                            \
    X(D3DFMT_INDEX16)                                                                                                  \
    X(D3DFMT_INDEX32)                                                                                                  \
    X(D3DFOG_EXP)                                                                                                      \
    X(D3DFOG_EXP2)                                                                                                     \
    X(D3DFOG_LINEAR)                                                                                                   \
    X(D3DFOG_NONE)                                                                                                     \
    X(D3DLIGHT_DIRECTIONAL)                                                                                            \
    X(D3DLIGHT_POINT)                                                                                                  \
    X(D3DLIGHT_SPOT)                                                                                                   \
    X(D3DMCS_COLOR1)                                                                                                   \
    X(D3DMCS_COLOR2)                                                                                                   \
    X(D3DMCS_MATERIAL)                                                                                                 \
    X(D3DPRASTERCAPS_DEPTHBIAS)                                                                                        \
    X(D3DPRASTERCAPS_SCISSORTEST)                                                                                      \
    X(D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS)                                                                              \
    X(D3DPT_LINELIST)                                                                                                  \
    X(D3DPT_LINESTRIP)                                                                                                 \
    X(D3DPT_POINTLIST)                                                                                                 \
    X(D3DPT_TRIANGLELIST)                                                                                              \
    X(D3DPT_TRIANGLESTRIP)                                                                                             \
    X(D3DRS_AMBIENT)                                                                                                   \
    X(D3DRS_AMBIENTMATERIALSOURCE)                                                                                     \
    X(D3DRS_COLORVERTEX)                                                                                               \
    X(D3DRS_DEPTHBIAS)                                                                                                 \
    X(D3DRS_DIFFUSEMATERIALSOURCE)                                                                                     \
    X(D3DRS_EMISSIVEMATERIALSOURCE)                                                                                    \
    X(D3DRS_FOGCOLOR)                                                                                                  \
    X(D3DRS_FOGDENSITY)                                                                                                \
    X(D3DRS_FOGEND)                                                                                                    \
    X(D3DRS_FOGSTART)                                                                                                  \
    X(D3DRS_FOGTABLEMODE)                                                                                              \
    X(D3DRS_LOCALVIEWER)                                                                                               \
    X(D3DRS_NORMALIZENORMALS)                                                                                          \
    X(D3DRS_SCISSORTESTENABLE)                                                                                         \
    X(D3DRS_SLOPESCALEDEPTHBIAS)                                                                                       \
    X(D3DRS_SPECULARENABLE)                                                                                            \
    X(D3DRS_SPECULARMATERIALSOURCE)                                                                                    \
    X(D3DRS_TEXTUREFACTOR)                                                                                             \
    X(D3DTA_ALPHAREPLICATE)                                                                                            \
    X(D3DTA_COMPLEMENT)                                                                                                \
    X(D3DTA_CURRENT)                                                                                                   \
    X(D3DTA_DIFFUSE)                                                                                                   \
    X(D3DTA_TEXTURE)                                                                                                   \
    X(D3DTA_TFACTOR)                                                                                                   \
    X(D3DTEXOPCAPS_ADD)                                                                                                \
    X(D3DTEXOPCAPS_ADDSIGNED)                                                                                          \
    X(D3DTEXOPCAPS_ADDSIGNED2X)                                                                                        \
    X(D3DTEXOPCAPS_LERP)                                                                                               \
    X(D3DTEXOPCAPS_MODULATE)                                                                                           \
    X(D3DTEXOPCAPS_MODULATE2X)                                                                                         \
    X(D3DTEXOPCAPS_MODULATE4X)                                                                                         \
    X(D3DTEXOPCAPS_MULTIPLYADD)                                                                                        \
    X(D3DTEXOPCAPS_SELECTARG1)                                                                                         \
    X(D3DTEXOPCAPS_SUBTRACT)                                                                                           \
    X(D3DTOP_ADD)                                                                                                      \
    X(D3DTOP_ADDSIGNED)                                                                                                \
    X(D3DTOP_ADDSIGNED2X)                                                                                              \
    X(D3DTOP_DISABLE)                                                                                                  \
    X(D3DTOP_DOTPRODUCT3)                                                                                              \
    X(D3DTOP_LERP)                                                                                                     \
    X(D3DTOP_MODULATE)                                                                                                 \
    X(D3DTOP_MODULATE2X)                                                                                               \
    X(D3DTOP_MODULATE4X)                                                                                               \
    X(D3DTOP_MULTIPLYADD)                                                                                              \
    X(D3DTOP_SELECTARG1)                                                                                               \
    X(D3DTOP_SELECTARG2)                                                                                               \
    X(D3DTOP_SUBTRACT)                                                                                                 \
    X(D3DTSS_ALPHAARG0)                                                                                                \
    X(D3DTSS_ALPHAARG1)                                                                                                \
    X(D3DTSS_ALPHAARG2)                                                                                                \
    X(D3DTSS_ALPHAOP)                                                                                                  \
    X(D3DTSS_COLORARG0)                                                                                                \
    X(D3DTSS_COLORARG1)                                                                                                \
    X(D3DTSS_COLORARG2)                                                                                                \
    X(D3DTSS_COLOROP)                                                                                                  \
    X(D3DTSS_TCI_CAMERASPACENORMAL)                                                                                    \
    X(D3DTSS_TCI_CAMERASPACEPOSITION)                                                                                  \
    X(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR)                                                                          \
    X(D3DTSS_TCI_PASSTHRU)                                                                                             \
    X(D3DTSS_TCI_SPHEREMAP)                                                                                            \
    X(D3DTSS_TEXCOORDINDEX)                                                                                            \
    X(D3DTSS_TEXTURETRANSFORMFLAGS)                                                                                    \
    X(D3DTS_PROJECTION)                                                                                                \
    X(D3DTS_TEXTURE0)                                                                                                  \
    X(D3DTS_VIEW)                                                                                                      \
    X(D3DTS_WORLD)                                                                                                     \
    X(D3DTTFF_COUNT2)                                                                                                  \
    X(D3DTTFF_COUNT3)                                                                                                  \
    X(D3DTTFF_COUNT4)                                                                                                  \
    X(D3DTTFF_DISABLE)                                                                                                 \
    X(D3DTTFF_PROJECTED)                                                                                               \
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
    X(D3DRTYPE_VERTEXBUFFER)                                                                                           \
    X(D3DRTYPE_INDEXBUFFER)                                                                                            \
    X(D3DPOOL_DEFAULT)                                                                                                 \
    X(D3DPOOL_MANAGED)                                                                                                 \
    X(D3DPOOL_SYSTEMMEM)                                                                                               \
    X(D3DPOOL_SCRATCH)                                                                                                 \
    X(D3DCUBEMAP_FACE_POSITIVE_X)                                                                                      \
    X(D3DCUBEMAP_FACE_NEGATIVE_X)                                                                                      \
    X(D3DCUBEMAP_FACE_POSITIVE_Y)                                                                                      \
    X(D3DCUBEMAP_FACE_NEGATIVE_Y)                                                                                      \
    X(D3DCUBEMAP_FACE_POSITIVE_Z)                                                                                      \
    X(D3DCUBEMAP_FACE_NEGATIVE_Z)                                                                                      \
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
    X(D3DTEXF_ANISOTROPIC)                                                                                             \
    X(D3DSAMP_ADDRESSU)                                                                                                \
    X(D3DSAMP_ADDRESSV)                                                                                                \
    X(D3DSAMP_ADDRESSW)                                                                                                \
    X(D3DSAMP_BORDERCOLOR)                                                                                             \
    X(D3DSAMP_MAGFILTER)                                                                                               \
    X(D3DSAMP_MINFILTER)                                                                                               \
    X(D3DSAMP_MIPFILTER)                                                                                               \
    X(D3DSAMP_MIPMAPLODBIAS)                                                                                           \
    X(D3DSAMP_MAXMIPLEVEL)                                                                                             \
    X(D3DSAMP_MAXANISOTROPY)                                                                                           \
    X(D3DTADDRESS_WRAP)                                                                                                \
    X(D3DTADDRESS_MIRROR)                                                                                              \
    X(D3DTADDRESS_CLAMP)                                                                                               \
    X(D3DTADDRESS_BORDER)                                                                                              \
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
// The pasted part, value_##name, builds a fresh identifier such as value_D3D_OK that matches no
// platform macro, so it can still be written after that header is in. Each constant must be usable
// in a constant expression, or its definition does not compile. Sixty-four signed bits hold both
// kinds of 32-bit input exactly: E_FAIL as a signed 0x80004005 becomes -2147467259, while an
// unsigned flag 0x80000000 becomes 2147483648. The semicolon belongs to the macro because the list
// puts no separator between its entries.
#define KORVA_TAKE_VALUE(name) inline constexpr int64_t value_##name = static_cast<int64_t>(d3d9::name);
// This expansion has to stay above the platform includes. A list macro is only text until it is
// used, so its names are looked up here, while d3d9::D3D_OK still means the layer's constant.
// Below the includes the same text would turn into d3d9::((HRESULT)0L), which does not compile. An
// entry listed twice would define its value_ name twice and stop the build. A constant left out of
// the list is simply not compared, so a new one in the layer's header needs its own X line.
KORVA_D3D9_VALUE_CONSTANTS(KORVA_TAKE_VALUE)
#undef KORVA_TAKE_VALUE
inline constexpr uint32_t kVertexShader30 = d3d9::D3DVS_VERSION(3, 0);
// D3DPS_VERSION takes arguments, so it cannot go through the X list, which handles plain names,
// and its result is captured by hand instead. The order matters for the same reason as with the
// list: the platform defines a function-like macro of this name, and once that exists the text
// after d3d9:: would be replaced by the macro's body. Being constexpr, the variable also requires
// the layer's version to be callable at compile time, which lets the assertion further down read
// it.
inline constexpr uint32_t kPixelShader20 = d3d9::D3DPS_VERSION(2, 0);
// Two of the layer's helpers are chained here: the inner call builds a full pixel shader version
// token, and the outer one reduces that token to a bare version number. The assertion below
// accepts only major times 256 plus minor, so for version 1.1 the result has to be 257, or 0x101,
// with the marker in the token's upper 16 bits gone. A change to either helper that disturbs this
// result stops the build.
inline constexpr uint32_t kShaderVersionNumber = d3d9::D3DSHADER_VERSION_NUMBER(d3d9::D3DPS_VERSION(1, 1));
// Four different characters are used so that the position of each one counts. With a code that
// repeated a letter, two bytes could change places and the packed number would stay the same; with
// D, F, 1 and 6, any other order gives another value. The call must also come before the platform
// includes, since MAKEFOURCC is a function-like macro there and would replace the name behind
// d3d9::.
inline constexpr uint32_t kFourCC = d3d9::MAKEFOURCC('D', 'F', '1', '6');
} // namespace ours

#include <windows.h>

#include <d3d9.h>

// Result codes are signed on both sides; flags unsigned on both.
// Pasted names are not rewritten by the platform's macros; the bare one is.
#define KORVA_CHECK_VALUE(name) static_assert(ours::value_##name == static_cast<int64_t>(name), #name);
// The same list is walked again, now with platform names in scope. For D3D_OK, pasting gives
// ours::value_D3D_OK, the bare name expands to the platform's zero result, and the message keeps
// the spelling D3D_OK, so a failed build names the constant. Entries that are enumerators there,
// such as D3DBLEND_ONE, resolve by ordinary lookup, so this list takes either kind. The enumerator
// list does not: a macro name in it would break its d3d9:: side. The comparison is made in 64
// bits, so a sign difference counts as a mismatch too.
KORVA_D3D9_VALUE_CONSTANTS(KORVA_CHECK_VALUE)
#undef KORVA_CHECK_VALUE

#define KORVA_CHECK_ENUMERATOR(name)                                                                                   \
    static_assert(static_cast<uint32_t>(d3d9::name) == static_cast<uint32_t>(::name), #name);
KORVA_D3D9_ENUMERATORS(KORVA_CHECK_ENUMERATOR)
#undef KORVA_CHECK_ENUMERATOR

static_assert(ours::kVertexShader30 == D3DVS_VERSION(3, 0));
// Here the unqualified D3DPS_VERSION is the platform's macro, while the left side was computed
// from the layer's function before that macro existed. The expected token holds 0xFFFF in its
// upper half, the major version in bits 8 to 15 and the minor in the low byte, so 2.0 gives
// 0xFFFF0200. The vertex shader token for 3.0 is 0xFFFE0300, and because the two markers differ by
// a single bit, each kind of shader gets an assertion of its own.
static_assert(ours::kPixelShader20 == D3DPS_VERSION(2, 0));
// The platform side is put together from its separate major and minor accessors instead of one
// matching call. D3DPS_VERSION(1, 1) is 0xFFFF0101; each accessor picks out one byte, 1 and 1, and
// 1 * 0x100 + 1 makes 257. Neither accessor lets the upper 16 bits through, so the layer's helper
// has to drop them as well: a result that still carried 0xFFFF there would fail. Multiplying by
// 0x100 places the major version just above the minor's eight bits, so the two cannot overlap.
static_assert(ours::kShaderVersionNumber ==
              D3DSHADER_VERSION_MAJOR(D3DPS_VERSION(1, 1)) * 0x100u + D3DSHADER_VERSION_MINOR(D3DPS_VERSION(1, 1)));
// The platform macro puts the first character in the lowest byte and the last in the highest. D is
// 0x44, F is 0x46, 1 is 0x31 and 6 is 0x36, so the code packs to 0x36314644, which lies in memory
// as the letters in reading order on a little-endian machine. A layer function that packed from
// the other end would yield 0x44463136 and fail here. Both sides are unsigned 32-bit values, so
// the comparison involves no sign conversion.
static_assert(ours::kFourCC == MAKEFOURCC('D', 'F', '1', '6'));
