#pragma once

#include "Runtime/Camera/ShadowCameraData.h"
#include "Runtime/Math/Vector2.h"

struct GraphicsCaps;
class Light;

// How large a light's shadow map is: from the light's type and size on
// screen, the quality level's resolution, the video memory and what is free
// of it. Everything here is a plain function of its inputs.

// Cards with at least this much video memory get the larger map limits.
inline constexpr float kShadowHighMemoryMB = 480.0f;

// The side of a map for a light of that type (Light::Type) covering
// screenExtent pixels (its larger side) in a viewport of viewportExtent
// (its larger side), before memory is looked at. Unknown types get 128.
int ShadowMapSizeForExtent(int lightType, float screenExtent, float viewportExtent, int resolutionShift,
                           const GraphicsCaps& caps);

// The light's extent on screen in pixels: the viewport for directional
// lights, else the bounds of its volume (spot pyramid, point cube) clipped
// by the near plane and projected, clamped to the viewport.
Vector2f CalculateLightScreenSize(const Light& light, const ShadowCameraData& data);

// ShadowMapSizeForExtent with the light's own screen size.
int CalculateShadowMapSize(const Light& light, const ShadowCameraData& data, const GraphicsCaps& caps);

// Halves width and height until a map of that kind takes less than 30 % of
// freeKB (memory in KB of a map as bytesOfMap tells, divided by 1024).
// False when a side falls to 4 or below first: there is no map then.
bool FitShadowMapToMemory(int& width, int& height, double freeKB, int (*bytesOfMap)(int width, int height));

// 1, 2 or 4: below 1 is 1, 3 is 2, above 4 is 4, so the splits and
// matrices below always have their slots.
int ClampShadowCascadeCount(int count);
// -1 (follow the quality level) to 2.
int ClampShadowResolution(int resolution);

// The view distances and fractions of the range from nearClip to farClip
// where each cascade starts; slot count ends the last one. The slots past
// it grow by 1.1 each, so that they still bound something. count is
// clamped first.
void CalculateCascadeSplits(float nearClip, float farClip, int count, float (&distances)[kShadowSplitSlots],
                            float (&fractions)[kShadowSplitSlots]);
