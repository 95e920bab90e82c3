#pragma once

#include "Runtime/Camera/ShadowCameraData.h"
#include "Runtime/Camera/ShadowedLights.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class Camera;
class Light;
class RenderTexture;
struct RenderQueueEntry;

// The receiving side of shadows: during a run of the forward render loop
// every pixel-lit pass of an opaque receiver whose light casts shadows is
// handed to that light instead of being drawn at once; when the loop
// leaves the opaque queues it renders each such light's shadow map and
// then draws the light's receivers with it. Directional lights with
// cascades first gather their shadows into a screen-sized texture through
// the receivers' shadow-collector passes, blurred for soft shadows. Main
// thread only.

// What the render loop draws for the shadow passes, from its own records.
class ShadowReceiverDrawer
{
public:
    // The entry's pass lit by this light alone, with weight 1; the light's
    // shadow properties are set already.
    virtual void DrawShadowedEntry(const RenderQueueEntry& entry, Light& light) = 0;
    // The entry's object with its shader's shadow-collector pass; nothing
    // when the shader has none.
    virtual void DrawShadowCollector(const RenderQueueEntry& entry) = 0;

protected:
    ~ShadowReceiverDrawer() = default;
};

// What the device can do, worked out at the first call.
struct ShadowSupport
{
    bool shadows = false;
    // By Light::Type: spot, directional, point.
    bool lightTypes[3] = {};
};
const ShadowSupport& GetShadowSupport();

// Whether a pixel light gives a receiver drawn with a shader of those
// shadow variants (ProgramSet flags) a shadow pass: it casts shadows, the
// device and the shader can draw its kind, and (unless directional) its
// range reaches within the shadow distance of the camera.
bool LightShadowsReceiver(const Light& light, int shaderShadowVariants, const Matrix4x4f& viewMatrix,
                          float shadowDistance);

// Renders every light's shadow map and draws its receivers; called at most
// once per run of the loop. Keywords are back to "SHADOWS_OFF" afterwards.
void RenderShadows(Camera& camera, ShadowedLights& lights, const Matrix4x4f& viewMatrix, ShadowReceiverDrawer& drawer);

// "SHADOWS_OFF" on, the other shadow keywords off.
void SelectNoShadowKeywords();

// Destroys the material of the screen-space blur, made on first use.
void CleanupShadows();
