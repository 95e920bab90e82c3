#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"

#include <optional>

// What render textures need from the render loop and the screen: the camera
// being rendered and the screen's viewport and projection flip. The engine's
// wiring installs the render manager in its slot. Without one there is no
// current camera, the screen's viewport is empty and its projection is not
// flipped. Main thread only.
class RenderTextureHost
{
public:
    virtual ~RenderTextureHost() = default;
    // The pixel rectangle of the camera being rendered; nothing outside
    // camera rendering.
    virtual std::optional<Rectf> GetCurrentCameraPixelRect() const = 0;
    // The viewport that applies when the screen becomes the target: the
    // render manager's window rectangle, converted to the device's origin.
    virtual RectInt GetScreenViewport() const = 0;
    // Whether the screen is drawn with an inverted projection.
    virtual bool GetScreenInvertProjection() const = 0;
};

// Not owned; null uninstalls.
void SetRenderTextureHost(RenderTextureHost* host);
RenderTextureHost* GetRenderTextureHost();
