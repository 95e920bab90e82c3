#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraConversions.h"
#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Camera/RenderDepth.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/ReusedSnapshot.h"

#include <algorithm>

KORVA_IMPLEMENT_CLASS(RenderManager);

namespace
{
Camera* ResolveCamera(InstanceID id)
{
    return ObjectCast<Camera>(FindObjectByInstanceID(id));
}

void EraseAll(std::vector<InstanceID>& list, InstanceID id)
{
    std::erase(list, id);
}

bool IsEnabledAndActive(const Camera& camera)
{
    return camera.GetEnabled() && camera.IsActive();
}
} // namespace

std::optional<Rectf> RenderManager::GetCurrentCameraPixelRect() const
{
    const Camera* camera = GetCurrentCamera();
    if (camera == nullptr || GetRenderDepth() == 0)
        return std::nullopt;
    // Whole pixels, rounded as the camera's viewport is: a texture of the
    // camera's size then takes its picture pixel for pixel, also when its
    // rectangle ends half way through a pixel.
    return RoundRectToInt(camera->GetScreenViewportRect());
}

RectInt RenderManager::GetScreenViewport() const
{
    const Rectf rounded = RoundRectToInt(m_WindowRect);
    const RectInt rect{static_cast<int32_t>(rounded.x), static_cast<int32_t>(rounded.y),
                       static_cast<int32_t>(rounded.width), static_cast<int32_t>(rounded.height)};
    return IsGfxDevice() ? FlipViewportRectForDevice(GetGfxDevice(), rect) : rect;
}

std::optional<PassCamera> RenderManager::GetDrawingCamera() const
{
    Camera* camera = GetCurrentCamera();
    if (camera == nullptr)
        return std::nullopt;
    return PassCamera{camera->GetInstanceID(), camera->GetProjectionMatrix(), camera->GetWorldToCameraMatrix()};
}

std::optional<Matrix4x4f> RenderManager::GetDrawnObjectMatrix() const
{
    const SceneSlot* slot = GetCurrentSceneSlot();
    if (slot == nullptr || slot->node == nullptr || slot->node->renderer == nullptr)
        return std::nullopt;
    return slot->node->renderer->GetWorldMatrix();
}

Object* RenderManager::GetDrawnRendererComponent() const
{
    const SceneSlot* slot = GetCurrentSceneSlot();
    BaseRenderer* renderer = slot != nullptr && slot->node != nullptr ? slot->node->renderer : nullptr;
    if (renderer == nullptr || renderer->IsIntermediate())
        return nullptr;
    return dynamic_cast<Renderer*>(renderer);
}

int RenderManager::GetRenderFrameCount() const
{
    return GetGameClock().GetFrameCount();
}

void RenderManager::LoadUnitOrthoMatrix()
{
    LoadOrthoMatrix(GetGfxDevice());
}

void RenderManager::AddCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    if (m_Rendering)
    {
        m_PendingAdds.push_back(id);
        return;
    }
    EraseAll(m_PendingAdds, id);
    EraseAll(m_PendingRemoves, id);
    EraseAll(m_ScreenCameras, id);
    EraseAll(m_OffscreenCameras, id);

    std::vector<InstanceID>& list = camera.HasTargetTexture() ? m_OffscreenCameras : m_ScreenCameras;
    // Before the first camera that is strictly deeper: equal depths render
    // in the order they were added.
    const float depth = camera.GetDepth();
    auto position = std::find_if(list.begin(), list.end(),
                                 [depth](InstanceID other)
                                 {
                                     const Camera* otherCamera = ResolveCamera(other);
                                     return otherCamera != nullptr && otherCamera->GetDepth() > depth;
                                 });
    list.insert(position, id);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    EraseAll(m_PendingAdds, id);
    EraseAll(m_PendingRemoves, id);
    if (m_Rendering)
    {
        // The current camera stays until the removal is applied: a camera
        // that leaves while it renders keeps its own matrices for the rest
        // of its render.
        m_PendingRemoves.push_back(id);
        return;
    }
    DropCamera(id);
}

void RenderManager::DropCamera(InstanceID id)
{
    EraseAll(m_ScreenCameras, id);
    EraseAll(m_OffscreenCameras, id);
    if (m_CurrentCamera == id)
    {
        m_CurrentCamera = 0;
        for (InstanceID screenCamera : m_ScreenCameras)
        {
            if (ResolveCamera(screenCamera) != nullptr)
            {
                m_CurrentCamera = screenCamera;
                break;
            }
        }
    }
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    for (InstanceID id : m_ScreenCameras)
    {
        if (Camera* camera = ResolveCamera(id))
            camera->UpdateAspectFromWindow();
    }
}

void RenderManager::RenderOffscreenCameras()
{
    RenderCameraList(m_OffscreenCameras);
}

void RenderManager::RenderCameras()
{
    RenderCameraList(m_ScreenCameras);
}

void RenderManager::TargetWholeWindow()
{
    if (!IsGfxDevice())
        return;
    // Sets the window's viewport only when the target changes: after a
    // screen camera of a smaller rectangle the camera's would stay.
    RenderTexture::SetActive(nullptr);
    const RectInt viewport = GetScreenViewport();
    GetGfxDevice().SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

void RenderManager::RenderCameraList(std::vector<InstanceID>& list)
{
    // A window paint arriving inside a pass does not start another one.
    if (m_Rendering)
        return;
    m_Rendering = true;
    // The list does not change while the flag is set: changes are pending.
    for (const InstanceID id : list)
    {
        Camera* camera = ResolveCamera(id);
        m_CurrentCamera = camera != nullptr ? id : 0;
        if (camera == nullptr || !IsEnabledAndActive(*camera))
            continue;
        // A texture may have been made again at another size since the
        // camera took its shape from it.
        if (camera->GetTargetTexture() != 0)
            camera->UpdateAspectFromWindow();
        camera->Cull(false);
        // "OnPreCull" may have disabled or destroyed it.
        camera = ResolveCamera(id);
        if (camera != nullptr && IsEnabledAndActive(*camera))
            camera->Render(Camera::kRenderFlagSetupTarget, 0, std::string());
    }
    m_Rendering = false;
    ApplyPendingChanges();
}

void RenderManager::ApplyPendingChanges()
{
    // Taken aside first: a removal drops the same id from the pending adds,
    // and a camera switched off and on again during the pass must be added.
    std::vector<InstanceID> removes;
    std::vector<InstanceID> adds;
    removes.swap(m_PendingRemoves);
    adds.swap(m_PendingAdds);
    for (InstanceID id : removes)
    {
        // A camera destroyed during the pass has only its id left.
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(*camera);
        else
            DropCamera(id);
    }
    for (InstanceID id : adds)
    {
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
    }
}

Camera* RenderManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::AddQueueCallback(RenderQueueHook& hook, int queue)
{
    // A multimap inserts after the entries with an equal key.
    m_QueueCallbacks.insert({queue, &hook});
}

void RenderManager::RemoveQueueCallbacks(RenderQueueHook& hook)
{
    std::erase_if(m_QueueCallbacks, [&hook](const auto& entry) { return entry.second == &hook; });
}

bool RenderManager::HasSkyboxMaterial() const
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr && settings->GetSkyboxMaterial() != nullptr;
}

bool RenderManager::HasQueueCallback(const RenderQueueHook* hook) const
{
    return std::any_of(m_QueueCallbacks.begin(), m_QueueCallbacks.end(),
                       [hook](const auto& entry) { return entry.second == hook; });
}

void RenderManager::CallPreCullHooks()
{
    // A hook may remove itself or others (a script destroying a component):
    // walk a copy and skip what has left the registry. Every camera culls
    // every frame, so the copy's buffer is kept.
    static ReusedSnapshot<RenderQueueHook*> s_Walks;
    ReusedSnapshot<RenderQueueHook*>::Walk hooks(s_Walks);
    for (const auto& entry : m_QueueCallbacks)
        hooks.Items().push_back(entry.second);
    for (RenderQueueHook* hook : hooks.Items())
    {
        if (HasQueueCallback(hook))
            hook->PreCull();
    }
}

RenderManager* GetRenderManager()
{
    return ObjectCast<RenderManager>(GetManager(kRenderManagerSlot));
}
