/*
 * Holds the compiled variants of a program block and picks one per stage by the enabled keywords.
 * AddProgram sorts each variant by the stages it covers and records which stages were requested
 * and which are supported. GetProgram then scores the variants against the current keyword mask,
 * while MergeBindings gathers the vertex inputs of all variants that cover the vertex stage.
 */
#include "Runtime/Shaders/ProgramSet.h"

#include "Runtime/GfxDevice/GpuProgram.h"

#include <algorithm>

ProgramInfo::~ProgramInfo()
{
    if (m_Program != nullptr)
        m_Program->Release();
}

bool ProgramInfo::SetText(const std::string& text)
{
    SetProgram(CreateGpuProgram(text, &m_Parameters, &m_Channels));
    return m_Program != nullptr;
}

void ProgramInfo::SetProgram(GpuProgram* program)
{
    if (m_Program != nullptr)
        m_Program->Release();
    m_Program = program;
}

void ProgramInfo::AddKeywords(const std::vector<std::string>& keywords)
{
    for (const std::string& keyword : keywords)
        m_Keywords.push_back(GetShaderKeywordIndex(keyword));
}

void ProgramSet::AddProgram(std::unique_ptr<ProgramInfo> info)
{
    GpuProgram* program = info->GetProgram();
    // An unsupported program marks its stage as requested only, which makes AllSupported false
    // unless another variant supports that stage. A null program changes neither mask.
    if (program == nullptr || !program->IsSupported())
    {
        // The info's destructor releases the program.
        m_RequestedStages |= program != nullptr ? program->GetStage() : 0;
        return;
    }
    const int stage = program->GetStage();
    switch (stage)
    {
    case kStageVertex:
        m_Vertex.push_back(std::move(info));
        break;
    case kStageFragment:
        m_Fragment.push_back(std::move(info));
        break;
    // A program covering both stages has the value 1 | 2 = 3 and is stored once, in m_Both.
    case kStageVertex | kStageFragment:
        m_Both.push_back(std::move(info));
        break;
    default:
        return;
    }
    m_RequestedStages |= stage;
    m_SupportedStages |= stage;
}

ProgramInfo* ProgramSet::GetProgram(int stage)
{
    const int slot = std::clamp(stage, 0, 2);
    const ShaderKeywordMask& active = GetShaderKeywordMask();
    if (m_Cached[slot] != nullptr && m_CachedMask == active)
        return m_Cached[slot];

    ProgramInfo* best = nullptr;
    int bestScore = -1;
    auto consider = [&](const std::vector<std::unique_ptr<ProgramInfo>>& programs)
    {
        for (const auto& info : programs)
        {
            const auto& keywords = info->GetKeywords();
            const int score = static_cast<int>(
                std::count_if(keywords.begin(), keywords.end(), [&](int index) { return active.IsEnabled(index); }));
            // The score is the number of a variant's keywords that are enabled; disabled ones cost
            // nothing. With only A enabled, {A, B} scores 1 and beats {} with 0. Starting from -1
            // lets a variant without keywords win, and the strict compare gives ties to the
            // earliest, so m_Both goes before single-stage programs.
            if (score > bestScore)
            {
                best = info.get();
                bestScore = score;
            }
        }
    };
    consider(m_Both);
    consider(stage == kStageVertex ? m_Vertex : m_Fragment);

    m_CachedMask = active;
    // One mask serves every slot, so picks made under an older mask must not outlive its
    // replacement.
    std::fill(std::begin(m_Cached), std::end(m_Cached), nullptr);
    m_Cached[slot] = best;
    return best;
}

void ProgramSet::UpdateShadowVariants()
{
    static const int kNative = GetShaderKeywordIndex("SHADOWS_NATIVE");
    static const int kScreen = GetShaderKeywordIndex("SHADOWS_SCREEN");
    static const int kCube = GetShaderKeywordIndex("SHADOWS_CUBE");

    m_ShadowVariantFlags = 0;
    for (const auto* programs : {&m_Both, &m_Fragment})
    {
        for (const auto& info : *programs)
        {
            for (int keyword : info->GetKeywords())
            {
                if (keyword == kNative)
                    m_ShadowVariantFlags |= kShadowNative;
                else if (keyword == kScreen)
                    m_ShadowVariantFlags |= kShadowScreen;
                else if (keyword == kCube)
                    m_ShadowVariantFlags |= kShadowCube;
            }
        }
    }
    // The screen flag is reported only together with the native one: cube and screen without
    // native leave just cube, 4.
    if ((m_ShadowVariantFlags & kShadowNative) == 0)
        m_ShadowVariantFlags &= ~kShadowScreen;
}

void ProgramSet::MergeBindings(ChannelBinding& target)
{
    UpdateShadowVariants();
    for (const auto* programs : {&m_Both, &m_Vertex})
    {
        for (const auto& info : *programs)
            target.MergeFrom(info->GetChannels());
    }
}
