#pragma once

#include "Runtime/GfxDevice/GpuProgram.h"

#include <string>
#include <string_view>

// The OpenGL program kinds: ARB vertex and fragment programs and text
// fragment shaders (assembly texts loaded through the ARB program
// interface), and GLSL programs. Answers null for kinds of other back ends.
GpuProgram* CreateGpuProgramGL(GpuProgramKind kind, const std::string& text, GpuProgramParameters* parameters,
                               ChannelBinding* channels);

// An assembly program; its device handle is the program name.
class ArbProgram final : public GpuProgram
{
public:
    // Compiles text (with its marker) for kind; a failed compile sets the
    // error flag and logs the driver's message.
    ArbProgram(std::string_view text, GpuProgramKind kind);
    ~ArbProgram() override;

    void ApplyParameters(const GpuProgramParameters& parameters) override;

private:
    bool Compile(std::string_view text);
};

// One GLSL text compiled as a vertex shader (with VERTEX defined) and as a
// fragment shader (with FRAGMENT defined), linked into a program object,
// which is the device handle. Linking reports the program's attributes to
// the channel binding and its uniforms to the parameters.
class GLSLProgram final : public GpuProgram
{
public:
    // text follows the "!!GLSL" marker. parameters and channels are
    // borrowed for the call; either may be null.
    GLSLProgram(std::string_view text, GpuProgramParameters* parameters, ChannelBinding* channels);
    ~GLSLProgram() override;

    void ApplyParameters(const GpuProgramParameters& parameters) override;

private:
    bool Compile(std::string_view text, GpuProgramParameters& parameters, ChannelBinding& channels);
    // 0 when the stage's shader could not be made.
    unsigned CompileShader(unsigned type, const std::string& source);
    bool ReadAttributes(ChannelBinding& channels);
    bool ReadUniforms(GpuProgramParameters& parameters);

    unsigned m_VertexShader = 0;
    unsigned m_FragmentShader = 0;
};

// The GLSL source of one stage: the define line goes right after a leading
// "#version" line (which must stay first), else before the text. Answers
// the 1-based line the define took.
std::string MakeGLSLStageSource(std::string_view text, std::string_view defineLine, int& outInsertedLine);

// Reports every error line of a GLSL info log as a shader-text error
// "GLSL: <message> at line <n>", with n counted in the program text (lines
// the engine inserted at insertedLine are taken out). Understands both the
// "ERROR: 0:<line>: <message>" and the "0:<line>(<column>): error: <message>"
// forms. True when the log held an error.
bool ReportGLSLLog(std::string_view log, int insertedLine);
