/*
 * Keeps each renderer's scene node in step with three conditions: enabled, drawable and active.
 * Entering the scene is deferred: the renderer links itself into a shared update list, and
 * UpdateAllSceneNodes later calls UpdateSceneNode, which tests the conditions again and creates
 * the node. UpdateVisibility and Deactivate leave the scene at once, which may destroy the
 * renderer, so that step comes after any other use of its members. While a node exists, bounds,
 * layers and materials are copied into it as they change; without one, changed bounds are only
 * marked stale.
 */
#include "Runtime/Camera/Renderer.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RendererMaterialHooks.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

KORVA_IMPLEMENT_ABSTRACT_CLASS(Renderer, &Renderer::InitClass);

// The four one-byte settings fill one 4-byte unit, so no alignment point
// lies between them. The tiling and offset are four floats although the
// stored type says "Vector3f".
template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kFieldFlagHidden);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kFieldFlagHidden);
    // With this option the list is neither read nor written, and the object keeps the materials it
    // has.
    if (!transfer.HasOption(kTransferSkipHierarchyLinks))
        transfer.Transfer(m_Materials, "m_Materials", kFieldFlagKeepReferenceOnClone);
    transfer.TransferWithTypeName(m_LightmapTilingOffset, "m_LightmapTilingOffset", "Vector3f", kFieldFlagHidden);
}
KORVA_IMPLEMENT_TRANSFER(Renderer);

namespace
{
// Newest first.
IntrusiveList<Renderer>& GetUpdateList()
{
    static IntrusiveList<Renderer> list;
    return list;
}
} // namespace

void Renderer::InitClass()
{
    RegisterMessage<&Renderer::OnTransformChanged>(EngineMessages::kOnTransformChanged);
    RegisterMessage<&Renderer::OnLayersChanged>(EngineMessages::kOnLayersChanged);
}

// Goes to the scene directly, since RemoveFromScene would send its invisibility message from an
// object already being destroyed.
Renderer::~Renderer()
{
    if (m_SceneNode != nullptr)
    {
        if (Scene* scene = GetScene())
            scene->RemoveRenderer(*m_SceneNode);
        m_SceneNode = nullptr;
    }
}

void Renderer::UpdateAllSceneNodes()
{
    // Move the list aside: renderers that link themselves during the drain
    // land in the emptied list and wait, and a renderer destroyed meanwhile
    // simply leaves this one.
    IntrusiveList<Renderer> pending;
    IntrusiveList<Renderer>& list = GetUpdateList();
    // Ends because PushBack takes the node out of its former list. Moving from the head keeps the
    // order.
    while (ListNode<Renderer>* node = list.First())
        pending.PushBack(*node);
    while (ListNode<Renderer>* node = pending.First())
    {
        // Unlinked before the update, so that UpdateSceneNode can link the renderer again for the
        // next drain. The head is fetched anew each round because an update may remove other
        // renderers from the list.
        node->RemoveFromList();
        node->GetOwner()->UpdateSceneNode();
    }
}

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Drawable && IsActive();
}

// Needs an attached game object that has a Transform.
Transform& Renderer::GetTransform() const
{
    return *GetGameObject().GetComponent<Transform>();
}

void Renderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Outside a load from file the enabled flag may have changed on a live renderer, so a node
    // that is no longer wanted goes now.
    if ((mode & kAfterLoadFromFile) == 0)
        UpdateVisibility(m_Drawable);
    CheckMaterialsForGrabPass();
    // The materials may have been read anew.
    RefreshSlotSettings();
    // Links an active renderer even when it is disabled or has nothing to draw; the drain sorts
    // that out.
    SetInUpdateList(IsActive());
}

// Without a node or slot there is nothing to correct, as FillSceneSlot reads the mask itself when
// it fills a slot.
void Renderer::OnFeatureMaskChanged(int mask)
{
    if (m_SceneNode != nullptr && m_SceneNode->slot != nullptr)
        m_SceneNode->slot->willRender = (mask & kFeatureWillRenderObject) != 0 ? 1 : 0;
}

void Renderer::Activate(ActivationMode /*mode*/)
{
    SetInUpdateList(true);
}

// Leaving the scene comes last: its invisibility message may destroy the
// renderer.
void Renderer::Deactivate(ActivationMode /*mode*/)
{
    SetInUpdateList(false);
    RemoveFromScene();
}

// The flag is stored first because UpdateVisibility decides by it. That call comes last, as
// leaving the scene may destroy the renderer.
void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetDirty();
    UpdateVisibility(m_Drawable);
}

bool Renderer::UpdateVisibility(bool drawable)
{
    m_Drawable = drawable;
    const bool visible = ShouldBeInScene();
    // Compares what is wanted with what is held. A renderer disabled while still waiting for its
    // first node returns here and stays linked; the drain then finds it unwanted and makes no
    // node.
    if (visible == (m_SceneNode != nullptr))
        return visible;
    if (!visible)
    {
        SetInUpdateList(false);
        RemoveFromScene();
    }
    else
    {
        SetInUpdateList(true);
    }
    // Returns the local value because the renderer may be gone after RemoveFromScene.
    return visible;
}

void Renderer::UpdateSceneNode()
{
    if (!ShouldBeInScene())
    {
        // Cleared before leaving, since no member may be touched after RemoveFromScene.
        m_BoundsStale = false;
        RemoveFromScene();
        return;
    }
    Scene* scene = GetScene();
    // Without a scene the stale mark stays, and nothing here links the renderer again.
    if (scene == nullptr)
        return;
    if (m_SceneNode == nullptr)
        m_SceneNode = scene->AddRenderer(*this);
    else if (m_BoundsStale)
        scene->UpdateRendererNode(*m_SceneNode);
    m_BoundsStale = false;
}

// Updates the node at once when there is one. Otherwise the mark waits for UpdateSceneNode.
void Renderer::BoundsChanged()
{
    Scene* scene = GetScene();
    if (m_SceneNode != nullptr && scene != nullptr)
    {
        scene->UpdateRendererNode(*m_SceneNode);
        m_BoundsStale = false;
    }
    else
    {
        m_BoundsStale = true;
    }
}

void Renderer::OnTransformChanged(int /*changeFlags*/)
{
    if (m_SceneNode != nullptr && ShouldBeInScene())
        BoundsChanged();
    else
        m_BoundsStale = true;
}

// Asking for the state it already has does nothing, so a node is never linked twice. A new one
// goes to the head of the list.
void Renderer::SetInUpdateList(bool linked)
{
    if (linked == m_UpdateListNode.IsInList())
        return;
    if (!linked)
    {
        m_UpdateListNode.RemoveFromList();
        return;
    }
    IntrusiveList<Renderer>& list = GetUpdateList();
    if (ListNode<Renderer>* first = list.First())
        list.InsertBefore(*first, m_UpdateListNode);
    else
        list.PushBack(m_UpdateListNode);
}

void Renderer::SetMaterial(InstanceID material, int index)
{
    m_Materials[static_cast<size_t>(index)].SetInstanceID(material);
    RendererMaterialHooks* hooks = GetRendererMaterialHooks();
    // The flag is only raised here; replacing a screen-reading material with another does not
    // lower it.
    if (material != 0 && hooks != nullptr && hooks->HasGrabPass(material))
        SetImageFilterCopyFlag(true);
    RefreshSlotSettings();
    SetDirty();
}

// A negative or unchanged count is ignored and does not mark the object dirty. Growing from 1 to 3
// appends two default references, and shrinking drops entries from the end.
void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || static_cast<size_t>(count) == m_Materials.size())
        return;
    m_Materials.resize(static_cast<size_t>(count));
    RefreshSlotSettings();
    SetDirty();
}

void Renderer::SetMaterialsVector(const MaterialList& materials)
{
    m_Materials = materials;
    CheckMaterialsForGrabPass();
    RefreshSlotSettings();
}

void Renderer::CheckMaterialsForGrabPass() const
{
    RendererMaterialHooks* hooks = GetRendererMaterialHooks();
    if (hooks == nullptr)
        return;
    for (const MaterialPPtr& material : m_Materials)
    {
        if (material.GetInstanceID() != 0 && hooks->HasGrabPass(material.GetInstanceID()))
            SetImageFilterCopyFlag(true);
    }
}

WorldMatrixAndInverse Renderer::GetWorldMatrixAndInverse()
{
    Transform& transform = GetTransform();
    return {transform.GetLocalToWorldMatrixNoScale(), transform.GetWorldToLocalMatrixNoScale()};
}

Matrix4x4f Renderer::GetWorldMatrix()
{
    return GetTransform().GetLocalToWorldMatrixNoScale();
}

// Uses the full matrix, scale included, unlike the world matrices above.
AABB Renderer::GetWorldAABB()
{
    Matrix4x4f localToWorld;
    const int type = GetTransform().GetLocalToWorldMatrixAndType(localToWorld);
    return TransformAABB(GetLocalAABB(), localToWorld, type);
}

void Renderer::FillSceneSlot(SceneNode& node, SceneSlot& slot, int flags)
{
    // Set here so that the node is known as soon as its slot is filled.
    m_SceneNode = &node;
    slot.willRender = (GetGameObject().GetSupportedFeatureMask() & kFeatureWillRenderObject) != 0 ? 1 : 0;
    FillSlotSettings(slot);
    Transform& transform = GetTransform();
    if ((flags & kFillSlotMatrix) != 0)
    {
        // The slot's matrix carries no scale, so a mirrored transform has to be noted separately.
        // The second matrix is fetched for its flags alone.
        slot.worldMatrix = transform.GetLocalToWorldMatrixNoScale();
        Matrix4x4f localToWorld;
        slot.scaleFlag =
            static_cast<uint8_t>(transform.GetLocalToWorldMatrixAndFlags(localToWorld) & kNegativeScaleMatrix);
    }
    if ((flags & kFillSlotBounds) != 0)
    {
        // The bounds take the scale that the slot's matrix lacks: a local extent of 1 under a
        // scale of 2 is stored as 2. Without scale the local box is used as it is.
        AABB bounds = GetLocalAABB();
        Matrix4x4f worldScale;
        const int scaleFlags = transform.GetWorldScaleMatrix(worldScale);
        if ((scaleFlags & (kUniformScaleMatrix | kNonUniformScaleMatrix)) != 0)
            bounds = TransformAABB(bounds, worldScale, scaleFlags);
        slot.bounds = bounds;
    }
}

void Renderer::FillSlotSettings(SceneSlot& slot)
{
    slot.layerMask = GetLayerMask();
    slot.materialCount = static_cast<int32_t>(m_Materials.size());
    slot.firstMaterial = m_Materials.empty() ? 0 : m_Materials[0].GetInstanceID();
    // Added with an or, so that other flags of the slot survive.
    slot.flags |= kSceneSlotHasRendererSettings;
}

void Renderer::RefreshSlotSettings()
{
    if (m_SceneNode != nullptr && m_SceneNode->slot != nullptr)
        FillSlotSettings(*m_SceneNode->slot);
}

// The message is sent last, after the material list has been walked, so its handlers cannot
// disturb the loop.
void Renderer::BecameVisible()
{
    if (RendererMaterialHooks* hooks = GetRendererMaterialHooks())
    {
        for (const MaterialPPtr& material : m_Materials)
        {
            const InstanceID id = material.GetInstanceID();
            if (id != 0 && hooks->WantsVisibilityNotifications(id))
                hooks->NotifyBecameVisible(id);
        }
    }
    SendMessage(EngineMessages::kOnBecameVisible);
}

void Renderer::BecameInvisible()
{
    // The message may destroy the renderer: the materials to tell are
    // known before it.
    std::vector<InstanceID> notified;
    RendererMaterialHooks* hooks = GetRendererMaterialHooks();
    if (hooks != nullptr)
    {
        for (const MaterialPPtr& material : m_Materials)
        {
            const InstanceID id = material.GetInstanceID();
            if (id != 0 && hooks->WantsVisibilityNotifications(id))
                notified.push_back(id);
        }
    }
    SendMessage(EngineMessages::kOnBecameInvisible);
    // Touches locals only, as the renderer may be gone. The hooks need no null test because the
    // list is empty without them.
    for (const InstanceID id : notified)
        hooks->NotifyBecameInvisible(id);
}

void Renderer::WillRenderObject()
{
    SendMessage(EngineMessages::kOnWillRenderObject);
}

// Without a game object the mask is 0, which matches no layer.
uint32_t Renderer::GetLayerMask()
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->GetLayerMask() : 0;
}

namespace
{
// Asks for no scene node, so a renderer still waiting for the drain already reports its bounds.
Renderer* FindShowingRenderer(GameObject& gameObject)
{
    Renderer* renderer = gameObject.GetComponent<Renderer>();
    if (renderer == nullptr || !gameObject.IsActive() || !renderer->IsDrawable())
        return nullptr;
    return renderer;
}
} // namespace

// The output is written on failure too, so a caller may ignore the result, as the script version
// below does.
bool CalculateWorldAABB(GameObject& gameObject, AABB& outBounds)
{
    if (Renderer* renderer = FindShowingRenderer(gameObject))
    {
        outBounds = renderer->GetWorldAABB();
        return true;
    }
    outBounds = AABB{};
    return false;
}

AABB CalculateWorldAABBForScript(GameObject* gameObject)
{
    AABB bounds{};
    if (gameObject != nullptr)
        CalculateWorldAABB(*gameObject, bounds);
    return bounds;
}

bool CalculateLocalAABB(GameObject& gameObject, AABB& outBounds)
{
    if (Renderer* renderer = FindShowingRenderer(gameObject))
    {
        outBounds = renderer->GetLocalAABB();
        return true;
    }
    outBounds = AABB{};
    return false;
}
