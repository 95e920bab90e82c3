#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLDrawFixture.h"

namespace
{
// Materials drawing through a real OpenGL device with no display.
class MaterialDrawTest : public GfxDeviceGLDrawTest
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
        SetCurrentShader(nullptr);
        CleanupShaderSystem();
        GfxDeviceGLDrawTest::TearDown();
    }

    Material& MakeMaterial(const char* shaderText)
    {
        Material* material = Material::CreateMaterialFromShaderText(shaderText, 0);
        m_Objects.push_back(material);
        m_Objects.push_back(material->GetShader());
        return *material;
    }

    // A quad over the whole frame with no vertex colours, so the pass's
    // colour is the one drawn; answers the centre pixel.
    ColorRGBA32 DrawPlainQuad()
    {
        m_Device->ImmediateBegin(kPrimitiveQuads);
        m_Device->ImmediateVertex(-1.0f, -1.0f, 0.0f);
        m_Device->ImmediateVertex(1.0f, -1.0f, 0.0f);
        m_Device->ImmediateVertex(1.0f, 1.0f, 0.0f);
        m_Device->ImmediateVertex(-1.0f, 1.0f, 0.0f);
        m_Device->ImmediateEnd();
        return ReadPixel(16, 16);
    }

    std::vector<Object*> m_Objects;
};

// The frame is drawn untransformed with culling and depth off in the
// passes, so only the colour is under test.
TEST_F(MaterialDrawTest, AQuadDrawnWithAMaterialTakesItsShadersColour)
{
    Material& red = MakeMaterial("Shader \"Red\" { SubShader { Pass { Cull Off ZTest Always Color (1,0,0,1) } } }");
    ASSERT_TRUE(red.GetShader()->IsSupported());
    BeginQuad();
    ASSERT_TRUE(red.SetPass(0));
    ExpectColorNear(ColorRGBA32{255, 0, 0, 255}, DrawPlainQuad(), "fixed colour");

    // The colour can come from the material's own values.
    Material& tinted = MakeMaterial("Shader \"Tint\" { Properties { _Color (\"C\", Color) = (1,1,1,1) } SubShader { "
                                    "Pass { Cull Off ZTest Always Color [_Color] } } }");
    tinted.SetColor(FastPropertyName("_Color"), ColorRGBA{0, 1, 0, 1});
    BeginQuad();
    ASSERT_TRUE(tinted.SetPass(0));
    ExpectColorNear(ColorRGBA32{0, 255, 0, 255}, DrawPlainQuad(), "material colour");
}
} // namespace
