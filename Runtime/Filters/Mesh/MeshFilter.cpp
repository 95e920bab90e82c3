/*
 * Keeps a game object's mesh renderer and mesh particle emitter on the mesh this component refers
 * to. The reference is pushed to them when it is set, after loading, and when a component is
 * added. GetMesh swaps the shared mesh for a private copy, recognised later by its owner ID, and
 * pushes that copy through the same path.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/GameCode/ObjectMemoryCopy.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"

KORVA_IMPLEMENT_CLASS(MeshFilter, &MeshFilter::InitClass);

template <class TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kFieldFlagSetting | kFieldFlagKeepReferenceOnClone);
}
KORVA_IMPLEMENT_TRANSFER(MeshFilter);

void MeshFilter::InitClass()
{
    // Older files refer to the mesh under its level-of-detail name.
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterTypeRename("PPtr<LodMesh>", "PPtr<Mesh>");
    RegisterMessage<&MeshFilter::AssignMeshToRenderers>(EngineMessages::kOnDidAddComponent);
}

// Loading fills m_Mesh directly and not through SetSharedMesh, so the other components are told
// here.
void MeshFilter::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    AssignMeshToRenderers();
}

// Passes the mesh on without comparing, so setting the same ID again still reaches both
// components. AssignMeshToRenderers skips those already up to date.
void MeshFilter::SetSharedMesh(InstanceID mesh)
{
    m_Mesh.SetInstanceID(mesh);
    if (GameObject* gameObject = GetGameObjectOrNull())
    {
        if (MeshRenderer* renderer = gameObject->GetComponent<MeshRenderer>())
            renderer->SetSharedMesh(mesh);
        if (MeshParticleEmitter* emitter = gameObject->GetComponent<MeshParticleEmitter>())
            emitter->SetMesh(mesh);
    }
    SetDirty();
}

void MeshFilter::SetMesh(Mesh* mesh)
{
    SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

Mesh* MeshFilter::GetSharedMesh() const
{
    return m_Mesh.Dereference();
}

namespace
{
// The filter's own copy of mesh: mesh itself when it already is that copy,
// else a copy named "<name> Instance", or a new empty mesh named after the
// filter when there is no mesh to copy.
Mesh* InstantiateMeshForFilter(Mesh* mesh, const MeshFilter& filter)
{
    // Ownership is an instance ID comparison: a mesh owned by another filter counts as shared and
    // is copied.
    if (mesh != nullptr && mesh->GetOwner() == filter.GetInstanceID())
        return mesh;
    Mesh* instance = CreateObject<Mesh>();
    if (mesh != nullptr)
    {
        CopyObjectBySerialization(*mesh, *instance);
        // Named after the copy, so copying cannot put the old name back. Copying another filter's
        // "Cube Instance" gives "Cube Instance Instance".
        instance->SetName(mesh->GetName() + " Instance");
    }
    else
    {
        instance->SetName(filter.GetName());
    }
    // This mark makes the next GetMesh return the same instance and not copy again.
    instance->SetOwner(filter.GetInstanceID());
    return instance;
}
} // namespace

Mesh* MeshFilter::GetMesh()
{
    Mesh* instance = InstantiateMeshForFilter(GetSharedMesh(), *this);
    // Differs only when a new instance was made, so repeated calls neither dirty the filter nor
    // disturb the renderer.
    if (instance->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(instance->GetInstanceID());
    return instance;
}

void MeshFilter::AssignMeshToRenderers()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = gameObject->GetComponent<MeshRenderer>();
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
    MeshParticleEmitter* emitter = gameObject->GetComponent<MeshParticleEmitter>();
    if (emitter != nullptr && emitter->GetMesh() != m_Mesh.GetInstanceID())
        emitter->SetMesh(m_Mesh.GetInstanceID());
}
