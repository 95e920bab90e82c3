#pragma once

#include <cstdint>
#include <string_view>

class Shader;
class Texture;

// The current quality level's values that lighting, the render loop and
// skinning read.
struct RenderQuality
{
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    float shadowDistance = 0.0f;
    bool softVegetation = false;
    // Bones per vertex of skinned meshes that do not choose: 1, 2 or 4.
    int32_t blendWeights = 1;
    // 0 to 2 (quarter, half, full maps); lights may ask for their own.
    int32_t shadowResolution = 0;
    // As stored: the shadow code keeps it to 1, 2 or 4 when it uses it.
    int32_t shadowCascades = 1;
};

// What lighting needs from the parts of the player built on top of it: the
// quality settings and the built-in resources. The player installs them at
// start-up; tests install their own. Main thread only.
struct LightingHooks
{
    // Without it every value is the neutral one above.
    RenderQuality (*getRenderQuality)() = nullptr;
    // A texture of the built-in resources by name; null when missing.
    Texture* (*getBuiltinTexture)(std::string_view name) = nullptr;
    // A shader of the built-in resources by name; null when missing.
    Shader* (*getBuiltinShader)(std::string_view name) = nullptr;
};

void SetLightingHooks(const LightingHooks& hooks);
const LightingHooks& GetLightingHooks();
RenderQuality GetRenderQuality();
