#pragma once

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BitField.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ForwardRenderLoop;
class RenderLayerHook;
class Cubemap;
class RenderTexture;
class Camera;

// A render loop: draws the visible list with the pass set up for each
// object, a replacement shader (0: none) and its tag.
using CameraRenderLoop = void (*)(Camera& camera, const VisibleSlotList& visible, InstanceID replacementShader,
                                  const std::string& replacementTag);

// A view into the scene: projection settings, the viewport inside its target
// (the window or a render texture), how it clears, which layers it sees and
// the depth that orders cameras; plus the matrices derived from them and from
// its transform, and conversions between world, viewport and screen points.
// Derived matrices and the aspect are cached: each is recomputed on its next
// use after a change, unless a script set it, which holds until reset.
// Main thread only.
class Camera : public Behaviour
{
    KORVA_SERIALIZED_CLASS(Camera, Behaviour)
public:
    enum ClearFlags : uint32_t
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    // Bits of the flags Render takes.
    enum RenderFlags : int
    {
        // The after-scene steps run even when the camera is disabled.
        kRenderFlagEvenIfDisabled = 1,
        // The camera makes its target active and sets the viewport.
        kRenderFlagSetupTarget = 2,
        // The image-filter chain is prepared.
        kRenderFlagImageFilters = 4,
    };
    // Which buffers a clear touches.
    struct ClearBuffersFlags
    {
        bool color;
        bool depth;
    };
    using RenderTexturePPtr = ClassIDPPtr<ClassIDs::kRenderTexture>;

    static void InitClass();
    explicit Camera(ObjectCreationMode mode);
    // Deletes its queued one-frame renderers; its culler lets go of what it
    // holds.
    ~Camera() override;

    void ResetToDefaults() override;
    void AfterLoad(AfterLoadMode mode) override;

    // The aspect follows the pixel rectangle unless a value was set.
    virtual void UpdateAspectFromWindow();
    // The render manager's window rectangle.
    virtual Rectf GetWindowRect() const;

    // Values 1 to 4 stay; older files' values become one of them.
    void ConvertClearFlags();
    bool IsValidToRender() const;

    // Settings.
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    // Clamped into (0, 0, 1, 1).
    void SetNormalizedViewportRect(const Rectf& rect);
    void SetScreenViewportRect(const Rectf& pixels);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    InstanceID GetTargetTexture() const { return m_TargetTexture.GetInstanceID(); }
    void SetTargetTexture(InstanceID renderTexture);
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees);
    float GetNear() const { return m_NearClip; }
    void SetNear(float distance);
    float GetFar() const { return m_FarClip; }
    void SetFar(float distance);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    void SetReplacementShader(InstanceID shader, const std::string& tag);
    InstanceID GetReplacementShader() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    // The render texture a render is drawing into (an image-filter
    // temporary or the target texture), 0 otherwise.
    void SetCurrentTarget(InstanceID renderTexture) { m_CurrentTarget = renderTexture; }
    bool HasTargetTexture() const { return m_TargetTexture.Dereference() != nullptr; }
    // The face of a cube-map target the camera draws into.
    int GetCubemapFace() const { return m_CubemapFace; }
    void CopyFrom(Camera& other);

    // Rendering. Each keeps the render depth raised while it runs.
    // Fills the visible list: pre-cull hooks, "OnPreCull", then the culler
    // (only when enabled and active, unless forced). Nothing when the
    // settings are not valid to render.
    void Cull(bool force);
    // Renders the visible list (RenderFlags). With a replacement shader the
    // render is explicit: no "OnPreRender"/"OnPostRender" and no image
    // filters; without one the camera's own replacement shader is used.
    void Render(int flags, InstanceID replacementShader, const std::string& replacementTag);
    // Target (kRenderFlagSetupTarget), viewport, matrices and the global
    // shader values.
    void SetupRender(int flags);
    void SetupShaderGlobals();
    // Makes the camera current and sets it up with its target.
    void SetupCurrent();
    // Messages, the clear and the render loop (null: the installed one).
    void DoRender(CameraRenderLoop loop, bool explicitRender, InstanceID replacementShader,
                  const std::string& replacementTag);
    // The clear by the clear flags alone.
    void Clear();
    // Clears the requested buffers inside the camera's rectangle only.
    void ClearBuffers(bool color, bool depth);
    static ClearBuffersFlags GetClearDeviceFlags(uint32_t clearFlags);
    // Before-scene hooks last attached first; after-scene in attach order.
    void RenderLayersBeforeScene(InstanceID replacementShader, const std::string& replacementTag);
    void RenderLayersAfterScene(InstanceID replacementShader, const std::string& replacementTag);
    // The skybox material of the camera's skybox or of the level; 0 for none.
    InstanceID GetSkyboxMaterial();
    // A render a script asks for: the previous camera, viewport and target
    // come back afterwards unless doNotRestore.
    static void StandaloneRender(Camera& camera, bool doNotRestore, InstanceID replacementShader,
                                 const std::string& replacementTag);
    // Renders the faces of faceMask (bit i: face i, +X -X +Y -Y +Z -Z) into
    // a cube-map render texture from the camera's position. False when the
    // texture is not a cube map (with an error) or the device cannot render
    // into cube maps.
    bool RenderToCubemapRT(RenderTexture* texture, int faceMask);
    // The same into the faces of a cube-map texture (ARGB32 or RGB24) through
    // a temporary render texture of its size, read back face by face.
    bool RenderToCubemap(Cubemap* cubemap, int faceMask);

    // Render layers attached to this camera, in attach order.
    void AddRenderLayer(RenderLayerHook& hook) { m_RenderLayers.push_back(&hook); }
    void RemoveRenderLayer(RenderLayerHook& hook);
    const std::vector<RenderLayerHook*>& GetRenderLayers() const { return m_RenderLayers; }
    // The camera owns what is queued here until it renders.
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    Culler& GetCuller() { return *m_Culler; }
    ForwardRenderLoop& GetForwardRenderLoop() { return *m_RenderLoop; }
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    VisibleSlotList& GetVisibleList() { return m_VisibleList; }

    const Vector3f& GetVelocity() const { return m_Velocity; }
    Vector3f GetPosition() const;

    // Matrices.
    const Matrix4x4f& GetWorldToCameraMatrix();
    const Matrix4x4f& GetProjectionMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    Matrix4x4f GetCameraToWorldMatrix();
    Matrix4x4f GetClipToWorldMatrix();
    // The projection the settings give, whatever a script set.
    Matrix4x4f CalculateProjectionMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    // Whether a script set the projection, which then need not follow the
    // fields.
    bool IsProjectionSetByScript() const { return !m_ImplicitProjection; }

    // Rectangles in pixels, origin bottom-left.
    Rectf GetScreenViewportRect() const;
    // Offset by the window's origin when drawing to the window.
    Rectf GetRenderRect() const;
    Rectf GetCurrentTargetRect() const;

    // Conversions. Points in world space and on the screen go through the
    // pixel rectangle rounded to whole pixels; viewport points are 0..1 over
    // the unrounded one. A point that cannot be converted gives (0, 0, 0).
    Vector3f WorldToScreenPoint(const Vector3f& world, bool* outOk = nullptr);
    Vector3f ScreenToWorldPoint(const Vector3f& screen);
    Vector3f WorldToViewportPoint(const Vector3f& world);
    Vector3f ViewportToWorldPoint(const Vector3f& viewport);
    Vector3f ScreenToViewportPoint(const Vector3f& screen) const;
    Vector3f ViewportToScreenPoint(const Vector3f& viewport) const;
    Ray ScreenPointToRay(const Vector3f& screen);
    Ray ViewportPointToRay(const Vector3f& viewport);
    float GetFarPlaneWorldWidth();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void OnTransformChanged(int changeFlags);
    void DeleteIntermediateRenderers();
    // The faces of faceMask rendered from the camera's position into texture
    // (into its faces when cubeTarget, else into all of it each time), with
    // afterFace called after each; the render state, matrices and target
    // are restored afterwards.
    void RenderCubeFaces(RenderTexture& texture, bool cubeTarget, int faceMask,
                         const std::function<void(int face)>& afterFace);
    // The clear or skybox by the clear flags; the device must exist.
    void ClearWithReplacement(InstanceID replacementShader, const std::string& replacementTag);
    void DirtyProjection();
    Vector2f GetTargetSize() const;
    template <class TransferFunction> void TransferOldLayout(TransferFunction& transfer);

    VisibleSlotList m_VisibleList;
    uint32_t m_ClearFlags = kClearSkybox;
    ColorRGBA m_BackGroundColor{};
    Rectf m_NormalizedViewPortRect{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<RenderLayerHook*> m_RenderLayers;
    ImageFilters m_ImageFilters;
    IntermediateRendererList m_IntermediateRenderers;
    IntermediateRendererList m_SpareIntermediateRenderers;
    BitField m_CullingMask{~0u};
    float m_Depth = 0.0f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    float m_OrthographicSize = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_Aspect = 1.0f;
    std::unique_ptr<Culler> m_Culler = std::make_unique<Culler>();
    std::unique_ptr<ForwardRenderLoop> m_RenderLoop;
    Matrix4x4f m_WorldToCamera = kIdentityMatrix4x4f;
    Matrix4x4f m_Projection = kIdentityMatrix4x4f;
    Matrix4x4f m_WorldToClip = kIdentityMatrix4x4f;
    bool m_WorldToCameraDirty = true;
    bool m_ProjectionDirty = true;
    bool m_WorldToClipDirty = true;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    RenderTexturePPtr m_TargetTexture;
    InstanceID m_CurrentTarget = 0;
    int m_CubemapFace = 0;
    InstanceID m_ReplacementShader = 0;
    std::string m_ReplacementTag;
};
