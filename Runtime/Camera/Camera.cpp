/*
 * Implements the camera component: its stored settings, cached view and projection matrices,
 * viewport, and conversions between world, screen and viewport points. Setters mark the matrices
 * that depend on a value dirty, and the getters rebuild them on request, so asking for the
 * world-to-clip matrix refreshes the other two. A matrix or aspect set by hand turns off its
 * automatic update, which the matching reset method turns on again. A registered camera is removed
 * from the CameraHost and added again when its depth or target changes. Pixel sizes come from the
 * target texture, or from the window when there is none.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraConversions.h"
#include "Runtime/Camera/CameraHost.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/StoredViewport.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <algorithm>
#include <cmath>

KORVA_IMPLEMENT_CLASS(Camera, &Camera::InitClass);

namespace
{
constexpr size_t kReservedVisibleSlots = 200;

} // namespace

template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    if constexpr (TransferFunction::IsReadingByName())
    {
        // A stored version other than 2 is read by TransferOldLayout; the early return keeps the
        // current layout's fields from being read on top of it.
        if (!transfer.StoredVersionIs(2))
        {
            TransferOldLayout(transfer);
            return;
        }
    }
    transfer.TransferWithTypeName(m_ClearFlags, "m_ClearFlags", "unsigned int", kFieldFlagSetting);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kFieldFlagSetting);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kFieldFlagSetting);
    transfer.Transfer(m_Orthographic, "orthographic");
    // Pads after the bool so that the next float starts on a four-byte boundary.
    transfer.AlignTo4();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
}
KORVA_IMPLEMENT_TRANSFER(Camera);

// The first layout kept the projection settings in one record and had no
// target texture; its aspect is not kept (the pixel rectangle gives it).
template <class TransferFunction> void Camera::TransferOldLayout(TransferFunction& transfer)
{
    transfer.TransferWithTypeName(m_ClearFlags, "m_ClearFlags", "unsigned int", kFieldFlagSetting);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kFieldFlagSetting);
    StoredViewport viewport;
    transfer.Transfer(viewport, "m_Viewport");
    m_NearClip = viewport.nearClip;
    m_FarClip = viewport.farClip;
    m_FieldOfView = viewport.fov;
    m_Orthographic = viewport.orthographic;
    m_OrthographicSize = viewport.orthographicSize;
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
}

void Camera::InitClass()
{
    // Lets data stored under the key "is ortho graphic" fill the field now called "orthographic".
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    // Without this handler the cached view matrix would stay as it was when the camera's object
    // moves.
    RegisterMessage<&Camera::OnTransformChanged>(EngineMessages::kOnTransformChanged);
}

Camera::Camera(ObjectCreationMode mode)
    : Super(mode)
    , m_RenderLoop(std::make_unique<ForwardRenderLoop>())
{
    // The visible list can grow to 200 slots before it has to reallocate.
    m_VisibleList.reserve(kReservedVisibleSlots);
}

Camera::~Camera()
{
    DeleteIntermediateRenderers();
    // The culler's holds go before the visible list they point into.
    m_Culler.reset();
}

// The leading :: selects the free function of the same name; without it the call would find this
// method, which takes no arguments.
void Camera::DeleteIntermediateRenderers()
{
    ::DeleteIntermediateRenderers(m_IntermediateRenderers, m_SpareIntermediateRenderers);
}

void Camera::ResetToDefaults()
{
    Super::ResetToDefaults();
    // With automatic aspect this call may compute one from the window; the 1.0 set below replaces
    // it until the next aspect update.
    SetNormalizedViewportRect({0.0f, 0.0f, 1.0f, 1.0f});
    m_BackGroundColor = {49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f};
    m_Orthographic = false;
    m_ClearFlags = kClearSkybox;
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_Aspect = 1.0f;
    m_OrthographicSize = 100.0f;
    m_FieldOfView = 60.0f;
    // The fields above are written without their setters, so the caches must be marked dirty here.
    m_ProjectionDirty = m_WorldToCameraDirty = m_WorldToClipDirty = true;
}

void Camera::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if ((mode & kAfterLoadFromFile) == 0 && IsAddedToManager())
    {
        // Re-sorts the camera by its (maybe new) depth.
        if (CameraHost* host = GetCameraHost())
        {
            host->RemoveCamera(*this);
            host->AddCamera(*this);
        }
    }
    // Loading writes the fields directly, past the setters that would have marked these caches.
    m_ProjectionDirty = m_WorldToCameraDirty = m_WorldToClipDirty = true;
    UpdateAspectFromWindow();
    ConvertClearFlags();
}

void Camera::AddToManager()
{
    if (CameraHost* host = GetCameraHost())
        host->AddCamera(*this);
    UpdateAspectFromWindow();
    // Position and velocity restart together, so neither carries over from an earlier
    // registration. SetDepth comes through here too, so a new depth on an active camera also
    // clears its velocity.
    m_LastPosition = GetPosition();
    m_Velocity = {0.0f, 0.0f, 0.0f};
}

void Camera::RemoveFromManager()
{
    m_Culler->Flush();
    if (CameraHost* host = GetCameraHost())
        host->RemoveCamera(*this);
}

// The projection does not depend on the transform and stays valid. The flags are ignored, so a
// change of any kind dirties the view.
void Camera::OnTransformChanged(int /*changeFlags*/)
{
    m_WorldToCameraDirty = true;
    m_WorldToClipDirty = true;
}

// Shared by the setters of projection inputs. The world-to-clip matrix contains the projection, so
// it goes stale with it.
void Camera::DirtyProjection()
{
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

// Gives an empty rectangle without a host; ResetAspect and SetScreenViewportRect then find no
// usable size and keep the current values, unless a target texture supplies one.
Rectf Camera::GetWindowRect() const
{
    const CameraHost* host = GetCameraHost();
    return host != nullptr ? host->GetWindowRect() : Rectf{0.0f, 0.0f, 0.0f, 0.0f};
}

void Camera::ConvertClearFlags()
{
    // A value already in the enum range is kept, whatever the state of the skybox.
    if (m_ClearFlags >= kClearSkybox && m_ClearFlags <= kClearNothing)
        return;
    GameObject* gameObject = GetGameObjectOrNull();
    const Behaviour* skybox =
        gameObject != nullptr ? ObjectCast<Behaviour>(gameObject->GetComponentOfClass(ClassIDs::kSkybox)) : nullptr;
    const CameraHost* host = GetCameraHost();
    // The skybox test comes before the numbers and wins over them. A stored 16384 becomes
    // kClearSkybox on a perspective camera with an enabled skybox component and a skybox material
    // in the host, but kClearSolidColor on an orthographic one.
    if (skybox != nullptr && skybox->GetEnabled() && host != nullptr && host->HasSkyboxMaterial() && !m_Orthographic)
        m_ClearFlags = kClearSkybox;
    else if (m_ClearFlags == 256)
        m_ClearFlags = kClearDepthOnly;
    else if (m_ClearFlags == 16384 || m_ClearFlags == 16640)
        m_ClearFlags = kClearSolidColor;
    else if (m_ClearFlags == 0)
        m_ClearFlags = kClearNothing;
    else
        m_ClearFlags = kClearSkybox;
}

bool Camera::IsValidToRender() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    if (r.width <= 0.00001f || r.height <= 0.00001f)
        return false;
    // The setter clips the rectangle, but loading writes it directly, so one that lies wholly
    // outside the target can still occur.
    if (r.x > 1.0f || r.x + r.width < 0.0f || r.y > 1.0f || r.y + r.height < 0.0f)
        return false;
    // Written as a negated comparison so that a NaN clip distance is refused as well.
    if (!(m_NearClip < m_FarClip))
        return false;
    // A perspective projection needs a near plane in front of the eye; an orthographic one also
    // works with a zero or negative distance.
    return m_Orthographic || m_NearClip > 0.0f;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    m_NormalizedViewPortRect.Clip({0.0f, 0.0f, 1.0f, 1.0f});
    UpdateAspectFromWindow();
}

// Converts pixels to fractions of the target: on an 800 by 600 target, {400, 0, 400, 300} becomes
// {0.5, 0, 0.5, 0.5}. An empty target is skipped, since its size is the divisor.
void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    const Vector2f size = GetTargetSize();
    if (size.x <= 0.0f || size.y <= 0.0f)
        return;
    SetNormalizedViewportRect({pixels.x / size.x, pixels.y / size.y, pixels.width / size.x, pixels.height / size.y});
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    DirtyProjection();
    // From here on UpdateAspectFromWindow leaves the value alone, until ResetAspect sets the flag
    // again.
    m_ImplicitAspect = false;
}

// The aspect is that of the camera's own rectangle, not of the whole target: the left half of an
// 800 by 600 window is 400 by 600 and gives about 0.667.
void Camera::ResetAspect()
{
    const Rectf pixels = GetScreenViewportRect();
    // An empty rectangle (no window yet) has no aspect: keep the last one.
    if (pixels.width > 0.0f && pixels.height > 0.0f)
        m_Aspect = pixels.width / pixels.height;
    DirtyProjection();
    m_ImplicitAspect = true;
}

void Camera::UpdateAspectFromWindow()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // The host sorts cameras by depth when they are added, so an active one is taken out and put
    // back. Otherwise the new depth counts from the next time the camera is added.
    if (GetEnabled() && IsActive())
    {
        RemoveFromManager();
        AddToManager();
    }
}

void Camera::SetTargetTexture(InstanceID renderTexture)
{
    if (m_TargetTexture.GetInstanceID() == renderTexture)
        return;
    m_TargetTexture.SetInstanceID(renderTexture);
    SetDirty();
    if (IsAddedToManager())
    {
        // Calls the host directly, so unlike SetDepth this neither flushes the culler nor clears
        // the velocity.
        if (CameraHost* host = GetCameraHost())
        {
            host->RemoveCamera(*this);
            host->AddCamera(*this);
        }
    }
    // The picture takes the shape of its new target, texture or window.
    UpdateAspectFromWindow();
}

void Camera::SetFieldOfView(float degrees)
{
    m_FieldOfView = degrees;
    DirtyProjection();
}

void Camera::SetNear(float distance)
{
    m_NearClip = distance;
    DirtyProjection();
}

void Camera::SetFar(float distance)
{
    m_FarClip = distance;
    DirtyProjection();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    DirtyProjection();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    DirtyProjection();
}

void Camera::SetReplacementShader(InstanceID shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

// A hook that is not in the list is ignored. Only the pointer is removed; the hook itself is not
// deleted.
void Camera::RemoveRenderLayer(RenderLayerHook& hook)
{
    const auto found = std::find(m_RenderLayers.begin(), m_RenderLayers.end(), &hook);
    if (found != m_RenderLayers.end())
        m_RenderLayers.erase(found);
}

// Both cameras must be attached to a game object. Settings and cached matrices are copied, while
// render layers, intermediate renderers and the visible list stay with their own camera.
void Camera::CopyFrom(Camera& other)
{
    Transform* transform = GetGameObject().GetComponent<Transform>();
    Transform* otherTransform = other.GetGameObject().GetComponent<Transform>();
    if (transform != nullptr && otherTransform != nullptr)
    {
        // Goes before the matrix state below: moving the transform can mark this camera's view
        // dirty, and the copied flags must have the last word because they describe the copied
        // matrices.
        transform->SetLocalScale(otherTransform->GetLocalScale());
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(otherTransform->GetRotation());
    }
    GetGameObject().SetLayer(other.GetGameObject().GetLayer());
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    m_WorldToCamera = other.m_WorldToCamera;
    m_Projection = other.m_Projection;
    m_WorldToClip = other.m_WorldToClip;
    // Matrices, dirty flags and implicit flags belong together; a clean flag beside a matrix it
    // does not describe would keep that matrix from being rebuilt.
    m_WorldToCameraDirty = other.m_WorldToCameraDirty;
    m_ProjectionDirty = other.m_ProjectionDirty;
    m_WorldToClipDirty = other.m_WorldToClipDirty;
    m_ImplicitWorldToCamera = other.m_ImplicitWorldToCamera;
    m_ImplicitProjection = other.m_ImplicitProjection;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTarget = other.m_CurrentTarget;
    m_CubemapFace = other.m_CubemapFace;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    SetDirty();
}

// A camera without a game object or transform counts as standing at the origin.
Vector3f Camera::GetPosition() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f{0.0f, 0.0f, 0.0f};
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    // For a matrix set by hand the dirty flag may stay set; the matrix is returned as it is.
    if (m_WorldToCameraDirty && m_ImplicitWorldToCamera)
    {
        GameObject* gameObject = GetGameObjectOrNull();
        Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
        Matrix4x4f flipZ;
        // Camera space looks down negative z while the object faces along positive z: a point 5
        // units ahead, local (0, 0, 5), becomes (0, 0, -5). The transform's scale is left out, so
        // scaling the object does not distort the view.
        flipZ.SetScale({1.0f, 1.0f, -1.0f});
        const Matrix4x4f worldToLocal =
            transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : kIdentityMatrix4x4f;
        m_WorldToCamera = MultiplyMatrices4x4(flipZ, worldToLocal);
        m_WorldToCameraDirty = false;
    }
    return m_WorldToCamera;
}

// Works from the settings even while a projection set by hand is in use, and leaves the cache
// alone. The orthographic size is half the height: size 100 with aspect 1.5 spans -150 to 150
// across and -100 to 100 upwards.
Matrix4x4f Camera::CalculateProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        const float halfWidth = m_OrthographicSize * m_Aspect;
        projection.SetOrtho(-halfWidth, halfWidth, -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
    }
    else
    {
        projection.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
    }
    return projection;
}

const Matrix4x4f& Camera::GetProjectionMatrix()
{
    if (m_ProjectionDirty && m_ImplicitProjection)
    {
        m_Projection = CalculateProjectionMatrix();
        m_ProjectionDirty = false;
    }
    return m_Projection;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    // Unlike the two getters it calls, this one does not look at the implicit flags, because
    // matrices set by hand must be multiplied in as well.
    if (m_WorldToClipDirty)
    {
        m_WorldToClip = MultiplyMatrices4x4(GetProjectionMatrix(), GetWorldToCameraMatrix());
        m_WorldToClipDirty = false;
    }
    return m_WorldToClip;
}

// Inverts anew on each call, so callers needing the result more than once should keep it, as
// ScreenPointToRay does.
Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f inverse;
    InvertMatrix4x4(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

Matrix4x4f Camera::GetClipToWorldMatrix()
{
    Matrix4x4f inverse;
    InvertMatrix4x4(GetWorldToClipMatrix(), inverse);
    return inverse;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCamera = matrix;
    m_ImplicitWorldToCamera = false;
    // Only the product is marked: the view itself is not rebuilt while it is set by hand.
    m_WorldToClipDirty = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_ImplicitProjection = false;
    m_WorldToClipDirty = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    // Needed because the flag may be clear from an earlier rebuild; the getter would then go on
    // returning the matrix set by hand.
    m_WorldToCameraDirty = true;
    m_WorldToClipDirty = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    DirtyProjection();
}

// A target id that does not lead to a texture falls back to the window's size.
Vector2f Camera::GetTargetSize() const
{
    if (const Texture* texture = ObjectCast<Texture>(m_TargetTexture.Dereference()))
        return {static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight())};
    const Rectf window = GetWindowRect();
    return {window.width, window.height};
}

// The result is relative to the target's own corner, without the window's offset: on 800 by 600,
// {0.25, 0.5, 0.5, 0.5} gives {200, 300, 400, 300}.
Rectf Camera::GetScreenViewportRect() const
{
    const Vector2f size = GetTargetSize();
    const Rectf& r = m_NormalizedViewPortRect;
    Rectf pixels{r.x * size.x, r.y * size.y, r.width * size.x, r.height * size.y};
    pixels.Clip({0.0f, 0.0f, size.x, size.y});
    return pixels;
}

Rectf Camera::GetRenderRect() const
{
    Rectf pixels = GetScreenViewportRect();
    // The window's rectangle may start away from zero, so its offset is added; a texture has no
    // such offset.
    if (m_TargetTexture.Dereference() == nullptr)
    {
        const Rectf window = GetWindowRect();
        pixels.x += window.x;
        pixels.y += window.y;
    }
    return pixels;
}

Rectf Camera::GetCurrentTargetRect() const
{
    // A current target other than the camera's own is covered whole, ignoring the viewport. If its
    // id no longer finds a texture, the normal rectangle is used.
    if (m_CurrentTarget != 0 && m_CurrentTarget != m_TargetTexture.GetInstanceID())
    {
        if (const Texture* temporary = ObjectCast<Texture>(FindObjectByInstanceID(m_CurrentTarget)))
            return {0.0f, 0.0f, static_cast<float>(temporary->GetDataWidth()),
                    static_cast<float>(temporary->GetDataHeight())};
    }
    return GetRenderRect();
}

// The point is returned even when the conversion fails, so a caller that cares must pass outOk.
Vector3f Camera::WorldToScreenPoint(const Vector3f& world, bool* outOk)
{
    const ScreenPoint result = WorldToScreenWithMatrices(GetWorldToClipMatrix(), GetCameraToWorldMatrix(),
                                                         GetPosition(), RoundRectToInt(GetScreenViewportRect()), world);
    if (outOk != nullptr)
        *outOk = result.ok;
    return result.point;
}

// The z of the input is a distance from the camera in world units, which is why callers below pass
// clip distances. A failed conversion is not reported.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& screen)
{
    return ScreenToWorldWithMatrices(GetClipToWorldMatrix(), GetCameraToWorldMatrix(), GetPosition(),
                                     RoundRectToInt(GetScreenViewportRect()), screen)
        .point;
}

// Measures within the camera's rectangle, not the whole target: with {200, 300, 400, 300}, the
// pixel (400, 450) gives (0.5, 0.5). The rectangle must not be empty, since its size is the
// divisor; z passes through unchanged.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& screen) const
{
    const Rectf rect = GetScreenViewportRect();
    return {(screen.x - rect.x) / rect.width, (screen.y - rect.y) / rect.height, screen.z};
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& viewport) const
{
    const Rectf rect = GetScreenViewportRect();
    return {viewport.x * rect.width + rect.x, viewport.y * rect.height + rect.y, viewport.z};
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& world)
{
    return ScreenToViewportPoint(WorldToScreenPoint(world));
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& viewport)
{
    return ScreenToWorldPoint(ViewportToScreenPoint(viewport));
}

// Finds two points under the same pixel, one on the near plane and one a unit farther, and aims
// the ray from the first through the second.
Ray Camera::ScreenPointToRay(const Vector3f& screen)
{
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = GetPosition();
    const Rectf rect = RoundRectToInt(GetScreenViewportRect());
    const ScreenPoint nearPoint =
        ScreenToWorldWithMatrices(clipToWorld, cameraToWorld, position, rect, {screen.x, screen.y, m_NearClip});
    const ScreenPoint farther =
        ScreenToWorldWithMatrices(clipToWorld, cameraToWorld, position, rect, {screen.x, screen.y, m_NearClip + 1.0f});
    // The fallback starts at the camera and points along the world's positive z, whichever way the
    // camera faces.
    if (!nearPoint.ok || !farther.ok)
        return {position, {0.0f, 0.0f, 1.0f}};
    return {nearPoint.point, Normalize(farther.point - nearPoint.point)};
}

Ray Camera::ViewportPointToRay(const Vector3f& viewport)
{
    return ScreenPointToRay(ViewportToScreenPoint(viewport));
}

// Converts the two ends of one horizontal edge of the viewport at the far distance and measures
// between them, so it holds for both projection kinds.
float Camera::GetFarPlaneWorldWidth()
{
    const Rectf rect = GetScreenViewportRect();
    const Vector3f left = ScreenToWorldPoint({rect.x, rect.y, m_FarClip});
    const Vector3f right = ScreenToWorldPoint({rect.x + rect.width, rect.y, m_FarClip});
    return Magnitude(right - left);
}
