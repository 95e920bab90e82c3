/*
 * Checks how the shader registry turns names into shaders: old built-in names, two shaders sharing
 * one name, removal, and fallbacks named in shader text. Tests register shaders through AddShader
 * and query them through m_Mapper, which the fixture also installs as the look-up that parsing
 * uses, so a Fallback line reaches the same registry. Shaders still alive at the end of a test are
 * destroyed by the fixture.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/Shaders/SubShader.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"

#include <algorithm>

namespace
{
using ScriptMapperTest = ShaderAssetTest;

TEST_F(ScriptMapperTest, OldBuiltinNamesFindTheShaderOfTheirCurrentName)
{
    // An empty text sets no script, so these shaders take part by their registered names alone.
    Shader& specular = AddShader("", "Specular");
    Shader& diffuse = AddShader("", "Diffuse");
    Shader& trimmed = AddShader("", "Bumped");
    Shader& fast = AddShader("", "Diffuse Fast");
    Shader& transparent = AddShader("", "Alpha/Diffuse");

    const struct
    {
        const char* name;
        Shader* expected;
    } cases[] = {
        {" Glossy", &specular},
        {"Specular", &specular},
        {"Glossy", nullptr},
        {"specular", nullptr},
        {" Diffuse", &diffuse},
        {" Diffuse (fast)", &fast},
        // The current name "Bumped Diffuse" is not registered; the trimmed
        // old name does not count.
        {" Bumped", nullptr},
        {"Bumped", &trimmed},
        // A registered name wins over the table.
        {"Alpha/Diffuse", &transparent},
        {"Alpha/Glossy", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Mapper->FindShaderByName(c.name), c.expected) << "'" << c.name << "'";

    // The table works from the name only: "Decal" is not registered here, yet its old name still
    // maps to it. A current name is not a key, so it gives null.
    EXPECT_STREQ(GetCurrentNameOfLegacyShader(" Decal"), "Decal");
    EXPECT_STREQ(GetCurrentNameOfLegacyShader("ParallaxBump/IlluminSpecular"), "Self-Illumin/Parallax Specular");
    EXPECT_EQ(GetCurrentNameOfLegacyShader("Decal"), nullptr);
}

TEST_F(ScriptMapperTest, AnOrdinaryShaderWinsOverAPlaceholderOfTheSameName)
{
    for (bool placeholderFirst : {true, false})
    {
        SCOPED_TRACE(placeholderFirst ? "placeholder has the lower id" : "placeholder has the higher id");
        Shader& first = AddShader("", "Diffuse");
        Shader& second = AddShader("", "Diffuse");
        Shader& placeholder = placeholderFirst ? first : second;
        Shader& ordinary = placeholderFirst ? second : first;
        // The flags change after registration, so the choice cannot rest on what they were when
        // the name was added.
        placeholder.SetHideFlags(13);
        EXPECT_EQ(m_Mapper->FindShaderByName("Diffuse"), &ordinary);

        // With only placeholders left the first resolvable one is taken.
        Destroy(ordinary);
        EXPECT_EQ(m_Mapper->FindShaderByName("Diffuse"), &placeholder);
        Destroy(placeholder);
        // Destroying a shader also ends its registration, so the next round starts with no
        // "Diffuse" left over.
        EXPECT_EQ(m_Mapper->FindShaderByName("Diffuse"), nullptr);
    }
}

TEST_F(ScriptMapperTest, RemovingMarksTheRegistryChangedEvenForAnUnknownShader)
{
    Shader& shader = AddShader("", "Kept");
    // With the flags cleared first, the bit checked below can only come from the removal that
    // found nothing.
    m_Mapper->ClearDirtyAfterRead();
    EXPECT_FALSE(m_Mapper->RemoveShader(nullptr));
    EXPECT_NE(m_Mapper->GetFlags() & 1u, 0u);
    EXPECT_EQ(m_Mapper->FindShaderByName("Kept"), &shader);

    EXPECT_TRUE(m_Mapper->RemoveShader(&shader));
    EXPECT_EQ(m_Mapper->FindShaderByName("Kept"), nullptr);
    EXPECT_TRUE(m_Mapper->GetShaders().GetObjectToName().empty());
}

TEST_F(ScriptMapperTest, ShadersFindTheirFallbacksThroughTheRegistryAndCyclesEnd)
{
    // A cannot find B yet; B then finds A.
    Shader& a = AddShader("Shader \"A\" { SubShader { Cull Off Pass { } } Fallback \"B\" }", "A");
    Shader& b = AddShader("", "B");
    b.SetScriptText("Shader \"B\" { SubShader { Cull Front Pass { } } Fallback \"A\" }");
    // A keeps its own subshader only, while B has its own plus the one taken from A: 1 + 1 = 2.
    EXPECT_EQ(a.GetParsedShader()->GetSubShaders().size(), 1u);
    EXPECT_EQ(b.GetParsedShader()->GetSubShaders().size(), 2u);
    EXPECT_EQ(b.GetParsedShader()->GetFallbackDependencies(), std::vector<InstanceID>{a.GetInstanceID()});

    // Both are parsed again: the first to parse takes the other, which is
    // parsed on demand and whose look-up of the first finds nothing while
    // that parse runs.
    Shader::ClearAll();
    ASSERT_TRUE(a.IsSupported());
    ASSERT_TRUE(b.IsSupported());
    // The counts are compared as a pair because either shader may be the first to parse. The outer
    // parse ends with 2 subshaders and the inner one with 1.
    const size_t aCount = a.GetParsedShader()->GetSubShaders().size();
    const size_t bCount = b.GetParsedShader()->GetSubShaders().size();
    EXPECT_EQ(std::min(aCount, bCount), 1u);
    EXPECT_EQ(std::max(aCount, bCount), 2u);
    EXPECT_FALSE(a.NeedsParse());
    EXPECT_FALSE(b.NeedsParse());
}
} // namespace
