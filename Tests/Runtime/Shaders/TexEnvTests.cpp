/*
 * Checks when a TexEnv sends its state to the device, which scale and matrix it works out, and how
 * it stays linked to the texture it shows. ApplyToUnit is judged by the text of the calls the
 * recording device keeps, in which the unit comes first and the texture second. Calls add up over
 * a test unless it clears them, so the expected counts are running totals. The scale and offset
 * override, the default textures and the graphics caps are globals, and the tests that change them
 * put them back at their end.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/Graphics/FakeTexture.h"

#include <algorithm>

namespace
{
class TexEnvTest : public ShaderTest
{
protected:
    // Matches the start of a call only, so a prefix may leave out trailing arguments; "SetTexture
    // 0 8" counts the call whatever follows the texture.
    int CountCalls(const std::string& prefix) const
    {
        const auto& calls = m_Device->GetCalls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const std::string& call)
                                              { return call.compare(0, prefix.size(), prefix) == 0; }));
    }
};

TEST_F(TexEnvTest, AnUnchangedTexEnvIsBoundOnceUntilItChanges)
{
    TexEnv texEnv;
    texEnv.SetTexture(TextureID{8}, 1.0f, 1.0f);
    texEnv.SetTextureScale(2.0f, 3.0f);
    texEnv.ApplyToUnit(1, -1);
    texEnv.ApplyToUnit(1, -1);
    EXPECT_EQ(1, CountCalls("SetTexture 1 8 2"));
    EXPECT_EQ(1, CountCalls("ActivateTextureUnit 1"));

    // A changed setting makes the cached binding stale although the texture is the same, so the
    // next apply sends everything again.
    texEnv.SetTexGenMode(kTexGenSphereMap);
    texEnv.ApplyToUnit(1, -1);
    EXPECT_EQ(2, CountCalls("SetTexture 1 8 2"));
    // Another unit has its own cache entry.
    texEnv.ApplyToUnit(2, -1);
    EXPECT_EQ(1, CountCalls("SetTexture 2 8 2"));
    // The device forgetting the unit forces a full apply.
    m_Device->InvalidateState();
    texEnv.ApplyToUnit(1, -1);
    // The total of three is the first apply, the one after the tex-gen change and this one.
    EXPECT_EQ(3, CountCalls("SetTexture 1 8 2"));
}

// The cache cannot be used here: the lightmap override is a global that can change while the
// TexEnv itself does not, and a matrix property is likewise looked up by name.
TEST_F(TexEnvTest, MatrixPropertiesAndLightmapModeApplyEveryTime)
{
    TexturePropertyDefault withMatrix;
    withMatrix.matrixProperty = FastPropertyName("_Projector");
    TexturePropertyDefault lightmap;
    lightmap.lightmapMode = true;
    for (const TexturePropertyDefault* initial : {&withMatrix, &lightmap})
    {
        // Each variant starts from no calls, so the count of two belongs to its own two applies.
        m_Device->ClearCalls();
        TexEnv texEnv(*initial);
        texEnv.SetTexture(TextureID{8}, 1.0f, 1.0f);
        texEnv.ApplyToUnit(0, -1);
        texEnv.ApplyToUnit(0, -1);
        EXPECT_EQ(2, CountCalls("SetTexture 0 8"));
    }
}

TEST_F(TexEnvTest, LightmapModeBindsTheOverrideTextureWhenThereIsOne)
{
    TexturePropertyDefault lightmap;
    lightmap.lightmapMode = true;
    TexEnv texEnv(lightmap);
    texEnv.SetTexture(TextureID{8}, 1.0f, 1.0f);
    const float scaleOffset[4] = {0.5f, 0.5f, 0.25f, 0.0f};

    SetTextureScaleOffsetOverride(scaleOffset, TextureID{30});
    texEnv.ApplyToUnit(0, -1);
    EXPECT_TRUE(m_Device->HasCall("SetTexture 0 30"));
    // The four values are scale x, scale y, offset x and offset y.
    const float* sent = texEnv.GetLastScaleOffset();
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.25f, 0.0f}), std::vector<float>(sent, sent + 4));

    // With no override texture the TexEnv's own texture, 8, is bound again, even though the scale
    // and offset are still overridden.
    SetTextureScaleOffsetOverride(scaleOffset, TextureID{});
    texEnv.ApplyToUnit(0, -1);
    EXPECT_TRUE(m_Device->HasCall("SetTexture 0 8"));
    ResetTextureScaleOffsetOverride();
}

TEST_F(TexEnvTest, AnEmptyTexEnvBindsTheDefaultTextureOfItsDeclaredDimension)
{
    SetDefaultTextureForDimension(kTexDimCube, TextureID{52});
    TexturePropertyDefault cube;
    cube.declaredDimension = kTexDimCube;
    cube.bindDimension = kTexDimCube;
    // No texture is set on purpose, so the apply has to fall back on texture 52, registered above
    // for cubes.
    TexEnv texEnv(cube);
    texEnv.ApplyToUnit(3, -1);
    EXPECT_TRUE(m_Device->HasCall("SetTexture 3 52 4"));
    SetDefaultTextureForDimension(kTexDimCube, TextureID{});
}

TEST(TexEnv, ScaleAndOffsetSnapToTheirNeutralValues)
{
    TexEnv texEnv;
    // The value is about 5e-7 away from 1, close enough to be stored as exactly 1, which keeps the
    // matrix an identity.
    texEnv.SetTextureScale(1.0000005f, 1.0f);
    EXPECT_EQ(1.0f, texEnv.GetScaleOffset()[0]);
    EXPECT_TRUE(texEnv.IsMatrixIdentity());

    texEnv.SetTextureOffset(0.5f, 0.0f);
    EXPECT_FALSE(texEnv.IsMatrixIdentity());
    // Element 12 holds the x offset.
    EXPECT_EQ(0.5f, texEnv.GetMatrix().data[12]);
    // A snapped value leaves a cleared identity flag cleared.
    texEnv.SetTextureScale(1.0000005f, 1.0f);
    // The offset is still 0.5 here, so setting the identity flag from the scale alone would be
    // wrong.
    EXPECT_FALSE(texEnv.IsMatrixIdentity());
    texEnv.SetTextureOffset(0.0000001f, 0.0f);
    EXPECT_EQ(0.0f, texEnv.GetScaleOffset()[2]);
}

TEST(TexEnv, RotationBuildsTheMatrixFromScaleAndOffset)
{
    TexEnv texEnv;
    texEnv.SetRotation(90.0f);
    const Matrix4x4f& m = texEnv.GetMatrix();
    // The cosine of 90 degrees is not exactly 0 in floating point, hence the tolerance; the sine
    // terms come out as -1 and 1.
    EXPECT_NEAR(0.0f, m.data[0], 1e-6f);
    EXPECT_FLOAT_EQ(-1.0f, m.data[1]);
    EXPECT_FLOAT_EQ(1.0f, m.data[4]);
    EXPECT_NEAR(0.0f, m.data[5], 1e-6f);

    // With a rotation, scale changes rebuild the whole matrix.
    texEnv.SetTextureScale(2.0f, 2.0f);
    // The rotation term of -1 times the scale of 2 gives -2; writing the scale onto the diagonal
    // alone would lose the rotation.
    EXPECT_FLOAT_EQ(-2.0f, texEnv.GetMatrix().data[1]);
    texEnv.ResetMatrix();
    EXPECT_EQ(kIdentityMatrix4x4f, texEnv.GetMatrix());
    EXPECT_TRUE(texEnv.IsMatrixIdentity());
}

TEST(TexEnv, IdentityIsUniqueAndAFreshVersionIsTwo)
{
    TexEnv a;
    TexEnv b;
    const TexEnv copy(a);
    EXPECT_EQ(2u, a.GetVersion());
    EXPECT_NE(a.GetIdentity(), b.GetIdentity());
    EXPECT_NE(a.GetIdentity(), copy.GetIdentity());
    // A copy gets an identity of its own and starts at version 0 instead of taking over the 2 of
    // its source.
    EXPECT_EQ(0u, copy.GetVersion());
}

TEST_F(TexEnvTest, TexturesReachTheTexEnvsShowingThem)
{
    FakeTexture* texture = MakeFakeTexture();
    // Set before the texture is assigned, so the checks below show that AssignTexture reads the
    // texture's current values.
    texture->SetUVScale(0.5f, 0.25f);
    texture->GetMutableSettings().m_MipBias = -1.0f;
    TexEnv texEnv;
    texEnv.AssignTexture(texture->GetInstanceID(), TextureID{texture->GetInstanceID()}, kTexDim2D);
    EXPECT_EQ(0.5f, texEnv.GetUVScaleX());
    EXPECT_EQ(-1.0f, texEnv.GetMipBias());

    {
        // A copy shows the same texture and hears from it too.
        TexEnv copy(texEnv);
        texture->SetMipMapBias(2.0f);
        EXPECT_EQ(2.0f, texEnv.GetMipBias());
        EXPECT_EQ(2.0f, copy.GetMipBias());
    }
    const uint32_t version = texEnv.GetVersion();
    texture->SetUVScale(1.0f, 1.0f);
    // The UV scale is announced by a separate call, while SetMipMapBias above reached the TexEnvs
    // by itself.
    texture->NotifyUVScaleChanged();
    EXPECT_EQ(1.0f, texEnv.GetUVScaleY());
    // The version has to rise, since a new UV scale changes what an apply must send.
    EXPECT_GT(texEnv.GetVersion(), version);

    // A raw device texture leaves the texture's list.
    texEnv.SetTexture(TextureID{90}, 1.0f, 1.0f);
    EXPECT_FALSE(texEnv.IsLinkedToTexture());
    EXPECT_TRUE(texture->GetTextureUsers().IsEmpty());

    // A texture dying first unlinks the TexEnvs showing it.
    texEnv.AssignTexture(texture->GetInstanceID(), TextureID{texture->GetInstanceID()}, kTexDim2D);
    DestroyObject(texture);
    EXPECT_FALSE(texEnv.IsLinkedToTexture());
}

TEST_F(TexEnvTest, UVScaleFoldsIntoTheSentMatrixAndScale)
{
    TexEnv texEnv;
    texEnv.SetTexture(TextureID{8}, 0.5f, 0.25f);
    texEnv.SetTextureScale(2.0f, 2.0f);
    texEnv.ApplyToUnit(0, -1);
    const float* sent = texEnv.GetLastScaleOffset();
    // Texture scale times UV scale: 2 * 0.5 = 1 for x and 2 * 0.25 = 0.5 for y.
    EXPECT_EQ(1.0f, sent[0]);
    EXPECT_EQ(0.5f, sent[1]);
    EXPECT_TRUE(m_Device->HasCall("SetTextureTransform 0 2 0 0"));
}

TEST_F(TexEnvTest, ProjectedLightTexturesNeedProjectedTexcoords)
{
    // A copy by value, while caps below refers to the live object; the last line writes the copy
    // back.
    GraphicsCaps saved = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasCubeMaps = true;
    const FastPropertyName light("_LightTexture0");
    const FastPropertyName plain("_MainTex");
    // Only the light texture's answer follows the cap; an ordinary property is supported either
    // way.
    for (bool projected : {false, true})
    {
        caps.hasProjectedTexcoords = projected;
        EXPECT_EQ(projected, IsTexturePropertySupported(light, kTexDim2D));
        EXPECT_TRUE(IsTexturePropertySupported(plain, kTexDim2D));
    }
    caps.hasCubeMaps = false;
    EXPECT_FALSE(IsTexturePropertySupported(plain, kTexDimCube));
    GetGraphicsCaps() = saved;
}
} // namespace
