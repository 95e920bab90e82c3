/*
 * Renders the shadow map of one light after another and draws that light's receivers with it.
 * RenderShadows gathers the camera's values once and passes them to RenderShadowsForLight, which
 * chooses cascades and shader keywords, renders the map and draws the receivers. With more than
 * one cascade, CollectAndBlurScreenShadows first turns the map into a screen-space texture that
 * takes its place. The shadow keywords, the active target and the device matrices are shared
 * state, so the order of these steps matters.
 */
#include "Runtime/Camera/Shadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/Camera/ObjectLighting.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/ShadowMapSize.h"
#include "Runtime/Camera/ShadowMaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PendingPassCallback.h"
#include "Runtime/Shaders/ProgramSet.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <initializer_list>

namespace
{
// The values index the table in KeywordIndex, so both must list the keywords in the same order.
enum ShadowKeyword
{
    kShadowsOff,
    kShadowsNative,
    kShadowsScreen,
    kShadowsCube,
    kShadowsPCF4,
    kShadowKeywordCount
};

int KeywordIndex(ShadowKeyword keyword)
{
    static const int indices[kShadowKeywordCount] = {
        GetShaderKeywordIndex("SHADOWS_OFF"), GetShaderKeywordIndex("SHADOWS_NATIVE"),
        GetShaderKeywordIndex("SHADOWS_SCREEN"), GetShaderKeywordIndex("SHADOWS_CUBE"),
        GetShaderKeywordIndex("SHADOWS_PCF4")};
    return indices[keyword];
}

// Enables the keywords of the set and disables the others.
void SelectShadowKeywords(std::initializer_list<ShadowKeyword> enabled)
{
    for (int keyword = 0; keyword < kShadowKeywordCount; ++keyword)
    {
        const bool on = std::find(enabled.begin(), enabled.end(), static_cast<ShadowKeyword>(keyword)) != enabled.end();
        on ? EnableShaderKeyword(KeywordIndex(static_cast<ShadowKeyword>(keyword)))
           : DisableShaderKeyword(KeywordIndex(static_cast<ShadowKeyword>(keyword)));
    }
}

// The shader variants a light's kind needs.
int RequiredVariants(int lightType)
{
    switch (lightType)
    {
    case Light::kSpot:
        return ProgramSet::kShadowNative;
    case Light::kDirectional:
        // Both are asked for because the cascade count is not known here: one cascade is drawn
        // with SHADOWS_NATIVE, several with SHADOWS_SCREEN.
        return ProgramSet::kShadowNative | ProgramSet::kShadowScreen;
    case Light::kPoint:
        return ProgramSet::kShadowCube;
    default:
        return -1;
    }
}

// The eight taps of the screen blur, in texels of the collected texture
// before they are spread four times wider.
constexpr float kBlurOffsets[8][2] = {
    {-0.957152f, -0.387798f},  {-0.799006f, 0.953368f}, {0.940856f, 0.726248f}, {0.59923f, -0.8810998f},
    {-0.288248f, -0.8555254f}, {0.038728f, 0.890072f},  {0.9541f, -0.130284f},  {-0.455428f, 0.317178f},
};

// Made on first use and kept until the shadows are cleaned up; known by
// its id, so that a material destroyed with everything else is made again.
InstanceID s_BlurMaterial = 0;

Material* GetBlurMaterial()
{
    Material* material = PPtr<Material>(s_BlurMaterial).Dereference();
    const LightingHooks& hooks = GetLightingHooks();
    Shader* shader = hooks.getBuiltinShader != nullptr ? hooks.getBuiltinShader("Shadow-ScreenBlur.shader") : nullptr;
    if (shader == nullptr)
        return nullptr;
    // A null material means none was made yet or it was destroyed elsewhere; a different shader
    // makes the kept one stale. CleanupShadows drops the old material before its id is
    // overwritten.
    if (material == nullptr || material->GetShader() != shader)
    {
        CleanupShadows();
        material = Material::CreateMaterial(*shader, 13);
        s_BlurMaterial = material != nullptr ? material->GetInstanceID() : 0;
    }
    return material;
}

// Takes over the shadow map and releases it on the failing and the normal path alike, so the
// caller must not use it again. The caller has to release the texture returned. If the blur
// material or its target cannot be had, that is the unblurred texture; null means there was no
// texture to collect into.
RenderTexture* CollectAndBlurScreenShadows(RenderTexture* shadowMap, Camera& camera, Light& light,
                                           const Matrix4x4f (&matrices)[kMaxShadowCascades],
                                           const ShadowCameraData& data, const std::vector<RenderQueueEntry>& entries,
                                           bool soft, ShadowReceiverDrawer& drawer)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* collected = pool.GetTempBuffer(-1, -1, kRTDepth24, kRTFormatARGB32, false, false);
    if (collected == nullptr)
    {
        pool.ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(collected);
    device.Clear(true, true, {1.0f, 1.0f, 1.0f, 0.0f}, 1.0f);
    camera.SetupRender(0);
    light.SetShadowShaderProperties(shadowMap, matrices, data.splitDistances, data.shadowDistance);
    device.SetEngineDepthBiasOffsets(0.0f, 0.0f);
    device.SetEngineBlendFactors(kBlendOne, kBlendZero);
    device.SetEngineDepthWrite(true);
    DisableVertexLights();
    for (const RenderQueueEntry& entry : entries)
        drawer.DrawShadowCollector(entry);
    RunPendingPassCallback();
    // The collector passes read the map, so it goes back to the pool after the last of them and
    // after the pending pass callback.
    pool.ReleaseTempBuffer(shadowMap);

    Material* blur = soft ? GetBlurMaterial() : nullptr;
    if (blur == nullptr)
        return collected;
    RenderTexture* blurred = pool.GetTempBuffer(-1, -1, kRTDepthNone, kRTFormatARGB32, false, false);
    if (blurred == nullptr)
        return collected;
    RenderTexture::SetActive(blurred);
    // In the texture's own addressing: a rectangle texture's texels are 1.
    const float texelWidth = collected->GetTexelSizeX();
    const float texelHeight = collected->GetTexelSizeY();
    static const FastPropertyName names[8] = {FastPropertyName("_BlurOffsets0"), FastPropertyName("_BlurOffsets1"),
                                              FastPropertyName("_BlurOffsets2"), FastPropertyName("_BlurOffsets3"),
                                              FastPropertyName("_BlurOffsets4"), FastPropertyName("_BlurOffsets5"),
                                              FastPropertyName("_BlurOffsets6"), FastPropertyName("_BlurOffsets7")};
    // With a texel width of 1/1024, tap 0 gets x = -0.957152 * 4 / 1024, about -0.00374; in a
    // rectangle texture, with a texel width of 1, it gets about -3.83.
    for (int i = 0; i < 8; ++i)
        blur->SetColor(names[i],
                       {kBlurOffsets[i][0] * 4.0f * texelWidth, kBlurOffsets[i][1] * 4.0f * texelHeight, 0.0f, 0.0f});
    static const FastPropertyName mainTex("_MainTex");
    blur->SetTexture(mainTex, collected);
    device.PushMatrices();
    LoadOrthoMatrix(device);
    if (blur->SetPass(0))
    {
        device.ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (const auto& corner : corners)
        {
            device.ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    device.PopMatrices();
    // The material outlives this call, so it must not keep pointing at a texture that goes back to
    // the pool.
    blur->SetTexture(mainTex, nullptr);
    pool.ReleaseTempBuffer(collected);
    return blurred;
}

// Expects sorted entries and padded bounds from RenderShadows. The receivers are drawn even when
// there is no map, because the render loop left their passes to this light instead of drawing them
// itself.
void RenderShadowsForLight(ShadowCameraData& data, Camera& camera, ShadowedLight& shadowed,
                           const Matrix4x4f& viewMatrix, bool soft, int qualityCascades, ShadowReceiverDrawer& drawer)
{
    Light& light = *shadowed.light;
    const bool cascades = light.GetType() == Light::kDirectional && !data.orthographic;
    data.cascadeCount = cascades ? ClampShadowCascadeCount(qualityCascades) : 1;
    // Needed for a single cascade too, since the split distances go to the light's shader
    // properties in either case.
    CalculateCascadeSplits(data.nearClip, data.shadowDistance, data.cascadeCount, data.splitDistances,
                           data.splitFractions);

    // Soft filtering takes both the light's own setting and a quality that allows it. A soft point
    // light then gets SHADOWS_CUBE with SHADOWS_PCF4, a hard spot light SHADOWS_NATIVE alone.
    const bool pcf = light.GetShadows().m_Type == ShadowSettings::kSoftShadows && soft;
    const ShadowKeyword map = light.GetType() == Light::kPoint ? kShadowsCube : kShadowsNative;
    pcf ? SelectShadowKeywords({map, kShadowsPCF4}) : SelectShadowKeywords({map});

    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(viewMatrix);
    Matrix4x4f matrices[kMaxShadowCascades];
    RenderTexture* texture = RenderShadowMap(data, shadowed.receiverBounds, light, matrices);
    if (texture == nullptr)
    {
        SelectNoShadowKeywords();
    }
    else if (data.cascadeCount > 1)
    {
        // Chosen after the map is rendered and before the collector passes; the receivers below
        // are drawn with the same set.
        pcf ? SelectShadowKeywords({kShadowsScreen, kShadowsPCF4}) : SelectShadowKeywords({kShadowsScreen});
        texture =
            CollectAndBlurScreenShadows(texture, camera, light, matrices, data, shadowed.entries, soft && pcf, drawer);
        // The map was already released inside the call, so nothing is left to return to the pool.
        if (texture == nullptr)
            SelectNoShadowKeywords();
    }
    // Rendering the map and collecting have changed the target, so the camera's own is set up
    // again before its viewport is read and the receivers are drawn.
    camera.SetupRender(Camera::kRenderFlagSetupTarget);
    if (texture != nullptr)
    {
        // After collecting, this replaces the cascaded map set for the collector passes with the
        // screen-space texture.
        light.SetShadowShaderProperties(texture, matrices, data.splitDistances, data.shadowDistance);
        // The screen-space texture covers the camera's viewport alone, from
        // its lower left corner: a receiver finds its texel at its window
        // position less that corner, wherever the camera's rect puts it.
        static const FastPropertyName screenShadowOrigin("_ScreenShadowOrigin");
        const RectInt viewport = device.GetViewport();
        light.GetProperties().SetVector(screenShadowOrigin, {float(viewport.x), float(viewport.y), 0.0f, 0.0f});
    }
    for (const RenderQueueEntry& entry : shadowed.entries)
        drawer.DrawShadowedEntry(entry, light);
    if (texture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
    device.SetWorldMatrix(viewMatrix);
    SetCurrentSceneSlot(nullptr);
}
} // namespace

void CleanupShadows()
{
    if (Material* material = PPtr<Material>(s_BlurMaterial).Dereference())
        DestroyObject(material);
    s_BlurMaterial = 0;
}

void SelectNoShadowKeywords()
{
    SelectShadowKeywords({kShadowsOff});
}

const ShadowSupport& GetShadowSupport()
{
    static const ShadowSupport support = []
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        ShadowSupport result;
        result.shadows = caps.hasRenderToTexture && (caps.hasFragmentPrograms || caps.hasGLSL);
        // Spot and directional maps need the depth texture format, and directional ones rectangle
        // targets as well; point lights need cube maps instead and do not depend on the depth
        // format.
        const bool spot = result.shadows && caps.supportsRenderTextureFormat[kRTFormatDepth];
        result.lightTypes[Light::kSpot] = spot;
        result.lightTypes[Light::kDirectional] = spot && caps.hasRenderToRectTexture;
        result.lightTypes[Light::kPoint] = result.shadows && caps.hasRenderToCubeMap && caps.hasCubeMaps;
        return result;
    }();
    return support;
}

bool LightShadowsReceiver(const Light& light, int shaderShadowVariants, const Matrix4x4f& viewMatrix,
                          float shadowDistance)
{
    if (light.GetShadows().m_Type == ShadowSettings::kNoShadows || !light.IsKnownType())
        return false;
    const int type = light.GetType();
    // The kind is used as an index into an array of three, which is why IsKnownType is tested
    // first.
    if (!GetShadowSupport().lightTypes[type])
        return false;
    const int required = RequiredVariants(type);
    if ((shaderShadowVariants & required) != required)
        return false;
    if (type == Light::kDirectional)
        return true;
    // View space looks down negative z, so negating gives the depth in front of the camera. At
    // depth 60 with a shadow distance of 40, a range of 15 is refused (45 > 40) and a range of 25
    // accepted (35). A light behind the camera has a negative depth and passes.
    const float distance = -viewMatrix.TransformPoint(light.GetWorldPosition()).z;
    return !(distance - light.GetRange() > shadowDistance);
}

void RenderShadows(Camera& camera, ShadowedLights& lights, const Matrix4x4f& viewMatrix, ShadowReceiverDrawer& drawer)
{
    const RenderQuality quality = GetRenderQuality();
    const bool soft = quality.shadows >= 2;
    // One record serves all lights: the camera's values stay as set here, while the cascade count,
    // splits and resolution shift are written anew for each light.
    ShadowCameraData data;
    data.camera = &camera;
    data.worldToClip = camera.GetWorldToClipMatrix();
    data.clipToWorld = camera.GetClipToWorldMatrix();
    data.cameraPosition = camera.GetPosition();
    data.intermediates = &camera.GetIntermediateRenderers();
    data.nearClip = camera.GetNear();
    data.farClip = camera.GetFar();
    data.shadowDistance = quality.shadowDistance;
    const Rectf viewport = camera.GetScreenViewportRect();
    data.viewportWidth = viewport.width;
    data.viewportHeight = viewport.height;
    data.cullingMask = camera.GetCullingMask();
    data.orthographic = camera.GetOrthographic();
    const int qualityResolution = std::clamp(quality.shadowResolution, 0, 2);

    for (ShadowedLight& shadowed : lights.GetLights())
    {
        const int resolution = ClampShadowResolution(shadowed.light->GetShadows().m_Resolution);
        // A light's -1 means the quality setting decides. Resolution 2 gives shift 0 and
        // resolution 0 gives shift 2.
        data.resolutionShift = 2 - (resolution == -1 ? qualityResolution : resolution);
        // Sorted once here because both the collector passes and the final draw walk the list in
        // this order.
        std::sort(shadowed.entries.begin(), shadowed.entries.end(), CompareRenderQueueEntries);
        BoundsMinMax& bounds = shadowed.receiverBounds;
        // A flat receiver such as a floor would give bounds without thickness; the margin makes
        // them at least 0.02 deep on each axis.
        bounds.min -= Vector3f{0.01f, 0.01f, 0.01f};
        bounds.max += Vector3f{0.01f, 0.01f, 0.01f};
        RenderShadowsForLight(data, camera, shadowed, viewMatrix, soft, quality.shadowCascades, drawer);
    }
    SelectNoShadowKeywords();
}
