// Binding GPU programs on the OpenGL device. Each stage caches the kind and
// the device handle of its program, so rebinding the same program is free;
// a GLSL program serving both stages is made current once.
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"

namespace
{
// Binds a vertex and a fragment program by comparing each stage's wanted kind and object with
// those in m_State. SetShaders passes both stages to BindProgramStage, vertex first, which leaves
// the old kind through LeaveProgramKind when the kind changes and then enables or binds the new
// one. A cached object of 0 means the stage is empty, and -1 means its binding is unknown;
// InvalidateProgramStage and ForgetProgram write the -1. The target returned here is 0 for GLSL,
// which is bound through UseProgramObjectARB instead.
GLenum GetProgramTarget(GpuProgramKind kind)
{
    switch (kind)
    {
    case kGpuProgramArbVertex:
        return GL_VERTEX_PROGRAM_ARB;
    case kGpuProgramAtiTextFragment:
        return GL_TEXT_FRAGMENT_SHADER_ATI;
    case kGpuProgramArbFragment:
        return GL_FRAGMENT_PROGRAM_ARB;
    default:
        return 0;
    }
}

int64_t GetProgramObject(const GpuProgram* program)
{
    return program != nullptr ? int64_t(program->GetDeviceHandle()) : 0;
}
} // namespace

void GfxDeviceGL::SetShaders(GpuProgramKind vertexKind, GpuProgram* vertexProgram, GpuProgramKind fragmentKind,
                             GpuProgram* fragmentProgram)
{
    TouchPassState();
    // A null program overrides the kind passed with it, so the stage is emptied rather than bound
    // to object 0.
    if (vertexProgram == nullptr)
        vertexKind = kGpuProgramNone;
    if (fragmentProgram == nullptr)
        fragmentKind = kGpuProgramNone;
    // When the fragment stage alone uses GLSL, emptying the vertex stage must not drop the program
    // object, since the fragment call may find its program cached and not bind it again. With a
    // GLSL vertex stage the first call deals with the program object and the second is told to
    // skip it.
    BindProgramStage(1, vertexKind, GetProgramObject(vertexProgram),
                     vertexKind != kGpuProgramGLSL && fragmentKind == kGpuProgramGLSL);
    BindProgramStage(2, fragmentKind, GetProgramObject(fragmentProgram), vertexKind == kGpuProgramGLSL);
    // This runs even when both stages turned out to be bound already.
    m_BuiltinParams.Clear();
}

void GfxDeviceGL::LeaveProgramKind(GpuProgramKind kind, bool skipGLSL)
{
    if (kind == kGpuProgramGLSL)
    {
        if (!skipGLSL)
            m_GL.UseProgramObjectARB(0);
    }
    else if (kind != kGpuProgramNone)
    {
        m_GL.Disable(GetProgramTarget(kind));
    }
}

void GfxDeviceGL::BindProgramStage(int stage, GpuProgramKind kind, int64_t object, bool skipGLSL)
{
    GpuProgramKind& cachedKind = m_State.programKind[stage - 1];
    int64_t& cachedObject = m_State.programObject[stage - 1];
    if (kind == kGpuProgramNone)
    {
        if (cachedObject == 0)
        {
            m_Stats.AddRedundantProgramBind(stage);
            return;
        }
        if (cachedObject == -1)
        {
            // Unknown: switch off everything this stage could have on.
            if (m_Caps.hasGLSL && !skipGLSL)
                m_GL.UseProgramObjectARB(0);
            if (stage == 1 && m_Caps.hasVertexPrograms)
                m_GL.Disable(GL_VERTEX_PROGRAM_ARB);
            if (stage == 2 && m_Caps.hasATIFragmentShader)
                m_GL.Disable(GL_TEXT_FRAGMENT_SHADER_ATI);
            if (stage == 2 && m_Caps.hasFragmentPrograms)
                m_GL.Disable(GL_FRAGMENT_PROGRAM_ARB);
        }
        else
        {
            LeaveProgramKind(cachedKind, skipGLSL);
        }
        cachedKind = kGpuProgramNone;
        cachedObject = 0;
    }
    else if (kind == cachedKind)
    {
        if (object == cachedObject)
        {
            m_Stats.AddRedundantProgramBind(stage);
            return;
        }
        if (kind == kGpuProgramGLSL)
        {
            if (!skipGLSL)
                m_GL.UseProgramObjectARB(GLhandleARB(object));
        }
        else
        {
            m_GL.BindProgramARB(GetProgramTarget(kind), GLuint(object));
        }
        cachedObject = object;
        m_Stats.AddProgramBind(stage);
        // The kind has not changed, so the clearing of m_TexEnvUnitCache further down is not
        // needed.
        return;
    }
    else
    {
        // Leaving GLSL always drops the program object: the other stage
        // cannot keep it when this one changes kind.
        LeaveProgramKind(cachedKind, false);
        if (kind == kGpuProgramGLSL)
        {
            if (!skipGLSL)
                m_GL.UseProgramObjectARB(GLhandleARB(object));
        }
        else
        {
            m_GL.Enable(GetProgramTarget(kind));
            m_GL.BindProgramARB(GetProgramTarget(kind), GLuint(object));
        }
        cachedKind = kind;
        cachedObject = object;
    }
    // Texture matrices apply differently with and without a vertex program.
    if (stage == 1)
        m_TexEnvUnitCache.ClearAll();
    m_Stats.AddProgramBind(stage);
}

// Here stage is a bit mask, 1 for vertex, 2 for fragment and 3 for both, whereas BindProgramStage
// takes a single stage number.
void GfxDeviceGL::InvalidateProgramStage(int stage)
{
    if (stage & 1)
        m_State.programObject[0] = -1;
    if (stage & 2)
        m_State.programObject[1] = -1;
}

// GL may give a deleted program's name to a new one. Without the -1, BindProgramStage would take
// the newcomer for the old program and skip the bind.
void GfxDeviceGL::ForgetProgram(GpuProgramKind kind, uintptr_t deviceHandle)
{
    for (int stage = 0; stage < 2; ++stage)
    {
        if (m_State.programKind[stage] == kind && m_State.programObject[stage] == int64_t(deviceHandle))
            m_State.programObject[stage] = -1;
    }
}
