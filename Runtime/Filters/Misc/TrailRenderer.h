#pragma once

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <vector>

// The five colours of a trail, from the object to the tail.
struct TrailGradient
{
    ColorRGBA32 colors[LineParameters::kGradientKeyCount];

    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Leaves a band behind its moving game object: while the object moves it
// records world positions with the game clock's time, drops those older
// than its lifetime, and draws the rest facing the camera, from its start
// width and first colour at the object to its end width and last colour at
// the tail. It runs at every drain of the renderer update list and puts
// itself back on it; drawable from 3 points. It can destroy its game object
// once a trail it had has run out. Main thread only.
class TrailRenderer : public Renderer
{
    KORVA_SERIALIZED_CLASS(TrailRenderer, Renderer)
public:
    static void InitClass();
    // Not drawable, and due to record its first point.
    explicit TrailRenderer(ObjectCreationMode mode);

    void ResetToDefaults() override;

    float GetTime() const { return m_Time; }
    void SetTime(float seconds);
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width);
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width);
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance);
    const TrailGradient& GetColors() const { return m_Colors; }
    void SetColors(const TrailGradient& colors);
    bool GetAutodestruct() const { return m_Autodestruct != kAutodestructOff; }
    void SetAutodestruct(bool autodestruct);

    // Oldest first, with the times they were recorded.
    const std::vector<Vector3f>& GetPoints() const { return m_Points; }
    const std::vector<float>& GetPointTimes() const { return m_PointTimes; }

    // Renderer: the point update. Drops expired points, records the object's
    // position when it moved, and decides drawable and autodestruct.
    void UpdateSceneNode() override;
    // BaseRenderer. The band starts at the object's current position.
    void Render(int subMeshIndex) override;
    // The drawn points and the wider width, grown by points recorded since.
    AABB GetWorldAABB() override { return m_Bounds; }
    // The same in the space of the transform's rotation and position.
    AABB GetLocalAABB() override;

private:
    enum Autodestruct : int32_t
    {
        kAutodestructOff = 0,
        kAutodestructOn = 1,
        // On, and the trail has had 3 points or more since.
        kAutodestructArmed = 2,
    };

    void OnTransformChanged(int /*changeFlags*/) { m_Moved = true; }

    LineParameters m_Parameters;
    // Points leave from the front as they expire and join at the back: the
    // arrays keep their room while the trail keeps its length.
    std::vector<Vector3f> m_Points;
    std::vector<float> m_PointTimes;
    float m_Time = 5.0f;
    float m_MinVertexDistance = 0.1f;
    TrailGradient m_Colors{};
    AABB m_Bounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    int32_t m_Autodestruct = kAutodestructOff;
    bool m_Moved = true;
};
