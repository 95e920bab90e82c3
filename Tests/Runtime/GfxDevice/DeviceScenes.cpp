#include "Tests/Runtime/GfxDevice/DeviceScenes.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/DXTCompression.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/GfxDevice/ShaderPropertyScopes.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Tests/Runtime/GfxDevice/CombinerWordNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

// The drawing helpers every scene shares: a device, its textures and the
// ways callers place geometry on it.
class SceneDrawer
{
public:
    explicit SceneDrawer(GfxDevice& device)
        : device(device)
    {
    }

    // The projection as callers set it: on a device whose pixel centres sit
    // on integer window coordinates the picture moves half a pixel of the
    // current viewport left and up, so that each pixel is sampled where the
    // other devices sample it.
    void SetProjection(const Matrix4x4f& projection)
    {
        Matrix4x4f shifted = projection;
        if (device.UsesHalfTexelOffset())
        {
            // Drawn upside down into a render texture, up is the other way.
            const float up = device.GetInvertProjectionMatrix() ? -1.0f : 1.0f;
            const RectInt viewport = device.GetViewport();
            for (int column = 0; column < 4; ++column)
            {
                shifted.Get(0, column) -= shifted.Get(3, column) / float(viewport.width);
                shifted.Get(1, column) += up * shifted.Get(3, column) / float(viewport.height);
            }
        }
        device.SetProjectionMatrix(shifted);
    }

    // Window pixels, origin bottom left, identity world.
    void SetPixelProjection()
    {
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, float(kSceneFrameSize), 0.0f, float(kSceneFrameSize), -1.0f, 100.0f);
        SetProjection(projection);
        device.LoadIdentityWorld();
    }

    // A perspective camera at the origin looking down -z.
    void SetPerspectiveProjection()
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.5f, 50.0f);
        SetProjection(projection);
        device.LoadIdentityWorld();
    }

    // A rectangle given from the bottom left, in the device's window origin.
    RectInt WindowRect(int x, int y, int width, int height) const
    {
        if (device.UsesOpenGLTextureCoords())
            return {x, y, width, height};
        return {x, kSceneFrameSize - y - height, width, height};
    }

    // An axis-aligned quad of one colour in the current space, texture
    // coordinates from uvStart to uvStart + uvScale from its bottom left.
    void Quad(float x0, float y0, float x1, float y1, float z, ColorRGBA32 color, float uvScale = 1.0f,
              float uvStart = 0.0f)
    {
        const ColorRGBA32 colors[4] = {color, color, color, color};
        Quad(x0, y0, x1, y1, z, colors, uvScale, uvStart);
    }
    // Corner colours bottom left, bottom right, top right, top left;
    // texture coordinates from uvStart to uvStart + uvScale.
    void Quad(float x0, float y0, float x1, float y1, float z, const ColorRGBA32 (&colors)[4], float uvScale = 1.0f,
              float uvStart = 0.0f)
    {
        const float u0 = uvStart;
        const float u1 = uvStart + uvScale;
        const float texCoords[4][3] = {{u0, u0, 0.0f}, {u1, u0, 0.0f}, {u1, u1, 0.0f}, {u0, u1, 0.0f}};
        Quad(x0, y0, x1, y1, z, colors, texCoords);
    }
    // A white quad with the texture coordinates of each corner, in the order above.
    void TexturedQuad(float x0, float y0, float x1, float y1, const float (&texCoords)[4][3])
    {
        const ColorRGBA32 white[4] = {
            {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        Quad(x0, y0, x1, y1, 0.0f, white, texCoords);
    }
    void Quad(float x0, float y0, float x1, float y1, float z, const ColorRGBA32 (&colors)[4],
              const float (&texCoords)[4][3])
    {
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        device.ImmediateBegin(kPrimitiveQuads);
        for (int i = 0; i < 4; ++i)
        {
            Color(colors[i]);
            device.ImmediateTexCoordAll(texCoords[i][0], texCoords[i][1], texCoords[i][2]);
            device.ImmediateVertex(corners[i][0], corners[i][1], z);
        }
        device.ImmediateEnd();
    }

    void Color(ColorRGBA32 color)
    {
        device.ImmediateColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    }

    // Clears colour and depth, no blending, depth test or culling.
    void Begin(ColorRGBA clearColor)
    {
        device.SetViewport(0, 0, kSceneFrameSize, kSceneFrameSize);
        device.Clear(true, true, clearColor, 1.0f);
        device.SetDepthState(kFuncDisabled, kDepthWriteOff);
        device.SetCullMode(kCullOff);
        device.SetBlendFactors(kBlendOne, kBlendZero);
        device.SetAlphaTest(kFuncDisabled, 0.0f, false);
        device.SetLighting(false, false);
        device.DisableFog();
        device.SetTextureCombiners(GetColorOnly(), 0);
    }

    // Vertex colour alone, no texture.
    TextureCombinersHandle GetColorOnly() { return Combiners({}); }

    // Combiners for the stages, kept until the scene ends (the stages with
    // them); made without pixel shaders when the scene asks.
    TextureCombinersHandle Combiners(std::vector<ShaderTextureStage> stages)
    {
        m_Stages.push_back(std::move(stages));
        const std::vector<ShaderTextureStage>& kept = m_Stages.back();
        GraphicsCaps& caps = GetGraphicsCaps();
        const bool hadPixelShaders = caps.hasPixelShader1x;
        caps.hasPixelShader1x = caps.hasPixelShader1x && !withoutPixelShaders;
        TextureCombinersHandle handle = device.CreateTextureCombiners(int(kept.size()), kept.data(), true, false);
        caps.hasPixelShader1x = hadPixelShaders;
        if (handle.IsValid())
            m_Handles.push_back(handle);
        else
            failed = true;
        return handle;
    }

    void ReleaseCombiners()
    {
        for (TextureCombinersHandle& handle : m_Handles)
            device.DeleteTextureCombiners(handle);
        m_Handles.clear();
    }

    GfxDevice& device;
    // Set by a step the device refused.
    bool failed = false;
    // Combiners run on the fixed-function stages even where the device has
    // pixel shaders.
    bool withoutPixelShaders = false;

private:
    std::vector<std::vector<ShaderTextureStage>> m_Stages;
    std::vector<TextureCombinersHandle> m_Handles;
};

namespace
{
using namespace CombinerWordNames;

// The first byte of the RGBA pixels whose pixel differs from the same
// pixels in ARGB order, as ReadPixels and ReadbackImage give a target.
constexpr size_t kNoDifference = ~size_t{0};
size_t FindDifferenceFromARGB(const std::vector<uint8_t>& rgba, const std::vector<uint8_t>& argb)
{
    if (rgba.size() != argb.size())
        return 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    {
        const uint8_t reordered[4] = {argb[i + 1], argb[i + 2], argb[i + 3], argb[i]};
        if (std::memcmp(reordered, &rgba[i], 4) != 0)
            return i;
    }
    return kNoDifference;
}

// The scenes' textures, uploaded once per device. Rows are given bottom
// first, which is texture coordinate 0 on every device.
constexpr int kCheckerSize = 4;
constexpr TextureID kCheckerTexture{7001};
constexpr TextureID kStripesTexture{7002};
// Made by the scenes that draw them.
constexpr TextureID kFormatTexture{7003};
constexpr TextureID kMipsTexture{7004};
constexpr TextureID kTargetTexture{7005};
constexpr TextureID kCubeTargetTexture{7006};
constexpr TextureID kCubeTexture{7007};
constexpr TextureID kVolumeTexture{7008};

const char* const kCheckerProperty = "_SceneChecker";
const char* const kStripesProperty = "_SceneStripes";
const char* const kFormatProperty = "_SceneFormat";
const char* const kMipsProperty = "_SceneMips";
const char* const kTargetProperty = "_SceneTarget";
const char* const kCubeTargetProperty = "_SceneCubeTarget";
const char* const kCubeProperty = "_SceneCube";
const char* const kVolumeProperty = "_SceneVolume";

std::vector<uint8_t> MakeChecker()
{
    static const ColorRGBA32 kColors[4] = {
        {230, 40, 30, 255}, {30, 200, 60, 160}, {40, 60, 220, 90}, {240, 230, 40, 20}};
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kCheckerSize; ++y)
    {
        for (int x = 0; x < kCheckerSize; ++x)
        {
            const ColorRGBA32 color = kColors[(x + 2 * y) % 4];
            pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
        }
    }
    return pixels;
}

// Vertical stripes of grey with rising alpha.
std::vector<uint8_t> MakeStripes()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kCheckerSize; ++y)
    {
        for (int x = 0; x < kCheckerSize; ++x)
        {
            const uint8_t value = uint8_t(40 + 60 * x);
            pixels.insert(pixels.end(), {value, uint8_t(255 - value), uint8_t(120), uint8_t(50 + 50 * x)});
        }
    }
    return pixels;
}

// Binds the scenes' textures by property name, as the shader side binds a
// pass's textures: the texture with an identity matrix.
class SceneTextureScopes final : public ShaderPropertyScopes
{
public:
    explicit SceneTextureScopes(GfxDevice& device)
        : m_Device(device)
        , m_Previous(GetShaderPropertyScopes())
    {
        SetShaderPropertyScopes(this);
    }
    ~SceneTextureScopes() override { SetShaderPropertyScopes(&m_Previous); }
    SceneTextureScopes(const SceneTextureScopes&) = delete;
    SceneTextureScopes& operator=(const SceneTextureScopes&) = delete;

    bool HasCurrentSheet() const override { return true; }
    float FindFloat(FastPropertyName) const override { return 0.0f; }
    Vector4f FindVector(FastPropertyName) const override { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    const Matrix4x4f& FindMatrix(FastPropertyName) const override { return kIdentityMatrix4x4f; }
    void ApplyTexture(FastPropertyName texture, FastPropertyName, int unit) const override
    {
        const TextureID id = texture == FastPropertyName(kStripesProperty)      ? kStripesTexture
                             : texture == FastPropertyName(kFormatProperty)     ? kFormatTexture
                             : texture == FastPropertyName(kMipsProperty)       ? kMipsTexture
                             : texture == FastPropertyName(kTargetProperty)     ? kTargetTexture
                             : texture == FastPropertyName(kCubeTargetProperty) ? kCubeTargetTexture
                             : texture == FastPropertyName(kCubeProperty)       ? kCubeTexture
                             : texture == FastPropertyName(kVolumeProperty)     ? kVolumeTexture
                                                                                : kCheckerTexture;
        const TextureDimension dimension = DimensionOf(texture);
        const float scaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        m_Device.SetTexture(unit, id, dimension, false);
        m_Device.SetTextureTransform(unit, dimension, kTexGenNone, true, kIdentityMatrix4x4f, -1, scaleOffset);
    }
    TexturePropertyInfo GetTexturePropertyInfo(FastPropertyName texture) const override
    {
        return {DimensionOf(texture), kTexGenNone};
    }

private:
    static TextureDimension DimensionOf(FastPropertyName texture)
    {
        if (texture == FastPropertyName(kCubeTargetProperty) || texture == FastPropertyName(kCubeProperty))
            return kTexDimCube;
        return texture == FastPropertyName(kVolumeProperty) ? kTexDim3D : kTexDim2D;
    }

    GfxDevice& m_Device;
    const ShaderPropertyScopes& m_Previous;
};

void UploadSceneTextures(GfxDevice& device, TextureFilterMode filter)
{
    const std::vector<uint8_t> checker = MakeChecker();
    const std::vector<uint8_t> stripes = MakeStripes();
    device.UploadTexture2D(kCheckerTexture, kTexDim2D, checker.data(), kCheckerSize, kCheckerSize, kTexFormatRGBA32, 1,
                           true, 0);
    device.UploadTexture2D(kStripesTexture, kTexDim2D, stripes.data(), kCheckerSize, kCheckerSize, kTexFormatRGBA32, 1,
                           true, 0);
    device.SetTextureParams(kCheckerTexture, kTexDim2D, filter, kTexWrapRepeat, 1, false);
    device.SetTextureParams(kStripesTexture, kTexDim2D, filter, kTexWrapRepeat, 1, false);
}

ShaderTextureStage Stage(const char* texture, TextureCombinerWord color, TextureCombinerWord alpha,
                         ColorRGBA constant = {0.0f, 0.0f, 0.0f, 0.0f})
{
    ShaderTextureStage stage;
    stage.texture = FastPropertyName(texture);
    stage.colorCombiner = color;
    stage.alphaCombiner = alpha;
    stage.constantColor.SetValues(constant.r, constant.g, constant.b, constant.a);
    stage.hasConstantColor = constant.a != 0.0f || constant.r != 0.0f || constant.g != 0.0f || constant.b != 0.0f;
    return stage;
}

constexpr TextureCombinerWord Word(uint32_t a, uint32_t operation, uint32_t b, uint32_t scale = 1)
{
    return MakeCombinerWord(a, operation, b, scale);
}
constexpr TextureCombinerWord AlphaWord(uint32_t a, uint32_t operation, uint32_t b, uint32_t scale = 1)
{
    return MakeCombinerWord(a | kAlpha, operation, b | kAlpha, scale);
}

constexpr ColorRGBA kGreyBackground = {0.2f, 0.2f, 0.25f, 1.0f};
constexpr ColorRGBA32 kGradient[4] = {{255, 0, 0, 255}, {0, 255, 0, 192}, {0, 0, 255, 64}, {255, 255, 255, 128}};

// --- Clears, viewport and scissor -----------------------------------------

void DrawClear(SceneDrawer& s)
{
    s.Begin({0.25f, 0.5f, 0.75f, 1.0f});
}

void DrawScissoredClear(SceneDrawer& s)
{
    s.Begin({0.0f, 0.0f, 1.0f, 1.0f});
    const RectInt rect = s.WindowRect(4, 8, 12, 20);
    s.device.SetScissorRect(rect.x, rect.y, rect.width, rect.height);
    s.device.SetScissorEnabled(true);
    s.device.Clear(true, false, {1.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    s.device.SetScissorEnabled(false);
}

void DrawViewport(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    const RectInt rect = s.WindowRect(6, 2, 20, 12);
    s.device.SetViewport(rect.x, rect.y, rect.width, rect.height);
    s.SetProjection(kIdentityMatrix4x4f);
    s.device.LoadIdentityWorld();
    s.Quad(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, kGradient);
    s.device.SetViewport(0, 0, kSceneFrameSize, kSceneFrameSize);
}

void DrawScissoredQuads(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    const RectInt rect = s.WindowRect(10, 4, 16, 9);
    s.device.SetScissorRect(rect.x, rect.y, rect.width, rect.height);
    s.device.SetScissorEnabled(true);
    s.Quad(0.0f, 0.0f, 32.0f, 32.0f, 0.0f, kGradient);
    s.device.SetScissorEnabled(false);
    s.Quad(2.0f, 20.0f, 14.0f, 30.0f, 0.0f, {250, 200, 0, 255});
}

// --- Immediate geometry, depth and culling ---------------------------------
// Immediate line strips and points are left out: the Direct3D back end
// draws nothing for them.

void DrawImmediateTriangles(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    s.device.ImmediateBegin(kPrimitiveTriangles);
    s.Color({255, 0, 0, 255});
    s.device.ImmediateVertex(3.0f, 2.0f, 0.0f);
    s.Color({0, 255, 0, 255});
    s.device.ImmediateVertex(29.0f, 6.0f, 0.0f);
    s.Color({0, 0, 255, 255});
    s.device.ImmediateVertex(12.0f, 30.0f, 0.0f);
    s.Color({255, 255, 0, 255});
    s.device.ImmediateVertex(30.0f, 14.0f, 0.0f);
    s.device.ImmediateVertex(31.0f, 31.0f, 0.0f);
    s.Color({0, 255, 255, 255});
    s.device.ImmediateVertex(18.0f, 29.0f, 0.0f);
    s.device.ImmediateEnd();
}

void DrawImmediateStripAndQuads(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    s.device.ImmediateBegin(kPrimitiveTriangleStrip);
    for (int i = 0; i <= 4; ++i)
    {
        const float x = 2.0f + 7.0f * float(i);
        s.Color({uint8_t(60 * i), 80, uint8_t(255 - 60 * i), 255});
        s.device.ImmediateVertex(x, 2.0f, 0.0f);
        s.Color({uint8_t(60 * i), 240, 40, 255});
        s.device.ImmediateVertex(x, 12.0f + float(i), 0.0f);
    }
    s.device.ImmediateEnd();
    const ColorRGBA32 colors[3] = {{220, 30, 30, 255}, {30, 30, 220, 255}, {240, 240, 240, 255}};
    for (int i = 0; i < 3; ++i)
        s.Quad(3.0f + 9.0f * float(i), 18.0f, 10.0f + 9.0f * float(i), 29.0f, 0.0f, colors[i]);
}

// Separate lines at several slopes, ending inside pixels so that neither
// device's end rule decides a pixel.
void DrawImmediateLines(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    s.device.ImmediateBegin(kPrimitiveLines);
    const float ends[][4] = {{2.3f, 3.6f, 29.7f, 3.6f},
                             {3.6f, 6.3f, 3.6f, 29.7f},
                             {6.3f, 6.7f, 28.6f, 28.2f},
                             {8.7f, 27.4f, 29.4f, 12.6f},
                             {12.6f, 7.3f, 20.4f, 29.6f}};
    for (size_t i = 0; i < std::size(ends); ++i)
    {
        s.Color({uint8_t(250 - 50 * i), uint8_t(60 + 45 * i), uint8_t(40 * i), 255});
        s.device.ImmediateVertex(ends[i][0], ends[i][1], 0.0f);
        s.Color({uint8_t(40 * i), 250, uint8_t(240 - 40 * i), 255});
        s.device.ImmediateVertex(ends[i][2], ends[i][3], 0.0f);
    }
    s.device.ImmediateEnd();
}

// A surface of many small primitives, more vertices than one immediate
// batch holds, coloured smoothly by position: a batch split anywhere but
// between whole primitives shows as holes or stray triangles.
ColorRGBA32 SurfaceColor(float x, float y)
{
    return {uint8_t(40 + 6 * x), uint8_t(230 - 5 * y), uint8_t(60 + 3 * (x + y)), 255};
}

void DrawManyPrimitives(SceneDrawer& s, GfxPrimitiveType type, int columns, int rows)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    const float width = 28.0f / float(columns);
    const float height = 28.0f / float(rows);
    auto vertex = [&](int column, int row)
    {
        const float x = 2.0f + width * float(column);
        const float y = 2.0f + height * float(row);
        s.Color(SurfaceColor(x, y));
        s.device.ImmediateVertex(x, y, 0.0f);
    };
    s.device.ImmediateBegin(type);
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            if (type == kPrimitiveQuads)
            {
                vertex(column, row);
                vertex(column + 1, row);
                vertex(column + 1, row + 1);
                vertex(column, row + 1);
                continue;
            }
            vertex(column, row);
            vertex(column + 1, row);
            vertex(column + 1, row + 1);
            vertex(column, row);
            vertex(column + 1, row + 1);
            vertex(column, row + 1);
        }
    }
    s.device.ImmediateEnd();
}

// 9 000 vertices of triangles, 8 400 of quads.
void DrawManyTriangles(SceneDrawer& s)
{
    DrawManyPrimitives(s, kPrimitiveTriangles, 50, 30);
}

void DrawManyQuads(SceneDrawer& s)
{
    DrawManyPrimitives(s, kPrimitiveQuads, 70, 30);
}

// A strip longer than one immediate batch: 8 190 vertices on one corner of
// the frame, then the frame's four corners, whose two triangles end the
// strip past the first batch. A split that loses the triangles joining its
// batches loses the whole picture.
void DrawLongStrip(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    s.device.ImmediateBegin(kPrimitiveTriangleStrip);
    s.Color(kGradient[0]);
    for (int i = 0; i < 8190; ++i)
        s.device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    // Bottom left, bottom right, top left, top right.
    const float corners[4][2] = {{0.0f, 0.0f}, {32.0f, 0.0f}, {0.0f, 32.0f}, {32.0f, 32.0f}};
    const ColorRGBA32 colors[4] = {kGradient[0], kGradient[1], kGradient[3], kGradient[2]};
    for (int i = 0; i < 4; ++i)
    {
        s.Color(colors[i]);
        s.device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    s.device.ImmediateEnd();
}

void DrawDepthTest(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPerspectiveProjection();
    s.device.SetDepthState(kFuncLEqual, kDepthWriteOn);
    // Near red, then a farther green across it, then a nearest blue strip.
    s.Quad(-1.5f, -1.5f, 0.5f, 0.5f, -4.0f, {220, 40, 40, 255});
    s.Quad(-0.5f, -0.5f, 2.5f, 2.5f, -6.0f, {40, 220, 40, 255});
    s.Quad(-2.0f, -0.3f, 2.0f, 0.3f, -3.0f, {40, 40, 220, 255});
}

// Bands drawn again on a plane that falls away towards the top, each after
// the whole plane: a bias towards the camera by units alone or by slope
// alone wins a strict depth test, one away from it loses even an equal one.
void DrawDepthBias(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPerspectiveProjection();
    auto planeQuad = [&s](float x0, float x1, ColorRGBA32 color)
    {
        s.device.ImmediateBegin(kPrimitiveQuads);
        s.Color(color);
        s.device.ImmediateVertex(x0, -1.6f, -3.0f);
        s.device.ImmediateVertex(x1, -1.6f, -3.0f);
        s.device.ImmediateVertex(x1, 2.3f, -7.0f);
        s.device.ImmediateVertex(x0, 2.3f, -7.0f);
        s.device.ImmediateEnd();
    };
    s.device.SetDepthState(kFuncLEqual, kDepthWriteOn);
    planeQuad(-3.0f, 3.0f, {220, 40, 40, 255});
    const struct
    {
        float factor, units;
        CompareFunction test;
        float x0, x1;
        ColorRGBA32 color;
    } bands[] = {
        {0.0f, -20.0f, kFuncLess, -1.2f, -0.5f, {40, 220, 40, 255}},
        {-2.0f, 0.0f, kFuncLess, -0.3f, 0.4f, {40, 40, 220, 255}},
        {1.0f, 20.0f, kFuncLEqual, 0.6f, 1.3f, {240, 230, 40, 255}},
    };
    for (const auto& band : bands)
    {
        s.device.SetDepthBias(band.factor, band.units);
        s.device.SetDepthState(band.test, kDepthWriteOff);
        planeQuad(band.x0, band.x1, band.color);
    }
    s.device.SetDepthBias(0.0f, 0.0f);
    s.device.SetDepthState(kFuncDisabled, kDepthWriteOff);
}

// Two triangles facing opposite ways; the cull mode and the flags that
// decide the front face pick which stays.
struct CullSetup
{
    CullMode mode;
    bool oddNegativeScale;
    bool invertProjection;
    bool userBackface;
};

void DrawCulled(SceneDrawer& s, const CullSetup& setup)
{
    s.Begin(kGreyBackground);
    s.device.SetInvertProjectionMatrix(setup.invertProjection);
    s.SetPixelProjection();
    s.device.SetOddNegativeScale(setup.oddNegativeScale);
    s.device.SetUserBackfaceMode(setup.userBackface);
    s.device.SetCullMode(setup.mode);
    s.device.ImmediateBegin(kPrimitiveTriangles);
    // Counter-clockwise on the window.
    s.Color({230, 60, 60, 255});
    s.device.ImmediateVertex(2.0f, 2.0f, 0.0f);
    s.device.ImmediateVertex(14.0f, 2.0f, 0.0f);
    s.device.ImmediateVertex(8.0f, 28.0f, 0.0f);
    // Clockwise on the window.
    s.Color({60, 230, 60, 255});
    s.device.ImmediateVertex(18.0f, 2.0f, 0.0f);
    s.device.ImmediateVertex(24.0f, 28.0f, 0.0f);
    s.device.ImmediateVertex(30.0f, 2.0f, 0.0f);
    s.device.ImmediateEnd();
    s.device.SetCullMode(kCullOff);
    s.device.SetOddNegativeScale(false);
    s.device.SetUserBackfaceMode(false);
    s.device.SetInvertProjectionMatrix(false);
}

void DrawCullBack(SceneDrawer& s)
{
    DrawCulled(s, {kCullBack, false, false, false});
}
void DrawCullFront(SceneDrawer& s)
{
    DrawCulled(s, {kCullFront, false, false, false});
}
void DrawCullBackOddNegativeScale(SceneDrawer& s)
{
    DrawCulled(s, {kCullBack, true, false, false});
}
void DrawCullBackInvertedProjection(SceneDrawer& s)
{
    DrawCulled(s, {kCullBack, false, true, false});
}
void DrawCullBackUserBackface(SceneDrawer& s)
{
    DrawCulled(s, {kCullBack, false, false, true});
}

// --- Blending and alpha test -------------------------------------------------

void DrawBlended(SceneDrawer& s, BlendFactor source, BlendFactor destination)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    s.Quad(0.0f, 0.0f, 32.0f, 16.0f, 0.0f, {40, 160, 40, 255});
    s.device.SetBlendFactors(source, destination);
    s.Quad(4.0f, 4.0f, 28.0f, 28.0f, 0.0f, kGradient);
    s.device.SetBlendFactors(kBlendOne, kBlendZero);
}

void DrawAlphaBlend(SceneDrawer& s)
{
    DrawBlended(s, kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
}
void DrawAdditiveBlend(SceneDrawer& s)
{
    DrawBlended(s, kBlendOne, kBlendOne);
}
void DrawMultiplyBlend(SceneDrawer& s)
{
    DrawBlended(s, kBlendDstColor, kBlendZero);
}

// Weighed by the blend constant: by each of its channels, or by its alpha
// in every channel.
constexpr ColorRGBA kBlendConstant = {0.5f, 0.25f, 1.0f, 0.75f};

void DrawBlendConstantColor(SceneDrawer& s)
{
    s.device.SetBlendConstantColor(kBlendConstant);
    DrawBlended(s, kBlendConstantColor, kBlendOneMinusConstantColor);
}
void DrawBlendConstantAlpha(SceneDrawer& s)
{
    s.device.SetBlendConstantColor(kBlendConstant);
    DrawBlended(s, kBlendConstantAlpha, kBlendOneMinusConstantAlpha);
}

// One colour drawn over the gradient through four masks: each quad changes
// only the channels its mask names, alpha among them.
void DrawColorMask(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    s.Quad(0.0f, 0.0f, 32.0f, 32.0f, 0.0f, kGradient);
    const struct
    {
        int mask;
        float x, y;
    } quads[] = {
        {kColorWriteR | kColorWriteG, 2.0f, 2.0f},
        {kColorWriteB | kColorWriteA, 18.0f, 2.0f},
        {kColorWriteA, 2.0f, 18.0f},
        {0, 18.0f, 18.0f},
    };
    for (const auto& quad : quads)
    {
        s.device.SetColorMask(quad.mask);
        s.Quad(quad.x, quad.y, quad.x + 12.0f, quad.y + 12.0f, 0.0f, {250, 240, 10, 30});
    }
    s.device.SetColorMask(kColorWriteAll);
}

void DrawAlphaTest(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    // Alpha runs 0 at the left to 255 at the right; only the right side passes.
    const ColorRGBA32 colors[4] = {{250, 120, 0, 0}, {250, 120, 0, 255}, {0, 120, 250, 255}, {0, 120, 250, 0}};
    s.device.SetAlphaTest(kFuncGreater, 0.6f, false);
    s.Quad(0.0f, 0.0f, 32.0f, 32.0f, 0.0f, colors);
    s.device.SetAlphaTest(kFuncDisabled, 0.0f, false);
}

// --- Lighting ------------------------------------------------------------------

// A grid facing the camera, bent like a cylinder so that its normals turn
// from left to right and bottom to top; lit vertices, interpolated.
void DrawLitGrid(SceneDrawer& s, ColorRGBA32 vertexColor)
{
    constexpr int kSteps = 8;
    s.device.ImmediateBegin(kPrimitiveQuads);
    auto vertex = [&](int i, int j)
    {
        const float u = float(i) / kSteps * 2.0f - 1.0f;
        const float v = float(j) / kSteps * 2.0f - 1.0f;
        const float nx = u * 0.8f;
        const float ny = v * 0.8f;
        const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
        s.Color(vertexColor);
        s.device.ImmediateNormal(nx, ny, nz);
        s.device.ImmediateVertex(u * 2.2f, v * 2.2f, -4.0f);
    };
    for (int j = 0; j < kSteps; ++j)
    {
        for (int i = 0; i < kSteps; ++i)
        {
            vertex(i, j);
            vertex(i + 1, j);
            vertex(i + 1, j + 1);
            vertex(i, j + 1);
        }
    }
    s.device.ImmediateEnd();
}

// A light of the given colour; w 0 makes position the direction the light
// travels, a spot angle of -1 a light that is not a spot.
GfxVertexLight MakeLight(const std::array<float, 4>& position, const std::array<float, 3>& spotDirection,
                         ColorRGBA color, float quadAtten, float spotAngle)
{
    GfxVertexLight light = {};
    std::copy(position.begin(), position.end(), light.position);
    std::copy(spotDirection.begin(), spotDirection.end(), light.spotDirection);
    light.color = color;
    light.range = 100.0f;
    light.quadAtten = quadAtten;
    light.spotAngle = spotAngle;
    return light;
}

// The grid under its lights and a dim ambient, with a warm material or, with
// colour material, the vertex colour as ambient and diffuse; with specular,
// a white highlight added after the diffuse colour.
void DrawLit(SceneDrawer& s, std::initializer_list<GfxVertexLight> lights, ColorRGBA32 vertexColor,
             ColorMaterialMode colorMaterial, bool specular = false)
{
    s.Begin({0.0f, 0.0f, 0.0f, 1.0f});
    s.SetPerspectiveProjection();
    s.device.SetLighting(true, specular);
    s.device.SetColorMaterial(colorMaterial);
    const float highlight = specular ? 0.8f : 0.0f;
    s.device.SetMaterial({0.2f, 0.2f, 0.2f, 1.0f}, {0.9f, 0.7f, 0.5f, 1.0f}, {highlight, highlight, highlight, 1.0f},
                         {0.0f, 0.0f, 0.0f, 1.0f}, specular ? 0.25f : 0.0f);
    s.device.SetAmbient({0.2f, 0.2f, 0.3f, 1.0f});
    int index = 0;
    for (const GfxVertexLight& light : lights)
    {
        s.device.SetLight(index, light, false);
        s.device.EnableLight(index++);
    }
    s.device.DisableLights(index, kMaxSupportedVertexLights);
    DrawLitGrid(s, vertexColor);
    s.device.DisableLights(0, kMaxSupportedVertexLights);
    s.device.SetColorMaterial(kColorMaterialOff);
    s.device.SetLighting(false, false);
}

constexpr ColorRGBA32 kWhite = {255, 255, 255, 255};

void DrawDirectionalLight(SceneDrawer& s)
{
    // Travelling down, left and into the frame.
    DrawLit(s, {MakeLight({-0.5f, -0.6f, -0.62f, 0.0f}, {}, {1.0f, 1.0f, 0.9f, 1.0f}, 0.0f, -1.0f)}, kWhite,
            kColorMaterialOff);
}

void DrawPointLight(SceneDrawer& s)
{
    DrawLit(s, {MakeLight({1.0f, 0.5f, -2.5f, 1.0f}, {}, {1.0f, 0.9f, 0.8f, 1.0f}, 0.2f, -1.0f)}, kWhite,
            kColorMaterialOff);
}

void DrawSpotLight(SceneDrawer& s)
{
    DrawLit(s, {MakeLight({0.0f, 0.0f, -1.0f, 1.0f}, {0.2f, 0.1f, -1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 0.05f, 60.0f)},
            kWhite, kColorMaterialOff);
}

void DrawLitVertexColors(SceneDrawer& s)
{
    DrawLit(s, {MakeLight({0.4f, -0.3f, -0.86f, 0.0f}, {}, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, -1.0f)}, {90, 200, 255, 255},
            kColorMaterialAmbientAndDiffuse);
}

// A point light and a directional one together, with a highlight.
void DrawTwoLightsSpecular(SceneDrawer& s)
{
    DrawLit(s,
            {MakeLight({-1.0f, 0.8f, -2.8f, 1.0f}, {}, {0.9f, 0.8f, 0.6f, 1.0f}, 0.1f, -1.0f),
             MakeLight({0.6f, -0.2f, -0.77f, 0.0f}, {}, {0.2f, 0.3f, 0.6f, 1.0f}, 0.0f, -1.0f)},
            kWhite, kColorMaterialOff, true);
}

// --- Fog -----------------------------------------------------------------------

// A floor rising gently as it runs away from the camera, in colour bands,
// so that it fills most of the frame from near to past the fog's end.
void DrawFogged(SceneDrawer& s, FogMode mode)
{
    s.Begin({0.1f, 0.1f, 0.1f, 1.0f});
    s.SetPerspectiveProjection();
    s.device.EnableFog(mode, 2.0f, 20.0f, 0.12f, {0.7f, 0.75f, 0.8f, 1.0f});
    constexpr int kBands = 14;
    const auto height = [](float z) { return -2.0f + 0.14f * (-z - 1.0f); };
    s.device.ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < kBands; ++i)
    {
        const float near = -1.0f - 2.0f * float(i);
        const float far = near - 2.0f;
        s.Color(i % 2 == 0 ? ColorRGBA32{200, 40, 40, 255} : ColorRGBA32{40, 40, 200, 255});
        s.device.ImmediateVertex(-8.0f, height(near), near);
        s.device.ImmediateVertex(8.0f, height(near), near);
        s.device.ImmediateVertex(8.0f, height(far), far);
        s.device.ImmediateVertex(-8.0f, height(far), far);
    }
    s.device.ImmediateEnd();
    s.device.DisableFog();
}

void DrawLinearFog(SceneDrawer& s)
{
    DrawFogged(s, kFogLinear);
}
void DrawExpFog(SceneDrawer& s)
{
    DrawFogged(s, kFogExp);
}
void DrawExp2Fog(SceneDrawer& s)
{
    DrawFogged(s, kFogExp2);
}

// --- Textures and combiners ----------------------------------------------------

// A full-frame quad with the gradient's vertex colours through the stages.
void DrawCombined(SceneDrawer& s, std::vector<ShaderTextureStage> stages, float uvScale = 1.0f)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    const TextureCombinersHandle combiners = s.Combiners(std::move(stages));
    s.device.SetTextureCombiners(combiners, 0);
    s.Quad(0.0f, 0.0f, 32.0f, 32.0f, 0.0f, kGradient, uvScale);
}

void DrawTextureReplace(SceneDrawer& s)
{
    DrawCombined(s, {Stage(kCheckerProperty, ShaderTextureStage::kDefaultColorCombiner,
                           ShaderTextureStage::kDefaultAlphaCombiner)});
}

void DrawTextureRepeated(SceneDrawer& s)
{
    DrawCombined(
        s,
        {Stage(kCheckerProperty, ShaderTextureStage::kDefaultColorCombiner, ShaderTextureStage::kDefaultAlphaCombiner)},
        2.0f);
}

// The combiner chains the scenes draw with the gradient's vertex colours.
// The Direct3D device runs them as generated ps_1_1 shaders, and once more
// on texture stage states with its shaders switched off.
using ChainStages = std::vector<ShaderTextureStage> (*)();

std::vector<ShaderTextureStage> TextureTimesPrimaryChain()
{
    return {Stage(kCheckerProperty, Word(kTex, kModulate, kPrimary), AlphaWord(kTex, kModulate, kPrimary))};
}

std::vector<ShaderTextureStage> DoubledProductChain()
{
    return {Stage(kCheckerProperty, Word(kTex, kModulate, kPrimary, 2), AlphaWord(kTex, kReplace, kPrev))};
}

std::vector<ShaderTextureStage> ConstantLerpChain()
{
    return {Stage(kCheckerProperty, Word(kTex, Lerp(kTex), kPrimary), AlphaWord(kConst, kReplace, kPrev),
                  {0.3f, 0.6f, 0.9f, 0.5f})};
}

std::vector<ShaderTextureStage> TwoStagesAddChain()
{
    return {Stage(kCheckerProperty, Word(kTex, kModulate, kPrimary), AlphaWord(kTex, kModulate, kPrimary)),
            Stage(kStripesProperty, Word(kPrev, kAdd, kTex), AlphaWord(kPrev, kAdd, kTex))};
}

std::vector<ShaderTextureStage> TwoStagesSubtractChain()
{
    return {
        Stage(kCheckerProperty, ShaderTextureStage::kDefaultColorCombiner, ShaderTextureStage::kDefaultAlphaCombiner),
        Stage(kStripesProperty, Word(kPrev, kSubtract, kTex), AlphaWord(kPrev, kSubtract, kTex))};
}

std::vector<ShaderTextureStage> TwoStagesAddSignedChain()
{
    return {Stage(kCheckerProperty, Word(kTex, kAddSigned, kPrimary), AlphaWord(kTex, kReplace, kPrev)),
            Stage(kStripesProperty, Word(kPrev, kModulate, kTex, 2), AlphaWord(kPrev, kModulate, kTex))};
}

std::vector<ShaderTextureStage> MultiplyAddChain()
{
    return {Stage(kStripesProperty, Word(kTex, MultiplyAdd(kTex), kPrimary), AlphaWord(kTex, kReplace, kPrev))};
}

std::vector<ShaderTextureStage> ConstantOneMinusPrimaryAlphaChain()
{
    return {Stage(kCheckerProperty, Word(kConst, kReplace, kPrev), AlphaWord(kPrimary | kOneMinus, kReplace, kPrev),
                  {0.0f, 1.0f, 0.5f, 1.0f})};
}

std::vector<ShaderTextureStage> Dot3Chain()
{
    return {Stage(kStripesProperty, Word(kTex, kDot3, kPrimary), AlphaWord(kTex, kReplace, kPrev))};
}

std::vector<ShaderTextureStage> ThreeStagesChain()
{
    return {
        Stage(kCheckerProperty, ShaderTextureStage::kDefaultColorCombiner, ShaderTextureStage::kDefaultAlphaCombiner),
        Stage(kStripesProperty, Word(kPrev, kModulate, kTex), AlphaWord(kPrev, kReplace, kPrev)),
        Stage(kCheckerProperty, Word(kPrev, kAdd, kPrimary), AlphaWord(kPrev, kModulate, kPrimary))};
}

template <ChainStages MakeStages> void DrawChain(SceneDrawer& s)
{
    DrawCombined(s, MakeStages());
}

template <ChainStages MakeStages> void DrawChainOnStageStates(SceneDrawer& s)
{
    s.withoutPixelShaders = true;
    DrawCombined(s, MakeStages());
}

// The checker placed by generated coordinates, 12 pixels to the texture,
// on two quads that differ only in their world matrix: object-linear
// coordinates follow each quad, eye-linear ones run on across both.
void DrawTexGen(SceneDrawer& s, TexGenMode texGen)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    const TextureCombinersHandle combiners = s.Combiners({Stage(
        kCheckerProperty, ShaderTextureStage::kDefaultColorCombiner, ShaderTextureStage::kDefaultAlphaCombiner)});
    s.device.SetTextureCombiners(combiners, 0);
    Matrix4x4f scale;
    scale.SetScale({1.0f / 12.0f, 1.0f / 12.0f, 1.0f});
    const float scaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    s.device.SetTextureTransform(0, kTexDim2D, texGen, false, scale, -1, scaleOffset);
    const float corners[2][2] = {{2.0f, 3.0f}, {15.0f, 17.0f}};
    for (const auto& corner : corners)
    {
        Matrix4x4f world;
        world.SetTranslate({corner[0], corner[1], 0.0f});
        s.device.SetWorldMatrix(world);
        s.Quad(0.0f, 0.0f, 14.0f, 13.0f, 0.0f, {255, 255, 255, 255});
    }
    s.device.SetTextureTransform(0, kTexDim2D, kTexGenNone, true, kIdentityMatrix4x4f, -1, scaleOffset);
}

void DrawObjectTexGen(SceneDrawer& s)
{
    DrawTexGen(s, kTexGenObject);
}

void DrawEyeTexGen(SceneDrawer& s)
{
    DrawTexGen(s, kTexGenEyeLinear);
}

// The checker magnified eight times with the filter the scene sets.
void DrawFiltered(SceneDrawer& s, TextureFilterMode filter)
{
    s.device.SetTextureParams(kCheckerTexture, kTexDim2D, filter, kTexWrapRepeat, 1, false);
    DrawTextureReplace(s);
    s.device.SetTextureParams(kCheckerTexture, kTexDim2D, kTexFilterPoint, kTexWrapRepeat, 1, false);
}

void DrawBilinearTexture(SceneDrawer& s)
{
    DrawFiltered(s, kTexFilterBilinear);
}

void DrawClampedBilinearTexture(SceneDrawer& s)
{
    s.device.SetTextureParams(kCheckerTexture, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false);
    DrawCombined(
        s,
        {Stage(kCheckerProperty, ShaderTextureStage::kDefaultColorCombiner, ShaderTextureStage::kDefaultAlphaCombiner)},
        1.5f);
    s.device.SetTextureParams(kCheckerTexture, kTexDim2D, kTexFilterPoint, kTexWrapRepeat, 1, false);
}

// --- Texture formats and mip levels -------------------------------------------

// An 8 x 8 picture of four solid 4 x 4 quadrants, so that every DXT block is
// one colour, in RGBA32 bytes.
std::vector<uint8_t> MakeQuadrants()
{
    static const ColorRGBA32 kColors[4] = {
        {230, 40, 30, 255}, {30, 200, 60, 160}, {40, 60, 220, 90}, {240, 230, 40, 20}};
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const ColorRGBA32 color = kColors[x / 4 + 2 * (y / 4)];
            pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
        }
    }
    return pixels;
}

// The quadrants in the format's own bytes: through the blitter, or
// compressed into blocks. A DXT3 block is explicit 4-bit alpha followed by
// the colour half of the DXT5 block.
std::vector<uint8_t> EncodeQuadrants(TextureFormat format)
{
    std::vector<uint8_t> rgba = MakeQuadrants();
    if (format == kTexFormatRGBA32)
        return rgba;
    std::vector<uint8_t> encoded(size_t(ComputeImageSize(8, 8, format)));
    if (!IsCompressedTextureFormat(format))
    {
        const ImageReference source(8, 8, 8 * 4, kTexFormatRGBA32, rgba.data());
        const ImageReference destination(8, 8, 8 * GetBytesPerPixel(format), format, encoded.data());
        destination.BlitImage(source, kBlitScaleNone);
        return encoded;
    }
    CompressImageDXT(8, 8, rgba.data(), encoded.data(), format != kTexFormatDXT1, false);
    if (format == kTexFormatDXT3)
    {
        for (int block = 0; block < 4; ++block)
        {
            const int bx = (block % 2) * 4;
            const int by = (block / 2) * 4;
            uint8_t* alpha = encoded.data() + block * 16;
            for (int i = 0; i < 16; i += 2)
            {
                const auto nibble = [&](int pixel)
                {
                    const int x = bx + pixel % 4;
                    const int y = by + pixel / 4;
                    return uint8_t((rgba[size_t(y * 8 + x) * 4 + 3] + 8) / 17);
                };
                alpha[i / 2] = uint8_t(nibble(i) | (nibble(i + 1) << 4));
            }
        }
    }
    return encoded;
}

void DrawFormat(SceneDrawer& s, TextureFormat format)
{
    const std::vector<uint8_t> data = EncodeQuadrants(format);
    s.device.UploadTexture2D(kFormatTexture, kTexDim2D, data.data(), 8, 8, format, 1, true, 0);
    s.device.SetTextureParams(kFormatTexture, kTexDim2D, kTexFilterPoint, kTexWrapRepeat, 1, false);
    DrawCombined(s, {Stage(kFormatProperty, ShaderTextureStage::kDefaultColorCombiner,
                           ShaderTextureStage::kDefaultAlphaCombiner)});
    s.device.DeleteTexture(kFormatTexture);
}

template <TextureFormat Format> void DrawFormatScene(SceneDrawer& s)
{
    DrawFormat(s, Format);
}

// Three levels of one colour each, red, green and blue, drawn eight times
// magnified with a bias that reaches past level 1: the trilinear filter
// mixes levels 1 and 2.
void DrawMipBias(SceneDrawer& s)
{
    std::vector<uint8_t> levels;
    const ColorRGBA32 colors[3] = {{230, 30, 30, 255}, {30, 230, 30, 255}, {30, 30, 230, 255}};
    for (int level = 0, side = 4; level < 3; ++level, side /= 2)
    {
        for (int i = 0; i < side * side; ++i)
            levels.insert(levels.end(), {colors[level].r, colors[level].g, colors[level].b, colors[level].a});
    }
    s.device.UploadTexture2D(kMipsTexture, kTexDim2D, levels.data(), 4, 4, kTexFormatRGBA32, 3, true, 0);
    s.device.SetTextureParams(kMipsTexture, kTexDim2D, kTexFilterTrilinear, kTexWrapRepeat, 1, true);
    DrawCombined(s, {Stage(kMipsProperty, Word(kTex, kModulate, kPrimary), AlphaWord(kTex, kReplace, kPrev))});
    s.device.SetTextureBias(0, 4.25f);
    s.Quad(4.0f, 4.0f, 28.0f, 28.0f, 0.0f, kGradient, 0.75f);
    s.device.SetTextureBias(0, 0.0f);
    s.device.DeleteTexture(kMipsTexture);
}

// The quadrants clamped to a border colour: texture coordinates run from
// -0.5 to 1.5 across the frame, so the border rings the picture.
void DrawBorderColor(SceneDrawer& s)
{
    const std::vector<uint8_t> data = EncodeQuadrants(kTexFormatRGBA32);
    s.device.UploadTexture2D(kFormatTexture, kTexDim2D, data.data(), 8, 8, kTexFormatRGBA32, 1, true, 0);
    s.device.SetTextureParams(kFormatTexture, kTexDim2D, kTexFilterPoint, kTexWrapClamp, 1, false);
    s.device.SetTextureBorderColor(kFormatTexture, kTexDim2D, {0.9f, 0.5f, 0.1f, 0.6f});
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    const TextureCombinersHandle combiners = s.Combiners(
        {Stage(kFormatProperty, ShaderTextureStage::kDefaultColorCombiner, ShaderTextureStage::kDefaultAlphaCombiner)});
    s.device.SetTextureCombiners(combiners, 0);
    s.Quad(0.0f, 0.0f, 32.0f, 32.0f, 0.0f, kWhite, 2.0f, -0.5f);
    s.device.DeleteTexture(kFormatTexture);
}

// The quadrants with a 4 x 2 patch written over them at (3, 2), which
// straddles all four: the patch lands where its rectangle says and nowhere else.
void DrawSubRectangleUpload(SceneDrawer& s)
{
    const std::vector<uint8_t> data = EncodeQuadrants(kTexFormatRGBA32);
    s.device.UploadTexture2D(kFormatTexture, kTexDim2D, data.data(), 8, 8, kTexFormatRGBA32, 1, true, 0);
    s.device.SetTextureParams(kFormatTexture, kTexDim2D, kTexFilterPoint, kTexWrapRepeat, 1, false);
    std::vector<uint8_t> patch;
    for (int i = 0; i < 4 * 2; ++i)
        patch.insert(patch.end(), {uint8_t(30 * i), 250, uint8_t(240 - 30 * i), uint8_t(255 - 20 * i)});
    s.device.UploadTextureSubData2D(kFormatTexture, patch.data(), 0, 3, 2, 4, 2, kTexFormatRGBA32);
    DrawCombined(s, {Stage(kFormatProperty, ShaderTextureStage::kDefaultColorCombiner,
                           ShaderTextureStage::kDefaultAlphaCombiner)});
    s.device.DeleteTexture(kFormatTexture);
}

// Six faces of 2 x 2 texels, +X, -X, +Y, -Y, +Z, -Z: each face its own
// hue, each texel its own shade.
void UploadSceneCube(SceneDrawer& s, TextureFilterMode filter)
{
    static const ColorRGBA32 kHues[6] = {{230, 40, 30, 255},  {30, 200, 60, 255},  {40, 60, 220, 255},
                                         {240, 230, 40, 255}, {220, 60, 220, 255}, {40, 220, 230, 255}};
    std::vector<uint8_t> faces;
    for (const ColorRGBA32& hue : kHues)
    {
        for (int texel = 0; texel < 4; ++texel)
        {
            const int shade = 100 + 50 * texel;
            faces.insert(faces.end(), {uint8_t(hue.r * shade / 250), uint8_t(hue.g * shade / 250),
                                       uint8_t(hue.b * shade / 250), uint8_t(120 + 40 * texel)});
        }
    }
    s.device.UploadTextureCube(kCubeTexture, faces.data(), 2 * 2 * 4, 2, kTexFormatRGBA32, 1);
    s.device.SetTextureParams(kCubeTexture, kTexDimCube, filter, kTexWrapClamp, 1, false);
}

// The uploaded cube sampled through a grid of six quads, one a face, by
// directions across most of that face: every texel of every face shows, the
// right way round.
void DrawCubeTexture(SceneDrawer& s)
{
    UploadSceneCube(s, kTexFilterPoint);
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    const TextureCombinersHandle combiners = s.Combiners(
        {Stage(kCubeProperty, ShaderTextureStage::kDefaultColorCombiner, ShaderTextureStage::kDefaultAlphaCombiner)});
    s.device.SetTextureCombiners(combiners, 0);
    // The direction of face coordinates (a, b) on each face.
    const auto direction = [](int face, float a, float b) -> std::array<float, 3>
    {
        const float major = face % 2 == 0 ? 1.0f : -1.0f;
        switch (face / 2)
        {
        case 0:
            return {major, b, a};
        case 1:
            return {a, major, b};
        default:
            return {a, b, major};
        }
    };
    for (int face = 0; face < 6; ++face)
    {
        const float x = 1.0f + 10.0f * float(face % 3);
        const float y = 16.0f * float(face / 3);
        const float corners[4][2] = {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}};
        float texCoords[4][3];
        for (int corner = 0; corner < 4; ++corner)
        {
            const std::array<float, 3> d = direction(face, corners[corner][0], corners[corner][1]);
            std::copy(d.begin(), d.end(), texCoords[corner]);
        }
        s.TexturedQuad(x, y, x + 10.0f, y + 16.0f, texCoords);
    }
    s.device.DeleteTexture(kCubeTexture);
}

// A 2 x 2 x 2 volume: its front slice on the left half of the frame, its
// back slice on the right.
void DrawVolumeTexture(SceneDrawer& s)
{
    std::vector<uint8_t> texels;
    for (int i = 0; i < 8; ++i)
        texels.insert(texels.end(), {uint8_t(40 + 30 * i), uint8_t(250 - 25 * i), uint8_t(i % 2 == 0 ? 60 : 220),
                                     uint8_t(100 + 20 * i)});
    s.device.UploadTexture3D(kVolumeTexture, texels.data(), 2, 2, 2, kTexFormatRGBA32, 1);
    s.device.SetTextureParams(kVolumeTexture, kTexDim3D, kTexFilterPoint, kTexWrapClamp, 1, false);
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    const TextureCombinersHandle combiners = s.Combiners(
        {Stage(kVolumeProperty, ShaderTextureStage::kDefaultColorCombiner, ShaderTextureStage::kDefaultAlphaCombiner)});
    s.device.SetTextureCombiners(combiners, 0);
    for (int slice = 0; slice < 2; ++slice)
    {
        const float w = 0.25f + 0.5f * float(slice);
        const float texCoords[4][3] = {{0.0f, 0.0f, w}, {1.0f, 0.0f, w}, {1.0f, 1.0f, w}, {0.0f, 1.0f, w}};
        const float x = 16.0f * float(slice);
        s.TexturedQuad(x, 0.0f, x + 16.0f, 32.0f, texCoords);
    }
    s.device.DeleteTexture(kVolumeTexture);
}

// The bent grid of the lighting scenes, unlit, textured by coordinates
// generated from its normals: a sphere map of the checker, or the uploaded
// cube by reflection, both filtered so that a rounding apart moves no edge.
void DrawGeneratedOnGrid(SceneDrawer& s, const char* texture, TextureDimension dimension, TexGenMode texGen)
{
    s.Begin({0.0f, 0.0f, 0.0f, 1.0f});
    s.SetPerspectiveProjection();
    const TextureCombinersHandle combiners = s.Combiners(
        {Stage(texture, ShaderTextureStage::kDefaultColorCombiner, ShaderTextureStage::kDefaultAlphaCombiner)});
    s.device.SetTextureCombiners(combiners, 0);
    const float scaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    s.device.SetTextureTransform(0, dimension, texGen, true, kIdentityMatrix4x4f, -1, scaleOffset);
    DrawLitGrid(s, kWhite);
    s.device.SetTextureTransform(0, dimension, kTexGenNone, true, kIdentityMatrix4x4f, -1, scaleOffset);
}

void DrawSphereMapTexGen(SceneDrawer& s)
{
    s.device.SetTextureParams(kCheckerTexture, kTexDim2D, kTexFilterBilinear, kTexWrapRepeat, 1, false);
    DrawGeneratedOnGrid(s, kCheckerProperty, kTexDim2D, kTexGenSphereMap);
    s.device.SetTextureParams(kCheckerTexture, kTexDim2D, kTexFilterPoint, kTexWrapRepeat, 1, false);
}

void DrawCubeReflectionTexGen(SceneDrawer& s)
{
    UploadSceneCube(s, kTexFilterBilinear);
    DrawGeneratedOnGrid(s, kCubeProperty, kTexDimCube, kTexGenCubeReflect);
    s.device.DeleteTexture(kCubeTexture);
}

// --- Render textures ---------------------------------------------------------------

// A render texture of the frame's size, pixel for pixel, so that sampling
// it over the whole frame shows what was drawn into it unfiltered.
struct SceneTarget
{
    RenderTextureHandle handle;
    int bytes = 0;
};

SceneTarget MakeTarget(SceneDrawer& s, TextureID texture, bool cubeMap, int colorFormat)
{
    SceneTarget target;
    target.handle = s.device.CreateRenderTexture(texture, kSceneFrameSize, kSceneFrameSize, kRTDepth24, true, cubeMap,
                                                 false, colorFormat, target.bytes);
    if (!target.handle.IsValid())
        s.failed = true;
    return target;
}

// Draws into the target as callers do: upside down on a device whose
// textures start at the top row, so that texture row 0 is the bottom of the
// picture on every device.
bool BeginTarget(SceneDrawer& s, const SceneTarget& target, int cubeFace, ColorRGBA clearColor)
{
    if (!target.handle.IsValid())
        return false;
    s.device.SetActiveRenderTexture(target.handle, cubeFace);
    s.device.SetInvertProjectionMatrix(!s.device.UsesOpenGLTextureCoords());
    s.Begin(clearColor);
    s.SetPixelProjection();
    return true;
}

// Back to the frame, then the target sampled unfiltered.
void BeginSampling(SceneDrawer& s, TextureID texture, TextureDimension dimension)
{
    s.device.SetActiveRenderTexture(RenderTextureHandle{}, -1);
    s.device.SetInvertProjectionMatrix(false);
    s.device.SetTextureParams(texture, dimension, kTexFilterPoint, kTexWrapClamp, 1, false);
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
}

constexpr ColorRGBA kTargetClearColor = {0.1f, 0.4f, 0.3f, 0.5f};

void DestroyTarget(SceneDrawer& s, SceneTarget& target)
{
    if (target.handle.IsValid())
        s.device.DestroyRenderTexture(target.handle, target.bytes);
}

// A picture that shows which way up and which way round it came back: the
// gradient off centre and a triangle in one corner.
void DrawTargetPicture(SceneDrawer& s)
{
    s.Quad(4.0f, 6.0f, 26.0f, 20.0f, 0.0f, kGradient);
    s.device.ImmediateBegin(kPrimitiveTriangles);
    s.Color({250, 200, 20, 255});
    s.device.ImmediateVertex(2.0f, 30.0f, 0.0f);
    s.device.ImmediateVertex(2.0f, 22.0f, 0.0f);
    s.device.ImmediateVertex(12.0f, 30.0f, 0.0f);
    s.device.ImmediateEnd();
}

void DrawRenderTexture2D(SceneDrawer& s)
{
    SceneTarget target = MakeTarget(s, kTargetTexture, false, kRTFormatARGB32);
    if (BeginTarget(s, target, -1, kTargetClearColor))
    {
        DrawTargetPicture(s);
        BeginSampling(s, kTargetTexture, kTexDim2D);
        DrawCombined(s, {Stage(kTargetProperty, ShaderTextureStage::kDefaultColorCombiner,
                               ShaderTextureStage::kDefaultAlphaCombiner)});
    }
    DestroyTarget(s, target);
}

// Pixels read back from the target, shown as a texture over the frame as a
// script shows such a copy: turned over where the target was drawn upside
// down, so that the frame is the target sampled.
void ShowReadBack(SceneDrawer& s, std::vector<uint8_t>& pixels)
{
    if (s.device.GetInvertProjectionMatrix())
    {
        ImageReference image(kSceneFrameSize, kSceneFrameSize, kSceneFrameSize * 4, kTexFormatRGBA32, pixels.data());
        image.FlipVertical();
    }
    BeginSampling(s, kTargetTexture, kTexDim2D);
    s.device.UploadTexture2D(kFormatTexture, kTexDim2D, pixels.data(), kSceneFrameSize, kSceneFrameSize,
                             kTexFormatRGBA32, 1, true, 0);
    s.device.SetTextureParams(kFormatTexture, kTexDim2D, kTexFilterPoint, kTexWrapClamp, 1, false);
    DrawCombined(s, {Stage(kFormatProperty, ShaderTextureStage::kDefaultColorCombiner,
                           ShaderTextureStage::kDefaultAlphaCombiner)});
    s.device.DeleteTexture(kFormatTexture);
}

// The target read back while it is the one drawn into, as a script copies
// it into a texture (turned over where it was drawn upside down), and the
// copy shown: the same frame as the target sampled.
void DrawRenderTextureReadBack(SceneDrawer& s)
{
    SceneTarget target = MakeTarget(s, kTargetTexture, false, kRTFormatARGB32);
    if (BeginTarget(s, target, -1, kTargetClearColor))
    {
        DrawTargetPicture(s);
        std::vector<uint8_t> pixels(size_t(kSceneFrameSize) * kSceneFrameSize * 4);
        if (!s.device.ReadPixels(0, 0, kSceneFrameSize, kSceneFrameSize, pixels.data()))
            s.failed = true;
        ShowReadBack(s, pixels);
    }
    DestroyTarget(s, target);
}

// The target read back through a rectangle that runs 16 pixels past its
// right side, into pixels of a colour the picture lacks: only the part
// inside the target is written, the rest keeps that colour. ReadbackImage
// must agree, its untouched pixels included.
void DrawReadBackPastTheTarget(SceneDrawer& s)
{
    constexpr int kPast = 16;
    constexpr uint8_t kUntouched[4] = {255, 0, 255, 255};
    SceneTarget target = MakeTarget(s, kTargetTexture, false, kRTFormatARGB32);
    if (BeginTarget(s, target, -1, kTargetClearColor))
    {
        DrawTargetPicture(s);
        std::vector<uint8_t> pixels(size_t(kSceneFrameSize) * kSceneFrameSize * 4);
        std::vector<uint8_t> argb(pixels.size());
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            std::copy(std::begin(kUntouched), std::end(kUntouched), pixels.begin() + ptrdiff_t(i));
            const uint8_t untouchedARGB[4] = {kUntouched[3], kUntouched[0], kUntouched[1], kUntouched[2]};
            std::copy(std::begin(untouchedARGB), std::end(untouchedARGB), argb.begin() + ptrdiff_t(i));
        }
        ImageReference image(kSceneFrameSize, kSceneFrameSize, kSceneFrameSize * 4, kTexFormatARGB32, argb.data());
        if (!s.device.ReadPixels(kPast, 0, kSceneFrameSize, kSceneFrameSize, pixels.data()) ||
            !s.device.ReadbackImage(image, kPast, 0, kSceneFrameSize, kSceneFrameSize, 0, 0))
            s.failed = true;
        if (FindDifferenceFromARGB(pixels, argb) != kNoDifference)
            s.failed = true;
        ShowReadBack(s, pixels);
    }
    DestroyTarget(s, target);
}

// The picture drawn into the +Z face, then red into -Z, and +Z sampled by
// directions through its texels: a face drawn into another, or the wrong
// way up, shows. Both devices lay a face out with t running down -Y.
void DrawRenderTextureCubeFace(SceneDrawer& s)
{
    constexpr int kPositiveZ = 4;
    constexpr int kNegativeZ = 5;
    SceneTarget target = MakeTarget(s, kCubeTargetTexture, true, kRTFormatARGB32);
    if (BeginTarget(s, target, kPositiveZ, kTargetClearColor))
    {
        DrawTargetPicture(s);
        BeginTarget(s, target, kNegativeZ, {1.0f, 0.0f, 0.0f, 1.0f});
        BeginSampling(s, kCubeTargetTexture, kTexDimCube);
        const TextureCombinersHandle combiners =
            s.Combiners({Stage(kCubeTargetProperty, ShaderTextureStage::kDefaultColorCombiner,
                               ShaderTextureStage::kDefaultAlphaCombiner)});
        s.device.SetTextureCombiners(combiners, 0);
        // Directions through the face's corners, as the quad's corners.
        const float directions[4][3] = {
            {-1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, {-1.0f, -1.0f, 1.0f}};
        s.TexturedQuad(0.0f, 0.0f, 32.0f, 32.0f, directions);
    }
    DestroyTarget(s, target);
}

// A float target holds the value written. The Direct3D device makes such
// targets R32F colour; the OpenGL device has no float colour target and
// makes a depth texture instead. So each band is written as colour and as
// depth alike (value v at depth v) and both devices hold v, which the frame
// shows in red: the R32F texture samples as (v, 1, 1, 1), the depth texture
// as (v, v, v, 1), and the primary colour keeps red alone.
void DrawFloatTarget(SceneDrawer& s)
{
    SceneTarget target = MakeTarget(s, kTargetTexture, false, kRTFormatDepth);
    if (BeginTarget(s, target, -1, {1.0f, 1.0f, 1.0f, 1.0f}))
    {
        // Window depth is -z here.
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, float(kSceneFrameSize), 0.0f, float(kSceneFrameSize), 0.0f, 1.0f);
        s.SetProjection(projection);
        s.device.SetDepthState(kFuncAlways, kDepthWriteOn);
        const int values[3] = {64, 128, 192};
        for (int band = 0; band < 3; ++band)
        {
            const uint8_t value = uint8_t(values[band]);
            const float x = 4.0f + 8.0f * float(band);
            s.Quad(x, 4.0f, x + 8.0f, 24.0f, -float(value) / 255.0f, {value, value, value, 255});
        }
        s.device.SetDepthState(kFuncDisabled, kDepthWriteOff);
        BeginSampling(s, kTargetTexture, kTexDim2D);
        const TextureCombinersHandle combiners = s.Combiners(
            {Stage(kTargetProperty, Word(kTex, kModulate, kPrimary), AlphaWord(kTex, kModulate, kPrimary))});
        s.device.SetTextureCombiners(combiners, 0);
        s.Quad(0.0f, 0.0f, 32.0f, 32.0f, 0.0f, {255, 0, 0, 255});
    }
    DestroyTarget(s, target);
}

// --- Vertex programs ---------------------------------------------------------------

// A vertex program that transforms by the built-in model-view-projection
// matrix and passes the vertex colour on, in each device's language: the
// OpenGL device reads the matrix from its own state, the Direct3D device
// from registers c0 to c3, which the program's parameters bind.
constexpr const char* kMvpProgramGL = "!!ARBvp1.0\n"
                                      "PARAM mvp[4] = { state.matrix.mvp };\n"
                                      "DP4 result.position.x, mvp[0], vertex.position;\n"
                                      "DP4 result.position.y, mvp[1], vertex.position;\n"
                                      "DP4 result.position.z, mvp[2], vertex.position;\n"
                                      "DP4 result.position.w, mvp[3], vertex.position;\n"
                                      "MOV result.color, vertex.color;\n"
                                      "END\n";
constexpr const char* kMvpProgramD3D9 = "vs_1_1\n"
                                        "dcl_position v0\n"
                                        "dcl_color v1\n"
                                        "dp4 oPos.x, v0, c0\n"
                                        "dp4 oPos.y, v0, c1\n"
                                        "dp4 oPos.z, v0, c2\n"
                                        "dp4 oPos.w, v0, c3\n"
                                        "mov oD0, v1\n";

// The same quad twice through the program, only the world matrix changed
// between the draws: the second must follow it.
void DrawVertexProgram(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    const bool d3d9 = s.device.GetRenderer() == kGfxRendererD3D9;
    GpuProgram* program = CreateGpuProgram(d3d9 ? kMvpProgramD3D9 : kMvpProgramGL, nullptr, nullptr);
    if (program == nullptr || !program->IsSupported())
    {
        s.failed = true;
        if (program != nullptr)
            program->Release();
        return;
    }
    const GpuProgramKind kind = d3d9 ? kGpuProgramD3DVertex : kGpuProgramArbVertex;
    s.device.SetShaders(kind, program, kGpuProgramNone, nullptr);
    GpuProgramParameters parameters;
    if (d3d9)
        parameters.AddMatrixParam(0, FastPropertyName("glstate_matrix_mvp"));
    program->ApplyParameters(parameters);
    s.SetPerspectiveProjection();
    for (float x : {-1.2f, 0.9f})
    {
        Matrix4x4f world;
        world.SetTranslate({x, x * 0.5f, -4.0f});
        s.device.SetWorldMatrix(world);
        s.Quad(-0.8f, -0.8f, 0.8f, 0.8f, 0.0f, kGradient);
    }
    s.device.SetShaders(kGpuProgramNone, nullptr, kGpuProgramNone, nullptr);
    program->Release();
}

// --- Vertex buffers and the dynamic buffer ---------------------------------------

// A fan of coloured triangles around the frame's centre, in window pixels.
struct FanMesh
{
    static constexpr int kSegments = 8;
    std::vector<float> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> indices;

    FanMesh()
    {
        positions.insert(positions.end(), {16.0f, 16.0f, 0.0f});
        colors.push_back({255, 255, 255, 255});
        for (int i = 0; i <= kSegments; ++i)
        {
            const float angle = float(i) / kSegments * 6.2831853f;
            positions.insert(positions.end(), {16.0f + 14.0f * std::cos(angle), 16.0f + 14.0f * std::sin(angle), 0.0f});
            colors.push_back(
                {uint8_t(255 * (i % 3 == 0)), uint8_t(255 * (i % 3 == 1)), uint8_t(255 * (i % 3 == 2)), 255});
        }
        for (int i = 1; i <= kSegments; ++i)
            indices.insert(indices.end(), {0, uint16_t(i), uint16_t(i + 1)});
    }
    int VertexCount() const { return int(colors.size()); }
};

ChannelBinding PositionAndColor()
{
    ChannelBinding binding;
    binding.Bind(kChannelSourceVertex, kBindTargetVertex);
    binding.Bind(kChannelSourceColor, kBindTargetColor);
    return binding;
}

void DrawVertexBuffer(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    FanMesh mesh;
    VertexStreams streams;
    streams.channels[kVertexChannelPosition] = mesh.positions.data();
    streams.channels[kVertexChannelColor] = mesh.colors.data();
    streams.vertexCount = mesh.VertexCount();
    streams.indices = mesh.indices.data();
    streams.indexCount = int(mesh.indices.size());
    VBO* vbo = s.device.CreateVBO();
    if (vbo == nullptr)
    {
        s.failed = true;
        return;
    }
    vbo->UpdateVertexData(streams);
    vbo->UpdateIndexData(streams);
    vbo->Draw(PositionAndColor(), 0, uint32_t(mesh.indices.size()), false, FanMesh::kSegments,
              uint32_t(mesh.VertexCount()), 0);
    s.device.DeleteVBO(vbo);
}

// The same fan as indexed triangles, then a strip and quads beside it, each
// through a chunk of the dynamic buffer.
void DrawDynamicBuffer(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
    DynamicVBO* dynamic = s.device.GetDynamicVBO();
    if (dynamic == nullptr)
    {
        s.failed = true;
        return;
    }
    struct Vertex
    {
        float position[3];
        ColorRGBA32 color;
    };
    const ChannelBinding binding = PositionAndColor();
    const VertexChannelMask mask = kVertexMaskPosition | kVertexMaskColor;
    // Callers write colours in the device's byte order.
    const bool swapColors = GetGraphicsCaps().swapVertexColorBytes;
    auto deviceColor = [swapColors](ColorRGBA32 color) {
        return swapColors ? ColorRGBA32{color.b, color.g, color.r, color.a} : color;
    };
    auto chunk =
        [&](DynamicVBORenderMode mode, const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices)
    {
        void* vertexData = nullptr;
        uint16_t* indexData = nullptr;
        if (!dynamic->GetChunk(mask, int(vertices.size()), int(indices.size()), mode, &vertexData, &indexData))
        {
            s.failed = true;
            return;
        }
        std::vector<Vertex> written = vertices;
        for (Vertex& vertex : written)
            vertex.color = deviceColor(vertex.color);
        std::memcpy(vertexData, written.data(), written.size() * sizeof(Vertex));
        if (!indices.empty())
            std::memcpy(indexData, indices.data(), indices.size() * sizeof(uint16_t));
        dynamic->ReleaseChunk(int(vertices.size()), int(indices.size()));
        dynamic->DrawChunk(binding);
    };

    const FanMesh fan;
    std::vector<Vertex> fanVertices;
    for (int i = 0; i < fan.VertexCount(); ++i)
    {
        const float* p = &fan.positions[size_t(i) * 3];
        // Half size, in the top left quarter.
        fanVertices.push_back({{p[0] * 0.5f, p[1] * 0.5f + 16.0f, 0.0f}, fan.colors[size_t(i)]});
    }
    chunk(kDrawIndexedTriangles, fanVertices, fan.indices);

    std::vector<Vertex> strip;
    for (int i = 0; i <= 3; ++i)
    {
        const float x = 17.0f + 4.5f * float(i);
        strip.push_back({{x, 18.0f, 0.0f}, {uint8_t(80 * i), 200, 40, 255}});
        strip.push_back({{x, 30.0f - float(i)}, {240, uint8_t(80 * i), 90, 255}});
    }
    chunk(kDrawTriangleStrip, strip, {});

    std::vector<Vertex> quads;
    for (int i = 0; i < 3; ++i)
    {
        const float x0 = 2.0f + 10.0f * float(i);
        const ColorRGBA32 color = {uint8_t(40 + 90 * i), 60, uint8_t(230 - 90 * i), 255};
        quads.push_back({{x0, 2.0f, 0.0f}, color});
        quads.push_back({{x0 + 8.0f, 2.0f, 0.0f}, color});
        quads.push_back({{x0 + 8.0f, 13.0f, 0.0f}, {255, 255, 255, 255}});
        quads.push_back({{x0, 13.0f, 0.0f}, color});
    }
    chunk(kDrawQuads, quads, {});
}

// One band of four quads whose colours change only from left to right, so
// that any split of a quad into triangles gives the same picture: the same
// vertices through a vertex buffer and through each kind of dynamic chunk.
struct BandVertex
{
    float position[3];
    ColorRGBA32 color;
};

std::vector<BandVertex> MakeBandColumn(int column)
{
    const float x = 3.0f + 6.5f * float(column);
    const ColorRGBA32 color = {uint8_t(250 - 60 * column), uint8_t(40 + 50 * column), uint8_t(30 * column), 255};
    return {{{x, 6.0f, 0.0f}, color}, {{x, 26.0f, 0.0f}, color}};
}

// Bottom and top vertex of each of the five columns, in order.
std::vector<BandVertex> MakeBand()
{
    std::vector<BandVertex> band;
    for (int column = 0; column <= 4; ++column)
    {
        const std::vector<BandVertex> pair = MakeBandColumn(column);
        band.insert(band.end(), pair.begin(), pair.end());
    }
    return band;
}

std::vector<uint16_t> MakeBandTriangles()
{
    std::vector<uint16_t> indices;
    for (uint16_t q = 0; q < 4; ++q)
    {
        const uint16_t b = uint16_t(2 * q);
        indices.insert(indices.end(), {b, uint16_t(b + 2), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 1)});
    }
    return indices;
}

void BeginBand(SceneDrawer& s)
{
    s.Begin(kGreyBackground);
    s.SetPixelProjection();
}

void DrawBandVertexBuffer(SceneDrawer& s)
{
    BeginBand(s);
    std::vector<BandVertex> band = MakeBand();
    std::vector<uint16_t> indices = MakeBandTriangles();
    VertexStreams streams;
    streams.channels[kVertexChannelPosition] = band.data()->position;
    streams.strides[kVertexChannelPosition] = sizeof(BandVertex);
    streams.channels[kVertexChannelColor] = &band.data()->color;
    streams.strides[kVertexChannelColor] = sizeof(BandVertex);
    streams.vertexCount = int(band.size());
    streams.indices = indices.data();
    streams.indexCount = int(indices.size());
    VBO* vbo = s.device.CreateVBO();
    if (vbo == nullptr)
    {
        s.failed = true;
        return;
    }
    vbo->UpdateVertexData(streams);
    vbo->UpdateIndexData(streams);
    vbo->Draw(PositionAndColor(), 0, uint32_t(indices.size()), false, 8, uint32_t(band.size()), 0);
    s.device.DeleteVBO(vbo);
}

// One chunk of the dynamic buffer, colours in the device's byte order as
// callers write them.
void DrawChunk(SceneDrawer& s, DynamicVBORenderMode mode, std::vector<BandVertex> vertices,
               const std::vector<uint16_t>& indices)
{
    DynamicVBO* dynamic = s.device.GetDynamicVBO();
    void* vertexData = nullptr;
    uint16_t* indexData = nullptr;
    if (dynamic == nullptr || !dynamic->GetChunk(kVertexMaskPosition | kVertexMaskColor, int(vertices.size()),
                                                 int(indices.size()), mode, &vertexData, &indexData))
    {
        s.failed = true;
        return;
    }
    if (GetGraphicsCaps().swapVertexColorBytes)
    {
        for (BandVertex& vertex : vertices)
            std::swap(vertex.color.r, vertex.color.b);
    }
    std::memcpy(vertexData, vertices.data(), vertices.size() * sizeof(BandVertex));
    if (!indices.empty())
        std::memcpy(indexData, indices.data(), indices.size() * sizeof(uint16_t));
    dynamic->ReleaseChunk(int(vertices.size()), int(indices.size()));
    dynamic->DrawChunk(PositionAndColor());
}

void DrawBandDynamicTriangles(SceneDrawer& s)
{
    BeginBand(s);
    DrawChunk(s, kDrawIndexedTriangles, MakeBand(), MakeBandTriangles());
}

void DrawBandDynamicStrip(SceneDrawer& s)
{
    BeginBand(s);
    DrawChunk(s, kDrawTriangleStrip, MakeBand(), {});
}

void DrawBandDynamicQuads(SceneDrawer& s)
{
    BeginBand(s);
    std::vector<BandVertex> quads;
    const std::vector<BandVertex> band = MakeBand();
    for (size_t q = 0; q < 4; ++q)
        quads.insert(quads.end(), {band[2 * q], band[2 * q + 2], band[2 * q + 3], band[2 * q + 1]});
    DrawChunk(s, kDrawQuads, quads, {});
}

// Filled in this order: the clears, viewport and scissor first, so a
// failure there reads before the scenes that rely on them.
const DeviceScene kScenes[] = {
    {"Clear", DrawClear},
    {"ScissoredClear", DrawScissoredClear},
    {"Viewport", DrawViewport},
    {"ScissoredQuads", DrawScissoredQuads},
    {"ImmediateTriangles", DrawImmediateTriangles},
    {"ImmediateStripAndQuads", DrawImmediateStripAndQuads},
    {"ImmediateLines", DrawImmediateLines},
    {"ManyTriangles", DrawManyTriangles},
    {"ManyQuads", DrawManyQuads},
    {"LongStrip", DrawLongStrip},
    {"DepthTest", DrawDepthTest},
    {"DepthBias", DrawDepthBias},
    {"CullBack", DrawCullBack},
    {"CullFront", DrawCullFront},
    {"CullBackOddNegativeScale", DrawCullBackOddNegativeScale},
    {"CullBackInvertedProjection", DrawCullBackInvertedProjection},
    {"CullBackUserBackface", DrawCullBackUserBackface},
    {"AlphaBlend", DrawAlphaBlend},
    {"AdditiveBlend", DrawAdditiveBlend},
    {"MultiplyBlend", DrawMultiplyBlend},
    {"BlendConstantColor", DrawBlendConstantColor},
    {"BlendConstantAlpha", DrawBlendConstantAlpha},
    {"ColorMask", DrawColorMask},
    {"AlphaTest", DrawAlphaTest},
    {"DirectionalLight", DrawDirectionalLight},
    {"PointLight", DrawPointLight},
    {"SpotLight", DrawSpotLight},
    {"LitVertexColors", DrawLitVertexColors},
    {"TwoLightsSpecular", DrawTwoLightsSpecular},
    {"LinearFog", DrawLinearFog},
    {"ExpFog", DrawExpFog},
    {"Exp2Fog", DrawExp2Fog},
    {"TextureReplace", DrawTextureReplace},
    {"TextureRepeated", DrawTextureRepeated},
    {"BilinearTexture", DrawBilinearTexture},
    {"ClampedBilinearTexture", DrawClampedBilinearTexture},
    {"TextureTimesPrimary", DrawChain<TextureTimesPrimaryChain>},
    {"DoubledProduct", DrawChain<DoubledProductChain>},
    {"ConstantLerp", DrawChain<ConstantLerpChain>},
    {"ConstantOneMinusPrimaryAlpha", DrawChain<ConstantOneMinusPrimaryAlphaChain>},
    {"TwoStagesAdd", DrawChain<TwoStagesAddChain>},
    {"TwoStagesSubtract", DrawChain<TwoStagesSubtractChain>},
    {"TwoStagesAddSigned", DrawChain<TwoStagesAddSignedChain>},
    {"MultiplyAdd", DrawChain<MultiplyAddChain>},
    {"Dot3", DrawChain<Dot3Chain>},
    {"ThreeStages", DrawChain<ThreeStagesChain>},
    {"TextureTimesPrimaryOnStageStates", DrawChainOnStageStates<TextureTimesPrimaryChain>},
    {"DoubledProductOnStageStates", DrawChainOnStageStates<DoubledProductChain>},
    {"ConstantLerpOnStageStates", DrawChainOnStageStates<ConstantLerpChain>},
    {"TwoStagesAddOnStageStates", DrawChainOnStageStates<TwoStagesAddChain>},
    {"TwoStagesSubtractOnStageStates", DrawChainOnStageStates<TwoStagesSubtractChain>},
    {"MultiplyAddOnStageStates", DrawChainOnStageStates<MultiplyAddChain>},
    {"ConstantOneMinusPrimaryAlphaOnStageStates", DrawChainOnStageStates<ConstantOneMinusPrimaryAlphaChain>},
    {"Dot3OnStageStates", DrawChainOnStageStates<Dot3Chain>},
    {"ThreeStagesOnStageStates", DrawChainOnStageStates<ThreeStagesChain>},
    {"TwoStagesAddSignedOnStageStates", DrawChainOnStageStates<TwoStagesAddSignedChain>},
    {"VertexProgram", DrawVertexProgram},
    {"VertexBuffer", DrawVertexBuffer},
    {"DynamicBuffer", DrawDynamicBuffer},
    {"BandVertexBuffer", DrawBandVertexBuffer},
    {"BandDynamicTriangles", DrawBandDynamicTriangles, 3, "BandVertexBuffer"},
    {"BandDynamicStrip", DrawBandDynamicStrip, 3, "BandVertexBuffer"},
    {"BandDynamicQuads", DrawBandDynamicQuads, 3, "BandVertexBuffer"},
    {"MipBias", DrawMipBias},
    {"ObjectTexGen", DrawObjectTexGen},
    {"EyeTexGen", DrawEyeTexGen},
    {"SphereMapTexGen", DrawSphereMapTexGen},
    // Where the reflection crosses from one face to the next, a rounding
    // apart picks the other face.
    {.name = "CubeReflectionTexGen", .draw = DrawCubeReflectionTexGen, .edgePixels = 11},
    // Each format within its own precision: the picture is exact in every
    // format, but the devices may widen 4- and 5-bit channels differently.
    {"FormatAlpha8", DrawFormatScene<kTexFormatAlpha8>},
    {"FormatARGB4444", DrawFormatScene<kTexFormatARGB4444>, 17},
    {"FormatRGB24", DrawFormatScene<kTexFormatRGB24>},
    {"FormatRGBA32", DrawFormatScene<kTexFormatRGBA32>},
    {"FormatARGB32", DrawFormatScene<kTexFormatARGB32>},
    {"FormatRGB565", DrawFormatScene<kTexFormatRGB565>, 8},
    {"FormatBGR24", DrawFormatScene<kTexFormatBGR24>},
    {"FormatDXT1", DrawFormatScene<kTexFormatDXT1>, 8},
    {"FormatDXT3", DrawFormatScene<kTexFormatDXT3>, 17},
    {"FormatDXT5", DrawFormatScene<kTexFormatDXT5>, 8},
    {"BorderColor", DrawBorderColor},
    {"SubRectangleUpload", DrawSubRectangleUpload},
    {"CubeTexture", DrawCubeTexture},
    {"VolumeTexture", DrawVolumeTexture},
    {"RenderTexture2D", DrawRenderTexture2D},
    {"RenderTextureReadBack", DrawRenderTextureReadBack, 3, "RenderTexture2D"},
    {"ReadBackPastTheTarget", DrawReadBackPastTheTarget},
    {"RenderTextureCubeFace", DrawRenderTextureCubeFace, 3, "RenderTexture2D"},
    {"FloatTarget", DrawFloatTarget},
    // Nothing in the picture covers part of a pixel, so resolving the
    // samples gives the frame drawn without them. Last, so that the back
    // buffer changes once.
    {.name = "MultisampledBackBuffer", .draw = DrawAlphaBlend, .sameAs = "AlphaBlend", .backBufferSamples = 4},
};

bool ReadFrame(GfxDevice& device, SceneFrame& outFrame, std::string& outError)
{
    SceneFrame frame;
    frame.width = frame.height = kSceneFrameSize;
    frame.pixels.resize(size_t(kSceneFrameSize) * kSceneFrameSize * 4);
    if (!device.ReadPixels(0, 0, kSceneFrameSize, kSceneFrameSize, frame.pixels.data()))
    {
        outError = "ReadPixels failed";
        return false;
    }
    // The same frame into an ARGB32 image, which takes the rows in the same order.
    std::vector<uint8_t> argb(frame.pixels.size());
    ImageReference image(kSceneFrameSize, kSceneFrameSize, kSceneFrameSize * 4, kTexFormatARGB32, argb.data());
    if (!device.ReadbackImage(image, 0, 0, kSceneFrameSize, kSceneFrameSize, 0, 0))
    {
        outError = "ReadbackImage failed";
        return false;
    }
    const size_t difference = FindDifferenceFromARGB(frame.pixels, argb);
    if (difference != kNoDifference)
    {
        outError = "ReadbackImage and ReadPixels disagree at byte " + std::to_string(difference);
        return false;
    }
    outFrame = std::move(frame);
    return true;
}
} // namespace

std::span<const DeviceScene> GetDeviceScenes()
{
    return kScenes;
}

std::string CheckSameAsFrame(const DeviceScene& scene, const SceneFrame& frame,
                             const std::vector<std::pair<std::string, SceneFrame>>& earlierFrames)
{
    if (scene.sameAs == nullptr)
        return {};
    for (const auto& [name, earlier] : earlierFrames)
    {
        if (name != scene.sameAs)
            continue;
        // No edge is left out: an edge step above any channel's range.
        const SceneFrameComparison result = CompareSceneFrames(earlier, frame, 1, 256, true);
        if (result.differingPixels == 0)
            return {};
        return std::to_string(result.differingPixels) + " pixels differ from " + name + ", " + result.firstDifference;
    }
    return std::string("no frame of ") + scene.sameAs + " drawn before";
}

bool DrawDeviceScene(GfxDevice& device, const DeviceScene& scene, SceneFrame& outFrame, std::string& outError)
{
    device.InvalidateState();
    SceneTextureScopes scopes(device);
    UploadSceneTextures(device, kTexFilterPoint);
    SceneDrawer drawer(device);
    if (!device.BeginFrame())
    {
        outError = "BeginFrame failed";
        return false;
    }
    scene.draw(drawer);
    device.SetTextureCombiners(drawer.GetColorOnly(), 0);
    device.EndFrame();
    drawer.ReleaseCombiners();
    if (drawer.failed)
    {
        outError = "the device refused a step of the scene";
        return false;
    }
    return ReadFrame(device, outFrame, outError);
}
