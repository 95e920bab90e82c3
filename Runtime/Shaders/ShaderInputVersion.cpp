/*
 * Keeps the shader input count; a noted change also counts as a render state change.
 */
#include "Runtime/Shaders/ShaderInputVersion.h"

#include "Runtime/GfxDevice/RenderStateChangeCount.h"

namespace
{
uint64_t s_Version = 0;
} // namespace

uint64_t GetShaderInputVersion()
{
    return s_Version;
}

void NoteShaderInputChange()
{
    ++s_Version;
    NoteRenderStateChange();
}
