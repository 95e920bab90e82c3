#pragma once

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GpuProgram;

// One program body of a shader pass: the GPU program, its parameters, its
// own channel bindings and the keywords it was written for.
class ProgramInfo
{
public:
    ProgramInfo() = default;
    // Releases the program.
    ~ProgramInfo();
    ProgramInfo(const ProgramInfo&) = delete;
    ProgramInfo& operator=(const ProgramInfo&) = delete;

    // Creates the program from its text through the program cache, letting
    // it fill the parameters and bindings; true when a program resulted.
    bool SetText(const std::string& text);
    // Takes over a program reference (tests and the cache's callers).
    void SetProgram(GpuProgram* program);
    void AddKeywords(const std::vector<std::string>& keywords);
    void Bind(int source, int target) { m_Channels.Bind(source, target); }

    GpuProgram* GetProgram() const { return m_Program; }
    GpuProgramParameters& GetParameters() { return m_Parameters; }
    const GpuProgramParameters& GetParameters() const { return m_Parameters; }
    const ChannelBinding& GetChannels() const { return m_Channels; }
    const std::vector<int>& GetKeywords() const { return m_Keywords; }

private:
    GpuProgramParameters m_Parameters;
    ChannelBinding m_Channels;
    std::vector<int> m_Keywords;
    GpuProgram* m_Program = nullptr;
};

// The GPU programs of one program block, by the stages they cover. At each
// apply it picks, per stage, the variant whose keywords best match the
// enabled keywords (cached until the keyword mask changes). Owned by the
// parsed shader; state blocks only refer to it.
class ProgramSet
{
public:
    enum Stage
    {
        kStageVertex = 1,
        kStageFragment = 2,
    };
    // Shadow variant flags.
    enum
    {
        kShadowNative = 1,
        kShadowScreen = 2,
        kShadowCube = 4,
    };

    ProgramSet() = default;
    ProgramSet(const ProgramSet&) = delete;
    ProgramSet& operator=(const ProgramSet&) = delete;

    // Keeps a supported program under the stages it covers; otherwise notes
    // the stage as requested and drops the info.
    void AddProgram(std::unique_ptr<ProgramInfo> info);
    // Some stage supported, and every requested one.
    bool AllSupported() const { return m_SupportedStages != 0 && m_SupportedStages == m_RequestedStages; }
    // stage 1 vertex, 2 fragment; null when no program covers it.
    ProgramInfo* GetProgram(int stage);
    void UpdateShadowVariants();
    // Updates the shadow flags, then merges the bindings of every program
    // covering the vertex stage into target.
    void MergeBindings(ChannelBinding& target);

    int GetRequestedStages() const { return m_RequestedStages; }
    int GetSupportedStages() const { return m_SupportedStages; }
    int GetShadowVariantFlags() const { return m_ShadowVariantFlags; }
    const std::vector<std::unique_ptr<ProgramInfo>>& GetBothStagePrograms() const { return m_Both; }
    const std::vector<std::unique_ptr<ProgramInfo>>& GetVertexPrograms() const { return m_Vertex; }
    const std::vector<std::unique_ptr<ProgramInfo>>& GetFragmentPrograms() const { return m_Fragment; }

private:
    std::vector<std::unique_ptr<ProgramInfo>> m_Both;
    std::vector<std::unique_ptr<ProgramInfo>> m_Vertex;
    std::vector<std::unique_ptr<ProgramInfo>> m_Fragment;
    int m_RequestedStages = 0;
    int m_SupportedStages = 0;
    int m_ShadowVariantFlags = 0;
    ShaderKeywordMask m_CachedMask;
    ProgramInfo* m_Cached[3] = {nullptr, nullptr, nullptr};
};
