#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<SplatPrototype> Splats(int count)
{
    return std::vector<SplatPrototype>(size_t(count));
}

// A splat texture of 2 x 2 RGBA32 pixels given as 0xAABBGGRR words.
ObjectPtr<Texture2D> MakeSplatTexture(const uint32_t (&pixels)[4])
{
    ObjectPtr<Texture2D> texture = CreateOwnedObject<Texture2D>();
    texture->InitTexture(2, 2, kTexFormatRGBA32, false, 1);
    std::memcpy(texture->GetRawImageData(), pixels, sizeof(pixels));
    return texture;
}

// Alpha textures and base maps are made by the database: they go with the
// test through their ids.
void DestroyAlphaTextures(const SplatDatabase& splats)
{
    for (int t = 0; t < splats.GetAlphaTextureCount(); ++t)
        DestroyObject(splats.GetAlphamapTexture(t));
}

TEST(SplatDatabase, AlphaTexturesFollowTheSplatCount)
{
    TerrainDataPtr terrain = MakeTerrainData(33, {32, 10, 32});
    SplatDatabase& splats = terrain->GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(16);
    LogCapture log;
    splats.SetSplatPrototypes(Splats(6));
    ASSERT_EQ(splats.GetAlphaTextureCount(), 2);
    EXPECT_EQ(splats.GetAlphamapTexture(0)->GetName(), "SplatAlpha 0");
    EXPECT_EQ(splats.GetAlphamapTexture(1)->GetName(), "SplatAlpha 1");
    EXPECT_EQ(splats.GetAlphamapTexture(0)->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(splats.GetAlphamapTexture(2), nullptr);
    EXPECT_EQ(splats.GetAlphamapTexture(-1), nullptr);
    EXPECT_TRUE(log.Contains("Alphamap texture 2 is outside the terrain's 2 alphamap textures"));

    // Full weight for the first splat, nothing for the rest; six weights a
    // pixel, rows along y.
    std::vector<float> weights(2 * 1 * 6, -1.0f);
    ASSERT_TRUE(splats.GetAlphamaps(14, 3, 2, 1, weights.data()));
    EXPECT_EQ(weights, (std::vector<float>{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));

    const std::vector<float> written = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    ASSERT_TRUE(splats.SetAlphamaps(5, 5, 1, 1, written.data()));
    EXPECT_TRUE(splats.IsBaseMapDirty());
    std::vector<ColorRGBA> colors;
    ASSERT_TRUE(splats.GetAlphamapTexture(1)->GetPixels(5, 5, 1, 1, 0, colors));
    EXPECT_NEAR(colors[0].r, 0.2f, 0.003f);
    EXPECT_NEAR(colors[0].g, 0.2f, 0.003f);
    EXPECT_EQ(colors[0].b, 0.0f) << "no third splat in the second texture";
    EXPECT_EQ(colors[0].a, 0.0f);
    EXPECT_FALSE(splats.GetAlphamaps(15, 0, 2, 1, weights.data()));

    EXPECT_FALSE(splats.SetSplatPrototypes(Splats(65)));
    EXPECT_TRUE(log.Contains("A terrain takes at most 64 splats, not 65"));
    EXPECT_EQ(splats.GetAlphaTextureCount(), 2);

    Texture2D* second = splats.GetAlphamapTexture(1);
    const InstanceID secondID = second->GetInstanceID();
    splats.SetSplatPrototypes(Splats(4));
    EXPECT_EQ(splats.GetAlphaTextureCount(), 1);
    EXPECT_EQ(FindObjectByInstanceID(secondID), nullptr);
    DestroyAlphaTextures(splats);
}

TEST(SplatDatabase, ResolutionsAreClamped)
{
    const struct
    {
        int requested;
        int stored;
    } cases[] = {{10, 16}, {4096, 2048}, {64, 64}};
    TerrainDataPtr terrain = MakeTerrainData(33, {32, 10, 32});
    SplatDatabase& splats = terrain->GetSplatDatabase();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        splats.SetAlphamapResolution(c.requested);
        EXPECT_EQ(splats.GetAlphamapResolution(), c.stored);
    }
    // The base map clamps the same way (a 2048 one is not made here: it is
    // slow to build under the sanitizers).
    splats.SetBaseMapResolution(10);
    EXPECT_EQ(splats.GetBaseMapResolution(), 16);
    EXPECT_EQ(splats.GetBaseMap()->GetDataWidth(), 16);
    // Init stores them as they are.
    terrain->Init(5, 16, 100000);
    EXPECT_EQ(splats.GetAlphamapResolution(), 5);
    EXPECT_EQ(splats.GetBaseMapResolution(), 100000);
    EXPECT_TRUE(splats.IsBaseMapDirty());
}

TEST(SplatDatabase, ANewAlphamapResolutionResetsTheWeights)
{
    TerrainDataPtr terrain = MakeTerrainData(33, {32, 10, 32});
    SplatDatabase& splats = terrain->GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(16);
    LogCapture log;
    splats.SetSplatPrototypes(Splats(2));
    const float weights[] = {0.0f, 1.0f};
    splats.SetAlphamaps(0, 0, 1, 1, weights);
    splats.SetAlphamapResolution(32);
    EXPECT_EQ(splats.GetAlphamapTexture(0)->GetDataWidth(), 32);
    float read[2];
    ASSERT_TRUE(splats.GetAlphamaps(0, 0, 1, 1, read));
    EXPECT_EQ(read[0], 1.0f);
    EXPECT_EQ(read[1], 0.0f);
    DestroyAlphaTextures(splats);
}

TEST(SplatDatabase, BaseMapBlendsTheSplatsInFixedPoint)
{
    TerrainDataPtr terrain = MakeTerrainData(33, {32, 10, 32});
    SplatDatabase& splats = terrain->GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(16);
    splats.RecalculateBaseMap();
    // No splats: all white, alpha included.
    const uint8_t* white = splats.GetBaseMap()->GetRawImageData();
    EXPECT_EQ(std::vector<uint8_t>(white, white + 16 * 16 * 4), std::vector<uint8_t>(16 * 16 * 4, 255));

    // Splat 0 is red and green in a checker of 2 x 2 texels, one tile over
    // the whole terrain; splat 1 has no texture and reads white.
    ObjectPtr<Texture2D> checker = MakeSplatTexture({0xff0000c8u, 0xff00c800u, 0xff00c800u, 0xff0000c8u});
    std::vector<SplatPrototype> prototypes = Splats(2);
    prototypes[0].texture = PPtr<Texture2D>(checker.get());
    prototypes[0].tileSize = {32, 32};
    LogCapture log;
    splats.SetSplatPrototypes(prototypes);
    EXPECT_TRUE(log.Contains("Terrain splat 1 is null"));
    // The left half of the alphamap all splat 0, the right half 128 / 255
    // of each.
    std::vector<float> weights(16 * 16 * 2);
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            weights[size_t(y * 16 + x) * 2] = x < 8 ? 1.0f : 128.0f / 255.0f;
            weights[size_t(y * 16 + x) * 2 + 1] = x < 8 ? 0.0f : 128.0f / 255.0f;
        }
    }
    ASSERT_TRUE(splats.SetAlphamaps(0, 0, 16, 16, weights.data()));
    splats.RecalculateBaseMapIfDirty();
    EXPECT_FALSE(splats.IsBaseMapDirty());
    const uint8_t* base = splats.GetBaseMap()->GetRawImageData();
    // Each texel covers 8 x 8 base-map pixels; the samplers start half a
    // step in. Channels are floor(c x w / 256) summed, alpha 0.
    auto pixel = [&](int x, int y)
    { return std::vector<uint8_t>(base + (y * 16 + x) * 4, base + (y * 16 + x) * 4 + 4); };
    EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{199, 0, 0, 0}));
    EXPECT_EQ(pixel(7, 9), (std::vector<uint8_t>{0, 199, 0, 0}));
    EXPECT_EQ(pixel(8, 0), (std::vector<uint8_t>{127, 100 + 127, 127, 0}));
    EXPECT_EQ(pixel(15, 15), (std::vector<uint8_t>{100 + 127, 127, 127, 0}));
    EXPECT_EQ(pixel(9, 8), (std::vector<uint8_t>{100 + 127, 127, 127, 0}));
    DestroyAlphaTextures(splats);
}
} // namespace
