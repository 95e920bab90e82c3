/*
 * Checks the rules of RenderTexture without a graphics card: a recording device logs each call as
 * text, and the tests compare those strings, the texture's own state and the captured log. The
 * fixture sets the capabilities the tests rely on and installs a fake screen that supplies the
 * viewport and projection used when no texture is active. Tests follow a texture from stored bytes
 * or setters through Create or SetActive to Release. The active texture, the enabled switch, the
 * host and the capabilities are global, so the fixture restores them after each test.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureHost.h"
#include "Runtime/Graphics/TextureUser.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using RenderTexturePtr = ObjectPtr<RenderTexture>;

// The odd origin 3, 4 and the inverted projection differ from what a render texture gets, so a
// switch back to the screen can be told apart in the recorded calls.
class FakeScreen final : public RenderTextureHost
{
public:
    std::optional<Rectf> GetCurrentCameraPixelRect() const override { return std::nullopt; }
    RectInt GetScreenViewport() const override { return {3, 4, 640, 480}; }
    bool GetScreenInvertProjection() const override { return true; }
};

// Records what a texture tells the users showing it.
class RecordingTextureUser final : public TextureUser
{
public:
    // Joins the texture's user list through the embedded node, after which the texture's changes
    // arrive in the callbacks below.
    explicit RecordingTextureUser(Texture& texture) { texture.GetTextureUsers().PushBack(m_Node); }

    void OnTextureMipBiasChanged(float bias) override { mipBias = bias; }
    void OnTextureUVScaleChanged(float x, float y) override
    {
        uvScaleX = x;
        uvScaleY = y;
    }

    // The starting values differ from those the test expects, so a callback that never arrives
    // makes the check fail.
    float mipBias = -1.0f;
    float uvScaleX = 0.0f;
    float uvScaleY = 0.0f;

private:
    ListNode<TextureUser> m_Node{this};
};

class RenderTextureTest : public testing::Test
{
protected:
    // The members are initialised before this body runs, so m_SavedCaps holds the capabilities as
    // they were before these edits.
    RenderTextureTest()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 2048;
        caps.hasAutoMipMapGeneration = true;
        SetRenderTextureHost(&m_Screen);
    }
    ~RenderTextureTest() override
    {
        // Runs while the device and the fake screen still exist, because switching to the screen
        // calls the device and asks the host for its viewport. The host is cleared only
        // afterwards.
        RenderTexture::SetActive(nullptr);
        RenderTexture::SetEnabled(true);
        SetRenderTextureHost(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Only stores settings and makes no device target. Formats keep their defaults, so a test that
    // needs another depth or colour format sets it before Create.
    static RenderTexturePtr MakeTexture(int width, int height, bool powerOfTwo)
    {
        RenderTexturePtr texture = CreateOwnedObject<RenderTexture>();
        texture->SetIsPowerOfTwo(powerOfTwo);
        texture->SetWidth(width);
        texture->SetHeight(height);
        return texture;
    }

    ScopedRecordingDevice m_Device;
    FakeScreen m_Screen;
    GraphicsCaps m_SavedCaps = GetGraphicsCaps();
};

// Name, size, depth format, colour format, flags, then the settings.
std::vector<uint8_t> StoredTexture(int width, int height, int depthFormat, int colorFormat, bool powerOfTwo,
                                   bool cubeMap, bool mipMap, int wrapMode)
{
    StoredBytes bytes;
    bytes.String("rt").Int(width).Int(height).Int(depthFormat).Int(colorFormat);
    // The three flags take one byte each, so Align pads them to a four-byte boundary before the
    // next integer.
    bytes.Bool(powerOfTwo).Bool(cubeMap).Bool(mipMap).Align();
    bytes.Int(kTexFilterBilinear).Int(1).Float(0.0f).Int(wrapMode);
    return bytes.Get();
}

TEST_F(RenderTextureTest, TheFileStoresTheDepthFormatBeforeTheColorFormat)
{
    const std::vector<uint8_t> bytes = StoredTexture(64, 32, kRTDepth16, kRTFormatDepth, true, false, false, 0);
    RenderTexturePtr texture = CreateOwnedObject<RenderTexture>();
    // The returned count equals the input size, which proves that the whole record was consumed;
    // writing the object back below must then give identical bytes.
    EXPECT_EQ(int(bytes.size()), ReadObject(*texture, bytes));
    EXPECT_EQ(kRTDepth16, texture->GetDepthFormat());
    EXPECT_EQ(kRTFormatDepth, texture->GetColorFormat());
    EXPECT_EQ(64, texture->GetDataWidth());
    EXPECT_EQ(32, texture->GetDataHeight());
    EXPECT_TRUE(texture->GetIsPowerOfTwo());
    EXPECT_EQ(bytes, WriteObject(*texture));
    // Both byte orders read the same fields.
    RenderTexturePtr swapped = CreateOwnedObject<RenderTexture>();
    std::vector<uint8_t> big = StoredBytes(true)
                                   .String("rt")
                                   .Int(64)
                                   .Int(32)
                                   .Int(kRTDepth16)
                                   .Int(kRTFormatDepth)
                                   .Bool(true)
                                   .Bool(false)
                                   .Bool(false)
                                   .Align()
                                   .Int(kTexFilterBilinear)
                                   .Int(1)
                                   .Float(0.0f)
                                   .Int(0)
                                   .Get();
    // The last argument has to match the order chosen in StoredBytes(true); otherwise the integers
    // would be read with their bytes reversed.
    ReadObject(*swapped, big, true);
    EXPECT_EQ(kRTDepth16, swapped->GetDepthFormat());
    EXPECT_EQ(32, swapped->GetDataHeight());
}

// Power-of-two sizes go to the nearest power: 300 is 44 from 256 and 212 from 512, so it becomes
// 256. A tie goes up, as 384 lies midway between 256 and 512 and becomes 512. Sizes below 1 become
// 1. A cube takes its width for both sides, so 64 x 16 becomes 64 x 64. The largest int stops at 1
// << 30, since the next power does not fit in a signed int.
TEST_F(RenderTextureTest, AfterLoadRoundsSizesAndFixesFlagsThatCannotWork)
{
    const struct
    {
        const char* what;
        int width, height, colorFormat;
        bool powerOfTwo, cubeMap, mipMap;
        int wrapMode;
        int expectedWidth, expectedHeight;
        bool expectedMipMap;
        int expectedWrap;
    } cases[] = {
        {"NearerPowerOfTwo", 300, 200, kRTFormatARGB32, true, false, false, kTexWrapRepeat, 256, 256, false,
         kTexWrapRepeat},
        {"TieGoesUp", 384, 96, kRTFormatARGB32, true, false, false, kTexWrapRepeat, 512, 128, false, kTexWrapRepeat},
        {"ZeroBecomesOne", 0, -5, kRTFormatARGB32, true, false, false, kTexWrapClamp, 1, 1, false, kTexWrapClamp},
        {"RectangleKeepsItsSize", 300, 0, kRTFormatARGB32, false, false, false, kTexWrapClamp, 300, 1, false,
         kTexWrapClamp},
        {"RectangleCannotRepeat", 300, 200, kRTFormatARGB32, false, false, false, kTexWrapRepeat, 300, 200, false,
         kTexWrapClamp},
        {"DepthHasNoMipsAndClamps", 64, 64, kRTFormatDepth, true, false, true, kTexWrapRepeat, 64, 64, false,
         kTexWrapClamp},
        {"CubeIsSquare", 64, 16, kRTFormatARGB32, true, true, true, kTexWrapRepeat, 64, 64, true, kTexWrapRepeat},
        {"HugeSideStopsAtTwoToTheThirty", 0x7FFFFFFF, 3, kRTFormatARGB32, true, false, false, kTexWrapClamp, 1 << 30, 4,
         false, kTexWrapClamp},
    };
    for (const auto& c : cases)
    {
        RenderTexturePtr texture = CreateOwnedObject<RenderTexture>();
        ReadObject(*texture, StoredTexture(c.width, c.height, kRTDepth24, c.colorFormat, c.powerOfTwo, c.cubeMap,
                                           c.mipMap, c.wrapMode));
        // The stored values are repaired in this step, which must follow the read. It leaves the
        // device target unmade, as the last check of the loop confirms.
        texture->AfterLoad(kAfterLoadFromFile);
        EXPECT_EQ(c.expectedWidth, texture->GetDataWidth()) << c.what;
        EXPECT_EQ(c.expectedHeight, texture->GetDataHeight()) << c.what;
        EXPECT_EQ(c.expectedMipMap, texture->HasMipMap()) << c.what;
        EXPECT_EQ(c.expectedWrap, texture->GetWrapMode()) << c.what;
        EXPECT_FALSE(texture->IsCreated()) << c.what;
    }
}

TEST_F(RenderTextureTest, ANewTextureHasTheDefaults)
{
    RenderTexturePtr texture = CreateOwnedObject<RenderTexture>();
    EXPECT_EQ(256, texture->GetDataWidth());
    EXPECT_EQ(256, texture->GetDataHeight());
    EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat());
    EXPECT_EQ(kRTDepth24, texture->GetDepthFormat());
    EXPECT_EQ(kTexWrapClamp, texture->GetWrapMode());
    // Without the power-of-two flag a texture is a rectangle, even at 256 x 256; the dimension
    // follows the flags and not the size.
    EXPECT_EQ(kTexDimRect, texture->GetDimension());
    texture->SetIsPowerOfTwo(true);
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    texture->SetIsCubemap(true);
    EXPECT_EQ(kTexDimCube, texture->GetDimension());
    ImageReference image;
    EXPECT_FALSE(texture->ExtractImage(image, 0));
}

// Each case breaks one of the creation rules and expects the matching message. A side of 1500 is
// refused for a rectangle because it exceeds the limit of 1024; unlike a power-of-two texture, it
// isn't shrunk to fit. The 48 x 48 cube gets the cube message, although its sides are not powers
// of two either.
TEST_F(RenderTextureTest, CreateRefusesSizesAndKindsTheDeviceCannotMake)
{
    const struct
    {
        const char* what;
        int width, height;
        bool powerOfTwo, cubeMap;
        const char* message;
    } cases[] = {
        {"NotAPowerOfTwo", 300, 256, true, false, "RenderTexture.Create failed: width or height is not a power of two"},
        {"ZeroWidth", 0, 16, false, false, "RenderTexture.Create failed: width & height must be larger than 0"},
        {"CubeNotSquare", 64, 32, true, true, "cube maps must be power of two and width must match height"},
        {"CubeRectangle", 48, 48, false, true, "cube maps must be power of two and width must match height"},
        {"RectangleAboveTheLimit", 1500, 100, false, false,
         "RenderTexture.Create failed: width and height must be smaller than max Render Texture Size"},
    };
    GetGraphicsCaps().maxRenderTextureSize = 1024;
    for (const auto& c : cases)
    {
        RenderTexturePtr texture = MakeTexture(c.width, c.height, c.powerOfTwo);
        texture->SetIsCubemap(c.cubeMap);
        // Cleared after the setters, so the check for CreateRenderTexture sees only what Create
        // did: a refused texture must not reach the device.
        m_Device->ClearCalls();
        LogCapture log;
        EXPECT_FALSE(texture->Create()) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.GetText();
        EXPECT_FALSE(texture->IsCreated()) << c.what;
        EXPECT_FALSE(m_Device->HasCall("CreateRenderTexture")) << c.what;
        // Activating it makes the screen the target.
        RenderTexture::SetActive(texture.get());
        // Activation tries to create the texture, fails for the same reason and falls back to no
        // active texture rather than keeping an unusable one.
        EXPECT_EQ(nullptr, RenderTexture::GetActive()) << c.what;
    }
}

// Both sides are halved together until they fit, which keeps the proportions: 4096 x 2048 becomes
// 2048 x 1024 and then 1024 x 512. Creation writes the smaller size back into the texture, so
// GetDataWidth no longer returns what was set.
TEST_F(RenderTextureTest, APowerOfTwoTextureShrinksToTheDeviceLimit)
{
    GetGraphicsCaps().maxRenderTextureSize = 1024;
    RenderTexturePtr texture = MakeTexture(4096, 2048, true);
    texture->SetDepthFormat(kRTDepth16);
    m_Device->ClearCalls();
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(1024, texture->GetDataWidth());
    EXPECT_EQ(512, texture->GetDataHeight());
    // The device has to receive the reduced size, not the one requested.
    EXPECT_TRUE(m_Device->HasCall(FormatString("CreateRenderTexture %d 1024 512 1 1 0 0 0", texture->GetInstanceID())));

    // A limit below the smallest side stops halving at 4.
    GetGraphicsCaps().maxRenderTextureSize = 2;
    RenderTexturePtr small = MakeTexture(64, 16, true);
    // Creation succeeds although 4 is still above the limit of 2. The proportions are lost here:
    // 16 reaches 4 after two halvings and stays there while 64 needs four.
    ASSERT_TRUE(small->Create());
    EXPECT_EQ(4, small->GetDataWidth());
    EXPECT_EQ(4, small->GetDataHeight());
}

TEST_F(RenderTextureTest, FailedDeviceCreationIsLoggedAndWithoutSupportNothingHappens)
{
    RenderTexturePtr texture = MakeTexture(64, 64, true);
    // The capability still says render textures work, so Create gets as far as the device, and the
    // device's refusal is what must be logged.
    m_Device->SetRenderTexturesSupported(false);
    {
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_TRUE(log.Contains("RenderTexture.Create failed")) << log.GetText();
    }
    // With the capability off, Create returns false before any device call and without a message,
    // so callers can try it on weak hardware without filling the log.
    GetGraphicsCaps().hasRenderToTexture = false;
    m_Device->ClearCalls();
    LogCapture log;
    EXPECT_FALSE(RenderTexture::IsSupported());
    EXPECT_FALSE(texture->Create());
    EXPECT_EQ("", log.GetText());
    EXPECT_TRUE(m_Device->GetCalls().empty());
}

// A created target was made for the current size and format, so these setters must log and leave
// the value alone. Each case passes a value different from the current one, because otherwise a
// setter that wrongly went through could not be noticed.
TEST_F(RenderTextureTest, SettersAreRefusedOnACreatedTextureAndKeepTheOldValues)
{
    RenderTexturePtr texture = MakeTexture(64, 64, true);
    ASSERT_TRUE(texture->Create());
    const struct
    {
        const char* what;
        void (*set)(RenderTexture&);
        const char* message;
    } cases[] = {
        {"Width", [](RenderTexture& t) { t.SetWidth(32); }, "Resizing of render texture that is loaded not supported!"},
        {"Height", [](RenderTexture& t) { t.SetHeight(32); },
         "Resizing of render texture that is loaded not supported!"},
        {"Depth", [](RenderTexture& t) { t.SetDepthFormat(kRTDepthNone); },
         "Setting depth of render texture that is loaded not supported!"},
        {"Color", [](RenderTexture& t) { t.SetColorFormat(kRTFormatDepth); },
         "Changing format of render texture that is loaded not supported!"},
        {"Cube", [](RenderTexture& t) { t.SetIsCubemap(true); },
         "Setting cubemap mode of render texture that is loaded not supported!"},
        {"MipMap", [](RenderTexture& t) { t.SetMipMap(true); },
         "Setting mipmap mode of render texture that is loaded not supported!"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        c.set(*texture);
        EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.GetText();
    }
    // Checked once after all the refused calls, which also shows that none of them released the
    // target.
    EXPECT_EQ(64, texture->GetDataWidth());
    EXPECT_EQ(64, texture->GetDataHeight());
    EXPECT_EQ(kRTDepth24, texture->GetDepthFormat());
    EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat());
    EXPECT_FALSE(texture->GetIsCubemap());
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_TRUE(texture->IsCreated());
}

TEST_F(RenderTextureTest, MipMapsNeedTheDeviceToMakeThem)
{
    RenderTexturePtr texture = MakeTexture(64, 64, true);
    texture->SetMipMap(true);
    EXPECT_TRUE(texture->HasMipMap());
    // Asking for mipmaps again with this capability off leaves the flag false, so code that
    // requests them has to read HasMipMap to learn what it got.
    GetGraphicsCaps().hasAutoMipMapGeneration = false;
    texture->SetMipMap(true);
    EXPECT_FALSE(texture->HasMipMap());
}

// Unlike the size and format setters, this one is allowed on a created texture: it destroys the
// target and creates another of the same size. Setting the value it already has must cost no
// device call, which the first half checks.
TEST_F(RenderTextureTest, ChangingThePowerOfTwoFlagRemakesACreatedTarget)
{
    RenderTexturePtr texture = MakeTexture(64, 64, false);
    ASSERT_TRUE(texture->Create());
    m_Device->ClearCalls();
    texture->SetIsPowerOfTwo(false);
    EXPECT_TRUE(m_Device->GetCalls().empty());

    texture->SetIsPowerOfTwo(true);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(1, m_Device->CountCalls("DestroyRenderTexture"));
    EXPECT_TRUE(m_Device->HasCall(FormatString("CreateRenderTexture %d 64 64 2 1 0 0 0", texture->GetInstanceID())));
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
}

// Rectangle coordinates run in pixels, so the scale is the size and one texel is 1 wide.
// Power-of-two coordinates run from 0 to 1, so the scale is 1 and a texel of a 256-wide texture is
// 1/256.
TEST_F(RenderTextureTest, RectangleTexturesAreAddressedInPixelsOnThisDevice)
{
    RenderTexturePtr rectangle = MakeTexture(300, 200, false);
    EXPECT_EQ(300.0f, rectangle->GetUVScaleX());
    EXPECT_EQ(200.0f, rectangle->GetUVScaleY());
    EXPECT_EQ(1.0f, rectangle->GetTexelSizeX());

    RenderTexturePtr square = MakeTexture(256, 64, true);
    EXPECT_EQ(1.0f, square->GetUVScaleX());
    EXPECT_EQ(1.0f / 256.0f, square->GetTexelSizeX());
    EXPECT_EQ(1.0f / 64.0f, square->GetTexelSizeY());

    // A user showing the rectangle follows a change of its size and of its mip bias.
    RecordingTextureUser user(*rectangle);
    // Both scales are sent even though only the width changes, so the user receives 100 together
    // with the unchanged 200.
    rectangle->SetWidth(100);
    EXPECT_EQ(100.0f, user.uvScaleX);
    EXPECT_EQ(200.0f, user.uvScaleY);
    rectangle->SetMipMapBias(0.5f);
    EXPECT_EQ(0.5f, user.mipBias);
}

TEST_F(RenderTextureTest, SetActiveCreatesTheTargetAndSetsTheViewport)
{
    RenderTexturePtr texture = MakeTexture(128, 64, true);
    m_Device->ClearCalls();
    RenderTexture::SetActive(texture.get());
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(texture.get(), RenderTexture::GetActive());
    EXPECT_EQ(texture->GetRenderTarget(), m_Device->GetActiveRenderTexture());
    EXPECT_TRUE(m_Device->HasCall("SetViewport 0 0 128 64"));
    // Bottom-left origin: no flipped projection for render textures.
    EXPECT_TRUE(m_Device->HasCall("SetInvertProjectionMatrix 0"));

    // The active target again: the device is asked, nothing else changes.
    m_Device->ClearCalls();
    RenderTexture::SetActive(texture.get());
    // The whole call list is compared, so a repeated viewport or projection call would fail the
    // test. Other tests must therefore activate something else first if they want to see a
    // viewport call.
    EXPECT_EQ(std::vector<std::string>{"SetActiveRenderTexture 1 -1"}, m_Device->GetCalls());

    m_Device->ClearCalls();
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_TRUE(m_Device->HasCall("SetViewport 3 4 640 480"));
    EXPECT_TRUE(m_Device->HasCall("SetInvertProjectionMatrix 1"));
}

// A camera drawing into part of a texture: while its scope lives, that
// texture made the target gets the camera's rectangle, any other texture
// and the screen their whole size; scopes nest and end with the outer
// rectangle back.
TEST_F(RenderTextureTest, ATextureViewportScopeLimitsOnlyItsTexture)
{
    RenderTexturePtr target = MakeTexture(256, 128, true);
    RenderTexturePtr other = MakeTexture(64, 64, true);
    // Activates a texture and returns the viewport call this produces. A different target is
    // activated first, since repeating the active one sends no viewport: when asked for other it
    // goes through target, and when asked for target or the screen it goes through other. The log
    // is cleared in between, so only the second switch is seen.
    const auto viewportOnActivating = [&](RenderTexture* texture)
    {
        RenderTexture::SetActive(texture == other.get() ? target.get() : other.get());
        m_Device->ClearCalls();
        RenderTexture::SetActive(texture);
        // rfind with position 0 can match only at the start of the string, which makes it a prefix
        // test.
        for (const std::string& call : m_Device->GetCalls())
            if (call.rfind("SetViewport", 0) == 0)
                return call;
        return std::string("no viewport");
    };
    {
        const ScopedTextureViewport outer(*target, RectInt{0, 0, 128, 64});
        EXPECT_EQ("SetViewport 0 0 128 64", viewportOnActivating(target.get()));
        EXPECT_EQ("SetViewport 0 0 64 64", viewportOnActivating(other.get()));
        EXPECT_EQ("SetViewport 3 4 640 480", viewportOnActivating(nullptr));
        {
            // The inner rectangle starts at 128, 64 and so cannot be confused with the outer one,
            // which starts at the origin. Once this block ends, the outer rectangle must apply
            // again.
            const ScopedTextureViewport inner(*target, RectInt{128, 64, 128, 64});
            EXPECT_EQ("SetViewport 128 64 128 64", viewportOnActivating(target.get()));
        }
        EXPECT_EQ("SetViewport 0 0 128 64", viewportOnActivating(target.get()));
    }
    EXPECT_EQ("SetViewport 0 0 256 128", viewportOnActivating(target.get()));
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureIsReportedAndForgetsIt)
{
    RenderTexturePtr texture = MakeTexture(32, 32, true);
    RenderTexture::SetActive(texture.get());
    LogCapture log;
    // Releasing the active texture is allowed but reported. The active pointer must be cleared as
    // well, or it would refer to a texture without a target.
    texture->Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(0, m_Device->GetRenderTextureBytes());
}

// One texture is active and the other merely created, and one is a rectangle, so the release has
// to reach targets whatever their kind or state.
TEST_F(RenderTextureTest, ReleaseAllAndSwitchingOffReleaseEveryTarget)
{
    RenderTexturePtr a = MakeTexture(32, 32, true);
    RenderTexturePtr b = MakeTexture(20, 10, false);
    RenderTexture::SetActive(b.get());
    ASSERT_TRUE(a->Create());
    {
        LogCapture log;
        RenderTexture::ReleaseAll();
        // The screen is made the target first, so nothing is reported.
        EXPECT_EQ("", log.GetText());
    }
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());

    // Made again on the next activation.
    RenderTexture::SetActive(a.get());
    EXPECT_TRUE(a->IsCreated());

    // Switching off releases existing targets and makes IsSupported false, even though the
    // capabilities still report support. Until it is switched on again, activating a texture
    // selects the screen and creates nothing.
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(RenderTexture::IsSupported());
    RenderTexture::SetActive(a.get());
    EXPECT_FALSE(a->IsCreated());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    RenderTexture::SetEnabled(true);
    RenderTexture::SetActive(a.get());
    EXPECT_EQ(a.get(), RenderTexture::GetActive());
    RenderTexture::SetActive(nullptr);
}

TEST_F(RenderTextureTest, DestroyingATextureReleasesItsTarget)
{
    RenderTexturePtr texture = MakeTexture(32, 32, true);
    ASSERT_TRUE(texture->Create());
    // The byte count must be above zero here, or the zero expected after the destruction would
    // prove nothing.
    EXPECT_LT(0, m_Device->GetRenderTextureBytes());
    texture.reset();
    EXPECT_EQ(0, m_Device->GetRenderTextureBytes());
    // The destroyed texture is no longer in the set ReleaseAll walks.
    RenderTexture::ReleaseAll();
}

// Codes -1 to -4 divide the camera size by 1 to 4 and drop the remainder: 801 with -2 gives 400,
// and with -3 gives 267. Other codes, including 0 and -5, come back unchanged, so a positive code
// is a plain pixel count.
TEST(CameraRelativeSize, CodesGiveFractionsOfTheCameraSize)
{
    const struct
    {
        int code, pixels, expected;
    } cases[] = {
        {-1, 801, 801}, {-2, 801, 400}, {-3, 801, 267}, {-3, 600, 200},
        {-4, 801, 200}, {0, 801, 0},    {-5, 801, -5},  {128, 801, 128},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, GetCameraRelativeSize(c.code, c.pixels)) << c.code << " " << c.pixels;
}
} // namespace
