#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;

// Says which mesh its game object shows and hands it to the game object's
// mesh renderer whenever the mesh or the set of components changes. Scripts
// get either the shared mesh (the asset) or the filter's private instance of
// it, made on first request so that changing it leaves every other user of
// the asset alone. Main thread only.
class MeshFilter : public Component
{
    KORVA_SERIALIZED_CLASS(MeshFilter, Component)
public:
    static void InitClass();

    // Hands the mesh to the renderer after loading.
    void AfterLoad(AfterLoadMode mode) override;

    // Stores the mesh (0 for none) and gives it to the game object's mesh
    // renderer, when the filter has a game object.
    void SetSharedMesh(InstanceID mesh);
    void SetMesh(Mesh* mesh);
    InstanceID GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    // The stored mesh, loaded on demand; null when there is none.
    Mesh* GetSharedMesh() const;
    // The filter's own instance of the shared mesh, made on the first call
    // (an empty mesh named after the game object when there is no shared
    // mesh); the renderer switches to it. The instance outlives the filter
    // like any other object.
    Mesh* GetMesh();

    // Gives the game object's mesh renderer the filter's mesh when it draws
    // another one; also the handler of "OnDidAddComponent".
    void AssignMeshToRenderers();

private:
    PPtr<Mesh> m_Mesh;
};
