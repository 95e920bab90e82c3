/*
 * Clears cached graphics device state for scene loads; the Pending functions return without
 * effect.
 */
#include "Runtime/Misc/PendingLevelLoadCalls.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"

namespace Pending
{
void ClearTextMeshCache()
{
}

void PauseAllVideoTextures()
{
}

void ReleaseAllRenderTextures()
{
}

void ResetEmptyPhysicsScene()
{
}

void ReloadIncorrectlyUnloadedBehaviours()
{
}
} // namespace Pending

void InvalidateGraphicsDeviceState()
{
    // LoadScene calls this unchecked, so having no device must be a silent no-op.
    if (IsGfxDevice())
        GetGfxDevice().InvalidateState();
}
