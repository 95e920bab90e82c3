#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Mesh;

// A collider shaped by a Mesh: its collision triangles as a triangle mesh,
// or their convex hull when `convex` is set. The shape sits at the
// transform's origin with the scale cooked into the mesh: an unscaled
// collider uses the mesh's shared cooked mesh, a scaled one cooks its own,
// which goes with its shape. Every scale change makes the shape again. The
// collider hears of its mesh's destruction as one of the mesh's users and
// drops its shape, keeping the reference. A mesh without a whole triangle,
// one that cannot be found or a cooking failure leave it without a shape.
class MeshCollider final : public Collider
{
    KORVA_SERIALIZED_CLASS(MeshCollider, Collider)
public:
    static void InitClass();
    ~MeshCollider() override;

    void ResetToDefaults() override;
    void ReleaseShape() override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Makes the shape again when the game object is active.
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    // Stored and handed on; the layer's meshes collide with spheres the
    // same either way.
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);

    // The cooked mesh the shape uses, and whether it is the mesh's shared
    // one; invalid without a shape.
    PhysicsMeshHandle GetCookedMesh() const { return m_CookedMesh; }
    bool UsesSharedCookedMesh() const { return m_Shared; }

private:
    bool DescribeShape(PhysicsShapeDesc& desc) override;
    void ScaleChanged() override { Create(); }
    PhysicsPose GetShapeWorldPose() override;
    void OnMeshDeleted() { ReleaseShape(); }
    // Stores a changed flag and makes a live shape again.
    void ChangeFlag(bool& stored, bool value);

    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    PPtr<Mesh> m_Mesh;
    bool m_Shared = false;
    PhysicsMeshHandle m_CookedMesh;
    ListNode<Component> m_MeshUserNode{this};
};
