#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <string>

namespace d3d9
{
class IUnknown;
}
class ChannelBinding;

// Vertex and pixel programs in Direct3D assembly ("vs_1_1" to "ps_3_0").
// Each created shader gets a number of a process-wide count; the program's
// device handle is that number, 0 when the text did not assemble or the
// device refused it (the program is then not supported).

// The shader of a number, null for one never handed out or released since.
d3d9::IUnknown* LookupD3DShader(uintptr_t number);

// The index of a built-in matrix or vector name in its table, -1 for others:
// matrices "glstate_matrix_mvp" to "glstate_matrix_texture7", vectors the
// four lights' diffuse colours, positions and attenuations, then the ambient.
int FindBuiltinMatrixParam(FastPropertyName name);
int FindBuiltinVectorParam(FastPropertyName name);
inline constexpr int kBuiltinMatrixCount = 13;
inline constexpr int kBuiltinVectorCount = 13;

class D3D9VertexProgram final : public GpuProgram
{
public:
    explicit D3D9VertexProgram(const std::string& text);
    ~D3D9VertexProgram() override;
    // Built-in names bind their registers for the device to fill at each
    // draw; the other values are sent now or queued for their texture.
    void ApplyParameters(const GpuProgramParameters& parameters) override;

private:
    d3d9::IUnknown* m_Shader = nullptr;
};

class D3D9FragmentProgram final : public GpuProgram
{
public:
    explicit D3D9FragmentProgram(const std::string& text);
    ~D3D9FragmentProgram() override;
    // Values are sent now or queued for their texture; texture parameter i
    // binds its texture on unit i.
    void ApplyParameters(const GpuProgramParameters& parameters) override;

private:
    d3d9::IUnknown* m_Shader = nullptr;
};

// The factory of the Direct3D back end's programs.
GpuProgram* CreateGpuProgramD3D9(GpuProgramKind kind, const std::string& text, GpuProgramParameters* parameters,
                                 ChannelBinding* channels);
