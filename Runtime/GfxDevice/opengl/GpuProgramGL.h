#pragma once

#include "Runtime/GfxDevice/GpuProgram.h"

// The OpenGL program kinds (ARB vertex and fragment programs, text fragment
// shaders, GLSL). Until the OpenGL program back end exists it makes no
// program and answers null for every kind.
GpuProgram* CreateGpuProgramGL(GpuProgramKind kind, const std::string& text, GpuProgramParameters* parameters,
                               ChannelBinding* channels);
