#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/opengl/GpuProgramGL.h"

// The Windows-target test build draws through Direct3D only: the device
// choice finds no OpenGL back end to fall back to, and no OpenGL program is
// ever made.
GfxDevice* CreateGfxDeviceGL()
{
    return nullptr;
}

GpuProgram* CreateGpuProgramGL(GpuProgramKind, const std::string&, GpuProgramParameters*, ChannelBinding*)
{
    return nullptr;
}
