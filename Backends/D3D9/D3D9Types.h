/*
 * Gives the engine and the layer one shared vocabulary: fixed-width integer aliases, result codes,
 * numbered states, flag bits and plain structs that carry requests in and descriptions out. Most
 * enums are unscoped over uint32_t, so their values convert without a cast to the DWORD that the
 * state setters take. Capability bits are read first and decide which operations, blends and
 * filters may then be set. The structs have no constructors or default values, so a caller must
 * fill or zero one before handing it over.
 */
#pragma once

#include <cstdint>

// Direct3D 9 in its published terms: the types, constants and result codes
// the engine's Direct3D back end passes through the layer. Names and values
// are the runtime's own, so code above the layer reads like code written
// against the runtime; only what the back end uses is here. Everything lives
// in namespace d3d9, so a build that also sees the platform's own headers can
// hold the two side by side.
namespace d3d9
{
using HRESULT = int32_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using BOOL = int32_t;
using ULONG = uint32_t;
using D3DCOLOR = uint32_t;
using HWND = void*;

// Takes the code unsigned because failure codes do not fit a positive int32_t; the cast keeps the
// bits and turns the top one into the sign. 0x8876086C becomes -2005530516, which FAILED then
// recognises.
constexpr HRESULT MakeHResult(uint32_t code)
{
    return static_cast<HRESULT>(code);
}
// Tests the sign only, so a success code other than D3D_OK passes too. Comparing with D3D_OK
// instead would treat D3DOK_NOAUTOGEN as a failure.
constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}
constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

inline constexpr HRESULT D3D_OK = 0;
// The top bit is clear (0x08..., not 0x88...), so this counts as success: the request is accepted,
// but mip levels will not be generated automatically.
inline constexpr HRESULT D3DOK_NOAUTOGEN = MakeHResult(0x0876086F);
inline constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeHResult(0x88760818);
inline constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeHResult(0x88760819);
inline constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MakeHResult(0x8876081A);
inline constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MakeHResult(0x8876081B);
inline constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MakeHResult(0x8876081C);
inline constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MakeHResult(0x8876081D);
inline constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MakeHResult(0x8876081E);
inline constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = MakeHResult(0x8876081F);
inline constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeHResult(0x88760821);
inline constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeHResult(0x88760822);
inline constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MakeHResult(0x88760826);
inline constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeHResult(0x88760827);
inline constexpr HRESULT D3DERR_NOTFOUND = MakeHResult(0x88760866);
inline constexpr HRESULT D3DERR_MOREDATA = MakeHResult(0x88760867);
// Lost means the device cannot be reset yet and the caller has to keep polling;
// D3DERR_DEVICENOTRESET means it is back and Reset may now be tried.
inline constexpr HRESULT D3DERR_DEVICELOST = MakeHResult(0x88760868);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = MakeHResult(0x88760869);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = MakeHResult(0x8876086A);
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeHResult(0x8876017C);
inline constexpr HRESULT D3DERR_INVALIDDEVICE = MakeHResult(0x8876086B);
inline constexpr HRESULT D3DERR_INVALIDCALL = MakeHResult(0x8876086C);
inline constexpr HRESULT D3DERR_DRIVERINVALIDCALL = MakeHResult(0x8876086D);
// Not a lasting failure: the device is still busy with the resource, and the same call can be
// repeated later.
inline constexpr HRESULT D3DERR_WASSTILLDRAWING = MakeHResult(0x8876021C);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);

inline constexpr UINT D3D_SDK_VERSION = 32;
inline constexpr UINT D3DADAPTER_DEFAULT = 0;

// The first character lands in the lowest byte: 'D','X','T','1' gives 0x31545844. Each character
// goes through uint8_t first, because a negative char would otherwise sign-extend and overwrite
// the bytes above it.
constexpr uint32_t MAKEFOURCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Names list the channels from the highest bits down, so A8R8G8B8 lies in little-endian memory as
// B, G, R, A. The fixed underlying type lets the enum hold four-character codes and values that
// have no enumerator.
enum D3DFORMAT : uint32_t
{
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A2B10G10R10 = 31,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_G16R16 = 34,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_L16 = 81,
    D3DFMT_R16F = 111,
    D3DFMT_R32F = 114,
    // Compressed formats store blocks of 4 x 4 texels, 8 bytes a block for DXT1 and 16 for DXT3
    // and DXT5, so sizes must be computed in blocks, not in texels.
    D3DFMT_DXT1 = MAKEFOURCC('D', 'X', 'T', '1'),
    D3DFMT_DXT3 = MAKEFOURCC('D', 'X', 'T', '3'),
    D3DFMT_DXT5 = MAKEFOURCC('D', 'X', 'T', '5'),
};

// The depth format some drivers offer for depth textures, by its four characters.
inline constexpr D3DFORMAT kFormatDF16 = static_cast<D3DFORMAT>(MAKEFOURCC('D', 'F', '1', '6'));

enum D3DDEVTYPE : uint32_t
{
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_NULLREF = 4,
};

enum D3DRESOURCETYPE : uint32_t
{
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// The pool decides what survives a lost device: DEFAULT resources must be released before Reset
// and made again, MANAGED ones are restored by the runtime, and SYSTEMMEM and SCRATCH ones stay in
// system memory.
enum D3DPOOL : uint32_t
{
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

// The faces of a cube texture in the order the runtime numbers them.
enum D3DCUBEMAP_FACES : uint32_t
{
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// From 2 up the value is the number of samples. NONMASKABLE is no count: there the separate
// quality level selects the mode.
enum D3DMULTISAMPLE_TYPE : uint32_t
{
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_4_SAMPLES = 4,
    D3DMULTISAMPLE_16_SAMPLES = 16,
};

// With DISCARD the back buffer's contents are undefined after Present, so each frame must be drawn
// in full. Multisampled back buffers require DISCARD.
enum D3DSWAPEFFECT : uint32_t
{
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};

enum D3DTEXTUREFILTERTYPE : uint32_t
{
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};

// Per-sampler states by their published numbers.
enum D3DSAMPLERSTATETYPE : uint32_t
{
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    // The value is a float passed as its bit pattern in a DWORD, not converted to an integer.
    D3DSAMP_MIPMAPLODBIAS = 8,
    // Index of the largest level that may be used: 0 allows the whole chain, 2 skips the two
    // biggest levels.
    D3DSAMP_MAXMIPLEVEL = 9,
    D3DSAMP_MAXANISOTROPY = 10,
};
// Samplers the device keeps state for, and the states of each (0 unused).
inline constexpr uint32_t kSamplerCount = 16;
// One more than the highest index, so a table of this size is indexed directly by state number;
// the highest state named above is 10.
inline constexpr uint32_t kSamplerStateCount = 14;

enum D3DTEXTUREADDRESS : uint32_t
{
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};

// Render states by their published numbers; the device keeps any of them.
enum D3DRENDERSTATETYPE : uint32_t
{
    D3DRS_ZENABLE = 7,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // Fog start, end and density, like the two depth biases below, are floats passed by their
    // bits: 1.0 is 0x3F800000. An integer cast would pass 1, which reads back as a value close to
    // zero.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    D3DRS_BLENDFACTOR = 193,
    D3DRS_DEPTHBIAS = 195,
};
// Large enough to index by state number directly: the highest state named above is 195. The gaps
// between the numbers simply leave entries without a name.
inline constexpr DWORD kRenderStateCount = 256;

// The incoming value stands on the left and the stored or reference value on the right: LESS
// passes a pixel whose depth is smaller than the one in the buffer.
enum D3DCMPFUNC : uint32_t
{
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DBLEND : uint32_t
{
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BLENDFACTOR = 14,
    D3DBLEND_INVBLENDFACTOR = 15,
};

// Names the winding that is thrown away, not the one that is kept: CCW drops triangles whose
// vertices run counter-clockwise on screen.
enum D3DCULL : uint32_t
{
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

// LINEAR works from the fog start and end states, while EXP and EXP2 use the density state
// instead.
enum D3DFOGMODE : uint32_t
{
    D3DFOG_NONE = 0,
    D3DFOG_EXP = 1,
    D3DFOG_EXP2 = 2,
    D3DFOG_LINEAR = 3,
};

// Chooses where lighting takes a colour from: the material, or the first (diffuse) or second
// (specular) vertex colour. The vertex colours count only while D3DRS_COLORVERTEX is on.
enum D3DMATERIALCOLORSOURCE : uint32_t
{
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
};

// Channel bits for D3DRS_COLORWRITEENABLE, combined with or: 0xF writes all four, 0x7 leaves the
// target's alpha untouched.
inline constexpr DWORD D3DCOLORWRITEENABLE_RED = 0x1;
inline constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 0x2;
inline constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 0x4;
inline constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 0x8;

enum D3DTRANSFORMSTATETYPE : uint32_t
{
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    // The first of eight consecutive slots: texture stage n uses 16 + n, so stage 7 is 23.
    D3DTS_TEXTURE0 = 16,
    D3DTS_WORLD = 256,
};

enum D3DTEXTURESTAGESTATETYPE : uint32_t
{
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
};
// Sizes a table indexed by state number; the highest state named above is 27.
inline constexpr DWORD kTextureStageStateCount = 33;
inline constexpr DWORD kTextureStageCount = 8;

// DISABLE in a stage's colour operation also switches off the stages after it. MULTIPLYADD and
// LERP take a third input from the ARG0 states; LERP gives ARG0 * ARG1 + (1 - ARG0) * ARG2.
enum D3DTEXTUREOP : uint32_t
{
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_DOTPRODUCT3 = 24,
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};

// Texture argument sources and their modifier bits.
inline constexpr DWORD D3DTA_DIFFUSE = 0x0;
inline constexpr DWORD D3DTA_CURRENT = 0x1;
inline constexpr DWORD D3DTA_TEXTURE = 0x2;
inline constexpr DWORD D3DTA_TFACTOR = 0x3;
// Modifiers lie above the four source bits and are or-ed onto a source: D3DTA_TEXTURE with the
// complement is 0x12, one minus the texture value.
inline constexpr DWORD D3DTA_COMPLEMENT = 0x10;
inline constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

inline constexpr DWORD D3DTTFF_DISABLE = 0;
inline constexpr DWORD D3DTTFF_COUNT2 = 2;
inline constexpr DWORD D3DTTFF_COUNT3 = 3;
inline constexpr DWORD D3DTTFF_COUNT4 = 4;
// A flag added to a count, not a count itself: COUNT3 with PROJECTED is 259 and divides the first
// two coordinates by the third.
inline constexpr DWORD D3DTTFF_PROJECTED = 256;

// The generation mode fills the high word and leaves the low word for a coordinate set index, so
// the two are or-ed into a single D3DTSS_TEXCOORDINDEX value.
inline constexpr DWORD D3DTSS_TCI_PASSTHRU = 0x0;
inline constexpr DWORD D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
inline constexpr DWORD D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
inline constexpr DWORD D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;
inline constexpr DWORD D3DTSS_TCI_SPHEREMAP = 0x40000;

// Draw calls count primitives, not vertices. For n primitives a point list reads n vertices, a
// line list 2n, a line strip n + 1, a triangle list 3n and a triangle strip n + 2: ten strip
// triangles need 12.
enum D3DPRIMITIVETYPE : uint32_t
{
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
};

enum D3DLIGHTTYPE : uint32_t
{
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};

// Index formats share the D3DFORMAT type because index buffers are created with a format argument.
// The cast is well defined since the enum has a fixed underlying type.
inline constexpr D3DFORMAT D3DFMT_INDEX16 = static_cast<D3DFORMAT>(101);
inline constexpr D3DFORMAT D3DFMT_INDEX32 = static_cast<D3DFORMAT>(102);

inline constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
inline constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
inline constexpr DWORD D3DUSAGE_AUTOGENMIPMAP = 0x400;

// Without this flag the runtime may lower the calling thread's floating-point precision to single,
// which also affects the caller's own double arithmetic.
inline constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
inline constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
// Exactly one of the software, hardware and mixed flags must be given when a device is made;
// D3DCREATE_PUREDEVICE goes only with the hardware one.
inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

inline constexpr DWORD D3DPRESENT_INTERVAL_DEFAULT = 0x0;
inline constexpr DWORD D3DPRESENT_INTERVAL_ONE = 0x1;
inline constexpr DWORD D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;
inline constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;

inline constexpr DWORD D3DCLEAR_TARGET = 0x1;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
inline constexpr DWORD D3DCLEAR_STENCIL = 0x4;

inline constexpr DWORD D3DLOCK_READONLY = 0x10;
// A promise not to touch data that earlier draws may still be reading, so the lock need not wait.
// D3DLOCK_DISCARD instead gives up the old contents, and the caller must write again whatever it
// needs.
inline constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
inline constexpr DWORD D3DLOCK_DISCARD = 0x2000;

inline constexpr DWORD D3DCAPS2_CANAUTOGENMIPMAP = 0x40000000;

inline constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
inline constexpr DWORD D3DDEVCAPS_PUREDEVICE = 0x100000;

inline constexpr DWORD D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2000;
inline constexpr DWORD D3DPRASTERCAPS_ANISOTROPY = 0x20000;
inline constexpr DWORD D3DPRASTERCAPS_SCISSORTEST = 0x1000000;
inline constexpr DWORD D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS = 0x2000000;
inline constexpr DWORD D3DPRASTERCAPS_DEPTHBIAS = 0x4000000;

// Each blend capability is bit (value - 1) of its D3DBLEND factor: D3DBLEND_BLENDFACTOR is 14,
// hence 1 << 13 = 0x2000.
inline constexpr DWORD D3DPBLENDCAPS_SRCCOLOR = 0x4;
inline constexpr DWORD D3DPBLENDCAPS_DESTCOLOR = 0x100;
inline constexpr DWORD D3DPBLENDCAPS_BLENDFACTOR = 0x2000;

// A restriction rather than an ability: when set, texture sides must be powers of two. With
// NONPOW2CONDITIONAL set as well, other sizes work under limits such as clamped addressing and a
// single level.
inline constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2;
inline constexpr DWORD D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;
inline constexpr DWORD D3DPTEXTURECAPS_PROJECTED = 0x400;
inline constexpr DWORD D3DPTEXTURECAPS_CUBEMAP = 0x800;
inline constexpr DWORD D3DPTEXTURECAPS_VOLUMEMAP = 0x2000;
inline constexpr DWORD D3DPTEXTURECAPS_MIPMAP = 0x4000;
inline constexpr DWORD D3DPTEXTURECAPS_MIPVOLUMEMAP = 0x8000;
inline constexpr DWORD D3DPTEXTURECAPS_MIPCUBEMAP = 0x10000;

inline constexpr DWORD D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x4000000;

inline constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x4;
inline constexpr DWORD D3DPTADDRESSCAPS_BORDER = 0x8;

// Bit (value - 1) of the matching D3DTEXTUREOP: D3DTOP_LERP is 26, hence 1 << 25 = 0x2000000. A
// new entry must keep this relation.
inline constexpr DWORD D3DTEXOPCAPS_SELECTARG1 = 0x2;
inline constexpr DWORD D3DTEXOPCAPS_MODULATE = 0x8;
inline constexpr DWORD D3DTEXOPCAPS_MODULATE2X = 0x10;
inline constexpr DWORD D3DTEXOPCAPS_MODULATE4X = 0x20;
inline constexpr DWORD D3DTEXOPCAPS_ADD = 0x40;
inline constexpr DWORD D3DTEXOPCAPS_ADDSIGNED = 0x80;
inline constexpr DWORD D3DTEXOPCAPS_ADDSIGNED2X = 0x100;
inline constexpr DWORD D3DTEXOPCAPS_SUBTRACT = 0x200;
inline constexpr DWORD D3DTEXOPCAPS_DOTPRODUCT3 = 0x800000;
inline constexpr DWORD D3DTEXOPCAPS_MULTIPLYADD = 0x1000000;
inline constexpr DWORD D3DTEXOPCAPS_LERP = 0x2000000;

// The high word marks the stage, 0xFFFE for vertex and 0xFFFF for pixel shaders, so whole words
// compare properly only within one stage. Version 3.0 gives 0xFFFE0300; minor must stay below 256
// or it spills into major.
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor)
{
    return 0xFFFE0000u | (major << 8) | minor;
}
constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor)
{
    return 0xFFFF0000u | (major << 8) | minor;
}
// The version in a shader version word without its stage tag: 0x0300 for 3.0.
constexpr DWORD D3DSHADER_VERSION_NUMBER(DWORD version)
{
    return version & 0xFFFFu;
}

struct D3DDISPLAYMODE
{
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

// The runtime may write to this struct as well as read it: in windowed mode a zero back buffer
// size is replaced by the window's client size. AutoDepthStencilFormat matters only when
// EnableAutoDepthStencil is set, and the refresh rate must be 0 when windowed.
struct D3DPRESENT_PARAMETERS
{
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DDEVICE_CREATION_PARAMETERS
{
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    HWND hFocusWindow;
    DWORD BehaviorFlags;
};

inline constexpr UINT MAX_DEVICE_IDENTIFIER_STRING = 512;

struct D3DADAPTER_IDENTIFIER9
{
    char Driver[MAX_DEVICE_IDENTIFIER_STRING];
    char Description[MAX_DEVICE_IDENTIFIER_STRING];
    char DeviceName[32];
    // Four 16-bit parts: product and version in the high word, sub-version
    // and build in the low one.
    uint64_t DriverVersion;
    DWORD VendorId;
    DWORD DeviceId;
    DWORD SubSysId;
    DWORD Revision;
    DWORD WHQLLevel;
};

// The fields of the device caps the engine reads.
struct D3DCAPS9
{
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    // Holds D3DCAPS2_ bits. The runtime's own struct has many more fields, so this one must be
    // filled field by field, not by copying memory.
    DWORD Caps2;
    DWORD PresentationIntervals;
    DWORD DevCaps;
    DWORD RasterCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxAnisotropy;
    DWORD TextureOpCaps;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    // The largest index a draw may use; 0xFFFF or less takes 16-bit indices only.
    DWORD MaxVertexIndex;
    DWORD VertexShaderVersion;
    DWORD PixelShaderVersion;
    DWORD MaxPixelShader30InstructionSlots;
};

struct D3DSURFACE_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

struct D3DLOCKED_RECT
{
    // Bytes from one row to the next, which can exceed the bytes of the texels, so rows are
    // stepped by Pitch and not by width. For DXT formats it spans a row of blocks.
    int32_t Pitch;
    void* pBits;
};

struct D3DVOLUME_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Width;
    UINT Height;
    UINT Depth;
};

// The texel at x, y, z starts at pBits + z * SlicePitch + y * RowPitch + x * texel size, for
// uncompressed formats.
struct D3DLOCKED_BOX
{
    int32_t RowPitch;
    int32_t SlicePitch;
    void* pBits;
};

// Right, Bottom and Back are one past the last texel.
struct D3DBOX
{
    UINT Left;
    UINT Top;
    UINT Right;
    UINT Bottom;
    UINT Front;
    UINT Back;
};

// right and bottom are exclusive: {0, 0, 64, 32} covers 64 x 32 pixels.
struct RECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Row-major: m[row][column], vectors multiplied from the left.
struct D3DMATRIX
{
    // With row vectors the translation sits in the last row, m[3][0] to m[3][2]. A matrix built
    // for column vectors has to be transposed first.
    float m[4][4];
};

struct D3DVIEWPORT9
{
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    // Depth range that clip-space depth is mapped onto, normally 0 to 1.
    float MinZ;
    float MaxZ;
};

struct D3DCOLORVALUE
{
    float r;
    float g;
    float b;
    float a;
};

struct D3DVECTOR
{
    float x;
    float y;
    float z;
};

struct D3DMATERIAL9
{
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

// Type decides which fields count: a directional light ignores Position, Range and the
// attenuations, and only a spot light uses Falloff, Theta and Phi.
struct D3DLIGHT9
{
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    // The three factors form 1 / (A0 + A1 * d + A2 * d * d) at distance d. With 1, 0, 0 the light
    // does not fade; all three zero would divide by zero.
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    // Full angle of the inner cone in radians; Phi is the outer one and must not be smaller.
    float Theta;
    float Phi;
};

enum D3DDECLTYPE : uint8_t
{
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    // Four bytes in the vertex that reach the shader as four floats from 0 to 1, in red, green,
    // blue, alpha order.
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLUSAGE : uint8_t
{
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_COLOR = 10,
};

// Offset is in bytes from the start of the vertex: a FLOAT3 position at 0 takes 12 bytes, so a
// D3DCOLOR follows at 12 and a FLOAT2 at 16, giving a 24-byte stride. UsageIndex tells apart
// elements of the same usage, such as two texture coordinate sets.
struct D3DVERTEXELEMENT9
{
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;
    uint8_t Method;
    uint8_t Usage;
    uint8_t UsageIndex;
};
// The element that ends a declaration.
inline constexpr D3DVERTEXELEMENT9 D3DDECL_END = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

// A separate type from RECT despite the same four integers, so one cannot be passed for the other;
// x2 and y2 are exclusive as well.
struct D3DRECT
{
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};
} // namespace d3d9
