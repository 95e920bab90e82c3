/*
 * Holds the one installed camera host and falls back to the render manager.
 */
#include "Runtime/Camera/CameraHost.h"

#include "Runtime/Camera/RenderManager.h"

namespace
{
CameraHost* s_Host = nullptr;
} // namespace

void SetCameraHost(CameraHost* host)
{
    s_Host = host;
}

CameraHost* GetCameraHost()
{
    return s_Host != nullptr ? s_Host : GetRenderManager();
}
