/*
 * Turns a flare's element list into camera-space quads and draws them through the device's dynamic
 * vertex buffer. Render checks the device, the pass and the element count, gets a chunk and lets
 * WriteVertices fill it. For each element that looks up a texture cell, places the image on the
 * line through the view axis and works out its size and colour. The caller must already have set
 * the shader pass and a world matrix that suits camera-space vertices. The half-texel inset is
 * cached on first use, and replacing the texture clears its flag.
 */
#include "Runtime/Camera/Flare.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Shaders/ShaderPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

KORVA_IMPLEMENT_CLASS(Flare);

// The sizes add up to kMinimumStreamSize: 4 for the index, 4 + 4 for position and size, 16 for the
// colour and 4 one-byte flags make 32. A field added or removed here changes that number.
template <class TransferFunction> void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeName(m_ImageIndex, "m_ImageIndex", "unsigned int", kFieldFlagSetting);
    transfer.Transfer(m_Position, "m_Position", kFieldFlagSetting);
    transfer.Transfer(m_Size, "m_Size", kFieldFlagSetting);
    transfer.Transfer(m_Color, "m_Color", kFieldFlagSetting);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

// No field is followed by an alignment point: an element takes 32 bytes and
// the fog flag follows the elements directly.
template <class TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_TextureLayout, "m_TextureLayout", "int", kFieldFlagSetting);
    transfer.Transfer(m_Elements, "m_Elements", kFieldFlagSetting);
    transfer.Transfer(m_UseFog, "m_UseFog");
}
KORVA_IMPLEMENT_TRANSFER(Flare);

namespace
{
// Copied byte for byte into the vertex chunk, so the member order must match the position, colour
// and uv mask Render asks for: 12 + 4 + 8 = 24 bytes.
struct FlareVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};
static_assert(sizeof(FlareVertex) == Flare::kVertexSize);

constexpr float kSizeScale = 0.01f;
// An upright square's corners lie 1.414 half sides from its middle, so 1.4 keeps a turned image
// about as large as an upright one.
constexpr float kRotatedExtent = 1.4f;
// Compared with a squared length, so it stands for a distance of about 0.003 from the view axis.
constexpr float kOnAxisEpsilon = 0.00001f;
// A flare is one chunk of quads, whose vertices 16-bit indices must reach.
constexpr size_t kMaxDrawnElements = 65535 / Flare::kVerticesPerElement;

// Clamped to 0..1 (a value that is not a number counts as 0), then to the
// nearest byte.
uint8_t ToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    // The limit comes before the cast because a colour of 2.0 would otherwise give 510, which does
    // not fit a byte; 0.2 gives 51.
    return static_cast<uint8_t>(RoundToInt(std::min(value, 1.0f) * 255.0f));
}

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

ColorRGBA Scale(const ColorRGBA& c, float s)
{
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}
} // namespace

void Flare::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Elements.assign(1, FlareElement{});
    m_UseFog = true;
    m_FlareTexture.SetInstanceID(0);
    m_HasHalfTexel = false;
}

void Flare::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureLayout = std::max(m_TextureLayout, 0);
}

void Flare::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    m_HasHalfTexel = false;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.Dereference();
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
    m_HasHalfTexel = false;
    SetDirty();
}

void Flare::SetTextureLayout(int32_t layout)
{
    // The same clamp as in CheckConsistency: layout -1 would give GetLayoutCell a grid side of -2.
    m_TextureLayout = std::max(layout, 0);
    SetDirty();
}

void Flare::SetElements(const std::vector<FlareElement>& elements)
{
    m_Elements = elements;
    SetDirty();
}

void Flare::SetUseFog(bool useFog)
{
    m_UseFog = useFog;
    SetDirty();
}

FlareCell Flare::GetLayoutCell(int32_t layout, uint32_t imageIndex)
{
    // Signed and wider than the index, so the subtractions and divisions below neither wrap nor
    // lose large indices.
    const int64_t i = imageIndex;
    if (layout <= 1 && i == 0)
        return {0.0f, 0.0f, 1.0f, 0.5f};
    if (layout == 0)
    {
        // Images 1 to 4 in a 2 x 2 grid over the upper half.
        const float column = static_cast<float>((i - 1) % 2);
        // Image 4 gets column 1 and row 1, which is the cell from (0.5, 0.75) to (1, 1).
        const float row = static_cast<float>((i - 1) / 2);
        return {0.5f * column, 0.5f + 0.25f * row, 0.5f * column + 0.5f, 0.75f + 0.25f * row};
    }
    if (layout == 1)
    {
        // Two wide images on the left of the upper half, eight small ones in
        // a 2 x 4 grid on its right.
        if (i == 1)
            return {0.0f, 0.5f, 0.5f, 0.75f};
        if (i == 2)
            return {0.0f, 0.75f, 0.5f, 1.0f};
        const float column = static_cast<float>((i - 3) % 2);
        // Image 6 gets column 1 and row 1, which is the cell from (0.75, 0.625) to (1, 0.75).
        const float row = static_cast<float>((i - 3) / 2);
        const float u = 0.5f + 0.25f * column;
        const float v = 0.5f + 0.125f * row;
        return {u, v, u + 0.25f, v + 0.125f};
    }
    // An (n - 1) x (n - 1) grid of equal cells.
    const int64_t side = static_cast<int64_t>(layout) - 1;
    // Layouts 0 and 1 have returned by now, so for a clamped layout the side is at least 1. Layout
    // 5 has a side of 4, and its image 6 starts at (0.5, 0.25); layout 2 is the whole texture.
    const float cell = 1.0f / static_cast<float>(side);
    const float u = static_cast<float>(i % side) * cell;
    const float v = static_cast<float>(i / side) * cell;
    return {u, v, u + cell, v + cell};
}

void Flare::ComputeHalfTexel()
{
    const Texture* texture = m_FlareTexture.Dereference();
    const int width = texture != nullptr ? texture->GetDataWidth() : 0;
    const int height = texture != nullptr ? texture->GetDataHeight() : 0;
    // Without a texture the inset is 0 and cells keep their full size. The result is kept until
    // SetTexture, AfterLoad or ResetToDefaults clears the flag.
    m_HalfTexelX = width > 0 ? 0.5f / static_cast<float>(width) : 0.0f;
    m_HalfTexelY = height > 0 ? 0.5f / static_cast<float>(height) : 0.0f;
    m_HasHalfTexel = true;
}

// The buffer must have room for 96 bytes per element, as nothing here checks its size. All quads
// of the flare share the depth of p.
void Flare::WriteVertices(uint8_t* out, const Vector3f& p, float intensity, const ColorRGBA& recordColor,
                          bool swapColorBytes)
{
    if (!m_HasHalfTexel)
        ComputeHalfTexel();
    const float lengthSquared = p.x * p.x + p.y * p.y;
    // The unit direction from the view axis to the flare. A flare on the axis has none, so it
    // takes (1, 0) instead of dividing by nearly zero.
    float dx = 1.0f, dy = 0.0f;
    if (lengthSquared > kOnAxisEpsilon)
    {
        const float length = std::sqrt(lengthSquared);
        dx = p.x / length;
        dy = p.y / length;
    }
    float k = intensity;
    if (m_UseFog)
    {
        const RenderSettings* settings = GetRenderSettings();
        // Fog takes its share of the intensity: 2 with a fog factor of 0.25 becomes 1.5. Without
        // render settings the factor counts as 0.
        k *= 1.0f - (settings != nullptr ? settings->CalcFogFactor(p.z) : 0.0f);
    }

    for (const FlareElement& element : m_Elements)
    {
        FlareCell cell = GetLayoutCell(m_TextureLayout, element.m_ImageIndex);
        // Pulling each edge in by half a texel keeps linear filtering from mixing in the
        // neighbouring cell. In a texture 256 wide, 0.5..1 becomes about 0.502..0.998.
        cell.uLow += m_HalfTexelX;
        cell.vLow += m_HalfTexelY;
        cell.uHigh -= m_HalfTexelX;
        cell.vHigh -= m_HalfTexelY;
        // Cells count v from the top of the image, while the vertices carry it from the other end.
        const float va = 1.0f - cell.vLow;
        const float vb = 1.0f - cell.vHigh;

        // Negative for points in front of the camera, which keeps the image
        // upright.
        const float s = element.m_Size * p.z * (element.m_Zoom ? k * kSizeScale : kSizeScale);
        // With p at (4, 2), position 0 stays there, 1 lands on the axis and 1.5 gives (-2, -1).
        // The size above grows with p.z, so under a perspective projection the image covers the
        // same part of the view at any distance.
        const float mx = p.x - element.m_Position * p.x;
        const float my = p.y - element.m_Position * p.y;
        float a = s, b = s;
        if (element.m_Rotate)
        {
            // The corners are offset by (-a, -b), (b, -a), (a, b) and (-b, a), a square for any a
            // and b. Using the direction here lays one diagonal along the line from the view
            // centre.
            a = kRotatedExtent * s * dx;
            b = kRotatedExtent * s * dy;
        }

        ColorRGBA color;
        if (element.m_UseLightColor)
        {
            color = Multiply(element.m_Color, recordColor);
            if (element.m_Fade)
                color = Scale(color, k);
        }
        else
        {
            // Without the light's colour the intensity always applies; m_Fade is read only in the
            // other branch.
            color = Scale(element.m_Color, k);
        }
        const uint8_t red = ToByte(color.r), green = ToByte(color.g), blue = ToByte(color.b), alpha = ToByte(color.a);
        const uint8_t bytes[4] = {swapColorBytes ? blue : red, green, swapColorBytes ? red : blue, alpha};

        const FlareVertex corners[kVerticesPerElement] = {
            {mx - a, my - b, p.z, {}, cell.uHigh, va},
            {mx + b, my - a, p.z, {}, cell.uLow, va},
            {mx + a, my + b, p.z, {}, cell.uLow, vb},
            {mx - b, my + a, p.z, {}, cell.uHigh, vb},
        };
        for (const FlareVertex& corner : corners)
        {
            // The target is a raw byte pointer, so the corner is copied rather than assigned. The
            // colour bytes then replace the zeros the corner holds.
            std::memcpy(out, &corner, sizeof(corner));
            std::memcpy(out + offsetof(FlareVertex, color), bytes, sizeof(bytes));
            out += sizeof(corner);
        }
    }
}

void Flare::Render(const Vector3f& p, float intensity, const ColorRGBA& recordColor)
{
    // A flare with more than 16383 elements is dropped whole rather than cut short, since 16383 *
    // 4 = 65532 vertices is the most that fits the limit.
    if (!IsGfxDevice() || m_Elements.empty() || m_Elements.size() > kMaxDrawnElements)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const ShaderPass* pass = GetCurrentShaderPass();
    if (vbo == nullptr || pass == nullptr)
        return;
    const int vertexCount = static_cast<int>(m_Elements.size()) * kVerticesPerElement;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo->GetChunk(kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV, vertexCount, 0, kDrawQuads, &vertices,
                       &indices))
        return;
    WriteVertices(static_cast<uint8_t*>(vertices), p, intensity, recordColor, GetGraphicsCaps().swapVertexColorBytes);
    // The chunk is filled before it is released and released before it is drawn; the full count is
    // passed because WriteVertices fills every vertex asked for.
    vbo->ReleaseChunk(vertexCount, 0);
    vbo->DrawChunk(pass->GetChannels());
}
