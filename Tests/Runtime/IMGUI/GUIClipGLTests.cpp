// Clipped GUI drawing through a real OpenGL device with no display, read
// back pixel by pixel from a render texture.
#include "Runtime/IMGUI/GUIClip.h"

#include "Runtime/Graphics/BuiltinTextureFill.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/IMGUI/GUIGLTest.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kSize = 128;
const ColorRGBA32 kBlack{0, 0, 0, 255};
const ColorRGBA32 kWhite{255, 255, 255, 255};

void FillWhite(uint8_t* texel, int, int, int, int, int, int)
{
    // Four bytes, one for each channel of kTexFormatRGBA32. With plain white, what a pixel shows
    // depends on the clipping alone.
    texel[0] = texel[1] = texel[2] = texel[3] = 255;
}

class GUIClipGLTest : public GUIGLTest
{
protected:
    GUIClipGLTest()
        : GUIGLTest(kSize, kSize)
    {
    }

    void SetUp() override
    {
        GUIGLTest::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so it has to be
        // checked here before anything is created.
        if (HasFatalFailure())
            return;
        m_White = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillWhite);
        ASSERT_NE(m_White, nullptr);
    }

    void TearDown() override
    {
        DestroyObject(m_White);
        GUIGLTest::TearDown();
    }

    // Clears the target and draws the white texture over all of it, clipped
    // to clip.
    void DrawClipped(const Rectf& clip)
    {
        BeginDrawing(clip);
        // The texture covers the whole target, so a black pixel can only come from clipping.
        GUIClip::DrawTextureClipped({1, 1, 1, 1}, {0, 0, float(kSize), float(kSize)}, m_White, 0, 0, 0, 0);
    }

    // A pixel by GUI coordinates.
    ColorRGBA32 Read(int x, int y)
    {
        // ReadPixel counts rows from the bottom: GUI row 20 is row 107 of 128.
        ColorRGBA32 pixel = ReadPixel(x, kSize - 1 - y);
        // Alpha is fixed so that only the colour decides the comparison.
        pixel.a = 255;
        return pixel;
    }

    Texture2D* m_White = nullptr;
};

TEST(GUIClipMatrixTest, TheRectangleMapsOntoTheOpaqueTexels)
{
    const Matrix4x4f matrix = GUIClip::MakeClipTextureMatrix({10, 20, 100, 50});
    // Scale and offset are enough, as the rectangle is not rotated. For x the scale is 0.875 / 100
    // = 0.00875 and the offset 0.0625 - 10 * 0.00875 = -0.025, so 110 gives 0.9375.
    auto map = [&](float x, float y) {
        return Vector2f{matrix.Get(0, 0) * x + matrix.Get(0, 3), matrix.Get(1, 1) * y + matrix.Get(1, 3)};
    };
    EXPECT_FLOAT_EQ(map(10, 20).x, 0.0625f);
    EXPECT_FLOAT_EQ(map(10, 20).y, 0.0625f);
    EXPECT_FLOAT_EQ(map(110, 70).x, 0.9375f);
    EXPECT_FLOAT_EQ(map(110, 70).y, 0.9375f);
    // With a scale of 0 and an offset of 1 the third coordinate is 1 whatever the depth.
    EXPECT_EQ(matrix.Get(2, 2), 0.0f);
    EXPECT_EQ(matrix.Get(2, 3), 1.0f);
    EXPECT_EQ(matrix.Get(3, 3), 1.0f);
}

TEST_F(GUIClipGLTest, TheClipRectangleHasAHardEdge)
{
    DrawClipped({10, 20, 100, 50});
    struct Probe
    {
        int x, y;
        ColorRGBA32 color;
    };
    // The rectangle covers x 10 to 109 and y 20 to 69. The probes sit on both sides of each edge,
    // so a shift of one pixel shows.
    const Probe probes[] = {{10, 20, kWhite},  {109, 69, kWhite}, {60, 45, kWhite}, {9, 45, kBlack},
                            {110, 45, kBlack}, {60, 19, kBlack},  {60, 70, kBlack}, {120, 100, kBlack}};
    for (const Probe& probe : probes)
    {
        const ColorRGBA32 seen = Read(probe.x, probe.y);
        SCOPED_TRACE(testing::Message() << probe.x << ", " << probe.y << ": " << int(seen.r));
        EXPECT_TRUE(IsNearColor(seen, probe.color));
    }
}

TEST_F(GUIClipGLTest, ARectangleWithoutAreaHidesEverything)
{
    // Once without width and once without height; even the pixel at the rectangle's own corner
    // must stay black.
    for (const Rectf& clip : {Rectf{10, 20, 0, 50}, Rectf{10, 20, 100, 0}})
    {
        DrawClipped(clip);
        EXPECT_TRUE(IsNearColor(Read(10, 20), kBlack));
        EXPECT_TRUE(IsNearColor(Read(60, 45), kBlack));
        EXPECT_TRUE(IsNearColor(Read(0, 0), kBlack));
    }
}
} // namespace
