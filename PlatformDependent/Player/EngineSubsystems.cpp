/*
 * Connects engine modules that reach one another through hooks: screen switching, shader assets,
 * renderers, lighting and primitives. Each connection is a pair of install and uninstall functions
 * listed in kEngineSubsystems with the stage it belongs to. InstallEngineSubsystems walks the
 * table forwards for one stage and UninstallEngineSubsystems walks it backwards. The client,
 * material hooks and binder handed out are static objects of this file, so the pointers stay good
 * between the two calls. The hooks look up settings, scene and materials when called and cope with
 * their absence.
 */
#include "PlatformDependent/Player/EngineSubsystems.h"

#include "PlatformDependent/ScreenManager/ScreenManager.h"
#include "Runtime/BaseClasses/Primitives.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererMaterialHooks.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"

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
        // Without quality settings, the value of a default QualitySetting decides.
        return quality != nullptr ? quality->GetCurrent().syncToVBL : QualitySetting().syncToVBL;
    }

    // Render textures are released on each switch, whether or not the new context shares with the
    // master.
    void BeforeContextSwitch() override { RenderTexture::ReleaseAll(); }

    void AfterContextSwitch() override
    {
        // A context that shares with the master keeps every uploaded
        // texture; one that may not share starts without them.
        if (GetGraphicsCaps().fullscreenToggleUnsafe)
            Texture::ReloadAllTextures();
        // Unlike the texture reload, this happens after each switch.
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
    // The material is looked up anew at each call and no pointer is kept. When none is found, the
    // questions above answer false and the notifications do nothing.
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
        // The list only grows: index 2 on a renderer with one material makes the count 3, and a
        // lower index leaves the count alone.
        if (index >= target->GetMaterialCount())
            target->SetMaterialCount(index + 1);
        const Object* material = GetBuiltinMaterial(builtinMaterialName);
        // An unknown material name puts ID 0 in the slot; the material that was there does not
        // stay.
        target->SetMaterial(material != nullptr ? material->GetInstanceID() : 0, index);
    }
};
BuiltinPrimitiveBinder s_PrimitiveBinder;

RenderQuality GetCurrentRenderQuality()
{
    const QualitySettings* settings = GetQualitySettings();
    if (settings == nullptr)
        return {};
    const QualitySetting& current = settings->GetCurrent();
    // The values are matched by position, so their order has to follow that of RenderQuality.
    return {current.pixelLightCount, current.shadows, current.shadowDistance, current.softVegetation};
}

Texture* GetBuiltinTexture(std::string_view name)
{
    return ObjectCast<Texture>(GetBuiltinResources().GetResource(ClassIDs::kTexture2D, name, 0));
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
        // With no scene, no material counts as used.
        return scene != nullptr && scene->HasRendererUsingMaterial(material);
    };
    hooks.flushAllCullers = [] { Culler::FlushAllCullers(); };
    hooks.getBuiltinMaterial = [](std::string_view name) { return GetBuiltinMaterial(name); };
    hooks.getDataVersion = []
    {
        const BuildSettings* settings = GetBuildSettings();
        // -1 stands for build settings that are not there.
        return settings != nullptr ? settings->GetVersionNumber() : -1;
    };
    SetShaderAssetHooks(hooks);
}
void UninstallShaderAssetHooks()
{
    // Empty hooks replace all five at once.
    SetShaderAssetHooks({});
}

void InstallRendererMaterialHooks()
{
    SetRendererMaterialHooks(&s_MaterialHooksForRenderers);
}
void UninstallRendererMaterialHooks()
{
    // Clears the hooks only while they are still the ones installed here, so hooks set by someone
    // else survive. The other uninstall functions reset theirs without asking.
    if (GetRendererMaterialHooks() == &s_MaterialHooksForRenderers)
        SetRendererMaterialHooks(nullptr);
}

void InstallLightingHooks()
{
    SetLightingHooks({&GetCurrentRenderQuality, &GetBuiltinTexture});
}
void UninstallLightingHooks()
{
    SetLightingHooks({});
}

void InstallPrimitiveBinder()
{
    SetPrimitiveResourceBinder(&s_PrimitiveBinder);
}
void UninstallPrimitiveBinder()
{
    SetPrimitiveResourceBinder(nullptr);
}

// Row order is install order within a stage. For kGraphics, shader assets come first and primitive
// resources last, and uninstalling runs from primitive resources back to shader assets. A new row
// that depends on another of its stage belongs below it.
constexpr EngineSubsystem kEngineSubsystems[] = {
    {"screen context switch", EngineStage::kFiles, &InstallScreenContextClient, &UninstallScreenContextClient},
    {"shader assets", EngineStage::kGraphics, &InstallShaderAssetHooks, &UninstallShaderAssetHooks},
    {"renderer materials", EngineStage::kGraphics, &InstallRendererMaterialHooks, &UninstallRendererMaterialHooks},
    {"lighting", EngineStage::kGraphics, &InstallLightingHooks, &UninstallLightingHooks},
    {"primitive resources", EngineStage::kGraphics, &InstallPrimitiveBinder, &UninstallPrimitiveBinder},
};
} // namespace

std::span<const EngineSubsystem> GetEngineSubsystems()
{
    return kEngineSubsystems;
}

// Nothing records what is installed: a second call for the same stage runs its install functions
// again.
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
    // Going backwards takes a subsystem down before those installed ahead of it.
    for (auto it = std::rbegin(kEngineSubsystems); it != std::rend(kEngineSubsystems); ++it)
    {
        if (it->stage == stage)
            it->uninstall();
    }
}

// The name must match exactly, case included. The result points into the static table, so it stays
// valid and is not the caller's to free; an unknown name gives null.
const EngineSubsystem* FindEngineSubsystem(std::string_view name)
{
    const auto found = std::find_if(std::begin(kEngineSubsystems), std::end(kEngineSubsystems),
                                    [name](const EngineSubsystem& subsystem) { return subsystem.name == name; });
    return found != std::end(kEngineSubsystems) ? found : nullptr;
}
