/*
 * Swaps the entries of a GL function table for shims that log a name and then forward to the
 * driver, so tests can count GL calls. The constructor copies the table before patching it, and
 * the destructor writes that copy back. Shims are plain function pointers without an object, so
 * they find the counter through s_Active.
 */
#include "Tests/Runtime/GfxDevice/opengl/GLCallCounter.h"

#include <algorithm>

namespace
{
GLCallCounter* s_Active = nullptr;

// One shim per table member: keeps the driver's entry point and records the
// member's name on every call.
template <auto Member, typename Function> struct Shim;

template <auto Member, typename Result, typename... Arguments> struct Shim<Member, Result (*)(Arguments...)>
{
    static inline Result (*s_Real)(Arguments...) = nullptr;
    static inline const char* s_Name = nullptr;

    static Result Call(Arguments... arguments)
    {
        GLCallCounter::Record(s_Name);
        return s_Real(arguments...);
    }

    static void Install(GLFunctions& gl, const char* name)
    {
        auto& entry = gl.*Member;
        // A missing function stays null, so null checks on the table still work.
        if (entry == nullptr)
            return;
        s_Real = entry;
        s_Name = name;
        entry = &Call;
    }
};
} // namespace

GLCallCounter::GLCallCounter(GLFunctions& gl)
    : m_GL(gl)
    , m_Saved(gl)
{
    s_Active = this;
#define KORVA_INSTALL_CORE(member) Shim<&GLFunctions::member, decltype(GLFunctions::member)>::Install(gl, #member);
#define KORVA_INSTALL_EXTENSION(member, name, fallback) KORVA_INSTALL_CORE(member)
    KORVA_GL_CORE_FUNCTIONS(KORVA_INSTALL_CORE)
    KORVA_GL_EXTENSION_FUNCTIONS(KORVA_INSTALL_EXTENSION)
#undef KORVA_INSTALL_CORE
#undef KORVA_INSTALL_EXTENSION
}

GLCallCounter::~GLCallCounter()
{
    m_GL = m_Saved;
    s_Active = nullptr;
}

int GLCallCounter::Count(const std::string& name) const
{
    return int(std::count(m_Calls.begin(), m_Calls.end(), name));
}

void GLCallCounter::Record(const char* name)
{
    // A shim pointer copied out of the table can outlive the counter; its call still reaches the
    // driver but goes unrecorded.
    if (s_Active != nullptr)
        s_Active->m_Calls.push_back(name);
}
