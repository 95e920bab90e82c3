/*
 * Splat weights live in a list of ARGB32 textures, four splats to a texture, with splat s in
 * channel s % 4 (red first) of texture s / 4. Painting writes those textures and only marks the
 * base map dirty, while changes of splats or resolution rebuild it at once. A rebuild unpacks the
 * weights to bytes, picks a mip of each splat texture and sums the weighted colours per base-map
 * pixel in fixed point. The splat list, the alpha texture list and the two resolutions are shared
 * by all these steps, so the lists must agree before a rebuild reads them.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Used for the alpha textures and the base map, which cover the terrain once: filtering at a
// border must not bring in texels from the opposite edge.
constexpr int kWrapClamp = 1;
constexpr uint32_t kHiddenDontSave = 13;

// One splat's texture as the base map reads it: a mip of about one texel per
// base-map pixel, walked in fixed point with 16 fractional bits.
struct SplatSampler
{
    // Texels of the chosen mip, row after row, with width as the stride. The defaults below
    // describe a single texel: with both steps 0 the walk never leaves element 0.
    std::vector<uint32_t> pixels;
    int64_t width = 1;
    int64_t stepX = 0;
    int64_t stepY = 0;
    // ANDed onto a position after each step. The result cannot exceed the mask, so the whole part
    // stays below the mip's size. For a width of 256 the mask is 0xffffff, and stepping past texel
    // 255 comes round to the start.
    int64_t maskX = 0xffff;
    int64_t maskY = 0xffff;
    int64_t x = 0;
    int64_t y = 0;
    // Index of the first texel of the current source row, worked out once per base-map row so that
    // the pixel loop only adds the column.
    int64_t rowOffset = 0;
};

// Picks the mip whose texel count comes close to the pixel count. The argument is a ratio of areas
// and each mip quarters the area, hence half the base-2 logarithm: 256 texels per pixel give 8 *
// 0.5 = mip 4, which is 16 times smaller along each side.
int ChooseMip(const Texture2D& texture, int64_t texelsPerPixel)
{
    if (texelsPerPixel < 1)
        return 0;
    int mip = int(std::log(double(texelsPerPixel)) / std::log(2.0) * 0.5);
    int last = texture.CountMipMaps() - 1;
    // Block formats keep whole 4 x 4 blocks: no mip smaller than a block.
    if (IsCompressedTextureFormat(texture.GetTextureFormat()))
    {
        // Steps back from the smallest mips until both sides measure at least 4; a texture that is
        // smaller than that to begin with ends at mip 0.
        while (last > 0 && ((texture.GetDataWidth() >> last) < 4 || (texture.GetDataHeight() >> last) < 4))
            --last;
    }
    return std::clamp(mip, 0, std::max(last, 0));
}

// Prepares the walk over one splat texture. With a terrain of 512, a tile of 16, a base map of 512
// and a 256 x 256 texture: 32 repetitions, 16 pixels per tile, 65536 / 256 = 256 texels per pixel,
// so mip 4 with 16 texels a side, and a step of 16 * 32 / 512 = one texel, stored as 65536.
SplatSampler MakeSampler(const SplatPrototype& splat, int splatIndex, const Vector3f& terrainSize, int64_t baseSize)
{
    SplatSampler sampler;
    const Texture2D* texture = splat.texture.Dereference();
    if (texture == nullptr)
    {
        ErrorString(FormatString("Terrain splat %d is null", splatIndex));
        // One opaque white texel stands in for the missing texture, so the splat still adds its
        // weight to the blend and the sampler list keeps one entry per splat.
        sampler.pixels.assign(1, 0xffffffffu);
        return sampler;
    }
    // A tile size of 0 or less covers the terrain once; a tile larger than
    // the terrain still counts one repetition.
    const float tileX = splat.tileSize.x > 0.0f ? splat.tileSize.x : terrainSize.x;
    const float tileZ = splat.tileSize.y > 0.0f ? splat.tileSize.y : terrainSize.z;
    double repeatX = tileX > 0.0f ? double(terrainSize.x) / double(tileX) : 1.0;
    double repeatZ = tileZ > 0.0f ? double(terrainSize.z) / double(tileZ) : 1.0;
    if (!std::isfinite(repeatX) || repeatX < 1.0)
        repeatX = 1.0;
    if (!std::isfinite(repeatZ) || repeatZ < 1.0)
        repeatZ = 1.0;
    // The upper limit keeps the fixed-point steps bounded when a tile is tiny compared with the
    // terrain.
    repeatX = std::min(repeatX, 65536.0);
    repeatZ = std::min(repeatZ, 65536.0);
    // At least one pixel per tile, even with more repetitions than base-map pixels; otherwise the
    // texel ratio below would divide by zero.
    const int64_t pixelsX = std::max<int64_t>(1, int64_t(double(baseSize) / repeatX));
    const int64_t pixelsZ = std::max<int64_t>(1, int64_t(double(baseSize) / repeatZ));
    const int64_t texels = int64_t(texture->GetDataWidth()) * texture->GetDataHeight() / (pixelsX * pixelsZ);
    const int mip = ChooseMip(*texture, texels);
    const int64_t width = std::max(texture->GetDataWidth() >> mip, 1);
    const int64_t height = std::max(texture->GetDataHeight() >> mip, 1);
    sampler.pixels.assign(size_t(width * height), 0u);
    if (!texture->ExtractImageRGBA32(mip, reinterpret_cast<uint8_t*>(sampler.pixels.data())))
        ErrorString("Failed to get pixels of splat texture");
    sampler.width = width;
    sampler.stepX = int64_t(double(width) * repeatX / double(baseSize) * 65536.0);
    sampler.stepY = int64_t(double(height) * repeatZ / double(baseSize) * 65536.0);
    sampler.maskX = width * 65536 - 1;
    sampler.maskY = height * 65536 - 1;
    // Starts half a step in, so that samples fall in the middle of the span each pixel covers.
    // Columns get the same offset at the start of every row.
    sampler.y = (sampler.stepY / 2) & sampler.maskY;
    return sampler;
}
} // namespace

SplatDatabase::SplatDatabase(TerrainData& owner)
    : m_Owner(owner)
{
}

// The base map is made by RecalculateBaseMap and ends with this object; the pointer is null if
// none was ever built.
SplatDatabase::~SplatDatabase()
{
    if (Texture2D* baseMap = m_BaseMap.Dereference())
        DestroyObject(baseMap);
}

// Overwrites mip 0 of the whole texture. With fullFirstWeight the red channel is 255, giving the
// texture's first splat full weight; otherwise all four weights are 0. Expects four bytes per
// pixel in ARGB order.
void SplatDatabase::FillAlphaTexture(Texture2D& texture, bool fullFirstWeight)
{
    ImageReference image;
    if (!texture.GetImageReference(image, 0, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    // ARGB32 keeps a pixel's bytes as A, R, G, B.
    const uint8_t pixel[4] = {0, uint8_t(fullFirstWeight ? 255 : 0), 0, 0};
    for (int row = 0; row < image.GetHeight(); ++row)
    {
        uint8_t* out = image.GetRowPtr(row);
        for (int column = 0; column < image.GetWidth(); ++column)
            std::memcpy(out + size_t(column) * 4, pixel, 4);
    }
    texture.Apply();
}

// Makes a texture but does not add it to the list; the caller stores it. Pass true only for the
// first texture: a full red channel in a later one would add a second full weight to every pixel.
PPtr<Texture2D> SplatDatabase::CreateAlphaTexture(bool fullFirstWeight)
{
    Texture2D* texture = CreateObject<Texture2D>();
    // InitResolutions can store a value outside the limits, so the size is limited here before
    // memory is allocated.
    const int resolution = std::clamp(m_AlphamapResolution, kMinResolution, kMaxResolution);
    texture->Resize(resolution, resolution, kTexFormatARGB32, true);
    texture->SetWrapMode(kWrapClamp);
    FillAlphaTexture(*texture, fullFirstWeight);
    texture->SetName(FormatString("SplatAlpha %d", int(m_AlphaTextures.size())));
    return PPtr<Texture2D>(texture);
}

Texture2D* SplatDatabase::GetAlphamapTexture(int index) const
{
    if (index < 0 || size_t(index) >= m_AlphaTextures.size())
    {
        ErrorString(FormatString("Alphamap texture %d is outside the terrain's %zu alphamap textures", index,
                                 m_AlphaTextures.size()));
        return nullptr;
    }
    return m_AlphaTextures[size_t(index)].Dereference();
}

// Works in 64 bits so that x + width cannot wrap around for int arguments. At a resolution of 512,
// x = 500 with width 12 just fits and 13 is refused; an empty block is accepted even at the far
// edge.
std::string SplatDatabase::DescribeBlockRefusal(int64_t x, int64_t y, int64_t width, int64_t height) const
{
    const int64_t resolution = m_AlphamapResolution;
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > resolution || y + height > resolution)
        return FormatString("Alphamap block (%ld, %ld) of %ld x %ld lies outside the %ld x %ld alphamap", long(x),
                            long(y), long(width), long(height), long(resolution), long(resolution));
    return {};
}

bool SplatDatabase::CheckBlock(int64_t x, int64_t y, int64_t width, int64_t height) const
{
    const std::string refusal = DescribeBlockRefusal(x, y, width, height);
    if (!refusal.empty())
        ErrorString(refusal);
    return refusal.empty();
}

// Fills out with width * height * splats floats, all weights of one pixel side by side. A texture
// that is null or cannot be read leaves its splats at 0, and the call still returns true; only a
// block outside the alphamap gives false.
bool SplatDatabase::GetAlphamaps(int x, int y, int width, int height, float* out) const
{
    if (!CheckBlock(x, y, width, height))
        return false;
    const size_t splats = m_Splats.size();
    const size_t pixels = size_t(width) * size_t(height);
    std::fill(out, out + pixels * splats, 0.0f);
    std::vector<ColorRGBA> colors;
    for (size_t t = 0; t < m_AlphaTextures.size(); ++t)
    {
        const Texture2D* texture = m_AlphaTextures[t].Dereference();
        if (texture == nullptr)
        {
            ErrorString(FormatString("splatdatabase alphamap %d is null", int(t)));
            continue;
        }
        if (!texture->GetPixels(x, y, width, height, 0, colors) || colors.size() < pixels)
            continue;
        for (size_t p = 0; p < pixels; ++p)
        {
            const float channels[4] = {colors[p].r, colors[p].g, colors[p].b, colors[p].a};
            // The last texture may have spare channels. With 5 splats, texture 1 supplies splat 4
            // from red and the loop stops before green, which would otherwise land in the next
            // pixel's weights.
            for (size_t c = 0; c < 4 && t * 4 + c < splats; ++c)
                out[p * splats + t * 4 + c] = channels[c];
        }
    }
    return true;
}

// Takes values in the layout GetAlphamaps produces, and stores them as given without bringing
// their sum to 1. The base map is left stale until RecalculateBaseMapIfDirty, so several strokes
// can share one rebuild.
bool SplatDatabase::SetAlphamaps(int x, int y, int width, int height, const float* values)
{
    if (!CheckBlock(x, y, width, height))
        return false;
    const size_t splats = m_Splats.size();
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<ColorRGBA> colors;
    for (size_t t = 0; t < m_AlphaTextures.size(); ++t)
    {
        Texture2D* texture = m_AlphaTextures[t].Dereference();
        if (texture == nullptr)
        {
            ErrorString(FormatString("splatdatabase alphamap %d is null", int(t)));
            continue;
        }
        // Starts from zero so that channels without a splat are written as 0 rather than keeping
        // the previous texture's weights.
        colors.assign(pixels, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f});
        for (size_t p = 0; p < pixels; ++p)
        {
            float* channels[4] = {&colors[p].r, &colors[p].g, &colors[p].b, &colors[p].a};
            for (size_t c = 0; c < 4 && t * 4 + c < splats; ++c)
                *channels[c] = values[p * splats + t * 4 + c];
        }
        if (texture->SetPixels(x, y, width, height, colors.data(), int(colors.size()), 0))
            texture->Apply();
    }
    // Set before the users are told, so that one asking for an up-to-date base map during the
    // notification gets a rebuild.
    m_BaseMapDirty = true;
    m_Owner.UpdateUsers(TerrainData::kAlphamapsChanged);
    return true;
}

// Replaces the splat list and fits the alpha textures to it. Kept textures retain their painted
// weights by position, so reordering splats does not move their weights. Too many splats are
// refused before anything changes.
bool SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& prototypes)
{
    if (prototypes.size() > size_t(kMaxSplats))
    {
        ErrorString(FormatString("A terrain takes at most %d splats, not %zu", kMaxSplats, prototypes.size()));
        return false;
    }
    // Rounds up to whole textures: 0 splats need none, 4 need one and 5 need two.
    const size_t needed = (prototypes.size() + 3) / 4;
    while (m_AlphaTextures.size() < needed)
        m_AlphaTextures.push_back(CreateAlphaTexture(m_AlphaTextures.empty()));
    // Surplus textures are destroyed while the list still refers to them; the resize afterwards
    // drops the entries.
    for (size_t t = needed; t < m_AlphaTextures.size(); ++t)
    {
        if (Texture2D* texture = m_AlphaTextures[t].Dereference())
            DestroyObject(texture);
    }
    m_AlphaTextures.resize(needed);
    m_Splats = prototypes;
    // Must follow both list updates, since the rebuild matches splats to alpha channels by index.
    // Users are told last and find the new base map in place.
    RecalculateBaseMap();
    m_Owner.SetDirty();
    m_Owner.UpdateUsers(TerrainData::kSplatPrototypesChanged);
    return true;
}

// Resizing discards the painted weights: the first texture goes back to full weight for splat 0
// and the others to zero.
void SplatDatabase::SetAlphamapResolution(int resolution)
{
    m_AlphamapResolution = std::clamp(resolution, kMinResolution, kMaxResolution);
    for (size_t t = 0; t < m_AlphaTextures.size(); ++t)
    {
        Texture2D* texture = m_AlphaTextures[t].Dereference();
        if (texture == nullptr)
            continue;
        texture->Resize(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
        FillAlphaTexture(*texture, t == 0);
    }
    RecalculateBaseMap();
}

void SplatDatabase::SetBaseMapResolution(int resolution)
{
    m_BaseMapResolution = std::clamp(resolution, kMinResolution, kMaxResolution);
    RecalculateBaseMap();
}

// Stores the values as they are, without limiting them or touching any texture; the work is left
// to a later rebuild.
void SplatDatabase::InitResolutions(int alphamapResolution, int baseMapResolution)
{
    m_AlphamapResolution = alphamapResolution;
    m_BaseMapResolution = baseMapResolution;
    m_BaseMapDirty = true;
}

// Fills gaps in the alpha texture list so that every splat has a channel. Textures already present
// keep their contents.
void SplatDatabase::CheckAlphaTextures()
{
    const size_t needed = (m_Splats.size() + 3) / 4;
    for (size_t t = 0; t < needed; ++t)
    {
        if (t < m_AlphaTextures.size() && m_AlphaTextures[t].Dereference() != nullptr)
            continue;
        const PPtr<Texture2D> created = CreateAlphaTexture(t == 0);
        // A null entry is replaced in place, keeping later textures at their index. Otherwise the
        // list holds exactly t entries, so the new texture lands at index t.
        if (t < m_AlphaTextures.size())
            m_AlphaTextures[t] = created;
        else
            m_AlphaTextures.push_back(created);
    }
    m_BaseMapDirty = true;
}

void SplatDatabase::RecalculateBaseMapIfDirty()
{
    if (m_BaseMapDirty)
        RecalculateBaseMap();
}

// Builds mip 0 of the base map from the current splats and weights, creating or resizing the
// texture when needed. Apply then finishes the update.
void SplatDatabase::RecalculateBaseMap()
{
    // A resolution stored unclamped (Init) is clamped here, where memory is
    // allocated for it.
    const int64_t baseSize = std::clamp<int64_t>(m_BaseMapResolution, kMinResolution, kMaxResolution);
    const int64_t alphaSize = std::clamp<int64_t>(m_AlphamapResolution, kMinResolution, kMaxResolution);
    Texture2D* baseMap = m_BaseMap.Dereference();
    if (baseMap == nullptr)
    {
        baseMap = CreateObject<Texture2D>();
        baseMap->SetHideFlags(kHiddenDontSave);
        baseMap->InitTexture(int(baseSize), int(baseSize), kTexFormatRGBA32, true, 1);
        baseMap->SetWrapMode(kWrapClamp);
        m_BaseMap = PPtr<Texture2D>(baseMap);
    }
    else if (baseMap->GetDataWidth() != baseSize || baseMap->GetDataHeight() != baseSize ||
             baseMap->GetTextureFormat() != kTexFormatRGBA32 || !baseMap->HasMipMap())
    {
        baseMap->Resize(int(baseSize), int(baseSize), kTexFormatRGBA32, true);
    }
    ImageReference image;
    // Returning here leaves the dirty flag as it was, so a rebuild that was pending stays pending.
    if (!baseMap->GetImageReference(image, 0, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    const size_t splats = m_Splats.size();
    if (splats == 0)
    {
        // Without splats the base map is plain white, alpha included.
        for (int row = 0; row < image.GetHeight(); ++row)
            std::memset(image.GetRowPtr(row), 255, size_t(image.GetWidth()) * 4);
    }
    else
    {
        const Vector3f terrainSize = m_Owner.GetHeightmap().GetSize();
        std::vector<SplatSampler> samplers;
        samplers.reserve(splats);
        for (size_t s = 0; s < splats; ++s)
            samplers.push_back(MakeSampler(m_Splats[s], int(s), terrainSize, baseSize));

        // Every weight of the alphamap as a byte, splats innermost.
        std::vector<uint8_t> weights(size_t(alphaSize * alphaSize) * splats, 0);
        std::vector<uint8_t> pixels;
        for (size_t t = 0; t < m_AlphaTextures.size() && t * 4 < splats; ++t)
        {
            const Texture2D* texture = m_AlphaTextures[t].Dereference();
            if (texture == nullptr)
            {
                ErrorString(FormatString("splatdatabase alphamap %d is null", int(t)));
                continue;
            }
            // The texture's own size is used for reading because it can differ from the stored
            // resolution. Where it is smaller, its last row and column are repeated; where it is
            // larger, the excess is not read.
            const int64_t width = texture->GetDataWidth();
            const int64_t height = texture->GetDataHeight();
            pixels.assign(size_t(std::max<int64_t>(width * height, 1)) * 4, 0);
            if (width < 1 || height < 1 || !texture->ExtractImageRGBA32(0, pixels.data()))
                continue;
            for (int64_t py = 0; py < alphaSize; ++py)
            {
                const int64_t sourceRow = std::min(py, height - 1);
                for (int64_t px = 0; px < alphaSize; ++px)
                {
                    const uint8_t* pixel = &pixels[size_t(sourceRow * width + std::min(px, width - 1)) * 4];
                    for (size_t c = 0; c < 4 && t * 4 + c < splats; ++c)
                        weights[size_t(py * alphaSize + px) * splats + t * 4 + c] = pixel[c];
                }
            }
        }

        // Alphamap cells per base-map pixel with 16 fractional bits. An alphamap of 512 under a
        // base map of 1024 gives 32768, so each cell serves two pixels in a row. Rounding down
        // keeps the last index below alphaSize.
        const int64_t advance = alphaSize * 65536 / baseSize;
        int64_t rowAccumulator = 0;
        for (int64_t row = 0; row < baseSize; ++row)
        {
            for (SplatSampler& sampler : samplers)
            {
                // Every row restarts at the same column position, while y carries on from row to
                // row.
                sampler.x = (sampler.stepX / 2) & sampler.maskX;
                sampler.rowOffset = (sampler.y >> 16) * sampler.width;
            }
            uint8_t* out = image.GetRowPtr(int(row));
            int64_t columnAccumulator = 0;
            for (int64_t column = 0; column < baseSize; ++column)
            {
                const uint8_t* weight =
                    &weights[size_t((rowAccumulator >> 16) * alphaSize + (columnAccumulator >> 16)) * splats];
                uint32_t sum = 0;
                for (size_t s = 0; s < splats; ++s)
                {
                    SplatSampler& sampler = samplers[s];
                    const uint32_t b = weight[s];
                    const uint32_t p = sampler.pixels[size_t((sampler.x >> 16) + sampler.rowOffset)];
                    // Scales red and blue together in one multiplication, and green apart, so
                    // products do not run into each other. A colour of 255 at weight 255 gives
                    // 65025 >> 8 = 254. The sums stay within their bytes as long as a pixel's
                    // weights total at most 255. Alpha is not blended and stays 0.
                    sum += ((((p & 0x00ff00ffu) * b) >> 8) & 0x00ff00ffu) | ((((p >> 8) & 0xffu) * b) & 0xff00u);
                    sampler.x = (sampler.x + sampler.stepX) & sampler.maskX;
                }
                // Red in the low byte: RGBA32's byte order on this machine.
                std::memcpy(out + column * 4, &sum, 4);
                columnAccumulator += advance;
            }
            for (SplatSampler& sampler : samplers)
                sampler.y = (sampler.y + sampler.stepY) & sampler.maskY;
            rowAccumulator += advance;
        }
    }
    baseMap->Apply();
    m_BaseMapDirty = false;
}

// Puts unusable stored values back to defaults and returns what was wrong, or an empty string. One
// bad resolution resets both to 512.
std::string SplatDatabase::CheckConsistency()
{
    std::string problem;
    if (m_AlphamapResolution < kMinResolution || m_AlphamapResolution > kMaxResolution ||
        m_BaseMapResolution < kMinResolution || m_BaseMapResolution > kMaxResolution)
    {
        problem =
            FormatString("alphamap and base map resolutions of %d and %d", m_AlphamapResolution, m_BaseMapResolution);
        m_AlphamapResolution = 512;
        m_BaseMapResolution = 512;
    }
    if (m_Splats.size() > size_t(kMaxSplats))
    {
        problem += (problem.empty() ? "" : "; ") + FormatString("%zu splats", m_Splats.size());
        // Both lists are emptied together, so no alpha texture is left without splats to match.
        // Nothing is rebuilt here.
        m_Splats.clear();
        m_AlphaTextures.clear();
    }
    return problem;
}
