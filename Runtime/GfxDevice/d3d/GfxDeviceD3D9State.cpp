// Render states, lights, fog, material, colour, viewport, scissor and the
// state reset of the Direct3D back end. Each setter compares with what it
// last sent and reaches the device only for a change.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Math/MathUtility.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

using namespace d3d9;

namespace
{
// Engine blend factors up to the one-minus-constant-alpha factor; the two
// engine factors after them resolve to what SetEngineBlendFactors gave.
constexpr DWORD kBlendTable[kBlendEngineSource] = {
    D3DBLEND_ZERO,           D3DBLEND_ONE,         D3DBLEND_DESTCOLOR,     D3DBLEND_SRCCOLOR,
    D3DBLEND_INVDESTCOLOR,   D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCCOLOR,   D3DBLEND_DESTALPHA,
    D3DBLEND_INVDESTALPHA,   D3DBLEND_SRCALPHASAT, D3DBLEND_INVSRCALPHA,   D3DBLEND_BLENDFACTOR,
    D3DBLEND_INVBLENDFACTOR, D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR};

// The question is asked of the engine factor, since kBlendTable gives the colour and alpha kinds
// the same device value and the difference is lost after the lookup.
bool WeighsByConstantColor(BlendFactor factor)
{
    return factor == kBlendConstantColor || factor == kBlendOneMinusConstantColor;
}

bool WeighsByConstantAlpha(BlendFactor factor)
{
    return factor == kBlendConstantAlpha || factor == kBlendOneMinusConstantAlpha;
}

// The colour of the cache that stands for "not yet set".
constexpr ColorRGBA kStateNotSet = {-1.0f, -1.0f, -1.0f, -1.0f};

// Indexed by FogMode. EnableFog rejects modes outside the table before reading it.
constexpr DWORD kFogTable[kFogModeCount] = {D3DFOG_NONE, D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};

// SetRenderState takes a DWORD even for float states and expects the raw bits: 1.0f has to travel
// as 0x3F800000, where a plain conversion would send 1.
DWORD FloatBits(float value)
{
    return std::bit_cast<DWORD>(value);
}

D3DCOLORVALUE ToColorValue(const ColorRGBA& color)
{
    return {color.r, color.g, color.b, color.a};
}

// Must be tested before a light number is used as an index into lightEnabled or the built-in light
// arrays.
bool IsValidLight(int light)
{
    return light >= 0 && light < kMaxSupportedVertexLights;
}
} // namespace

// Direct3D wants alpha in the top byte, then red, green and blue. Opaque red, {1, 0, 0, 1},
// becomes 0xFFFF0000.
D3DCOLOR GfxDeviceD3D9::PackColorD3D(const ColorRGBA& color)
{
    return (D3DCOLOR{NormalizedFloatToByte(color.a)} << 24) | (D3DCOLOR{NormalizedFloatToByte(color.r)} << 16) |
           (D3DCOLOR{NormalizedFloatToByte(color.g)} << 8) | D3DCOLOR{NormalizedFloatToByte(color.b)};
}

// With no device the value is dropped, although the setters have by then noted it in m_State.
// ResetD3DStateCache is what makes such values count as unsent again.
void GfxDeviceD3D9::SetRenderStateD3D(D3DRENDERSTATETYPE state, DWORD value)
{
    if (IDirect3DDevice9* device = GetD3DDevice())
        device->SetRenderState(state, value);
}

// The unit must be below 32 to have a bit in the mask. The cache is left alone without a device,
// so it records only what was really sent.
void GfxDeviceD3D9::SendTexCoordIndexD3D(int unit, DWORD index)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    m_TexCoordIndex[unit] = index;
    const uint32_t bit = 1u << unit;
    // The bit says that a unit reads its own coordinate set. Unit 2 with index 2 sets bit value 4;
    // unit 2 with index 0, or with a generation flag in the high bits, clears it.
    m_OwnTexCoordUnits = index == static_cast<DWORD>(unit) ? m_OwnTexCoordUnits | bit : m_OwnTexCoordUnits & ~bit;
    device->SetTextureStageState(static_cast<DWORD>(unit), D3DTSS_TEXCOORDINDEX, index);
}

void GfxDeviceD3D9::SendVertexDeclarationD3D(IDirect3DVertexDeclaration9* declaration)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    m_CurrentDeclaration = declaration;
    // Kept apart from the pointer because a cache reset clears only this flag. While it is false,
    // m_CurrentDeclaration may name something the device no longer has set.
    m_CurrentDeclarationKnown = true;
    device->SetVertexDeclaration(declaration);
}

// Works in two halves. The first marks the cached values as unknown, so that the setters send
// again, and runs even without a device. The second puts shaders, matrices and vertex processing
// into a known start state and needs a device that is not lost.
void GfxDeviceD3D9::ResetD3DStateCache()
{
    StateCache& s = m_State;
    // For the integer states -1 means unknown. On and off are cached as 1 and 0, so either request
    // differs from -1 and is sent.
    s.depthFunc = s.depthWrite = s.alphaFunc = s.cullValue = s.cullAsked = -1;
    s.blendSource = s.blendDestination = s.blendEnabled = s.colorMask = -1;
    s.normalize = s.lighting = s.specular = s.colorMaterial = s.fogMode = s.scissorEnabled = -1;
    s.alphaRef = s.biasFactor = s.biasUnits = s.fogDensity = -1.0f;
    s.fogStart = s.fogEnd = -1000.0f;
    s.fogColor = s.ambient = s.blendConstant = kStateNotSet;
    s.blendFactor = -1;
    m_BlendByConstantAlpha = false;
    std::fill(std::begin(s.lightEnabled), std::end(s.lightEnabled), -1);
    std::fill(std::begin(m_TexGen), std::end(m_TexGen), static_cast<TexGenMode>(-1));
    m_ObjectTexGenUnits = 0;
    m_GeneratingUnits = 0;
    // All bits set equals no unit number, which agrees with the empty m_OwnTexCoordUnits mask
    // below.
    std::fill(std::begin(m_TexCoordIndex), std::end(m_TexCoordIndex), ~DWORD{0});
    m_OwnTexCoordUnits = 0;
    std::fill(std::begin(m_TextureUnits), std::end(m_TextureUnits), TextureUnitD3D{});
    m_CurrentDeclarationKnown = false;
    m_ViewProjectionDirty = true;

    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr || IsD3DDeviceLost())
        return;
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    m_CurrentVertexShader = 0;
    m_CurrentPixelShader = 0;
    m_CurrentFixedFunctionShader = 0;
    // cullAsked was just set to -1, so this call only rebuilds m_CullTable and sends no cull mode.
    // SetCullMode relies on the table being filled.
    D3DFrontFaceTable();
    m_LightMatrix.SetIdentity();
    m_WorldMatrix.SetIdentity();
    m_ViewMatrix.SetIdentity();
    // The view starts as a flip of z, not as identity: a point at z = -5 in front of a camera
    // looking down negative z ends up at z = 5, as Direct3D's forward axis expects.
    m_ViewMatrix.Scale({1.0f, 1.0f, -1.0f});
    m_D3DProjection.SetIdentity();
    SetTransformD3D(D3DTS_WORLD, m_WorldMatrix);
    SetTransformD3D(D3DTS_VIEW, m_ViewMatrix);
    SetTransformD3D(D3DTS_PROJECTION, m_D3DProjection);
    // The switch between software and hardware vertex processing is valid only on a device created
    // for mixed processing.
    if (IsD3DMixedVertexProcessing())
        device->SetSoftwareVertexProcessing(0);
    m_SoftwareVertexProcessing = false;
    device->SetRenderState(D3DRS_LOCALVIEWER, 1);
}

// ResetD3DStateCache does not cover the constant, light and texture environment caches, so they
// are cleared here too. Were the constants left out, Update could find an equal old value and the
// device would keep whatever it now holds.
void GfxDeviceD3D9::InvalidateState()
{
    m_WorldStack.Reset();
    m_ProjectionStack.Reset();
    ResetD3DStateCache();
    m_ImmediateCount = 0;
    m_ImmediateCurrent = {};
    m_ImmediateColor = {0.0f, 0.0f, 0.0f, 0.0f};
    m_TexEnvUnitCache.ClearAll();
    m_LightCache.ClearAll();
    m_VertexConstants.InvalidateAll();
    m_PixelConstants.InvalidateAll();
    TouchPassState();
    TouchLightState();
}

void GfxDeviceD3D9::Clear(bool clearColor, bool clearDepth, const ColorRGBA& color, float depth)
{
    IDirect3DDevice9* device = GetD3DDevice();
    DWORD flags = clearColor ? D3DCLEAR_TARGET : 0;
    // Direct3D fails the whole call, colour included, if a depth clear is asked for with no depth
    // buffer bound, so the flag is dropped in that case. Stencil is not part of this clear.
    if (clearDepth && HasD3DDepthBuffer())
        flags |= D3DCLEAR_ZBUFFER;
    // The runtime refuses a clear of nothing.
    if (device == nullptr || flags == 0)
        return;
    device->Clear(0, nullptr, flags, PackColorD3D(color), depth, 0);
}

// Out-of-range arguments leave both states as they were. Other than kFuncDisabled, comparison
// values go to the device unchanged, so CompareFunction has to keep the numbering of D3DCMPFUNC.
void GfxDeviceD3D9::SetDepthState(CompareFunction test, DepthWriteMode write)
{
    TouchPassState();
    if (test < kFuncDisabled || test >= kFuncCount || write < kDepthWriteOff || write >= kDepthWriteCount)
        return;
    // A disabled test becomes "always pass" instead of switching the depth unit off, because
    // Direct3D writes no depth when that unit is off.
    const int function = test == kFuncDisabled ? static_cast<int>(D3DCMP_ALWAYS) : static_cast<int>(test);
    if (m_State.depthFunc != function)
    {
        m_State.depthFunc = function;
        SetRenderStateD3D(D3DRS_ZFUNC, static_cast<DWORD>(function));
    }
    // kDepthWriteEngine is resolved at the time of the call. The other two modes are used directly
    // as the 0 or 1 the device takes.
    const int enabled = write == kDepthWriteEngine ? (m_EngineDepthWrite ? 1 : 0) : write;
    if (m_State.depthWrite != enabled)
    {
        m_State.depthWrite = enabled;
        SetRenderStateD3D(D3DRS_ZWRITEENABLE, static_cast<DWORD>(enabled));
    }
}

// Sends nothing itself. The new value reaches the device with the next SetDepthState that asks for
// kDepthWriteEngine.
void GfxDeviceD3D9::SetEngineDepthWrite(bool enable)
{
    if (m_EngineDepthWrite == enable)
        return;
    m_EngineDepthWrite = enable;
    TouchPassState();
}

// alphaFunc holds both the on/off state and the comparison. Disabling therefore forgets the
// comparison, which is sent again on the next enable, while the reference stays cached and is
// resent only if it differs.
void GfxDeviceD3D9::SetAlphaTest(CompareFunction function, float reference, bool)
{
    TouchPassState();
    if (function < kFuncDisabled || function >= kFuncCount)
        return;
    if (function == kFuncDisabled)
    {
        if (m_State.alphaFunc != kFuncDisabled)
            SetRenderStateD3D(D3DRS_ALPHATESTENABLE, 0);
        m_State.alphaFunc = kFuncDisabled;
        return;
    }
    // True for both "disabled" and the unknown -1, the two cases in which the device may have the
    // test switched off.
    if (m_State.alphaFunc <= kFuncDisabled)
        SetRenderStateD3D(D3DRS_ALPHATESTENABLE, 1);
    if (m_State.alphaFunc != function)
    {
        m_State.alphaFunc = function;
        SetRenderStateD3D(D3DRS_ALPHAFUNC, static_cast<DWORD>(function));
    }
    if (m_State.alphaRef != reference)
    {
        m_State.alphaRef = reference;
        // Truncated, as the reference the fixed-function test compares with.
        const float scaled = std::clamp(reference, 0.0f, 1.0f) * 255.0f;
        // A reference of 0.5 scales to 127.5 and is sent as 127; anything above 1 is sent as 255.
        SetRenderStateD3D(D3DRS_ALPHAREF, static_cast<DWORD>(scaled));
    }
}

// Accepts only concrete factors. An engine factor stored here would still be unresolved after the
// single lookup in SetBlendFactors. Nothing is sent until that method next runs.
void GfxDeviceD3D9::SetEngineBlendFactors(BlendFactor source, BlendFactor destination)
{
    if (source < kBlendZero || source >= kBlendEngineSource || destination < kBlendZero ||
        destination >= kBlendEngineSource)
        return;
    if (m_EngineBlendSource == source && m_EngineBlendDestination == destination)
        return;
    m_EngineBlendSource = source;
    m_EngineBlendDestination = destination;
    TouchPassState();
}

// Engine factors are resolved first, then checked, then translated. A pair with a factor out of
// range leaves the blend state untouched.
void GfxDeviceD3D9::SetBlendFactors(BlendFactor source, BlendFactor destination)
{
    TouchPassState();
    const auto resolve = [this](BlendFactor factor)
    {
        return factor == kBlendEngineSource        ? m_EngineBlendSource
               : factor == kBlendEngineDestination ? m_EngineBlendDestination
                                                   : factor;
    };
    source = resolve(source);
    destination = resolve(destination);
    // The check follows the resolving because both values index kBlendTable, which has no entries
    // for the two engine factors.
    if (source < kBlendZero || source >= kBlendEngineSource || destination < kBlendZero ||
        destination >= kBlendEngineSource)
        return;
    const int d3dSource = static_cast<int>(kBlendTable[source]);
    const int d3dDestination = static_cast<int>(kBlendTable[destination]);
    // One times the source plus zero times the destination is just the source, so blending is
    // switched off. The cached factors stay, since the device still holds them, and a later
    // blended pass sends only those that differ.
    if (d3dSource == D3DBLEND_ONE && d3dDestination == D3DBLEND_ZERO)
    {
        if (m_State.blendEnabled != 0)
        {
            m_State.blendEnabled = 0;
            SetRenderStateD3D(D3DRS_ALPHABLENDENABLE, 0);
        }
        return;
    }
    if (m_State.blendSource != d3dSource)
    {
        m_State.blendSource = d3dSource;
        SetRenderStateD3D(D3DRS_SRCBLEND, static_cast<DWORD>(d3dSource));
    }
    if (m_State.blendDestination != d3dDestination)
    {
        m_State.blendDestination = d3dDestination;
        SetRenderStateD3D(D3DRS_DESTBLEND, static_cast<DWORD>(d3dDestination));
    }
    if (m_State.blendEnabled != 1)
    {
        m_State.blendEnabled = 1;
        SetRenderStateD3D(D3DRS_ALPHABLENDENABLE, 1);
    }
    // The device weighs by one constant for both kinds of constant factor:
    // factors that read only the constant's alpha get it in every channel.
    // A pass mixing both kinds is unsupported here (hasMixedBlendConstants);
    // should one arrive, the colour wins.
    const bool byAlpha = (WeighsByConstantAlpha(source) || WeighsByConstantAlpha(destination)) &&
                         !WeighsByConstantColor(source) && !WeighsByConstantColor(destination);
    // Switching between the two kinds changes what the device must hold even if the constant
    // itself did not. With the constant {0.2, 0.4, 0.6, 0.5}, alpha factors need 0.5 in all four
    // channels and colour factors need the four values as they are.
    if (m_BlendByConstantAlpha != byAlpha)
    {
        m_BlendByConstantAlpha = byAlpha;
        SendBlendFactorD3D();
    }
}

// The cache holds the engine's mask, which is translated bit by bit so its bit order need not
// match Direct3D's. A mask of 0 stops colour writes altogether, which suits depth-only passes.
void GfxDeviceD3D9::SetColorMask(int mask)
{
    TouchPassState();
    if (m_State.colorMask == mask)
        return;
    m_State.colorMask = mask;
    DWORD enabled = 0;
    enabled |= (mask & kColorWriteR) != 0 ? D3DCOLORWRITEENABLE_RED : 0;
    enabled |= (mask & kColorWriteG) != 0 ? D3DCOLORWRITEENABLE_GREEN : 0;
    enabled |= (mask & kColorWriteB) != 0 ? D3DCOLORWRITEENABLE_BLUE : 0;
    enabled |= (mask & kColorWriteA) != 0 ? D3DCOLORWRITEENABLE_ALPHA : 0;
    SetRenderStateD3D(D3DRS_COLORWRITEENABLE, enabled);
}

void GfxDeviceD3D9::SetDepthBias(float factor, float units)
{
    TouchPassState();
    // The engine's own bias is added on each call and the sums are what is cached. A change of the
    // engine bias therefore takes effect at the next SetDepthBias, even if its arguments repeat.
    const float factorSum = factor + m_EngineDepthBiasFactor;
    const float unitsSum = units + m_EngineDepthBiasUnits;
    if (m_State.biasFactor == factorSum && m_State.biasUnits == unitsSum)
        return;
    m_State.biasFactor = factorSum;
    m_State.biasUnits = unitsSum;
    const DWORD rasterCaps = GetD3DCaps().RasterCaps;
    // The device's bias is a fraction of the depth range; these scales
    // match the offsets the other back end applies for the same values.
    if ((rasterCaps & D3DPRASTERCAPS_DEPTHBIAS) != 0)
        SetRenderStateD3D(D3DRS_DEPTHBIAS, FloatBits(unitsSum * 1.44e-6f));
    // Each bias is sent only if the card supports it. A factor sum of 2 becomes a slope scale of
    // 1.0, and a units sum of 1 becomes a depth bias of 0.00000144, both passed as float bits.
    if ((rasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS) != 0)
        SetRenderStateD3D(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(factorSum * 0.5f));
}

// Direct3D is told which winding to remove, not which side, so the table translates sides into
// windings. It must be rebuilt whenever one of the three flags that decide the front winding
// changes.
void GfxDeviceD3D9::D3DFrontFaceTable()
{
    const bool counterClockwiseFront =
        IsFrontFaceCounterClockwise(m_InvertProjection, m_OddNegativeScale, m_UserBackface);
    m_CullTable[kCullOff] = D3DCULL_NONE;
    m_CullTable[kCullFront] = counterClockwiseFront ? D3DCULL_CCW : D3DCULL_CW;
    m_CullTable[kCullBack] = counterClockwiseFront ? D3DCULL_CW : D3DCULL_CCW;
    // No mode has been asked for since the last cache reset, so there is nothing to correct on the
    // device.
    if (m_State.cullAsked < 0)
        return;
    // The mode asked for stays but its winding may have turned. With kCullBack in force, a front
    // that changes from counter-clockwise to clockwise moves the device from D3DCULL_CW to
    // D3DCULL_CCW without a new SetCullMode call.
    const int value = static_cast<int>(m_CullTable[m_State.cullAsked]);
    if (m_State.cullValue != value)
    {
        m_State.cullValue = value;
        SetRenderStateD3D(D3DRS_CULLMODE, static_cast<DWORD>(value));
    }
}

void GfxDeviceD3D9::SetCullMode(CullMode mode)
{
    TouchPassState();
    if (mode < kCullOff || mode > kCullBack)
        return;
    // The mode is kept beside the device value so that D3DFrontFaceTable can translate it again
    // after a flip.
    m_State.cullAsked = mode;
    const int value = static_cast<int>(m_CullTable[mode]);
    if (m_State.cullValue != value)
    {
        m_State.cullValue = value;
        SetRenderStateD3D(D3DRS_CULLMODE, static_cast<DWORD>(value));
    }
}

void GfxDeviceD3D9::SetUserBackfaceMode(bool enable)
{
    TouchPassState();
    if (m_UserBackface == enable)
        return;
    m_UserBackface = enable;
    D3DFrontFaceTable();
}

// A scale that mirrors an odd number of axes reverses the winding of triangles on screen, so the
// cull table has to follow it.
void GfxDeviceD3D9::SetOddNegativeScale(bool enable)
{
    TouchPassState();
    if (m_OddNegativeScale == enable)
        return;
    m_OddNegativeScale = enable;
    D3DFrontFaceTable();
}

void GfxDeviceD3D9::SetNormalizationMode(NormalizationMode mode)
{
    // The device state has only on and off, so any mode but kNormalizationNone gets full
    // normalising of the normals.
    const int normalize = mode != kNormalizationNone ? 1 : 0;
    if (m_State.normalize == normalize)
        return;
    m_State.normalize = normalize;
    SetRenderStateD3D(D3DRS_NORMALIZENORMALS, static_cast<DWORD>(normalize));
}

// Lighting and separate specular are cached one by one, so changing one does not resend the other.
void GfxDeviceD3D9::SetLighting(bool lighting, bool separateSpecular)
{
    TouchPassState();
    if (m_State.lighting != (lighting ? 1 : 0))
    {
        m_State.lighting = lighting ? 1 : 0;
        SetRenderStateD3D(D3DRS_LIGHTING, lighting ? 1 : 0);
    }
    if (m_State.specular != (separateSpecular ? 1 : 0))
    {
        m_State.specular = separateSpecular ? 1 : 0;
        SetRenderStateD3D(D3DRS_SPECULARENABLE, separateSpecular ? 1 : 0);
    }
}

// Chooses which material colour is replaced by the vertex colour. An invalid or repeated mode
// sends nothing.
void GfxDeviceD3D9::SetColorMaterial(ColorMaterialMode mode)
{
    TouchPassState();
    if (mode < kColorMaterialOff || mode >= kColorMaterialCount || m_State.colorMaterial == mode)
        return;
    m_State.colorMaterial = mode;
    if (mode == kColorMaterialOff)
    {
        // With vertex colours off the device takes its colours from the material whatever the
        // sources say, so the sources need no reset here.
        SetRenderStateD3D(D3DRS_COLORVERTEX, 0);
        return;
    }
    const auto source = [](bool named) { return named ? D3DMCS_COLOR1 : D3DMCS_MATERIAL; };
    const bool both = mode == kColorMaterialAmbientAndDiffuse;
    // The four sources are sent together because the earlier mode may have left another one on the
    // vertex colour. Going from emission to diffuse must also put emission back to the material.
    SetRenderStateD3D(D3DRS_AMBIENTMATERIALSOURCE, source(both || mode == kColorMaterialAmbient));
    SetRenderStateD3D(D3DRS_DIFFUSEMATERIALSOURCE, source(both || mode == kColorMaterialDiffuse));
    SetRenderStateD3D(D3DRS_SPECULARMATERIALSOURCE, source(mode == kColorMaterialSpecular));
    SetRenderStateD3D(D3DRS_EMISSIVEMATERIALSOURCE, source(mode == kColorMaterialEmission));
    SetRenderStateD3D(D3DRS_COLORVERTEX, 1);
}

// The material is not cached, so each call with a device sends it.
void GfxDeviceD3D9::SetMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                                const ColorRGBA& emissive, float shininess)
{
    TouchPassState();
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    D3DMATERIAL9 material;
    material.Diffuse = ToColorValue(diffuse);
    material.Ambient = ToColorValue(ambient);
    material.Specular = ToColorValue(specular);
    material.Emissive = ToColorValue(emissive);
    // Shininess runs from 0 to 1 and the device's exponent from 0 to 128, so 0.5 gives 64. Values
    // outside the range are clamped first.
    material.Power = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
    device->SetMaterial(&material);
}

// The colour goes to two places: the texture factor, which fixed-function texture stages can read,
// and a pixel shader constant.
void GfxDeviceD3D9::SetColor(const float color[4])
{
    TouchPassState();
    SetRenderStateD3D(D3DRS_TEXTUREFACTOR, PackColorD3D({color[0], color[1], color[2], color[3]}));
    // The generated pixel shaders read the primary colour from register 4
    // when the vertices bring none.
    IDirect3DDevice9* device = GetD3DDevice();
    // Update stands last on purpose, as it also records the value. Run without a device or with
    // the other conditions unmet, it would note a colour that was not sent and suppress a later
    // send.
    if (device != nullptr && GetGraphicsCaps().hasPixelShader1x && !IsShaderActive(2) &&
        m_PixelConstants.Update(4, color))
        device->SetPixelShaderConstantF(4, color, 1);
}

// Takes the bytes in the order red, green, blue, alpha. The texture factor is packed from them
// directly with no float rounding, while the shader constant needs fractions: a byte of 51 becomes
// 0.2.
void GfxDeviceD3D9::SetColorBytes(const uint8_t color[4])
{
    TouchPassState();
    SetRenderStateD3D(D3DRS_TEXTUREFACTOR, (D3DCOLOR{color[3]} << 24) | (D3DCOLOR{color[0]} << 16) |
                                               (D3DCOLOR{color[1]} << 8) | D3DCOLOR{color[2]});
    const float value[4] = {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, color[3] / 255.0f};
    IDirect3DDevice9* device = GetD3DDevice();
    if (device != nullptr && GetGraphicsCaps().hasPixelShader1x && !IsShaderActive(2) &&
        m_PixelConstants.Update(4, value))
        device->SetPixelShaderConstantF(4, value, 1);
}

// Stores the colour as asked for. SendBlendFactorD3D decides whether the whole colour or its alpha
// alone is sent. Cards without a constant blend factor ignore the call.
void GfxDeviceD3D9::SetBlendConstantColor(const ColorRGBA& color)
{
    TouchPassState();
    if ((GetD3DCaps().SrcBlendCaps & D3DPBLENDCAPS_BLENDFACTOR) == 0 || m_State.blendConstant == color)
        return;
    m_State.blendConstant = color;
    SendBlendFactorD3D();
}

// Reached when either the constant or the way it is read changes. It caches the packed result
// apart from the colour, so a change that ends in the same packed value costs no device call.
void GfxDeviceD3D9::SendBlendFactorD3D()
{
    // Nothing to send before a constant is asked for.
    if ((GetD3DCaps().SrcBlendCaps & D3DPBLENDCAPS_BLENDFACTOR) == 0 || m_State.blendConstant == kStateNotSet)
        return;
    const ColorRGBA& color = m_State.blendConstant;
    // Held in 64 bits so that opaque white, 0xFFFFFFFF, is 4294967295 and cannot be mistaken for
    // the -1 that marks an unknown factor.
    const int64_t factor = PackColorD3D(m_BlendByConstantAlpha ? ColorRGBA{color.a, color.a, color.a, color.a} : color);
    if (m_State.blendFactor == factor)
        return;
    m_State.blendFactor = factor;
    SetRenderStateD3D(D3DRS_BLENDFACTOR, static_cast<DWORD>(factor));
}

// Sets the ambient colour twice: as a render state for fixed-function lighting, and in
// m_BuiltinLights, the copy kept for vertex programs.
void GfxDeviceD3D9::SetAmbient(const ColorRGBA& color)
{
    TouchPassState();
    if (m_State.ambient == color)
        return;
    m_State.ambient = color;
    TouchLightState();
    SetRenderStateD3D(D3DRS_AMBIENT, PackColorD3D(color));
    m_BuiltinLights.ambient[0] = color.r;
    m_BuiltinLights.ambient[1] = color.g;
    m_BuiltinLights.ambient[2] = color.b;
    m_BuiltinLights.ambient[3] = color.a;
}

// Mode and parameters are compared separately, so a moving fog distance resends one value. kFogOff
// is handed to DisableFog.
void GfxDeviceD3D9::EnableFog(FogMode mode, float start, float end, float density, const ColorRGBA& color)
{
    TouchPassState();
    if (mode == kFogOff)
    {
        DisableFog();
        return;
    }
    if (mode < kFogOff || mode >= kFogModeCount)
        return;
    if (m_State.fogMode != mode)
    {
        m_State.fogMode = mode;
        SetRenderStateD3D(D3DRS_FOGTABLEMODE, kFogTable[mode]);
        // Sent together with the mode because DisableFog leaves kFogOff in the cache. Any real
        // mode then differs from it, and fog is switched on again even if the mode is the one used
        // before.
        SetRenderStateD3D(D3DRS_FOGENABLE, 1);
    }
    if (m_State.fogStart != start)
    {
        m_State.fogStart = start;
        SetRenderStateD3D(D3DRS_FOGSTART, FloatBits(start));
    }
    if (m_State.fogEnd != end)
    {
        m_State.fogEnd = end;
        SetRenderStateD3D(D3DRS_FOGEND, FloatBits(end));
    }
    if (m_State.fogDensity != density)
    {
        m_State.fogDensity = density;
        SetRenderStateD3D(D3DRS_FOGDENSITY, FloatBits(density));
    }
    if (m_State.fogColor != color)
    {
        m_State.fogColor = color;
        SetRenderStateD3D(D3DRS_FOGCOLOR, PackColorD3D(color));
    }
}

// Only the enable state changes. Start, end, density and colour stay cached because the device
// keeps them while fog is off.
void GfxDeviceD3D9::DisableFog()
{
    TouchPassState();
    if (m_State.fogMode == kFogOff)
        return;
    m_State.fogMode = kFogOff;
    SetRenderStateD3D(D3DRS_FOGENABLE, 0);
}

void GfxDeviceD3D9::EnableLight(int light)
{
    TouchPassState();
    IDirect3DDevice9* device = GetD3DDevice();
    // The range test comes first because it guards the array index. Without a device the cache is
    // not touched, so the same request is carried out once a device exists.
    if (!IsValidLight(light) || m_State.lightEnabled[light] == 1 || device == nullptr)
        return;
    m_State.lightEnabled[light] = 1;
    TouchLightState();
    m_LightCache.Clear(light);
    device->LightEnable(static_cast<DWORD>(light), 1);
}

// Mirrors EnableLight and also blackens the copy for vertex programs. EnableLight does not bring
// that colour back; SetLight has to be called for it.
void GfxDeviceD3D9::DisableLight(int light)
{
    TouchPassState();
    IDirect3DDevice9* device = GetD3DDevice();
    if (!IsValidLight(light) || m_State.lightEnabled[light] == 0 || device == nullptr)
        return;
    m_State.lightEnabled[light] = 0;
    TouchLightState();
    m_LightCache.Clear(light);
    device->LightEnable(static_cast<DWORD>(light), 0);
    // A vertex program reading a light that is off sees no colour.
    if (light < 4)
        std::fill(std::begin(m_BuiltinLights.diffuse[light]), std::end(m_BuiltinLights.diffuse[light]), 0.0f);
}

// Describes the light twice: to the device for fixed-function lighting, and in m_BuiltinLights for
// vertex programs. The light is not switched on here; that is left to EnableLight.
void GfxDeviceD3D9::SetLight(int light, const GfxVertexLight& data, bool keepClientCache)
{
    TouchPassState();
    IDirect3DDevice9* device = GetD3DDevice();
    if (!IsValidLight(light) || device == nullptr)
        return;
    TouchLightState();
    if (!keepClientCache)
        m_LightCache.Clear(light);
    const Vector3f position{data.position[0], data.position[1], data.position[2]};
    const Vector3f spotDirection{data.spotDirection[0], data.spotDirection[1], data.spotDirection[2]};
    // The fourth component of the position decides how the rest is read. At 0 the first three hold
    // a direction; otherwise they hold a place.
    const bool directional = data.position[3] == 0.0f;

    D3DLIGHT9 d3dLight = {};
    // A spot angle of -1 marks a light without a cone. The directional test comes first, so a
    // directional light stays directional whatever its angle.
    d3dLight.Type = directional ? D3DLIGHT_DIRECTIONAL : data.spotAngle != -1.0f ? D3DLIGHT_SPOT : D3DLIGHT_POINT;
    d3dLight.Diffuse = ToColorValue(data.color);
    d3dLight.Specular = d3dLight.Diffuse;
    d3dLight.Range = data.range;
    d3dLight.Falloff = 1.0f;
    d3dLight.Attenuation0 = 1.0f;
    // The linear term stays 0 from the initialiser, so brightness falls as 1 / (1 + quadAtten * d
    // * d). With quadAtten 0.25, a light at distance 2 gives half its colour.
    d3dLight.Attenuation2 = data.quadAtten;
    // Phi is the full outer cone in radians, so 90 degrees becomes about 1.571. Theta, the fully
    // lit inner cone, is half of it, about 0.785.
    d3dLight.Phi = data.spotAngle / 360.0f * 2.0f * std::numbers::pi_v<float>;
    d3dLight.Theta = d3dLight.Phi * 0.5f;
    if (directional)
    {
        const Vector3f direction = m_LightMatrix.TransformDirection(position);
        d3dLight.Direction = {direction.x, direction.y, direction.z};
    }
    else
    {
        const Vector3f place = m_LightMatrix.TransformPoint(position);
        const Vector3f direction = m_LightMatrix.TransformDirection(spotDirection);
        d3dLight.Position = {place.x, place.y, place.z};
        d3dLight.Direction = {direction.x, direction.y, direction.z};
    }
    device->SetLight(static_cast<DWORD>(light), &d3dLight);

    if (light >= 4)
        return;
    // A different matrix is used here than for the device light. The direction is also negated, so
    // that it points back towards the light, while the device's Direction is the way the light
    // travels.
    const Vector3f eye =
        directional ? -m_WorldMatrix.TransformDirection(position) : m_WorldMatrix.TransformPoint(position);
    const float diffuse[4] = {data.color.r, data.color.g, data.color.b, data.color.a};
    // The fourth component is carried over, so a vertex program can still tell a direction (0)
    // from a place.
    const float eyePosition[4] = {eye.x, eye.y, eye.z, data.position[3]};
    // Constant, linear and quadratic terms in that order, matching the attenuation given to the
    // device above.
    const float attenuation[4] = {1.0f, 0.0f, data.quadAtten, 0.0f};
    std::copy(std::begin(diffuse), std::end(diffuse), m_BuiltinLights.diffuse[light]);
    std::copy(std::begin(eyePosition), std::end(eyePosition), m_BuiltinLights.position[light]);
    std::copy(std::begin(attenuation), std::end(attenuation), m_BuiltinLights.attenuation[light]);
}

// The rectangle is remembered as asked for, even without a device, and GetViewport returns that
// one, not the clamped one.
void GfxDeviceD3D9::SetViewport(int x, int y, int width, int height)
{
    m_Viewport = {x, y, width, height};
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    // The device takes unsigned values. Without the clamp, -8 would turn into 4294967288.
    const auto extent = [](int value) { return static_cast<DWORD>(std::max(value, 0)); };
    const D3DVIEWPORT9 viewport{extent(x), extent(y), extent(width), extent(height), 0.0f, 1.0f};
    device->SetViewport(&viewport);
}

RectInt GfxDeviceD3D9::GetViewport() const
{
    return m_Viewport;
}

// The wish is stored before the capability test, so IsScissorEnabled reports what was asked for
// even on a card that cannot do it. A cache reset touches only the device-side copy in m_State.
void GfxDeviceD3D9::SetScissorEnabled(bool enable)
{
    m_ScissorEnabled = enable;
    if ((GetD3DCaps().RasterCaps & D3DPRASTERCAPS_SCISSORTEST) == 0 || m_State.scissorEnabled == (enable ? 1 : 0))
        return;
    m_State.scissorEnabled = enable ? 1 : 0;
    SetRenderStateD3D(D3DRS_SCISSORTESTENABLE, enable ? 1 : 0);
}

bool GfxDeviceD3D9::IsScissorEnabled() const
{
    return m_ScissorEnabled;
}

// Remembers the rectangle for GetScissorRect, and sends it on each call without comparing.
// Switching the test on is separate, so the rectangle may be set while scissoring is off.
void GfxDeviceD3D9::SetScissorRect(int x, int y, int width, int height)
{
    m_Scissor = {x, y, width, height};
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr || (GetD3DCaps().RasterCaps & D3DPRASTERCAPS_SCISSORTEST) == 0)
        return;
    // The device wants edges instead of a size, with right and bottom just outside the area: x =
    // 10 and width = 100 give a right edge of 110, and pixel 109 is the last one kept.
    const RECT rect{x, y, x + width, y + height};
    device->SetScissorRect(&rect);
}

RectInt GfxDeviceD3D9::GetScissorRect() const
{
    return m_Scissor;
}
