#include "Runtime/GfxDevice/GpuProgramParameters.h"

void GpuProgramParameters::AddVectorParam(int index, int componentCount, std::string_view name,
                                          const VectorOrProperty& value)
{
    FastPropertyName texture;
    constexpr std::string_view kSuffix = "_ST";
    if (componentCount == 4 && name.size() >= 4 && name.substr(name.size() - kSuffix.size()) == kSuffix)
        texture.Init(name.substr(0, name.size() - kSuffix.size()));
    m_VectorParams.push_back({index, value, componentCount, texture});
}
