/*
 * Holds a square grid of 16-bit height samples and what is derived from it: for the patches of
 * each level of a quadtree, the lowest and highest height and the error of showing the patch at
 * that level. SetHeights stores samples, has the height field users rebuild, refreshes the patches
 * the block touches and then tells the owner. With delayLod the errors are just marked infinite,
 * and ComputeDelayedLod works them out later. SetResolution lays out the grid and SetSize its
 * spacing; the height and normal queries, UpdatePatchMesh and DescribeHeightField read the same
 * samples and scale.
 */
#include "Runtime/Terrain/Heightmap.h"

#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The single-precision 1/32766 that turns a sample into a normalized height.
constexpr float kNormalizeSample = 1.0f / float(Heightmap::kMaxSample);

// Integer division cuts towards zero, which for negative values is already rounding up: 17 by 16
// gives 2, and -17 by 16 gives -1. The divisor must be positive.
int64_t CeilDivide(int64_t value, int64_t divisor)
{
    return value >= 0 ? (value + divisor - 1) / divisor : -((-value) / divisor);
}

int16_t QuantizeHeight(float normalized)
{
    const float v = normalized * float(Heightmap::kMaxSample);
    float rounded;
    if (v > 0.0f)
        rounded = std::trunc(v + 0.5f);
    else
        rounded = -std::trunc(0.5f - v);
    // Also catches NaN, which compares false with both bounds.
    if (!(rounded >= 0.0f))
        return 0;
    if (rounded > float(Heightmap::kMaxSample))
        return Heightmap::kMaxSample;
    return int16_t(rounded);
}

// Per summed sample difference, the slope along x and along z.
Vector2f NormalSlopeFactors(const Vector3f& scale)
{
    const float k = scale.y / float(Heightmap::kMaxSample);
    return {k / scale.x, k / scale.z};
}

// Where a sample's three rows (x - 1, x, x + 1) start in the x-major
// samples, or its three columns (y - 1, y, y + 1) lie within a row, those
// outside the grid clamped into it.
struct NeighbourOffsets
{
    size_t before, at, after;
};

// At the border the missing neighbour is the border sample itself, so the difference becomes
// one-sided. On a 33 x 33 grid x = 0 gives 0, 0 and 33, while x = 40 gives 32 * 33 three times,
// which keeps the reads inside the grid.
NeighbourOffsets RowOffsets(int x, int width, int height)
{
    auto row = [&](int value) { return size_t(std::clamp(value, 0, width - 1)) * size_t(height); };
    return {row(x - 1), row(x), row(x + 1)};
}

NeighbourOffsets ColumnOffsets(int y, int height)
{
    auto column = [&](int value) { return size_t(std::clamp(value, 0, height - 1)); };
    return {column(y - 1), column(y), column(y + 1)};
}

// A sample's normal from the weighted differences of its eight neighbours,
// summed exactly in integers, then scaled once each. Kept inline: as a call
// it made the patch loop spill its offsets on every vertex.
[[gnu::always_inline]] inline Vector3f NormalFromNeighbours(const int16_t* heights, const NeighbourOffsets& x,
                                                            const NeighbourOffsets& y, const Vector2f& slopeFactors)
{
    auto h = [heights](size_t row, size_t column) { return int32_t(heights[row + column]); };
    // Weights 1, 2, 1 over the row after minus the same over the row before. Samples rising by 10
    // a row give (1 + 2 + 1) * 20 = 80. One side can reach 4 * 32766, which is why the samples are
    // widened to 32 bits.
    const int32_t sx = h(x.after, y.before) + 2 * h(x.after, y.at) + h(x.after, y.after) -
                       (h(x.before, y.before) + 2 * h(x.before, y.at) + h(x.before, y.after));
    const int32_t sz = h(x.before, y.after) + 2 * h(x.at, y.after) + h(x.after, y.after) -
                       (h(x.before, y.before) + 2 * h(x.at, y.before) + h(x.after, y.before));
    return NormalizeSafe(Vector3f{-float(sx) * slopeFactors.x, 5.0f, -float(sz) * slopeFactors.y});
}
} // namespace

Heightmap::Heightmap(TerrainData& owner)
    : m_Owner(owner)
{
}

Heightmap::~Heightmap() = default;

Vector3f Heightmap::GetSize() const
{
    return {float(m_Width - 1) * m_Scale.x, m_Scale.y, float(m_Height - 1) * m_Scale.z};
}

bool Heightmap::IsPatchInside(int px, int py, int level) const
{
    if (level < 0 || level > m_Levels || m_Levels <= 0)
        return false;
    // Level 0 is the finest, and the side halves with each level up to a single patch: with
    // m_Levels 3 it goes 8, 4, 2, 1.
    const int64_t side = int64_t(1) << (m_Levels - level);
    return px >= 0 && py >= 0 && px < side && py < side;
}

int Heightmap::GetPatchIndex(int px, int py, int level) const
{
    if (!IsPatchInside(px, py, level))
    {
        ErrorString(FormatString("Terrain patch (%d, %d) of level %d lies outside the heightmap", px, py, level));
        return -1;
    }
    // The finest level comes first, and a level is stored row by row. With m_Levels 2 the levels
    // hold 16, 4 and 1 patches, so patch (1, 0) of level 1 is 16 + 0 * 2 + 1 = 17.
    int64_t index = 0;
    for (int k = 0; k < level; ++k)
        index += int64_t(1) << (2 * (m_Levels - k));
    return int(index + int64_t(py) * (int64_t(1) << (m_Levels - level)) + px);
}

int Heightmap::GetTotalPatchCount() const
{
    if (m_Levels <= 0)
        return 0;
    // The closed form of 1 + 4 + 16 and so on up to the finest level: for m_Levels 2 it is (64 -
    // 1) / 3 = 21.
    return int(((int64_t(1) << (2 * (m_Levels + 1))) - 1) / 3);
}

// Coordinates outside the grid read the nearest border sample, which lets GetInterpolatedHeight
// ask for ix + 1 at the far edge.
float Heightmap::GetHeight(int x, int y) const
{
    if (m_Heights.empty())
        return 0.0f;
    return GetSampleHeight(std::clamp(x, 0, m_Width - 1), std::clamp(y, 0, m_Height - 1));
}

float Heightmap::GetInterpolatedHeight(float nx, float ny) const
{
    const float fx = float(m_Width - 1) * nx;
    const float fy = float(m_Height - 1) * ny;
    if (!std::isfinite(fx) || !std::isfinite(fy))
        return 0.0f;
    // The clamp keeps the cast within the range of int. Past the far edge tx can exceed 1, but it
    // then multiplies zero: on 33 samples fx = 40 gives ix = 33, and ix and ix + 1 both read
    // sample 32.
    const int ix = int(std::clamp(fx, -1.0f, float(m_Width)));
    const int iy = int(std::clamp(fy, -1.0f, float(m_Height)));
    const float tx = fx - float(ix);
    const float ty = fy - float(iy);
    const float h00 = GetHeight(ix, iy);
    const float h10 = GetHeight(ix + 1, iy);
    const float h01 = GetHeight(ix, iy + 1);
    const float h11 = GetHeight(ix + 1, iy + 1);
    // Each cell is two triangles split from (ix, iy) to (ix + 1, iy + 1).
    if (ty < tx)
        return h00 + tx * (h10 - h00) + ty * (h11 - h10);
    // Goes along y first, then across x. With h00 = 0, h01 = 2, h11 = 10, tx = 0.25 and ty = 0.75
    // the height is 1.5 + 2 = 3.5. On the diagonal both formulas agree, so the surface has no
    // crack there.
    return h00 + ty * (h01 - h00) + tx * (h11 - h01);
}

Vector3f Heightmap::GetSampleNormal(int x, int y) const
{
    if (m_Heights.empty())
        return {0.0f, 1.0f, 0.0f};
    return NormalFromNeighbours(m_Heights.data(), RowOffsets(x, m_Width, m_Height), ColumnOffsets(y, m_Height),
                                NormalSlopeFactors(m_Scale));
}

Vector3f Heightmap::GetInterpolatedNormal(float nx, float ny) const
{
    const float fx = float(m_Width - 1) * nx;
    const float fy = float(m_Height - 1) * ny;
    if (m_Heights.empty() || !std::isfinite(fx) || !std::isfinite(fy))
        return {0.0f, 1.0f, 0.0f};
    const int ix = int(std::clamp(fx, -1.0f, float(m_Width)));
    const int iy = int(std::clamp(fy, -1.0f, float(m_Height)));
    const float tx = fx - float(ix);
    const float ty = fy - float(iy);
    // Normals blend over all four corners, unlike heights, which follow the two triangles. A blend
    // of unit vectors can be shorter than one, so the result is normalized again.
    const Vector3f near = Lerp(GetSampleNormal(ix, iy), GetSampleNormal(ix + 1, iy), tx);
    const Vector3f far = Lerp(GetSampleNormal(ix, iy + 1), GetSampleNormal(ix + 1, iy + 1), tx);
    return NormalizeSafe(Lerp(near, far, ty));
}

float Heightmap::GetSteepness(float nx, float ny) const
{
    // Rounding may leave y a hair above 1, where acos gives NaN. A y of 0.5 answers 60 degrees.
    const float y = std::clamp(GetInterpolatedNormal(nx, ny).y, -1.0f, 1.0f);
    return std::acos(y) * 180.0f / float(M_PI);
}

// The 64-bit parameters keep x + width from overflowing when callers pass ints. An empty block
// passes, even one that starts at the far edge.
bool Heightmap::IsBlockInside(int64_t x, int64_t y, int64_t width, int64_t height) const
{
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= m_Width && y + height <= m_Height;
}

bool Heightmap::GetHeights(int x, int y, int width, int height, float* out) const
{
    if (!IsBlockInside(x, y, width, height))
    {
        ErrorString("Trying to access out-of-bounds terrain height information.");
        return false;
    }
    for (int j = 0; j < height; ++j)
    {
        // The output runs along x first while the samples run along y first, so the block is
        // transposed. The values are fractions of the full height, and out needs room for width *
        // height of them.
        for (int i = 0; i < width; ++i)
            out[size_t(j) * width + i] = float(m_Heights[size_t(x + i) * m_Height + y + j]) * kNormalizeSample;
    }
    return true;
}

// Answers infinity for a patch still waiting for ComputeDelayedLod, and 0 for one that does not
// exist.
float Heightmap::GetMaximumHeightError(int px, int py, int level) const
{
    const int index = GetPatchIndex(px, py, level);
    if (index < 0 || size_t(index) >= m_PrecomputedError.size())
        return 0.0f;
    return m_PrecomputedError[size_t(index)];
}

AABB Heightmap::GetPatchBounds(int px, int py, int level) const
{
    const int index = GetPatchIndex(px, py, level);
    if (index < 0 || size_t(index) * 2 + 1 >= m_MinMaxPatchHeights.size())
        return AABB{};
    // A patch covers 16 steps of its level: at level 1 that is 32 cells, so px 2 with an x scale
    // of 2 spans 128 to 192. The stored heights are fractions of m_Scale.y, hence the products
    // below.
    const float cells = float(16 << level);
    const Vector3f min{cells * float(px) * m_Scale.x, m_MinMaxPatchHeights[size_t(index) * 2] * m_Scale.y,
                       cells * float(py) * m_Scale.z};
    const Vector3f max{cells * float(px + 1) * m_Scale.x, m_MinMaxPatchHeights[size_t(index) * 2 + 1] * m_Scale.y,
                       cells * float(py + 1) * m_Scale.z};
    return AABB::FromMinMax(min, max);
}

int Heightmap::LevelsForResolution(int requested)
{
    // Finds the smallest power of two not below requested / 17, the quotient cut off. At least one
    // level comes out, as 0 levels stand for no grid. A request of 100 gives 5, then 8 patches a
    // side and 3 levels, which makes 129 samples a side.
    const int patches = std::clamp(requested, 0, kMaxResolution) / kPatchSamples;
    int levels = 0;
    while ((1 << levels) < patches)
        ++levels;
    return std::max(1, levels);
}

int Heightmap::GetAdjustedSize(int requested)
{
    return (1 << LevelsForResolution(requested)) * 16 + 1;
}

uint16_t Heightmap::GetPhysicMaterialIndex() const
{
    const PhysicMaterial* material = m_DefaultPhysicMaterial.Dereference();
    return material != nullptr ? material->GetMaterialIndex() : 0;
}

// The patch's 17 x 17 samples of its level as world heights, i-major.
void Heightmap::RecomputePatch(int px, int py, int level)
{
    const int index = GetPatchIndex(px, py, level);
    if (index < 0)
        return;
    const int step = 1 << level;
    std::array<float, kPatchSamples * kPatchSamples> samples;
    float min = kInfinity;
    float max = -kInfinity;
    for (int i = 0; i < kPatchSamples; ++i)
    {
        for (int j = 0; j < kPatchSamples; ++j)
        {
            const float h = GetHeight(px * 16 * step + i * step, py * 16 * step + j * step);
            samples[size_t(i) * kPatchSamples + j] = h;
            min = std::min(min, h);
            max = std::max(max, h);
        }
    }
    m_MinMaxPatchHeights[size_t(index) * 2] = min / m_Scale.y;
    m_MinMaxPatchHeights[size_t(index) * 2 + 1] = max / m_Scale.y;
    if (level == 0)
    {
        m_PrecomputedError[size_t(index)] = 0.0f;
        return;
    }
    // The finer samples against the bilinear surface of the level's ones.
    const int span = 16 * step;
    const float patchScale = 1.0f / float(kPatchSamples * step);
    float error = 0.0f;
    for (int a = 0; a <= span; ++a)
    {
        // Comes to a / step: at level 1, a = 5 gives 2.5, so rows 2 and 3 are mixed half and half.
        // At a = span the limit of 16 keeps ia1 from reaching past the last row.
        const float fa = float(a) * patchScale * float(kPatchSamples);
        const int ia = std::min(int(fa), 16);
        const int ia1 = std::min(ia + 1, 16);
        const float ta = fa - float(int(fa));
        for (int b = 0; b <= span; ++b)
        {
            const float fb = float(b) * patchScale * float(kPatchSamples);
            const int ib = std::min(int(fb), 16);
            const int ib1 = std::min(ib + 1, 16);
            const float tb = fb - float(int(fb));
            const float row0 =
                samples[size_t(ia) * kPatchSamples + ib] * (1.0f - ta) + samples[size_t(ia1) * kPatchSamples + ib] * ta;
            const float row1 = samples[size_t(ia) * kPatchSamples + ib1] * (1.0f - ta) +
                               samples[size_t(ia1) * kPatchSamples + ib1] * ta;
            const float interpolated = row0 * (1.0f - tb) + row1 * tb;
            const float actual = GetHeight(px * span + a, py * span + b);
            error = std::max(error, std::fabs(actual - interpolated));
        }
    }
    m_PrecomputedError[size_t(index)] = error;
}

void Heightmap::RefreshPatches(int x, int y, int width, int height, bool delayLod)
{
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int64_t offset = int64_t(16) << level;
        const int64_t reach = int64_t(kPatchSamples) << level;
        const int64_t last = (int64_t(1) << (m_Levels - level)) - 1;
        // A patch is touched when its extent, widened by one step on its far
        // sides, meets the closed block.
        const int64_t pxFirst = std::max<int64_t>(0, CeilDivide(int64_t(x) - reach, offset));
        // At level 0 a block at x = 32 of width 1 starts at 15 / 16 rounded up, which is 1, and
        // ends at 33 / 16 cut off, which is 2: the two patches that share sample 32.
        const int64_t pxLast = std::min<int64_t>(last, (int64_t(x) + width) / offset);
        const int64_t pyFirst = std::max<int64_t>(0, CeilDivide(int64_t(y) - reach, offset));
        const int64_t pyLast = std::min<int64_t>(last, (int64_t(y) + height) / offset);
        for (int64_t py = pyFirst; py <= pyLast; ++py)
        {
            for (int64_t px = pxFirst; px <= pxLast; ++px)
            {
                // Marking does no sampling. The patch's stored minimum and maximum keep their
                // former values until ComputeDelayedLod runs.
                if (delayLod)
                    m_PrecomputedError[size_t(GetPatchIndex(int(px), int(py), level))] = kInfinity;
                else
                    RecomputePatch(int(px), int(py), level);
            }
        }
    }
    m_Owner.SetDirty();
}

std::string Heightmap::DescribeSetHeightsRefusal(int64_t x, int64_t y, int64_t width, int64_t height) const
{
    return IsBlockInside(x, y, width, height) ? std::string() : FormatSetHeightsBlock(x, y, width, height);
}

std::string Heightmap::FormatSetHeightsBlock(int64_t x, int64_t y, int64_t width, int64_t height) const
{
    return FormatString("Terrain heights (%ld, %ld) of %ld x %ld lie outside the %d x %d heightmap", long(x), long(y),
                        long(width), long(height), m_Width, m_Height);
}

// The values run along x first, in the layout GetHeights writes. A null pointer passes just for an
// empty block. A refusal comes before the first write and leaves the grid unchanged.
bool Heightmap::SetHeights(int x, int y, int width, int height, const float* values, bool delayLod)
{
    if (!IsBlockInside(x, y, width, height) || (values == nullptr && int64_t(width) * height > 0))
    {
        ErrorString(FormatSetHeightsBlock(x, y, width, height));
        return false;
    }
    for (int i = 0; i < width; ++i)
    {
        for (int j = 0; j < height; ++j)
            m_Heights[size_t(x + i) * m_Height + y + j] = QuantizeHeight(values[size_t(j) * width + i]);
    }
    // Follows the writes, because a rebuilt shape has to see the new samples.
    if (m_HasHeightField)
        RecreateHeightFieldUsers();
    RefreshPatches(x, y, width, height, delayLod);
    m_Owner.SetDirty();
    m_Owner.UpdateUsers(delayLod ? TerrainData::kDelayedHeightmapChanged : TerrainData::kHeightmapChanged);
    return true;
}

// The inverse of GetSize: 64 over 33 samples gives a spacing of 2. Below 2 samples there is no
// cell to divide by, so the size itself is kept as the scale. The patch errors are measured in
// scaled height, so they are computed again.
void Heightmap::SetSize(const Vector3f& size)
{
    if (m_Width < 2 || m_Height < 2)
        m_Scale = size;
    else
        m_Scale = {size.x / float(m_Width - 1), size.y, size.z / float(m_Height - 1)};
    if (m_Levels > 0)
        RefreshPatches(0, 0, m_Width, m_Height, false);
    RecreateHeightFieldUsers();
    m_Owner.SetDirty();
    m_Owner.UpdateUsers(TerrainData::kHeightmapChanged);
}

// Throws the old heights away and starts flat, which is why zero errors and bounds are right
// without a refresh. m_Scale stays, so the terrain grows with the grid: from 33 to 65 samples at
// spacing 2 it goes from 64 to 128. To hold the size, call SetSize afterwards.
void Heightmap::SetResolution(int requested)
{
    if (requested > kMaxResolution)
    {
        ErrorString(FormatString("Heightmap resolution %d is more than the largest, %d; the largest is used", requested,
                                 kMaxResolution));
    }
    m_Levels = LevelsForResolution(requested);
    m_Width = m_Height = (1 << m_Levels) * 16 + 1;
    m_Heights.assign(size_t(m_Width) * m_Height, 0);
    const size_t patches = size_t(GetTotalPatchCount());
    m_PrecomputedError.assign(patches, 0.0f);
    m_MinMaxPatchHeights.assign(patches * 2, 0.0f);
    RecreateHeightFieldUsers();
    m_Owner.SetDirty();
    m_Owner.UpdateUsers(TerrainData::kHeightmapChanged);
}

void Heightmap::ComputeDelayedLod(std::vector<int>& outPatches)
{
    outPatches.clear();
    // A heightmap with no grid (cleared, or loaded empty) has no patches.
    if (m_Levels <= 0 || m_PrecomputedError.size() != size_t(GetTotalPatchCount()))
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int side = 1 << (m_Levels - level);
        for (int py = 0; py < side; ++py)
        {
            for (int px = 0; px < side; ++px)
            {
                const int index = GetPatchIndex(px, py, level);
                // RecomputePatch replaces the mark, so a second call with no edit between finds
                // nothing and answers an empty list.
                if (m_PrecomputedError[size_t(index)] != kInfinity)
                    continue;
                RecomputePatch(px, py, level);
                outPatches.push_back(index);
            }
        }
    }
    if (!outPatches.empty())
        m_Owner.SetDirty();
}

// Writes 17 x 17 vertices whose x and z start at the patch's own corner, while the uvs run over
// the whole terrain. Without new indices SetIndices is not called.
bool Heightmap::UpdatePatchMesh(Mesh& mesh, int px, int py, int level, bool withNormals, const uint16_t* indices,
                                int indexCount) const
{
    if (!IsPatchInside(px, py, level) || m_Heights.empty())
    {
        ErrorString(FormatString("Terrain patch (%d, %d) of level %d lies outside the heightmap", px, py, level));
        return false;
    }
    constexpr size_t kVertexCount = size_t(kPatchSamples) * kPatchSamples;
    const int step = 1 << level;
    // The other channels are emptied: left longer than the vertices, they
    // would be read past them when the mesh is uploaded.
    mesh.GetUV1().clear();
    mesh.GetColors().clear();
    if (!mesh.GetSkin().empty())
        mesh.SetBoneWeights(nullptr, 0);
    mesh.GetVertices().resize(kVertexCount);
    mesh.GetUV().resize(kVertexCount);
    // Every record is written whole below, so only the size is set here.
    if (withNormals)
        mesh.GetTangentSpace().resize(kVertexCount);
    else
        mesh.GetTangentSpace().clear();
    std::vector<Vector3f>& vertices = mesh.GetVertices();
    std::vector<Vector2f>& uv = mesh.GetUV();
    std::vector<Tangent>& tangents = mesh.GetTangentSpace();
    const Vector2f slopeFactors = NormalSlopeFactors(m_Scale);
    const float heightScale = m_Scale.y / float(kMaxSample);
    const float uStep = float(step) / float(m_Width - 1);
    const float vStep = float(step) / float(m_Height - 1);
    const float uStart = float(16 * step * px) / float(m_Width - 1);
    const float vStart = float(16 * step * py) / float(m_Height - 1);
    // The neighbours of the patch's rows and columns are clamped once for
    // the patch instead of once per normal.
    std::array<NeighbourOffsets, kPatchSamples> rows;
    std::array<NeighbourOffsets, kPatchSamples> columns;
    for (int k = 0; k < kPatchSamples; ++k)
    {
        rows[size_t(k)] = RowOffsets(step * (px * 16 + k), m_Width, m_Height);
        columns[size_t(k)] = ColumnOffsets(step * (py * 16 + k), m_Height);
    }
    const int16_t* heights = m_Heights.data();
    for (int i = 0; i < kPatchSamples; ++i)
    {
        const NeighbourOffsets& row = rows[size_t(i)];
        for (int j = 0; j < kPatchSamples; ++j)
        {
            const NeighbourOffsets& column = columns[size_t(j)];
            const size_t n = size_t(i) * kPatchSamples + j;
            const float sample = float(heights[row.at + column.at]);
            vertices[n] = {float(i * step) * m_Scale.x, sample * heightScale, float(j * step) * m_Scale.z};
            uv[n] = {float(i) * uStep + uStart, float(j) * vStep + vStart};
            if (withNormals)
                tangents[n] = {NormalFromNeighbours(heights, row, column, slopeFactors), {0.0f, 0.0f, 0.0f}, 0.0f};
        }
    }
    // Picked by shift.flags: 0 for no move, 1 to 4 for one sample's spacing along x or z. The test
    // for more than 4 below keeps the index inside the table.
    const Vector3f offsets[] = {
        {0.0f, 0.0f, 0.0f},      {-m_Scale.x, 0.0f, 0.0f}, {0.0f, 0.0f, m_Scale.z},
        {m_Scale.x, 0.0f, 0.0f}, {0.0f, 0.0f, -m_Scale.z},
    };
    for (const HeightmapShift& shift : m_Shifts)
    {
        if (shift.x % step != 0 || shift.y % step != 0 || shift.flags > 4)
            continue;
        const size_t n = size_t(shift.x / step) * kPatchSamples + shift.y / step;
        if (n < kVertexCount)
            vertices[n] = vertices[n] + offsets[shift.flags];
    }
    mesh.SetChannelsDirty(true, false);
    if (indexCount > 0 && indices != nullptr)
        mesh.SetIndices(indices, size_t(indexCount), 0, 3);
    return true;
}

void Heightmap::CreateHeightField()
{
    // A grid without cells makes no field.
    m_HasHeightField = m_Width >= 2 && m_Height >= 2;
}

PhysicsHeightFieldDesc Heightmap::DescribeHeightField() const
{
    PhysicsHeightFieldDesc desc;
    // A negative size would turn into a huge unsigned count, so it is raised to 0 first.
    desc.rows = uint32_t(std::max(m_Width, 0));
    desc.columns = uint32_t(std::max(m_Height, 0));
    // Rows run along x and columns along z: the x-major samples are the
    // field's rows as they stand.
    desc.samples = m_Heights;
    desc.heightScale = m_Scale.y / float(kMaxSample);
    desc.rowScale = m_Scale.x;
    desc.columnScale = m_Scale.z;
    desc.splitFromFirstCorner = true;
    return desc;
}

void Heightmap::AfterLoad()
{
    CreateHeightField();
    RecreateHeightFieldUsers();
}

// Removing first keeps a user in the list once; adding it again moves it to the end. The list
// holds bare pointers, so a user has to be removed before it is destroyed.
void Heightmap::AddHeightFieldUser(HeightFieldUser& user)
{
    RemoveHeightFieldUser(user);
    m_HeightFieldUsers.push_back(&user);
}

void Heightmap::RemoveHeightFieldUser(HeightFieldUser& user)
{
    std::erase(m_HeightFieldUsers, &user);
}

void Heightmap::RecreateHeightFieldUsers()
{
    // The copy lets a user add or remove entries while it rebuilds without upsetting the loop. One
    // added meanwhile is not visited.
    const std::vector<HeightFieldUser*> snapshot = m_HeightFieldUsers;
    for (HeightFieldUser* user : snapshot)
    {
        // A user that an earlier one's re-creation took away is skipped.
        if (std::find(m_HeightFieldUsers.begin(), m_HeightFieldUsers.end(), user) != m_HeightFieldUsers.end())
            user->RecreateHeightFieldShape();
    }
}

// The list is emptied before the calls, so a user that removes itself while releasing finds
// nothing to erase and does not disturb the loop.
void Heightmap::ReleaseHeightFieldUsers()
{
    const std::vector<HeightFieldUser*> users = std::move(m_HeightFieldUsers);
    m_HeightFieldUsers.clear();
    for (HeightFieldUser* user : users)
        user->ReleaseHeightFieldShape();
}

// Leaves the empty state that CheckConsistency accepts. The scale and the list of users stay.
void Heightmap::Clear()
{
    m_Heights.clear();
    m_Shifts.clear();
    m_PrecomputedError.clear();
    m_MinMaxPatchHeights.clear();
    m_Width = m_Height = m_Levels = 0;
}

// Answers an empty string when grid and patch data agree. Otherwise it says what is wrong and
// clears the heightmap, so that mismatched sizes are not left for later indexing.
std::string Heightmap::CheckConsistency()
{
    std::string problem;
    if (m_Width == 0 && m_Height == 0 && m_Levels == 0 && m_Heights.empty() && m_PrecomputedError.empty() &&
        m_MinMaxPatchHeights.empty())
    {
        return problem;
    }
    // The level count is tested first because the shifts and the patch count after it build on it.
    // For 3 levels the tests ask for 129 x 129 = 16641 heights, 85 errors and 170 bounds.
    if (m_Levels < 1 || m_Levels > kMaxLevels)
        problem = FormatString("%d levels (1 to %d)", m_Levels, kMaxLevels);
    else if (m_Width != (1 << m_Levels) * 16 + 1 || m_Height != m_Width)
        problem = FormatString("a %d x %d grid for %d levels", m_Width, m_Height, m_Levels);
    else if (m_Heights.size() != size_t(m_Width) * size_t(m_Height))
        problem = FormatString("%zu heights for %d x %d samples", m_Heights.size(), m_Width, m_Height);
    else if (m_PrecomputedError.size() != size_t(GetTotalPatchCount()) ||
             m_MinMaxPatchHeights.size() != 2 * size_t(GetTotalPatchCount()))
        problem = FormatString("%zu errors and %zu bounds for %d patches", m_PrecomputedError.size(),
                               m_MinMaxPatchHeights.size(), GetTotalPatchCount());
    // The message is formatted before this, while the offending numbers still stand.
    if (!problem.empty())
        Clear();
    return problem;
}
