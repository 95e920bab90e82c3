#pragma once

#include "Runtime/Camera/ShadowCameraData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <vector>

class Light;
struct SceneSlot;

// Bits of ShadowCaster::flags.
enum ShadowCasterFlags : int32_t
{
    // Outside the cascade or cube face being drawn.
    kShadowCasterOutside = 1,
    // The shadow pass holds the node's slot and releases it at the end.
    kShadowCasterHeld = 2,
};

// One renderer drawn into a shadow map. Only its slot is kept: a script
// told that the renderer became visible may destroy it (the slot then
// loses its node) or its materials (which are looked up again to draw).
struct ShadowCaster
{
    SceneSlot* slot;
    // Where the indices of the materials whose shader has a shadow-caster
    // pass start in the list's materials, and how many there are.
    uint32_t firstMaterial;
    uint32_t materialCount;
    int32_t flags;
};

// The casters of one shadow map and, one caster's after another, their
// material indices: two arrays the shadow pass keeps from frame to frame, so
// that once they have grown, listing the casters allocates nothing.
struct ShadowCasterList
{
    std::vector<ShadowCaster>& casters;
    std::vector<int32_t>& materials;
};

// Every renderer of the camera's and the light's layers that can throw a
// shadow into the light's volume: the scene's nodes (whose slots the pass
// holds, so a renderer no camera sees hears "OnBecameVisible" now and
// "OnBecameInvisible" when ReleaseShadowCasters lets it go), the scene's
// one-frame renderers and the camera's. Renderers with cast shadows off or
// without a caster pass in any material are left out. Spot and point
// casters grow casterBounds; directional ones only when they are inside the
// camera's frustum.
void CollectShadowCasters(const Light& light, BoundsMinMax& casterBounds, ShadowCasterList& outCasters,
                          const ShadowCameraData& data);

// Lets go of the slots CollectShadowCasters held and empties the list.
void ReleaseShadowCasters(ShadowCasterList& casters);

// Draws every caster not marked outside with its materials' caster passes,
// under the projection and view the device holds (viewMatrix is that view):
// replacing, writing depth, pushed away from the light by its bias.
void RenderShadowCasters(const Vector3f& lightDirection, const Light& light, const ShadowCasterList& casters,
                         const ShadowCameraData& data, const Matrix4x4f& viewMatrix);

// Marks the casters whose world bounds lie wholly outside one of the four
// side planes of the view-projection cullingMatrix, and clears the mark on
// the others.
void MarkShadowCastersOutside(std::vector<ShadowCaster>& casters, const Matrix4x4f& cullingMatrix);

// The depth bias of a caster of that world extent: its length times the
// object-size bias plus the constant bias, kept within 0 to 10.
float CalculateShadowCasterBias(const Vector3f& worldExtent, float objectSizeBias, float constantBias);
