#include "Runtime/Camera/Scene.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <cmath>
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
MemoryPool& GetSceneNodePool()
{
    static MemoryPool pool(sizeof(SceneNode), 256, "SceneNode");
    return pool;
}
} // namespace

Scene* GetScene()
{
    return ObjectCast<Scene>(GetManager(kSceneSlot));
}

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
        if (node.renderer != nullptr && node.renderer->GetSceneNode() == &node)
            node.renderer->SetSceneNode(nullptr);
        node.link.RemoveFromList();
        FreeNode(node);
    }
    m_NodesLeftDuringWalk.clear();
    ClearIntermediateRenderers();
}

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
    if (!node.link.IsInList() || node.renderer == nullptr)
        return;
    if (node.slot != nullptr)
    {
        node.slot->flags |= kSceneSlotNodeRemoved;
        node.slot->node = nullptr;
        node.slot = nullptr;
    }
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
        link = m_Nodes.Next(*link);
    }
    auto walkIntermediates = [&](const IntermediateRendererList& list)
    {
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

void Scene::ClearIntermediateRenderers()
{
    IntermediateRendererList renderers;
    renderers.swap(m_IntermediateRenderers);
    for (BaseRenderer* renderer : renderers)
        delete renderer;
}

void Scene::FreeNode(SceneNode& node)
{
    node.~SceneNode();
    GetSceneNodePool().Deallocate(&node);
}
