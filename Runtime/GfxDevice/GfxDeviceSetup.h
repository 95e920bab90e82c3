#pragma once

class GfxDevice;

// The back ends that InitializeGfxDevice may create; each answers null when
// its device cannot be made.
struct GfxDeviceCreators
{
    GfxDevice* (*createD3D9)();
    GfxDevice* (*createOpenGL)();
};

// Set by the player for "-force-opengl" before InitializeGfxDevice.
void SetForceOpenGL(bool force);
bool IsOpenGLForced();

// Creates the one global device: Direct3D 9 unless OpenGL is forced, OpenGL
// when Direct3D 9 cannot be created (on this platform only the in-memory
// runtime of KORVA_D3D9=memory can make it). False
// when no back end could be created. Main thread, once at start-up.
bool InitializeGfxDevice();
// The same choice with the given back ends; tests use it to make either fail.
bool InitializeGfxDeviceWith(const GfxDeviceCreators& creators);

bool IsGfxDevice();
// The global device; only valid while IsGfxDevice.
GfxDevice& GetGfxDevice();
// Deletes the device and clears the global; nothing when there is none.
void DestroyGfxDevice();
// Forgets every render state the device cached; nothing without a device.
void InvalidateGraphicsDeviceState();
