#pragma once

#include "Runtime/Math/Color.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
#include "Tests/Support/Shaders/ScopedPropertySheetScopes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class Scene;

// A test drawing through a real OpenGL device, reading the property sheets,
// with no display (SDL's
// offscreen driver on Mesa's software renderer): before each test the
// device, a scene and a render manager whose window is kWindowSize pixels
// square; after it, shaders and device go. A test's own TearDown destroys
// what it made, then calls this one. Pictures are read back pixel by pixel.
class OffscreenGLTest : public testing::Test
{
protected:
    static constexpr int kWindowSize = 32;

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A new render manager in the slot, with the same window; the old one
    // and its cameras go first (one manager in the slot at a time).
    void ResetRenderManager();
    // An enabled camera 5 units before the origin looking at it, clearing
    // to blue.
    Camera& AddCameraBeforeOrigin(const std::string& label);
    // One frame's camera steps as the player loop runs them: moved
    // renderers refreshed, then the offscreen cameras and the screen ones.
    void RenderFrame();
    // The pixel of the current render target.
    static ColorRGBA32 ReadPixel(int x, int y);
    // Red, green and blue within one step each: a half may round either way.
    static bool IsNearColor(const ColorRGBA32& a, const ColorRGBA32& b);

    std::unique_ptr<RenderManagerFixture> fixture;

private:
    ScopedPropertySheetScopes m_Scopes;
    Scene* m_Scene = nullptr;
};
