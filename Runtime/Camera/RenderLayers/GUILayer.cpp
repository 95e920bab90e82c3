#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUITextureBatch.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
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
} // namespace

void GUILayer::RenderGUIElements(Shader* replacementShader, const std::string& replacementTag)
{
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return;
    const uint32_t mask = camera->GetCullingMask();
    DeferredIDSet<>& set = GetGUIElementSet();
    set.ApplyPending();
    std::vector<std::pair<float, InstanceID>> order;
    order.reserve(set.GetMembers().size());
    for (const DeferredIDSet<>::Member& member : set.GetMembers())
    {
        if (const GUIElement* element = ResolveElement(member.id))
            order.emplace_back(LocalZ(*element), member.id);
    }
    // Stable: equal depths keep their ascending ids.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Neighbouring GUI textures that draw the same way share one draw.
    GUITextureBatch batch(int(std::min(order.size(), size_t(GUITextureBatch::kMaxRectangles))));
    for (const auto& [z, id] : order)
    {
        // An element drawn before may have destroyed this one.
        GUIElement* element = ResolveElement(id);
        if (element != nullptr && IsOnLayer(*element, mask))
            element->RenderInto(batch, replacementShader, replacementTag);
    }
    batch.Flush();
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = GetCamera();
    RenderManager* manager = GetRenderManager();
    if (camera == nullptr || manager == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint({screenPoint.x, screenPoint.y, camera->GetNear()});
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf window = manager->GetWindowRect();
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
