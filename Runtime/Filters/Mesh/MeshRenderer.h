#pragma once

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Mesh;

// Draws the mesh its game object's mesh filter gives it, one sub-mesh per
// material. The world matrix it draws with holds position and rotation
// only, so a scaled game object is drawn from a private copy of the mesh
// whose vertices carry the world scale; the copy is rebuilt at the first
// draw after the scale or the mesh changed. The renderer is one of its
// mesh's users and hears of the mesh's changes and deletion. Main thread
// only.
class MeshRenderer : public Renderer
{
    KORVA_CLASS(MeshRenderer, Renderer)
public:
    static void InitClass();
    // Destroys the scaled copy and leaves the mesh's users.
    ~MeshRenderer() override;

    void AfterLoad(AfterLoadMode mode) override;

    // The mesh to draw (0 for none), as the mesh filter hands it over.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMesh() const { return m_SharedMesh; }
    // The resolved shared mesh; null when there is none or it was destroyed.
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The copy a scaled game object is drawn from, null while unscaled (or
    // before the first draw after a change).
    Mesh* GetScaledMesh() const;

    // BaseRenderer.
    void Render(int subMeshIndex) override;
    // The mesh's bounds; a zero box without a mesh.
    AABB GetLocalAABB() override;

private:
    void UpdateCachedMesh();
    // The cached mesh or the scaled copy, rebuilding or dropping the copy
    // first when the scale or the mesh changed; null without a mesh.
    Mesh* GetMeshToDraw();
    void DestroyScaledMesh();

    void OnTransformChanged(int changeFlags);
    void OnDidModifyMesh() { m_ScaleChanged = true; }
    void OnDidModifyMeshBounds() { BoundsChanged(); }
    void OnDidModifyMeshDelete();

    ListNode<Component> m_MeshUserNode{this};
    Mesh* m_CachedMesh = nullptr;
    InstanceID m_SharedMesh = 0;
    // Owned, but held by id: anything may destroy an object.
    InstanceID m_ScaledMesh = 0;
    bool m_ScaleChanged = true;
};
