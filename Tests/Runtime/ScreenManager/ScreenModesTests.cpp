#include "Runtime/ScreenManager/ScreenModes.h"

#include "Backends/D3D9/MemoryD3D9.h"
#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Window/FakeDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using Sizes = std::vector<std::pair<int, int>>;

// A 1024 x 768 desktop at 60 Hz offering 640 x 480, 800 x 600, 1024 x 768,
// 1280 x 1024 and the portrait 768 x 1024.
class ScreenModesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearPlatformErrorDetails();
        m_Display.settings = {{1280, 1024, 32, 60}, {800, 600, 32, 60},  {800, 600, 32, 75},
                              {768, 1024, 32, 60},  {1024, 768, 32, 60}, {640, 480, 32, 60}};
    }

    ScreenModes& Enumerated()
    {
        LogCapture quiet;
        m_Modes.Enumerate();
        return m_Modes;
    }

    FakeDisplay m_Display;
    void* const m_Window = &m_Display;
    ScreenModes m_Modes{m_Display};
};

TEST_F(ScreenModesTest, ModesKeepUsableSettingsGroupedBySizeWithLandscapeFirst)
{
    m_Display.settings.insert(m_Display.settings.end(), {
                                                            {511, 384, 32, 60},  // too narrow
                                                            {512, 383, 32, 60},  // too low
                                                            {640, 480, 8, 60},   // too few bits
                                                            {640, 480, 16, 1},   // 1 Hz is the default
                                                            {1600, 1200, 32, 60} // refused by the test change
                                                        });
    m_Display.untestable = {{1600, 1200, 32, 0}};

    LogCapture log;
    m_Modes.Enumerate();
    EXPECT_EQ(m_Modes.GetResolutions(), (Sizes{{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {768, 1024}}));
    const ScreenModes::Mode& small = m_Modes.GetModes()[0];
    ASSERT_EQ(small.rates.size(), 2u);
    EXPECT_EQ(small.rates[1].refreshRate, 0);
    EXPECT_EQ(small.rates[1].bitsPerPixel, 16);
    EXPECT_EQ(m_Modes.GetModes()[1].rates.size(), 2u);
    EXPECT_TRUE(log.Contains("desktop: 1024x768 60Hz; virtual: 1024x768 at 0,0")) << log.GetText();

    // Built once: later changes of the display are not seen.
    m_Display.settings.clear();
    m_Modes.Enumerate();
    EXPECT_EQ(m_Modes.GetModes().size(), 5u);
}

TEST_F(ScreenModesTest, ADisplayWithNoUsableSettingOffersTheDesktopSize)
{
    m_Display.settings = {{0, 0, 0, 0}};
    m_Display.desktop = {1280, 1024, 24, 0};
    Enumerated();
    EXPECT_EQ(m_Modes.GetResolutions(), (Sizes{{1280, 1024}}));
    EXPECT_EQ(m_Modes.GetModes()[0].rates[0].bitsPerPixel, 24);
}

TEST_F(ScreenModesTest, BestModeScoresDistanceDesktopFitAndPortrait)
{
    // Modes in order: 0 640x480, 1 800x600, 2 1024x768, 3 1280x1024, 4 768x1024.
    struct Case
    {
        int width, height;
        bool fullscreen;
        int expected;
    };
    const Case cases[] = {
        {800, 600, true, 1},   {1280, 1024, true, 3}, // exact: 0 stays 0 however penalised
        {1200, 1000, true, 2}, // 1280 x 1024 is larger than the desktop: (80 + 24) x 8 > 176 + 232
        {1100, 900, true, 2},  // (180 + 124) x 8 > 76 + 132
        {1024, 768, false, 1}, // windowed, the desktop's size is not strictly smaller
        {768, 1024, true, 4},  // exact portrait
        {1000, 1100, true, 2}, // portrait (232 + 76) x 16 > 24 + 332
        {720, 540, true, 0},   // equal distance to 640 x 480 and 800 x 600: the earlier wins
    };
    Enumerated();
    for (const Case& c : cases)
        EXPECT_EQ(m_Modes.FindBestMode(c.width, c.height, c.fullscreen), c.expected)
            << c.width << "x" << c.height << (c.fullscreen ? " full screen" : " windowed");

    ScreenModes none(m_Display);
    EXPECT_EQ(none.FindBestMode(800, 600, true), -1);
}

TEST_F(ScreenModesTest, RefreshRateIsTheWantedOneOrTheBestUpToTheDesktops)
{
    m_Display.settings.push_back({1280, 1024, 32, 85});
    m_Display.settings.push_back({640, 480, 32, 0});
    Enumerated();
    struct Case
    {
        int mode, wanted, expected;
    };
    const Case cases[] = {
        {1, 0, 60},  // 60 and 75 listed, desktop at 60
        {1, 75, 75}, // listed: granted even above the desktop's rate
        {1, 85, 60}, // not listed
        {3, 0, 0},   // larger than the desktop
        {3, 85, 85}, // ... unless asked for by a rate it lists
        {0, 0, 60},  // the default (0) is never chosen over a real rate
        {-1, 60, 0}, {5, 60, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Modes.FindRefreshRate(c.mode, c.wanted), c.expected) << c.mode << " " << c.wanted;
}

TEST_F(ScreenModesTest, WindowsAreCentredAndClampedToTheVirtualScreen)
{
    struct Case
    {
        ScreenRect primary, virtualScreen;
        int width, height;
        bool clamp;
        std::string frame;
    };
    const ScreenRect single{0, 0, 1280, 1024};
    const ScreenRect pair{0, 0, 2560, 1024};
    const Case cases[] = {
        {{0, 0, 1024, 768}, {0, 0, 1024, 768}, 1000, 700, true, "frame window 12,34 1000x700"},
        {single, single, 2000, 1500, true, "frame window 32,26 1216x972"},
        {single, single, 2000, 1500, false, "frame window -360,-238 2000x1500"},
        // Larger than the desktop but inside both monitors: centred on the pair.
        {single, pair, 2000, 900, true, "frame window 280,62 2000x900"},
    };
    for (const Case& c : cases)
    {
        FakeDisplay display;
        display.primary = c.primary;
        display.virtualScreen = c.virtualScreen;
        display.desktop = {c.primary.width, c.primary.height, 32, 60};
        ScreenModes modes(display);
        modes.AttachWindow(&display);
        modes.PlaceWindow(false, c.width, c.height, c.clamp);
        ASSERT_FALSE(display.calls.empty());
        EXPECT_EQ(display.calls.back(), c.frame);
        EXPECT_EQ(modes.GetWindowWidth(), display.frame.width);
        EXPECT_FALSE(display.fullscreen);
    }
}

// A display read before the video system started answers zeros: listing the
// modes reads the desktop and the virtual screen again, so windows are cut
// to the real screen and the player window can be made as large as it.
TEST_F(ScreenModesTest, ListingTheModesReadsTheDesktopAndVirtualScreenAgain)
{
    FakeDisplay display;
    display.desktop = {};
    display.virtualScreen = {};
    ScreenModes modes(display);
    EXPECT_EQ(modes.GetVirtualScreen().width, 0);

    display.desktop = {1280, 1024, 32, 60};
    display.virtualScreen = {0, 0, 2560, 1024};
    {
        LogCapture quiet;
        modes.Enumerate();
    }
    EXPECT_EQ(modes.GetDesktopWidth(), 1280);
    EXPECT_EQ(modes.GetVirtualScreen().width, 2560);
    EXPECT_EQ(modes.GetVirtualScreen().height, 1024);
    modes.AttachWindow(&display);
    modes.PlaceWindow(false, 4000, 900, true);
    EXPECT_EQ(modes.GetWindowWidth(), 2432) << "95 % of the virtual screen";
}

TEST_F(ScreenModesTest, FullScreenFallsBackModeByModeThenToAWindow)
{
    m_Modes.AttachWindow(m_Window);
    m_Display.refusedFullscreen = {{1024, 768, 0, 0}};
    {
        LogCapture quiet;
        EXPECT_TRUE(m_Modes.SetModeOpenGL(1024, 768, true, 0));
    }
    EXPECT_EQ(m_Display.calls, (std::vector<std::string>{"fullscreen 800x600@60", "frame fullscreen 112,84 800x600"}));
    EXPECT_EQ(GetPlatformErrorDetails(), "Switching to resolution 1024x768 failed, trying lower one");
    EXPECT_TRUE(m_Modes.IsFullscreen());

    // Every mode refused: the desktop comes back and the game goes on in a
    // window, as large as the screen allows.
    m_Display.calls.clear();
    ClearPlatformErrorDetails();
    m_Display.refusedFullscreen = {{640, 480}, {800, 600}, {1024, 768}};
    {
        LogCapture quiet;
        EXPECT_TRUE(m_Modes.SetModeOpenGL(1024, 768, true, 0));
    }
    EXPECT_EQ(m_Display.calls, (std::vector<std::string>{"leave", "frame window 26,19 972x729"}));
    EXPECT_EQ(GetPlatformErrorDetails(), "Switching to resolution 1024x768 failed, trying lower one\r\n"
                                         "Switching to resolution 800x600 failed, trying lower one\r\n"
                                         "Switching to resolution 640x480 failed, trying lower one");
    EXPECT_FALSE(m_Modes.IsFullscreen());
}

// The windowed Direct3D mode is cut to the screen, except on a display that
// reports a screen of no size (a headless one), where cutting would leave
// nothing.
TEST_F(ScreenModesTest, AWindowedDirect3DModeIsCutToTheScreenUnlessTheScreenHasNoSize)
{
    struct Case
    {
        ScreenRect screen;
        int width;
        int height;
    };
    const Case cases[] = {
        {{0, 0, 1024, 768}, 972, 729},
        {{0, 0, 0, 0}, 2000, 1500},
        {{0, 0, 1024, 0}, 2000, 1500},
    };
    d3d9::MemoryD3D9Runtime runtime;
    d3d9::SetD3D9Library(&runtime);
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.screen.height);
        m_Display.virtualScreen = entry.screen;
        ScreenModes modes(m_Display);
        modes.AttachWindow(m_Window);
        D3DScreenBuffers buffers;
        {
            LogCapture quiet;
            ASSERT_TRUE(LoadD3D9());
            ASSERT_TRUE(modes.SetModeD3D(2000, 1500, false, 0, false, 0, buffers));
        }
        EXPECT_EQ(static_cast<d3d9::UINT>(entry.width), GetD3DPresentParameters().BackBufferWidth);
        EXPECT_EQ(static_cast<d3d9::UINT>(entry.height), GetD3DPresentParameters().BackBufferHeight);
        EXPECT_FALSE(modes.IsFullscreen());
        ReleaseD3DDevice();
        UnloadD3D9();
    }
    d3d9::SetD3D9Library(nullptr);
    EXPECT_EQ(0, runtime.GetLiveObjectCount());
}

TEST_F(ScreenModesTest, TheDesktopModeIsRestoredOnlyAfterAChangeAndOnlyOnce)
{
    m_Modes.AttachWindow(m_Window);
    m_Modes.RestoreDesktopMode();
    EXPECT_TRUE(m_Display.calls.empty());

    Enumerated();
    ASSERT_TRUE(m_Modes.ApplyFullscreenMode(1, 32, 75));
    EXPECT_EQ(m_Display.calls.back(), "fullscreen 800x600@75");
    m_Modes.RestoreDesktopMode();
    m_Modes.RestoreDesktopMode();
    EXPECT_EQ(m_Display.calls, (std::vector<std::string>{"fullscreen 800x600@75", "leave"}));
}
} // namespace
