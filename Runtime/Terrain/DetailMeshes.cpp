/*
 * Builds the grass and small-object meshes of a terrain in two stages. RefreshPrototypes caches
 * geometry in the prototypes, packs their textures into one atlas and moves the cached uvs into
 * it. GenerateDetailMesh then stamps that geometry over one patch as often as the densities ask,
 * for one render mode per call. The cache has to be filled before meshes are made, since a
 * prototype without cached vertices is passed over. Placement, size and colour come from a
 * generator reseeded at each grid sample and from noise over the position, so equal input gives an
 * equal mesh.
 */
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kHiddenDontSave = 13;
constexpr int kWrapClamp = 1;
constexpr int kMaxAtlasSize = 2048;

// The quad is one unit wide about x = 0 and rises from y = 0 to 1, so scaling it by width and
// height leaves its foot on the ground. The corner order (bottom left, top left, top right, bottom
// right) must stay that of the corners table in GenerateDetailMesh, which pairs them by index.
void MakeQuad(DetailPrototype& prototype)
{
    prototype.vertices = {{-0.5f, 0.0f, 0.0f}, {-0.5f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {0.5f, 0.0f, 0.0f}};
    prototype.normals.assign(4, Vector3f{0.0f, 1.0f, 0.0f});
    prototype.uvs = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    // The bottom darker and transparent, where grass meets the ground.
    prototype.colors = {{160, 160, 160, 0}, {255, 255, 255, 255}, {255, 255, 255, 255}, {160, 160, 160, 0}};
    prototype.triangles = {0, 1, 2, 3, 2, 0};
}

// The cached mesh of a prefab: one material, a mesh with positions, uv and
// triangles. Answers the material's main texture, or null.
bool CopyPrefabMesh(DetailPrototype& prototype, Texture2D*& outTexture)
{
    GameObject* prefab = prototype.prototype.Dereference();
    if (prefab == nullptr)
        return false;
    Renderer* renderer = prefab->GetComponent<Renderer>();
    if (renderer == nullptr || renderer->GetMaterialCount() != 1)
        return false;
    Material* material = PPtr<Material>(renderer->GetMaterial(0)).Dereference();
    MeshFilter* filter = prefab->GetComponent<MeshFilter>();
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (material == nullptr || mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetUV().empty())
        return false;
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    // GenerateDetailMesh reads the uvs by vertex index, so their number has to equal that of the
    // vertices.
    const size_t count = mesh->GetVertices().size();
    if (triangles.empty() || mesh->GetUV().size() != count)
        return false;
    // Nothing is written before this point, so a refusal leaves the prototype as it was passed in.
    prototype.vertices = mesh->GetVertices();
    prototype.uvs = mesh->GetUV();
    // White is neutral in Modulate: 255 * t / 255 gives the tint t back.
    prototype.colors =
        mesh->GetColors().size() == count ? mesh->GetColors() : std::vector<ColorRGBA32>(count, {255, 255, 255, 255});
    prototype.normals.assign(count, Vector3f{0.0f, 1.0f, 0.0f});
    if (mesh->GetTangentSpace().size() == count)
    {
        for (size_t i = 0; i < count; ++i)
            prototype.normals[i] = mesh->GetTangentSpace()[i].normal;
    }
    prototype.triangles.assign(triangles.begin(), triangles.end());
    outTexture = ObjectCast<Texture2D>(material->GetTexture(FastPropertyName("_MainTex")));
    return true;
}

// A linear congruential step: unsigned overflow wraps, and the result is bits 16 to 30 scaled to 0
// to 1, both ends included. From state 0 the next state is 2531011, whose upper bits give 38, so
// the value is 38 / 32767, about 0.0012.
float NextRandom(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return float((state >> 16) & 0x7fff) / 32767.0f;
}

// The formats whose pixels are read directly.
bool IsPixelAccessFormat(TextureFormat format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatARGB32;
}

// Rounded to the nearest byte; the value is clamped first, so truncating
// the non-negative sum is the rounding.
uint8_t ToByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

uint8_t Modulate(uint8_t a, uint8_t b)
{
    return uint8_t(uint32_t(a) * b / 255);
}
} // namespace

// Rebuilds geometry, atlas and uvs together. The uvs are mapped into the atlas in place, so they
// must start from fresh copies; mapping them a second time would shrink them again.
void DetailDatabase::RefreshPrototypes()
{
    std::vector<Texture2D*> textures(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        prototype.vertices.clear();
        prototype.normals.clear();
        prototype.uvs.clear();
        prototype.colors.clear();
        prototype.triangles.clear();
        bool usable = false;
        if (prototype.usePrototypeMesh == 0)
        {
            textures[i] = prototype.prototypeTexture.Dereference();
            usable = textures[i] != nullptr;
            if (usable)
                MakeQuad(prototype);
        }
        else
        {
            usable = CopyPrefabMesh(prototype, textures[i]);
        }
        // The empty vertex list is the sign by which GenerateDetailMesh skips this prototype. Its
        // entry stays, because patches refer to prototypes by index.
        if (!usable)
        {
            prototype.vertices.clear();
            prototype.normals.clear();
            prototype.uvs.clear();
            prototype.colors.clear();
            prototype.triangles.clear();
            textures[i] = nullptr;
        }
    }

    Texture2D* atlas = m_AtlasTexture.Dereference();
    if (atlas == nullptr)
    {
        atlas = CreateObject<Texture2D>();
        atlas->SetHideFlags(kHiddenDontSave);
        atlas->InitTexture(2, 2, kTexFormatARGB32, true, 1);
        atlas->SetWrapMode(kWrapClamp);
        m_AtlasTexture = PPtr<Texture2D>(atlas);
    }
    std::vector<Rectf> rects(m_DetailPrototypes.size(), Rectf{0.0f, 0.0f, 0.0f, 0.0f});
    if (!textures.empty())
        PackTexturesUnique(*atlas, kMaxAtlasSize, textures, rects, 0);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        // Scales a uv of 0 to 1 into the prototype's rectangle: with x 0.5 and width 0.25, a uv.x
        // of 1 becomes 0.75.
        for (Vector2f& uv : m_DetailPrototypes[i].uvs)
            uv = {rects[i].x + uv.x * rects[i].width, rects[i].y + uv.y * rects[i].height};
    }
    m_PrototypesDirty = false;
}

// Counts first and fills second, so the arrays are sized before the filling starts. Answers null
// for a patch that CheckPatch refuses or when there is no object of this render mode to place,
// otherwise a newly created mesh.
Mesh* DetailDatabase::GenerateDetailMesh(int px, int py, const Vector3f& terrainSize, bool useLightmap, int renderMode)
{
    if (!CheckPatch(px, py))
        return nullptr;
    const DetailPatch& patch = m_Patches[size_t(px) + size_t(py) * m_PatchCount];
    const int s = m_PatchSamples;
    const size_t slotSize = size_t(s) * s;

    // The prototype of each slot that takes part, null for the others.
    std::vector<const DetailPrototype*> slots(patch.layerIndices.size(), nullptr);
    int vertexCount = 0;
    int indexCount = 0;
    for (size_t k = 0; k < slots.size(); ++k)
    {
        const size_t index = patch.layerIndices[k];
        if (index >= m_DetailPrototypes.size())
            continue;
        const DetailPrototype& prototype = m_DetailPrototypes[index];
        if (prototype.renderMode != renderMode || prototype.vertices.empty())
            continue;
        slots[k] = &prototype;
        int64_t total = 0;
        for (size_t i = 0; i < slotSize; ++i)
            total += patch.numberOfObjects[k * slotSize + i];
        const int v = int(prototype.vertices.size());
        // The cap works in whole objects, and earlier slots take the room first: with space for 10
        // vertices left, a four-vertex quad fits twice.
        const int64_t count = std::min<int64_t>(total, (kMaxDetailVertices - vertexCount) / v);
        vertexCount += int(count) * v;
        indexCount += int(count) * int(prototype.triangles.size());
    }
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;

    Texture2D* lightmap = m_Owner.GetLightmap();
    if (lightmap != nullptr && !IsPixelAccessFormat(lightmap->GetTextureFormat()))
    {
        ErrorString("Unsupported terrain lightmap format. Please make the lightmap a RGB24 or RGBA32 format.");
        lightmap = nullptr;
    }
    if (!useLightmap)
        lightmap = nullptr;

    // The counts are known, so the arrays are written in place in the mesh
    // instead of being gathered and copied into it.
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetHideFlags(kHiddenDontSave);
    mesh->Clear();
    std::vector<Vector3f>& vertices = mesh->GetVertices();
    std::vector<ColorRGBA32>& colors = mesh->GetColors();
    std::vector<Vector2f>& uvs = mesh->GetUV();
    std::vector<Vector2f>& uvs1 = mesh->GetUV1();
    vertices.resize(size_t(vertexCount));
    colors.resize(size_t(vertexCount));
    uvs.resize(size_t(vertexCount));
    if (renderMode == 0)
        uvs1.resize(size_t(vertexCount));
    std::vector<Vector3f> normals(renderMode == 1 ? size_t(vertexCount) : 0);
    std::vector<uint16_t> indices(static_cast<size_t>(indexCount));
    size_t written = 0;
    size_t indicesWritten = 0;

    const Heightmap& heightmap = m_Owner.GetHeightmap();
    const float samples = float(m_PatchCount * s);
    const float cell = 1.0f / samples;
    // Neutral light is 0.5 * k2, so without a lightmap mode 1 keeps the colour as it is and the
    // other modes store it halved.
    const float k2 = renderMode == 1 ? 2.0f : 1.0f;
    for (size_t k = 0; k < slots.size(); ++k)
    {
        const DetailPrototype* prototype = slots[k];
        if (prototype == nullptr)
            continue;
        const int v = int(prototype->vertices.size());
        ColorRGBA dry = prototype->dryColor;
        ColorRGBA healthy = prototype->healthyColor;
        // Modulate multiplies alpha too, so outside mode 1 the vertices end with alpha 0, whatever
        // the cached colours hold.
        if (renderMode != 1)
            dry.a = healthy.a = 0.0f;
        for (int ly = 0; ly < s; ++ly)
        {
            for (int lx = 0; lx < s; ++lx)
            {
                const int density = patch.numberOfObjects[(k * s + ly) * s + lx];
                if (density == 0)
                    continue;
                // Seeding from patch, slot and sample makes the random draws independent of what
                // was generated before. While the vertex cap is not reached, raising one density
                // keeps that sample's earlier objects in place and adds more after them, and other
                // samples do not move.
                m_RandomState = uint32_t((m_PatchCount * px + py) * 1013 + (int(k) * s + ly) * s + lx);
                // The same bound as the count above, so the slot gets the objects
                // it was counted with, and never more than the arrays hold.
                const int count =
                    std::min({density, (kMaxDetailVertices - int(written)) / v, (vertexCount - int(written)) / v});
                for (int object = 0; object < count; ++object)
                {
                    // The draws serve x, z and, outside mode 0, the angle, in that order; swapping
                    // or adding one moves the objects.
                    const float r1 = NextRandom(m_RandomState);
                    const float r2 = NextRandom(m_RandomState);
                    // Sample, patch and jitter add up: with 4 patches of 8 samples, lx 2, px 1 and
                    // r1 0.5 the sum is 0.0625 + 0.25 + 0.015625 = 0.328125 of the terrain's
                    // width.
                    const float u = float(lx) / samples + float(px) / float(m_PatchCount) + r1 * cell;
                    const float w = float(ly) / samples + float(py) / float(m_PatchCount) + r2 * cell;
                    const Vector3f position{terrainSize.x * u, heightmap.GetInterpolatedHeight(u, w),
                                            terrainSize.z * w};
                    // Maps -0.69 to 0 and 0.793 to 1. The same value picks colour and size: 0 is
                    // the dry colour at the minimum size, 1 the healthy colour at the maximum. It
                    // is not clamped here; ToByte limits the colours later, while the sizes follow
                    // it as it is.
                    const float noise =
                        (PerlinNoise(prototype->noiseSpread * position.x, prototype->noiseSpread * position.z) +
                         0.69f) /
                        1.483f;
                    ColorRGBA color{
                        dry.r * (1.0f - noise) + healthy.r * noise, dry.g * (1.0f - noise) + healthy.g * noise,
                        dry.b * (1.0f - noise) + healthy.b * noise, dry.a * (1.0f - noise) + healthy.a * noise};
                    ColorRGBA light{0.5f * k2, 0.5f * k2, 0.5f * k2, 1.0f};
                    if (lightmap != nullptr)
                    {
                        ColorRGBA sample = lightmap->GetPixelBilinear(0, u, w);
                        if (prototype->grayscaleLighting != 0)
                            sample.r = sample.g = sample.b = 0.3f * sample.r + 0.59f * sample.g + 0.11f * sample.b;
                        // Blends from the neutral 0.5 at factor 0 to the lightmap at factor 1.
                        // With factor 0.5, a sample of 0.8 and k2 of 2 the light is 2 * (0.25 +
                        // 0.4) = 1.3; ToByte cuts off a colour that this lifts above 1.
                        const float f = prototype->lightmapFactor;
                        light = {k2 * (0.5f * (1.0f - f) + sample.r * f), k2 * (0.5f * (1.0f - f) + sample.g * f),
                                 k2 * (0.5f * (1.0f - f) + sample.b * f), 1.0f};
                    }
                    color.r *= light.r;
                    color.g *= light.g;
                    color.b *= light.b;
                    const ColorRGBA32 tint{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
                    const size_t first = written;
                    for (size_t i = 0; i < size_t(v); ++i)
                    {
                        const ColorRGBA32 c = prototype->colors[i];
                        colors[first + i] = {Modulate(c.r, tint.r), Modulate(c.g, tint.g), Modulate(c.b, tint.b),
                                             Modulate(c.a, tint.a)};
                        uvs[first + i] = prototype->uvs[i];
                    }
                    if (renderMode == 0)
                    {
                        // The quad opens towards the camera in the shader.
                        const float half =
                            0.5f * (prototype->minWidth + noise * (prototype->maxWidth - prototype->minWidth));
                        const float height =
                            prototype->minHeight + noise * (prototype->maxHeight - prototype->minHeight);
                        // The object's vertices share one position and differ by these offsets.
                        // Widths 1 to 2 with noise 0.5 make half 0.75. A prefab's mesh can have
                        // more than four vertices; those past the fourth get a zero offset.
                        const Vector2f corners[4] = {{-half, 0.0f}, {-half, height}, {half, height}, {half, 0.0f}};
                        for (size_t i = 0; i < size_t(v); ++i)
                        {
                            vertices[first + i] = position;
                            uvs1[first + i] = i < 4 ? corners[i] : Vector2f{0.0f, 0.0f};
                        }
                    }
                    else
                    {
                        const float angle = NextRandom(m_RandomState) * 6.283185f;
                        const Quaternionf rotation{0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
                        const float width = prototype->minWidth * (1.0f - noise) + prototype->maxWidth * noise;
                        const float height = prototype->minHeight * (1.0f - noise) + prototype->maxHeight * noise;
                        Matrix4x4f transform;
                        // Width serves both x and z. The normals below are turned but not scaled,
                        // and so keep their length.
                        transform.SetTRS(position, rotation, {width, height, width});
                        for (size_t i = 0; i < size_t(v); ++i)
                        {
                            vertices[first + i] = transform.TransformPoint(prototype->vertices[i]);
                            if (renderMode == 1)
                                normals[first + i] = RotateVector(rotation, prototype->normals[i]);
                        }
                    }
                    // Prototype indices count from 0, so they are moved by the object's first
                    // vertex: with first 8 the quad becomes 8, 9, 10, 11, 10, 8. The sum is stored
                    // in 16 bits, so kMaxDetailVertices must not pass 65536.
                    for (uint16_t index : prototype->triangles)
                        indices[indicesWritten++] = uint16_t(index + first);
                    written += size_t(v);
                }
            }
        }
    }

    // Should fewer objects be written than counted, the unfilled tail goes here, before the bounds
    // are taken from the vertices.
    vertices.resize(written);
    colors.resize(written);
    uvs.resize(written);
    if (renderMode == 0)
        uvs1.resize(written);
    normals.resize(renderMode == 1 ? written : 0);
    indices.resize(indicesWritten);
    mesh->RecalculateBounds();
    mesh->SetChannelsDirty(true, false);
    if (renderMode == 1)
        mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(indices.data(), indices.size(), 0, kMeshIndices16Bit);
    return mesh;
}
