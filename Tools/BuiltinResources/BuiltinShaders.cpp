/*
 * Lists the texts of the built-in shaders by local id, for the resources builder to write out
 * whole and for lookups of a single text.
 */
#include "Tools/BuiltinResources/BuiltinShaders.h"

#include "Tools/BuiltinResources/BuiltinFont.h"
#include "Tools/BuiltinResources/DiffuseShader.h"
#include "Tools/BuiltinResources/ShadowShaders.h"
#include "Tools/BuiltinResources/SkyboxShaders.h"
#include "Tools/BuiltinResources/VertexLitShader.h"

namespace
{
// Nothing sorts these rows, so a new one goes in by its id to keep the ascending order callers are
// promised.
const BuiltinShaderRow kShaders[] = {
    {kBuiltinVertexLitShaderID, kBuiltinVertexLitShaderText},
    {kBuiltinDiffuseShaderID, kBuiltinDiffuseShaderText},
    {60, kBuiltinScreenBlurShaderText},
    {103, kBuiltinCubeMapSkyShaderText},
    {kBuiltinSixSidedSkyShaderID, kBuiltinSixSidedSkyShaderText},
    {kBuiltinFontShaderID, kBuiltinFontShaderText},
};
} // namespace

std::span<const BuiltinShaderRow> GetBuiltinShaders()
{
    return kShaders;
}

const char* FindBuiltinShaderText(int32_t localID)
{
    for (const BuiltinShaderRow& row : kShaders)
    {
        if (row.localID == localID)
            return row.text;
    }
    return nullptr;
}
