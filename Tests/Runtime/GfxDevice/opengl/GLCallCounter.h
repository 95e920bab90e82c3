#pragma once

#include "Runtime/GfxDevice/opengl/GLFunctions.h"

#include <string>
#include <vector>

// While alive, every entry of the GL function table goes through a shim that
// records the call's name before calling the driver; the table is restored
// afterwards. One counter at a time.
class GLCallCounter
{
public:
    explicit GLCallCounter(GLFunctions& gl);
    ~GLCallCounter();
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    // Names without the "gl" prefix, in call order.
    const std::vector<std::string>& GetCalls() const { return m_Calls; }
    int GetTotal() const { return int(m_Calls.size()); }
    int Count(const std::string& name) const;
    void Reset() { m_Calls.clear(); }

    static void Record(const char* name);

private:
    GLFunctions& m_GL;
    GLFunctions m_Saved;
    std::vector<std::string> m_Calls;
};
