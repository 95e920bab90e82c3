#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/PersistentObjectSource.h"

#include <optional>

class Object;

// The camera being rendered, as the passes that draw into textures of
// their own see it.
struct PassCamera
{
    InstanceID id = 0;
    Matrix4x4f projection = kIdentityMatrix4x4f;
    Matrix4x4f worldToCamera = kIdentityMatrix4x4f;
};

// What the grab, offscreen and script passes need from the render loop,
// which is built on top of the shaders: the current camera, the object being
// drawn, the frame number and the unit projection. The engine's wiring
// installs the render manager in its slot; without one no object is ever being drawn,
// so these passes neither copy nor publish anything. Main thread only.
class PassRenderHost
{
public:
    virtual ~PassRenderHost() = default;
    // The camera being (or last) rendered; nothing when there is none.
    virtual std::optional<PassCamera> GetDrawingCamera() const = 0;
    // The world matrix of the renderer being drawn; nothing outside a draw.
    virtual std::optional<Matrix4x4f> GetDrawnObjectMatrix() const = 0;
    // The renderer component being drawn; null outside a draw and for the
    // renderers scripts queue for one frame.
    virtual Object* GetDrawnRendererComponent() const = 0;
    virtual int GetRenderFrameCount() const = 0;
    // The device projection over 0..1 x 0..1 with an identity world matrix.
    virtual void LoadUnitOrthoMatrix() = 0;
};

// Not owned; null uninstalls.
void SetPassRenderHost(PassRenderHost* host);
PassRenderHost* GetPassRenderHost();
