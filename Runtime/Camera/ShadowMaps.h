#pragma once

#include "Runtime/Camera/ShadowCameraData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <functional>

class Light;
class RenderTexture;

// A light's shadow map: the casters of its volume drawn from the light into
// a temporary render texture of the pool, with the matrices that take world
// points into the map. Spot and directional maps hold depth; a point
// light's is a cube map of distances. Main thread only.

// The map, or null when there is not enough video memory, no caster, or the
// texture cannot be made. The caller gives the texture back to the pool.
// outMatrices receives one world-to-map matrix per cascade (spot and point
// lights fill the first).
RenderTexture* RenderShadowMap(const ShadowCameraData& data, const BoundsMinMax& receiverBounds, const Light& light,
                               Matrix4x4f (&outMatrices)[kMaxShadowCascades]);

// The light's view and projection for one map, face or cascade, and their
// product, which also culls the casters.
struct ShadowProjection
{
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f culling;
};
ShadowProjection CalculateSpotShadowMatrix(const Light& light);
// Face 0..5 of a point light's cube (+x, -x, +y, -y, +z, -z).
ShadowProjection CalculatePointShadowFace(const Light& light, int face);
// Cascade k of a directional light fitted to the casters and receivers in a
// tile of tileWidth x tileHeight texels; false when the cascade holds
// nothing to shadow (its matrices are then identity).
bool CalculateDirectionalShadowMatrix(const Light& light, const ShadowCameraData& data, int cascade, int tileWidth,
                                      int tileHeight, const BoundsMinMax& casterBounds,
                                      const BoundsMinMax& receiverBounds, ShadowProjection& outProjection);

// Free video memory in KB as the device counts it: the configured video
// memory less the screen's buffers and the render textures.
double GetFreeVideoMemoryKB();

// The texture-space matrix: clip space -1..1 to 0..1 on every axis.
Matrix4x4f GetClipToTextureMatrix();
