/*
 * Holds the hook table in one file-local copy; installing replaces it whole, so hooks left null
 * are cleared.
 */
#include "Runtime/Camera/LightingHooks.h"

namespace
{
LightingHooks s_Hooks;
} // namespace

void SetLightingHooks(const LightingHooks& hooks)
{
    s_Hooks = hooks;
}

const LightingHooks& GetLightingHooks()
{
    return s_Hooks;
}

RenderQuality GetRenderQuality()
{
    return s_Hooks.getRenderQuality != nullptr ? s_Hooks.getRenderQuality() : RenderQuality{};
}
