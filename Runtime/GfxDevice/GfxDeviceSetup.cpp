#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cassert>

namespace
{
GfxDevice* s_Device = nullptr;
bool s_ForceOpenGL = false;
} // namespace

void SetForceOpenGL(bool force)
{
    s_ForceOpenGL = force;
}

bool IsOpenGLForced()
{
    return s_ForceOpenGL;
}

bool InitializeGfxDevice()
{
    return InitializeGfxDeviceWith({&CreateGfxDeviceD3D9, &CreateGfxDeviceGL});
}

bool InitializeGfxDeviceWith(const GfxDeviceCreators& creators)
{
    if (s_Device != nullptr)
    {
        ErrorString("Graphics device already initialized");
        return true;
    }

    GfxDevice* device = nullptr;
    if (s_ForceOpenGL)
    {
        PrintToConsole("Forcing OpenGL\n");
        device = creators.createOpenGL();
    }
    // A forced OpenGL device that fails still gets Direct3D 9, then OpenGL once more.
    if (device == nullptr)
    {
        device = creators.createD3D9();
        if (device == nullptr)
        {
            PrintToConsole("D3D9 initialization failed, using OpenGL\n");
            device = creators.createOpenGL();
        }
    }
    s_Device = device;
    return s_Device != nullptr;
}

bool IsGfxDevice()
{
    return s_Device != nullptr;
}

GfxDevice& GetGfxDevice()
{
    assert(s_Device != nullptr && "GetGfxDevice before InitializeGfxDevice");
    return *s_Device;
}

void DestroyGfxDevice()
{
    delete s_Device;
    s_Device = nullptr;
}

void InvalidateGraphicsDeviceState()
{
    if (IsGfxDevice())
        GetGfxDevice().InvalidateState();
}
