// Texts of GUI styles drawn through a real OpenGL device with no display in
// the built-in font, read back from a render texture.
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/TextMeshCache.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/IMGUI/GUIGLTest.h"
#include "Tools/BuiltinResources/BuiltinFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int kWidth = 192;
constexpr int kHeight = 64;

class GUIStyleGLTest : public GUIGLTest
{
protected:
    GUIStyleGLTest()
        : GUIGLTest(kWidth, kHeight)
    {
    }

    void SetUp() override
    {
        GUIGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_FontShader = CreateObject<Shader>();
        ASSERT_TRUE(m_FontShader->SetScriptText(kBuiltinFontShaderText));
        m_FontTexture = CreateObject<Texture2D>();
        DrawBuiltinFontTexture(*m_FontTexture);
        m_FontMaterial = CreateObject<Material>();
        m_FontMaterial->SetShader(m_FontShader);
        m_Font = CreateObject<Font>();
        SetUpBuiltinFont(*m_Font, *m_FontMaterial, *m_FontTexture);
        style.m_Font.AssignObject(m_Font);
        style.m_States[GUIStyle::kNormal].textColor = {1, 1, 1, 1};
    }

    void TearDown() override
    {
        TextMeshCache::Clear();
        for (Object* object : std::initializer_list<Object*>{m_Font, m_FontMaterial, m_FontTexture, m_FontShader})
            DestroyObject(object);
        GUIGLTest::TearDown();
    }

    // The rectangle that covers every lit pixel after the text was drawn in
    // rect; empty when none is lit.
    Rectf DrawAndFindInk(const Rectf& rect, std::u16string_view text)
    {
        BeginDrawing({0, 0, float(kWidth), float(kHeight)});
        style.Draw(rect, {text, nullptr}, false, false, false, false);
        const std::vector<ColorRGBA32> pixels = ReadAll();
        int left = kWidth, right = 0, top = kHeight, bottom = 0;
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
            {
                if (pixels[size_t(y) * kWidth + size_t(x)].r < 128)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
        if (left >= right)
            return {0, 0, 0, 0};
        return {float(left), float(top), float(right - left), float(bottom - top)};
    }

    GUIStyle style;
    Shader* m_FontShader = nullptr;
    Texture2D* m_FontTexture = nullptr;
    Material* m_FontMaterial = nullptr;
    Font* m_Font = nullptr;
};

// What a text measures is what it covers on the screen: the glyphs lie
// inside the measured rectangle and reach to within the blank the font
// leaves between glyphs and lines (2 pixels).
TEST_F(GUIStyleGLTest, ATextsMeasuredSizeIsTheRoomItsGlyphsCoverInTheBuiltinFont)
{
    struct Case
    {
        const char* what;
        std::u16string_view text;
        Vector2f size;
    };
    const Case cases[] = {
        {"one line", u"HELLO WORLD", {132, 16}},
        {"two lines, lower case shown as capitals", u"hi\nthere", {60, 32}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Vector2f size = style.CalcSize({c.text, nullptr});
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(style.GetLineHeight(), 16.0f);
        const Rectf measured{8, 20, size.x, size.y};
        const Rectf ink = DrawAndFindInk(measured, c.text);
        SCOPED_TRACE(testing::Message() << "ink " << ink.x << ", " << ink.y << ", " << ink.width << " x "
                                        << ink.height);
        ASSERT_GT(ink.width, 0);
        EXPECT_GE(ink.x, measured.x);
        EXPECT_GE(ink.y, measured.y);
        EXPECT_LE(ink.x + ink.width, measured.x + measured.width);
        EXPECT_LE(ink.y + ink.height, measured.y + measured.height);
        EXPECT_LE(measured.x + measured.width - (ink.x + ink.width), 2);
        EXPECT_LE(measured.y + measured.height - (ink.y + ink.height), 2);
    }
}
} // namespace
