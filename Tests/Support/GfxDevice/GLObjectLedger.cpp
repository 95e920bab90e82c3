/*
 * Tracks which OpenGL objects are alive by putting wrappers in front of the create and delete
 * entries of a function table. Each wrapper calls the driver through a saved copy of the table and
 * adds or removes the name in the active ledger. Plain function pointers carry no object, so the
 * wrappers find the ledger and the driver's entries through two variables of this file, which
 * allows one ledger at a time. Destroying it restores the table.
 */
#include "Tests/Support/GfxDevice/GLObjectLedger.h"

namespace
{
GLObjectLedger* s_Active = nullptr;
// Copied before any entry is replaced; a wrapper calling through the live table would call itself.
GLFunctions s_Real;

// Indexed by kind, so the names must stand in the order of that enum.
constexpr const char* kKindNames[GLObjectLedger::kKindCount] = {
    "textures",      "buffers", "assembly programs", "program and shader objects", "framebuffers",
    "renderbuffers", "fences"};

// glGen* and glDelete* of one kind: names in an array.
template <GLObjectLedger::Kind kind, auto RealMember> void GenerateNames(GLsizei count, GLuint* names)
{
    (s_Real.*RealMember)(count, names);
    // The array holds names only once the driver has filled it, so they are added after the call:
    // a count of 3 adds three.
    for (GLsizei i = 0; i < count; ++i)
        GLObjectLedger::Add(kind, names[i]);
}

template <GLObjectLedger::Kind kind, auto RealMember> void DeleteNames(GLsizei count, const GLuint* names)
{
    // Removed before the driver frees the names, as from then on it may hand them out again.
    for (GLsizei i = 0; i < count; ++i)
        GLObjectLedger::Remove(kind, names[i]);
    (s_Real.*RealMember)(count, names);
}

GLhandleARB CreateProgramObject()
{
    const GLhandleARB handle = s_Real.CreateProgramObjectARB();
    // Programs and shaders share one kind because a single call deletes both and gets only the
    // handle.
    GLObjectLedger::Add(GLObjectLedger::kShaderObjects, handle);
    return handle;
}

GLhandleARB CreateShaderObject(GLenum type)
{
    const GLhandleARB handle = s_Real.CreateShaderObjectARB(type);
    GLObjectLedger::Add(GLObjectLedger::kShaderObjects, handle);
    return handle;
}

void DeleteObject(GLhandleARB handle)
{
    GLObjectLedger::Remove(GLObjectLedger::kShaderObjects, handle);
    s_Real.DeleteObjectARB(handle);
}

GLsync MakeFence(GLenum condition, GLbitfield flags)
{
    const GLsync fence = s_Real.FenceSync(condition, flags);
    // A fence is a pointer, not a number, so its address serves as the name.
    GLObjectLedger::Add(GLObjectLedger::kFences, reinterpret_cast<uintptr_t>(fence));
    return fence;
}

void DeleteFence(GLsync fence)
{
    GLObjectLedger::Remove(GLObjectLedger::kFences, reinterpret_cast<uintptr_t>(fence));
    s_Real.DeleteSync(fence);
}

// Replaces an entry the driver has; entries it lacks stay null.
template <class Function> void Wrap(Function& entry, Function wrapper)
{
    // Wrapping a null entry would make a missing function look present, and the wrapper would then
    // call null.
    if (entry != nullptr)
        entry = wrapper;
}
} // namespace

GLObjectLedger::GLObjectLedger(GLFunctions& gl)
    : m_GL(gl)
    , m_Saved(gl)
{
    s_Active = this;
    s_Real = gl;
    Wrap(gl.GenTextures, &GenerateNames<kTextures, &GLFunctions::GenTextures>);
    Wrap(gl.DeleteTextures, &DeleteNames<kTextures, &GLFunctions::DeleteTextures>);
    Wrap(gl.GenBuffersARB, &GenerateNames<kBuffers, &GLFunctions::GenBuffersARB>);
    Wrap(gl.DeleteBuffersARB, &DeleteNames<kBuffers, &GLFunctions::DeleteBuffersARB>);
    Wrap(gl.GenProgramsARB, &GenerateNames<kAssemblyPrograms, &GLFunctions::GenProgramsARB>);
    Wrap(gl.DeleteProgramsARB, &DeleteNames<kAssemblyPrograms, &GLFunctions::DeleteProgramsARB>);
    Wrap(gl.GenFramebuffersEXT, &GenerateNames<kFramebuffers, &GLFunctions::GenFramebuffersEXT>);
    Wrap(gl.DeleteFramebuffersEXT, &DeleteNames<kFramebuffers, &GLFunctions::DeleteFramebuffersEXT>);
    Wrap(gl.GenRenderbuffersEXT, &GenerateNames<kRenderbuffers, &GLFunctions::GenRenderbuffersEXT>);
    Wrap(gl.DeleteRenderbuffersEXT, &DeleteNames<kRenderbuffers, &GLFunctions::DeleteRenderbuffersEXT>);
    Wrap(gl.CreateProgramObjectARB, &CreateProgramObject);
    Wrap(gl.CreateShaderObjectARB, &CreateShaderObject);
    Wrap(gl.DeleteObjectARB, &DeleteObject);
    Wrap(gl.FenceSync, &MakeFence);
    Wrap(gl.DeleteSync, &DeleteFence);
}

GLObjectLedger::~GLObjectLedger()
{
    // Restores the whole table, so other entries changed in the meantime return to their earlier
    // values too.
    m_GL = m_Saved;
    s_Active = nullptr;
}

GLObjectLedger::Counts GLObjectLedger::GetLiveCounts() const
{
    Counts counts{};
    for (int kind = 0; kind < kKindCount; ++kind)
        counts[kind] = GetLiveCount(Kind(kind));
    return counts;
}

std::string GLObjectLedger::Describe(const Counts& counts)
{
    std::string text;
    // Two textures and nothing else read "textures 2, buffers 0, assembly programs 0" and so on
    // through the kinds.
    for (int kind = 0; kind < kKindCount; ++kind)
        text += (kind == 0 ? "" : ", ") + std::string(kKindNames[kind]) + " " + std::to_string(counts[kind]);
    return text;
}

void GLObjectLedger::Add(Kind kind, uint64_t name)
{
    // Zero is what OpenGL returns when creation fails, not an object, so it is not counted.
    if (s_Active != nullptr && name != 0)
        s_Active->m_Live[kind].insert(name);
}

void GLObjectLedger::Remove(Kind kind, uint64_t name)
{
    if (s_Active != nullptr)
        s_Active->m_Live[kind].erase(name);
}
