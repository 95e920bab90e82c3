#pragma once

#include "Runtime/GfxDevice/BuiltinParamTable.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/FloatOrProperty.h"

#include <string_view>
#include <vector>

// The parameters a pass hands to one GPU program, filled while the pass is
// parsed (and by GLSL programs when they are linked).
class GpuProgramParameters
{
public:
    struct VectorParam
    {
        // ARB parameter number or GLSL uniform location.
        int index;
        VectorOrProperty value;
        // 1 to 4.
        int componentCount;
        // For "<texture>_ST" vectors: the texture whose scale and offset the
        // parameter receives when the texture is applied; else invalid.
        FastPropertyName textureScaleOffset;
    };
    struct MatrixParam
    {
        int index;
        FastPropertyName property;
    };
    struct TextureParam
    {
        FastPropertyName property;
        int location;
    };

    void AddVectorParam(int index, int componentCount, std::string_view name, const VectorOrProperty& value);
    void AddMatrixParam(int index, FastPropertyName property) { m_MatrixParams.push_back({index, property}); }
    void AddTextureParam(std::string_view property, int location)
    {
        m_TextureParams.push_back({FastPropertyName(property), location});
    }

    const std::vector<VectorParam>& GetVectorParams() const { return m_VectorParams; }
    const std::vector<MatrixParam>& GetMatrixParams() const { return m_MatrixParams; }
    const std::vector<TextureParam>& GetTextureParams() const { return m_TextureParams; }

private:
    std::vector<VectorParam> m_VectorParams;
    std::vector<MatrixParam> m_MatrixParams;
    std::vector<TextureParam> m_TextureParams;
};

// A vector that carries a texture's scale and offset waits in the device's
// queue until the texture is applied: true when it was queued, false for any
// other vector and when the queue is full (the caller then sends it).
bool QueueTextureScaleOffset(const GpuProgramParameters::VectorParam& param, GpuProgramKind kind, const Vector4f& value,
                             BuiltinParamTable& queue);
