#pragma once

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLTestFixture.h"
#include "Tests/Support/Shaders/ScopedPropertySheetScopes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Draws full-frame quads through a real OpenGL device reading the property
// sheets, with textures and
// values published in global property scope 0 so that passes, stages and
// programs resolve them as they would in a game. Capabilities a test narrows
// come back after it.
class GfxDeviceGLDrawTest : public GfxDeviceGLTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        SetGlobalPropertySheet(0, &m_Globals);
        // Property values resolve only while a shader is current.
        SetCurrentPropertySheet(&m_ShaderSheet);
    }

    void TearDown() override
    {
        SetCurrentPropertySheet(nullptr);
        SetGlobalPropertySheet(0, nullptr);
        if (!m_Textures.empty())
            GL().DeleteTextures(GLsizei(m_Textures.size()), m_Textures.data());
        GetGraphicsCaps() = m_SavedCaps;
        GfxDeviceGLTest::TearDown();
    }

    // A one-texel texture shown by the property of that name.
    FastPropertyName PublishTexture(const char* property, ColorRGBA32 texel)
    {
        GLuint name = 0;
        GL().GenTextures(1, &name);
        GL().BindTexture(GL_TEXTURE_2D, name);
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GL().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
        m_Textures.push_back(name);
        m_Device->InvalidateState();
        const FastPropertyName id(property);
        m_Globals.GetOrCreateTexEnv(id).AssignTexture(0, TextureID{int32_t(name)}, kTexDim2D);
        return id;
    }

    // Clears to transparent black, then sets up an untransformed frame.
    void BeginQuad()
    {
        m_Device->Clear(true, true, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
        m_Device->SetProjectionMatrix(kIdentityMatrix4x4f);
        m_Device->LoadIdentityWorld();
        m_Device->SetDepthState(kFuncDisabled, kDepthWriteOff);
        m_Device->SetCullMode(kCullOff);
    }

    // One quad over the whole frame in vertexColor; answers the centre pixel.
    ColorRGBA32 DrawQuad(ColorRGBA32 vertexColor)
    {
        m_Device->ImmediateBegin(kPrimitiveQuads);
        m_Device->ImmediateColor(vertexColor.r / 255.0f, vertexColor.g / 255.0f, vertexColor.b / 255.0f,
                                 vertexColor.a / 255.0f);
        m_Device->ImmediateTexCoordAll(0.5f, 0.5f, 0.0f);
        m_Device->ImmediateVertex(-1.0f, -1.0f, 0.0f);
        m_Device->ImmediateVertex(1.0f, -1.0f, 0.0f);
        m_Device->ImmediateVertex(1.0f, 1.0f, 0.0f);
        m_Device->ImmediateVertex(-1.0f, 1.0f, 0.0f);
        m_Device->ImmediateEnd();
        return ReadPixel(16, 16);
    }

    ScopedPropertySheetScopes m_Scopes;
    PropertySheet m_Globals;
    PropertySheet m_ShaderSheet;
    GraphicsCaps m_SavedCaps;
    std::vector<GLuint> m_Textures;
};

// Rasterisers round differently; two steps of 255 are within any of them.
inline void ExpectColorNear(ColorRGBA32 expected, ColorRGBA32 actual, const std::string& what)
{
    const int tolerance = 2;
    EXPECT_LE(std::abs(int(expected.r) - int(actual.r)), tolerance) << what;
    EXPECT_LE(std::abs(int(expected.g) - int(actual.g)), tolerance) << what;
    EXPECT_LE(std::abs(int(expected.b) - int(actual.b)), tolerance) << what;
    EXPECT_LE(std::abs(int(expected.a) - int(actual.a)), tolerance) << what;
}
