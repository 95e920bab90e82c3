#pragma once

#include "Runtime/Camera/Scene.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class Camera;

// Cascades split the shadow distance into at most this many slices; the
// split distances keep one slot more than that.
inline constexpr int kMaxShadowCascades = 4;
inline constexpr int kShadowSplitSlots = kMaxShadowCascades + 1;

// What the shadow passes of one render loop run read of the camera, taken
// once when the loop reaches its shadows.
struct ShadowCameraData
{
    Camera* camera = nullptr;
    Matrix4x4f clipToWorld = kIdentityMatrix4x4f;
    Matrix4x4f worldToClip = kIdentityMatrix4x4f;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    // Local +z of the camera in world space.
    Vector3f cameraForward{0.0f, 0.0f, 1.0f};
    // The camera's one-frame renderers; null when there is no camera.
    IntermediateRendererList* intermediates = nullptr;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 0.0f;
    // Of the light being drawn: 1 unless a directional light in a
    // perspective camera.
    int32_t cascadeCount = 1;
    // Split i is the view distance where cascade i starts; the slots past
    // the cascades keep growing so that every slot bounds something.
    float splitDistances[kShadowSplitSlots] = {};
    float splitFractions[kShadowSplitSlots] = {};
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    // 0 full-size maps, 1 half, 2 a quarter.
    int32_t resolutionShift = 0;
    uint32_t cullingMask = ~0u;
    bool orthographic = false;
};
