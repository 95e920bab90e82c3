#include "Runtime/Camera/Culler.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderDepth.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>

namespace
{
constexpr const char* kFlushWhileRenderingWarning =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

// Every live culler, in address order.
std::vector<Culler*>& GetAllCullers()
{
    static std::vector<Culler*> cullers;
    return cullers;
}
} // namespace

void SortSlotsByAddress(std::vector<SceneSlot*>& slots, std::vector<SceneSlot*>& scratch)
{
    // The walk meets nodes in the order they were added. Their slots come
    // from a pool: fresh ones in address order, reused ones last freed
    // first. So the list is usually a few runs, each in address order or in
    // reverse: those are turned and merged, and only a list of many runs is
    // sorted whole.
    constexpr size_t kMostRunsMerged = 8;
    const std::less<SceneSlot*> before;
    const auto first = slots.begin();
    std::array<std::ptrdiff_t, kMostRunsMerged> runEnds;
    size_t runCount = 0;
    const auto size = static_cast<std::ptrdiff_t>(slots.size());
    for (std::ptrdiff_t start = 0; start < size;)
    {
        if (runCount == kMostRunsMerged)
        {
            std::sort(first, slots.end(), before);
            runCount = 0;
            break;
        }
        std::ptrdiff_t end = start + 1;
        if (end < size && before(first[end], first[end - 1]))
        {
            while (end < size && before(first[end], first[end - 1]))
                ++end;
            std::reverse(first + start, first + end);
        }
        else
        {
            while (end < size && !before(first[end], first[end - 1]))
                ++end;
        }
        runEnds[runCount++] = end;
        start = end;
    }
    // Each merge puts the runs so far aside in the scratch list and writes
    // the merged run from the start of the list, never past what the next
    // run has left to read.
    for (size_t run = 1; run < runCount; ++run)
    {
        scratch.assign(first, first + runEnds[run - 1]);
        auto next = first + runEnds[run - 1];
        const auto end = first + runEnds[run];
        auto out = first;
        size_t kept = 0;
        while (kept < scratch.size() && next != end)
            *out++ = before(*next, scratch[kept]) ? *next++ : scratch[kept++];
        while (kept < scratch.size())
            *out++ = scratch[kept++];
    }
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
}

Culler::Culler()
{
    std::vector<Culler*>& cullers = GetAllCullers();
    cullers.insert(std::upper_bound(cullers.begin(), cullers.end(), this, std::less<Culler*>()), this);
}

Culler::~Culler()
{
    CancelDeferredRenderWork(this);
    if (GetRenderDepth() != 0 && HasSomethingToFlush())
        WarningString(kFlushWhileRenderingWarning);
    // The visible list belongs to the camera, which is going as well.
    m_Visible = nullptr;
    FlushNow();
    std::erase(GetAllCullers(), this);
}

bool Culler::HasSomethingToFlush() const
{
    return !m_Held.empty() || (m_Visible != nullptr && !m_Visible->empty());
}

void Culler::CullCallback(void* userData, SceneNode& node, bool intermediate)
{
    Culler& culler = *static_cast<Culler*>(userData);
    BaseRenderer& renderer = *node.renderer;
    if (intermediate)
    {
        // One-frame renderers are listed, never held nor told.
        if ((culler.m_CullingMask & renderer.GetLayerMask()) != 0 && node.slot != nullptr)
            culler.m_Visible->push_back(node.slot);
        return;
    }
    SceneSlot* slot = node.slot;
    if (slot != nullptr)
    {
        // Another holder may need the fresh data even when this mask skips it.
        RefreshSceneSlot(*slot);
        const uint32_t layerMask =
            (slot->flags & kSceneSlotHasRendererSettings) != 0 ? slot->layerMask : renderer.GetLayerMask();
        if ((culler.m_CullingMask & layerMask) == 0)
            return;
    }
    else
    {
        if ((culler.m_CullingMask & renderer.GetLayerMask()) == 0)
            return;
        slot = CreateSceneSlot(node);
        if (slot == nullptr)
            return;
    }
    culler.m_Collect.push_back(slot);
}

void Culler::Cull(const Matrix4x4f& cullMatrix, uint32_t cullingMask,
                  const IntermediateRendererList* cameraIntermediates, VisibleSlotList& visible)
{
    if (m_Busy)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        return;
    }
    ChangeRenderDepth(true);
    m_Busy = true;
    m_Visible = &visible;
    m_CullingMask = cullingMask;

    Scene* scene = GetScene();
    if (cullingMask != 0 && scene != nullptr)
    {
        const FrustumPlanes planes = ExtractProjectionPlanes(cullMatrix);
        scene->CullRenderers(&Culler::CullCallback, this, planes.data(), kFrustumPlaneCount, cameraIntermediates);
    }

    // Held last time and now: the hold carries over. New: one more hold.
    // Held last time only: released below.
    SortSlotsByAddress(m_Collect, m_MergeScratch);
    std::vector<SceneSlot*>& released = m_Released;
    released.clear();
    m_WillRender.clear();
    size_t heldIndex = 0;
    for (SceneSlot* slot : m_Collect)
    {
        visible.push_back(slot);
        if (slot->willRender != 0)
            m_WillRender.push_back(slot);
        while (heldIndex < m_Held.size() && std::less<SceneSlot*>()(m_Held[heldIndex], slot))
            released.push_back(m_Held[heldIndex++]);
        if (heldIndex < m_Held.size() && m_Held[heldIndex] == slot)
            ++heldIndex;
        else
            ++slot->holdCount;
    }
    released.insert(released.end(), m_Held.begin() + static_cast<std::ptrdiff_t>(heldIndex), m_Held.end());
    m_Held.swap(m_Collect);
    m_Collect.clear();

    for (SceneSlot* slot : released)
        ReleaseSceneSlot(*slot);
    released.clear();
    // After every visibility message of this cull.
    for (SceneSlot* slot : m_WillRender)
    {
        if (slot->node != nullptr)
            slot->node->renderer->WillRenderObject();
    }
    m_WillRender.clear();

    m_Busy = false;
    ChangeRenderDepth(false);
}

void Culler::Flush()
{
    if (GetRenderDepth() != 0 && HasSomethingToFlush())
    {
        WarningString(kFlushWhileRenderingWarning);
        DeferUntilRenderingEnds(this, [](void* culler) { static_cast<Culler*>(culler)->FlushNow(); });
        return;
    }
    FlushNow();
}

void Culler::FlushNow()
{
    std::vector<SceneSlot*> held;
    held.swap(m_Held);
    for (SceneSlot* slot : held)
        ReleaseSceneSlot(*slot);
    if (m_Visible != nullptr)
        m_Visible->clear();
}

void Culler::FlushAllCullers()
{
    if (GetRenderDepth() != 0)
        WarningString(kFlushWhileRenderingWarning);
    // A flush may make or destroy cullers through visibility messages.
    const std::vector<Culler*> cullers = GetAllCullers();
    for (Culler* culler : cullers)
    {
        if (std::binary_search(GetAllCullers().begin(), GetAllCullers().end(), culler, std::less<Culler*>()))
            culler->Flush();
    }
}

Plane ExtractNearPlane(const Matrix4x4f& matrix)
{
    Plane plane;
    plane.normal = {matrix.Get(3, 0) + matrix.Get(2, 0), matrix.Get(3, 1) + matrix.Get(2, 1),
                    matrix.Get(3, 2) + matrix.Get(2, 2)};
    plane.d = matrix.Get(3, 3) + matrix.Get(2, 3);
    plane.Normalize();
    return plane;
}
