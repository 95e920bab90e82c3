/*
 * Keeps the one hook table, its members null until a whole table replaces it.
 */
#include "Runtime/Shaders/ShaderAssetHooks.h"

namespace
{
ShaderAssetHooks s_Hooks;
} // namespace

void SetShaderAssetHooks(const ShaderAssetHooks& hooks)
{
    s_Hooks = hooks;
}

const ShaderAssetHooks& GetShaderAssetHooks()
{
    return s_Hooks;
}
