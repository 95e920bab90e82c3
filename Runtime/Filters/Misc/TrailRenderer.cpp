/*
 * Records where a moving object has been and draws those points as a strip facing the camera.
 * UpdateSceneNode does the bookkeeping: it drops expired points, adds a new one if
 * OnTransformChanged has set m_Moved, then settles visibility and autodestruct. Render copies the
 * points in reverse into a buffer shared by all trails and replaces the bounds with what was
 * drawn. m_Points and m_PointTimes are parallel arrays, oldest first, and must change together.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Misc/LineDrawing.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <algorithm>
#include <vector>

KORVA_IMPLEMENT_CLASS(TrailRenderer, &TrailRenderer::InitClass);

template <class TransferFunction> void TrailGradient::Transfer(TransferFunction& transfer)
{
    // There must be one name per gradient key: a larger key count would leave null names at the
    // end, a smaller one does not compile.
    static constexpr const char* kNames[LineParameters::kGradientKeyCount] = {"m_Color[0]", "m_Color[1]", "m_Color[2]",
                                                                              "m_Color[3]", "m_Color[4]"};
    for (int i = 0; i < LineParameters::kGradientKeyCount; ++i)
        transfer.Transfer(colors[i], kNames[i]);
}

// The flag is the last field and takes one byte: no alignment point follows.
// It stores whether autodestruct is on; reading it keeps a trail that is
// already armed armed.
template <class TransferFunction> void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", kFieldFlagSetting);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", kFieldFlagSetting);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", kFieldFlagSetting);
    transfer.Transfer(m_Colors, "m_Colors", kFieldFlagSetting);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "m_Autodestruct");
    if constexpr (TransferFunction::IsReading())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct == kAutodestructOff)
            m_Autodestruct = kAutodestructOn;
    }
}
KORVA_IMPLEMENT_TRANSFER(TrailRenderer);

namespace
{
// Shared by every trail: they draw one at a time on the main thread.
std::vector<Vector3f>& GetScratchPoints()
{
    // Static, so its room survives between draws; its contents last only until the next trail
    // renders.
    static std::vector<Vector3f> points;
    return points;
}

// Destroyed at the next fixed or update pass, whatever its time.
constexpr float kAutodestructDelay = -100.0f;
// UpdateSceneNode shows a trail from this many recorded points, although Render can work with two.
constexpr size_t kDrawablePointCount = 3;
} // namespace

void TrailRenderer::InitClass()
{
    // In place of the renderer's handler: the point update refreshes the
    // bounds every frame anyway.
    RegisterMessage<&TrailRenderer::OnTransformChanged>(EngineMessages::kOnTransformChanged);
}

TrailRenderer::TrailRenderer(ObjectCreationMode mode)
    : Super(mode)
{
    UpdateVisibility(false);
}

void TrailRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    // Four opaque white keys and a transparent fifth make the trail fade out towards its tail.
    for (int i = 0; i < 4; ++i)
        m_Colors.colors[i] = {255, 255, 255, 255};
    m_Colors.colors[4] = {255, 255, 255, 0};
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Makes the next update record a first point even if the object stands still.
    m_Moved = true;
    m_Points.clear();
    m_PointTimes.clear();
}

void TrailRenderer::SetTime(float seconds)
{
    SetDirty();
    // Points store when they were recorded, not when they expire, so a new lifetime also applies
    // to existing points at the next update.
    m_Time = seconds;
}

void TrailRenderer::SetStartWidth(float width)
{
    SetDirty();
    m_Parameters.startWidth = width;
}

void TrailRenderer::SetEndWidth(float width)
{
    SetDirty();
    m_Parameters.endWidth = width;
}

void TrailRenderer::SetMinVertexDistance(float distance)
{
    SetDirty();
    m_MinVertexDistance = distance;
}

void TrailRenderer::SetColors(const TrailGradient& colors)
{
    SetDirty();
    m_Colors = colors;
}

void TrailRenderer::SetAutodestruct(bool autodestruct)
{
    SetDirty();
    // Turning it on again puts an armed trail back to merely on; an update with enough points has
    // to arm it anew.
    m_Autodestruct = autodestruct ? kAutodestructOn : kAutodestructOff;
}

void TrailRenderer::UpdateSceneNode()
{
    Super::UpdateSceneNode();
    const float now = static_cast<float>(GetGameClock().GetCurTime());
    size_t expired = 0;
    // Times ascend, so the scan stops at the first live point. With a lifetime of 5 and now at 12,
    // a point from 6.5 goes (11.5 < 12) and one from 7 stays.
    while (expired < m_PointTimes.size() && m_PointTimes[expired] + m_Time < now)
        ++expired;
    m_PointTimes.erase(m_PointTimes.begin(), m_PointTimes.begin() + std::ptrdiff_t(expired));
    m_Points.erase(m_Points.begin(), m_Points.begin() + std::ptrdiff_t(expired));
    if (m_Moved)
    {
        const Vector3f position = GetTransform().GetPosition();
        // Distance is measured from the last recorded point, so small steps add up: at a minimum
        // of 0.1, steps of 0.04 in a line record a point on the third, at 0.12. Squares are
        // compared to avoid a root.
        if (m_Points.empty() || SqrMagnitude(m_Points.back() - position) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_back(position);
            m_PointTimes.push_back(now);
        }
        // Never empty here, because an empty array has just received a point. The bounds only grow
        // at this place; Render is what shrinks them again after points expire.
        const Vector3f& newest = m_Points.back();
        m_Bounds = AABB::FromMinMax(Min(m_Bounds.GetMin(), newest), Max(m_Bounds.GetMax(), newest));
    }
    BoundsChanged();

    if (m_Points.size() >= kDrawablePointCount)
    {
        UpdateVisibility(true);
        if (m_Autodestruct != kAutodestructOff)
            m_Autodestruct = kAutodestructArmed;
    }
    else
    {
        // Only a trail that was once long enough is armed, so a new object with few points is not
        // destroyed.
        if (m_Autodestruct == kAutodestructArmed && IsPlaying())
            DestroyObjectAfterDelay(&GetGameObject(), kAutodestructDelay);
        // Too short to draw it is invisible at once, and the message may
        // destroy it.
        const DestructionWatch watch(*this);
        UpdateVisibility(false);
        // Nothing below may run on a destroyed component, as it would write to members that no
        // longer exist.
        if (watch.IsDestroyed())
            return;
    }
    // Requested on every pass, so points go on expiring while the object stands still.
    SetInUpdateList(true);
    m_Moved = false;
}

void TrailRenderer::Render(int /*subMeshIndex*/)
{
    if (m_Points.size() < 2)
        return;
    std::vector<Vector3f>& points = GetScratchPoints();
    // A trail grows a point at a time: its room grows by doubling, not to
    // each new length.
    if (points.capacity() < m_Points.size())
        points.reserve(std::max(m_Points.size(), 2 * points.capacity()));
    // Reversed so that index 0 is the object's end, where the start width and first colour belong.
    points.assign(m_Points.rbegin(), m_Points.rend());
    // Takes the place of the newest recorded point, which can lag behind by up to the minimum
    // distance.
    points[0] = GetTransform().GetPosition();

    // The parameters only point at the colours, so the pointer is set for this draw and cleared
    // before either way out.
    m_Parameters.gradient = m_Colors.colors;
    BoundsMinMax drawn = BoundsMinMax::Empty();
    const bool built = DrawLineStrip(m_Parameters, points.data(), static_cast<int>(points.size()), drawn);
    m_Parameters.gradient = nullptr;
    if (!built)
        return;
    // The wider end pads every axis: widths 1 and 0.5 add 1 to each extent, leaving room for the
    // band however it turns to the camera.
    const float width = std::max(m_Parameters.startWidth, m_Parameters.endWidth);
    m_Bounds = AABB::FromMinMax(drawn.min, drawn.max);
    m_Bounds.m_Extent = m_Bounds.m_Extent + Vector3f{width, width, width};
}

AABB TrailRenderer::GetLocalAABB()
{
    Vector3f position;
    Quaternionf rotation;
    GetTransform().GetPositionAndRotation(position, rotation);
    // Points are recorded in world space, so the box is brought back by rotation and position;
    // scale plays no part.
    return InverseTransformAABBRotationPosition(m_Bounds, rotation, position);
}
