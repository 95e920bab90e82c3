/*
 * Uploads a 100 x 60 texture through a real GL device and reads both device copies back. The copy
 * under the object's instance ID is stretched to 128 x 64, while the one from GetTextureID keeps
 * the pixels unscaled and repeats the edges. The test then follows both device textures through a
 * reload and the destruction of the object.
 */
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLTestFixture.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class Texture2DGLTest : public GfxDeviceGLTest
{
protected:
    std::vector<uint8_t> ReadDeviceTexture(TextureID texture, int width, int height)
    {
        return ReadTextureLevel(texture, GL_TEXTURE_2D, 0, width, height);
    }
};

// Cuts one pixel out of tightly packed rows of four bytes each. The caller keeps x and y in range,
// and width must be the width of the picture that was read, here 128 and not 100.
std::vector<uint8_t> Pixel(const std::vector<uint8_t>& rows, int width, int x, int y)
{
    const size_t at = (size_t(y) * width + x) * 4;
    return std::vector<uint8_t>(rows.begin() + std::ptrdiff_t(at), rows.begin() + std::ptrdiff_t(at + 4));
}

TEST_F(Texture2DGLTest, ANonPowerOfTwoTextureUploadsItsResampledAndPaddedCopies)
{
    // 100 x 60: red left half, blue right half, a green last row.
    ObjectPtr<Texture2D> texture = CreateOwnedObject<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatARGB32, false, 1));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            texture->SetPixel(0, x, y,
                              y == 59  ? ColorRGBA{0, 1, 0, 1}
                              : x < 50 ? ColorRGBA{1, 0, 0, 1}
                                       : ColorRGBA{0, 0, 1, 1});
    texture->Apply();

    // Both IDs are kept as local values because they are still queried after the object is gone.
    const TextureID deviceTexture{texture->GetInstanceID()};
    const TextureID paddedTexture = texture->GetTextureID();
    ASSERT_NE(deviceTexture.m_ID, paddedTexture.m_ID);
    EXPECT_TRUE(m_Device->IsTexture(deviceTexture));
    EXPECT_TRUE(m_Device->IsTexture(paddedTexture));

    const std::vector<uint8_t> red = {255, 0, 0, 255};
    const std::vector<uint8_t> blue = {0, 0, 255, 255};
    const std::vector<uint8_t> green = {0, 255, 0, 255};

    // The picture stretched over 128 x 64.
    const std::vector<uint8_t> resampled = ReadDeviceTexture(deviceTexture, 128, 64);
    EXPECT_EQ(red, Pixel(resampled, 128, 0, 0));
    // Column 60 of 128 falls near source column 47, still red, and column 70 near 55, already
    // blue. Both keep clear of the blended seam at 64.
    EXPECT_EQ(red, Pixel(resampled, 128, 60, 10));
    EXPECT_EQ(blue, Pixel(resampled, 128, 70, 10));
    EXPECT_EQ(blue, Pixel(resampled, 128, 127, 10));
    // Row 63 falls on the green source row 59, but filtering may mix in the row below it, so only
    // a majority of green is asked for.
    EXPECT_GT(Pixel(resampled, 128, 127, 63)[1], 128) << "the top row leans to green";

    // The picture unscaled in the corner, its edges repeated.
    const std::vector<uint8_t> padded = ReadDeviceTexture(paddedTexture, 128, 64);
    // Unscaled, the colour changes exactly between columns 49 and 50.
    EXPECT_EQ(red, Pixel(padded, 128, 49, 10));
    EXPECT_EQ(blue, Pixel(padded, 128, 50, 10));
    EXPECT_EQ(blue, Pixel(padded, 128, 99, 10));
    // Columns 100 to 127 repeat column 99, and rows 60 to 63 repeat row 59. The corner at 127, 63
    // needs both.
    EXPECT_EQ(blue, Pixel(padded, 128, 127, 10));
    EXPECT_EQ(green, Pixel(padded, 128, 10, 59));
    EXPECT_EQ(green, Pixel(padded, 128, 10, 63));
    EXPECT_EQ(green, Pixel(padded, 128, 127, 63));

    // A reload has to leave a device texture under the same ID, and destroying the object has to
    // remove both.
    texture->Reload();
    EXPECT_TRUE(m_Device->IsTexture(deviceTexture));
    texture.reset();
    EXPECT_FALSE(m_Device->IsTexture(deviceTexture));
    EXPECT_FALSE(m_Device->IsTexture(paddedTexture));
}
} // namespace
