/*
 * Checks that code on the device side sees the values held in property sheets, and that a global
 * texture is published to the scope-0 sheet. The tests fill local sheets, register them as global
 * or current, and then read them back through GetShaderPropertyScopes or look at the calls the
 * fake device recorded.
 */
#include "Runtime/GfxDevice/FloatOrProperty.h"
#include "Runtime/GfxDevice/ShaderPropertyScopes.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/Graphics/FakeTexture.h"

#include <algorithm>
#include <string>

namespace
{
// The device reads the sheets through the reader the shader side installs
// at start-up, with the sheets' own scope rules.
TEST_F(ShaderTest, TheDeviceReadsThePropertySheetsThroughTheInstalledReader)
{
    const FastPropertyName shininess("_Shininess"), color("_Color"), projector("_Projector"), cookie("_Cookie");
    PropertySheet current, globals;
    current.SetFloat(shininess, 0.5f);
    globals.SetFloat(shininess, 0.75f);
    globals.SetVector(color, Vector4f{1.0f, 2.0f, 3.0f, 4.0f});
    Matrix4x4f projection = kIdentityMatrix4x4f;
    // Elements are stored column by column, so 12 is row 0, column 3. The value makes this matrix
    // differ from the identity that a missing name gives.
    projection.data[12] = 5.0f;
    globals.SetMatrix(projector, projection);
    globals.GetOrCreateTexEnv(cookie).SetTexture(TextureID{8}, 1.0f, 1.0f);
    SetGlobalPropertySheet(0, &globals);

    const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
    EXPECT_FALSE(scopes.HasCurrentSheet());
    FloatOrProperty value;
    value.SetProperty("_Shininess");
    // Zero is expected although the globals already hold 0.75: without a current sheet the globals
    // are not consulted.
    EXPECT_EQ(0.0f, value.Evaluate()) << "no shader is current";

    // The scopes reference was taken earlier, so it must notice the new current sheet without
    // being fetched again.
    SetCurrentPropertySheet(&current);
    EXPECT_TRUE(scopes.HasCurrentSheet());
    EXPECT_EQ(0.5f, value.Evaluate()) << "the current sheet comes before the globals";
    EXPECT_EQ((Vector4f{1.0f, 2.0f, 3.0f, 4.0f}), scopes.FindVector(color));
    EXPECT_EQ(projection, scopes.FindMatrix(projector));
    EXPECT_EQ(kIdentityMatrix4x4f, scopes.FindMatrix(FastPropertyName("_Nowhere")));
    const TexEnv& texEnv = *globals.FindTexEnv(cookie);
    EXPECT_EQ(texEnv.GetBindDimension(), scopes.GetTexturePropertyInfo(cookie).dimension);

    // Does two things: it stores the matrix name in the entry found through the globals and binds
    // texture 8 to unit 3.
    scopes.ApplyTexture(cookie, projector, 3);
    EXPECT_EQ(projector, texEnv.GetMatrixProperty());
    const auto& calls = m_Device->GetCalls();
    EXPECT_NE(calls.end(), std::find_if(calls.begin(), calls.end(),
                                        [](const std::string& call) { return call.starts_with("SetTexture 3 8"); }));
}

TEST_F(ShaderTest, AGlobalShaderTextureShowsTheTextureWithAnIdentityMatrix)
{
    FakeTexture* texture = MakeFakeTexture();
    const FastPropertyName name("_ReflectionTex");
    // Without a scope-0 sheet there is nowhere to publish.
    SetGlobalShaderTexture(name, *texture);

    PropertySheet globals;
    SetGlobalPropertySheet(0, &globals);
    // The scale is set first so that the checks below can show that publishing the texture resets
    // it from 2 to 1.
    globals.SetTextureScale(name, 2.0f, 3.0f);
    SetGlobalShaderTexture(name, *texture);
    const TexEnv* texEnv = globals.FindTexEnv(name);
    ASSERT_NE(nullptr, texEnv);
    EXPECT_EQ(texture->GetInstanceID(), texEnv->GetTextureInstance());
    EXPECT_TRUE(texEnv->IsMatrixIdentity());
    EXPECT_EQ(1.0f, texEnv->GetScaleOffset()[0]);
    DestroyObject(texture);
}
} // namespace
