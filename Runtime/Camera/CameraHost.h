#pragma once

#include "Runtime/Math/Rect.h"

class Camera;

// What a camera needs from the render manager and the level's render
// settings: the ordered camera lists, the window rectangle and whether the
// level has a skybox material. The render manager of the loaded global
// managers is the host unless another one is installed (tests); without
// either, cameras join no list, the window is empty and there is no skybox
// material. Main thread only.
class CameraHost
{
public:
    virtual ~CameraHost() = default;
    virtual void AddCamera(Camera& camera) = 0;
    virtual void RemoveCamera(Camera& camera) = 0;
    // The player area in pixels, origin bottom-left.
    virtual Rectf GetWindowRect() const = 0;
    virtual bool HasSkyboxMaterial() const = 0;
};

// Not owned; null uninstalls (the render manager answers again).
void SetCameraHost(CameraHost* host);
CameraHost* GetCameraHost();
