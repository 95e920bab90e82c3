/*
 * Follows a screenshot from its request to the PNG in the game's folder. A request waits in a
 * queue that holds one path; the capture at the end of a frame takes it, reads the window's pixels
 * back and writes the file, or logs an error. A recording device shows which area is read and how
 * failures end, while a real GL device shows whose pixels are in the picture. The base folder and
 * the camera host are global, so each fixture sets what it needs and resets it.
 */
#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Camera/CameraHost.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ScreenshotRequest.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/ImageFixtures/DecodedImage.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <vector>

namespace
{
// A render manager whose window is not at whole pixels.
class WindowOnlyCameraHost : public CameraHost
{
public:
    void AddCamera(Camera& /*camera*/) override {}
    void RemoveCamera(Camera& /*camera*/) override {}
    // The fractions tell cutting from rounding: 1.9 becomes 1 and 16.7 becomes 16. The width is
    // cut by itself; taken from the cut edges it would be 18 - 1 = 17.
    Rectf GetWindowRect() const override { return {1.9f, 2.5f, 16.7f, 8.2f}; }
    bool HasSkyboxMaterial() const override { return false; }
};

// A game folder with its data folder as the base folder, a render manager
// and a recording device, for the end of a frame.
class ScreenshotFrameTest : public testing::Test
{
protected:
    ScreenshotFrameTest()
    {
        m_DataFolder = m_Game.MakeFolder("Data");
        SetBaseFolder(m_DataFolder);
        SetCameraHost(&m_Host);
        // An alpha of 7 is neither empty nor opaque, so a picture that kept it could not pass the
        // check for 255.
        m_Device->SetReadPixelsColor(ColorRGBA32{200, 100, 50, 7});
    }
    ~ScreenshotFrameTest() override
    {
        // This body runs before the members are destroyed, so the global pointer never refers to a
        // host that is gone.
        SetCameraHost(nullptr);
        SetBaseFolder("");
    }

    TemporaryFolder m_Game;
    std::string m_DataFolder;
    WindowOnlyCameraHost m_Host;
    ScopedRecordingDevice m_Device;
};

TEST_F(ScreenshotFrameTest, TheLastRequestOfAFrameIsWrittenIntoTheDataFolderFromTheRenderArea)
{
    QueueScreenshot("first.png");
    QueueScreenshot("second.png");
    // The recorded readback has to be told to succeed; the test of a failed readback below relies
    // on leaving this out.
    m_Device->SetReadbackImageResult(true);
    CaptureScreenshotIfRequested();

    // The window's rectangle, each side cut to whole pixels.
    EXPECT_EQ(m_Device->GetCalls(), std::vector<std::string>{"ReadbackImage 1 2 16 8 0 0"});
    EXPECT_FALSE(IsFileCreated(m_DataFolder + "/first.png"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(bytes, m_DataFolder + "/second.png"));
    DecodedImage decoded;
    ASSERT_TRUE(LoadPNGIntoImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true, decoded));
    ASSERT_EQ(decoded.image.GetWidth(), 16);
    ASSERT_EQ(decoded.image.GetHeight(), 8);
    // The file has no alpha: the picture comes out opaque.
    const uint8_t* pixel = decoded.image.GetRowPtr(7) + 15 * 4;
    // Row 7, column 15 is the last pixel of a 16 by 8 picture, so the image is filled to its end.
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{200, 100, 50, 255}));

    // Emptied so that only calls made by the second capture can appear in the list.
    m_Device->ClearCalls();
    CaptureScreenshotIfRequested();
    EXPECT_TRUE(m_Device->GetCalls().empty()) << "a request is written once";
}

TEST_F(ScreenshotFrameTest, AFailedReadbackIsLoggedAndTakesTheRequest)
{
    QueueScreenshot("shot.png");
    LogCapture log;
    CaptureScreenshotIfRequested();
    EXPECT_TRUE(log.Contains("Failed to capture screen shot"));
    EXPECT_FALSE(IsFileCreated(m_DataFolder + "/shot.png"));
    // The failed request is gone from the queue, so the next frame does not try it again.
    EXPECT_EQ(TakeQueuedScreenshot(), "");
}

// A picture read but not written is reported like one not read, and leaves
// nothing behind.
TEST_F(ScreenshotFrameTest, AFileThatCannotBeWrittenIsLogged)
{
    // A folder stands where the second shot should go, so the file cannot take its place. For the
    // first shot the folder "missing" does not exist.
    m_Game.MakeFolder("Data/taken.png");
    m_Device->SetReadbackImageResult(true);
    for (const char* requested : {"missing/shot.png", "taken.png"})
    {
        SCOPED_TRACE(requested);
        QueueScreenshot(requested);
        LogCapture log;
        CaptureScreenshotIfRequested();
        EXPECT_TRUE(log.Contains("Failed to capture screen shot"));
    }
    struct stat info;
    // The folder in the way must survive the attempt as a folder.
    ASSERT_EQ(stat((m_DataFolder + "/taken.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Counts the direct entries of the data folder. The one expected is "taken.png" itself, so a
    // leftover file or a newly made "missing" folder would raise the number.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_DataFolder), {}), 1) << "a temporary file was left";
}

// The shot shows the window: a camera whose image filter writes nothing
// leaves its own picture bound as the target while the window stays as it
// was. The target is bound again afterwards.
class ScreenshotGLTest : public OffscreenGLTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the folder setting lives
        // inside the lifetime of the GL setup.
        OffscreenGLTest::SetUp();
        m_DataFolder = m_Game.MakeFolder("Data");
        SetBaseFolder(m_DataFolder);
    }
    void TearDown() override
    {
        SetBaseFolder("");
        OffscreenGLTest::TearDown();
    }

    TemporaryFolder m_Game;
    std::string m_DataFolder;
};

TEST_F(ScreenshotGLTest, TheShotShowsTheWindowNotTheTargetLeftBound)
{
    GfxDevice& device = GetGfxDevice();
    // The window is cleared to blue and the picture bound after it to red, so the colour in the
    // file tells which of the two was read.
    device.Clear(true, true, {0, 0, 1, 1}, 1.0f);
    RenderTexture& picture = fixture->MakeRenderTexture(kWindowSize, kWindowSize, false);
    RenderTexture::SetActive(&picture, -1);
    ASSERT_EQ(RenderTexture::GetActive(), &picture);
    device.Clear(true, true, {1, 0, 0, 1}, 1.0f);

    QueueScreenshot("shot.png");
    LogCapture log;
    CaptureScreenshotIfRequested();
    EXPECT_FALSE(log.Contains("Failed to capture screen shot")) << log.GetText();
    EXPECT_EQ(RenderTexture::GetActive(), &picture);
    // Red comes from the picture; blue would mean that the capture had left the window bound.
    EXPECT_EQ(ReadPixel(3, 3), (ColorRGBA32{255, 0, 0, 255})) << "the target is bound again";

    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(bytes, m_DataFolder + "/shot.png"));
    DecodedImage decoded;
    ASSERT_TRUE(LoadPNGIntoImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true, decoded));
    ASSERT_EQ(decoded.image.GetWidth(), kWindowSize);
    ASSERT_EQ(decoded.image.GetHeight(), kWindowSize);
    // Nine points: the corners, the middles of the sides and the centre, so a shot that is shifted
    // or only partly filled fails.
    for (const int y : {0, kWindowSize / 2, kWindowSize - 1})
        for (const int x : {0, kWindowSize / 2, kWindowSize - 1})
        {
            const uint8_t* pixel = decoded.image.GetRowPtr(y) + x * 4;
            EXPECT_EQ(std::vector<int>(pixel, pixel + 3), (std::vector<int>{0, 0, 255})) << x << "," << y;
        }
    // Takes the picture out of use as the target before the fixture is torn down.
    RenderTexture::SetActive(nullptr, -1);
}

TEST(ScreenshotRequestTest, ALaterRequestReplacesTheQueuedOneAndTakingEmptiesTheQueue)
{
    // Nothing captures between the two calls, so the queue alone decides which path remains.
    QueueScreenshot("first.png");
    QueueScreenshot("second.png");
    EXPECT_EQ(TakeQueuedScreenshot(), "second.png");
    EXPECT_EQ(TakeQueuedScreenshot(), "");
}

TEST(ScreenshotRequestTest, PathsStayInsideTheGamesFolder)
{
    struct Case
    {
        const char* requested;
        const char* resolved; // "" when refused
    };
    // The game's folder is the parent of the base folder, here /games/sample. One step up from
    // Data is therefore still inside, two are not, and "a/../../../" also ends in /games.
    // /games/samples merely begins with the same letters and is refused. So are paths that name no
    // file, such as the folder itself or "shots/".
    const Case cases[] = {
        {"shot.png", "/games/sample/Data/shot.png"},
        {"shots/one.png", "/games/sample/Data/shots/one.png"},
        {"../shot.png", "/games/sample/shot.png"},
        {"./a/../b.png", "/games/sample/Data/b.png"},
        {"/games/sample/other/x.png", "/games/sample/other/x.png"},
        {"../../elsewhere.png", ""},
        {"a/../../../elsewhere.png", ""},
        {"/etc/cron.d/x", ""},
        {"/games/sample", ""},
        {"/games/samples/x.png", ""},
        {"..", ""},
        {"shots/", ""},
        {"", ""},
    };
    SetBaseFolder("/games/sample/Data");
    for (const Case& c : cases)
    {
        // A new capture for each case, so a message logged for an earlier path does not count for
        // this one.
        LogCapture log;
        EXPECT_EQ(ResolveScreenshotPath(c.requested), c.resolved) << c.requested;
        // The message has to appear exactly when the path is refused; an accepted path must not
        // log it.
        EXPECT_EQ(log.Contains("A screenshot may only be written inside the game's folder"), *c.resolved == '\0')
            << c.requested;
    }
    SetBaseFolder("");
}
} // namespace
