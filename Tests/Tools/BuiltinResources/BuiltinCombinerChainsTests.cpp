/*
 * Parses the built-in shader texts and checks their texture stages against kBuiltinCombinerChains
 * in both directions. Each pass looks its chain up in the table and marks the entry it finds; once
 * all texts are through, an entry left unmarked fails the test. The recording device and the
 * property sheet scopes are created before the first parse and outlive every parsed shader.
 */
#include "Runtime/Shaders/BuiltinShaderTexts.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/MirolexParser.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Runtime/GfxDevice/BuiltinCombinerChains.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Shaders/ScopedPropertySheetScopes.h"
#include "Tools/BuiltinResources/BuiltinFont.h"
#include "Tools/BuiltinResources/DiffuseShader.h"
#include "Tools/BuiltinResources/ShadowShaders.h"
#include "Tools/BuiltinResources/SkyboxShaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Compares the count first, so the loop reads no more chain entries than there are stages. Only
// the two combiners of each stage count; stages that differ in anything else still match.
bool SameChain(const BuiltinCombinerChain& chain, std::span<const ShaderTextureStage> stages)
{
    if (chain.stageCount != static_cast<int>(stages.size()))
        return false;
    for (size_t i = 0; i < stages.size(); ++i)
        if (chain.color[i] != stages[i].colorCombiner || chain.alpha[i] != stages[i].alphaCombiner)
            return false;
    return true;
}

// The table the Wine tests assemble is the built-in shaders' chains: every
// pass with stages is in it, and every entry is some pass.
TEST(BuiltinCombinerChains, TheTableHoldsExactlyTheChainsOfTheBuiltinShaders)
{
    ScopedRecordingDevice device;
    ScopedPropertySheetScopes scopes;
    const char* const texts[] = {kBlitCopyShaderText,
                                 kFlareShaderText,
                                 kHaloShaderText,
                                 kGUITexture2DShaderText,
                                 kGUITextureRectShaderText,
                                 kGUIClipTextureShaderText,
                                 kGUIClipTextShaderText,
                                 kBuiltinFontShaderText,
                                 kBuiltinDiffuseShaderText,
                                 kBuiltinScreenBlurShaderText,
                                 kBuiltinSixSidedSkyShaderText,
                                 kBuiltinCubeMapSkyShaderText};
    // One flag per table entry, under the same index.
    std::vector<bool> used(std::size(kBuiltinCombinerChains), false);
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        const std::unique_ptr<IntShader> shader = ParseMirolexShader(text);
        // Ends the test here, since the loops below dereference the shader.
        ASSERT_NE(nullptr, shader);
        for (const auto& subShader : shader->GetSubShaders())
            for (const ShaderPass* pass : subShader->GetPasses())
            {
                const std::span<const ShaderTextureStage> stages = pass->GetStages();
                // A pass without stages has no chain to look up, so the table need not hold an
                // empty one.
                if (stages.empty())
                    continue;
                // The first match wins: if entries 2 and 5 were equal, only 2 would be marked and
                // 5 would fail below.
                const auto found =
                    std::find_if(std::begin(kBuiltinCombinerChains), std::end(kBuiltinCombinerChains),
                                 [&](const BuiltinCombinerChain& chain) { return SameChain(chain, stages); });
                EXPECT_NE(std::end(kBuiltinCombinerChains), found) << "a chain of " << stages.size() << " stages";
                // EXPECT_NE lets the test run on after a miss, and the end position would index
                // one past the last flag.
                if (found != std::end(kBuiltinCombinerChains))
                    used[found - std::begin(kBuiltinCombinerChains)] = true;
            }
    }
    for (size_t i = 0; i < used.size(); ++i)
        EXPECT_TRUE(used[i]) << "entry " << i << " is no built-in chain";
}
} // namespace
