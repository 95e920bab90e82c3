/*
 * Connects a renderer to its mesh and decides when the mesh has to be skinned again.
 * UpdateCachedMesh keeps m_CachedMesh and the mesh's user list in step with the m_Mesh reference,
 * while visibility, activation and settings changes go through UpdateSkinListMembership, which
 * adds the renderer to the skin list or removes it. Render and the bounding box getters do not
 * depend on that list alone: when channels are lacking, the mesh has changed or the bounds are
 * pending, they call SkinImmediately first and then use its results.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"

KORVA_IMPLEMENT_CLASS(SkinnedMeshRenderer, &SkinnedMeshRenderer::InitClass);

template <class TransferFunction> void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeName(m_Quality, "m_Quality", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", "bool", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_SkinNormals, "m_SkinNormals", "bool", kFieldFlagSetting);
    // The two bools before this point do not fill a 4-byte word, so the padding puts the
    // references that follow back on a word boundary. Reading and writing share this function,
    // which keeps the two in agreement.
    transfer.AlignTo4();
    transfer.Transfer(m_DisableAnimationWhenOffscreen, "m_DisableAnimationWhenOffscreen");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kFieldFlagHidden);
    transfer.Transfer(m_BindPose, "m_BindPose", kFieldFlagHidden);
}
KORVA_IMPLEMENT_TRANSFER(SkinnedMeshRenderer);

namespace
{
// Hidden and never saved, as the mesh renderer is gone from its game object.
constexpr uint32_t kTakenOverHideFlags = 13;

// The delayed call that ends a take-over: the mesh renderer leaves its game
// object.
void DetachTakenOverMeshRenderer(Object* object, void* /*userData*/)
{
    // The call was scheduled with an instance ID and runs later, so the object may no longer be
    // there or usable as a mesh renderer; then there is nothing left to do.
    MeshRenderer* renderer = ObjectCast<MeshRenderer>(object);
    if (renderer == nullptr)
        return;
    if (GameObject* gameObject = renderer->GetGameObjectOrNull())
        gameObject->DetachComponent(*renderer);
    renderer->SetHideFlags(kTakenOverHideFlags);
    renderer->SetDirty();
}
} // namespace

void SkinnedMeshRenderer::InitClass()
{
    // Older files name the mesh after its level-of-detail form and the
    // animation plainly.
    RegisterFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    RegisterMessage<&SkinnedMeshRenderer::OnBecameVisible>(EngineMessages::kOnBecameVisible);
    RegisterMessage<&SkinnedMeshRenderer::OnBecameInvisible>(EngineMessages::kOnBecameInvisible);
    RegisterMessage<&SkinnedMeshRenderer::OnDidModifyMeshDelete>(EngineMessages::kOnDidModifyMeshDelete);
    RegisterMessage<&SkinnedMeshRenderer::OnDidModifyMesh>(EngineMessages::kOnDidModifyMesh);
}

SkinnedMeshRenderer::SkinnedMeshRenderer(ObjectCreationMode mode)
    : Renderer(mode)
{
    if (IsGfxDevice())
    {
        // The buffer is refilled whenever the mesh is skinned, hence the dynamic usage. Creation
        // can yield null, so Render and the destructor test the pointer too.
        m_VBO = GetGfxDevice().CreateVBO();
        if (m_VBO != nullptr)
            m_VBO->SetUsage(kVBOUsageDynamic);
    }
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // A buffer outlived by its device went with the device's context.
    if (m_VBO != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteVBO(m_VBO);
    // The list nodes are members of this object, so both have to be unlinked before its memory
    // goes, or the lists would keep pointers into it.
    m_SkinListNode.RemoveFromList();
    m_MeshUserNode.RemoveFromList();
}

void SkinnedMeshRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Quality = 0;
    m_UpdateWhenOffscreen = 0;
}

void SkinnedMeshRenderer::AfterLoad(AfterLoadMode mode)
{
    GameObject* gameObject = GetGameObjectOrNull();
    // A mesh renderer on the same game object is taken over: its materials are copied at once,
    // while its removal waits for a delayed call. Without a call manager the materials are still
    // taken, but the mesh renderer stays attached.
    if (MeshRenderer* meshRenderer = gameObject != nullptr ? gameObject->GetComponent<MeshRenderer>() : nullptr)
    {
        SetMaterialsVector(meshRenderer->GetMaterials());
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->ScheduleCall(&DetachTakenOverMeshRenderer, meshRenderer->GetInstanceID(), -1.0f, nullptr, 0.0f,
                                nullptr, kDelayedCallEarlyPass);
    }
    Super::AfterLoad(mode);
    // A renderer that updates offscreen needs its animation to go on while unseen, so culling is
    // enabled only when that setting is off.
    if (m_UpdateWhenOffscreen == 0)
    {
        if (Animation* animation = m_DisableAnimationWhenOffscreen.Dereference())
            animation->EnableVisibilityCulling();
    }
    // Both steps depend on loaded fields, m_Mesh and m_UpdateWhenOffscreen, so they have to run
    // again after each load.
    UpdateCachedMesh();
    UpdateSkinListMembership(IsActive());
}

void SkinnedMeshRenderer::Activate(ActivationMode mode)
{
    Super::Activate(mode);
    UpdateSkinListMembership(true);
}

void SkinnedMeshRenderer::Deactivate(ActivationMode mode)
{
    // Leaving the scene sends the invisibility message, which may destroy
    // the renderer.
    const DestructionWatch watch(*this);
    Super::Deactivate(mode);
    if (!watch.IsDestroyed())
        UpdateSkinListMembership(false);
}

Mesh* SkinnedMeshRenderer::GetSharedMesh() const
{
    return m_Mesh.Dereference();
}

void SkinnedMeshRenderer::SetSharedMesh(Mesh* mesh)
{
    m_Mesh.AssignObject(mesh);
    UpdateCachedMesh();
    SetDirty();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    // Comparing with the cached pointer makes repeated calls cheap: an unchanged mesh neither
    // forces a new skinning nor touches the user list. A new one sets m_MeshModified, which makes
    // the next Render skin again, and the node leaves the old mesh's list before it joins the new
    // one's. A null mesh leaves the renderer in no list.
    Mesh* mesh = m_Mesh.Dereference();
    if (mesh == m_CachedMesh)
        return;
    m_MeshModified = true;
    m_InfluenceErrorLogged = false;
    m_CachedMesh = mesh;
    m_MeshUserNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddUser(m_MeshUserNode);
}

void SkinnedMeshRenderer::OnDidModifyMeshDelete()
{
    // The mesh empties its users list itself.
    m_CachedMesh = nullptr;
}

void SkinnedMeshRenderer::SetQuality(int quality)
{
    SetDirty();
    m_Quality = quality;
}

void SkinnedMeshRenderer::SetSkinNormals(bool skinNormals)
{
    m_SkinNormals = skinNormals ? 1 : 0;
    SetDirty();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool updateWhenOffscreen)
{
    m_UpdateWhenOffscreen = updateWhenOffscreen ? 1 : 0;
    UpdateSkinListMembership(IsActive());
    SetDirty();
}

void SkinnedMeshRenderer::UpdateSkinListMembership(bool gameObjectActive)
{
    // Offscreen updating or visibility is enough by itself; pending bounds count only while the
    // renderer is enabled and its game object active. A hidden renderer with pending bounds
    // therefore stays in the list until a call made after they are settled.
    const bool belongs =
        m_UpdateWhenOffscreen != 0 || m_Visible || (m_BoundsPending && GetEnabled() && gameObjectActive);
    // Acting only on a difference keeps the node from being inserted twice and leaves its place in
    // the list alone when nothing changes.
    if (belongs == m_SkinListNode.IsInList())
        return;
    if (belongs)
        GetSkinList().PushBack(m_SkinListNode);
    else
        m_SkinListNode.RemoveFromList();
}

void SkinnedMeshRenderer::OnBecameVisible()
{
    // Recorded even when the method returns early, so that membership comes out right if offscreen
    // updating is later switched off.
    m_Visible = true;
    if (m_UpdateWhenOffscreen != 0)
        return;
    UpdateSkinListMembership(IsActive());
    if (Animation* animation = m_DisableAnimationWhenOffscreen.Dereference())
        animation->OnRendererVisibilityChanged(true);
    // The vertices may date from before the renderer went out of view, so the next Render has to
    // skin even if all its channels are built.
    m_BecameVisible = true;
}

void SkinnedMeshRenderer::OnBecameInvisible()
{
    m_Visible = false;
    if (m_UpdateWhenOffscreen != 0)
        return;
    if (Animation* animation = m_DisableAnimationWhenOffscreen.Dereference())
        animation->OnRendererVisibilityChanged(false);
    // Must follow the clearing of m_Visible, which would otherwise keep the renderer in the list.
    UpdateSkinListMembership(IsActive());
}

void SkinnedMeshRenderer::Render(int subMeshIndex)
{
    if (m_CachedMesh == nullptr)
        return;
    const ShaderPass* pass = GetCurrentShaderPass();
    if (pass == nullptr)
        return;
    // The channels of the whole sub-shader, so its later passes find them
    // built already.
    VertexChannelMask requested = pass->GetChannels().GetSourceMask();
    if (const Shader* shader = GetLastSetShader())
        requested |= shader->GetSubShaderChannels(GetLastSetSubShaderIndex());
    // The mask test finds channels requested but not yet built: with 0011 built and 0101
    // requested, 0100 remains and the mesh is skinned again. Channels built beyond the request do
    // not matter.
    if ((requested & ~m_BuiltChannels) != 0 || m_BecameVisible || m_MeshModified)
        SkinImmediately(requested);
    // The mesh is tested again because SkinImmediately may have run since the first test, and the
    // draw call needs a real object to refer to.
    if (m_VBO != nullptr && m_CachedMesh != nullptr)
        DrawMeshSubsetRaw(*m_VBO, *m_CachedMesh, pass->GetChannels(), subMeshIndex, m_MissingChannels);
}

AABB SkinnedMeshRenderer::GetLocalAABB()
{
    // Asks for the channels already built, so a query for bounds does not change the set that
    // Render compares against.
    if (m_BoundsPending)
        SkinImmediately(m_BuiltChannels);
    return m_SkinnedBounds;
}

AABB SkinnedMeshRenderer::GetWorldAABB()
{
    Vector3f position;
    Quaternionf rotation;
    // Scale is left out because the skinned vertices are in the space of the transform without
    // scale; applying it here would count it twice.
    GetTransform().GetPositionAndRotation(position, rotation);
    if (m_BoundsPending)
        SkinImmediately(m_BuiltChannels);
    return TransformAABBRotationPosition(m_SkinnedBounds, rotation, position);
}

void SkinnedMeshRenderer::FillSceneSlot(SceneNode& node, SceneSlot& slot, int flags)
{
    // The base class is called without the bounds bit, and the skinned box is stored here instead,
    // in local space. The box is taken as it stands: unlike the getters above, this method starts
    // no skinning.
    Renderer::FillSceneSlot(node, slot, flags & ~kFillSlotBounds);
    if ((flags & kFillSlotBounds) != 0)
        slot.bounds = m_SkinnedBounds;
}
