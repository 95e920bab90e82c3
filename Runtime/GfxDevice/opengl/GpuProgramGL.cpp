#include "Runtime/GfxDevice/opengl/GpuProgramGL.h"

GpuProgram* CreateGpuProgramGL(GpuProgramKind, const std::string&, GpuProgramParameters*, ChannelBinding*)
{
    return nullptr;
}
