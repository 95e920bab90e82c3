/*
 * Draws the GUI elements for a camera and finds the one under a point. Both paths walk the shared
 * element set and resolve its ids as they go, but only drawing applies the queued changes first.
 * Drawing sorts by depth and passes one batch through the elements, so geometry that can share a
 * draw gathers there until it is flushed.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUITextureBatch.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/ReusedSnapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

KORVA_IMPLEMENT_CLASS(GUILayer);

namespace
{
constexpr int kIgnoreRaycastLayer = 2;

// The element of id when it is alive, with its game object.
GUIElement* ResolveElement(int32_t id)
{
    // An id can outlast its object, so callers have to expect null and skip it. The game object is
    // required here because the layer and depth helpers use it unchecked.
    GUIElement* element = ObjectCast<GUIElement>(FindObjectByInstanceID(id));
    return element != nullptr && element->GetGameObjectOrNull() != nullptr ? element : nullptr;
}

bool IsOnLayer(const GUIElement& element, uint32_t mask)
{
    return (mask & (1u << element.GetGameObject().GetLayer())) != 0;
}

float LocalZ(const GUIElement& element)
{
    const Transform* transform = element.GetGameObject().GetComponent<Transform>();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// A depth that orders: one that is no number draws last.
float DepthKey(float z)
{
    // NaN compares false with every number, which would break the ordering std::sort relies on.
    return std::isnan(z) ? std::numeric_limits<float>::infinity() : z;
}
} // namespace

void GUILayer::RenderGUIElements(Shader* replacementShader, const std::string& replacementTag)
{
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return;
    const uint32_t mask = camera->GetCullingMask();
    DeferredIDSet<>& set = GetGUIElementSet();
    set.ApplyPending();
    // Every camera's layer draws every frame: the list keeps its room.
    static ReusedSnapshot<std::pair<float, InstanceID>> s_Order;
    ReusedSnapshot<std::pair<float, InstanceID>>::Walk walk(s_Order);
    std::vector<std::pair<float, InstanceID>>& order = walk.Items();
    for (const DeferredIDSet<>::Member& member : set.GetMembers())
    {
        if (const GUIElement* element = ResolveElement(member.id))
            order.emplace_back(DepthKey(LocalZ(*element)), member.id);
    }
    // Equal depths keep their ascending ids, in which the set holds them.
    std::sort(order.begin(), order.end());
    // Neighbouring GUI textures that draw the same way share one draw.
    GUITextureBatch batch(int(std::min(order.size(), size_t(GUITextureBatch::kMaxRectangles))));
    // The loop runs over copied ids, not over the set itself, so an element may leave the set
    // while others are drawn.
    for (const auto& [z, id] : order)
    {
        // An element drawn before may have destroyed this one.
        GUIElement* element = ResolveElement(id);
        // Elements on hidden layers were sorted too; testing the layer only now lets a change made
        // by an element drawn earlier count.
        if (element != nullptr && IsOnLayer(*element, mask))
            element->RenderInto(batch, replacementShader, replacementTag);
    }
    // Rectangles added by the last elements may still be waiting in the batch.
    batch.Flush();
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = GetCamera();
    RenderManager* manager = GetRenderManager();
    if (camera == nullptr || manager == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint({screenPoint.x, screenPoint.y, camera->GetNear()});
    // Written as a negation so that NaN coordinates are turned away as well.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf window = manager->GetWindowRect();
    // The fraction within the camera's viewport is scaled by the window size: 0.25 across a window
    // 800 pixels wide gives 200.
    const Vector2f point{viewport.x * window.width, viewport.y * window.height};
    const uint32_t mask = camera->GetCullingMask() & ~(1u << kIgnoreRaycastLayer);
    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (const DeferredIDSet<>::Member& member : GetGUIElementSet().GetMembers())
    {
        GUIElement* element = ResolveElement(member.id);
        if (element == nullptr || !IsOnLayer(*element, mask) || !element->HitTest(point, camera))
            continue;
        const float z = LocalZ(*element);
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}
