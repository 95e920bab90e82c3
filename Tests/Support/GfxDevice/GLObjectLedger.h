#pragma once

#include "Runtime/GfxDevice/opengl/GLFunctions.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

// Keeps the names of the OpenGL objects made through the device's function
// table while it lives, and forgets each as it is deleted: what is live now
// of what was made since. Objects made before it was installed are not
// counted, nor their deletion. The table is restored afterwards; a device
// made while it lives binds its own table and is not watched. One ledger at
// a time, main thread only.
class GLObjectLedger
{
public:
    enum Kind
    {
        kTextures,
        kBuffers,
        kAssemblyPrograms,
        // Program and shader objects share one name space.
        kShaderObjects,
        kFramebuffers,
        kRenderbuffers,
        kFences,
        kKindCount
    };
    using Counts = std::array<int64_t, kKindCount>;

    explicit GLObjectLedger(GLFunctions& gl);
    ~GLObjectLedger();
    GLObjectLedger(const GLObjectLedger&) = delete;
    GLObjectLedger& operator=(const GLObjectLedger&) = delete;

    int64_t GetLiveCount(Kind kind) const { return int64_t(m_Live[kind].size()); }
    Counts GetLiveCounts() const;
    // "textures 3, buffers 1, ..." for a failure message.
    static std::string Describe(const Counts& counts);

    static void Add(Kind kind, uint64_t name);
    static void Remove(Kind kind, uint64_t name);

private:
    GLFunctions& m_GL;
    GLFunctions m_Saved;
    std::array<std::unordered_set<uint64_t>, kKindCount> m_Live;
};
