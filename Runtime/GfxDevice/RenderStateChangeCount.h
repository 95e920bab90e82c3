#pragma once

#include <cstdint>

// One count over everything a render loop sets up for an object and would
// otherwise ask about again before each draw: it grows whenever the device's
// pass or light state may have changed (GfxDevice::GetPassStateVersion,
// GetLightStateVersion), whenever a value a shader pass reads may have
// changed (GetShaderInputVersion), whenever the pass, sheet, shader,
// sub-shader or material last set up changes, when work is left for after a
// pass's draw, and when the device is made or destroyed. A loop that checked
// its state and later finds the same number knows every part of that state
// still holds, with one load and one compare. Main thread only.
namespace RenderStateChangeCountGlobal
{
extern uint64_t g_Count;
} // namespace RenderStateChangeCountGlobal

inline uint64_t GetRenderStateChangeCount()
{
    return RenderStateChangeCountGlobal::g_Count;
}

inline void NoteRenderStateChange()
{
    ++RenderStateChangeCountGlobal::g_Count;
}
