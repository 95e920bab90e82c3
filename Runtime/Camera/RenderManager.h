#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/CameraHost.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTextureHost.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/PassRenderHost.h"

#include <map>
#include <string>
#include <vector>

class Camera;

// Something that draws at a chosen render queue (the halo manager, a
// projector, a script component). The owner registers it with the render
// manager and removes it before it dies.
class RenderQueueHook
{
public:
    virtual ~RenderQueueHook() = default;
    // The render loop reached the queue the hook was registered at, drawing
    // with a replacement shader (0: none) and its tag.
    virtual void RenderQueue(int queue, InstanceID replacementShader, const std::string& replacementTag) = 0;
    // A camera is about to cull.
    virtual void PreCull() = 0;
};

// Decides which cameras render and in which order (manager slot 6, no
// stored fields). Screen cameras and cameras with a target texture are kept
// in two lists of instance ids, each in ascending depth; ids whose cameras
// are gone are skipped. While a pass renders, adds and removes are recorded
// and applied when the pass ends, so the lists never change under a pass.
// Also remembers the camera being set up (the current camera), the window
// rectangle and the viewport of the camera being set up, and keeps the
// render-queue hooks. It is the host of cameras (unless a test installs
// another); the engine's wiring makes the manager in its slot the host of
// render textures and of the passes that draw into textures. Main thread
// only.
class RenderManager final : public GlobalGameManager, public CameraHost, public RenderTextureHost, public PassRenderHost
{
    KORVA_CLASS(RenderManager, GlobalGameManager)
public:
    using QueueCallbacks = std::multimap<int, RenderQueueHook*>;

    // CameraHost.
    void AddCamera(Camera& camera) override;
    void RemoveCamera(Camera& camera) override;
    Rectf GetWindowRect() const override { return m_WindowRect; }
    // Whether the level's render settings name a skybox material.
    bool HasSkyboxMaterial() const override;

    // RenderTextureHost.
    // The pixel rectangle of the current camera while cameras render, in
    // whole pixels as its viewport.
    std::optional<Rectf> GetCurrentCameraPixelRect() const override;
    // The window rectangle in the device's window origin.
    RectInt GetScreenViewport() const override;
    bool GetScreenInvertProjection() const override { return false; }

    // PassRenderHost.
    std::optional<PassCamera> GetDrawingCamera() const override;
    // From the record of the renderer the render loop is drawing.
    std::optional<Matrix4x4f> GetDrawnObjectMatrix() const override;
    Object* GetDrawnRendererComponent() const override;
    int GetRenderFrameCount() const override;
    void LoadUnitOrthoMatrix() override;

    // Stores the rectangle and lets every screen camera follow its aspect.
    void SetWindowRect(const Rectf& rect);
    // (0, 0, window width, window height).
    Rectf GetWindowSizeRect() const { return {0.0f, 0.0f, m_WindowRect.width, m_WindowRect.height}; }

    // Culls and renders every camera of the list once: the cameras with a
    // target texture, then the screen cameras.
    void RenderOffscreenCameras();
    void RenderCameras();
    bool IsRendering() const { return m_Rendering; }
    // Makes the window the target of what draws next, the whole window its
    // viewport: what draws over the cameras (the immediate-mode GUI) is
    // placed in window pixels, whatever target and viewport the last camera
    // left behind.
    void TargetWholeWindow();

    // The camera being culled or rendered, else the last one; null when it
    // is gone.
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    // The rounded render rectangle of the camera being set up.
    const RectInt& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const RectInt& viewport) { m_CurrentViewport = viewport; }

    const std::vector<InstanceID>& GetScreenCameras() const { return m_ScreenCameras; }
    const std::vector<InstanceID>& GetOffscreenCameras() const { return m_OffscreenCameras; }

    // Hooks at equal queues keep their registration order. Not owned.
    void AddQueueCallback(RenderQueueHook& hook, int queue);
    // Every registration of the hook goes.
    void RemoveQueueCallbacks(RenderQueueHook& hook);
    const QueueCallbacks& GetQueueCallbacks() const { return m_QueueCallbacks; }
    bool HasQueueCallback(const RenderQueueHook* hook) const;
    // The pre-cull operation of every registered hook, in registry order. A
    // hook removed by an earlier one is not called.
    void CallPreCullHooks();

private:
    void RenderCameraList(std::vector<InstanceID>& list);
    void ApplyPendingChanges();
    // Out of both lists; a current camera hands over to the first live
    // screen camera.
    void DropCamera(InstanceID id);

    InstanceID m_CurrentCamera = 0;
    std::vector<InstanceID> m_ScreenCameras;
    std::vector<InstanceID> m_OffscreenCameras;
    std::vector<InstanceID> m_PendingAdds;
    std::vector<InstanceID> m_PendingRemoves;
    bool m_Rendering = false;
    Rectf m_WindowRect{0.0f, 0.0f, 128.0f, 128.0f};
    RectInt m_CurrentViewport{0, 0, 128, 128};
    QueueCallbacks m_QueueCallbacks;
};

// The render manager of slot 6, null when none is loaded.
RenderManager* GetRenderManager();
