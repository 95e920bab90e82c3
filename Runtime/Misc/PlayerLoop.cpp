/*
 * Runs one frame as a fixed sequence of steps and reports each one to an optional observer just
 * before it runs. The time update comes first among the simulation steps, because input, the fixed
 * steps and the interpolation all take their times from it. Scripts, animation and physics then
 * change the scene, and renderer nodes and skinning follow before the cameras draw. The result of
 * beginning the device frame is kept and decides later whether the rendering steps run. A missing
 * manager makes its step do nothing, and the sequence goes on.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Audio/AudioChannel.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/IMGUI/TextMeshCache.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Runtime/Misc/ScreenshotRequest.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ManagedWWW.h"
#include "Runtime/Mono/ScriptMouseEvents.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/ScreenManager/ScreenManager.h"
#include "Runtime/Video/VideoTexture.h"

#include <iterator>

namespace
{
// Indexed by the numeric value of the step, so the entries must stand in enum order: kTimeUpdate
// is 2 and finds "TimeManager::Update". The assertion below checks the count alone, so two swapped
// names would still compile.
constexpr const char* kStepNames[] = {
    "UpdateCursorVisibility",
    "GfxDevice::BeginFrame",
    "TimeManager::Update",
    "Player::PerformQueuedLevelLoad",
    "RenderBufferManager::GarbageCollect",
    "TextMeshCache::Purge",
    "ProcessQueuedWWWReleases",
    "InputManager::Update",
    "DelayedCallManager::Update(4)",

    "PhysicsManager::SyncRigidbodyTransforms",
    "AudioManager::FixedUpdate",
    "FixedBehaviourManager::Update",
    "AnimationManager::Update(fixed)",
    "PhysicsManager::FixedUpdate",
    "DelayedCallManager::Update(1)",

    "PhysicsManager::InterpolateBodies",
    "GUIEventDispatcher::DispatchQueuedEvents",
    "SendMouseEvents.DoSendMouseEvents",
    "BehaviourManager::Update",
    "DelayedCallManager::Update(2)",
    "AnimationManager::Update",
    "CharacterController::UpdateAllControllers",
    "NetworkManager::NetworkUpdate",
    "MasterServerInterface::NetworkUpdate",
    "LateBehaviourManager::Update",
    "DelayedCallManager::Update(2) after late update",
    "AudioManager::Update",
    "UpdateAllParticleEmitters",
    "Renderer::UpdateAllSceneNodes",
    "SkinnedMeshRenderer::SkinAllVisible",
    "UpdateManager::Update",
    "UpdateAllVideoTextures",
    "UpdateAudioChannelMovies",

    "RenderManager::RenderOffscreenCameras",
    "RenderManager::RenderCameras",
    "GUIEventDispatcher::SendRepaintEvent",
    "DelayedCallManager::Update(32)",
    "Scene::ClearIntermediateRenderers",

    "GfxDeviceStats::ResetFrame",
    "CaptureScreenshotIfRequested",
    "GfxDevice::EndFrame",
    "GfxDevice::PresentFrame",
    "WritePendingPlayerPrefs",
    "InputManager::EndFrame",
};
static_assert(std::size(kStepNames) == static_cast<size_t>(PlayerLoopStep::kCount), "one name per step");

PlayerLoopObserver s_Observer = nullptr;
void* s_ObserverData = nullptr;

// Called before the step looks for its manager, so the observer also hears of steps that then find
// nothing to run.
void Enter(PlayerLoopStep step)
{
    if (s_Observer != nullptr)
        s_Observer(step, s_ObserverData);
}

// The mask selects which waiting calls may run. Each point of the frame passes its own mask, apart
// from the update pass, which is used twice.
void RunDelayedCalls(int passMask)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Update(passMask);
}

// Inside a fixed step the animations that animate physics, outside it the
// others.
void UpdateAnimations()
{
    // No argument says which kind of pass this is, so moving a call into or out of the fixed-step
    // loop changes which animations run.
    if (AnimationManager* manager = GetAnimationManager())
        manager->Update();
}

// Takes the base class so that the fixed, normal, late and update managers share one null check.
void RunBehaviours(BaseBehaviourManager* manager)
{
    if (manager != nullptr)
        manager->Update();
}
} // namespace

const char* GetPlayerLoopStepName(PlayerLoopStep step)
{
    const int index = static_cast<int>(step);
    // kCount itself is refused too, since its value is one past the last name.
    if (index < 0 || index >= static_cast<int>(PlayerLoopStep::kCount))
        return "";
    return kStepNames[index];
}

void SetPlayerLoopObserver(PlayerLoopObserver observer, void* userData)
{
    // Only the pointer is kept, so the user data must stay valid until another observer, or null,
    // is set.
    s_Observer = observer;
    s_ObserverData = userData;
}

bool IsMouseInsidePlayerArea(float x, float y, int width, int height)
{
    // In an 800 by 600 area the point (800, 600) is inside and (800.5, 600) is not. A NaN
    // coordinate fails its comparisons and counts as outside.
    return x >= 0.0f && x <= static_cast<float>(width) && y >= 0.0f && y <= static_cast<float>(height);
}

void UpdateCursorVisibility()
{
    const InputManager* input = GetInputManager();
    // Without an input manager there is no position to judge, so the last recorded state stands.
    if (input == nullptr)
        return;
    // Within a frame this runs ahead of the input update, so the position is the one left by
    // earlier input.
    const Vector3f mouse = input->GetState().GetMousePosition();
    ScreenManager& screen = GetScreenManager();
    screen.SetMouseInside(IsMouseInsidePlayerArea(mouse.x, mouse.y, screen.GetWidth(), screen.GetHeight()));
}

// Managers are looked up at each step: the level load of this frame replaces
// the level's managers.
bool PlayerRunFrame()
{
    using Step = PlayerLoopStep;

    Enter(Step::kUpdateCursorVisibility);
    UpdateCursorVisibility();

    Enter(Step::kGfxBeginFrame);
    // The device is asked only when there is one. False skips the rendering block further down,
    // while scripts, physics and audio still run.
    const bool canRender = IsGfxDevice() && GetGfxDevice().BeginFrame();

    Enter(Step::kTimeUpdate);
    // Has to precede the input update, which takes the delta time, and the fixed-step loop, which
    // asks how many steps are due.
    if (TimeManager* time = GetTimeManager())
        time->Update();

    Enter(Step::kQueuedLevelLoad);
    // Comes ahead of the frame's script updates, so a level queued by a script in the last frame
    // is swapped in between updates and not in the middle of one.
    GetPlayer().PerformQueuedLevelLoad();

    Enter(Step::kRenderBufferGarbageCollect);
    GetRenderBufferManager().GarbageCollect();

    Enter(Step::kTextMeshCachePurge);
    TextMeshCache::Purge();

    // A script's web request that the collector took without Dispose: its
    // finaliser only queued the cancel and release, so its transfer, thread,
    // socket and data end here rather than at some later web request call.
    Enter(Step::kQueuedWebRequestReleases);
    ProcessQueuedWWWReleases();

    Enter(Step::kInputUpdate);
    if (InputManager* input = GetInputManager())
    {
        const TimeManager* time = GetTimeManager();
        // Without a time manager the input still updates, as if no time had passed.
        input->Update(time != nullptr ? time->GetDeltaTime() : 0.0f);
    }

    Enter(Step::kDelayedCallsEarlyPass);
    RunDelayedCalls(kDelayedCallEarlyPass);

    // The fixed steps the time manager grants; while one runs, fixed time is
    // the current time, and the failing test makes frame time current again.
    for (int fixedStep = 0; GetTimeManager() != nullptr && GetTimeManager()->StepFixedTime(); ++fixedStep)
    {
        // Scripts see the simulated poses, not the interpolated ones of the
        // previous frame.
        if (fixedStep == 0)
        {
            // With two fixed steps granted, this runs once and the steps below run twice; a frame
            // without a fixed step skips it.
            Enter(Step::kSyncRigidbodyTransforms);
            if (PhysicsManager* physics = GetPhysicsManager())
                physics->SyncRigidbodyTransforms();
        }
        Enter(Step::kAudioFixedUpdate);
        if (AudioManager* audio = GetAudioManager())
            audio->FixedUpdate();
        // Scripts and animation go before the simulation, so what they change counts in this same
        // fixed step.
        Enter(Step::kFixedBehaviourUpdate);
        RunBehaviours(GetFixedBehaviourManager());
        Enter(Step::kFixedAnimationUpdate);
        UpdateAnimations();
        Enter(Step::kPhysicsFixedUpdate);
        if (PhysicsManager* physics = GetPhysicsManager())
            physics->FixedUpdate(GetTimeManager()->GetFixedDeltaTime());
        // Comes after the simulation, so these calls find the bodies where this step left them.
        Enter(Step::kDelayedCallsFixedPass);
        RunDelayedCalls(kDelayedCallFixedPass);
    }

    Enter(Step::kInterpolateRigidbodies);
    if (PhysicsManager* physics = GetPhysicsManager(); physics != nullptr && GetTimeManager() != nullptr)
    {
        // The first argument is how far frame time has run past the last fixed step. With current
        // time 10.03, fixed time 10.02 and a step of 0.02 it is 0.01, half a step. This must stay
        // after the loop, when frame time is current again.
        const TimeManager& time = *GetTimeManager();
        physics->InterpolateBodies(static_cast<float>(time.GetCurTime() - time.GetFixedTime()),
                                   time.GetFixedDeltaTime());
    }
    // Queued GUI events and mouse messages go out before the behaviours update, so scripts have
    // handled them by the time their update runs.
    Enter(Step::kDispatchQueuedGUIEvents);
    GetGUIEventDispatcher().DispatchQueuedEvents();
    Enter(Step::kSendScriptMouseEvents);
    SendScriptMouseEvents();
    Enter(Step::kBehaviourUpdate);
    RunBehaviours(GetBehaviourManager());
    Enter(Step::kDelayedCallsUpdatePass);
    RunDelayedCalls(kDelayedCallUpdatePass);
    // Placed after the script updates, so an animation started or changed there takes effect in
    // this frame.
    Enter(Step::kAnimationUpdate);
    UpdateAnimations();
    Enter(Step::kCharacterControllers);
    CharacterController::UpdateAllControllers();
    Enter(Step::kNetworkUpdate);
    if (NetworkManager* network = GetNetworkManager())
        network->NetworkUpdate();
    Enter(Step::kMasterServerUpdate);
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->NetworkUpdate();
    // Late behaviours follow animation and the character controllers, so a script that follows
    // another object reads its pose of this frame and not of the last.
    Enter(Step::kLateBehaviourUpdate);
    RunBehaviours(GetLateBehaviourManager());
    // Calls that became due during late update.
    Enter(Step::kDelayedCallsLateUpdatePass);
    RunDelayedCalls(kDelayedCallUpdatePass);
    Enter(Step::kAudioUpdate);
    if (AudioManager* audio = GetAudioManager())
        audio->Update();
    Enter(Step::kParticleEmitters);
    ParticleEmitter::UpdateAllParticleEmitters();
    // Waits until scripts, animation and particles have made their changes, so that the renderers'
    // nodes are brought up to date once, before skinning and drawing.
    Enter(Step::kRendererSceneNodes);
    Renderer::UpdateAllSceneNodes();
    Enter(Step::kSkinVisibleMeshes);
    SkinnedMeshRenderer::SkinAllVisible();
    Enter(Step::kUpdateManagerUpdate);
    RunBehaviours(GetUpdateManager());
    Enter(Step::kVideoTextures);
    VideoTexture::UpdateAllVideoTextures();
    Enter(Step::kAudioChannelMovies);
    UpdateAudioChannelMovies();

    // A frame that cannot render also leaves out the end-of-frame delayed calls and the clearing
    // of intermediate renderers.
    if (canRender)
    {
        RenderManager* renderManager = GetRenderManager();
        Enter(Step::kRenderOffscreenCameras);
        if (renderManager != nullptr)
            renderManager->RenderOffscreenCameras();
        Enter(Step::kRenderCameras);
        if (renderManager != nullptr)
            renderManager->RenderCameras();
        Enter(Step::kGUIRepaintEvent);
        // The GUI is drawn over the cameras' image and covers the whole window, not just the area
        // the last camera drew to.
        if (renderManager != nullptr)
            renderManager->TargetWholeWindow();
        GetGUIEventDispatcher().SendRepaintEvent();
        // Calls waiting for the end of the frame see the finished image.
        Enter(Step::kDelayedCallsEndOfFramePass);
        RunDelayedCalls(kDelayedCallEndOfFramePass);
        // Intermediate renderers have to last until the cameras have drawn them, so they are
        // cleared at the end of the block.
        Enter(Step::kClearIntermediateRenderers);
        if (Scene* scene = GetScene())
            scene->ClearIntermediateRenderers();
    }

    // Whether or not the device could render, the frame is ended and
    // presented.
    Enter(Step::kGfxStatsResetFrame);
    if (IsGfxDevice())
        GetGfxDevice().GetStats().ResetFrame();
    // The capture must come before the frame is ended and presented, while the finished image can
    // still be read back.
    Enter(Step::kCaptureScreenshot);
    CaptureScreenshotIfRequested();
    Enter(Step::kGfxEndFrame);
    if (IsGfxDevice())
        GetGfxDevice().EndFrame();
    Enter(Step::kGfxPresentFrame);
    if (IsGfxDevice())
        GetGfxDevice().PresentFrame();
    // However many preferences the frame's scripts set, the store is written
    // once.
    Enter(Step::kWritePlayerPrefs);
    WritePendingPlayerPrefs();
    // Stays last, so that all scripts of the frame have read the input before it is closed.
    Enter(Step::kInputEndFrame);
    if (InputManager* input = GetInputManager())
        input->EndFrame();
    return true;
}
