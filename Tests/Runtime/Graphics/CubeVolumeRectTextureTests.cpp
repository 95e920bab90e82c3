/*
 * Checks how cube maps, volume textures and rectangle textures differ from a plain 2D texture in
 * the shapes they accept, the device call they upload with and the wrap mode they end up with. The
 * tests run on a recording device, so an upload is judged by the text of the call it leaves
 * behind. A fixture switches on the three capabilities the kinds depend on and puts the old ones
 * back afterwards. Stored textures are built byte by byte and read through the normal loading
 * path, where an impossible shape has to leave the object empty.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureRect.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class TextureKindsTest : public testing::Test
{
protected:
    TextureKindsTest()
    {
        GetGraphicsCaps().hasCubeMaps = true;
        GetGraphicsCaps().has3DTextures = true;
        GetGraphicsCaps().hasRectTextures = true;
    }
    // The capabilities are global state, so without this the forced flags would leak into tests
    // that run later.
    ~TextureKindsTest() override { GetGraphicsCaps() = m_SavedCaps; }

    ScopedRecordingDevice m_Device;
    // Member initialisers run before the constructor body, so this copy is taken before the three
    // flags are forced on. Assigning it inside the body after them would save the changed values.
    GraphicsCaps m_SavedCaps = GetGraphicsCaps();
};

// Each kind keeps its old storage when a size is refused.
TEST_F(TextureKindsTest, InitTextureRefusesSizesTheKindCannotHold)
{
    const struct
    {
        const char* what;
        // The kinds are handed out as Texture2D so that one loop can drive all of them. A factory
        // is stored instead of an object, so a texture exists only while its own case runs.
        std::function<ObjectPtr<Texture2D>()> make;
        int width, height, imageCount;
        const char* message;
    } cases[] = {
        {"CubeNotSquare", [] { return ObjectPtr<Texture2D>(CreateObject<Cubemap>()); }, 64, 32, 6,
         "Cubemap faces must be square"},
        {"CubeNotPowerOfTwo", [] { return ObjectPtr<Texture2D>(CreateObject<Cubemap>()); }, 48, 48, 6,
         "Texture has non-power of two size"},
        {"VolumeDepth", [] { return ObjectPtr<Texture2D>(CreateObject<Texture3D>()); }, 16, 16, 12,
         "Texture has non-power of two size"},
        {"VolumeWidth", [] { return ObjectPtr<Texture2D>(CreateObject<Texture3D>()); }, 12, 16, 16,
         "Texture has non-power of two size"},
        {"Rectangle", [] { return ObjectPtr<Texture2D>(CreateObject<TextureRect>()); }, 100, 64, 1,
         "Texture has non-power of two size"},
    };
    for (const auto& c : cases)
    {
        ObjectPtr<Texture2D> texture = c.make();
        // A valid texture has to exist first, or there would be no old storage to keep. The count
        // of 8 makes an 8 x 8 x 8 volume.
        ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatAlpha8, false, 8)) << c.what;
        texture->GetRawImageData()[0] = 42;
        // Capturing starts after the valid call, so the message can only come from the refused
        // one.
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, kTexFormatARGB32, false, c.imageCount)) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.GetText();
        // Size, format and the marker byte together show that the refusal comes before the old
        // pixels are released or overwritten.
        EXPECT_EQ(8, texture->GetDataWidth()) << c.what;
        EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat()) << c.what;
        EXPECT_EQ(42, texture->GetRawImageData()[0]) << c.what;
    }
}

TEST_F(TextureKindsTest, EachKindStoresItsImagesAndHasItsDimension)
{
    ObjectPtr<Cubemap> cube(CreateObject<Cubemap>());
    // One image is asked for on purpose: a cube map ends up with six faces whatever this call
    // passes here.
    ASSERT_TRUE(cube->InitTexture(64, 64, kTexFormatRGB24, true, 1));
    EXPECT_EQ(6, cube->GetImageCount());
    EXPECT_EQ(kTexDimCube, cube->GetDimension());
    // The complete size covers one face with its mips, not all six faces.
    EXPECT_EQ(ComputeImageSizeWithMips(64, 64, kTexFormatRGB24), cube->GetCompleteImageSize());
    EXPECT_FALSE(cube->IsPadded());
    EXPECT_EQ(cube->GetInstanceID(), cube->GetTextureID().m_ID);

    ObjectPtr<Texture3D> volume(CreateObject<Texture3D>());
    ASSERT_TRUE(volume->InitTexture(16, 16, kTexFormatAlpha8, false, 16));
    EXPECT_EQ(16, volume->GetDepth());
    EXPECT_EQ(kTexDim3D, volume->GetDimension());

    ObjectPtr<TextureRect> rectangle(CreateObject<TextureRect>());
    ASSERT_TRUE(rectangle->InitTexture(128, 32, kTexFormatARGB32, false, 1));
    EXPECT_EQ(kTexDimRect, rectangle->GetDimension());
}

TEST_F(TextureKindsTest, UploadsUseTheKindsDeviceOperationAndClampWhereTheKindNeedsIt)
{
    ObjectPtr<Cubemap> cube(CreateObject<Cubemap>());
    ASSERT_TRUE(cube->InitTexture(32, 32, kTexFormatARGB32, true, 6));
    ObjectPtr<Texture3D> volume(CreateObject<Texture3D>());
    ASSERT_TRUE(volume->InitTexture(8, 4, kTexFormatAlpha8, true, 2));
    ObjectPtr<TextureRect> rectangle(CreateObject<TextureRect>());
    ASSERT_TRUE(rectangle->InitTexture(16, 8, kTexFormatRGB24, false, 1));
    // Pins the starting mode, so the clamp seen further down must come from the upload.
    ASSERT_EQ(kTexWrapRepeat, cube->GetWrapMode());
    m_Device->ClearCalls();

    cube->ApplyNoMipRebuild();
    volume->ApplyNoMipRebuild();
    rectangle->ApplyNoMipRebuild();
    const int cubeID = cube->GetInstanceID();
    EXPECT_TRUE(m_Device->HasCall(
        FormatString("UploadTextureCube %d %d 32 %d 6", cubeID, cube->GetCompleteImageSize(), kTexFormatARGB32)));
    // The last number is the count of mip levels: the longest side, 8, goes 8, 4, 2, 1, which
    // makes 4.
    EXPECT_TRUE(
        m_Device->HasCall(FormatString("UploadTexture3D %d 8 4 2 %d 4", volume->GetInstanceID(), kTexFormatAlpha8)));
    EXPECT_TRUE(
        m_Device->HasCall(FormatString("UploadTextureRect %d 16 8 %d", rectangle->GetInstanceID(), kTexFormatRGB24)));
    EXPECT_FALSE(m_Device->HasCall("UploadTexture2D"));
    EXPECT_EQ(kTexWrapClamp, cube->GetWrapMode());
    EXPECT_EQ(kTexWrapClamp, rectangle->GetWrapMode());
    // The volume keeps Repeat, so clamping belongs to the cube map and the rectangle and not to
    // uploads in general.
    EXPECT_EQ(kTexWrapRepeat, volume->GetWrapMode());
    EXPECT_TRUE(m_Device->HasCall(
        FormatString("SetTextureParams %d %d %d %d", cubeID, kTexDimCube, kTexFilterBilinear, kTexWrapClamp)));

    // Without cube maps on the device the cube map gets no device texture.
    GetGraphicsCaps().hasCubeMaps = false;
    // The earlier cube upload is still recorded and would make the check below fail.
    m_Device->ClearCalls();
    cube->Reload();
    EXPECT_FALSE(m_Device->HasCall("UploadTextureCube"));
}

// Name, width, height, complete size, format, mips, image count, dimension,
// settings (wrap last), then the pixel bytes.
std::vector<uint8_t> StoredAlpha8(int width, int height, int imageCount, int dimension, int wrapMode)
{
    StoredBytes bytes;
    // Alpha8 takes one byte a pixel and no mips are stored, so this is also the complete size of
    // one image.
    const int imageSize = width * height;
    bytes.String("k").Int(width).Int(height).Int(imageSize).Int(kTexFormatAlpha8).Bool(false).Align();
    bytes.Int(imageCount).Int(dimension).Int(kTexFilterBilinear).Int(1).Float(0).Int(wrapMode);
    // The byte count is derived from the same arguments as the header, so a refused case is
    // consistent in length and wrong only in its shape.
    bytes.Int(imageSize * imageCount);
    // Each byte equals its own offset while the total stays within 256; the largest case here is 4
    // x 4 x 6 = 96.
    for (int i = 0; i < imageSize * imageCount; ++i)
        bytes.Byte(uint8_t(i));
    return bytes.Align().Get();
}

TEST_F(TextureKindsTest, StoredKindsAreReadLikeImageTexturesAndOddShapesAreRefused)
{
    // A stored Repeat cube map still samples clamped once it is uploaded.
    ObjectPtr<Cubemap> cube(CreateObject<Cubemap>());
    ReadObject(*cube, StoredAlpha8(4, 4, 6, kTexDimCube, kTexWrapRepeat));
    cube->AfterLoad(kAfterLoadFromFile);
    EXPECT_EQ(6, cube->GetImageCount());
    EXPECT_EQ(kTexWrapClamp, cube->GetWrapMode());
    // Byte 3 of the sixth face: each face has 16 bytes, so the offset and the expected value are
    // both 83.
    EXPECT_EQ(16 * 5 + 3, cube->GetRawImageData()[16 * 5 + 3]);

    const struct
    {
        const char* what;
        std::function<ObjectPtr<Texture2D>()> make;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {"CubeWithFiveFaces", [] { return ObjectPtr<Texture2D>(CreateObject<Cubemap>()); },
         StoredAlpha8(4, 4, 5, kTexDimCube, kTexWrapClamp)},
        {"CubeNotSquare", [] { return ObjectPtr<Texture2D>(CreateObject<Cubemap>()); },
         StoredAlpha8(4, 2, 6, kTexDimCube, kTexWrapClamp)},
        {"VolumeOfThreeSlices", [] { return ObjectPtr<Texture2D>(CreateObject<Texture3D>()); },
         StoredAlpha8(4, 4, 3, kTexDim3D, kTexWrapClamp)},
        {"RectangleOfOddSize", [] { return ObjectPtr<Texture2D>(CreateObject<TextureRect>()); },
         StoredAlpha8(6, 4, 1, kTexDimRect, kTexWrapClamp)},
    };
    for (const auto& c : refused)
    {
        ObjectPtr<Texture2D> texture = c.make();
        LogCapture log;
        ReadObject(*texture, c.bytes);
        EXPECT_TRUE(log.Contains("was not read")) << c.what << ": " << log.GetText();
        // Nothing was set up before the read, so a count of 0 means the refused data left no
        // partial texture behind.
        EXPECT_EQ(0, texture->GetImageCount()) << c.what;
    }
}
} // namespace
