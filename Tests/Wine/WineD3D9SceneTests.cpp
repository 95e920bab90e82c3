#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Tests/Runtime/GfxDevice/DeviceScenes.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Wine/WineGfxDeviceD3D9Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// reasons, with the reason and the difference measured here, which holds
// them: at most so many pixels past the scene's tolerance, none of them by
// more than so many steps. Where only alpha differs, colour is compared in
// full and alpha not at all.
struct DeviceDifference
{
    const char* scene;
    const char* reason;
    int differingPixels = 0;
    int largestStep = 0;
    bool alphaOnly = false;
};
constexpr DeviceDifference kDeviceDifferences[] = {
    // The back ends map the engine's spot angle each to their device's cone:
    // OpenGL cuts off at half the angle and fades inside by a cosine power
    // (18 - angle / 10), Direct3D fades linearly from a quarter of the angle
    // (the inner cone) to half of it. Same cone, another fall-off: the
    // pictures differ only in the ring between the two cones.
    {"SpotLight", "the devices' spot fall-offs differ", 374, 41},
    // The first stage's signed add goes above 1 at the frame's red corner.
    // Fixed-function stages clamp every result to 0..1; the generated
    // ps_1_1 shader saturates an earlier stage only where the next
    // instruction's modifier needs it, relying on the hardware's ps_1_1
    // register range of -1..1. Wine reports the largest float as its ps_1_x
    // register limit and clamps nothing between instructions, so the
    // doubled product of the second stage reads the unclamped value.
    {"TwoStagesAddSigned", "ps_1_1 registers unclamped under Wine", 366, 35},
    // Under Wine the generated coordinates meet at a pole of the sphere map
    // where the grid faces the camera; the OpenGL device maps the centre of
    // the map there. The eye-space formula applied in a camera space whose
    // z runs into the screen gives such a pole. Which one the hardware
    // runtimes follow is not known here, so the scene only keeps the
    // picture this runtime draws from drifting.
    {"SphereMapTexGen", "the sphere map of the runtime's camera space", 899, 201},
    // A dot3 stage on the fixed-function stages writes its result into
    // alpha too (the alpha operation is not run); the generated shader and
    // the OpenGL combiners keep the stage's own alpha.
    {"Dot3OnStageStates", "the fixed-function dot3 fills alpha", 0, 0, true},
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

// The scenes on the back end under Wine.
using WineD3D9SceneTest = WineGfxDeviceD3D9Test;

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
    int samples = 0;
    for (const DeviceScene& scene : GetDeviceScenes())
    {
        SCOPED_TRACE(scene.name);
        SceneFrame expected;
        ASSERT_TRUE(ReadSceneFrame(reference + "/" + scene.name + ".frame", expected))
            << "no OpenGL frame in " << reference;
        if (scene.backBufferSamples != samples)
        {
            // A mode change as the screen manager makes one: what the reset
            // destroys is given back, then the device is reset with the new
            // back buffer.
            ResetD3DDevice();
            D3DScreenBuffers buffers;
            LogCapture log;
            ASSERT_TRUE(InitializeD3DDevice(m_Window, kSceneFrameSize, kSceneFrameSize, 0, false, false,
                                            scene.backBufferSamples, buffers))
                << log.GetText();
            ASSERT_EQ(scene.backBufferSamples, buffers.samples);
            samples = scene.backBufferSamples;
        }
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
        // Edge pixels past the scene's allowance differ like any other.
        const int differing = result.differingPixels + std::max(0, result.edgePixels - scene.edgePixels);
        if (difference != nullptr && !difference->alphaOnly)
        {
            std::printf("%s: %d pixels differ, by up to %d steps (%s)\n", scene.name, differing, result.largestStep,
                        difference->reason);
            EXPECT_LE(differing, difference->differingPixels) << result.firstDifference;
            EXPECT_LE(result.largestStep, difference->largestStep) << result.firstDifference;
            continue;
        }
        EXPECT_EQ(0, differing) << result.edgePixels << " on edges; " << result.firstDifference;
    }
}
} // namespace
