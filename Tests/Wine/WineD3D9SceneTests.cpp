#include "Backends/D3D9/Windows/WindowsD3D9Window.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/Runtime/GfxDevice/DeviceScenes.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A neighbour further off than this marks an edge of the reference: more
// than a step of the scenes' smoothest gradients, less than any geometry edge.
constexpr int kEdgeStep = 24;

// Scenes whose pictures differ between the devices for the devices' own
// reasons, with the reason. Where only alpha differs, colour is still
// compared; otherwise the result is printed, but it does not fail the test.
struct DeviceDifference
{
    const char* scene;
    const char* reason;
    bool alphaOnly = false;
};
constexpr DeviceDifference kDeviceDifferences[] = {
    // The back ends map the engine's spot angle each to their device's cone:
    // OpenGL cuts off at half the angle and fades inside by a cosine power
    // (18 - angle / 10), Direct3D fades linearly from a quarter of the angle
    // (the inner cone) to half of it. Same cone, another fall-off.
    {"SpotLight", "the devices' spot fall-offs differ"},
    // The first stage's signed add goes above 1 at the frame's red corner.
    // Fixed-function stages clamp every result to 0..1; the generated
    // ps_1_1 shader saturates an earlier stage only where the next
    // instruction's modifier needs it, relying on the hardware's ps_1_1
    // register range of -1..1. Wine reports the largest float as its ps_1_x
    // register limit and clamps nothing between instructions, so the
    // doubled product of the second stage reads the unclamped value.
    {"TwoStagesAddSigned", "ps_1_1 registers unclamped under Wine"},
    // A dot3 stage on the fixed-function stages writes its result into
    // alpha too (the alpha operation is not run); the generated shader and
    // the OpenGL combiners keep the stage's own alpha.
    {"Dot3OnStageStates", "the fixed-function dot3 fills alpha", true},
};

const DeviceDifference* FindDeviceDifference(const char* scene)
{
    for (const DeviceDifference& difference : kDeviceDifferences)
    {
        if (std::strcmp(difference.scene, scene) == 0)
            return &difference;
    }
    return nullptr;
}

std::string FramesFolder()
{
    const char* folder = std::getenv("KORVA_SCENE_FRAMES_DIR");
    return folder != nullptr && *folder != '\0' ? folder : "scene-frames";
}

// The Direct3D back end on the installed runtime, drawing into a windowed
// device of the scenes' frame size, as the player makes it.
class WineD3D9SceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(LoadD3D9()) << m_Log.GetText();
        InitializeD3DCaps(GetGraphicsCaps(), *GetD3DObject(), GetD3DAdapterFormat(), 64);
        m_Window = d3d9::CreateD3D9Window(kSceneFrameSize, kSceneFrameSize);
        ASSERT_NE(nullptr, m_Window);
        D3DScreenBuffers buffers;
        ASSERT_TRUE(InitializeD3DDevice(m_Window, kSceneFrameSize, kSceneFrameSize, 0, false, false, 0, buffers))
            << m_Log.GetText();
        // The process's device, so that programs are made for it.
        const GfxDeviceCreators creators = {[]() -> GfxDevice* { return new GfxDeviceD3D9(); },
                                            []() -> GfxDevice* { return nullptr; }};
        ASSERT_TRUE(InitializeGfxDeviceWith(creators));
    }

    void TearDown() override
    {
        // The device releases the runtime's device and unloads it.
        DestroyGfxDevice();
        d3d9::DestroyD3D9Window(m_Window);
        GetGraphicsCaps() = m_SavedCaps;
    }

    LogCapture m_Log;
    GraphicsCaps m_SavedCaps;
    d3d9::HWND m_Window = nullptr;
};

// Every device scene drawn here against the OpenGL device's read-back of it
// (written by the Linux tree's GfxDeviceSceneFrames, the setup of this test).
// This device's frames go beside them, in "<folder>-d3d9", to look at.
TEST_F(WineD3D9SceneTest, EverySceneMatchesTheOpenGLDevicesFrame)
{
    const std::string reference = FramesFolder();
    const std::string written = reference + "-d3d9";
    std::error_code error;
    std::filesystem::create_directories(written, error);
    std::vector<std::pair<std::string, SceneFrame>> frames;
    for (const DeviceScene& scene : GetDeviceScenes())
    {
        SCOPED_TRACE(scene.name);
        SceneFrame expected;
        ASSERT_TRUE(ReadSceneFrame(reference + "/" + scene.name + ".frame", expected))
            << "no OpenGL frame in " << reference;
        LogCapture log;
        SceneFrame frame;
        std::string failure;
        ASSERT_TRUE(DrawDeviceScene(GetGfxDevice(), scene, frame, failure)) << failure << "\n" << log.GetText();
        EXPECT_TRUE(log.GetText().empty()) << log.GetText();
        WriteSceneFrame(written + "/" + scene.name + ".frame", frame);
        EXPECT_EQ("", CheckSameAsFrame(scene, frame, frames));
        const DeviceDifference* difference = FindDeviceDifference(scene.name);
        const bool compareAlpha = difference == nullptr || !difference->alphaOnly;
        const SceneFrameComparison result =
            CompareSceneFrames(expected, frame, scene.tolerance, kEdgeStep, compareAlpha);
        frames.emplace_back(scene.name, std::move(frame));
        if (difference != nullptr && !difference->alphaOnly)
        {
            std::printf("%s: %d pixels differ (%s)\n", scene.name, result.differingPixels, difference->reason);
            continue;
        }
        EXPECT_EQ(0, result.differingPixels) << result.firstDifference;
    }
}
} // namespace
