#pragma once

// What a level load asks of subsystems that are not part of the player yet
// (cameras, physics, video textures, GUI text, render textures, the input
// devices, the script components), beside the calls of the frame in
// PendingSubsystemCalls.h. Each stands where the load needs it; the body is
// empty until its subsystem fills it in. Main thread only.
namespace Pending
{
// Cameras, render loop and GUI.
// Destroys every cached GUI text mesh.
void ClearTextMeshCache();

// Materials, shaders and textures.
void PauseAllVideoTextures();
// Unsets the active render texture and destroys every render texture's
// device target.
void ReleaseAllRenderTextures();

// Physics.
// Recreates the main physics scene when it holds no actors, joints or
// controllers.
void ResetEmptyPhysicsScene();

// Input devices.

// Scripting host.
// Script components that lost their managed instance while assets were
// unloaded are released, deleted and loaded again from their files; one
// whose wrapper changed remembers the new one.
void ReloadIncorrectlyUnloadedBehaviours();
} // namespace Pending

// Forgets every render state the graphics device cached, when there is a
// device (kept apart from the scene code, whose primitive names the device
// types share).
void InvalidateGraphicsDeviceState();
