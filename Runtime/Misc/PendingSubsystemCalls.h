#pragma once

#include <string_view>

class TextAsset;

// Calls the player makes into subsystems that are not part of it yet. Each
// stands at the place where the player needs that subsystem and names the
// operation the subsystem will provide; until the subsystem arrives the body
// is empty (or answers the neutral value written beside it), and the
// subsystem fills it in. Main thread only.
namespace Pending
{
// Materials, shaders and textures.
// Destroys free temporary render textures unused for more than 5 frames.
void GarbageCollectRenderBuffers();
// Advances every playing video texture.
void UpdateAllVideoTextures();
// Uploads every texture again into the new context.
void ReloadAllTextures();
// Forgets every parsed shader's device programs.
void ClearAllShaders();
// Engine start-up with graphics: the shader language's global state, then
// the placeholder shader every material falls back to.
void InitializeShaderSystem();
void CreateDefaultShader();
// Engine clean-up: frees the shader language's global state.
void CleanupShaderSystem();
// Engine clean-up: destroys every temporary render texture, forgets the
// shader passes and unloads the cookie textures.
void CleanupRenderBuffers();
// The game quits: every playing video texture stops.
void StopAllVideoTextures();

// Cameras, render loop and GUI.
// Destroys cached GUI text meshes unused for more than 5 frames.
void PurgeTextMeshCache();
// The immediate-mode GUI draws on top.
void SendGUIRepaintEvent();

// Meshes and geometry.
void UpdateAllParticleEmitters();
// Skins every visible skinned mesh on the job scheduler and waits for them.
void SkinAllVisible();

// Physics.
// Writes the simulated pose of every awake rigid body to its transform.
void SyncRigidbodyTransforms();
// One simulation step with its trigger, collision and joint-break messages.
void PhysicsFixedUpdate();
// Interpolated and extrapolated rigid bodies set their transforms.
void InterpolateRigidbodies();
void UpdateAllCharacterControllers();

// Animation and audio.
// Inside a fixed step only the animations that animate physics advance;
// outside it, the others.
void UpdateAnimations();
void AudioFixedUpdate();
// The listener and the sources follow their transforms.
void AudioUpdate();
// Pauses or resumes every playing sound (the player lost or got the focus).
void SetAudioPaused(bool paused);

// Networking.
void NetworkUpdate();
void MasterServerNetworkUpdate();
// The game quits: the network session and the master server link close.
void ShutdownNetworkOnQuit();

// Scripting host.
// The scripts' mouse events (the managed "SendMouseEvents" class's
// "DoSendMouseEvents").
void SendScriptMouseEvents();
// Makes a fresh script asset one of the engine's own script classes: empty
// path, the class name, the assembly "Korva Engine Special", not an editor
// script.
void InitBuiltinScript(TextAsset& script, std::string_view className);
} // namespace Pending
