#include "Runtime/GfxDevice/d3d/TextureCombinersD3D.h"

#include "PlatformDependent/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"

using namespace d3d9;

namespace
{
struct OperationEntry
{
    DWORD op;
    DWORD cap;
};

// By scale index (1, 2, 4) and two-argument operation; 0 where no stage
// operation exists. Replace at scale 2 adds the argument to itself.
constexpr OperationEntry kOperations[3][8] = {
    {{D3DTOP_SELECTARG1, D3DTEXOPCAPS_SELECTARG1},
     {D3DTOP_MODULATE, D3DTEXOPCAPS_MODULATE},
     {D3DTOP_ADD, D3DTEXOPCAPS_ADD},
     {D3DTOP_ADDSIGNED, D3DTEXOPCAPS_ADDSIGNED},
     {D3DTOP_SUBTRACT, D3DTEXOPCAPS_SUBTRACT},
     {D3DTOP_LERP, D3DTEXOPCAPS_LERP},
     {D3DTOP_DOTPRODUCT3, D3DTEXOPCAPS_DOTPRODUCT3},
     {D3DTOP_DOTPRODUCT3, D3DTEXOPCAPS_DOTPRODUCT3}},
    {{D3DTOP_ADD, D3DTEXOPCAPS_ADD},
     {D3DTOP_MODULATE2X, D3DTEXOPCAPS_MODULATE2X},
     {0, 0},
     {D3DTOP_ADDSIGNED2X, D3DTEXOPCAPS_ADDSIGNED2X},
     {0, 0},
     {0, 0},
     {0, 0},
     {0, 0}},
    {{0, 0}, {D3DTOP_MODULATE4X, D3DTEXOPCAPS_MODULATE4X}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

// By operand: colour, alpha, one minus colour, one minus alpha.
constexpr DWORD kColorModifiers[4] = {0, D3DTA_ALPHAREPLICATE, D3DTA_COMPLEMENT,
                                      D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE};
constexpr DWORD kAlphaModifiers[4] = {0, 0, D3DTA_COMPLEMENT, D3DTA_COMPLEMENT};

DWORD ArgumentOf(uint32_t argument, bool alpha, DWORD primarySource)
{
    static constexpr DWORD kSources[3] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR};
    const uint32_t source = argument & 3u;
    const DWORD d3dSource = source == kCombinerSourcePrimaryColor ? primarySource : kSources[source];
    return (alpha ? kAlphaModifiers : kColorModifiers)[(argument >> 2) & 3u] | d3dSource;
}

int ScaleIndexOf(TextureCombinerWord word)
{
    const uint32_t scale = GetCombinerScale(word);
    return scale >= 4 ? 2 : scale >= 2 ? 1 : 0;
}

} // namespace

bool TranslateCombinerToStageStates(TextureCombinerWord word, bool alpha, DWORD opCaps, DWORD primarySource,
                                    DWORD& outOp, DWORD outArgs[3])
{
    const uint32_t operation = GetCombinerOperation(word);
    const DWORD a = ArgumentOf(GetCombinerArgumentA(word), alpha, primarySource);
    const DWORD b = ArgumentOf(GetCombinerArgumentB(word), alpha, primarySource);
    if ((operation & kCombinerOperationThreeArgument) == 0)
    {
        if (operation >= 8)
            return false;
        const OperationEntry& entry = kOperations[ScaleIndexOf(word)][operation];
        if (entry.op == 0 || (opCaps & entry.cap) == 0)
            return false;
        outOp = entry.op;
        outArgs[0] = a;
        outArgs[1] = operation == 0 ? a : b;
        outArgs[2] = D3DTA_CURRENT;
        return true;
    }
    // The third argument is always read as alpha.
    const uint32_t thirdOperand = (operation & kCombinerArgumentOneMinus) != 0 ? 3u : 1u;
    const DWORD t = ArgumentOf((thirdOperand << 2) | (operation & 3u), alpha, primarySource);
    const uint32_t kind = (operation >> 5) & 3u;
    if (ScaleIndexOf(word) != 0)
        return false;
    if (kind == 0 && (opCaps & D3DTEXOPCAPS_LERP) != 0)
    {
        // A x T + B x (1 - T).
        outOp = D3DTOP_LERP;
        outArgs[0] = a;
        outArgs[1] = b;
        outArgs[2] = t;
        return true;
    }
    if (kind == 1 && (opCaps & D3DTEXOPCAPS_MULTIPLYADD) != 0)
    {
        // Argument 1 + argument 2 x argument 0: B + A x T.
        outOp = D3DTOP_MULTIPLYADD;
        outArgs[0] = b;
        outArgs[1] = a;
        outArgs[2] = t;
        return true;
    }
    return false;
}

FixedFunctionShaderCache::Key FixedFunctionShaderCache::MakeKey(int stageCount, const ShaderTextureStage* stages,
                                                                bool vertexColorAvailable, bool addSpecular)
{
    Key key = {};
    key.words[0] =
        static_cast<uint32_t>(stageCount) | (vertexColorAvailable ? 0x100u : 0u) | (addSpecular ? 0x200u : 0u);
    for (int i = 0; i < stageCount; ++i)
    {
        key.words[1 + i * 2] = stages[i].colorCombiner;
        key.words[2 + i * 2] = stages[i].alphaCombiner;
    }
    return key;
}

size_t FixedFunctionShaderCache::KeyHash::operator()(const Key& key) const
{
    // FNV-1a steps over pairs of words: half the dependent multiplications.
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < 8; i += 2)
        hash = (hash ^ (uint64_t{key.words[i]} << 32 | key.words[i + 1])) * 1099511628211ull;
    hash = (hash ^ key.words[8]) * 1099511628211ull;
    return static_cast<size_t>(hash ^ (hash >> 29));
}

IDirect3DPixelShader9* FixedFunctionShaderCache::Find(int stageCount, const ShaderTextureStage* stages,
                                                      bool vertexColorAvailable, bool addSpecular, bool& found) const
{
    found = false;
    if (stageCount < 1 || stageCount > 4)
        return nullptr;
    const auto entry = m_Shaders.find(MakeKey(stageCount, stages, vertexColorAvailable, addSpecular));
    if (entry == m_Shaders.end())
        return nullptr;
    found = true;
    return entry->second;
}

void FixedFunctionShaderCache::Add(int stageCount, const ShaderTextureStage* stages, bool vertexColorAvailable,
                                   bool addSpecular, IDirect3DPixelShader9* shader)
{
    const bool inserted =
        stageCount >= 1 && stageCount <= 4 &&
        m_Shaders.emplace(MakeKey(stageCount, stages, vertexColorAvailable, addSpecular), shader).second;
    if (!inserted && shader != nullptr)
        shader->Release();
}

void FixedFunctionShaderCache::Release()
{
    for (auto& entry : m_Shaders)
    {
        if (entry.second != nullptr)
            entry.second->Release();
    }
    m_Shaders.clear();
}
