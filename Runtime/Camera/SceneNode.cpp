/*
 * Creates, refills and releases the pooled render records that holders share, and tells a renderer
 * when its record appears and when its last hold goes. Creation links node and slot both ways;
 * either link may be cut by a message, so release looks at the slot's node again afterwards.
 */
#include "Runtime/Camera/SceneNode.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <new>

SceneSlot* SceneSlotGlobal::g_Current = nullptr;

namespace
{
int s_LiveSlotCount = 0;

MemoryPool& GetSceneSlotPool()
{
    static MemoryPool pool(sizeof(SceneSlot), 256, "SceneSlot");
    return pool;
}

// Makes the slot current while its renderer hears about visibility.
struct CurrentSlotScope
{
    explicit CurrentSlotScope(SceneSlot& slot) { SceneSlotGlobal::g_Current = &slot; }
    ~CurrentSlotScope() { SceneSlotGlobal::g_Current = nullptr; }
};
} // namespace

SceneSlot* CreateSceneSlot(SceneNode& node)
{
    void* memory = GetSceneSlotPool().AllocateElement();
    if (memory == nullptr)
        return nullptr;
    SceneSlot* slot = new (memory) SceneSlot{};
    slot->worldMatrix = kIdentityMatrix4x4f;
    slot->node = &node;
    // Linked before the visibility message, so that a renderer removed by the message finds this
    // slot and detaches it.
    node.slot = slot;
    node.renderer->FillSceneSlot(node, *slot, kFillSlotAll);
    ++s_LiveSlotCount;
    CurrentSlotScope current(*slot);
    node.renderer->BecameVisible();
    return slot;
}

void RefreshSceneSlot(SceneSlot& slot)
{
    if ((slot.flags & kSceneSlotStale) == 0 || slot.node == nullptr)
        return;
    // Passes on just the stale bits, so a moved bound alone does not ask for the matrix; they are
    // cleared once the fill is done.
    slot.node->renderer->FillSceneSlot(*slot.node, slot, slot.flags & kSceneSlotStale);
    slot.flags &= static_cast<uint16_t>(~kSceneSlotStale);
}

void ReleaseSceneSlot(SceneSlot& slot)
{
    if (--slot.holdCount > 0)
        return;
    if ((slot.flags & (kSceneSlotNodeRemoved | kSceneSlotLeaving)) == 0 && slot.node != nullptr)
    {
        // Set before the message so that code run by it can see the slot is on its way out.
        slot.flags |= kSceneSlotLeaving;
        CurrentSlotScope current(slot);
        slot.node->renderer->BecameInvisible();
    }
    // The message may have taken the node out of the scene.
    if (slot.node != nullptr)
        slot.node->slot = nullptr;
    GetSceneSlotPool().Deallocate(&slot);
    --s_LiveSlotCount;
}

int GetLiveSceneSlotCount()
{
    return s_LiveSlotCount;
}
