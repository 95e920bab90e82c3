/*
 * Records a pass's vector parameters and decides which of them wait for a texture. AddVectorParam
 * notes the texture name behind a "_ST" vector, and QueueTextureScaleOffset later uses that note.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <algorithm>

void GpuProgramParameters::AddVectorParam(int index, int componentCount, std::string_view name,
                                          const VectorOrProperty& value)
{
    FastPropertyName texture;
    constexpr std::string_view kSuffix = "_ST";
    // "_MainTex_ST" yields "_MainTex". At least four characters are required so that a bare "_ST"
    // names no texture and the subtraction cannot wrap.
    if (componentCount == 4 && name.size() >= 4 && name.substr(name.size() - kSuffix.size()) == kSuffix)
        texture.Init(name.substr(0, name.size() - kSuffix.size()));
    m_VectorParams.push_back({index, value, componentCount, texture});
}

bool QueueTextureScaleOffset(const GpuProgramParameters::VectorParam& param, GpuProgramKind kind, const Vector4f& value,
                             BuiltinParamTable& queue)
{
    // Only a vector read from a property can wait.
    if (!param.value.GetVectorProperty().IsValid() || !param.textureScaleOffset.IsValid() ||
        queue.GetCount() >= BuiltinParamTable::kCapacity)
        return false;
    ProgramParamRecord record = {kind, param.index, param.textureScaleOffset.index, {}};
    std::copy(value.GetPtr(), value.GetPtr() + 4, record.value);
    return queue.Add(record);
}
