#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <map>
#include <string>

class ChannelBinding;
class GpuProgramParameters;

// A compiled GPU program shared by every pass that carries the same program
// text. Reference counted: CreateGpuProgram hands out a new reference and the
// last Release removes the program from the cache and deletes it. A program
// whose compilation failed keeps its error flag and is never used.
class GpuProgram
{
public:
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // Drops one reference; at zero the cache entry goes and the object is deleted.
    void Release();
    void AddReference() { ++m_ReferenceCount; }
    int GetReferenceCount() const { return m_ReferenceCount; }

    GpuProgramKind GetKind() const { return m_Kind; }
    // 1 vertex, 2 fragment, 3 both, 0 for no known kind.
    int GetStage() const { return GetGpuProgramStage(m_Kind); }
    static int GetGpuProgramStage(GpuProgramKind kind);

    // False when compilation failed or the hardware lacks this kind of program.
    bool IsSupported() const;
    bool HasError() const { return m_Error; }
    // The back end's name of the program; 0 when none was created.
    uintptr_t GetDeviceHandle() const { return m_DeviceHandle; }

    // Sends the pass's parameters when a pass that uses the program is set up.
    virtual void ApplyParameters(const GpuProgramParameters& parameters) = 0;

protected:
    explicit GpuProgram(GpuProgramKind kind)
        : m_Kind(kind)
    {
    }
    virtual ~GpuProgram();

    GpuProgramKind m_Kind;
    uintptr_t m_DeviceHandle = 0;
    bool m_Error = false;

private:
    friend GpuProgram* CreateGpuProgram(const std::string&, GpuProgramParameters*, ChannelBinding*);

    int m_ReferenceCount = 1;
    // The cache entry holding this program, for removal on the last release.
    const std::string* m_CacheKey = nullptr;
};

// Makes the program object of one recognised text on one back end; answers
// null when that back end has no program of this kind. The text is the whole
// program text, including its leading marker.
using GpuProgramFactory = GpuProgram* (*)(GpuProgramKind kind, const std::string& text,
                                          GpuProgramParameters* parameters, ChannelBinding* channels);

// Replaces the factory of one back end; returns the previous one.
GpuProgramFactory SetGpuProgramFactory(GfxDeviceRenderer renderer, GpuProgramFactory factory);

// The program for this text on the current device, as a new reference, or
// null. A text is recognised by its first characters; texts that yield no
// program are remembered too and answered with null again without a second
// attempt. GLSL programs fill the pass's parameters and channel binding,
// which are borrowed for the call (null where the pass has none). Main
// thread only; needs the device.
GpuProgram* CreateGpuProgram(const std::string& text, GpuProgramParameters* parameters, ChannelBinding* channels);

struct GpuProgramCacheStats
{
    int hits;
    int created;
    // How many texture units the last applied program bound.
    int lastTextureUnitCount;
};
GpuProgramCacheStats& GetGpuProgramCacheStats();

// Forgets every remembered text that yielded no program; live programs stay.
// For tests that change the device between runs.
void ClearFailedGpuProgramTexts();
