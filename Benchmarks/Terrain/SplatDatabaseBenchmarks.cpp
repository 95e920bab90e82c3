// Rebuilding a 512 x 512 base map from four splats of 256 x 256 textures
// tiled over the terrain and a 512 x 512 alphamap, beside a plain loop that
// blends the same texels with float weights.
// Run: build/release/Benchmarks/Terrain/TerrainBenchmarks --benchmark_filter=BaseMap
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/TerrainData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kSplats = 4;
constexpr int kTextureSize = 256;
constexpr int kMapSize = 512;

// Fills the top level of an RGBA texture with a pattern that shifts by 31 for each splat, so the
// four textures differ; splat 1 starts with 31, 38, 45, 52. Both benchmarks blend these bytes.
std::vector<uint8_t> TexturePixels(int splat)
{
    std::vector<uint8_t> pixels(size_t(kTextureSize) * kTextureSize * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 7 + size_t(splat) * 31) & 0xff);
    return pixels;
}

void BM_SplatBaseMap(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    TerrainData* terrain = CreateObject<TerrainData>(0, kCreateObjectUnregistered);
    terrain->GetHeightmap().SetResolution(513);
    terrain->GetHeightmap().SetSize({1000.0f, 100.0f, 1000.0f});
    std::vector<Texture2D*> textures;
    std::vector<SplatPrototype> prototypes(kSplats);
    for (int s = 0; s < kSplats; ++s)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        texture->InitTexture(kTextureSize, kTextureSize, kTexFormatRGBA32, true, 1);
        const std::vector<uint8_t> pixels = TexturePixels(s);
        // Copies just the 256 x 256 x 4 bytes of the largest mip level; Apply then builds the
        // smaller ones from it.
        std::memcpy(texture->GetRawImageData(), pixels.data(), pixels.size());
        texture->Apply();
        prototypes[size_t(s)].texture = PPtr<Texture2D>(texture);
        // On a 1000-unit terrain, 50-unit tiles repeat each texture 20 times along a side.
        prototypes[size_t(s)].tileSize = {50.0f, 50.0f};
        textures.push_back(texture);
    }
    SplatDatabase& splats = terrain->GetSplatDatabase();
    splats.SetAlphamapResolution(kMapSize);
    splats.SetBaseMapResolution(kMapSize);
    // SetAlphamaps is given no splat count, so the prototypes go in before the weights, which hold
    // four floats per pixel, 0.25 each, summing to 1.
    splats.SetSplatPrototypes(prototypes);
    std::vector<float> weights(size_t(kMapSize) * kMapSize * kSplats, 0.25f);
    splats.SetAlphamaps(0, 0, kMapSize, kMapSize, weights.data());
    for (auto _ : state)
        splats.RecalculateBaseMap();
    state.SetItemsProcessed(int64_t(state.iterations()) * kMapSize * kMapSize);
    // The splats reference points into the terrain, so the alphamap texture has to be fetched and
    // destroyed before the terrain goes.
    DestroyObject(splats.GetAlphamapTexture(0));
    DestroyObject(terrain);
    for (Texture2D* texture : textures)
        DestroyObject(texture);
}
BENCHMARK(BM_SplatBaseMap)->Unit(benchmark::kMillisecond);

// Reference: every base-map pixel blends one texel of each splat (tiled 20
// times) by float weights; the mip chain is built with the same texture
// call the database ends with.
void BM_SplatBaseMapReference_FloatBlendLoop(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    std::vector<std::vector<uint8_t>> textures;
    for (int s = 0; s < kSplats; ++s)
        textures.push_back(TexturePixels(s));
    const std::vector<float> weights(size_t(kMapSize) * kMapSize * kSplats, 0.25f);
    Texture2D* baseMap = CreateObject<Texture2D>(0, kCreateObjectUnregistered);
    baseMap->InitTexture(kMapSize, kMapSize, kTexFormatRGBA32, true, 1);
    // Fetched once and written through in each iteration, so the pixel storage must stay in place
    // across Apply.
    uint8_t* out = baseMap->GetRawImageData();
    for (auto _ : state)
    {
        for (int y = 0; y < kMapSize; ++y)
        {
            // The remainder wraps the texel row into 0 to 255: y = 13 gives 260, which becomes row
            // 4.
            const int ty = (y * 20) % kTextureSize;
            for (int x = 0; x < kMapSize; ++x)
            {
                const int tx = (x * 20) % kTextureSize;
                float sum[4] = {0, 0, 0, 0};
                for (int s = 0; s < kSplats; ++s)
                {
                    // Weights are stored pixel by pixel, with the four splats' weights side by
                    // side.
                    const float w = weights[(size_t(y) * kMapSize + x) * kSplats + s];
                    const uint8_t* texel = &textures[size_t(s)][(size_t(ty) * kTextureSize + tx) * 4];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += float(texel[c]) * w;
                }
                // The weights sum to 1, so the sum stays within 255 and the cast just drops the
                // fraction: at pixel 0 the red texels 0, 31, 62 and 93 blend to 46.5, stored as
                // 46.
                for (int c = 0; c < 4; ++c)
                    out[(size_t(y) * kMapSize + x) * 4 + c] = uint8_t(sum[c]);
            }
        }
        baseMap->Apply();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMapSize * kMapSize);
    DestroyObject(baseMap);
}
BENCHMARK(BM_SplatBaseMapReference_FloatBlendLoop)->Unit(benchmark::kMillisecond);
} // namespace
