#pragma once

#include "Tests/Runtime/GfxDevice/SceneFrames.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

class GfxDevice;
class SceneDrawer;

// Scenes drawn through the device interface alone, so that every back end
// draws the same picture: the OpenGL device writes its read-backs, and the
// Direct3D device under Wine is compared against them. Each scene starts
// from forgotten device state and a frame of kSceneFrameSize pixels square,
// and places geometry as the engine's callers do on that device (rectangles
// in the device's window origin, pixel centres where the device has them).
inline constexpr int kSceneFrameSize = 32;

struct DeviceScene
{
    const char* name;
    void (*draw)(SceneDrawer& drawer);
    // How many steps of 255 a channel may differ between two devices'
    // frames of the scene: rounding of the rasterisers, or the precision of
    // a texture format.
    int tolerance = 3;
    // A scene drawn earlier in the table whose frame this one must match on
    // the same device, one step of rounding aside and edges included: the
    // same picture drawn another way.
    const char* sameAs = nullptr;
    // How many pixels on edges of the other device's frame may take a value
    // between the edge's sides (see CompareSceneFrames), where the devices'
    // rasterisers may place an edge a pixel apart.
    int edgePixels = 0;
    // Drawn into a back buffer of this many samples per pixel, where the
    // caller can make one; the picture must not depend on it.
    int backBufferSamples = 0;
};

// Checks a scene's frame against the frame of the scene it names as drawn
// the same, found among the frames drawn before it (name and frame). Empty
// when they match or the scene names none, else what differs.
std::string CheckSameAsFrame(const DeviceScene& scene, const SceneFrame& frame,
                             const std::vector<std::pair<std::string, SceneFrame>>& earlierFrames);

// The table, in the order the scenes are drawn.
std::span<const DeviceScene> GetDeviceScenes();

// Uploads the scenes' textures to the device, draws one scene inside a frame
// and reads the whole frame back. False, with outError saying what failed,
// when the device refuses a step or the frame cannot be read; a frame read
// through ReadbackImage that disagrees with ReadPixels is such a failure.
bool DrawDeviceScene(GfxDevice& device, const DeviceScene& scene, SceneFrame& outFrame, std::string& outError);
