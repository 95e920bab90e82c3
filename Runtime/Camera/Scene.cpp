/*
 * Keeps the level's renderers as a linked list of pooled nodes and tests their bounds against
 * planes to decide which ones reach a callback. CullRenderers and ForEachRenderer both run through
 * WalkNodes, which visits the list and then the one-frame renderers. The walk depth ties walks to
 * removal: while it is above zero a removed node is only blanked and remembered, and the outermost
 * walk unlinks and frees it at its end. A node and its slot point at each other, so dropping a
 * node also cuts the slot's pointer to it.
 */
#include "Runtime/Camera/Scene.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

KORVA_IMPLEMENT_CLASS(Scene);

// The scene stores nothing: its stored form is the bare root.
template <class TransferFunction> void Scene::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(Scene);

namespace
{
// One pool serves the nodes of every scene and is built on first use; FreeNode gives them back.
MemoryPool& GetSceneNodePool()
{
    static MemoryPool pool(sizeof(SceneNode), 256, "SceneNode");
    return pool;
}

// The six frustum planes four lanes at a time, with their normals'
// absolute values worked out once for the walk instead of for every box.
// The two spare lanes are zero: every box lies on such a plane, never
// behind it.
typedef float CullLanes __attribute__((vector_size(16)));
typedef int32_t CullLaneMask __attribute__((vector_size(16)));

struct CullPlaneLanes
{
    CullLanes normalX, normalY, normalZ, d;
    CullLanes absNormalX, absNormalY, absNormalZ;
};
using CullPlanes = std::array<CullPlaneLanes, 2>;

CullPlanes MakeCullPlanes(const Plane* planes)
{
    // The zero start matters for lanes 2 and 3 of the second group, which the loop does not write:
    // the last plane, index 5, lands in group 1, lane 1.
    CullPlanes lanes{};
    for (int i = 0; i < kFrustumPlaneCount; ++i)
    {
        CullPlaneLanes& group = lanes[static_cast<size_t>(i / 4)];
        const int lane = i % 4;
        const Vector3f& n = planes[i].normal;
        group.normalX[lane] = n.x;
        group.normalY[lane] = n.y;
        group.normalZ[lane] = n.z;
        group.d[lane] = planes[i].d;
        group.absNormalX[lane] = std::fabs(n.x);
        group.absNormalY[lane] = std::fabs(n.y);
        group.absNormalZ[lane] = std::fabs(n.z);
    }
    return lanes;
}

// Each lane does IsAABBOutsidePlanes's sums in its order, so a box on a
// plane's edge, or one holding a NaN, gets the same answer.
bool IsAABBOutsideCullPlanes(const AABB& box, const CullPlanes& planes)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const CullLanes cx{c.x, c.x, c.x, c.x}, cy{c.y, c.y, c.y, c.y}, cz{c.z, c.z, c.z, c.z};
    const CullLanes ex{e.x, e.x, e.x, e.x}, ey{e.y, e.y, e.y, e.y}, ez{e.z, e.z, e.z, e.z};
    const CullLanes zero{};
    CullLaneMask outside{};
    for (const CullPlaneLanes& p : planes)
    {
        const CullLanes distance = cx * p.normalX + cy * p.normalY + cz * p.normalZ + p.d;
        const CullLanes radius = ex * p.absNormalX + ey * p.absNormalY + ez * p.absNormalZ;
        // A true comparison sets all bits of its lane, and a lane once set stays set through the
        // second group.
        outside |= distance + radius < zero;
    }
    // Reads the four lanes as two 64-bit words, so a single test tells whether any plane rejected
    // the box.
    uint64_t halves[2];
    std::memcpy(halves, &outside, sizeof(halves));
    return (halves[0] | halves[1]) != 0;
}
} // namespace

Scene* GetScene()
{
    return ObjectCast<Scene>(GetManager(kSceneSlot));
}

// A box is outside a plane when even its corner farthest along the normal lies behind it. For
// normal (1, 0, 0) and d -5, a box at x 3 with extent 1 gives -2 + 1 = -1 and is outside; at x 4
// it gives 0, touches the plane and is kept.
bool IsAABBOutsidePlanes(const AABB& box, const Plane* planes, int planeCount)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int i = 0; i < planeCount; ++i)
    {
        const Vector3f& n = planes[i].normal;
        const float distance = c.x * n.x + c.y * n.y + c.z * n.z + planes[i].d;
        const float radius = e.x * std::fabs(n.x) + e.y * std::fabs(n.y) + e.z * std::fabs(n.z);
        if (distance + radius < 0.0f)
            return true;
    }
    return false;
}

Scene::~Scene()
{
    while (ListNode<SceneNode>* link = m_Nodes.First())
    {
        SceneNode& node = *link->GetOwner();
        if (node.slot != nullptr)
        {
            node.slot->flags |= kSceneSlotNodeRemoved;
            node.slot->node = nullptr;
        }
        // Clears the pointer only while the renderer still names this node, so a pointer to
        // another node is left alone.
        if (node.renderer != nullptr && node.renderer->GetSceneNode() == &node)
            node.renderer->SetSceneNode(nullptr);
        node.link.RemoveFromList();
        FreeNode(node);
    }
    // Nodes removed during a walk are still linked, so the loop above has freed them already; the
    // entries are only forgotten here.
    m_NodesLeftDuringWalk.clear();
    ClearIntermediateRenderers();
}

// Returns null when the pool gives no memory, with list and count unchanged. Because the node
// joins at the front, a walk already under way does not reach it. The renderer's own pointer to
// the node is not set here.
SceneNode* Scene::AddRenderer(BaseRenderer& renderer)
{
    void* memory = GetSceneNodePool().AllocateElement();
    if (memory == nullptr)
        return nullptr;
    SceneNode* node = new (memory) SceneNode;
    node->worldAABB = renderer.GetWorldAABB();
    node->renderer = &renderer;
    if (ListNode<SceneNode>* first = m_Nodes.First())
        m_Nodes.InsertBefore(*first, node->link);
    else
        m_Nodes.PushBack(node->link);
    ++m_NodeCount;
    return node;
}

void Scene::RemoveRenderer(SceneNode& node)
{
    // A node removed earlier in a running walk is still linked but has no renderer; this keeps it
    // from being counted and queued for freeing twice.
    if (!node.link.IsInList() || node.renderer == nullptr)
        return;
    if (node.slot != nullptr)
    {
        node.slot->flags |= kSceneSlotNodeRemoved;
        node.slot->node = nullptr;
        node.slot = nullptr;
    }
    // The count drops at once, so during a walk it can be lower than the number of linked nodes.
    --m_NodeCount;
    if (m_WalkDepth > 0)
    {
        // A walk may be standing on this node or the next: it stays linked,
        // skipped, until the walk ends.
        m_NodesLeftDuringWalk.push_back(&node);
        node.renderer = nullptr;
        return;
    }
    node.link.RemoveFromList();
    FreeNode(node);
}

void Scene::UpdateRendererNode(SceneNode& node)
{
    if (node.renderer == nullptr)
        return;
    // The next cull reads these bounds straight from the node, so they are copied now; the slot's
    // refill waits for RefreshSceneSlot.
    node.worldAABB = node.renderer->GetWorldAABB();
    if (node.slot != nullptr)
        node.slot->flags |= kSceneSlotStale;
}

template <class Test>
void Scene::WalkNodes(SceneNodeCallback callback, void* userData, Test test,
                      const IntermediateRendererList* cameraIntermediates)
{
    ++m_WalkDepth;
    for (ListNode<SceneNode>* link = m_Nodes.First(); link != nullptr;)
    {
        SceneNode& node = *link->GetOwner();
        if (node.renderer != nullptr && test(node.worldAABB))
            callback(userData, node, false);
        // The next link is read after the callback, which is why a node removed by that callback
        // has to stay linked.
        link = m_Nodes.Next(*link);
    }
    auto walkIntermediates = [&](const IntermediateRendererList& list)
    {
        // Goes by index and reads the size again each turn, so a callback that queues another
        // one-frame renderer may reallocate the list without breaking the loop.
        for (size_t i = 0; i < list.size(); ++i)
        {
            SceneNode* node = list[i]->GetSceneNode();
            if (node != nullptr && test(node->worldAABB))
                callback(userData, *node, true);
        }
    };
    walkIntermediates(m_IntermediateRenderers);
    if (cameraIntermediates != nullptr)
        walkIntermediates(*cameraIntermediates);
    // A walk started from inside a callback ends at depth 1 and frees nothing, since the outer
    // walk may still stand on one of these nodes.
    if (--m_WalkDepth == 0)
    {
        for (SceneNode* node : m_NodesLeftDuringWalk)
        {
            node->link.RemoveFromList();
            FreeNode(*node);
        }
        m_NodesLeftDuringWalk.clear();
    }
}

void Scene::CullRenderers(SceneNodeCallback callback, void* userData, const Plane* planes, int planeCount,
                          const IntermediateRendererList* cameraIntermediates)
{
    // The lane form holds exactly six planes; any other count takes the scalar test, which gives
    // the same answers.
    if (planeCount == kFrustumPlaneCount)
    {
        const CullPlanes cullPlanes = MakeCullPlanes(planes);
        WalkNodes(
            callback, userData, [&cullPlanes](const AABB& box) { return !IsAABBOutsideCullPlanes(box, cullPlanes); },
            cameraIntermediates);
        return;
    }
    WalkNodes(
        callback, userData,
        [planes, planeCount](const AABB& box) { return !IsAABBOutsidePlanes(box, planes, planeCount); },
        cameraIntermediates);
}

void Scene::ForEachRenderer(SceneNodeCallback callback, void* userData,
                            const IntermediateRendererList* cameraIntermediates)
{
    WalkNodes(
        callback, userData, [](const AABB&) { return true; }, cameraIntermediates);
}

bool Scene::HasRendererUsingMaterial(InstanceID material) const
{
    for (ListNode<SceneNode>* link = m_Nodes.First(); link != nullptr; link = m_Nodes.Next(*link))
    {
        const BaseRenderer* renderer = link->GetOwner()->renderer;
        if (renderer == nullptr)
            continue;
        for (int i = 0; i < renderer->GetMaterialCount(); ++i)
        {
            if (renderer->GetMaterial(i) == material)
                return true;
        }
    }
    return false;
}

void DeleteIntermediateRenderers(IntermediateRendererList& list, IntermediateRendererList& spare)
{
    // A renderer deleted here that clears a list again finds the spare taken.
    IntermediateRendererList nested;
    // The spare is non-empty only while an outer call is deleting from it, because each call
    // clears it at the end.
    IntermediateRendererList& leaving = spare.empty() ? spare : nested;
    // Swapping before deleting means a destructor that touches the list does not disturb the loop
    // below.
    leaving.swap(list);
    for (BaseRenderer* renderer : leaving)
        delete renderer;
    leaving.clear();
}

void Scene::ClearIntermediateRenderers()
{
    DeleteIntermediateRenderers(m_IntermediateRenderers, m_SpareIntermediateRenderers);
}

void Scene::FreeNode(SceneNode& node)
{
    // The node was built by placement new, so its destructor is run by hand before the memory
    // returns to the pool. Callers unlink the node first.
    node.~SceneNode();
    GetSceneNodePool().Deallocate(&node);
}
