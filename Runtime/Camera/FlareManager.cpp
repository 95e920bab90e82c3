/*
 * Keeps the registered flares, fades how visible each one is to each camera and draws those that
 * are not fully faded out. A camera's visibility values are matched to the records by index alone,
 * so adding or deleting a record changes every camera's list in the same step. RenderForCamera
 * works on the render manager's current camera: it resolves the shader, lets UpdateVisibility test
 * and fade, then draws with one shared material pass. A camera without a list from AddCamera gets
 * no flares.
 */
#include "Runtime/Camera/FlareManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HandleRecords.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/BuiltinShaderTexts.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{
// Hidden and never saved, like every material the engine makes for itself.
constexpr uint32_t kBuiltinMaterialHideFlags = 13;

FlareOcclusionTest s_OcclusionTest = nullptr;
InstanceID s_FlareMaterial = 0;

bool IsOccluded(const Ray& ray, float distance)
{
    return s_OcclusionTest != nullptr && s_OcclusionTest(ray, distance, FlareManager::kOcclusionLayerMask);
}

bool IsInsideViewport(const Vector3f& viewportPoint)
{
    // The comparisons are strict, so points on the border are outside, and so is a coordinate that
    // is not a number.
    return viewportPoint.x > 0.0f && viewportPoint.x < 1.0f && viewportPoint.y > 0.0f && viewportPoint.y < 1.0f;
}

// 1 when the flare is in the camera's view and nothing covers it, else 0.
float TargetVisibility(Camera& camera, const FlareRecord& record)
{
    const Vector3f cameraPosition = camera.GetPosition();
    if (record.directional)
    {
        const Vector3f& d = record.position;
        if (!IsInsideViewport(camera.WorldToViewportPoint(cameraPosition + d)))
            return 0.0f;
        // The ray runs against the light's travel, from the camera towards the source. A
        // directional light has no position, so a fixed length bounds the test.
        return IsOccluded({cameraPosition, -d}, FlareManager::kDirectionalTestDistance) ? 0.0f : 1.0f;
    }
    const Vector3f viewportPoint = camera.WorldToViewportPoint(record.position);
    // Written as a negated comparison so that a depth that is not a number counts as out of view,
    // as does a flare exactly at the far distance.
    if (!(camera.GetFar() > viewportPoint.z) || !IsInsideViewport(viewportPoint))
        return 0.0f;
    const Vector3f toFlare = record.position - cameraPosition;
    const float distance = Magnitude(toFlare);
    // A flare at the camera's own position has no direction to test and would divide by zero
    // below; it counts as visible.
    if (!(distance > 0.0f))
        return 1.0f;
    // The test ends at the flare, so things behind it do not cover it.
    return IsOccluded({cameraPosition, toFlare / distance}, distance) ? 0.0f : 1.0f;
}
} // namespace

void SetFlareOcclusionHook(FlareOcclusionTest test)
{
    s_OcclusionTest = test;
}

FlareManager& GetFlareManager()
{
    static FlareManager manager;
    return manager;
}

Material* GetFlareMaterial()
{
    return GetOrMakeEngineMaterial(s_FlareMaterial, kFlareShaderText, kBuiltinMaterialHideFlags);
}

int32_t FlareManager::AddFlare()
{
    FlareRecord record;
    record.handle = NextRecordHandle(m_Flares);
    m_Flares.push_back(record);
    // One value for the new record at the same index in every list, starting at 0 so that the
    // flare fades in instead of popping up.
    for (auto& [camera, values] : m_Visibility)
        values.push_back(0.0f);
    return record.handle;
}

void FlareManager::UpdateFlare(int32_t handle, const Flare* flare, const Vector3f& positionOrDirection,
                               bool directional, float brightness, uint32_t layerBit, const ColorRGBA& color)
{
    auto it = FindRecordByHandle(m_Flares, handle);
    if (it == m_Flares.end())
        return;
    it->position = positionOrDirection;
    // Only the ID is kept. RenderForCamera looks the flare up again for each draw and skips the
    // record when that finds nothing.
    it->flare = flare != nullptr ? flare->GetInstanceID() : 0;
    it->directional = directional;
    it->brightness = brightness;
    it->layerBit = layerBit;
    it->color = color;
}

void FlareManager::DeleteFlare(int32_t handle)
{
    auto it = FindRecordByHandle(m_Flares, handle);
    if (it == m_Flares.end())
        return;
    // Taken before the erase, which invalidates the iterator. Deleting index 1 of 3 moves record 2
    // to index 1, and the loop below moves each camera's value along with it.
    const size_t index = static_cast<size_t>(it - m_Flares.begin());
    m_Flares.erase(it);
    for (auto& [camera, values] : m_Visibility)
    {
        if (index < values.size())
            values.erase(values.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void FlareManager::AddCamera(const Camera& camera)
{
    // Sized to the present records, so that index i means the same flare in both lists.
    m_Visibility[camera.GetInstanceID()].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_Visibility.erase(camera.GetInstanceID());
}

const std::vector<float>* FlareManager::GetVisibility(const Camera& camera) const
{
    auto it = m_Visibility.find(camera.GetInstanceID());
    return it != m_Visibility.end() ? &it->second : nullptr;
}

void FlareManager::UpdateVisibility()
{
    RenderManager* renderManager = GetRenderManager();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    auto found = m_Visibility.find(camera->GetInstanceID());
    if (found == m_Visibility.end())
        return;
    std::vector<float>& values = found->second;
    const float deltaTime = GetGameClock().GetDeltaTime();
    // With a frame time of 0.02 a value rises by 0.06 and falls by 0.03 per call, so a full fade
    // in takes 17 calls and a full fade out 34.
    const float fadeIn = deltaTime * kFadeInSpeed;
    const float fadeOut = deltaTime * kFadeOutSpeed;
    const size_t count = std::min(values.size(), m_Flares.size());
    for (size_t i = 0; i < count; ++i)
    {
        const FlareRecord& record = m_Flares[i];
        // A flare on layer 1 alone is neither tested nor faded.
        if ((record.layerBit & ~2u) == 0)
            continue;
        const float target = TargetVisibility(*camera, record);
        float& v = values[i];
        // The limits stop a step from overshooting, so a faded value settles on exactly 0, which
        // RenderForCamera's test for skipping a flare relies on.
        if (target > v)
            v = std::min(v + fadeIn, 1.0f);
        else if (target < v)
            v = std::max(v - fadeOut, 0.0f);
    }
}

void FlareManager::RenderForCamera(InstanceID replacementShader, const std::string& replacementTag)
{
    Material* material = GetFlareMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr)
        return;
    const ResolvedShader resolved = ResolveReplacementShader(
        *shader, ObjectCast<Shader>(FindObjectByInstanceID(replacementShader)), replacementTag);
    RenderManager* renderManager = GetRenderManager();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    // Returning here comes before the fade, so a camera whose replacement shader rejects flares
    // keeps its visibility values unchanged.
    if (resolved.shader == nullptr || camera == nullptr || !IsGfxDevice())
        return;
    // Twice the near distance puts a directional flare straight ahead beyond the near plane: 0.6
    // for a near of 0.3. The choice hardly shows, because Flare scales its images with depth.
    const float directionalDistance = 2.0f * camera->GetNear();
    UpdateVisibility();
    auto found = m_Visibility.find(camera->GetInstanceID());
    if (found == m_Visibility.end())
        return;
    const std::vector<float>& values = found->second;

    GfxDevice& device = GetGfxDevice();
    device.PushWorldMatrix();
    // Flare writes vertices that are already in camera space, so no further transform may apply.
    // The caller's matrix comes back with the pop at the end.
    device.LoadIdentityWorld();
    device.SetEngineDepthBiasOffsets(0.0f, 0.0f);
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    static const FastPropertyName flareTextureName("_FlareTexture");
    bool passSet = false;
    const Texture* boundTexture = nullptr;
    const size_t count = std::min(values.size(), m_Flares.size());
    for (size_t i = 0; i < count; ++i)
    {
        const float v = values[i];
        if (v == 0.0f)
            continue;
        const FlareRecord& record = m_Flares[i];
        Flare* flare = PPtr<Flare>(record.flare).Dereference();
        if (flare == nullptr)
            continue;
        // The stored direction is the way the light travels, so it is negated to point at the
        // source. Transforming it as a direction leaves out the camera's position, so the flare
        // does not shift as the camera moves.
        const Vector3f p = record.directional ? worldToCamera.TransformDirection(-record.position * directionalDistance)
                                              : worldToCamera.TransformPoint(record.position);
        Texture* texture = flare->GetTexture();
        // The pass is set up once, for the first flare that is really drawn, with that flare's
        // texture in the material. Later flares change only the texture on unit 0.
        if (!passSet)
        {
            material->GetProperties().SetTexture(flareTextureName, texture);
            // Leaves the loop instead of returning, so that the world matrix pushed above is still
            // popped.
            if (!material->SetPassWithShader(0, *resolved.shader, resolved.subShader))
                break;
            passSet = true;
        }
        if (texture != nullptr && texture != boundTexture)
        {
            device.SetTexture(0, texture->GetTextureID(), texture->GetDimension(), false);
            boundTexture = texture;
        }
        // Brightness and visibility become one intensity: 0.8 at half visibility draws with 0.4,
        // before any fog.
        flare->Render(p, record.brightness * v, record.color);
    }
    device.PopWorldMatrix();
}
