/*
 * Keeps the two built-in GUI materials and turns a textured rectangle into vertices and indices
 * for the dynamic buffer. The materials are held by id in file-level variables, and their getters
 * first run MakeGUIShaders, so a destroyed material is made again on the next request.
 * MakeNinePartGrid works out four columns and four rows, and the two writers expand them to 16
 * vertices and 54 indices. DrawGUITexture fills and releases a chunk, then binds the texture to
 * the material and draws that chunk once for each pass that can be set.
 */
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Shaders/BuiltinShaderTexts.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// Hidden, never saved and never unloaded with a level.
constexpr uint32_t kGUIMaterialHideFlags = 13;

// The two materials by id: made again if something destroyed them.
InstanceID s_Material2D = 0;
InstanceID s_MaterialRect = 0;

void MakeGUIShaders()
{
    FindOrMakeBuiltinMaterial(s_Material2D, kGUITexture2DShaderText);
    FindOrMakeBuiltinMaterial(s_MaterialRect, kGUITextureRectShaderText);
}

const FastPropertyName& MainTex()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

// Nine cells of two triangles each. Vertices are numbered row by row, four to a row, so the first
// cell has corners 0, 1, 4 and 5 and is split along the edge from 4 to 1; the others follow the
// same winding.
constexpr uint16_t kNinePartIndices[kNinePartIndexCount] = {
    0, 4, 1,  1, 4,  5, 1, 5,  2,  2, 5,  6, 2, 6,  3,  3, 6,  7,  4,  8,  5,  5,  8,  9,  5,  9,  6,
    6, 9, 10, 6, 10, 7, 7, 10, 11, 8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15};

// Values of 2.0e9 and more in size, and NaN, fail the test and come back unrounded; the limit lies
// just under the largest 32-bit integer, 2147483647.
float RoundToPixel(float value)
{
    return std::fabs(value) < 2.0e9f ? static_cast<float>(RoundToInt(value)) : value;
}

DynamicVBO* GetDynamicVBO()
{
    return IsGfxDevice() ? GetGfxDevice().GetDynamicVBO() : nullptr;
}
} // namespace

Material* FindOrMakeBuiltinMaterial(InstanceID& id, const char* shaderText)
{
    if (Material* material = ObjectCast<Material>(FindObjectByInstanceID(id)))
        return material;
    Material* material = Material::CreateMaterialFromShaderText(shaderText, kGUIMaterialHideFlags);
    // Zero after a failure, so the next call tries again.
    id = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void DestroyBuiltinMaterial(InstanceID& id)
{
    if (Material* material = ObjectCast<Material>(FindObjectByInstanceID(id)))
    {
        // Fetched first, since the material cannot be asked once it is destroyed.
        Shader* shader = material->GetShader();
        DestroyObject(material);
        DestroyObject(shader);
    }
    id = 0;
}

Material* GetDefaultGUIMaterial()
{
    MakeGUIShaders();
    return ObjectCast<Material>(FindObjectByInstanceID(s_Material2D));
}

Shader* GetGUITexture2DShader()
{
    Material* material = GetDefaultGUIMaterial();
    return material != nullptr ? material->GetShader() : nullptr;
}

Shader* GetGUITextureRectShader()
{
    MakeGUIShaders();
    Material* material = ObjectCast<Material>(FindObjectByInstanceID(s_MaterialRect));
    return material != nullptr ? material->GetShader() : nullptr;
}

// Shader pointers handed out earlier, such as those a GUITextureBatch keeps, must not be used
// after this.
void ReleaseGUIMaterials()
{
    DestroyBuiltinMaterial(s_Material2D);
    DestroyBuiltinMaterial(s_MaterialRect);
}

Shader* GetGUIShaderFor(const Texture& texture)
{
    return texture.GetDimension() == kTexDim2D ? GetGUITexture2DShader() : GetGUITextureRectShader();
}

// An image of 640 by 480 in a device texture of 1024 by 512 gets the factors 0.625 and 0.9375 at
// shift 0.
void FixNonPowerOfTwoUVScale(PropertySheet& sheet, Texture& texture)
{
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    if (texture.GetDimension() != kTexDim2D || (IsPowerOfTwo(width) && IsPowerOfTwo(height)))
        return;
    // Both sizes are shifted as integers, which can change their ratio: an image 5 wide in a
    // device texture of 8 gives 5/8 = 0.625 at shift 0 but 2/4 = 0.5 at shift 1.
    const int shift = texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    auto factor = [shift](int data, int device)
    {
        // Rejects shifts outside 0 to 30 and a device size that shrinks to 0, which would be
        // divided by; a factor of 1 leaves the texture's own scale as it is.
        if (shift < 0 || shift > 30 || (device >> shift) < 1)
            return 1.0f;
        return static_cast<float>(data >> shift) / static_cast<float>(device >> shift);
    };
    TexEnv* env = sheet.FindTexEnv(MainTex());
    if (env == nullptr)
        return;
    env->SetTexture(texture.GetTextureID(), texture.GetUVScaleX() * factor(width, texture.GetGLWidth()),
                    texture.GetUVScaleY() * factor(height, texture.GetGLHeight()));
}

// With x 10.4, width 100, left and right 8 and a texture 64 wide, the columns are 10, 18, 102 and
// 110, and u over a full source is 0, 0.125, 0.875 and 1. Rounding both outer edges, not the
// width, lets rectangles that share an edge meet without a gap.
NinePartGrid MakeNinePartGrid(const Rectf& rectangle, const Rectf& source, const Texture& texture, int left, int right,
                              int top, int bottom)
{
    const float tw = static_cast<float>(texture.GetDataWidth());
    const float th = static_cast<float>(texture.GetDataHeight());
    NinePartGrid grid;
    grid.x[0] = RoundToPixel(rectangle.x);
    grid.x[3] = RoundToPixel(rectangle.x + rectangle.width);
    grid.x[1] = grid.x[0] + static_cast<float>(left);
    grid.x[2] = grid.x[3] - static_cast<float>(right);
    grid.y[0] = RoundToPixel(rectangle.y);
    grid.y[3] = RoundToPixel(rectangle.y + rectangle.height);
    grid.y[1] = grid.y[0] + static_cast<float>(bottom);
    grid.y[2] = grid.y[3] - static_cast<float>(top);
    grid.u[0] = source.x;
    grid.u[3] = source.x + source.width;
    // A texture width of zero cannot be divided by, so the inner columns then take the outer
    // coordinates.
    grid.u[1] = tw > 0 ? grid.u[0] + static_cast<float>(left) / tw : grid.u[0];
    grid.u[2] = tw > 0 ? grid.u[3] - static_cast<float>(right) / tw : grid.u[3];
    grid.v[0] = source.y;
    grid.v[3] = source.y + source.height;
    grid.v[1] = th > 0 ? grid.v[0] + static_cast<float>(bottom) / th : grid.v[0];
    grid.v[2] = th > 0 ? grid.v[3] - static_cast<float>(top) / th : grid.v[3];
    return grid;
}

void WriteNinePartVertices(const NinePartGrid& grid, const ColorRGBA32& color, GUIVertex* out)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            out[row * 4 + column] = {{grid.x[column], grid.y[row], 0.0f}, color, {grid.u[column], grid.v[row]}};
    }
}

// Moves the table to a rectangle's own vertices: with firstVertex 32 the first triangle is 32, 36,
// 33.
void WriteNinePartIndices(uint16_t firstVertex, uint16_t* out)
{
    for (int i = 0; i < kNinePartIndexCount; ++i)
        out[i] = uint16_t(firstVertex + kNinePartIndices[i]);
}

bool WriteNinePartChunk(const NinePartGrid& grid, const ColorRGBA32& color)
{
    DynamicVBO* vbo = GetDynamicVBO();
    void* vertexData = nullptr;
    uint16_t* indices = nullptr;
    if (vbo == nullptr || !vbo->GetChunk(kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV, kNinePartVertexCount,
                                         kNinePartIndexCount, kDrawIndexedTriangles, &vertexData, &indices))
        return false;
    WriteNinePartVertices(grid, color, static_cast<GUIVertex*>(vertexData));
    WriteNinePartIndices(0, indices);
    vbo->ReleaseChunk(kNinePartVertexCount, kNinePartIndexCount);
    return true;
}

// Takes a chunk from the same dynamic buffer as GUITextureBatch, so a pending batch must be
// flushed before this call.
void DrawGUITexture(const Rectf& rectangle, Texture* texture, const Rectf& source, int left, int right, int top,
                    int bottom, const ColorRGBA32& tint, Material* material)
{
    MakeGUIShaders();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    DynamicVBO* vbo = GetDynamicVBO();
    if (vbo == nullptr)
        return;
    // The vertex colour goes in the byte order the device reads.
    const ColorRGBA32 color = GetGraphicsCaps().swapVertexColorBytes ? tint.RedBlueSwapped() : tint;
    const float x0 = RoundToPixel(rectangle.x);
    const float x3 = RoundToPixel(rectangle.x + rectangle.width);
    // The lower edge on the screen takes the bottom of the source.
    const float lower = RoundToPixel(rectangle.y + rectangle.height);
    const float upper = RoundToPixel(rectangle.y);
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        void* vertexData = nullptr;
        uint16_t* indices = nullptr;
        if (!vbo->GetChunk(kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV, 4, 6, kDrawIndexedTriangles,
                           &vertexData, &indices))
            return;
        GUIVertex* vertices = static_cast<GUIVertex*>(vertexData);
        const float u0 = source.x;
        const float u3 = source.x + source.width;
        vertices[0] = {{x0, lower, 0}, color, {u0, source.y}};
        vertices[1] = {{x3, lower, 0}, color, {u3, source.y}};
        vertices[2] = {{x0, upper, 0}, color, {u0, source.y + source.height}};
        vertices[3] = {{x3, upper, 0}, color, {u3, source.y + source.height}};
        // The two triangles share the edge from 1 to 2 and keep the winding of the nine-part
        // table.
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(indices, quad, sizeof(quad));
        vbo->ReleaseChunk(4, 6);
    }
    else
    {
        // Only the columns of this grid are kept. The rows are filled in below because y grows
        // downward here: for y 100, height 50, top 5 and bottom 10 they are 150, 140, 105 and 100.
        NinePartGrid grid = MakeNinePartGrid({rectangle.x, 0, rectangle.width, 0}, source, *texture, left, right, 0, 0);
        const float th = static_cast<float>(texture->GetDataHeight());
        grid.y[0] = lower;
        grid.y[1] = lower - static_cast<float>(bottom);
        grid.y[2] = upper + static_cast<float>(top);
        grid.y[3] = upper;
        grid.v[0] = source.y;
        grid.v[1] = th > 0 ? source.y + static_cast<float>(bottom) / th : source.y;
        grid.v[2] = th > 0 ? source.y + source.height - static_cast<float>(top) / th : source.y + source.height;
        grid.v[3] = source.y + source.height;
        if (!WriteNinePartChunk(grid, color))
            return;
    }
    if (material == nullptr)
        material = GetDefaultGUIMaterial();
    if (material == nullptr)
        return;
    PropertySheet& sheet = material->GetProperties();
    // Written into the material's own sheet, so a caller's material keeps this texture after the
    // draw.
    sheet.SetTexture(MainTex(), texture);
    FixNonPowerOfTwoUVScale(sheet, *texture);
    GetGfxDevice().SetEngineDepthBiasOffsets(0.0f, 0.0f);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (!material->SetPass(pass))
            continue;
        if (const ShaderPass* current = GetCurrentShaderPass())
            vbo->DrawChunk(current->GetChannels());
    }
}

void DrawGUITexture(const Rectf& rectangle, Texture* texture, int left, int right, int top, int bottom,
                    const ColorRGBA32& color, Material* material)
{
    DrawGUITexture(rectangle, texture, {0, 0, 1, 1}, left, right, top, bottom, color, material);
}

void DrawGUITexture(const Rectf& rectangle, Texture* texture, const ColorRGBA32& color, Material* material)
{
    DrawGUITexture(rectangle, texture, {0, 0, 1, 1}, 0, 0, 0, 0, color, material);
}
