/*
 * Keeps the cached mesh pointer in step with the shared mesh id and decides what a draw uses: the
 * mesh itself or a private copy with the world scale worked into its vertices. Loading and setting
 * a mesh both go through UpdateCachedMesh, which also moves the renderer to the new mesh's users
 * list. Messages from the transform and the mesh do little work themselves: they set the stale
 * flag, report bounds or drop the pointer. GetMeshToDraw consumes the flag, so several changes
 * between two draws cost one rebuild.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Graphics/Transform.h"

KORVA_IMPLEMENT_CLASS(MeshRenderer, &MeshRenderer::InitClass);

namespace
{
// Hidden and never saved: the copy is made again from the mesh.
constexpr uint32_t kScaledMeshHideFlags = 13;
} // namespace

void MeshRenderer::InitClass()
{
    RegisterMessage<&MeshRenderer::OnTransformChanged>(EngineMessages::kOnTransformChanged);
    RegisterMessage<&MeshRenderer::OnDidModifyMeshBounds>(EngineMessages::kOnDidModifyMeshBounds);
    RegisterMessage<&MeshRenderer::OnDidModifyMeshDelete>(EngineMessages::kOnDidModifyMeshDelete);
    RegisterMessage<&MeshRenderer::OnDidModifyMesh>(EngineMessages::kOnDidModifyMesh);
}

MeshRenderer::~MeshRenderer()
{
    DestroyScaledMesh();
    m_MeshUserNode.RemoveFromList();
}

void MeshRenderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(InstanceID mesh)
{
    m_SharedMesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_SharedMesh != 0 ? ObjectCast<Mesh>(LoadObjectByInstanceID(m_SharedMesh)) : nullptr;
    // Setting the same mesh again keeps the current copy and the place in the users list.
    if (mesh == m_CachedMesh)
        return;
    m_ScaleChanged = true;
    m_CachedMesh = mesh;
    // The node can sit in one list at a time, so it leaves the old mesh before joining the new
    // one.
    m_MeshUserNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddUser(m_MeshUserNode);
    // A node already in the scene would keep the old mesh's bounds.
    BoundsChanged();
}

void MeshRenderer::OnTransformChanged(int changeFlags)
{
    Renderer::OnTransformChanged(changeFlags);
    if ((changeFlags & kScaleChanged) != 0)
        m_ScaleChanged = true;
}

void MeshRenderer::OnDidModifyMeshDelete()
{
    // The mesh empties its users list itself.
    m_CachedMesh = nullptr;
    BoundsChanged();
}

AABB MeshRenderer::GetLocalAABB()
{
    return m_CachedMesh != nullptr ? m_CachedMesh->GetBounds() : AABB{{0, 0, 0}, {0, 0, 0}};
}

Mesh* MeshRenderer::GetScaledMesh() const
{
    return m_ScaledMesh != 0 ? ObjectCast<Mesh>(FindObjectByInstanceID(m_ScaledMesh)) : nullptr;
}

void MeshRenderer::DestroyScaledMesh()
{
    if (Mesh* copy = GetScaledMesh())
        DestroyObject(copy);
    m_ScaledMesh = 0;
}

Mesh* MeshRenderer::GetMeshToDraw()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    if (!m_ScaleChanged)
    {
        Mesh* copy = GetScaledMesh();
        return copy != nullptr ? copy : m_CachedMesh;
    }
    m_ScaleChanged = false;
    Matrix4x4f scale;
    // Without a game object there is no transform to ask: the flags stay 0, the renderer counts as
    // unscaled and the matrix is not read.
    const int scaleFlags = GetGameObjectOrNull() != nullptr ? GetTransform().GetWorldScaleMatrix(scale) : 0;
    if ((scaleFlags & (kUniformScaleMatrix | kNonUniformScaleMatrix)) == 0)
    {
        DestroyScaledMesh();
        return m_CachedMesh;
    }
    Mesh* copy = GetScaledMesh();
    if (copy == nullptr)
    {
        copy = CreateObject<Mesh>();
        copy->SetHideFlags(kScaledMeshHideFlags);
        m_ScaledMesh = copy->GetInstanceID();
    }
    // An existing copy is refilled in place, so its instance id survives a rebuild.
    Mesh::CopyScaled(*m_CachedMesh, scale, *copy);
    return copy;
}

void MeshRenderer::Render(int subMeshIndex)
{
    if (Mesh* mesh = GetMeshToDraw())
        DrawMeshSubset(*mesh, subMeshIndex);
}
