/*
 * Turns program text into shared, reference-counted program objects. CreateGpuProgram looks the
 * whole text up in a cache; on a miss MakeProgram matches the leading marker, checks that the
 * current renderer runs that kind and calls the renderer's factory. The result is cached even when
 * null. The cache holds no reference of its own, so the last Release must remove the entry along
 * with the object.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MirolexErrors.h"
#include "Runtime/GfxDevice/d3d/D3D9GpuPrograms.h"
#include "Runtime/GfxDevice/opengl/GpuProgramGL.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string_view>

namespace
{
using GpuProgramCache = std::map<std::string, GpuProgram*>;

// A std::map matters here: its nodes stay put while other entries come and go, so the key pointer
// each cached program keeps remains valid.
GpuProgramCache& GetGpuProgramCache()
{
    static GpuProgramCache s_Cache;
    return s_Cache;
}

// Indexed by GfxDeviceRenderer, so the order must follow its values: OpenGL 0, Direct3D 9 1.
GpuProgramFactory s_Factories[2] = {&CreateGpuProgramGL, &CreateGpuProgramD3D9};

struct ProgramMarker
{
    std::string_view prefix;
    GpuProgramKind kind;
};

// Checked in this order; the first marker the text begins with decides.
constexpr ProgramMarker kProgramMarkers[] = {
    {"!!ARBvp1.0", kGpuProgramArbVertex},
    {"3.0-!!ARBvp1.0", kGpuProgramArbVertex},
    {"!!ARBfp1.0", kGpuProgramArbFragment},
    {"3.0-!!ARBfp1.0", kGpuProgramArbFragment},
    {"!!GLSL", kGpuProgramGLSL},
    {"!!ATIfs1.0", kGpuProgramAtiTextFragment},
    {"vs_1_1", kGpuProgramD3DVertex},
    {"vs_2_0", kGpuProgramD3DVertex},
    {"vs_3_0", kGpuProgramD3DVertex},
    {"ps_2_0", kGpuProgramD3DPixel},
    {"ps_3_0", kGpuProgramD3DPixel},
    // Texts of programs no back end runs any more: no program, no message.
    {"!!TS1.0", kGpuProgramNone},
    {"!!RC1.0", kGpuProgramNone},
};

// The two Direct3D kinds belong to Direct3D 9, the other real kinds to OpenGL; kGpuProgramNone
// belongs to neither, which is how retired markers yield no program.
bool IsKindOfRenderer(GpuProgramKind kind, GfxDeviceRenderer renderer)
{
    if (kind == kGpuProgramD3DVertex || kind == kGpuProgramD3DPixel)
        return renderer == kGfxRendererD3D9;
    return kind != kGpuProgramNone && renderer == kGfxRendererOpenGL;
}

GpuProgram* MakeProgram(const std::string& text, GpuProgramParameters* parameters, ChannelBinding* channels)
{
    for (const ProgramMarker& marker : kProgramMarkers)
    {
        // substr stops at the end of a short text, so "vs" is compared as it is and matches no
        // marker.
        if (std::string_view(text).substr(0, marker.prefix.size()) != marker.prefix)
            continue;
        const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
        // A recognised text for the other renderer ends here without a message: "vs_2_0" on OpenGL
        // gives null. The messages below are for texts that match no marker.
        if (!IsKindOfRenderer(marker.kind, renderer))
            return nullptr;
        const GpuProgramFactory factory = s_Factories[renderer];
        return factory != nullptr ? factory(marker.kind, text, parameters, channels) : nullptr;
    }

    if (text == "!!error")
        PrintToConsole("Shader had programs with errors, disabling subshader\n");
    else if (text.empty())
        ReportMirolexError("Empty program string");
    else
        ReportMirolexError(FormatString("Unrecognized program string: %s ...", text.substr(0, 10).c_str()));
    return nullptr;
}
} // namespace

GpuProgram::~GpuProgram() = default;

void GpuProgram::Release()
{
    if (--m_ReferenceCount > 0)
        return;
    // The entry has to go before the object: the cache would otherwise hand out a deleted program
    // for the same text. The key is null for a program that did not come through CreateGpuProgram.
    if (m_CacheKey != nullptr)
        GetGpuProgramCache().erase(*m_CacheKey);
    delete this;
}

int GpuProgram::GetGpuProgramStage(GpuProgramKind kind)
{
    switch (kind)
    {
    case kGpuProgramArbVertex:
    case kGpuProgramD3DVertex:
        return 1;
    case kGpuProgramAtiTextFragment:
    case kGpuProgramArbFragment:
    case kGpuProgramD3DPixel:
        return 2;
    case kGpuProgramGLSL:
        return 3;
    default:
        return 0;
    }
}

bool GpuProgram::IsSupported() const
{
    if (m_Error)
        return false;
    // On Direct3D 9 only the error flag counts and the capability record is not consulted.
    // IsGfxDevice is asked first because GetGfxDevice asserts without a device.
    if (IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererD3D9)
        return true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (m_Kind)
    {
    case kGpuProgramArbVertex:
        return caps.hasVertexPrograms;
    case kGpuProgramAtiTextFragment:
        return caps.hasATIFragmentShader;
    case kGpuProgramArbFragment:
        return caps.hasFragmentPrograms;
    case kGpuProgramGLSL:
        return caps.hasGLSL;
    default:
        return true;
    }
}

// Affects only texts not yet in the cache; remembered programs and failures stay as they are. A
// null factory makes that renderer yield no programs.
GpuProgramFactory SetGpuProgramFactory(GfxDeviceRenderer renderer, GpuProgramFactory factory)
{
    GpuProgramFactory previous = s_Factories[renderer];
    s_Factories[renderer] = factory;
    return previous;
}

GpuProgram* CreateGpuProgram(const std::string& text, GpuProgramParameters* parameters, ChannelBinding* channels)
{
    GpuProgramCache& cache = GetGpuProgramCache();
    GpuProgramCacheStats& stats = GetGpuProgramCacheStats();
    GpuProgramCache::iterator found = cache.find(text);
    if (found != cache.end())
    {
        ++stats.hits;
        // A null entry is a remembered failure: it counts as a hit, but there is no object to
        // reference.
        if (found->second != nullptr)
            found->second->AddReference();
        return found->second;
    }

    GpuProgram* program = MakeProgram(text, parameters, channels);
    // A new program starts with a count of 1, which is the caller's reference, so nothing is added
    // here.
    found = cache.emplace(text, program).first;
    if (program != nullptr)
        program->m_CacheKey = &found->first;
    ++stats.created;
    return program;
}

GpuProgramCacheStats& GetGpuProgramCacheStats()
{
    static GpuProgramCacheStats s_Stats = {};
    return s_Stats;
}

void ClearFailedGpuProgramTexts()
{
    // No live program's key pointer refers to a null entry, so erasing these leaves none dangling.
    std::erase_if(GetGpuProgramCache(), [](const auto& entry) { return entry.second == nullptr; });
}
