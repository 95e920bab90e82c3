/*
 * Keeps a terrain's detail densities in a square grid of patches, along with the prototype lists
 * and tree instances. Block reads and writes take one path: CheckBlock refuses what lies outside
 * the grid, GetTouchedPatches splits the rest into one rectangle per patch, and the caller then
 * works on the prototype's layer in each patch. That check has to come first, because the
 * splitting and indexing rely on a grid with at least one patch. Edits to densities, prototypes
 * and trees end by marking the owning TerrainData dirty and, where users depend on the data,
 * notifying them.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// Applies to newly made grids only. Transfer can bring in another sample count, so patch
// arithmetic goes through m_PatchSamples.
constexpr int kNewPatchSamples = 8;

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(float value)
{
    return value >= 0.0f ? int(std::trunc(value + 0.5f)) : -int(std::trunc(0.5f - value));
}
} // namespace

DetailDatabase::DetailDatabase(TerrainData& owner)
    : m_Owner(owner)
{
}

DetailDatabase::~DetailDatabase()
{
    DestroyAtlas();
}

void DetailDatabase::DestroyAtlas()
{
    // The texture may already be gone, in which case only the reference is cleared.
    if (Texture2D* atlas = m_AtlasTexture.Dereference())
        DestroyObject(atlas);
    m_AtlasTexture = PPtr<Texture2D>();
}

void DetailDatabase::SetDetailResolution(int requested)
{
    int resolution = std::max(requested, 16);
    if (resolution > kMaxResolution)
    {
        ErrorString(FormatString("Detail resolution %d is more than the largest, %d; the largest is used", resolution,
                                 kMaxResolution));
        resolution = kMaxResolution;
    }
    // The grid is a whole multiple of the heightmap's cells; before the
    // heightmap has any, the request itself is used.
    const int cells = m_Owner.GetHeightmap().GetWidth() - 1;
    int64_t detail = resolution;
    // With 512 cells a request of 1000 is 1.95 samples per cell, rounded to 2, giving 1024. A
    // request of 100 rounds to 0 and is raised to 1, giving 512.
    if (cells >= 1)
        detail = int64_t(cells) * std::max(1, RoundHalfAway(float(resolution) / float(cells)));
    // Rounding up can pass the limit again: 1500 cells and a request of 4096 give 3 per cell, or
    // 4500.
    detail = std::min<int64_t>(detail, kMaxResolution);
    m_PatchSamples = kNewPatchSamples;
    // The division drops any remainder, so GetResolution can be lower than detail: 100 gives 12
    // patches, or 96 samples.
    m_PatchCount = int(detail / kNewPatchSamples);
    // Clearing first makes every patch a fresh one; resize alone would keep old patches with their
    // densities.
    m_Patches.clear();
    m_Patches.resize(size_t(m_PatchCount) * size_t(m_PatchCount));
}

void DetailDatabase::ResetDetailResolution(int requested)
{
    m_DetailPrototypes.clear();
    SetDetailResolution(requested);
}

bool DetailDatabase::CheckPatch(int px, int py) const
{
    if (px >= 0 && py >= 0 && px < m_PatchCount && py < m_PatchCount)
        return true;
    ErrorString(
        FormatString("Detail patch (%d, %d) lies outside the %d x %d patches", px, py, m_PatchCount, m_PatchCount));
    return false;
}

// Empty means that no layer exists. A patch whose layer was written with nothing but zeros is not
// empty, and one outside the grid counts as empty.
bool DetailDatabase::IsPatchEmpty(int px, int py) const
{
    if (!CheckPatch(px, py))
        return true;
    return m_Patches[size_t(px) + size_t(py) * m_PatchCount].layerIndices.empty();
}

bool DetailDatabase::IsPatchDirty(int px, int py) const
{
    if (!CheckPatch(px, py))
        return false;
    return m_Patches[size_t(px) + size_t(py) * m_PatchCount].dirty;
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

std::string DetailDatabase::DescribeBlockRefusal(int64_t x, int64_t y, int64_t width, int64_t height) const
{
    if (m_PatchCount < 1)
        return "Terrain has zero detail resolution";
    const int64_t resolution = GetResolution();
    // The sums are 64-bit, so int arguments near their limit cannot wrap around and pass. A block
    // of zero width or height is accepted and touches no patch.
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > resolution || y + height > resolution)
        return FormatString("Detail block (%ld, %ld) of %ld x %ld lies outside the %ld x %ld detail grid", long(x),
                            long(y), long(width), long(height), long(resolution), long(resolution));
    return {};
}

bool DetailDatabase::CheckBlock(int64_t x, int64_t y, int64_t width, int64_t height) const
{
    const std::string refusal = DescribeBlockRefusal(x, y, width, height);
    if (!refusal.empty())
        ErrorString(refusal);
    return refusal.empty();
}

// Local ranges are half-open. With 8 samples per patch, x = 6 and width = 4 give samples 6 to 8 of
// patch 0 and 0 to 2 of patch 1. Needs a block that CheckBlock accepted: without patches the upper
// clamp bound would be -1, below the lower one.
std::vector<DetailDatabase::PatchBlock> DetailDatabase::GetTouchedPatches(int x, int y, int width, int height) const
{
    const int s = m_PatchSamples;
    const int n = m_PatchCount;
    std::vector<PatchBlock> blocks;
    const int pxFirst = std::clamp(x / s, 0, n - 1);
    const int pxLast = std::clamp((x + width) / s, 0, n - 1);
    const int pyFirst = std::clamp(y / s, 0, n - 1);
    const int pyLast = std::clamp((y + height) / s, 0, n - 1);
    for (int py = pyFirst; py <= pyLast; ++py)
    {
        for (int px = pxFirst; px <= pxLast; ++px)
        {
            PatchBlock block{px,
                             py,
                             std::clamp(x - px * s, 0, s - 1),
                             std::clamp(x + width - px * s, 0, s),
                             std::clamp(y - py * s, 0, s - 1),
                             std::clamp(y + height - py * s, 0, s)};
            // The last patch is found from the exclusive end, so a block ending on a patch border
            // also visits the next patch: x = 0, width = 8 reaches patch 1 with the range 0 to 0,
            // dropped here.
            if (block.lx0 < block.lx1 && block.ly0 < block.ly1)
                blocks.push_back(block);
        }
    }
    return blocks;
}

std::vector<int> DetailDatabase::GetSupportedLayers(int x, int y, int width, int height) const
{
    if (!CheckBlock(x, y, width, height))
        return {};
    // The set merges layers shared by several patches and yields them in ascending order; within a
    // patch they stand in order of creation.
    std::set<int> layers;
    for (const PatchBlock& block : GetTouchedPatches(x, y, width, height))
    {
        const DetailPatch& patch = m_Patches[size_t(block.px) + size_t(block.py) * m_PatchCount];
        layers.insert(patch.layerIndices.begin(), patch.layerIndices.end());
    }
    return std::vector<int>(layers.begin(), layers.end());
}

// The prototype is not range-checked: an unknown one matches no layer, and the call still returns
// true with out untouched. Callers should fill out beforehand.
bool DetailDatabase::GetDetailLayer(int x, int y, int width, int height, int prototype, int* out) const
{
    if (!CheckBlock(x, y, width, height))
        return false;
    const int s = m_PatchSamples;
    for (const PatchBlock& block : GetTouchedPatches(x, y, width, height))
    {
        const DetailPatch& patch = m_Patches[size_t(block.px) + size_t(block.py) * m_PatchCount];
        const auto found = std::find(patch.layerIndices.begin(), patch.layerIndices.end(), prototype);
        if (found == patch.layerIndices.end())
            continue;
        const size_t slot = size_t(found - patch.layerIndices.begin());
        for (int ly = block.ly0; ly < block.ly1; ++ly)
        {
            for (int lx = block.lx0; lx < block.lx1; ++lx)
            {
                const int sx = block.px * s + lx;
                const int sy = block.py * s + ly;
                // Layers lie one after another, each s x s samples in rows: slot 1, ly 2, lx 3
                // with s = 8 is (8 + 2) * 8 + 3 = 83. The out index is relative to the block's
                // corner.
                out[size_t(sy - y) * width + (sx - x)] = patch.numberOfObjects[(slot * s + ly) * s + lx];
            }
        }
    }
    return true;
}

bool DetailDatabase::SetDetailLayer(int x, int y, int width, int height, int prototype, const int* values)
{
    if (prototype < 0 || size_t(prototype) >= m_DetailPrototypes.size())
    {
        ErrorString("Detail index out of bounds in DetailDatabase.SetLayers");
        return false;
    }
    if (!CheckBlock(x, y, width, height))
        return false;
    const int s = m_PatchSamples;
    for (const PatchBlock& block : GetTouchedPatches(x, y, width, height))
    {
        DetailPatch& patch = m_Patches[size_t(block.px) + size_t(block.py) * m_PatchCount];
        auto found = std::find(patch.layerIndices.begin(), patch.layerIndices.end(), prototype);
        // Taken before push_back, which can invalidate found. For a missing layer it equals the
        // old layer count, which is the index the new layer gets.
        size_t slot = size_t(found - patch.layerIndices.begin());
        // Writing creates the layer, zeros included.
        if (found == patch.layerIndices.end())
        {
            patch.layerIndices.push_back(uint8_t(prototype));
            // Keeps the rule CheckConsistency tests: s x s densities for each layer index.
            patch.numberOfObjects.resize(patch.numberOfObjects.size() + size_t(s) * s, 0);
        }
        for (int ly = block.ly0; ly < block.ly1; ++ly)
        {
            for (int lx = block.lx0; lx < block.lx1; ++lx)
            {
                const int sx = block.px * s + lx;
                const int sy = block.py * s + ly;
                // Clamped before narrowing; a plain cast would turn 300 into 44 instead of 255.
                const uint8_t value = uint8_t(std::clamp(values[size_t(sy - y) * width + (sx - x)], 0, 255));
                uint8_t& stored = patch.numberOfObjects[(slot * s + ly) * s + lx];
                if (stored != value)
                {
                    stored = value;
                    patch.dirty = true;
                }
            }
        }
    }
    m_Owner.SetDirty();
    m_Owner.UpdateUsers(TerrainData::kInstancesChanged);
    return true;
}

void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    // Patches keep their layer numbers, which from now on refer to positions in the new list. The
    // refresh precedes UpdateUsers so that users are notified after the rebuild.
    m_DetailPrototypes = prototypes;
    RefreshPrototypes();
    m_Owner.SetDirty();
    m_Owner.UpdateUsers(TerrainData::kPrototypesChanged);
}

void DetailDatabase::RemoveDetailPrototype(int /*index*/)
{
    ErrorString("only implemented in editor");
}

void DetailDatabase::RefreshPrototypesIfDirty()
{
    if (m_PrototypesDirty)
        RefreshPrototypes();
}

void DetailDatabase::SetWavingGrassTint(const ColorRGBA& tint)
{
    // This marks the TerrainData; the SetDirty of this class flags the prototypes instead.
    m_WavingGrassTint = tint;
    m_Owner.SetDirty();
}

void DetailDatabase::SetWavingGrassStrength(float strength)
{
    m_WavingGrassStrength = strength;
    m_Owner.SetDirty();
}

void DetailDatabase::SetWavingGrassAmount(float amount)
{
    m_WavingGrassAmount = amount;
    m_Owner.SetDirty();
}

void DetailDatabase::SetWavingGrassSpeed(float speed)
{
    m_WavingGrassSpeed = speed;
    m_Owner.SetDirty();
}

void DetailDatabase::ValidateTrees()
{
    const int last = int(m_TreePrototypes.size()) - 1;
    for (TreeInstance& tree : m_TreeInstances)
    {
        tree.position.x = std::clamp(tree.position.x, 0.0f, 1.0f);
        tree.position.y = std::clamp(tree.position.y, 0.0f, 1.0f);
        tree.position.z = std::clamp(tree.position.z, 0.0f, 1.0f);
        // The lower bound first: without prototypes every index is -1.
        tree.index = std::min(std::max(tree.index, 0), last);
    }
}

void DetailDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_TreePrototypes = prototypes;
    // A shorter list can leave instances pointing past its end.
    ValidateTrees();
    m_Owner.SetDirty();
    m_Owner.UpdateUsers(TerrainData::kPrototypesChanged);
}

void DetailDatabase::SetTreeInstances(const std::vector<TreeInstance>& instances)
{
    m_TreeInstances = instances;
    ValidateTrees();
    m_Owner.SetDirty();
    m_Owner.UpdateUsers(TerrainData::kInstancesChanged);
}

void DetailDatabase::RecalculateTreePositions()
{
    const Heightmap& heightmap = m_Owner.GetHeightmap();
    const float height = heightmap.GetSize().y;
    for (TreeInstance& tree : m_TreeInstances)
    {
        // Tree positions are fractions of the terrain size, so a ground height of 30 on a terrain
        // 600 high is stored as 0.05.
        tree.position.y =
            height != 0.0f ? heightmap.GetInterpolatedHeight(tree.position.x, tree.position.z) / height : 0.0f;
    }
}

void DetailDatabase::RemoveTreePrototype(int /*index*/)
{
    ErrorString("only implemented in editor");
}

std::string DetailDatabase::CheckConsistency()
{
    std::string problem;
    const int64_t s = m_PatchSamples;
    // Checked first, in 64 bits, because it bounds the products used by the later tests.
    if (m_PatchCount < 0 || s < 1 || int64_t(m_PatchCount) * s > kMaxResolution)
        problem = FormatString("a detail grid of %d patches of %d samples", m_PatchCount, m_PatchSamples);
    else if (m_Patches.size() != size_t(m_PatchCount) * size_t(m_PatchCount))
        problem = FormatString("%zu detail patches for %d x %d", m_Patches.size(), m_PatchCount, m_PatchCount);
    else
    {
        for (const DetailPatch& patch : m_Patches)
        {
            // Two layers of 8 x 8 samples need 128 densities; any other count would let slot
            // indexing run outside the array or misread it.
            if (patch.numberOfObjects.size() != patch.layerIndices.size() * size_t(s * s))
            {
                problem = FormatString("a detail patch of %zu layers with %zu densities", patch.layerIndices.size(),
                                       patch.numberOfObjects.size());
                break;
            }
        }
    }
    if (!problem.empty())
    {
        // With a patch count of 0, CheckPatch and CheckBlock refuse everything until
        // SetDetailResolution builds a new grid. Prototypes and trees are kept.
        m_Patches.clear();
        m_PatchCount = 0;
        m_PatchSamples = kNewPatchSamples;
    }
    return problem;
}
