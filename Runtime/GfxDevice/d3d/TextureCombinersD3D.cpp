/*
 * Translates packed combiner words into Direct3D texture stage operations, and caches pixel
 * shaders under the words of their stages. Translation unpacks a word into an operation and
 * arguments, then accepts it only if the adapter's caps have the matching bit. The cache is a
 * linear-probing hash table: Find and Add both go through Locate, which returns either the
 * matching slot or the free one where the chain belongs. Add keeps the table at most half full,
 * and Locate relies on that to end its search.
 */
#include "Runtime/GfxDevice/d3d/TextureCombinersD3D.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"

#include <bit>

using namespace d3d9;

namespace
{
// A stage operation with the cap bit that must be set in opCaps before it may be used.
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
// Alpha arguments are alpha already, so no replication is needed and the colour and alpha operands
// fall together.
constexpr DWORD kAlphaModifiers[4] = {0, 0, D3DTA_COMPLEMENT, D3DTA_COMPLEMENT};

// The low two bits pick the source and the next two the operand. An argument of 13 (binary 1101)
// is source 1 with operand 3: the texture, complemented, and alpha-replicated for the colour half.
DWORD ArgumentOf(uint32_t argument, bool alpha, DWORD primarySource)
{
    // By source: previous, texture, constant, primary colour.
    static_assert(kCombinerSourcePrimaryColor == 3);
    const DWORD sources[4] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR, primarySource};
    const uint32_t operand = (argument >> 2) & 3u;
    const DWORD modifier = alpha ? kAlphaModifiers[operand] : kColorModifiers[operand];
    return modifier | sources[argument & 3u];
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
        // Keeps the index inside the table's eight columns.
        if (operation >= 8)
            return false;
        const OperationEntry& entry = kOperations[ScaleIndexOf(word)][operation];
        if (entry.op == 0 || (opCaps & entry.cap) == 0)
            return false;
        outOp = entry.op;
        outArgs[0] = a;
        // Replace passes A twice, which is what turns the ADD entry at scale 2 into A + A.
        outArgs[1] = operation == 0 ? a : b;
        outArgs[2] = D3DTA_CURRENT;
        return true;
    }
    // The third argument is always read as alpha.
    const uint32_t thirdOperand = (operation & kCombinerArgumentOneMinus) != 0 ? 3u : 1u;
    // Rebuilds the argument layout that ArgumentOf expects: with the one-minus flag and source 1
    // this is 3 << 2 | 1 = 13, the complement of the texture's alpha.
    const DWORD t = ArgumentOf((thirdOperand << 2) | (operation & 3u), alpha, primarySource);
    const uint32_t kind = (operation >> 5) & 3u;
    // Neither three-argument operation below has a scaled form, so only scale 1 can go on.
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
        // The runtime computes argument 0 + argument 1 x argument 2: B + A x T.
        outOp = D3DTOP_MULTIPLYADD;
        outArgs[0] = a;
        outArgs[1] = t;
        outArgs[2] = b;
        return true;
    }
    // Reached by the other two kinds and by a missing cap; the outputs are untouched.
    return false;
}

namespace
{
// Odd multipliers, one for the head and one per stage: their products are
// independent of each other, where a chained hash waits on every step.
constexpr uint64_t kHashMultipliers[5] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                                          0xD6E8FEB86659FD93ull, 0xFF51AFD7ED558CCDull};

// A stage as a cache entry holds it: the colour word, the alpha word above.
struct StageWords
{
    const ShaderTextureStage* stages;
    // Widening before the shift keeps the alpha word, which a 32-bit shift by 32 could not.
    uint64_t operator()(int i) const { return uint64_t{stages[i].alphaCombiner} << 32 | stages[i].colorCombiner; }
};
} // namespace

// The table must not be empty and must have a free slot, or the probe would never end.
template <int kStageCount, typename StageOf>
size_t FixedFunctionShaderCache::Locate(uint32_t head, const StageOf& stageOf) const
{
    uint64_t stages[kStageCount];
    uint64_t hash = head * kHashMultipliers[0];
    for (int i = 0; i < kStageCount; ++i)
    {
        stages[i] = stageOf(i);
        hash += stages[i] * kHashMultipliers[i + 1];
    }
    // The top bits of a Fibonacci product, which every bit of the hash
    // reaches, pick the first slot.
    hash ^= hash >> 32;
    const size_t mask = m_Entries.size() - 1;
    // For 64 slots the shift is 64 - 6 = 58, leaving the top six bits as a slot from 0 to 63; the
    // mask then wraps slot 63 to 0.
    const int shift = 64 - std::countr_zero(m_Entries.size());
    for (size_t slot = static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift);; slot = (slot + 1) & mask)
    {
        const Entry& entry = m_Entries[slot];
        // The head includes the stage count, so equal heads mean that the same number of words is
        // in use.
        if (entry.head == head)
        {
            bool same = true;
            for (int i = 0; i < kStageCount; ++i)
                same = same && entry.stages[i] == stages[i];
            if (same)
                return slot;
        }
        else if (entry.head == 0)
            return slot;
    }
}

template <typename StageOf> size_t FixedFunctionShaderCache::Locate(uint32_t head, const StageOf& stageOf) const
{
    // The low byte is the stage count, as the flags start at 0x100. Find and Add admit only 1 to
    // 4, so the default is 4.
    switch (head & 0xFFu)
    {
    case 1:
        return Locate<1>(head, stageOf);
    case 2:
        return Locate<2>(head, stageOf);
    case 3:
        return Locate<3>(head, stageOf);
    default:
        return Locate<4>(head, stageOf);
    }
}

IDirect3DPixelShader9* FixedFunctionShaderCache::Find(int stageCount, const ShaderTextureStage* stages,
                                                      bool vertexColorAvailable, bool addSpecular, bool& found) const
{
    found = false;
    if (stageCount < 1 || stageCount > kMaxStages || m_Entries.empty())
        return nullptr;
    const Entry& entry = m_Entries[Locate(HeadOf(stageCount, vertexColorAvailable, addSpecular), StageWords{stages})];
    // A free slot has a null shader as well, so only the head tells a failed chain from one never
    // added.
    found = entry.head != 0;
    return entry.shader;
}

void FixedFunctionShaderCache::Add(int stageCount, const ShaderTextureStage* stages, bool vertexColorAvailable,
                                   bool addSpecular, IDirect3DPixelShader9* shader)
{
    if (stageCount < 1 || stageCount > kMaxStages)
    {
        if (shader != nullptr)
            shader->Release();
        return;
    }
    // Growing must come before Locate, because it replaces the storage that the entry reference
    // points into. With 64 slots the 33rd chain triggers it, since 33 x 2 = 66; an empty table
    // grows on the first.
    if ((m_Count + 1) * 2 > m_Entries.size())
        Grow();
    const uint32_t head = HeadOf(stageCount, vertexColorAvailable, addSpecular);
    const StageWords words{stages};
    Entry& entry = m_Entries[Locate(head, words)];
    if (entry.head != 0)
    {
        // Known already: the first shader stays.
        if (shader != nullptr)
            shader->Release();
        return;
    }
    entry.head = head;
    for (int i = 0; i < stageCount; ++i)
        entry.stages[i] = words(i);
    entry.shader = shader;
    ++m_Count;
}

void FixedFunctionShaderCache::Grow()
{
    std::vector<Entry> old = std::move(m_Entries);
    m_Entries.assign(old.empty() ? 64 : old.size() * 2, Entry{});
    for (const Entry& entry : old)
    {
        // Each entry is placed afresh, as its slot depends on the table size. The shader pointer
        // moves along with its reference, so no counts change.
        if (entry.head != 0)
            m_Entries[Locate(entry.head, [&entry](int i) { return entry.stages[i]; })] = entry;
    }
}

void FixedFunctionShaderCache::Release()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.shader != nullptr)
            entry.shader->Release();
    }
    // Clearing makes a second Release harmless, and a later Add starts again from an empty table.
    m_Entries.clear();
    m_Count = 0;
}
