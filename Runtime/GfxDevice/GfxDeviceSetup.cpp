/*
 * Picks a back end through a pair of creator functions, keeps the result in one global pointer and
 * deletes it on shutdown. The force flag is read only while a device is being created, so setting
 * it later changes nothing until the next creation. Creation and destruction both end in
 * NoteRenderStateChange, since state applied to the former device says nothing about the next.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/GfxDevice/CurrentGfxDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderStateChangeCount.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cassert>

GfxDevice* GfxDeviceGlobal::g_Current = nullptr;

namespace
{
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
    // A second call succeeds but keeps the existing device; neither the creators nor the force
    // flag are looked at.
    if (GfxDeviceGlobal::g_Current != nullptr)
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
    // Stored even when null, so after a failure IsGfxDevice stays false and a later call may try
    // again.
    GfxDeviceGlobal::g_Current = device;
    NoteRenderStateChange();
    return GfxDeviceGlobal::g_Current != nullptr;
}

bool IsGfxDevice()
{
    return GfxDeviceGlobal::g_Current != nullptr;
}

GfxDevice& GetGfxDevice()
{
    assert(GfxDeviceGlobal::g_Current != nullptr && "GetGfxDevice before InitializeGfxDevice");
    return *GfxDeviceGlobal::g_Current;
}

void DestroyGfxDevice()
{
    // The global still points at the device while its destructor runs and is cleared only
    // afterwards.
    delete GfxDeviceGlobal::g_Current;
    GfxDeviceGlobal::g_Current = nullptr;
    NoteRenderStateChange();
}

void InvalidateGraphicsDeviceState()
{
    if (IsGfxDevice())
        GetGfxDevice().InvalidateState();
}
