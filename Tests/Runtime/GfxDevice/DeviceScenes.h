#pragma once

#include "Tests/Runtime/GfxDevice/SceneFrames.h"

#include <span>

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
};

// The table, in the order the scenes are drawn.
std::span<const DeviceScene> GetDeviceScenes();

// Uploads the scenes' textures to the device, draws one scene inside a frame
// and reads the whole frame back. False, with outError saying what failed,
// when the device refuses a step or the frame cannot be read; a frame read
// through ReadbackImage that disagrees with ReadPixels is such a failure.
bool DrawDeviceScene(GfxDevice& device, const DeviceScene& scene, SceneFrame& outFrame, std::string& outError);
