#pragma once

#include "PlatformDependent/GLContext/GLContext.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// A fixture for tests that draw through a real OpenGL device with no
// display: SDL's offscreen video driver gives an EGL context on Mesa's
// software renderer. The device is made for each test and destroyed after it.
template <typename Function> Function GetGLEntryPoint(const char* name)
{
    return reinterpret_cast<Function>(GetGLProcAddress(name));
}

class GfxDeviceGLTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override
    {
        LogCapture log;
        ASSERT_TRUE(InitializeGfxDevice()) << log.GetText();
        m_Device = static_cast<GfxDeviceGL*>(&GetGfxDevice());
        m_Device->SetViewport(0, 0, 32, 32);
    }

    void TearDown() override { DestroyGfxDevice(); }

    GLFunctions& GL() { return GetGLFunctions(); }

    int GetInteger(GLenum name)
    {
        GLint value = 0;
        GL().GetIntegerv(name, &value);
        return value;
    }

    ColorRGBA32 ReadPixel(int x, int y)
    {
        ColorRGBA32 pixel = {};
        EXPECT_TRUE(m_Device->ReadPixels(x, y, 1, 1, &pixel));
        return pixel;
    }

    // A level of a 2D texture or of a cube face as 8-bit RGBA rows.
    std::vector<uint8_t> ReadTextureLevel(TextureID texture, GLenum target, int level, int width, int height)
    {
        auto getTexImage = GetGLEntryPoint<void (*)(GLenum, GLint, GLenum, GLenum, void*)>("glGetTexImage");
        m_Device->SetTexture(0, texture, target == GL_TEXTURE_2D ? kTexDim2D : kTexDimCube, false);
        GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        getTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    GLuint MakeTexture()
    {
        GLuint name = 0;
        GL().GenTextures(1, &name);
        GL().BindTexture(GL_TEXTURE_2D, name);
        const uint8_t pixels[16] = {};
        GL().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        m_Device->InvalidateState();
        return name;
    }

    GfxDeviceGL* m_Device = nullptr;
};
