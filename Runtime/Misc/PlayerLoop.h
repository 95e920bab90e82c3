#pragma once

// The steps of one frame, in the order they run. The steps from
// kSyncRigidbodyTransforms to kDelayedCallsFixedPass repeat once per fixed
// step (the sync only on the first); the steps from kRenderOffscreenCameras
// to kClearIntermediateRenderers run only when the device can render.
enum class PlayerLoopStep : int
{
    kUpdateCursorVisibility,
    kGfxBeginFrame,
    kTimeUpdate,
    kQueuedLevelLoad,
    kRenderBufferGarbageCollect,
    kTextMeshCachePurge,
    kQueuedWebRequestReleases,
    kInputUpdate,
    kDelayedCallsEarlyPass,

    kSyncRigidbodyTransforms,
    kAudioFixedUpdate,
    kFixedBehaviourUpdate,
    kFixedAnimationUpdate,
    kPhysicsFixedUpdate,
    kDelayedCallsFixedPass,

    kInterpolateRigidbodies,
    kDispatchQueuedGUIEvents,
    kSendScriptMouseEvents,
    kBehaviourUpdate,
    kDelayedCallsUpdatePass,
    kAnimationUpdate,
    kCharacterControllers,
    kNetworkUpdate,
    kMasterServerUpdate,
    kLateBehaviourUpdate,
    kDelayedCallsLateUpdatePass,
    kAudioUpdate,
    kParticleEmitters,
    kRendererSceneNodes,
    kSkinVisibleMeshes,
    kUpdateManagerUpdate,
    kVideoTextures,
    kAudioChannelMovies,

    kRenderOffscreenCameras,
    kRenderCameras,
    kGUIRepaintEvent,
    kDelayedCallsEndOfFramePass,
    kClearIntermediateRenderers,

    kGfxStatsResetFrame,
    kCaptureScreenshot,
    kGfxEndFrame,
    kGfxPresentFrame,
    kWritePlayerPrefs,
    kInputEndFrame,

    kCount
};

// The operation a step runs, as "TimeManager::Update"; "" out of range.
const char* GetPlayerLoopStepName(PlayerLoopStep step);

// Told of every step just before it runs; for profiling and for tests that
// check the order. Null removes it.
using PlayerLoopObserver = void (*)(PlayerLoopStep step, void* userData);
void SetPlayerLoopObserver(PlayerLoopObserver observer, void* userData);

// One frame of the running game: time, the queued level load, input, the
// fixed steps the time manager grants, the behaviours' updates, animation,
// networking, audio, particles, skinning, rendering when the device can
// render, present, and one write of the preferences the frame changed. Each step runs only when its manager or device
// is there. Always answers true. Main thread; the idle step of the message loop calls it once per pass while the player
// is not paused.
bool PlayerRunFrame();

// Records whether the mouse lies inside the player area and applies the
// cursor visibility again.
void UpdateCursorVisibility();
// Both bounds inclusive: 0 <= x <= width and 0 <= y <= height.
bool IsMouseInsidePlayerArea(float x, float y, int width, int height);
