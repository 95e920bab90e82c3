/*
 * Exercises render textures and cube maps against a real OpenGL device, reading pixels back
 * instead of inspecting recorded calls. A texture is configured, made the active target or created
 * directly, and then checked through its device texture, which is found by the object's instance
 * ID. The active texture and the anisotropy mode are static state shared between tests, so they
 * are set back at the end. Cases that need optional hardware features are skipped where the device
 * lacks them.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextureFill.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLTestFixture.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class RenderTextureGLTest : public GfxDeviceGLTest
{
protected:
    void TearDown() override
    {
        // The active texture is static and would outlive the test, so the screen becomes the
        // target before the base fixture tears down.
        RenderTexture::SetActive(nullptr);
        GfxDeviceGLTest::TearDown();
    }
};

std::vector<uint8_t> Pixel(const std::vector<uint8_t>& rows, int width, int x, int y)
{
    // Rows are tightly packed with four bytes per texel: x 10, y 20 in a width of 64 gives (20 *
    // 64 + 10) * 4 = 5160.
    const size_t at = (size_t(y) * width + x) * 4;
    return std::vector<uint8_t>(rows.begin() + std::ptrdiff_t(at), rows.begin() + std::ptrdiff_t(at + 4));
}

TEST_F(RenderTextureGLTest, WhatIsDrawnIntoAnActiveTextureIsSampledFromItsDeviceTexture)
{
    ObjectPtr<RenderTexture> texture = CreateOwnedObject<RenderTexture>();
    texture->SetIsPowerOfTwo(true);
    texture->SetWidth(64);
    texture->SetHeight(32);
    // No Create call comes before this; activation itself has to make the target.
    RenderTexture::SetActive(texture.get());
    ASSERT_TRUE(texture->IsCreated());
    ASSERT_EQ(texture.get(), RenderTexture::GetActive());
    EXPECT_EQ((RectInt{0, 0, 64, 32}), m_Device->GetViewport());
    m_Device->Clear(true, true, ColorRGBA{1, 0, 0, 1}, 1.0f);
    EXPECT_EQ((ColorRGBA32{255, 0, 0, 255}), ReadPixel(63, 31));

    // Back on the screen, which keeps its own contents.
    RenderTexture::SetActive(nullptr);
    m_Device->SetViewport(0, 0, 32, 32);
    m_Device->Clear(true, true, ColorRGBA{0, 0, 1, 1}, 1.0f);
    const std::vector<uint8_t> pixels = ReadTextureLevel(TextureID{texture->GetInstanceID()}, GL_TEXTURE_2D, 0, 64, 32);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Pixel(pixels, 64, 10, 20));
    EXPECT_EQ((ColorRGBA32{0, 0, 255, 255}), ReadPixel(5, 5));
}

// Under the quality levels' forced anisotropy only a power-of-two colour
// texture filters anisotropically: depth maps are compared, and rectangle
// textures are read texel for texel by the screen-space passes.
TEST_F(RenderTextureGLTest, ForcedAnisotropySparesDepthAndRectangleTextures)
{
    if (!GetGraphicsCaps().hasAnisoFilter || !GetGraphicsCaps().hasRenderToRectTexture)
        GTEST_SKIP() << "no anisotropic filtering or rectangle targets";
    const auto getParameter = GetGLEntryPoint<void (*)(GLenum, GLenum, GLfloat*)>("glGetTexParameterfv");
    const struct
    {
        bool powerOfTwo;
        int colorFormat;
        bool anisotropic;
    } cases[] = {
        {true, kRTFormatARGB32, true},
        {false, kRTFormatARGB32, false},
        {true, kRTFormatDepth, false},
    };
    // Set before the loop, so that each texture is created with the mode already in force.
    Texture::SetAnisotropicFilteringMode(2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "power of two " << c.powerOfTwo << ", format " << c.colorFormat);
        ObjectPtr<RenderTexture> texture = CreateOwnedObject<RenderTexture>();
        texture->SetIsPowerOfTwo(c.powerOfTwo);
        texture->SetWidth(64);
        texture->SetHeight(32);
        texture->SetColorFormat(c.colorFormat);
        if (c.colorFormat == kRTFormatDepth && !GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth])
            continue;
        if (!texture->Create())
        {
            ADD_FAILURE() << "not created";
            continue;
        }
        const TextureDimension dimension = texture->GetDimension();
        // glGetTexParameterfv reads whichever texture is bound, so this one is bound first, under
        // its own dimension.
        m_Device->SetTexture(0, TextureID{texture->GetInstanceID()}, dimension, false);
        GLfloat anisotropy = 0.0f;
        getParameter(dimension == kTexDimRect ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                     &anisotropy);
        EXPECT_EQ(c.anisotropic, anisotropy > 1.0f) << anisotropy;
    }
    Texture::SetAnisotropicFilteringMode(1);
}

void Green(uint8_t* texel, int, int, int face, int, int, int)
{
    // Red differs per face, from 0 to 200, so a face uploaded to the wrong slot shows up.
    texel[0] = uint8_t(face * 40);
    texel[1] = 255;
    texel[2] = 0;
    texel[3] = 255;
}

TEST_F(RenderTextureGLTest, ACubeMapUploadsAllSixFaces)
{
    ASSERT_TRUE(GetGraphicsCaps().hasCubeMaps);
    Cubemap* cube = CreateBuiltinCubemap(4, kTexFormatRGBA32, &Green);
    ASSERT_NE(nullptr, cube);
    // OpenGL numbers the six face targets consecutively from positive X, so adding the index
    // selects the face.
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<uint8_t> pixels =
            ReadTextureLevel(TextureID{cube->GetInstanceID()}, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, 4, 4);
        EXPECT_EQ((std::vector<uint8_t>{uint8_t(face * 40), 255, 0, 255}), Pixel(pixels, 4, 3, 2)) << face;
    }
    DestroyObject(cube);
}
} // namespace
