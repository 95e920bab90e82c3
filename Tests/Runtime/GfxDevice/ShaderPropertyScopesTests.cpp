/*
 * Checks that floats and vectors take their value either from a literal or, once bound to a
 * property, from the process-wide reader of shader properties. A fake reader with one float and
 * one vector supplies the found values, and its currentSheet flag plays the part of a current
 * shader. The last test runs with no reader at all and has to put the earlier one back, since the
 * setting outlives the test.
 */
#include "Runtime/GfxDevice/FloatOrProperty.h"
#include "Runtime/GfxDevice/ShaderPropertyScopes.h"
#include "Tests/Runtime/GfxDevice/FakeShaderPropertyScopes.h"

#include <gtest/gtest.h>

namespace
{
TEST(ShaderPropertyScopes, PropertyBackedNumbersReadTheInstalledReader)
{
    FakeShaderPropertyScopes scopes;
    scopes.floats[FastPropertyName("_Shininess")] = 0.25f;
    scopes.vectors[FastPropertyName("_Color")] = Vector4f{1.0f, 2.0f, 3.0f, 4.0f};

    const struct
    {
        const char* what;
        bool currentSheet;
        const char* property;
        float expected;
    } cases[] = {
        {"a literal", true, nullptr, 7.0f},
        {"a literal while no shader is current", false, nullptr, 7.0f},
        {"a property found in the scopes", true, "_Shininess", 0.25f},
        {"a property found nowhere", true, "_Nowhere", 0.0f},
        {"a property while no shader is current", false, "_Shininess", 0.0f},
    };
    for (const auto& c : cases)
    {
        scopes.currentSheet = c.currentSheet;
        FloatOrProperty value(7.0f);
        if (c.property != nullptr)
            value.SetProperty(c.property);
        EXPECT_EQ(c.expected, value.Evaluate()) << c.what;
    }

    // The last case of the loop left the flag false, which would turn the bound component into 0.
    scopes.currentSheet = true;
    VectorOrProperty components(1.0f, 0.0f, 0.0f, 9.0f);
    components.Component(1).SetProperty("_Shininess");
    EXPECT_EQ((Vector4f{1.0f, 0.25f, 0.0f, 9.0f}), components.Evaluate());
    // A vector property replaces the four components.
    components.SetVectorProperty("_Color");
    EXPECT_EQ((Vector4f{1.0f, 2.0f, 3.0f, 4.0f}), components.Evaluate());
    // A bound vector without a current sheet gives zeros and does not fall back to the literals 1,
    // 0, 0, 9.
    scopes.currentSheet = false;
    EXPECT_EQ((Vector4f{0.0f, 0.0f, 0.0f, 0.0f}), components.Evaluate());
}

TEST(ShaderPropertyScopes, WithoutAReaderNothingIsFoundAndNothingBound)
{
    const ShaderPropertyScopes& installed = GetShaderPropertyScopes();
    SetShaderPropertyScopes(nullptr);
    const ShaderPropertyScopes& none = GetShaderPropertyScopes();
    const FastPropertyName name("_MainTex");
    EXPECT_FALSE(none.HasCurrentSheet());
    EXPECT_EQ(0.0f, none.FindFloat(name));
    EXPECT_EQ((Vector4f{0.0f, 0.0f, 0.0f, 0.0f}), none.FindVector(name));
    EXPECT_EQ(kIdentityMatrix4x4f, none.FindMatrix(name));
    EXPECT_EQ(-1, none.GetTexturePropertyInfo(name).dimension);
    // No expectation follows: the call only has to return.
    none.ApplyTexture(name, FastPropertyName(), 0);
    FloatOrProperty value;
    value.SetProperty("_MainTex");
    EXPECT_EQ(0.0f, value.Evaluate());
    SetShaderPropertyScopes(&installed);
}
} // namespace
