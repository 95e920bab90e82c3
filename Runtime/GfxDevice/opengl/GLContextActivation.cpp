/*
 * Switches OpenGL contexts around the live device and tears contexts down. The other functions
 * that switch here go through ActivateGraphicsContext with default flags, so the device, if there
 * is one, unbinds its objects in the old context and drops its cached state once the new one has
 * been requested. ActivateGraphicsContext does not itself call SetCurrentGLContext; the restore
 * and destroy paths do that beside it. The master record is the fallback in both paths and is
 * never destroyed here.
 */
#include "Runtime/GfxDevice/opengl/GLContextActivation.h"

#include "PlatformDependent/GLContext/GLContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// Nothing the device bound may leak into the next context: no textures, no
// programs, no buffers.
void ReleaseDeviceBindings(GfxDevice& device)
{
    // The lower of the two limits bounds the loop: with 4 units in the caps and a larger constant,
    // units 0 to 3 are disabled.
    const int unitCount = std::min(GetGraphicsCaps().maxTexUnits, int(kMaxSupportedTextureUnits));
    for (int unit = 0; unit < unitCount; ++unit)
        device.DisableTextureUnit(unit);
    // Both program slots are cleared through the device rather than by direct GL calls, so it
    // takes part in the unbinding.
    device.SetShaders(kGpuProgramNone, nullptr, kGpuProgramNone, nullptr);
    // The capability decides whether buffers may be used; the null test is needed as well because
    // LoadGLExtensions does not report a missing extension entry point.
    const GLFunctions& gl = GetGLFunctions();
    if (GetGraphicsCaps().hasVBO && gl.BindBufferARB != nullptr)
    {
        // Binding name 0 detaches the buffer object from the target. Array and element bindings
        // are separate, so each needs its own call.
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
}
} // namespace

void ActivateGraphicsContext(const GLContextRecord& record, int flags)
{
    // Decided once, so that the release before the switch and the invalidation after it happen
    // together or not at all.
    const bool withDevice = (flags & kGLActivateContextOnly) == 0 && IsGfxDevice();
    if (withDevice)
        ReleaseDeviceBindings(GetGfxDevice());
    // GL calls act on whichever context is current, so the release has to come before this line
    // and the invalidation after it.
    MakeGLContextCurrent(record);
    if (withDevice)
        GetGfxDevice().InvalidateState();
}

void ActivateMainGraphicsContext()
{
    const GLContextRecord* master = GetMainGraphicsContext();
    if (master == nullptr)
    {
        ErrorString("!ctx.IsValid()");
        return;
    }
    ActivateGraphicsContext(*master);
}

void ActivateCurrentGLContext()
{
    if (const GLContextRecord* current = GetCurrentGLContext())
        ActivateGraphicsContext(*current);
}

void RestoreMainGraphicsContext()
{
    // Both pointers are read before anything changes. Equal pointers, including both null, mean
    // there is nothing to restore.
    GLContextRecord* master = GetMainGraphicsContext();
    GLContextRecord* current = GetCurrentGLContext();
    if (current == master)
        return;
    if (current != nullptr)
    {
        // Finish blocks until the commands issued to the old context are complete, so it must run
        // while that context is still current.
        GetGLFunctions().Finish();
        if (master != nullptr)
            ActivateGraphicsContext(*master);
        // The record moves to the master before the destroy call; otherwise DestroyGLContext would
        // find its argument current and activate the master a second time.
        SetCurrentGLContext(master);
        DestroyGLContext(current);
    }
    // This matters when there was no current record: the branch above is skipped, and the master
    // becomes the current record without being activated here.
    SetCurrentGLContext(master);
}

void DestroyGLContext(GLContextRecord*& record)
{
    if (record == nullptr)
        return;
    GLContextRecord* master = GetMainGraphicsContext();
    if (record == master)
    {
        ErrorString("MasterGraphicsContext () == contextHandle");
        return;
    }
    // A current context is replaced before its record is deleted. Without a master, the current
    // record simply becomes null and no switch is made.
    if (record == GetCurrentGLContext())
    {
        SetCurrentGLContext(master);
        if (master != nullptr)
            ActivateGraphicsContext(*master);
    }
    // The pointer leaves the collection before the record is deleted, so no dangling entry stays
    // behind. The caller's variable is nulled last; other copies of the pointer are not updated.
    GetGLContexts().erase(record);
    DeleteGLContextRecord(record);
    record = nullptr;
}
