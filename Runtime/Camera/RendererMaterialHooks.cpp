/*
 * Holds a hooks pointer, null at first and never deleted here, and a flag that keeps its last set
 * value.
 */
#include "Runtime/Camera/RendererMaterialHooks.h"

namespace
{
RendererMaterialHooks* s_Hooks = nullptr;
bool s_ImageFilterCopy = false;
} // namespace

void SetRendererMaterialHooks(RendererMaterialHooks* hooks)
{
    s_Hooks = hooks;
}

RendererMaterialHooks* GetRendererMaterialHooks()
{
    return s_Hooks;
}

void SetImageFilterCopyFlag(bool copy)
{
    s_ImageFilterCopy = copy;
}

bool GetImageFilterCopyFlag()
{
    return s_ImageFilterCopy;
}
