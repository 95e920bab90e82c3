#pragma once

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <vector>

// Draws a polyline through its positions as a band that faces the camera,
// its width and colour running from a start value to an end value. The
// positions are world positions, or local to the game object's transform
// (scale included). Nothing of the band is kept: it is built into the
// device's dynamic vertex buffer every time a camera draws it. Drawable
// while it has two positions or more. Main thread only.
class LineRenderer : public Renderer
{
    KORVA_SERIALIZED_CLASS(LineRenderer, Renderer)
public:
    static void InitClass();
    // Not drawable until it has positions.
    explicit LineRenderer(ObjectCreationMode mode);

    void ResetToDefaults() override;
    void AfterLoad(AfterLoadMode mode) override;

    void SetWidth(float start, float end);
    // Each channel clamped to 0..1 and rounded to a byte.
    void SetColors(const ColorRGBA& start, const ColorRGBA& end);
    // A line's band takes 48 bytes a position in the device's dynamic
    // buffer every time it draws: a million positions is far more than any
    // line on a screen shows, and a count past it is a mistake.
    static constexpr int kMaxPositionCount = 1 << 20;
    // A negative count logs an error and acts as 0; a count above
    // kMaxPositionCount logs an error and changes nothing. Positions added
    // hold the origin until they are set.
    void SetVertexCount(int count);
    // An index outside the list logs an error and stores nothing.
    void SetPosition(int index, const Vector3f& position);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool useWorldSpace);

    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    const LineParameters& GetParameters() const { return m_Parameters; }

    // Renderer: refreshes the node's bounds after a change.
    void UpdateSceneNode() override;
    // BaseRenderer.
    void Render(int subMeshIndex) override;
    // Around the positions only: the band's width never widens them. A zero
    // box without positions.
    AABB GetWorldAABB() override;
    AABB GetLocalAABB() override;

private:
    // Marks the bounds stale and joins the update list, so the next drain
    // refreshes the node.
    void BoundsWillChange();

    std::vector<Vector3f> m_Positions;
    LineParameters m_Parameters;
    bool m_BoundsDirty = false;
    bool m_UseWorldSpace = false;
};
