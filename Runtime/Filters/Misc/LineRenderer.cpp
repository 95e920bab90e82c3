/*
 * Keeps a list of positions and turns it into a camera-facing band at each Render, through a
 * shared scratch list and DrawLineStrip. Calls that change the positions or their space mark the
 * bounds stale and join the update list; UpdateSceneNode then has them recomputed from the
 * positions. Visibility follows the same rule as drawing, two positions or more, so it is set
 * again wherever the list changes length.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/Filters/Misc/LineDrawing.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"

KORVA_IMPLEMENT_CLASS(LineRenderer, &LineRenderer::InitClass);

// The flag is the last field and takes one byte: no alignment point follows.
template <class TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", kFieldFlagSetting);
    transfer.Transfer(m_Parameters, "m_Parameters", kFieldFlagSetting);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}
KORVA_IMPLEMENT_TRANSFER(LineRenderer);

namespace
{
// Shared by every line: they draw one at a time on the main thread.
std::vector<Vector3f>& GetScratchPoints()
{
    // Keeps its capacity between draws, so memory is allocated only when a line is longer than
    // those before it. The contents last until the next line renders.
    static std::vector<Vector3f> points;
    return points;
}

ColorRGBA32 ToBytes(const ColorRGBA& color)
{
    return {NormalizedFloatToByte(color.r), NormalizedFloatToByte(color.g), NormalizedFloatToByte(color.b),
            NormalizedFloatToByte(color.a)};
}

AABB BoxAround(const std::vector<Vector3f>& points, const Matrix4x4f* move)
{
    if (points.empty())
        return {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    BoundsMinMax box = BoundsMinMax::Empty();
    // Each point is moved before it is added, rather than the finished box, so the result stays
    // tight when the transform rotates.
    for (const Vector3f& point : points)
        box.Encapsulate(move != nullptr ? move->TransformPoint(point) : point);
    return AABB::FromMinMax(box.min, box.max);
}
} // namespace

void LineRenderer::InitClass()
{
    // Data that names the field m_WorldSpace is read into m_UseWorldSpace.
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

LineRenderer::LineRenderer(ObjectCreationMode mode)
    : Super(mode)
{
    UpdateVisibility(false);
}

void LineRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_UseWorldSpace = true;
    m_Positions = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    m_Parameters.startColor = {255, 255, 255, 255};
    m_Parameters.endColor = {255, 255, 255, 255};
    UpdateVisibility(true);
}

void LineRenderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The number of positions read decides visibility, so a loaded line with fewer than two stays
    // hidden.
    UpdateVisibility(m_Positions.size() >= 2);
    if ((mode & kAfterLoadFromFile) == 0)
        m_BoundsDirty = true;
}

void LineRenderer::BoundsWillChange()
{
    m_BoundsDirty = true;
    SetInUpdateList(true);
}

void LineRenderer::SetWidth(float start, float end)
{
    // Only the flag is set, without joining the update list: the box comes from the positions
    // alone, so a new width gives the same one.
    SetDirty();
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
    m_BoundsDirty = true;
}

void LineRenderer::SetColors(const ColorRGBA& start, const ColorRGBA& end)
{
    m_Parameters.startColor = ToBytes(start);
    m_Parameters.endColor = ToBytes(end);
    SetDirty();
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetVertexCount: the count must not be negative.", this);
        count = 0;
    }
    // Tested before anything is touched, so a refused count leaves the line as it was: 1048576 is
    // accepted, 1048577 is not.
    if (count > kMaxPositionCount)
    {
        ErrorStringObject(FormatString("LineRenderer.SetVertexCount: %d positions refused; a line may not have "
                                       "more than %d positions.",
                                       count, kMaxPositionCount),
                          this);
        return;
    }
    BoundsWillChange();
    // Positions that still fit are kept: going from 2 to 4 keeps both and adds two at the origin,
    // going back to 2 drops those added.
    m_Positions.resize(static_cast<size_t>(count), Vector3f{0.0f, 0.0f, 0.0f});
    SetDirty();
    // Last: a line left without points is invisible at once, and the
    // message may destroy it.
    UpdateVisibility(m_Positions.size() >= 2);
}

// Replaces a position but does not lengthen the list, so SetVertexCount has to make room first.
void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    SetDirty();
    BoundsWillChange();
    if (index < 0 || static_cast<size_t>(index) >= m_Positions.size())
    {
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", this);
        return;
    }
    m_Positions[static_cast<size_t>(index)] = position;
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    SetDirty();
    // The stored numbers are not converted, only read in the other space: (0, 0, 1) turns from a
    // world point into one unit along the transform's own z axis.
    m_UseWorldSpace = useWorldSpace;
    BoundsWillChange();
}

void LineRenderer::UpdateSceneNode()
{
    Super::UpdateSceneNode();
    // The flag folds many changes into one refresh: ten SetPosition calls between two updates cost
    // a single BoundsChanged.
    if (m_BoundsDirty)
    {
        BoundsChanged();
        m_BoundsDirty = false;
    }
}

void LineRenderer::Render(int /*subMeshIndex*/)
{
    if (m_Positions.size() < 2)
        return;
    std::vector<Vector3f>& points = GetScratchPoints();
    points.clear();
    points.reserve(m_Positions.size());
    if (m_UseWorldSpace)
        points.assign(m_Positions.begin(), m_Positions.end());
    else
    {
        // DrawLineStrip expects world positions, as it applies the world to camera matrix itself,
        // so local ones are moved out first.
        Transform& transform = GetTransform();
        for (const Vector3f& position : m_Positions)
            points.push_back(transform.TransformPoint(position));
    }
    // The line's bounds come from its positions, not from what was drawn.
    BoundsMinMax drawn = BoundsMinMax::Empty();
    DrawLineStrip(m_Parameters, points.data(), static_cast<int>(points.size()), drawn);
}

AABB LineRenderer::GetWorldAABB()
{
    if (m_UseWorldSpace)
        return BoxAround(m_Positions, nullptr);
    const Matrix4x4f localToWorld = GetTransform().GetLocalToWorldMatrix();
    return BoxAround(m_Positions, &localToWorld);
}

AABB LineRenderer::GetLocalAABB()
{
    if (!m_UseWorldSpace)
        return BoxAround(m_Positions, nullptr);
    // World positions are brought back through the inverse: with the transform at (10, 0, 0),
    // unrotated and unscaled, points at x 10 and 12 give a local box from 0 to 2.
    const Matrix4x4f worldToLocal = GetTransform().GetWorldToLocalMatrix();
    return BoxAround(m_Positions, &worldToLocal);
}
