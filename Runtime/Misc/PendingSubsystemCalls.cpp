#include "Runtime/Misc/PendingSubsystemCalls.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/Camera/RendererMaterialHooks.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPassKinds.h"
#include "Runtime/Video/VideoTexture.h"

namespace
{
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

RenderQuality GetCurrentRenderQuality()
{
    const QualitySettings* settings = GetQualitySettings();
    if (settings == nullptr)
        return {};
    const QualitySetting& current = settings->GetCurrent();
    return {current.pixelLightCount, current.shadows, current.shadowDistance, current.softVegetation};
}

Texture* GetBuiltinTexture(std::string_view name)
{
    return ObjectCast<Texture>(GetBuiltinResources().GetResource(ClassIDs::kTexture2D, name, 0));
}
} // namespace

namespace Pending
{
void GarbageCollectRenderBuffers()
{
    GetRenderBufferManager().GarbageCollect();
}
void UpdateAllVideoTextures()
{
    VideoTexture::UpdateAllVideoTextures();
}

void PurgeTextMeshCache()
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
    // Until the engine assembly is loaded there is no script to tell.
    const MonoManager* manager = GetMonoManager();
    if (manager == nullptr || manager->GetAssemblyImage(0) == nullptr)
        return;
    CallStaticMethodByName("SendMouseEvents", "DoSendMouseEvents", nullptr);
}
void InitBuiltinScript(TextAsset& script, std::string_view className)
{
    if (auto* monoScript = ObjectCast<MonoScript>(&script))
        monoScript->Init("", className, "Korva Engine Special", false);
}

void ReloadAllTextures()
{
}
void ClearAllShaders()
{
    Shader::ClearAll();
}
void InitializeShaderSystem()
{
    // The shader assets reach the cameras, the level and the build settings
    // through these; those parts are built on top of the shaders.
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
    SetRendererMaterialHooks(&s_MaterialHooksForRenderers);
    SetLightingHooks({&GetCurrentRenderQuality, &GetBuiltinTexture});
    InitShaderDefaults();
}
void CreateDefaultShader()
{
    Shader::GetDefault();
}
void CleanupShaderSystem()
{
    ::CleanupShaderSystem();
    SetShaderAssetHooks({});
    SetLightingHooks({});
    if (GetRendererMaterialHooks() == &s_MaterialHooksForRenderers)
        SetRendererMaterialHooks(nullptr);
}
void CleanupRenderBuffers()
{
    ClearShaderPassList();
    GetRenderBufferManager().Cleanup();
}
void StopAllVideoTextures()
{
    VideoTexture::StopAllVideoTextures();
}
} // namespace Pending
