#pragma once

#include "Backends/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/FloatOrProperty.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3d9
{
class IDirect3DPixelShader9;
}
struct ShaderTextureStage;

// One texture stage in the device's stage states.
struct D3D9StageStates
{
    d3d9::DWORD colorOp = d3d9::D3DTOP_DISABLE;
    d3d9::DWORD colorArgs[3] = {}; // arguments 1, 2 and 0
    d3d9::DWORD alphaOp = d3d9::D3DTOP_DISABLE;
    d3d9::DWORD alphaArgs[3] = {};
};

// The fixed-function stages of a pass in the form this device runs them:
// a generated pixel shader, or texture stage states when there is none.
// The stages belong to the pass; the shader belongs to the shader cache.
struct TextureCombinersD3D
{
    // Eight stages and the one that ends them.
    D3D9StageStates stageStates[9];
    int stageStateCount = 0;
    int stageCount = 0;
    const ShaderTextureStage* stages = nullptr;
    d3d9::IDirect3DPixelShader9* pixelShader = nullptr;
    VectorOrProperty constantColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool usesConstantColor = false;
    // Distinct for every object made in this process.
    uint32_t uniqueID = 0;
};

// The operation of a combiner word at its scale in stage states, with the
// arguments 1, 2 and 0; false when the adapter cannot run it. opCaps are the
// adapter's texture operation caps; primarySource is where the primary colour
// comes from (the vertex colour or the texture factor).
bool TranslateCombinerToStageStates(TextureCombinerWord word, bool alpha, d3d9::DWORD opCaps, d3d9::DWORD primarySource,
                                    d3d9::DWORD& outOp, d3d9::DWORD outArgs[3]);

// The generated pixel shaders by their stages' words, for the device's life;
// failed texts stay in it with no shader so that they are tried only once.
// A pass looks its chain up every time it is set, so the keys sit in one
// open-addressed table and a look-up compares the stages' words where they
// are, without building a key first.
class FixedFunctionShaderCache
{
public:
    FixedFunctionShaderCache() = default;
    FixedFunctionShaderCache(const FixedFunctionShaderCache&) = delete;
    FixedFunctionShaderCache& operator=(const FixedFunctionShaderCache&) = delete;
    ~FixedFunctionShaderCache() { Release(); }

    // found is false when the chain was never created.
    d3d9::IDirect3DPixelShader9* Find(int stageCount, const ShaderTextureStage* stages, bool vertexColorAvailable,
                                      bool addSpecular, bool& found) const;
    // Takes the reference of shader, which may be null.
    void Add(int stageCount, const ShaderTextureStage* stages, bool vertexColorAvailable, bool addSpecular,
             d3d9::IDirect3DPixelShader9* shader);
    void Release();

private:
    static constexpr int kMaxStages = 4;

    // The stage count (1-4) with the vertex-colour and add-specular flags,
    // then each stage's colour word with its alpha word in the high half;
    // a head of 0 is a free slot.
    struct Entry
    {
        uint32_t head = 0;
        uint64_t stages[kMaxStages] = {};
        d3d9::IDirect3DPixelShader9* shader = nullptr;
    };
    static uint32_t HeadOf(int stageCount, bool vertexColorAvailable, bool addSpecular)
    {
        return static_cast<uint32_t>(stageCount) | (vertexColorAvailable ? 0x100u : 0u) | (addSpecular ? 0x200u : 0u);
    }
    // The chain's slot, or the free slot where it goes; the table is never
    // full. stageOf(i) is stage i as an entry holds it. With the count fixed
    // the hash and the comparison unroll.
    template <int kStageCount, typename StageOf> size_t Locate(uint32_t head, const StageOf& stageOf) const;
    template <typename StageOf> size_t Locate(uint32_t head, const StageOf& stageOf) const;
    void Grow();

    // A power of two in size (or empty), at most half full.
    std::vector<Entry> m_Entries;
    size_t m_Count = 0;
};
