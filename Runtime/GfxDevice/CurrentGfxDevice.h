#pragma once

class GfxDevice;

// The one global device that GfxDeviceSetup.h creates and destroys, read
// inline: bindings that run once per vertex pay one load for it instead of
// the calls of IsGfxDevice and GetGfxDevice around every vertex.
namespace GfxDeviceGlobal
{
// Set by InitializeGfxDevice, cleared by DestroyGfxDevice; main thread.
extern GfxDevice* g_Current;
} // namespace GfxDeviceGlobal

// The global device, or null while there is none.
inline GfxDevice* FindGfxDevice()
{
    return GfxDeviceGlobal::g_Current;
}
