#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <vector>

class Transform;

// The base of every renderer component (meshes, skinned meshes, particles,
// lines, trails): its materials, shadow and lightmap settings, and the rule
// that decides whether it has a node in the level's scene. A renderer that
// may be visible is linked into the renderer update list; the once-a-frame
// drain (UpdateAllSceneNodes) creates or refreshes its node. Main thread only.
class Renderer : public Component, public BaseRenderer
{
    KORVA_SERIALIZED_CLASS(Renderer, Component)
public:
    using MaterialPPtr = ClassIDPPtr<ClassIDs::kMaterial>;
    using MaterialList = std::vector<MaterialPPtr>;

    static void InitClass();
    // Leaves the scene without telling anyone (deactivation told them) and
    // the update list.
    ~Renderer() override;

    // Drains the update list: each renderer is unlinked, then refreshes its
    // node. Renderers linked during the drain wait for the next one.
    static void UpdateAllSceneNodes();

    void AfterLoad(AfterLoadMode mode) override;
    void OnFeatureMaskChanged(int mask) override;
    void Activate(ActivationMode mode) override;
    void Deactivate(ActivationMode mode) override;

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool IsDrawable() const { return m_Drawable; }
    // Stores the drawable flag (subclasses pass false while they have
    // nothing to draw) and leaves the scene at once, or waits for the next
    // drain to enter it. Returns whether the renderer may be visible now.
    bool UpdateVisibility(bool drawable);
    // Creates or refreshes the node, or leaves the scene. Subclasses that
    // rebuild geometry every frame do that first, then call this.
    virtual void UpdateSceneNode();
    // Subclasses call it when their geometry changed.
    void BoundsChanged();

    void SetInUpdateList(bool linked);
    bool IsInUpdateList() const { return m_UpdateListNode.IsInList(); }

    const MaterialList& GetMaterials() const { return m_Materials; }
    // index < GetMaterialCount(); script setters grow the list first.
    void SetMaterial(InstanceID material, int index);
    void SetMaterialCount(int count);
    void SetMaterialsVector(const MaterialList& materials);
    // Raises the copy flag when a material in use reads the screen.
    void CheckMaterialsForGrabPass() const;

    // BaseRenderer.
    WorldMatrixAndInverse GetWorldMatrixAndInverse() override;
    Matrix4x4f GetWorldMatrix() override;
    AABB GetWorldAABB() override;
    void FillSceneSlot(SceneNode& node, SceneSlot& slot, int flags) override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void WillRenderObject() override;
    uint32_t GetLayerMask() override;
    bool IsIntermediate() const override { return false; }
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    InstanceID GetMaterial(int index) const override { return m_Materials[static_cast<size_t>(index)].GetInstanceID(); }

protected:
    // Registered for this class, so every subclass gets it; a subclass with
    // its own handler calls this one too.
    void OnTransformChanged(int changeFlags);
    Transform& GetTransform() const;

private:
    bool ShouldBeInScene() const;
    // Copies the layer mask and materials into the slot the cull and the
    // render loop read them from; RefreshSlotSettings does it for the slot
    // held now, if any, after they changed.
    void FillSlotSettings(SceneSlot& slot);
    void RefreshSlotSettings();
    void OnLayersChanged() { RefreshSlotSettings(); }

    ListNode<Renderer> m_UpdateListNode{this};
    MaterialList m_Materials = MaterialList(1);
    bool m_BoundsStale = false;
    bool m_Enabled = true;
    bool m_Drawable = true;
};

// The bounds of what a game object shows: its renderer's (when the renderer
// is on an active game object and drawable, enabled or not), else false and
// a zero box at the origin.
bool CalculateWorldAABB(GameObject& gameObject, AABB& outBounds);
// The same bounds by value, for scripts: the zero box when there are none
// (or no game object).
AABB CalculateWorldAABBForScript(GameObject* gameObject);
bool CalculateLocalAABB(GameObject& gameObject, AABB& outBounds);
