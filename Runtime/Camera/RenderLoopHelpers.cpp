/*
 * Prepares device and shader state for drawing an object, and answers the questions that decide
 * its draw: sort key, what a pass does under the object's lights, and which shader replaces its
 * own. The helpers keep little themselves; what they set stays in the device, the global property
 * sheet or the applied property block until something sets it again. So a caller sets the object
 * matrix and pass state before drawing, and restores the matrix itself.
 */
#include "Runtime/Camera/RenderLoopHelpers.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
void SetupNormalsAndWinding(GfxDevice& device, int typeFlags)
{
    // The uniform flag is tested first and wins if both are set; without either flag the mode is
    // set back to none, so a scaled object drawn earlier leaves nothing behind.
    NormalizationMode mode = kNormalizationNone;
    if ((typeFlags & kUniformScaleMatrix) != 0)
        mode = kNormalizationRescale;
    else if ((typeFlags & kNonUniformScaleMatrix) != 0)
        mode = kNormalizationNormalize;
    device.SetNormalizationMode(mode);
    device.SetOddNegativeScale((typeFlags & kNegativeScaleMatrix) != 0);
}
} // namespace

void SetupObjectMatrix(GfxDevice& device, const Matrix4x4f& matrix, int typeFlags)
{
    // Builds on the world matrix already in the device, so a caller drawing several objects must
    // push and pop around each, or their matrices pile up.
    device.MultWorldMatrix(matrix);
    SetupNormalsAndWinding(device, typeFlags);
}

void SetupObjectMatrix(GfxDevice& device, const Matrix4x4f& viewMatrix, const Matrix4x4f& matrix, int typeFlags)
{
    // The object's matrix applies first and the view second, so the order of the factors matters.
    device.SetWorldMatrix(MultiplyMatrices4x4(viewMatrix, matrix));
    SetupNormalsAndWinding(device, typeFlags);
}

void SetupObjectMatrixNow(Transform& transform)
{
    // Checked before GetGfxDevice is called; without a device the call does nothing.
    if (!IsGfxDevice())
        return;
    Matrix4x4f matrix;
    const int typeFlags = transform.GetLocalToWorldMatrixAndType(matrix);
    SetupObjectMatrix(GetGfxDevice(), matrix, typeFlags);
}

CustomPropertiesScope::CustomPropertiesScope(BaseRenderer& renderer, int materialIndex)
{
    renderer.ApplyCustomProperties(materialIndex);
    // Read straight after applying, because the query names no renderer and reports whatever block
    // is applied at that moment.
    m_Applies = HasAppliedPropertyBlock();
}

CustomPropertiesScope::~CustomPropertiesScope()
{
    // Runs even when m_Applies is false.
    RevertAppliedPropertyBlock();
}

SortDepth CalculateSortDepth(Camera& camera, const SceneNode& node)
{
    return CalculateSortDepth(GetSortDepthView(camera), node);
}

SortDepthView GetSortDepthView(Camera& camera)
{
    return {camera.GetWorldToCameraMatrix(), camera.GetPosition(), camera.GetOrthographic()};
}

SortDepth CalculateSortDepth(const SortDepthView& view, const SceneNode& node)
{
    const Vector3f centre = node.worldAABB.m_Center;
    const float depth = view.worldToCamera.TransformPoint(centre).z;
    if (view.orthographic)
        return {depth, depth};
    // A centre 5 units away gives key -25 and one 10 units away -100, in whatever direction they
    // lie, so turning the camera does not reorder objects. The squared length keeps the order
    // without a square root.
    return {-SqrMagnitude(view.position - centre), depth};
}

PassKind GetPassKind(bool vertexLit, int pixelLightCount, int lightMode)
{
    // With vertex lights and two pixel lights, mode 4 draws once per pixel light, while modes 2
    // and 3 skip because each demands that the other kind of light is absent.
    const bool pixelLit = pixelLightCount > 0;
    switch (lightMode)
    {
    case 0: // "VERTEX"
        return vertexLit ? kPassOnce : kPassSkip;
    case 1: // "VERTEXORNONE"
        return pixelLit ? kPassSkip : kPassOnce;
    case 2: // "VERTEXONLY"
        return vertexLit && !pixelLit ? kPassOnce : kPassSkip;
    case 3: // "PIXELONLY"
        return !vertexLit && pixelLit ? kPassPerPixelLight : kPassSkip;
    case 4: // "PIXEL"
        return pixelLit ? kPassPerPixelLight : kPassSkip;
    case 5: // "VERTEXORPIXEL"
        return pixelLit || vertexLit ? kPassOnce : kPassSkip;
    case 6: // "VERTEXANDPIXEL"
        return pixelLit && vertexLit ? kPassOnce : kPassSkip;
    case 7: // "PIXELORNONE"
        return vertexLit ? kPassSkip : kPassOnceUnlit;
    case 8: // "NONE"
        return vertexLit || pixelLit ? kPassSkip : kPassOnceUnlit;
    case 9: // "ALWAYS"
        return kPassOnce;
    default: // the shadow passes and anything unknown
        return kPassSkip;
    }
}

void SetupFirstPassState(bool firstPass, const ColorRGBA& materialColor)
{
    // Needs an existing device. Both branches set blending, depth write and bias, so neither
    // inherits what the other left.
    GfxDevice& device = GetGfxDevice();
    PropertySheet* globals = GetGlobalPropertySheet(0);
    static const FastPropertyName firstPassName("_FirstPass");
    if (firstPass)
    {
        device.SetEngineBlendFactors(kBlendOne, kBlendZero);
        device.SetEngineDepthWrite(true);
        device.SetEngineDepthBiasOffsets(0.0f, 0.0f);
        // Without a global sheet the device state above still holds; only the shader values are
        // left as they were.
        if (globals == nullptr)
            return;
        const RenderSettings* settings = GetRenderSettings();
        const ColorRGBA ambient = settings != nullptr ? settings->GetAmbientLight() : ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f};
        const ColorRGBA fog = settings != nullptr ? settings->GetFogColor() : ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f};
        const ColorRGBA& t = materialColor;
        globals->GetCachedLightVector(kLightVectorMultiAmbient) = {ambient.r, ambient.g, ambient.b, ambient.a};
        // Component by component: ambient red 0.5 with material red 0.4 gives 0.2.
        globals->GetCachedLightVector(kLightVectorModelAmbient) = {ambient.r * t.r, ambient.g * t.g, ambient.b * t.b,
                                                                   ambient.a * t.a};
        globals->GetCachedLightVector(kLightVectorAddFog) = {fog.r, fog.g, fog.b, fog.a};
        globals->GetCachedLightVector(kLightVectorMultiplyFog) = {fog.r, fog.g, fog.b, fog.a};
        globals->SetFloat(firstPassName, 1.0f);
        return;
    }
    // One and one sum the pass with the picture, so ambient or fog colour sent again here would be
    // counted twice; hence the zeros below.
    device.SetEngineBlendFactors(kBlendOne, kBlendOne);
    device.SetEngineDepthWrite(false);
    const GraphicsCaps& caps = GetGraphicsCaps();
    device.SetEngineDepthBiasOffsets(caps.depthBiasFactorOffset, caps.depthBiasUnitsOffset);
    if (globals == nullptr)
        return;
    const Vector4f zero{0.0f, 0.0f, 0.0f, 0.0f};
    globals->GetCachedLightVector(kLightVectorPPLAmbient) = zero;
    globals->GetCachedLightVector(kLightVectorMultiAmbient) = zero;
    globals->GetCachedLightVector(kLightVectorMultiModelAmbient) = zero;
    globals->GetCachedLightVector(kLightVectorAddFog) = zero;
    // One, not zero: multiplying by it changes nothing.
    globals->GetCachedLightVector(kLightVectorMultiplyFog) = {1.0f, 1.0f, 1.0f, 1.0f};
    globals->SetFloat(firstPassName, 0.0f);
}

ResolvedShader ResolveReplacementShader(Shader& shader, Shader* replacement, const std::string& replacementTag)
{
    if (replacement == nullptr)
    {
        const IntShader* parsed = shader.GetParsedShader();
        // An unparsed shader still comes back, with index 0, so callers must check the parsed
        // shader before using the index.
        return {&shader, parsed != nullptr ? parsed->GetActiveSubShaderIndex() : 0};
    }
    // No tag means no matching: every object takes the replacement's first sub-shader.
    if (replacementTag.empty())
        return {replacement, 0};
    // The object's own value picks the sub-shader: if its tag reads "Opaque", the replacement must
    // have a sub-shader whose same tag is "Opaque", or the object is not drawn.
    const std::string value = shader.GetTag(replacementTag, false, std::string());
    if (value.empty())
        return {nullptr, 0};
    const int subShader = replacement->FindSubShaderWithTag(replacementTag, value);
    if (subShader < 0)
        return {nullptr, 0};
    return {replacement, subShader};
}

Material* GetOrMakeEngineMaterial(InstanceID& cached, const char* shaderText, uint32_t hideFlags)
{
    // Looked up by id on each call, so a destroyed material is noticed instead of being reached
    // through a stale pointer.
    auto* material = ObjectCast<Material>(FindObjectByInstanceID(cached));
    if (material == nullptr)
    {
        material = Material::CreateMaterialFromShaderText(shaderText, hideFlags);
        // The caller must keep this id between calls, or each call makes another material; a
        // failure stores 0.
        cached = material != nullptr ? material->GetInstanceID() : 0;
    }
    return material;
}
