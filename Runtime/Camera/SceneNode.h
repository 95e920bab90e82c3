#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstdint>
#include <type_traits>

class BaseRenderer;
struct SceneSlot;

// One drawable renderer in the level's scene: its world bounds for culling,
// the render record while anything holds it, and the renderer itself. The
// scene owns the node; the renderer keeps a borrowed pointer to it.
struct SceneNode
{
    AABB worldAABB{};
    SceneSlot* slot = nullptr;
    // Null once the node has left the scene while a walk over the scene was
    // running; such a node is skipped and freed when the walk ends.
    BaseRenderer* renderer = nullptr;
    ListNode<SceneNode> link{this};
};

// Bits of SceneSlot::flags.
enum SceneSlotFlags : uint16_t
{
    // The layer mask and materials below are the renderer's own and kept
    // current by it; without this bit the renderer is asked.
    kSceneSlotHasRendererSettings = 1,
    kSceneSlotNodeRemoved = 2,
    kSceneSlotMatrixStale = 4,
    kSceneSlotBoundsStale = 8,
    kSceneSlotStale = kSceneSlotMatrixStale | kSceneSlotBoundsStale,
    // Its renderer is being told it became invisible: what the message does
    // (disabling or destroying the renderer, deactivating its object) tells
    // nothing again.
    kSceneSlotLeaving = 16,
};

// The render record of a renderer that some holder (a camera's culler, a
// shadow pass, a projector) keeps. It can outlive its node: then `node` is
// null, kSceneSlotNodeRemoved is set and its last release tells nobody.
struct SceneSlot
{
    // Local-to-world without scale.
    Matrix4x4f worldMatrix;
    // What the cull and the render loop read for every object lies
    // together here, so that they need not visit the renderer and its game
    // object (which lie apart on the heap) to find it.
    SceneNode* node;
    // The renderer's layer mask, its material count and first material,
    // valid with kSceneSlotHasRendererSettings.
    uint32_t layerMask;
    int32_t materialCount;
    InstanceID firstMaterial;
    uint16_t flags;
    int16_t holdCount;
    // 1 when a component of the game object handles "OnWillRenderObject".
    uint8_t willRender;
    // kNegativeScaleMatrix when the world matrix mirrors an odd number of axes.
    uint8_t scaleFlag;
    // The local bounds with the world scale applied, in worldMatrix's frame.
    AABB bounds;
};

static_assert(std::is_trivially_copyable_v<SceneSlot>);

// Takes a slot for the node, fills it through the renderer (matrix and
// bounds) and tells the renderer it became visible. The hold count starts
// at 0: the caller raises it.
SceneSlot* CreateSceneSlot(SceneNode& node);
// Fills the stale parts of the slot again through its renderer.
void RefreshSceneSlot(SceneSlot& slot);
// Drops one hold; the last one tells the renderer (unless its node left the
// scene) and returns the slot to its pool.
void ReleaseSceneSlot(SceneSlot& slot);

// How many slots exist.
int GetLiveSceneSlotCount();
// The slot whose renderer is being told about visibility or is being drawn;
// null otherwise. Read and set inline: the render loop sets it for every
// object it draws.
namespace SceneSlotGlobal
{
extern SceneSlot* g_Current;
} // namespace SceneSlotGlobal
inline SceneSlot* GetCurrentSceneSlot()
{
    return SceneSlotGlobal::g_Current;
}
inline void SetCurrentSceneSlot(SceneSlot* slot)
{
    SceneSlotGlobal::g_Current = slot;
}
