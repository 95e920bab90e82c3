/*
 * Fills the process-wide table of GL entry points by looking each one up by name. LoadGLExtensions
 * clears the table, then expands the two lists from the header with its own binding macros, one
 * lookup statement per entry. A missing core function is logged and makes the result false, while
 * a missing extension function just leaves its member null. A context must be current before the
 * load, and the table is usable only after it.
 */
#include "Runtime/GfxDevice/opengl/GLFunctions.h"

#include "PlatformDependent/GLContext/GLContext.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Tries name first and fallback only if that lookup gives null. ActiveTexture, for example, is
// looked up as glActiveTextureARB and then as glActiveTexture. The cast takes its type from the
// member, so the list entry must pair each member with a function of the same signature.
template <typename Function> bool Bind(Function& outFunction, const char* name, const char* fallback)
{
    outFunction = reinterpret_cast<Function>(GetGLProcAddress(name));
    if (outFunction == nullptr && fallback != nullptr)
        outFunction = reinterpret_cast<Function>(GetGLProcAddress(fallback));
    return outFunction != nullptr;
}
} // namespace

GLFunctions& GetGLFunctions()
{
    // Built on the first call with every member null, and the same object is returned from then
    // on. References kept by callers therefore see the new pointers after a reload.
    static GLFunctions s_Functions;
    return s_Functions;
}

bool LoadGLExtensions()
{
    GLFunctions& gl = GetGLFunctions();
    // Clearing first means a repeated load cannot keep a pointer from an earlier one, and callers
    // can rely on null for whatever was not found this time.
    gl = GLFunctions{};
    bool complete = true;
// The member name is turned into a string and joined to the prefix, so Enable is looked up as
// "glEnable". A failure does not stop the expansion, which lets one run log every missing core
// function.
#define KORVA_BIND_CORE(member)                                                                                        \
    if (!Bind(gl.member, "gl" #member, nullptr))                                                                       \
    {                                                                                                                  \
        ErrorString("GL: missing OpenGL 1.1 entry point gl" #member);                                                  \
        complete = false;                                                                                              \
    }
// The result of Bind is dropped on purpose of the contract: a missing extension entry point
// neither logs nor changes the return value.
#define KORVA_BIND_EXTENSION(member, name, fallback) Bind(gl.member, name, fallback);
    KORVA_GL_CORE_FUNCTIONS(KORVA_BIND_CORE)
    KORVA_GL_EXTENSION_FUNCTIONS(KORVA_BIND_EXTENSION)
#undef KORVA_BIND_CORE
#undef KORVA_BIND_EXTENSION
    return complete;
}
