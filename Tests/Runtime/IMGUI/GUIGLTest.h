#pragma once

#include "Runtime/Math/Color.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"

#include <vector>

class RenderTexture;

// GUI drawing through a real OpenGL device with no display, into a render
// texture read back in GUI pixels (y growing downwards). A test's own
// TearDown destroys what it made, then calls this one, which also lets go of
// what the GUI made for the device.
class GUIGLTest : public OffscreenGLTest
{
protected:
    GUIGLTest(int width, int height)
        : m_Width(width)
        , m_Height(height)
    {
    }

    void SetUp() override;
    void TearDown() override;

    // Clears the target to black and draws into it with the GUI's pixel
    // matrix, clipped to clip.
    void BeginDrawing(const Rectf& clip);
    // Every pixel of the target, row by row from the top, alpha as drawn.
    std::vector<ColorRGBA32> ReadAll();

    const int m_Width;
    const int m_Height;

private:
    RenderTexture* m_Target = nullptr;
};
