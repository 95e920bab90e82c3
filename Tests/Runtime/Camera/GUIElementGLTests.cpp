// Screen-space GUI elements drawn by a camera's GUI layer through a real
// OpenGL device with no display, into a 640 x 480 target read back pixel by
// pixel; and the layer's hit tests.
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 480;
const ColorRGBA32 kBlack{0, 0, 0, 255};
const ColorRGBA32 kWhite{255, 255, 255, 255};
const ColorRGBA32 kRed{255, 0, 0, 255};
const ColorRGBA32 kGreen{0, 255, 0, 255};
const ColorRGBA32 kBlue{0, 0, 255, 255};

class GUIElementGLTest : public OffscreenGLTest
{
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        if (HasFatalFailure())
            return;
        fixture->manager.SetWindowRect({0, 0, float(kWidth), float(kHeight)});
        RenderManagerFixture::Shot& shot = fixture->Add("camera");
        m_Camera = shot.camera;
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetBackgroundColor({0, 0, 0, 1});
        m_Target = CreateObject<RenderTexture>();
        m_Target->ResetToDefaults();
        m_Target->SetWidth(kWidth);
        m_Target->SetHeight(kHeight);
        m_Target->SetIsPowerOfTwo(false);
        m_Camera->SetTargetTexture(m_Target->GetInstanceID());
        m_Layer = CreateObject<GUILayer>();
        shot.gameObject->AttachComponent(*m_Layer);
    }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
        GetGUIElementSet().ApplyPending();
        fixture->Destroy("camera");
        DestroyObject(m_Target);
        ReleaseGUIMaterials();
        OffscreenGLTest::TearDown();
    }

    // A texture of the size whose pixels the function colours.
    Texture2D& MakeTexture(int width, int height, const std::function<ColorRGBA(int x, int y)>& color)
    {
        Texture2D* texture = CreateObject<Texture2D>();
        texture->InitTexture(width, height, kTexFormatARGB32, false, 1);
        texture->SetFilterMode(kTexFilterPoint);
        texture->SetWrapMode(kTexWrapClamp);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
                texture->SetPixel(0, x, y, color(x, y));
        }
        texture->Apply();
        m_Objects.push_back(texture);
        return *texture;
    }

    // A GUI texture at the screen position with the scale, inset and
    // borders; on layer 0 at local z.
    GUITexture& AddGUITexture(Texture& texture, const Vector3f& position, const Vector3f& scale, const Rectf& inset,
                              int border = 0, int layer = 0)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        gameObject->SetLayer(layer);
        Transform* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        transform->SetLocalPosition(position);
        transform->SetLocalScale(scale);
        gameObject->AttachComponent(*transform);
        GUITexture* element = CreateObject<GUITexture>();
        element->ResetToDefaults();
        element->SetPixelInset(inset);
        element->SetBorders(border, border, border, border);
        gameObject->AttachComponent(*element);
        element->SetTexture(&texture);
        m_Objects.insert(m_Objects.begin(), gameObject);
        return *element;
    }

    ColorRGBA32 Read(int x, int y)
    {
        RenderTexture::SetActive(m_Target);
        ColorRGBA32 pixel{};
        EXPECT_TRUE(GetGfxDevice().ReadPixels(x, y, 1, 1, &pixel));
        RenderTexture::SetActive(nullptr);
        pixel.a = 255;
        return pixel;
    }

    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
    RenderTexture* m_Target = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(GUIElementGLTest, AnInsetRectangleCoversExactlyItsPixels)
{
    Texture2D& white = MakeTexture(4, 4, [](int, int) { return ColorRGBA{1, 1, 1, 1}; });
    AddGUITexture(white, {0.5f, 0.5f, 0}, {0, 0, 0}, {-32, -32, 64, 64});
    RenderFrame();
    struct Probe
    {
        int x, y;
        ColorRGBA32 color;
    };
    const Probe probes[] = {{288, 208, kWhite}, {351, 271, kWhite}, {320, 240, kWhite}, {287, 208, kBlack},
                            {352, 240, kBlack}, {300, 207, kBlack}, {300, 272, kBlack}};
    for (const Probe& probe : probes)
    {
        const ColorRGBA32 seen = Read(probe.x, probe.y);
        SCOPED_TRACE(testing::Message() << probe.x << ", " << probe.y << ": " << int(seen.r) << " " << int(seen.g)
                                        << " " << int(seen.b));
        EXPECT_TRUE(IsNearColor(Read(probe.x, probe.y), probe.color));
    }
}

TEST_F(GUIElementGLTest, BordersKeepTheirPixelWidthWhateverTheSize)
{
    // The outer 10 pixels red, the middle green.
    Texture2D& framed = MakeTexture(64, 64,
                                    [](int x, int y)
                                    {
                                        const bool edge = x < 10 || x >= 54 || y < 10 || y >= 54;
                                        return edge ? ColorRGBA{1, 0, 0, 1} : ColorRGBA{0, 1, 0, 1};
                                    });
    GUITexture& element = AddGUITexture(framed, {0, 0, 0}, {0, 0, 0}, {100, 100, 64, 64}, 10);
    for (int size : {64, 200})
    {
        SCOPED_TRACE(size);
        element.SetPixelInset({100, 100, float(size), float(size)});
        RenderFrame();
        const int right = 100 + size;
        EXPECT_TRUE(IsNearColor(Read(109, 150), kRed));
        EXPECT_TRUE(IsNearColor(Read(110, 150), kGreen));
        EXPECT_TRUE(IsNearColor(Read(right - 11, 150), kGreen));
        EXPECT_TRUE(IsNearColor(Read(right - 10, 150), kRed));
        EXPECT_TRUE(IsNearColor(Read(150, 109), kRed));
        EXPECT_TRUE(IsNearColor(Read(150, 110), kGreen));
        EXPECT_TRUE(IsNearColor(Read(right, 150), kBlack));
    }
}

TEST_F(GUIElementGLTest, ANonPowerOfTwoTextureIsSampledOverItsImageOnly)
{
    // Blue in its last column and top row, green elsewhere: padding would
    // show black or stretch the green past the blue.
    Texture2D& odd = MakeTexture(100, 50,
                                 [](int x, int y) {
                                     return x == 99 || y == 49 ? ColorRGBA{0, 0, 1, 1} : ColorRGBA{0, 1, 0, 1};
                                 });
    AddGUITexture(odd, {0, 0, 0}, {0, 0, 0}, {0, 0, 200, 100});
    RenderFrame();
    EXPECT_TRUE(IsNearColor(Read(0, 0), kGreen));
    EXPECT_TRUE(IsNearColor(Read(199, 10), kBlue));
    EXPECT_TRUE(IsNearColor(Read(10, 99), kBlue));
    EXPECT_TRUE(IsNearColor(Read(196, 10), kGreen));
}

TEST_F(GUIElementGLTest, ElementsDrawByLocalZAndTheLayerHitsTheTopOne)
{
    Texture2D& red = MakeTexture(4, 4, [](int, int) { return ColorRGBA{1, 0, 0, 1}; });
    Texture2D& blue = MakeTexture(4, 4, [](int, int) { return ColorRGBA{0, 0, 1, 1}; });
    // Made in the order that gives the upper one the lower id (objects made
    // at run time count down).
    GUITexture& lower = AddGUITexture(red, {0, 0, 0}, {0, 0, 0}, {150, 150, 100, 100});
    GUITexture& upper = AddGUITexture(blue, {0, 0, 1}, {0, 0, 0}, {100, 100, 100, 100});
    ASSERT_LT(upper.GetInstanceID(), lower.GetInstanceID());
    // Changes wait for the next draw.
    EXPECT_EQ(m_Layer->HitTest({160, 160}), nullptr);
    RenderFrame();
    EXPECT_TRUE(IsNearColor(Read(175, 175), kBlue));
    EXPECT_TRUE(IsNearColor(Read(225, 225), kRed));
    EXPECT_EQ(m_Layer->HitTest({175, 175}), &upper);
    EXPECT_EQ(m_Layer->HitTest({225, 225}), &lower);
    EXPECT_EQ(m_Layer->HitTest({50, 50}), nullptr);
    // Left and bottom edges inside, right and top edges outside (the
    // element's own test: the layer's goes through viewport fractions).
    EXPECT_TRUE(lower.HitTest({150, 150}, m_Camera));
    EXPECT_TRUE(lower.HitTest({249.9f, 249.9f}, m_Camera));
    EXPECT_FALSE(lower.HitTest({250, 200}, m_Camera));
    EXPECT_FALSE(lower.HitTest({200, 250}, m_Camera));
    // Outside the camera's viewport nothing is hit.
    m_Camera->SetNormalizedViewportRect({0, 0, 0.2f, 1});
    EXPECT_EQ(m_Layer->HitTest({175, 175}), nullptr);
}

// Overlapping squares drawn in one layer draw: two colours of one texture,
// then another texture, then the first texture again. Each shows over the
// one before, whether or not they could share a draw.
TEST_F(GUIElementGLTest, NeighboursOfAnotherColourOrTextureShowInTheirPlaceInTheOrder)
{
    Texture2D& white = MakeTexture(4, 4, [](int, int) { return ColorRGBA{1, 1, 1, 1}; });
    Texture2D& blue = MakeTexture(4, 4, [](int, int) { return ColorRGBA{0, 0, 1, 1}; });
    const ColorRGBA32 kYellow{255, 255, 0, 255};
    struct Square
    {
        Texture2D* texture;
        ColorRGBA color;
    };
    // The colour is doubled by the shader: 0.5 shows the texture as it is.
    const Square squares[] = {{&white, {0.5f, 0, 0, 0.5f}},
                              {&white, {0, 0.5f, 0, 0.5f}},
                              {&blue, {0.5f, 0.5f, 0.5f, 0.5f}},
                              {&white, {0.5f, 0.5f, 0, 0.5f}}};
    for (int i = 0; i < 4; ++i)
    {
        GUITexture& element =
            AddGUITexture(*squares[i].texture, {0, 0, float(i)}, {0, 0, 0}, {100.0f + 50.0f * float(i), 100, 100, 100});
        element.SetColor(squares[i].color);
    }
    RenderFrame();
    struct Probe
    {
        int x;
        ColorRGBA32 color;
    };
    const Probe probes[] = {{120, kRed},    {170, kGreen}, {220, kBlue}, {270, kYellow},
                            {330, kYellow}, {360, kBlack}, {99, kBlack}};
    for (const Probe& probe : probes)
    {
        const ColorRGBA32 seen = Read(probe.x, 150);
        EXPECT_TRUE(IsNearColor(seen, probe.color))
            << probe.x << ": " << int(seen.r) << " " << int(seen.g) << " " << int(seen.b);
    }
}

TEST_F(GUIElementGLTest, ElementsOnTheIgnoreRaycastLayerAreDrawnButNeverHit)
{
    Texture2D& white = MakeTexture(4, 4, [](int, int) { return ColorRGBA{1, 1, 1, 1}; });
    AddGUITexture(white, {0, 0, 0}, {0, 0, 0}, {10, 10, 50, 50}, 0, 2);
    RenderFrame();
    EXPECT_TRUE(IsNearColor(Read(30, 30), kWhite));
    EXPECT_EQ(m_Layer->HitTest({30, 30}), nullptr);
    // A culling mask without layer 2 leaves it out of the picture.
    m_Camera->SetCullingMask(~(1u << 2));
    RenderFrame();
    EXPECT_TRUE(IsNearColor(Read(30, 30), kBlack));
}

TEST_F(GUIElementGLTest, DrawingANullTextureIsReported)
{
    LogCapture log;
    DrawGUITexture({0, 0, 10, 10}, nullptr, {128, 128, 128, 128}, nullptr);
    EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
}
} // namespace
