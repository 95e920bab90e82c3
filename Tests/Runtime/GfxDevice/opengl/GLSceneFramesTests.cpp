#include "Tests/Runtime/GfxDevice/DeviceScenes.h"
#include "Tests/Runtime/GfxDevice/opengl/GfxDeviceGLTestFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The Wine tests run this program on their virtual display, where SDL also
// reaches the system's message bus library, which keeps allocations it never
// frees.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace
{
// The OpenGL device's read-back of every device scene, written to
// $KORVA_SCENE_FRAMES_DIR (default "scene-frames" in the working folder) as
// <scene>.frame: the reference the Direct3D device is compared against.
TEST_F(GfxDeviceGLTest, WritesTheFrameOfEveryDeviceScene)
{
    const char* folder = std::getenv("KORVA_SCENE_FRAMES_DIR");
    const std::filesystem::path directory = folder != nullptr && *folder != '\0' ? folder : "scene-frames";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    ASSERT_FALSE(error) << directory << ": " << error.message();
    std::vector<std::pair<std::string, SceneFrame>> frames;
    for (const DeviceScene& scene : GetDeviceScenes())
    {
        SCOPED_TRACE(scene.name);
        LogCapture log;
        SceneFrame frame;
        std::string failure;
        ASSERT_TRUE(DrawDeviceScene(*m_Device, scene, frame, failure)) << failure << "\n" << log.GetText();
        EXPECT_TRUE(log.GetText().empty()) << log.GetText();
        const std::filesystem::path path = directory / (std::string(scene.name) + ".frame");
        EXPECT_TRUE(WriteSceneFrame(path.string(), frame)) << path;
        EXPECT_EQ("", CheckSameAsFrame(scene, frame, frames));
        frames.emplace_back(scene.name, std::move(frame));
    }
}
} // namespace
