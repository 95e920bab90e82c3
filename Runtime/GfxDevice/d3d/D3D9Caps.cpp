/*
 * Translates what Direct3D 9 reports about the default adapter into the engine's GraphicsCaps.
 * InitializeD3DCaps fills the shared D3DCAPS9 copy, derives the flags and limits from it, and lets
 * ApplyD3DCapsWorkarounds correct them by vendor, driver version and video memory. Only then does
 * it clamp the dependent size limits and compute the shader level, so both follow the corrected
 * values. GetD3DCaps hands out the same shared copy, which holds zeros before initialization and
 * includes the correction made to it for one vendor.
 */
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9TextureFormats.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

using namespace d3d9;

namespace
{
D3DCAPS9 s_D3DCaps = {};

struct VendorName
{
    uint32_t id;
    const char* name;
};

constexpr VendorName kD3DVendorNames[] = {
    {0x3D3D, "3dLabs"},    {0x102B, "Matrox"},
    {0x5333, "S3"},        {0x1039, "SIS"},
    {0x18CA, "XGI"},       {0x8086, "Intel"},
    {0x1002, "ATI"},       {0x10DE, "NVIDIA"},
    {0x1023, "Trident"},   {0x104A, "Imagination Technologies"},
    {0x1106, "VIA/S3"},    {0x121A, "3dfx"},
    {0x1AB8, "Parallels"}, {0x15AD, "VMWare"},
};

constexpr uint32_t kVendorATI = 0x1002;
constexpr uint32_t kVendorSiS = 0x1039;
constexpr uint32_t kVendorNVIDIA = 0x10DE;
constexpr uint32_t kVendorS3 = 0x5333;
constexpr uint32_t kVendorIntel = 0x8086;

DWORD PixelShaderVersion(const D3DCAPS9& caps)
{
    return D3DSHADER_VERSION_NUMBER(caps.PixelShaderVersion);
}

bool HasHardwareTransform(const D3DCAPS9& caps)
{
    return (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
}

// Usage 0 asks whether the format can be sampled as a plain texture, D3DUSAGE_RENDERTARGET whether
// it can be rendered to. A failure code of whatever kind counts as unsupported.
bool SupportsTexture(IDirect3D9& d3d, D3DFORMAT adapterFormat, DWORD usage, D3DFORMAT format)
{
    return SUCCEEDED(
        d3d.CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat, usage, D3DRTYPE_TEXTURE, format));
}

// The upper half holds the first two parts of the version and the lower half the last two, the
// same layout FormatDriver prints.
DriverVersion ToDriverVersion(uint64_t version)
{
    DriverVersion driver;
    driver.high = static_cast<uint32_t>(version >> 32);
    driver.low = static_cast<uint32_t>(version);
    return driver;
}

// The version is four 16-bit fields, highest first: 0x0006000E000A23BC prints as 6.14.10.9148.
std::string FormatDriver(const D3DADAPTER_IDENTIFIER9& identifier)
{
    const uint64_t v = identifier.DriverVersion;
    return FormatString("%s %i.%i.%i.%i", identifier.Driver, static_cast<int>((v >> 48) & 0xFFFF),
                        static_cast<int>((v >> 32) & 0xFFFF), static_cast<int>((v >> 16) & 0xFFFF),
                        static_cast<int>(v & 0xFFFF));
}

// Index 0 is kRTFormatARGB32. The depth format at index 1 keeps the answer the device gave.
void DisableColorRenderTextures(GraphicsCaps& caps)
{
    caps.supportsRenderTextureFormat[0] = false;
    caps.hasRenderToTexture = false;
    caps.hasRenderToRectTexture = false;
}

// Each level needs what the lower ones need, so the first missing feature decides. Without cube
// maps or dot-product combining the level is 5 or 6, depending on multitexturing; an incomplete
// pipeline gives 7, for example with only three texture units even when pixel shader 2.0 is
// present. The flags come from caps rather than from the raw device values, so a workaround that
// clears hasFragmentPrograms holds the level at 10 or below.
int ComputeShaderLevel(const GraphicsCaps& caps, const D3DCAPS9& d3dCaps)
{
    if (!(caps.hasCubeMaps && (d3dCaps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) != 0))
        return caps.maxTexUnits > 1 ? 6 : 5;
    const bool fullPipeline = caps.hasVertexPrograms && caps.maxTexUnits > 3 && caps.has3DTextures &&
                              caps.hasProjectedTexcoords && caps.hasPixelShader1x;
    if (!fullPipeline)
        return 7;
    if (!caps.hasFragmentPrograms)
        return 10;
    return PixelShaderVersion(d3dCaps) < 0x0300 ? 20 : 30;
}
} // namespace

const D3DCAPS9& GetD3DCaps()
{
    return s_D3DCaps;
}

// An id missing from the table is put into the text in hexadecimal, so the answer is never empty.
std::string GetD3DVendorName(uint32_t vendorId)
{
    for (const VendorName& vendor : kD3DVendorNames)
    {
        if (vendor.id == vendorId)
            return vendor.name;
    }
    return FormatString("Unknown (ID=%x)", vendorId);
}

D3DFORMAT GetD3DTextureFormat(TextureFormat format)
{
    return static_cast<D3DFORMAT>(GetTextureFormatD3DFormat(format));
}

// adapterFormat is the display format that the texture and render target checks are made against,
// so the resulting flags hold for that format.
void InitializeD3DCaps(GraphicsCaps& caps, IDirect3D9& d3d, D3DFORMAT adapterFormat, int videoMemoryMB)
{
    D3DCAPS9& d3dCaps = s_D3DCaps;
    // Clears values left by an earlier call, including the vertex shader version a workaround may
    // have changed.
    d3dCaps = {};
    d3d.GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &d3dCaps);
    D3DADAPTER_IDENTIFIER9 identifier = {};
    d3d.GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier);
    // Forces an end on both fixed-size arrays, because they are read as C strings below.
    identifier.Description[sizeof(identifier.Description) - 1] = '\0';
    identifier.Driver[sizeof(identifier.Driver) - 1] = '\0';

    caps.rendererString = identifier.Description;
    caps.vendorString = GetD3DVendorName(identifier.VendorId);
    caps.driverString = FormatDriver(identifier);
    caps.versionString = caps.driverString;
    caps.fixedVersionString = "Direct3D 9.0c [" + caps.driverString + "]";
    caps.videoMemoryMB = static_cast<float>(videoMemoryMB);

    PrintToConsole("Direct3D:\n");
    PrintToConsole("    Version:  %s\n", caps.fixedVersionString.c_str());
    PrintToConsole("    Renderer: %s\n", caps.rendererString.c_str());
    PrintToConsole("    Vendor:   %s\n", caps.vendorString.c_str());
    PrintToConsole("    VRAM:     %i MB\n", videoMemoryMB);

    const bool hardwareTransform = HasHardwareTransform(d3dCaps);
    caps.swapVertexColorBytes = true;
    // Without hardware transform the device's own light limit is not consulted and 8 is used. The
    // minimum is taken before the cast, so a reported 0xFFFFFFFF becomes 8 and not -1.
    caps.maxLights = hardwareTransform ? static_cast<int>(std::min<DWORD>(d3dCaps.MaxActiveLights, 8)) : 8;

    // The smaller side, so that a square texture of this size fits both limits. The cube map and
    // render texture limits start from it and are clamped again after the workarounds.
    caps.maxTextureSize = static_cast<int>(std::min(d3dCaps.MaxTextureWidth, d3dCaps.MaxTextureHeight));
    caps.maxCubeMapSize = caps.maxTextureSize;
    caps.maxRenderTextureSize = caps.maxTextureSize;
    caps.depthBiasFactorOffset = -1.0f;
    caps.depthBiasUnitsOffset = -1.0f;

    caps.hasFragmentPrograms = PixelShaderVersion(d3dCaps) >= 0x0200;
    // Strictly above 1.0, so version 1.1 is the lowest that counts.
    caps.hasPixelShader1x = PixelShaderVersion(d3dCaps) > 0x0100;
    caps.hasVertexPrograms = true;

    caps.hasCubeMaps = (d3dCaps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) != 0;
    caps.has3DTextures = (d3dCaps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) != 0;
    caps.hasProjectedTexcoords = (d3dCaps.TextureCaps & D3DPTEXTURECAPS_PROJECTED) != 0;
    // A device without the POW2 flag takes other sizes freely; one with both flags takes them
    // under conditions, which is enough here.
    caps.hasRectTextures = (d3dCaps.TextureCaps & D3DPTEXTURECAPS_POW2) == 0 ||
                           (d3dCaps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
    caps.hasClampToEdge = (d3dCaps.TextureAddressCaps & D3DPTADDRESSCAPS_CLAMP) != 0;
    caps.hasBorderClamp = (d3dCaps.TextureAddressCaps & D3DPTADDRESSCAPS_BORDER) != 0;

    // Bounded before the cast so that a huge reported value cannot turn negative. A report of 0
    // still gives one unit, and 16 textures give 16 units but only 8 coordinate sets.
    const int textures = static_cast<int>(std::min<DWORD>(d3dCaps.MaxSimultaneousTextures, 1024));
    caps.hasMultiTexCoords = textures > 1;
    caps.maxTexUnits = textures < 2 ? 1 : textures;
    caps.maxTexImageUnits = caps.maxTexUnits;
    caps.maxTexCoords = textures < 2 ? 1 : std::min(textures, 8);

    caps.hasAnisoFilter = (d3dCaps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY) != 0;
    // A level of 1 means no anisotropic filtering.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? static_cast<int>(std::min<DWORD>(d3dCaps.MaxAnisotropy, 1024)) : 1;
    caps.hasMipLevelBias = (d3dCaps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) != 0;

    for (int format = 0; format < kTextureFormatCountForCaps; ++format)
    {
        // Formats without a Direct3D counterpart count as unsupported without asking the device.
        const D3DFORMAT d3dFormat = GetD3DTextureFormat(static_cast<TextureFormat>(format));
        caps.textureFormatSupported[format] =
            d3dFormat != D3DFMT_UNKNOWN && SupportsTexture(d3d, adapterFormat, 0, d3dFormat);
    }
    // Alpha is kept as long as possible: first with 8 bits per channel, then with 4, and last a
    // format that has none.
    caps.fallbackTextureFormat = caps.textureFormatSupported[kTexFormatARGB32]     ? kTexFormatARGB32
                                 : caps.textureFormatSupported[kTexFormatARGB4444] ? kTexFormatARGB4444
                                                                                   : kTexFormatRGB565;
    caps.hasS3TC = SupportsTexture(d3d, adapterFormat, 0, D3DFMT_DXT1) &&
                   SupportsTexture(d3d, adapterFormat, 0, D3DFMT_DXT3) &&
                   SupportsTexture(d3d, adapterFormat, 0, D3DFMT_DXT5);
    caps.hasA8Textures = SupportsTexture(d3d, adapterFormat, 0, D3DFMT_A8);
    caps.hasL8Textures = SupportsTexture(d3d, adapterFormat, 0, D3DFMT_L8);
    caps.hasA8L8Textures = SupportsTexture(d3d, adapterFormat, 0, D3DFMT_A8L8);
    caps.hasL16Textures = SupportsTexture(d3d, adapterFormat, 0, D3DFMT_L16);

    // Squaring needs the source colour as a source factor and the destination colour as a
    // destination factor.
    caps.hasBlendSquare =
        (d3dCaps.SrcBlendCaps & D3DPBLENDCAPS_SRCCOLOR) != 0 && (d3dCaps.DestBlendCaps & D3DPBLENDCAPS_DESTCOLOR) != 0;
    caps.hasBlendConstantColor = (d3dCaps.SrcBlendCaps & D3DPBLENDCAPS_BLENDFACTOR) != 0 &&
                                 (d3dCaps.DestBlendCaps & D3DPBLENDCAPS_BLENDFACTOR) != 0;
    // One blend factor serves the constant's colour and its alpha.
    caps.hasMixedBlendConstants = false;
    caps.hasAutoMipMapGeneration = (d3dCaps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) != 0;

    caps.hasRenderToTexture = SupportsTexture(d3d, adapterFormat, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8);
    caps.supportsRenderTextureFormat[0] = caps.hasRenderToTexture;
    // Index 1 is the depth format, which is rendered into a 32-bit float colour target here, so
    // its support is asked separately from index 0.
    caps.supportsRenderTextureFormat[1] = SupportsTexture(d3d, adapterFormat, D3DUSAGE_RENDERTARGET, D3DFMT_R32F);
    caps.hasRenderToRectTexture = caps.hasRenderToTexture && caps.hasRectTextures;
    caps.hasRenderToCubeMap = caps.hasRenderToTexture && caps.hasCubeMaps;
    caps.useDF16DepthTextures = false;

    caps.hasMultisample = true;
    caps.hasAdvancedFragmentPipeline = caps.hasFragmentPrograms || caps.maxTexUnits > 2;

    // Must follow the queries above, whose answers it reads and overrides, and precede the clamps
    // and the shader level below.
    ApplyD3DCapsWorkarounds(caps, d3dCaps, identifier.VendorId, ToDriverVersion(identifier.DriverVersion));

    // A workaround may lower only maxTextureSize. With a hardware limit of 2048 on a 16 MB card
    // without fragment programs, that drops to 1024, and these lines bring the other two down with
    // it.
    caps.maxRenderTextureSize = std::min(caps.maxRenderTextureSize, caps.maxTextureSize);
    caps.maxCubeMapSize = std::min(caps.maxCubeMapSize, caps.maxTextureSize);
    caps.shaderLevel = ComputeShaderLevel(caps, d3dCaps);
}

// Expects caps already filled from the device, since the cases read its shader flags, texture size
// and video memory. d3dCaps is writable because the NVIDIA case changes it.
void ApplyD3DCapsWorkarounds(GraphicsCaps& caps, D3DCAPS9& d3dCaps, uint32_t vendorId, const DriverVersion& driver)
{
    // These defaults are set first, so a vendor case states only its differences; a vendor without
    // a case keeps them all.
    caps.rgbaEncodeBias = -0.0019607844f;
    caps.projectedTexcoordsCount3 = false;
    caps.projectedTexgenNeedsSoftwareVP = false;
    caps.buggyRenderToCubeMap = false;
    caps.buggyFullscreenAA = false;
    caps.fullscreenToggleUnsafe = false;
    caps.disableFullscreen = false;
    caps.openGLBroken = false;

    const bool hardwareTransform = HasHardwareTransform(d3dCaps);
    const DWORD textures = d3dCaps.MaxSimultaneousTextures;
    switch (vendorId)
    {
    case kVendorATI:
        if (PixelShaderVersion(d3dCaps) >= 0x0300)
            caps.rgbaEncodeBias = d3dCaps.MaxPixelShader30InstructionSlots > 32767 ? -0.0019215686f : -0.0025882353f;
        else
            caps.rgbaEncodeBias = -0.0023921570f;
        if (textures <= 3 && hardwareTransform)
            caps.projectedTexcoordsCount3 = true;
        break;
    case kVendorSiS:
        // Clearing the flag reaches further than shaders: the card then falls under the 8 MB
        // minimum and the low-memory limits at the end of this function.
        if (caps.hasFragmentPrograms)
        {
            PrintToConsole("D3D: disabling ps2.0 due to SiS bugs\n");
            caps.hasFragmentPrograms = false;
        }
        break;
    case kVendorNVIDIA:
        caps.rgbaEncodeBias = -0.0018823529f;
        // A vertex shader version without pixel shaders is not one the
        // hardware runs: the device then asks for mixed processing.
        if (!caps.hasPixelShader1x)
            d3dCaps.VertexShaderVersion = 0;
        if (textures == 2 && hardwareTransform)
            caps.projectedTexgenNeedsSoftwareVP = true;
        // Cube map rendering is flagged for the whole group, fullscreen antialiasing only for
        // drivers older than 6.14.10.9148.
        if (PixelShaderVersion(d3dCaps) < 0x0300)
        {
            PrintToConsole("D3D: disabling render to cubemap on pre-GeForce6\n");
            caps.buggyRenderToCubeMap = true;
            if (!driver.IsAtLeast(DriverVersion::Set(6, 14, 10, 9148)))
            {
                PrintToConsole("D3D: disabling fullscreen AA (buggy pre-GeForce6 driver)\n");
                caps.buggyFullscreenAA = true;
            }
        }
        break;
    case kVendorS3:
        if (textures <= 2)
        {
            PrintToConsole("D3D: disable render textures on old S3 card\n");
            DisableColorRenderTextures(caps);
        }
        break;
    case kVendorIntel:
        // The check keeps a smaller hardware limit from being raised. This assignment must stay
        // ahead of the 512 limit below, or it would lift the render texture size back to 1024.
        if (!caps.hasFragmentPrograms && caps.maxTextureSize > 1024)
        {
            PrintToConsole("D3D: forcing max. texture size of 1024 on old Intel cards\n");
            caps.maxTextureSize = 1024;
            caps.maxRenderTextureSize = 1024;
        }
        if (!driver.IsAtLeast(DriverVersion::Set(6, 14, 10, 3751)))
        {
            PrintToConsole("D3D: forcing max. render texture size of 512 on buggy Intel driver\n");
            caps.maxRenderTextureSize = std::min(caps.maxRenderTextureSize, 512);
        }
        break;
    default:
        break;
    }

    // The reported amount is raised before the tiers below read it: 4 MB becomes 8 without
    // fragment programs and lands in the lowest tier, but 32 with them, where no tier applies.
    const float minimumMB = caps.hasFragmentPrograms ? 32.0f : 8.0f;
    if (caps.videoMemoryMB < minimumMB)
    {
        PrintToConsole(caps.hasFragmentPrograms ? "D3D: VRAM amount suspiciously low (less than 32MB for PS2.0 card)\n"
                                                : "D3D: VRAM amount suspiciously low (less than 8MB)\n");
        caps.videoMemoryMB = minimumMB;
    }

    // The bounds are inclusive: 16 MB takes the first branch, 24 and 32 MB the second, and 64 MB
    // neither.
    if (!caps.hasFragmentPrograms)
    {
        if (caps.videoMemoryMB <= 16.0f)
        {
            PrintToConsole("D3D: forcing max. texture size of 1024, turning off render textures (16MB card)\n");
            // Limits only: a smaller hardware limit stays.
            caps.maxTextureSize = std::min(caps.maxTextureSize, 1024);
            DisableColorRenderTextures(caps);
            caps.hasMultisample = false;
        }
        else if (caps.videoMemoryMB <= 32.0f)
        {
            PrintToConsole("D3D: forcing max. texture size of 1024 and RT size of 512 (32MB card)\n");
            caps.maxRenderTextureSize = std::min(caps.maxRenderTextureSize, 512);
            caps.maxTextureSize = std::min(caps.maxTextureSize, 1024);
        }
    }
}
