// Hands an emitter arbitrary particle records and a small terrain arbitrary
// height and alphamap blocks, as the script bindings pass them on: any
// numbers (not a number and infinities included), record counts past the
// particle limit, and block corners and sizes inside, across and outside the
// grids, each with a buffer of exactly the size the block claims. Nothing
// may crash, read outside a buffer or grow without bound.
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/SceneTestSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
void DiscardConsole(const char* /*text*/, size_t /*length*/)
{
}

// Blocks stay small enough that one input cannot ask for much memory.
constexpr int kMaxBlockCells = 1 << 16;

std::vector<float> ConsumeFloats(FuzzedDataProvider& input, size_t count)
{
    std::vector<float> values(count);
    for (float& value : values)
        value = input.ConsumeFloatingPoint<float>();
    return values;
}

struct Block
{
    int x, y, width, height;
};

Block ConsumeBlock(FuzzedDataProvider& input, int side)
{
    const int reach = side + 3;
    Block block{input.ConsumeIntegralInRange<int>(-3, reach), input.ConsumeIntegralInRange<int>(-3, reach),
                input.ConsumeIntegralInRange<int>(-3, reach), input.ConsumeIntegralInRange<int>(-3, reach)};
    if (input.ConsumeBool())
        block.width = input.ConsumeIntegral<int>();
    return block;
}

size_t CellsOf(const Block& block, size_t depth)
{
    if (block.width <= 0 || block.height <= 0 || int64_t(block.width) * block.height > kMaxBlockCells)
        return 0;
    return size_t(block.width) * size_t(block.height) * depth;
}

void FeedParticles(FuzzedDataProvider& input, ParticleEmitter& emitter)
{
    const int count = input.ConsumeIntegralInRange<int>(0, kMaxParticleCount + 100);
    std::vector<ScriptParticle> particles(static_cast<size_t>(count));
    for (ScriptParticle& particle : particles)
    {
        const std::vector<float> fields = ConsumeFloats(input, sizeof(ScriptParticle) / sizeof(float));
        std::memcpy(&particle, fields.data(), sizeof(ScriptParticle));
        if (input.remaining_bytes() == 0)
            break;
    }
    emitter.SetParticles(particles.data(), count);
    std::vector<ScriptParticle> out(static_cast<size_t>(emitter.GetParticleCount()));
    emitter.GetParticles(out.data(), 0, emitter.GetParticleCount());
}

void FeedHeights(FuzzedDataProvider& input, TerrainData& terrain)
{
    Heightmap& heightmap = terrain.GetHeightmap();
    const Block block = ConsumeBlock(input, heightmap.GetWidth());
    std::vector<float> values = ConsumeFloats(input, CellsOf(block, 1));
    if (values.size() == CellsOf(block, 1) && !values.empty())
        heightmap.SetHeights(block.x, block.y, block.width, block.height, values.data(), input.ConsumeBool());
    else
        heightmap.SetHeights(block.x, block.y, block.width, block.height, nullptr, false);
    std::vector<float> read(CellsOf(block, 1));
    if (!read.empty())
        heightmap.GetHeights(block.x, block.y, block.width, block.height, read.data());
    std::vector<int> patches;
    heightmap.ComputeDelayedLod(patches);
}

void FeedAlphamaps(FuzzedDataProvider& input, TerrainData& terrain)
{
    SplatDatabase& splats = terrain.GetSplatDatabase();
    const size_t layers = size_t(splats.GetSplatCount());
    const Block block = ConsumeBlock(input, splats.GetAlphamapResolution());
    const size_t cells = CellsOf(block, layers);
    if (cells == 0)
        return;
    const std::vector<float> values = ConsumeFloats(input, cells);
    splats.SetAlphamaps(block.x, block.y, block.width, block.height, values.data());
    std::vector<float> read(cells);
    splats.GetAlphamaps(block.x, block.y, block.width, block.height, read.data());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    RegisterEngineClasses();
    InitializeEngineClasses();
    SetConsoleWriter(DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    GameObject* gameObject = MakeGameObjectWithTransform("Sparks");
    auto* emitter = CreateObject<EllipsoidParticleEmitter>();
    emitter->ResetToDefaults();
    gameObject->AttachComponent(*emitter);

    TerrainData* terrain = CreateObject<TerrainData>();
    // The smallest base map: it is blended again whenever the splats change.
    terrain->GetSplatDatabase().SetBaseMapResolution(16);
    terrain->GetHeightmap().SetResolution(input.ConsumeIntegralInRange<int>(0, 130));
    terrain->GetSplatDatabase().SetAlphamapResolution(input.ConsumeIntegralInRange<int>(0, 40));
    std::vector<SplatPrototype> splats(input.ConsumeIntegralInRange<size_t>(0, 6));
    terrain->GetSplatDatabase().SetSplatPrototypes(splats);

    while (input.remaining_bytes() > 0)
    {
        switch (input.ConsumeIntegralInRange<int>(0, 2))
        {
        case 0:
            FeedParticles(input, *emitter);
            break;
        case 1:
            FeedHeights(input, *terrain);
            break;
        default:
            FeedAlphamaps(input, *terrain);
            break;
        }
    }
    DestroyObject(gameObject);
    // The alpha textures are assets of their own.
    std::vector<Texture2D*> alphaTextures;
    for (int i = 0; i < terrain->GetSplatDatabase().GetAlphaTextureCount(); ++i)
        alphaTextures.push_back(terrain->GetSplatDatabase().GetAlphamapTexture(i));
    DestroyObject(terrain);
    for (Texture2D* texture : alphaTextures)
        DestroyObject(texture);
    return 0;
}
