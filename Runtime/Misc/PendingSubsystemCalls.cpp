#include "Runtime/Misc/PendingSubsystemCalls.h"

namespace Pending
{
void GarbageCollectRenderBuffers()
{
}
void UpdateAllVideoTextures()
{
}

void PurgeTextMeshCache()
{
}
void RenderOffscreenCameras()
{
}
void RenderCameras()
{
}
void SendGUIRepaintEvent()
{
}

void UpdateAllParticleEmitters()
{
}
void SkinAllVisible()
{
}

void SyncRigidbodyTransforms()
{
}
void PhysicsFixedUpdate()
{
}
void InterpolateRigidbodies()
{
}
void UpdateAllCharacterControllers()
{
}

void UpdateAnimations()
{
}
void AudioFixedUpdate()
{
}
void AudioUpdate()
{
}
void SetAudioPaused(bool /*paused*/)
{
}

void NetworkUpdate()
{
}
void MasterServerNetworkUpdate()
{
}
void ShutdownNetworkOnQuit()
{
}

void SendScriptMouseEvents()
{
}
void InitBuiltinScript(TextAsset& /*script*/, std::string_view /*className*/)
{
}

void ReloadAllTextures()
{
}
void ClearAllShaders()
{
}
void InitializeShaderSystem()
{
}
void CreateDefaultShader()
{
}
void CleanupShaderSystem()
{
}
void CleanupRenderBuffers()
{
}
void StopAllVideoTextures()
{
}
void SetRenderWindowRect(int /*x*/, int /*y*/, int /*width*/, int /*height*/)
{
}

void CaptureScreenshotIfRequested()
{
}
} // namespace Pending
