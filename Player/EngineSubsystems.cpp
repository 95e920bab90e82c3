#include "Player/EngineSubsystems.h"

#include "Backends/Physics/BulletPhysicsSDK.h"
#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "PlatformDependent/Window/QuitSignals.h"
#include "Player/FatalErrorDialog.h"
#include "Player/PlayerCrashReport.h"
#include "Player/PlayerProcessFacts.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Audio/Streaming/AudioDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Primitives.h"
#include "Runtime/BaseClasses/ScriptComponentHost.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/Camera/RenderLayers/Skybox.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererMaterialHooks.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/ScriptRenderHooks.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Export/ScriptCurveFieldTransfer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/RuntimeScriptComponentHost.h"
#include "Runtime/Mono/RuntimeScriptPassHost.h"
#include "Runtime/Mono/ScriptCollision.h"
#include "Runtime/Mono/ScriptControllerHit.h"
#include "Runtime/Mono/ScriptCurveFieldHost.h"
#include "Runtime/Mono/ScriptRenderAttachment.h"
#include "Runtime/Network/ScriptRPC.h"
#include "Runtime/Objects/ManagedWrapperHost.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/ScreenManager/ScreenManager.h"
#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PassRenderHost.h"
#include "Runtime/Shaders/PropertySheetScopes.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ScriptPassHost.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/WebRequest/CurlWebRequest.h"

#include <algorithm>
#include <iterator>

namespace
{
// A resolution switch makes the window's OpenGL context again.
class EngineScreenContextClient final : public ScreenContextClient
{
public:
    bool WantsVerticalSync() const override
    {
        const QualitySettings* quality = GetQualitySettings();
        return quality != nullptr ? quality->GetCurrent().syncToVBL : QualitySetting().syncToVBL;
    }

    int WantedAntiAliasing() const override
    {
        const QualitySettings* quality = GetQualitySettings();
        return quality != nullptr ? quality->GetCurrent().antiAliasing : QualitySetting().antiAliasing;
    }

    void BeforeContextSwitch() override { RenderTexture::ReleaseAll(); }

    void AfterContextSwitch() override
    {
        // A context that shares with the master keeps every uploaded
        // texture; one that may not share starts without them.
        if (GetGraphicsCaps().fullscreenToggleUnsafe)
            Texture::ReloadAllTextures();
        Shader::ClearAll();
    }
};
EngineScreenContextClient s_ScreenContextClient;

// What renderers ask of their materials, answered by the materials.
class MaterialHooksForRenderers final : public RendererMaterialHooks
{
public:
    bool WantsVisibilityNotifications(InstanceID material) override
    {
        const Material* found = Find(material);
        return found != nullptr && found->HasScriptPass();
    }
    void NotifyBecameVisible(InstanceID material) override
    {
        if (Material* found = Find(material))
            found->NotifyBecameVisible();
    }
    void NotifyBecameInvisible(InstanceID material) override
    {
        if (Material* found = Find(material))
            found->NotifyBecameInvisible();
    }
    bool HasGrabPass(InstanceID material) override
    {
        const Material* found = Find(material);
        return found != nullptr && found->GetShaderFlag();
    }

private:
    static Material* Find(InstanceID material) { return PPtr<Material>(material).Dereference(); }
};
MaterialHooksForRenderers s_MaterialHooksForRenderers;

// A primitive's mesh filter and renderer take the built-in mesh and material.
class BuiltinPrimitiveBinder final : public PrimitiveResourceBinder
{
public:
    void SetSharedMesh(Component& meshFilter, std::string_view builtinMeshName) override
    {
        if (auto* filter = ObjectCast<MeshFilter>(&meshFilter))
            filter->SetMesh(ObjectCast<Mesh>(GetBuiltinMesh(builtinMeshName)));
    }

    void SetMaterial(Component& renderer, int index, std::string_view builtinMaterialName) override
    {
        auto* target = ObjectCast<Renderer>(&renderer);
        if (target == nullptr || index < 0)
            return;
        if (index >= target->GetMaterialCount())
            target->SetMaterialCount(index + 1);
        const Object* material = GetBuiltinMaterial(builtinMaterialName);
        target->SetMaterial(material != nullptr ? material->GetInstanceID() : 0, index);
    }
};
BuiltinPrimitiveBinder s_PrimitiveBinder;

// The scripting runtime's answers to the object system, the script
// components and the script passes.
RuntimeWrapperHost s_WrapperHost;
RuntimeScriptComponentHost s_ScriptComponentHost;
RuntimeScriptPassHost s_ScriptPassHost;

RenderQuality GetCurrentRenderQuality()
{
    const QualitySettings* settings = GetQualitySettings();
    if (settings == nullptr)
        return {};
    const QualitySetting& current = settings->GetCurrent();
    return {current.pixelLightCount, current.shadows,          current.shadowDistance, current.softVegetation,
            current.blendWeights,    current.shadowResolution, current.shadowCascades};
}

Texture* GetBuiltinTexture(std::string_view name)
{
    return ObjectCast<Texture>(GetBuiltinResources().GetResource(ClassIDs::kTexture2D, name, 0));
}

// Texts that name no font use the built-in one, loaded on first need and kept.
Font* GetBuiltinFont()
{
    return ObjectCast<Font>(
        GetBuiltinResources().GetResource(ClassIDs::kFont, "Arial Rounded Bold.ttf", kBuiltinResourceHideFlags));
}

Shader* GetBuiltinShader(std::string_view name)
{
    return ObjectCast<Shader>(GetBuiltinResources().GetResource(ClassIDs::kShader, name, 0));
}

// Kept to the end of the process: a crash or a fatal error may also come
// during the exit.
void KeepToTheEndOfTheProcess()
{
}

void InstallFatalErrorDialog()
{
    SetFatalErrorPresenter(GetFatalErrorDialog(GetPlayerProcessFacts().commandLine.silentCrashes));
}

void InstallCrashReporter()
{
    const PlayerProcessFacts& facts = GetPlayerProcessFacts();
    InstallPlayerCrashReporter(facts.applicationFolder, facts.logPath, facts.commandLine.silentCrashes);
}

void InstallManagedWrapperHost()
{
    SetManagedWrapperHost(&s_WrapperHost);
}
void UninstallManagedWrapperHost()
{
    if (GetManagedWrapperHost() != &s_WrapperHost)
        return;
    // Handles can be freed only while the runtime runs, so the wrappers go
    // before it shuts down.
    UnbindAllManagedWrappers();
    SetManagedWrapperHost(nullptr);
    BindManagedWrapperLayout(nullptr, nullptr);
}

void InstallScriptComponentHost()
{
    SetScriptComponentHost(&s_ScriptComponentHost);
}
void UninstallScriptComponentHost()
{
    if (GetScriptComponentHost() == &s_ScriptComponentHost)
        SetScriptComponentHost(nullptr);
}

void InstallScriptPassHost()
{
    SetScriptPassHost(&s_ScriptPassHost);
}
void UninstallScriptPassHost()
{
    if (GetScriptPassHost() == &s_ScriptPassHost)
        SetScriptPassHost(nullptr);
}

// Log records written while a script runs carry the script's stack.
void InstallManagedStackTraces()
{
    SetLogCallback(&AppendManagedStackTrace);
}
void UninstallManagedStackTraces()
{
    SetLogCallback(nullptr);
}

// The file manager in its slot loads objects on demand and maps the file
// references that transfers meet.
void InstallFileManagerLinks()
{
    SerializedFileManager* manager = GetSerializedFileManager();
    SetPersistentObjectSource(manager);
    SetFileReferenceMapper(manager);
}
void UninstallFileManagerLinks()
{
    SetPersistentObjectSource(nullptr);
    SetFileReferenceMapper(nullptr);
}

void InstallScreenContextClient()
{
    SetScreenContextClient(&s_ScreenContextClient);
}
void UninstallScreenContextClient()
{
    SetScreenContextClient(nullptr);
}

// The shader assets reach the cameras, the level and the build settings.
void InstallShaderAssetHooks()
{
    ShaderAssetHooks hooks;
    hooks.requestImageFilterCopy = [] { SetImageFilterCopyFlag(true); };
    hooks.isMaterialUsedInScene = [](InstanceID material)
    {
        const Scene* scene = GetScene();
        return scene != nullptr && scene->HasRendererUsingMaterial(material);
    };
    hooks.flushAllCullers = [] { Culler::FlushAllCullers(); };
    hooks.getBuiltinMaterial = [](std::string_view name) { return GetBuiltinMaterial(name); };
    hooks.getDataVersion = []
    {
        const BuildSettings* settings = GetBuildSettings();
        return settings != nullptr ? settings->GetVersionNumber() : -1;
    };
    SetShaderAssetHooks(hooks);
}
void UninstallShaderAssetHooks()
{
    SetShaderAssetHooks({});
}

void InstallRendererMaterialHooks()
{
    SetRendererMaterialHooks(&s_MaterialHooksForRenderers);
}
void UninstallRendererMaterialHooks()
{
    if (GetRendererMaterialHooks() == &s_MaterialHooksForRenderers)
        SetRendererMaterialHooks(nullptr);
}

// The device reads material and global properties through the sheets from
// the first pass it sets up.
void InstallPropertySheetScopes()
{
    SetShaderPropertyScopes(&GetPropertySheetScopes());
}
void UninstallPropertySheetScopes()
{
    if (&GetShaderPropertyScopes() == &GetPropertySheetScopes())
        SetShaderPropertyScopes(nullptr);
}

void InstallSkyboxHooks()
{
    SetCameraSkyboxHooks(&GetSkyboxRenderingHooks());
}
void UninstallSkyboxHooks()
{
    if (GetCameraSkyboxHooks() == &GetSkyboxRenderingHooks())
        SetCameraSkyboxHooks(nullptr);
}

void InstallLightingHooks()
{
    SetLightingHooks({&GetCurrentRenderQuality, &GetBuiltinTexture, &GetBuiltinShader});
}
void UninstallLightingHooks()
{
    CleanupShadows();
    SetLightingHooks({});
}

// Every component tells the notification manager that it is going.
void InstallComponentDestroyedHook()
{
    SetComponentDestroyedHook(&NotifyComponentDestroyed);
}
void UninstallComponentDestroyedHook()
{
    SetComponentDestroyedHook(nullptr);
}

// Script components draw at render queues and filter cameras' images.
void InstallScriptRenderAttachments()
{
    SetScriptRenderAttachmentFactory(&CreateScriptRenderHooks);
}
void UninstallScriptRenderAttachments()
{
    SetScriptRenderAttachmentFactory(nullptr);
}

// The render manager in its slot serves render textures and the passes
// that draw into them.
void InstallRenderManagerHosts()
{
    RenderManager* manager = GetRenderManager();
    SetRenderTextureHost(manager);
    SetPassRenderHost(manager);
}
void UninstallRenderManagerHosts()
{
    SetRenderTextureHost(nullptr);
    SetPassRenderHost(nullptr);
}

// The time manager in its slot is the clock the update code reads.
void InstallGameClock()
{
    SetGameClock(GetTimeManager());
}
void UninstallGameClock()
{
    SetGameClock(nullptr);
}

// Collision messages reach scripts as their own record of the side they are
// on.
void InstallScriptCollisions()
{
    SetCollisionToScriptConverter(&CollisionToScript);
}
void UninstallScriptCollisions()
{
    SetCollisionToScriptConverter(nullptr);
}

// Scripts' AnimationCurve fields store the keys their curves own.
void InstallScriptCurveFields()
{
    SetScriptCurveFieldHost(&GetScriptCurveFieldTransfer());
}
void UninstallScriptCurveFields()
{
    SetScriptCurveFieldHost(nullptr);
}

// Scripts hear a character controller's hits as their own objects.
const ControllerHitConverter s_ControllerHitConverter{&ControllerHitToScript, &ReadControllerHitPush};
void InstallControllerHits()
{
    SetControllerHitConverter(&s_ControllerHitConverter);
}
void UninstallControllerHits()
{
    SetControllerHitConverter(nullptr);
}

// A collider being reset fits itself to what its renderer shows.
void InstallColliderFitting()
{
    SetColliderFittingBounds(&CalculateLocalAABB);
}
void UninstallColliderFitting()
{
    SetColliderFittingBounds(nullptr);
}

// Lens flares hide behind whatever the physics scene's rays hit.
bool IsFlareCoveredByColliders(const Ray& ray, float distance, uint32_t layerMask)
{
    const PhysicsManager* physics = GetPhysicsManager();
    return physics != nullptr && physics->RaycastTest(ray, distance, layerMask);
}
void InstallFlareOcclusion()
{
    SetFlareOcclusionHook(&IsFlareCoveredByColliders);
}
void UninstallFlareOcclusion()
{
    SetFlareOcclusionHook(nullptr);
}

void InstallPrimitiveBinder()
{
    SetPrimitiveResourceBinder(&s_PrimitiveBinder);
}
void UninstallPrimitiveBinder()
{
    SetPrimitiveResourceBinder(nullptr);
}

void InstallDefaultFontSource()
{
    SetDefaultFontSource(&GetBuiltinFont);
}
void UninstallDefaultFontSource()
{
    SetDefaultFontSource(nullptr);
}

// Clips tell the states that play them when they change or die.
void InstallAnimationClipUsers()
{
    AnimationClip::SetChangedFunction(&AnimationState::OnClipChanged);
}
void UninstallAnimationClipUsers()
{
    AnimationClip::SetChangedFunction(nullptr);
}

// Scripts' methods callable from other peers are registered with the
// network layer as the script host binds them.
void InstallScriptRPCHook()
{
    SetScriptRPCHook(&RegisterScriptRPCMethod);
}
void UninstallScriptRPCHook()
{
    SetScriptRPCHook(nullptr);
}

// GUI events reach the scripts' OnGUI, and the windows they register.
void InstallGUIReceivers()
{
    SetGUIReceiverCall(&MonoBehaviour::CallGUIReceiver);
    SetGUIWindowPass(&RunGUIWindowPass);
}
void UninstallGUIReceivers()
{
    SetGUIReceiverCall(nullptr);
    SetGUIWindowPass(nullptr);
}

void InitializeBulletPhysics()
{
    InitializePhysicsWorld(std::make_unique<BulletPhysicsSDK>());
}

// Shaders named by scripts, fallbacks and passes are found in the loaded
// name registry.
void InstallShaderLookup()
{
    SetShaderLookup(&FindShaderInRegistry);
}
void UninstallShaderLookup()
{
    SetShaderLookup(nullptr);
}

constexpr EngineSubsystem kEngineSubsystems[] = {
    {EngineLink::kQuitSignals, "quit signals", EngineStage::kProcess, &InstallQuitSignalHandlers,
     &RemoveQuitSignalHandlers},
    {EngineLink::kFatalErrorDialog, "fatal error dialog", EngineStage::kProcess, &InstallFatalErrorDialog,
     &KeepToTheEndOfTheProcess},
    {EngineLink::kCrashReporter, "crash reporter", EngineStage::kLog, &InstallCrashReporter, &KeepToTheEndOfTheProcess},
    {EngineLink::kManagedWrappers, "managed wrappers", EngineStage::kScripting, &InstallManagedWrapperHost,
     &UninstallManagedWrapperHost},
    {EngineLink::kScriptComponents, "script components", EngineStage::kScripting, &InstallScriptComponentHost,
     &UninstallScriptComponentHost},
    {EngineLink::kScriptPasses, "script passes", EngineStage::kScripting, &InstallScriptPassHost,
     &UninstallScriptPassHost},
    {EngineLink::kManagedStackTraces, "managed stack traces", EngineStage::kScripting, &InstallManagedStackTraces,
     &UninstallManagedStackTraces},
    {EngineLink::kScriptCollisions, "script collisions", EngineStage::kScripting, &InstallScriptCollisions,
     &UninstallScriptCollisions},
    {EngineLink::kControllerHits, "controller hits", EngineStage::kScripting, &InstallControllerHits,
     &UninstallControllerHits},
    {EngineLink::kScriptCurveFields, "script curve fields", EngineStage::kScripting, &InstallScriptCurveFields,
     &UninstallScriptCurveFields},
    {EngineLink::kScriptRPC, "script RPC", EngineStage::kScripting, &InstallScriptRPCHook, &UninstallScriptRPCHook},
    {EngineLink::kGUIReceivers, "GUI receivers", EngineStage::kScripting, &InstallGUIReceivers, &UninstallGUIReceivers},
    {EngineLink::kFileManager, "file manager", EngineStage::kFiles, &InstallFileManagerLinks,
     &UninstallFileManagerLinks},
    {EngineLink::kScreenContextSwitch, "screen context switch", EngineStage::kFiles, &InstallScreenContextClient,
     &UninstallScreenContextClient},
    // Transfers still running at quit are aborted and waited for.
    {EngineLink::kWebRequests, "web requests", EngineStage::kFiles, &InitializeWebRequests, &ShutdownWebRequests},
    {EngineLink::kAnimationClipUsers, "animation clip users", EngineStage::kFiles, &InstallAnimationClipUsers,
     &UninstallAnimationClipUsers},
    // The sound device; the game runs silent when it cannot be opened.
    {EngineLink::kAudioDevice, "audio device", EngineStage::kGraphics, &InitializeAudio, &CleanupAudio},
    // Rigid bodies run on Bullet.
    {EngineLink::kPhysicsWorld, "physics world", EngineStage::kGraphics, &InitializeBulletPhysics,
     &CleanupPhysicsWorld},
    {EngineLink::kShaderLookup, "shader lookup", EngineStage::kGraphics, &InstallShaderLookup, &UninstallShaderLookup},
    {EngineLink::kPropertySheetScopes, "property sheet scopes", EngineStage::kGraphics, &InstallPropertySheetScopes,
     &UninstallPropertySheetScopes},
    {EngineLink::kShaderAssets, "shader assets", EngineStage::kGraphics, &InstallShaderAssetHooks,
     &UninstallShaderAssetHooks},
    {EngineLink::kRendererMaterials, "renderer materials", EngineStage::kGraphics, &InstallRendererMaterialHooks,
     &UninstallRendererMaterialHooks},
    {EngineLink::kLighting, "lighting", EngineStage::kGraphics, &InstallLightingHooks, &UninstallLightingHooks},
    {EngineLink::kSkybox, "skybox", EngineStage::kGraphics, &InstallSkyboxHooks, &UninstallSkyboxHooks},
    {EngineLink::kPrimitiveResources, "primitive resources", EngineStage::kGraphics, &InstallPrimitiveBinder,
     &UninstallPrimitiveBinder},
    {EngineLink::kDefaultFont, "default font", EngineStage::kGraphics, &InstallDefaultFontSource,
     &UninstallDefaultFontSource},
    {EngineLink::kColliderFitting, "collider fitting", EngineStage::kGraphics, &InstallColliderFitting,
     &UninstallColliderFitting},
    {EngineLink::kFlareOcclusion, "flare occlusion", EngineStage::kGraphics, &InstallFlareOcclusion,
     &UninstallFlareOcclusion},
    {EngineLink::kComponentDestroyed, "component destroyed", EngineStage::kGraphics, &InstallComponentDestroyedHook,
     &UninstallComponentDestroyedHook},
    {EngineLink::kScriptRenderAttachments, "script render attachments", EngineStage::kGraphics,
     &InstallScriptRenderAttachments, &UninstallScriptRenderAttachments},
    {EngineLink::kRenderManagerHosts, "render manager hosts", EngineStage::kManagers, &InstallRenderManagerHosts,
     &UninstallRenderManagerHosts},
    {EngineLink::kGameClock, "game clock", EngineStage::kManagers, &InstallGameClock, &UninstallGameClock},
};
} // namespace

// The enumeration names the rows: each stands at its link's place.
constexpr bool EveryRowStandsAtItsLink()
{
    if (std::size(kEngineSubsystems) != kEngineLinkCount)
        return false;
    for (size_t i = 0; i < kEngineLinkCount; ++i)
    {
        if (static_cast<size_t>(kEngineSubsystems[i].link) != i)
            return false;
    }
    return true;
}
static_assert(EveryRowStandsAtItsLink(), "the rows of the wiring table follow EngineLink's order");

std::span<const EngineSubsystem> GetEngineSubsystems()
{
    return kEngineSubsystems;
}

void InstallEngineSubsystems(EngineStage stage)
{
    for (const EngineSubsystem& subsystem : kEngineSubsystems)
    {
        if (subsystem.stage == stage)
            subsystem.install();
    }
}

void UninstallEngineSubsystems(EngineStage stage)
{
    for (auto it = std::rbegin(kEngineSubsystems); it != std::rend(kEngineSubsystems); ++it)
    {
        if (it->stage == stage)
            it->uninstall();
    }
}

const EngineSubsystem& GetEngineSubsystem(EngineLink link)
{
    return kEngineSubsystems[static_cast<size_t>(link)];
}
