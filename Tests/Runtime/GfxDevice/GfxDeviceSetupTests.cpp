/*
 * Runs the device start-up with two fake back ends and checks which are tried, how often, and what
 * is logged. File-level flags tell each fake whether to succeed, and counters record the attempts,
 * so each test sets them before it initialises. The device is global too, and has to be destroyed
 * before the next case starts.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Support/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
int s_D3DAttempts = 0;
int s_GLAttempts = 0;
bool s_D3DSucceeds = false;
bool s_GLSucceeds = false;
// Kept so that a test can check the global device is the very object the last attempt made.
GfxDevice* s_LastCreated = nullptr;

GfxDevice* FakeCreateD3D9()
{
    ++s_D3DAttempts;
    s_LastCreated = s_D3DSucceeds ? new RecordingGfxDevice() : nullptr;
    return s_LastCreated;
}

GfxDevice* FakeCreateOpenGL()
{
    ++s_GLAttempts;
    s_LastCreated = s_GLSucceeds ? new RecordingGfxDevice() : nullptr;
    return s_LastCreated;
}

struct ChoiceCase
{
    const char* name;
    bool forceOpenGL;
    bool d3dSucceeds;
    bool glSucceeds;
    bool expectDevice;
    int expectD3DAttempts;
    int expectGLAttempts;
    bool expectForcingLine;
    bool expectFallbackLine;
};

class GfxDeviceSetupTest : public testing::TestWithParam<ChoiceCase>
{
protected:
    void TearDown() override
    {
        // Both the device and the forcing flag outlive a test, and either would change the next
        // case's choice.
        DestroyGfxDevice();
        SetForceOpenGL(false);
    }
};

TEST_P(GfxDeviceSetupTest, ChoosesBackEndInOrderAndLogsTheFallback)
{
    const ChoiceCase& c = GetParam();
    s_D3DAttempts = s_GLAttempts = 0;
    s_D3DSucceeds = c.d3dSucceeds;
    s_GLSucceeds = c.glSucceeds;
    s_LastCreated = nullptr;
    SetForceOpenGL(c.forceOpenGL);

    // Has to exist before the start-up runs, or the lines logged there would be missed.
    LogCapture log;
    const bool created = InitializeGfxDeviceWith({&FakeCreateD3D9, &FakeCreateOpenGL});

    EXPECT_EQ(c.expectDevice, created);
    EXPECT_EQ(c.expectDevice, IsGfxDevice());
    if (c.expectDevice)
    {
        EXPECT_EQ(s_LastCreated, &GetGfxDevice());
    }
    EXPECT_EQ(c.expectD3DAttempts, s_D3DAttempts);
    EXPECT_EQ(c.expectGLAttempts, s_GLAttempts);
    EXPECT_EQ(c.expectForcingLine, log.Contains("Forcing OpenGL\n"));
    EXPECT_EQ(c.expectFallbackLine, log.Contains("D3D9 initialization failed, using OpenGL\n"));
}

// ForcedOpenGLFailsTwice is the longest path: with both back ends failing it expects one D3D9
// attempt, two OpenGL attempts and both log lines.
INSTANTIATE_TEST_SUITE_P(
    Choices, GfxDeviceSetupTest,
    testing::Values(ChoiceCase{"D3D9Works", false, true, true, true, 1, 0, false, false},
                    ChoiceCase{"D3D9FailsFallsBackToOpenGL", false, false, true, true, 1, 1, false, true},
                    ChoiceCase{"ForcedOpenGLSkipsD3D9", true, true, true, true, 0, 1, true, false},
                    ChoiceCase{"ForcedOpenGLFailsThenD3D9", true, true, false, true, 1, 1, true, false},
                    ChoiceCase{"ForcedOpenGLFailsTwice", true, false, false, false, 1, 2, true, true},
                    ChoiceCase{"NothingWorks", false, false, false, false, 1, 1, false, true}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(GfxDeviceSetup, DestroyClearsTheGlobalAndIsSafeTwice)
{
    // Set here because the last parameterised case leaves it false.
    s_D3DSucceeds = true;
    ASSERT_TRUE(InitializeGfxDeviceWith({&FakeCreateD3D9, &FakeCreateOpenGL}));
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
}
} // namespace
