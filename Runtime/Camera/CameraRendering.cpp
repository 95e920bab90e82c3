// What a camera does when it is drawn: culling, device set-up, the clear,
// the render loop between "OnPreRender" and "OnPostRender", the render
// layers, and the renders scripts ask for.
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraConversions.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderDepth.h"
#include "Runtime/Camera/RenderLayerHook.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ReusedSnapshot.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The GUI elements, through the camera's enabled GUI layer, after its image
// filters; the replacement shader only of an explicit render.
void RenderGUILayer(Camera& camera, Shader* replacementShader, const std::string& replacementTag)
{
    GameObject* gameObject = camera.GetGameObjectOrNull();
    GUILayer* layer = gameObject != nullptr ? gameObject->GetComponent<GUILayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUIElements(replacementShader, replacementTag);
}

// Rows of each cube face's rotation, faces +X, -X, +Y, -Y, +Z, -Z.
constexpr float kCubeFaceAxes[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// Scripts called from a render may destroy the camera; the render stops
// touching it from then on.
bool IsAlive(InstanceID camera)
{
    // The lookup goes by ID because the pointer itself can no longer be asked once the camera is
    // gone. Callers therefore take the ID before the first call that can run a script.
    return FindObjectByInstanceID(camera) != nullptr;
}

// A camera rect read from a level may hold values that are not finite or are
// far outside any screen: they become 0 or the nearest whole pixel that fits.
int32_t ToPixel(float value)
{
    // NaN is the one value that differs from itself. It has to be caught here: the clamp below
    // would let it through, and casting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // 2^30 is exact as a float and fits an int32_t. The largest int32_t does not: as a float it
    // rounds up to 2^31, which would overflow the cast. A width of 3e9 becomes 1073741824, and
    // minus infinity becomes -1073741824.
    constexpr float kLimit = 1 << 30;
    return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

RectInt ToRectInt(const Rectf& rect)
{
    const Rectf rounded = RoundRectToInt(rect);
    return {ToPixel(rounded.x), ToPixel(rounded.y), ToPixel(rounded.width), ToPixel(rounded.height)};
}

// Terrains cull their patches from script code before each camera culls,
// through the method the scripting manager looked up once when it loaded
// the engine's classes.
void CullAllTerrains(uint32_t cullingMask)
{
    const MonoManager* mono = GetMonoManager();
    MonoMethod* method = mono != nullptr ? mono->GetCommonClasses().cullAllTerrains : nullptr;
    if (method == nullptr)
        return;
    // The cast keeps the bits, so a mask of all 32 layers arrives as -1. The argument array holds
    // the address of this local, which must live until the call returns.
    int32_t mask = static_cast<int32_t>(cullingMask);
    void* arguments[] = {&mask};
    InvokeStaticMethod(method, arguments);
}

// The part of the device state a script render puts back afterwards.
struct SavedRenderState
{
    // The camera and the texture are kept by ID, 0 for none, since scripts run between saving and
    // restoring and may destroy either one.
    RectInt viewport;
    InstanceID camera;
    InstanceID renderTexture;
};

SavedRenderState SaveRenderState()
{
    const RenderManager* manager = GetRenderManager();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    const RenderTexture* active = RenderTexture::GetActive();
    return {GetGfxDevice().GetViewport(), camera != nullptr ? camera->GetInstanceID() : 0,
            active != nullptr ? active->GetInstanceID() : 0};
}

// The viewport goes last, so that the saved rectangle stands whatever the camera and target steps
// before it have set. A camera or texture destroyed meanwhile resolves to null and is treated as
// if none had been current.
void RestoreRenderState(const SavedRenderState& state)
{
    Camera* camera = ObjectCast<Camera>(FindObjectByInstanceID(state.camera));
    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(camera);
    // With no flags, this leaves the active target and the image filters' preparation alone. It
    // sets the matrices and shader globals again and tells the manager this camera's viewport.
    if (camera != nullptr)
        camera->SetupRender(0);
    RenderTexture::SetActive(ObjectCast<RenderTexture>(FindObjectByInstanceID(state.renderTexture)), -1);
    GetGfxDevice().SetViewport(state.viewport.x, state.viewport.y, state.viewport.width, state.viewport.height);
}

struct ShaderGlobalNames
{
    FastPropertyName worldToCamera{"_WorldToCamera"};
    FastPropertyName cameraToWorld{"_CameraToWorld"};
    FastPropertyName reflection{"_Reflection"};
    FastPropertyName time{"_Time"};
    FastPropertyName sinTime{"_SinTime"};
    FastPropertyName cosTime{"_CosTime"};
    FastPropertyName piTime{"_PiTime"};
    FastPropertyName projectionParams{"_ProjectionParams"};
    FastPropertyName zBufferParams{"_ZBufferParams"};
};

const ShaderGlobalNames& GetShaderGlobalNames()
{
    // Being local to the function, the names are built on the first call and not during static
    // initialisation, whose order across source files is not fixed.
    static const ShaderGlobalNames names;
    return names;
}

// Not owned: whoever sets the hooks keeps them alive until they are replaced. While this is null,
// GetSkyboxMaterial returns 0 and a skybox camera clears to its background colour.
CameraSkyboxHooks* s_SkyboxHooks = nullptr;
// Shared by every camera, so that a camera destroyed during its render
// (by a layer, or by a script the render loop calls) takes no walk with it.
ReusedSnapshot<RenderLayerHook*> s_RenderLayerWalks;
ReusedSnapshot<SceneSlot*> s_VisibleListWalks;

// Whether a rectangle of the back buffer is the whole window; an empty one
// never is (without a window there is nothing to clear).
bool CoversWholeWindow(const GfxDevice& device, const RectInt& rect, const Rectf& window)
{
    // In a 1280 by 720 window, the rectangle 0, 0, 1280, 720 passes and 0, 0, 640, 720 does not.
    // With a render texture active the answer is false for any rectangle, as the window's size
    // says nothing about the texture's.
    return !device.GetActiveRenderTexture().IsValid() && rect.x == 0 && rect.y == 0 && rect.width > 0 &&
           rect.height > 0 && rect.width == static_cast<int>(window.width) &&
           rect.height == static_cast<int>(window.height);
}
} // namespace

void SetCameraSkyboxHooks(CameraSkyboxHooks* hooks)
{
    s_SkyboxHooks = hooks;
}

CameraSkyboxHooks* GetCameraSkyboxHooks()
{
    return s_SkyboxHooks;
}

// Fills m_VisibleList for the Render that follows. Pre-cull hooks, terrains and "OnPreCull" run
// first, so what they change about the camera still counts for this cull. The render depth is
// raised throughout, which makes a culler flush requested by a script wait if there is something
// to flush.
void Camera::Cull(bool force)
{
    if (!IsValidToRender())
        return;
    const InstanceID id = GetInstanceID();
    ChangeRenderDepth(true);
    if (RenderManager* manager = GetRenderManager())
        manager->CallPreCullHooks();
    CullAllTerrains(GetCullingMask());
    if (IsAlive(id))
        SendMessage(EngineMessages::kOnPreCull);
    if (IsAlive(id))
    {
        // The culler only appends, so the list is emptied first. This also happens for a disabled
        // camera that is not forced: it then draws nothing from an earlier cull, while its culler
        // keeps its holds.
        m_VisibleList.clear();
        if ((GetEnabled() && IsActive()) || force)
            m_Culler->Cull(GetWorldToClipMatrix(), GetCullingMask(), &m_IntermediateRenderers, m_VisibleList);
    }
    // Also reached when a script destroyed the camera, since each raise of the depth needs its
    // matching drop.
    ChangeRenderDepth(false);
}

// Draws the list the last Cull left, so Cull must come first. The order is set-up, layers before
// the scene, the scene, layers after it, image filters, then the GUI. Scripts may run along the
// way, so the camera is looked up again before its members are used. A replacement shader makes
// the render explicit: it skips the image filters and the "OnPreRender" and "OnPostRender"
// messages.
void Camera::Render(int flags, InstanceID replacementShader, const std::string& replacementTag)
{
    if (!IsValidToRender())
        return;
    const bool explicitRender = replacementShader != 0;
    // Copies: a script called during the render may change the camera's own.
    const InstanceID shader = explicitRender ? replacementShader : m_ReplacementShader;
    const std::string tag = explicitRender ? replacementTag : m_ReplacementTag;

    ChangeRenderDepth(true);
    const Vector3f position = GetPosition();
    const float deltaTime = GetGameClock().GetDeltaTime();
    // A frame that did not advance the clock leaves the velocity unknown, not
    // infinite.
    m_Velocity = deltaTime > 0.0f ? (position - m_LastPosition) * (1.0f / deltaTime) : Vector3f{0.0f, 0.0f, 0.0f};
    // Stored even when the clock stood still, so the next velocity covers only the movement since
    // this render. Moving 2 units in 0.5 seconds gives 4 units a second.
    m_LastPosition = position;
    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(this);

    SetupRender(explicitRender ? flags : flags | kRenderFlagImageFilters);
    const InstanceID id = GetInstanceID();
    RenderLayersBeforeScene(shader, tag);
    if (IsAlive(id))
        DoRender(nullptr, explicitRender, shader, tag);
    if (!IsAlive(id))
    {
        ChangeRenderDepth(false);
        return;
    }
    // Read after the scene has been drawn: without the flag, a script that disables the camera in
    // "OnPostRender" also stops the later layers, the image filters and the GUI for this render.
    const bool afterScene = (flags & kRenderFlagEvenIfDisabled) != 0 || GetEnabled();
    if (afterScene)
        RenderLayersAfterScene(shader, tag);
    // Image filters end in the target texture; without them the render
    // already did.
    if (afterScene && !explicitRender && IsAlive(id))
        m_ImageFilters.Render(ObjectCast<RenderTexture>(m_TargetTexture.Dereference()), ToRectInt(GetRenderRect()));
    if (afterScene && IsAlive(id))
        RenderGUILayer(*this, explicitRender ? ObjectCast<Shader>(FindObjectByInstanceID(shader)) : nullptr, tag);
    if (!IsAlive(id))
    {
        ChangeRenderDepth(false);
        return;
    }
    m_ImageFilters.ReleaseTemporaries();
    // SetupRender may have pointed this at an image filter's buffer. Those buffers were just
    // released, so it goes back to the camera's own target.
    m_CurrentTarget = m_TargetTexture.GetInstanceID();
    ChangeRenderDepth(false);
    // One-frame renderers must outlast the drawing, because the visible list can point at their
    // slots.
    DeleteIntermediateRenderers();
}

// Works out where the camera draws first, then hands the device its target, viewport and matrices.
// Without a device it still records the target and the viewport. The active target changes only
// with kRenderFlagSetupTarget; without it, the caller must have activated the right one.
void Camera::SetupRender(int flags)
{
    auto* target = ObjectCast<RenderTexture>(m_TargetTexture.Dereference());
    const RectInt viewport = ToRectInt(GetRenderRect());
    if ((flags & kRenderFlagImageFilters) != 0)
    {
        // True only when the viewport matches the texture exactly: 0, 0, 512, 512 on a 512 by 512
        // texture, but not its left half. Drawing to the screen counts as false.
        const bool fillsTarget = target != nullptr && viewport.x == 0 && viewport.y == 0 &&
                                 viewport.width == target->GetDataWidth() && viewport.height == target->GetDataHeight();
        m_ImageFilters.Prepare(target, fillsTarget);
    }
    // Asked for after Prepare, which may change the answer: with image filters the scene can go to
    // a buffer of theirs instead of the camera's target.
    RenderTexture* first = m_ImageFilters.GetTarget(0, target);
    m_CurrentTarget = first != nullptr ? first->GetInstanceID() : 0;
    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentViewport(viewport);
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if ((flags & kRenderFlagSetupTarget) != 0)
    {
        RectInt rect = viewport;
        RenderTexture::SetActive(first, first != nullptr && first->GetIsCubemap() ? m_CubemapFace : -1);
        // A target that could not be made leaves the screen active.
        if (first != nullptr && RenderTexture::GetActive() == first)
            rect = ToRectInt(GetCurrentTargetRect());
        rect = FlipViewportRectForDevice(device, rect);
        device.SetViewport(rect.x, rect.y, rect.width, rect.height);
    }
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetWorldMatrix(GetWorldToCameraMatrix());
    // Comes after the target is chosen, because the sign put in _ProjectionParams is read from the
    // device's current state.
    SetupShaderGlobals();
}

void Camera::SetupShaderGlobals()
{
    PropertySheet* sheet = GetGlobalPropertySheet(0);
    if (sheet == nullptr)
        return;
    const ShaderGlobalNames& names = GetShaderGlobalNames();
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    if (transform != nullptr)
    {
        Matrix4x4f worldToCamera = transform->GetWorldToLocalMatrixNoScale();
        // Without scale and translation only the rotation is left, so these matrices turn
        // directions and do not move points. They come from the transform, not from a matrix set
        // with SetWorldToCameraMatrix.
        worldToCamera.Get(0, 3) = worldToCamera.Get(1, 3) = worldToCamera.Get(2, 3) = 0.0f;
        sheet->SetMatrix(names.worldToCamera, worldToCamera);
        Matrix4x4f cameraToWorld = transform->GetLocalToWorldMatrixNoScale();
        cameraToWorld.Get(0, 3) = cameraToWorld.Get(1, 3) = cameraToWorld.Get(2, 3) = 0.0f;
        cameraToWorld.Scale({1.0f, -1.0f, 1.0f});
        sheet->SetMatrix(names.cameraToWorld, cameraToWorld);
        sheet->SetMatrix(names.reflection, cameraToWorld);
    }
    const float t = static_cast<float>(GetGameClock().GetCurTime());
    constexpr float kPi = 3.1415927f;
    // At t = 10 this gives 0.5, 10, 20 and 30.
    sheet->SetVectorComponents(names.time, t / 20.0f, t, t * 2.0f, t * 3.0f);
    sheet->SetVectorComponents(names.sinTime, std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    sheet->SetVectorComponents(names.cosTime, std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // The remainders stay below pi however long the game runs. At t = 4 the four values are about
    // 0.858, 1.717, 2.575 and 0.292.
    sheet->SetVectorComponents(names.piTime, std::fmod(t, kPi), std::fmod(t * 2.0f, kPi), std::fmod(t * 3.0f, kPi),
                               std::fmod(t * 4.0f, kPi));
    const bool inverted = IsGfxDevice() && GetGfxDevice().GetInvertProjectionMatrix();
    sheet->SetVectorComponents(names.projectionParams, inverted ? -1.0f : 1.0f, m_NearClip, m_FarClip,
                               1.0f / m_FarClip);
    // Lets a shader turn a depth value d from 0 to 1 into a distance. 1 / (x * d + y) is the
    // fraction of the far distance, and 1 / (z * d + w) the distance itself. Near 1 and far 100
    // give -99, 100, -0.99 and 1: d = 0 yields 0.01 and 1, d = 1 yields 1 and 100. Both clip
    // distances must be non-zero.
    const float farOverNear = m_FarClip / m_NearClip;
    sheet->SetVectorComponents(names.zBufferParams, 1.0f - farOverNear, farOverNear, (1.0f - farOverNear) / m_FarClip,
                               farOverNear / m_FarClip);
}

// Makes this the current camera and sets the device up for drawing outside Render. Image filters
// are not prepared, since their flag is left out.
void Camera::SetupCurrent()
{
    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(this);
    SetupRender(kRenderFlagEvenIfDisabled | kRenderFlagSetupTarget);
}

InstanceID Camera::GetSkyboxMaterial()
{
    return s_SkyboxHooks != nullptr ? s_SkyboxHooks->GetSkyboxMaterial(*this) : 0;
}

// The pair is colour, then depth. Values other than the two named, the skybox among them, clear
// nothing here; the skybox has its own handling in ClearWithReplacement.
Camera::ClearBuffersFlags Camera::GetClearDeviceFlags(uint32_t clearFlags)
{
    switch (clearFlags)
    {
    case kClearSolidColor:
        return {true, true};
    case kClearDepthOnly:
        return {false, true};
    default:
        return {false, false};
    }
}

// A null loop means the forward render loop. Without a graphics device nothing is cleared or
// drawn, but a render that is not explicit still sends its two messages, so scripts run the same
// way.
void Camera::DoRender(CameraRenderLoop loop, bool explicitRender, InstanceID replacementShader,
                      const std::string& replacementTag)
{
    const InstanceID id = GetInstanceID();
    if (!explicitRender)
    {
        SendMessage(EngineMessages::kOnPreRender);
        if (!IsAlive(id))
            return;
    }
    if (IsGfxDevice())
    {
        // The clear follows "OnPreRender", so a background colour or clear mode set there already
        // applies to this render.
        ClearWithReplacement(replacementShader, replacementTag);
        // A copy: the loop calls scripts, which may destroy the camera.
        ReusedSnapshot<SceneSlot*>::Walk visible(s_VisibleListWalks);
        visible.Items().assign(m_VisibleList.begin(), m_VisibleList.end());
        (loop != nullptr ? loop : &RunForwardRenderLoop)(*this, visible.Items(), replacementShader, replacementTag);
        // Whatever the loop left set for mirrored objects must not carry over to the layers and
        // GUI drawn next.
        GetGfxDevice().SetOddNegativeScale(false);
    }
    if (!explicitRender && IsAlive(id))
        SendMessage(EngineMessages::kOnPostRender);
}

void Camera::Clear()
{
    if (IsGfxDevice())
        ClearWithReplacement(0, std::string());
}

void Camera::ClearWithReplacement(InstanceID replacementShader, const std::string& replacementTag)
{
    InstanceID skybox = 0;
    uint32_t clearFlags = m_ClearFlags;
    if (clearFlags == kClearSkybox)
    {
        skybox = GetSkyboxMaterial();
        // A skybox without a material clears to the background colour.
        if (skybox == 0)
            clearFlags = kClearSolidColor;
    }
    if (GetGraphicsCaps().hasAdvancedFragmentPipeline)
    {
        // Under a skybox only depth is cleared: the colour is left for the sky to cover.
        if (clearFlags == kClearSkybox || clearFlags == kClearDepthOnly)
            ClearBuffers(false, true);
        else if (clearFlags == kClearSolidColor)
            ClearBuffers(true, true);
        if (clearFlags == kClearSkybox && s_SkyboxHooks != nullptr)
            s_SkyboxHooks->RenderSkybox(skybox, false, replacementShader, replacementTag);
    }
    else if (clearFlags == kClearSkybox)
    {
        // The sky writes depth itself: no separate clear.
        if (s_SkyboxHooks != nullptr)
            s_SkyboxHooks->RenderSkybox(skybox, true, replacementShader, replacementTag);
    }
    else
    {
        const ClearBuffersFlags buffers = GetClearDeviceFlags(clearFlags);
        ClearBuffers(buffers.color, buffers.depth);
    }
}

void Camera::ClearBuffers(bool color, bool depth)
{
    if ((!color && !depth) || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The flip matches the one SetupRender applies to the viewport, so the cleared area and the
    // drawn area agree on the device.
    const RectInt rect = FlipViewportRectForDevice(device, ToRectInt(GetCurrentTargetRect()));
    // A clear of the whole window needs no scissor, and a software
    // rasterizer clears a scissored buffer by shading every pixel rather than
    // filling it, a few milliseconds a frame.
    const bool scissored = !CoversWholeWindow(device, rect, GetWindowRect());
    // The scissor confines the clear to the camera's own rectangle. A camera on the left 640
    // pixels of a 1280 pixel window must not wipe what another drew on the right.
    device.SetScissorEnabled(scissored);
    device.SetScissorRect(rect.x, rect.y, rect.width, rect.height);
    device.Clear(color, depth, m_BackGroundColor, 1.0f);
    // Switched off again, or later draws would stay cut to this rectangle.
    device.SetScissorEnabled(false);
}

void Camera::RenderLayersBeforeScene(InstanceID replacementShader, const std::string& replacementTag)
{
    // A copy: a layer may detach itself while it runs.
    ReusedSnapshot<RenderLayerHook*>::Walk layers(s_RenderLayerWalks);
    layers.Items().assign(m_RenderLayers.begin(), m_RenderLayers.end());
    // Walked back to front here and front to back after the scene. With layers A, B, C the calls
    // are C, B, A, then A, B, C, so the last layer encloses the others.
    for (auto layer = layers.Items().rbegin(); layer != layers.Items().rend(); ++layer)
        (*layer)->BeforeScene(replacementShader, replacementTag);
}

void Camera::RenderLayersAfterScene(InstanceID replacementShader, const std::string& replacementTag)
{
    ReusedSnapshot<RenderLayerHook*>::Walk layers(s_RenderLayerWalks);
    layers.Items().assign(m_RenderLayers.begin(), m_RenderLayers.end());
    for (RenderLayerHook* layer : layers.Items())
        layer->AfterScene(replacementShader, replacementTag);
}

// Renders one camera outside the normal frame loop, forced even if it is disabled. With
// doNotRestore, the camera stays current and its target and matrices stay on the device for the
// caller's own drawing.
void Camera::StandaloneRender(Camera& camera, bool doNotRestore, InstanceID replacementShader,
                              const std::string& replacementTag)
{
    Renderer::UpdateAllSceneNodes();
    const bool restore = !doNotRestore && IsGfxDevice();
    SavedRenderState saved{};
    if (restore)
    {
        saved = SaveRenderState();
        GetGfxDevice().PushMatrices();
    }
    const InstanceID id = camera.GetInstanceID();
    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(&camera);
    // Must precede the cull, since the aspect shapes the projection and so the frustum tested.
    camera.UpdateAspectFromWindow();
    camera.Cull(true);
    // "OnPreCull" may have destroyed it.
    if (Camera* stillThere = ObjectCast<Camera>(FindObjectByInstanceID(id)))
        stillThere->Render(kRenderFlagEvenIfDisabled | kRenderFlagSetupTarget, replacementShader, replacementTag);
    if (restore)
    {
        RestoreRenderState(saved);
        // Popped after the restore, because restoring sets up the previous camera and overwrites
        // the matrices. The pop then brings back the exact ones pushed above, even if a script had
        // set its own.
        GetGfxDevice().PopMatrices();
    }
}

bool Camera::RenderToCubemapRT(RenderTexture* texture, int faceMask)
{
    if (texture == nullptr || !texture->GetIsCubemap())
    {
        ErrorString("Render texture must be a cubemap");
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!RenderTexture::IsSupported() || !caps.hasCubeMaps || !caps.hasRenderToCubeMap ||
        (caps.buggyRenderToCubeMap && !AreGraphicsDriverWorkaroundsDisabled()))
        return false;
    // The faces are drawn straight into the cube map, so no step is needed after each one.
    RenderCubeFaces(*texture, true, faceMask, nullptr);
    return true;
}

bool Camera::RenderToCubemap(Cubemap* cubemap, int faceMask)
{
    if (cubemap == nullptr)
    {
        ErrorString("Cubemap is null");
        return false;
    }
    const TextureFormat format = cubemap->GetTextureFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGB24)
    {
        ErrorString("Unsupported cubemap format - needs to be ARGB32 or RGB24");
        return false;
    }
    if (!RenderTexture::IsSupported() || !GetGraphicsCaps().hasCubeMaps)
        return false;
    const int size = cubemap->GetDataWidth();
    RenderBufferManager& pool = GetRenderBufferManager();
    // One flat texture serves all the faces in turn. Each face has to be copied into the cube map
    // before the next is drawn over it.
    RenderTexture* temporary = pool.GetTempBuffer(size, size, kRTDepth16, kRTFormatARGB32, false, true);
    if (temporary == nullptr)
    {
        ErrorString("Error while rendering to cubemap - failed to get temporary render texture");
        return false;
    }
    const InstanceID cubemapID = cubemap->GetInstanceID();
    RenderCubeFaces(*temporary, false, faceMask,
                    [cubemapID, size](int face)
                    {
                        // A script may have destroyed the cube map meanwhile.
                        if (Cubemap* target = ObjectCast<Cubemap>(FindObjectByInstanceID(cubemapID)))
                            target->ReadPixels(face, 0, 0, size, size, 0, 0, GetGfxDevice().GetInvertProjectionMatrix(),
                                               false);
                    });
    pool.ReleaseTempBuffer(temporary);
    // Apply runs once, after the last face, and not per face. The cube map is looked up again
    // because a script may have destroyed it.
    if (Cubemap* target = ObjectCast<Cubemap>(FindObjectByInstanceID(cubemapID)))
        target->Apply();
    return true;
}

// Borrows the camera: its target, projection and view are replaced for the faces and put back at
// the end if it survives. A face mask of 0 draws nothing but still goes through the set-up and the
// restore.
void Camera::RenderCubeFaces(RenderTexture& texture, bool cubeTarget, int faceMask,
                             const std::function<void(int face)>& afterFace)
{
    // As a script's render of the camera: renderers made or moved since the
    // frame's update (a level's renderers before its first frame) are seen.
    Renderer::UpdateAllSceneNodes();
    GfxDevice& device = GetGfxDevice();
    const SavedRenderState saved = SaveRenderState();
    const InstanceID id = GetInstanceID();
    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(this);
    const InstanceID previousTarget = m_TargetTexture.GetInstanceID();
    const InstanceID textureID = texture.GetInstanceID();
    m_TargetTexture.SetInstanceID(textureID);

    Matrix4x4f projection;
    // A square view of 90 degrees makes the six faces meet exactly at their edges, with no gap or
    // overlap.
    projection.SetPerspective(90.0f, 1.0f, m_NearClip, m_FarClip);
    SetProjectionMatrix(projection);
    Matrix4x4f toCamera;
    // Taken once, so all faces share one centre even if a script moves the camera between them.
    toCamera.SetTranslate(-GetPosition());
    if (!cubeTarget)
        RenderTexture::SetActive(&texture, -1);
    device.SetUserBackfaceMode(true);
    for (int face = 0; face < 6; ++face)
    {
        // Bit n selects face n in the order of kCubeFaceAxes: a mask of 5 draws +X and +Y, and 63
        // draws all six.
        if ((faceMask & (1 << face)) == 0)
            continue;
        // A script may have destroyed the texture on an earlier face.
        RenderTexture* target = ObjectCast<RenderTexture>(FindObjectByInstanceID(textureID));
        if (target == nullptr)
            break;
        if (cubeTarget)
        {
            m_CubemapFace = face;
            RenderTexture::SetActive(target, face);
        }
        const float(&axes)[3][3] = kCubeFaceAxes[face];
        Matrix4x4f rotation;
        rotation.SetAxes({axes[0][0], axes[0][1], axes[0][2]}, {axes[1][0], axes[1][1], axes[1][2]},
                         {axes[2][0], axes[2][1], axes[2][2]});
        // The translation applies first, then the rotation. For a camera at (10, 0, 0) and the +X
        // face, the point (15, 0, 0) becomes (5, 0, 0) and then (0, 0, -5): straight ahead, as the
        // view looks along -z.
        SetWorldToCameraMatrix(MultiplyMatrices4x4(rotation, toCamera));
        Cull(true);
        // A script may destroy the camera from "OnPreCull" or "OnPostRender".
        if (FindObjectByInstanceID(id) != this)
            break;
        // The target flag is left out because the texture or its face is already active. With no
        // replacement shader given, the camera's image filters and render messages run for each
        // face.
        Render(kRenderFlagEvenIfDisabled, 0, std::string());
        if (FindObjectByInstanceID(id) != this)
            break;
        if (afterFace)
            afterFace(face);
    }
    // Comparing with this reads no member, so it is valid even after the camera has been
    // destroyed.
    if (FindObjectByInstanceID(id) == this)
    {
        ResetWorldToCameraMatrix();
        ResetProjectionMatrix();
        m_TargetTexture.SetInstanceID(previousTarget);
        m_CurrentTarget = previousTarget;
    }
    // Follows the resets above: if this camera was current before, restoring sets the device up
    // from its matrices, which must no longer be those of the last face.
    RestoreRenderState(saved);
    device.SetUserBackfaceMode(false);
}
