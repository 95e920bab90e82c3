/*
 * Gathers the renderers that throw a shadow for one light, marks those outside a given shadow
 * volume, and draws the rest with their caster passes. CollectShadowCasters walks the scene with
 * CollectNode, which takes a hold on each scene slot it keeps. MarkShadowCastersOutside and
 * RenderShadowCasters then work on that list, and ReleaseShadowCasters must follow to give the
 * holds back. Casters refer to their materials as ranges in one shared index list, so both lists
 * are filled and cleared together.
 */
#include "Runtime/Camera/ShadowCasters.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/PropertySheetScopes.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <span>

namespace
{
// Carries one collection's inputs and outputs through the walk's untyped user pointer. The camera
// planes are filled for directional lights only and the cone for spot lights only.
struct CollectContext
{
    const Light* light;
    BoundsMinMax* bounds;
    ShadowCasterList* casters;
    uint32_t mask;
    FrustumPlanes cameraPlanes;
    // The spot light's cone in its own space.
    Matrix4x4f spotCone;
    Vector3f lightPosition;
};

BoundsMinMax ToMinMax(const AABB& box)
{
    return {box.GetMin(), box.GetMax()};
}

// Sums the squared distance from the centre to the box, axis by axis; an axis on which the centre
// lies within the box adds nothing. Gaps of 3, 4 and 0 give 25, so a radius of 5 just touches.
bool SphereTouchesBox(const Vector3f& centre, float radius, const AABB& box)
{
    float squared = 0.0f;
    const float p[3] = {centre.x, centre.y, centre.z};
    const float c[3] = {box.m_Center.x, box.m_Center.y, box.m_Center.z};
    const float e[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const float outside = std::max(std::fabs(p[axis] - c[axis]) - e[axis], 0.0f);
        squared += outside * outside;
    }
    return squared <= radius * radius;
}

// Adds the renderer when it casts and has a caster pass; answers whether it
// was added.
// The material at the index when its shader has a shadow-caster pass.
Material* FindCasterMaterial(const BaseRenderer& renderer, int index)
{
    Material* material = PPtr<Material>(renderer.GetMaterial(index)).Dereference();
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    return shader != nullptr && shader->GetShadowCasterPass() != nullptr ? material : nullptr;
}

// Appends the indices of the usable materials to the shared list and records them as a range: with
// 3 entries present and materials 0 and 2 usable, the range starts at 3 and holds 2. A false
// answer leaves both lists as they were, and the caller still has its hold to drop.
bool AddShadowCaster(SceneNode& node, SceneSlot& slot, BoundsMinMax& bounds, ShadowCasterList& casters, bool grow,
                     bool held)
{
    const BaseRenderer& renderer = *node.renderer;
    if (!renderer.GetCastShadows())
        return false;
    const size_t firstMaterial = casters.materials.size();
    const int count = renderer.GetMaterialCount();
    for (int i = 0; i < count; ++i)
    {
        if (FindCasterMaterial(renderer, i) != nullptr)
            casters.materials.push_back(i);
    }
    const size_t materialCount = casters.materials.size() - firstMaterial;
    if (materialCount == 0)
        return false;
    if (grow)
        bounds = BoundsMinMax::Merge(bounds, ToMinMax(node.worldAABB));
    casters.casters.push_back({&slot, static_cast<uint32_t>(firstMaterial), static_cast<uint32_t>(materialCount),
                               held ? kShadowCasterHeld : 0});
    return true;
}

// Scene nodes get a current slot and a hold before any test, because the spot test reads the slot.
// One-frame renderers bring their own slot, which is neither refreshed nor held here.
void CollectNode(void* userData, SceneNode& node, bool intermediate)
{
    auto& context = *static_cast<CollectContext*>(userData);
    if (node.renderer == nullptr)
        return;
    SceneSlot* slot = node.slot;
    bool held = false;
    if (!intermediate)
    {
        if (slot != nullptr)
            RefreshSceneSlot(*slot);
        else
            slot = CreateSceneSlot(node);
        if (slot == nullptr)
            return;
        // A new slot starts at 0 holds, so this makes the collector its first holder.
        ++slot->holdCount;
        held = true;
    }
    if (slot == nullptr)
        return;

    bool added = false;
    // Told that it became visible, a script may have removed the renderer.
    if (node.renderer != nullptr && (node.renderer->GetLayerMask() & context.mask) != 0)
    {
        const Light& light = *context.light;
        switch (light.GetType())
        {
        case Light::kPoint:
            if (SphereTouchesBox(context.lightPosition, light.GetRange(), node.worldAABB))
                added = AddShadowCaster(node, *slot, *context.bounds, *context.casters, true, held);
            break;
        case Light::kSpot:
        {
            // Multiplying by the slot's matrix puts the planes in the object's unscaled space,
            // where the slot's bounds lie, so the box is tested along its own axes rather than by
            // its looser world box.
            const FrustumPlanes planes =
                ExtractProjectionPlanes(MultiplyMatrices4x4(context.spotCone, slot->worldMatrix));
            if (!IsAABBOutsidePlanes(slot->bounds, planes.data(), kFrustumPlaneCount))
                added = AddShadowCaster(node, *slot, *context.bounds, *context.casters, true, held);
            break;
        }
        case Light::kDirectional:
        {
            // A caster out of the camera's view can still throw a shadow into it, so it is added
            // either way; it just does not enlarge the caster bounds.
            const bool inView = !IsAABBOutsidePlanes(node.worldAABB, context.cameraPlanes.data(), kFrustumPlaneCount);
            added = AddShadowCaster(node, *slot, *context.bounds, *context.casters, inView, held);
            break;
        }
        default:
            break;
        }
    }
    // Gives back the hold of a renderer that was not kept; if nobody else holds the slot, this
    // also tells the renderer it became invisible.
    if (!added && held)
        ReleaseSceneSlot(*slot);
}
} // namespace

void CollectShadowCasters(const Light& light, BoundsMinMax& casterBounds, ShadowCasterList& outCasters,
                          const ShadowCameraData& data)
{
    Scene* scene = GetScene();
    if (scene == nullptr)
        return;
    // A renderer must be on a layer that both the camera and the light accept. The caller's bounds
    // are merged into, not reset, so they need a starting value.
    CollectContext context{&light, &casterBounds, &outCasters, data.cullingMask & light.GetCullingMask(), {}, {}, {}};
    context.lightPosition = light.GetWorldPosition();
    if (light.GetType() == Light::kDirectional)
        context.cameraPlanes = ExtractProjectionPlanes(data.worldToClip);
    if (light.GetType() == Light::kSpot)
    {
        Matrix4x4f cone;
        cone.SetPerspective(light.GetSpotAngle(), 1.0f, 0.0001f, light.GetRange());
        // Negates z between light space and the projection: a point at z 5 in the light's space
        // reaches the projection at z -5.
        Matrix4x4f flip;
        flip.SetScale({1.0f, 1.0f, -1.0f});
        context.spotCone = MultiplyMatrices4x4(MultiplyMatrices4x4(cone, flip), light.GetWorldToLightMatrix());
    }
    scene->ForEachRenderer(&CollectNode, &context, data.intermediates);
}

void ReleaseShadowCasters(ShadowCasterList& casters)
{
    for (ShadowCaster& caster : casters.casters)
    {
        // One release for each hold taken in CollectNode; slots of one-frame renderers carry no
        // flag and are left alone.
        if ((caster.flags & kShadowCasterHeld) != 0)
            ReleaseSceneSlot(*caster.slot);
    }
    casters.casters.clear();
    casters.materials.clear();
}

// Grows with the caster's size and is kept within 0 to 10. An extent of length 5 with a size bias
// of 0.01 and a constant of 0.05 gives 0.1; a negative sum gives 0.
float CalculateShadowCasterBias(const Vector3f& worldExtent, float objectSizeBias, float constantBias)
{
    const float bias = Magnitude(worldExtent) * objectSizeBias + constantBias;
    // A bias that is not a number draws the caster where it stands.
    if (!(bias > 0.0f))
        return 0.0f;
    return std::min(bias, 10.0f);
}

void MarkShadowCastersOutside(std::vector<ShadowCaster>& casters, const Matrix4x4f& cullingMatrix)
{
    const FrustumPlanes planes = ExtractProjectionPlanes(cullingMatrix);
    for (ShadowCaster& caster : casters)
    {
        // The side planes come first: near and far are left alone, casters
        // behind the light still throw their shadow forward.
        const SceneNode* node = caster.slot->node;
        // The flag is set or cleared on every call, so the same list can be marked again for
        // another matrix. A caster whose node has left the scene counts as outside.
        if (node == nullptr || IsAABBOutsidePlanes(node->worldAABB, planes.data(), 4))
            caster.flags |= kShadowCasterOutside;
        else
            caster.flags &= ~kShadowCasterOutside;
    }
}

// Expects the outside flags to match the volume being drawn, since it skips by them alone.
// Per-object shader values go into the global sheet before that object's passes are set. Without a
// global sheet the casters are still drawn, but those values are not written.
void RenderShadowCasters(const Vector3f& lightDirection, const Light& light, const ShadowCasterList& casters,
                         const ShadowCameraData& data, const Matrix4x4f& viewMatrix)
{
    GfxDevice& device = GetGfxDevice();
    device.SetEngineBlendFactors(kBlendOne, kBlendZero);
    device.SetEngineDepthWrite(true);
    device.SetEngineDepthBiasOffsets(0.0f, 0.0f);
    PropertySheet* globals = GetGlobalPropertySheet(0);
    static const FastPropertyName directionBiasName("_LightDirectionBias");
    const ShadowSettings& shadows = light.GetShadows();
    for (const ShadowCaster& caster : casters.casters)
    {
        // The hold keeps the slot readable after its node has gone, so the node is checked again
        // before the renderer is used.
        const SceneSlot& slot = *caster.slot;
        if ((caster.flags & kShadowCasterOutside) != 0 || slot.node == nullptr || slot.node->renderer == nullptr)
            continue;
        BaseRenderer& renderer = *slot.node->renderer;
        if (globals != nullptr)
        {
            const WorldMatrixAndInverse matrices = renderer.GetWorldMatrixAndInverse();
            globals->SetMatrixRows(kLightMatrixObject2World, matrices.matrix);
            globals->SetMatrixRows(kLightMatrixWorld2Object, matrices.inverse);
            const Vector3f camera = matrices.inverse.TransformPoint(data.cameraPosition);
            globals->GetCachedLightVector(kLightVectorObjectSpaceCameraPos) = {camera.x, camera.y, camera.z, 1.0f};
            // The slot's matrix is a rotation and a position: its transpose
            // takes world directions into the object's space.
            const Matrix4x4f& m = slot.worldMatrix;
            const Vector3f local{
                m.Get(0, 0) * lightDirection.x + m.Get(1, 0) * lightDirection.y + m.Get(2, 0) * lightDirection.z,
                m.Get(0, 1) * lightDirection.x + m.Get(1, 1) * lightDirection.y + m.Get(2, 1) * lightDirection.z,
                m.Get(0, 2) * lightDirection.x + m.Get(1, 2) * lightDirection.y + m.Get(2, 2) * lightDirection.z};
            // The bias travels as the fourth component beside the object-space light direction; it
            // is measured from the world bounds, so a larger object gets a larger one.
            const float bias = CalculateShadowCasterBias(slot.node->worldAABB.m_Extent, shadows.m_ObjectSizeBias,
                                                         shadows.m_ConstantBias);
            globals->SetVector(directionBiasName, {local.x, local.y, local.z, bias});
        }
        device.PushWorldMatrix();
        SetupObjectMatrix(device, viewMatrix, slot.worldMatrix, slot.scaleFlag);
        for (const int32_t index :
             std::span<const int32_t>(casters.materials).subspan(caster.firstMaterial, caster.materialCount))
        {
            // Looked up again because the list stores only indices; a material that no longer
            // resolves or has lost its caster pass is skipped.
            Material* material = FindCasterMaterial(renderer, index);
            if (material == nullptr)
                continue;
            // Lives for one material index, so its effect ends before the next index is set up.
            const CustomPropertiesScope customProperties(renderer, index);
            if (material->GetShader()->SetShadowCasterPass(&material->GetProperties()))
                renderer.Render(index);
        }
        device.PopWorldMatrix();
    }
}
