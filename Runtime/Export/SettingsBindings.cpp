#include "Runtime/Export/GraphicsBindings.gen.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/MonoManager.h"

#include <vector>

// The bodies of the render settings, screen and lightmap settings bindings
// that take objects or build arrays. Without the manager they act on (no
// level loaded) they change nothing and answer empty arrays.

namespace
{
// A script's LightmapPack holds the wrapper of its texture in this field.
constexpr const char* kLightmapField = "m_Lightmap";

MonoClassField* FindLightmapField(MonoClass* packClass)
{
    return packClass != nullptr ? MonoAPI::mono_class_get_field_from_name(packClass, kLightmapField) : nullptr;
}

MonoClass* GetLightmapPackClass()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetEngineClass("LightmapPack") : nullptr;
}
} // namespace

namespace ScriptBindings
{
void RenderSettings_set_skybox(MonoObject* value)
{
    const Material* material = GetWrappedObjectOrNull<Material>(value);
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetSkyboxMaterial(material != nullptr ? material->GetInstanceID() : 0);
}

// Every full-screen mode of the display, in its list's order.
MonoArray* Screen_get_resolutions()
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* resolutionClass = manager != nullptr ? manager->GetCommonClasses().resolution : nullptr;
    if (resolutionClass == nullptr)
        return nullptr;
    static_assert(sizeof(Resolution) == 3 * sizeof(int), "laid out as the managed Resolution");
    const std::vector<Resolution> resolutions = GetScreenManager().GetResolutions(0);
    return NewManagedArrayFromData(resolutions.data(), resolutions.size(), resolutionClass);
}

MonoArray* LightmapSettings_get_lightmaps()
{
    MonoClass* packClass = GetLightmapPackClass();
    MonoClassField* field = FindLightmapField(packClass);
    if (field == nullptr)
        return nullptr;
    const LightmapSettings* settings = GetLightmapSettings();
    const size_t count = settings != nullptr ? settings->GetLightmaps().size() : 0;
    MonoArray* array = NewManagedObjectArray(packClass, count);
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* pack = MonoAPI::mono_object_new(MonoAPI::mono_domain_get(), packClass);
        if (pack == nullptr)
            return nullptr;
        MonoObject* texture = GetOrCreateManagedWrapperByID(settings->GetLightmaps()[i].m_Lightmap.GetInstanceID());
        MonoAPI::mono_field_set_value(pack, field, texture);
        SetManagedArrayElement(array, i, pack);
    }
    return array;
}

// A null array raises; a null element, or one whose texture is null or
// gone, leaves its place without a lightmap.
void LightmapSettings_set_lightmaps(MonoArray* value)
{
    if (value == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    MonoClassField* field = FindLightmapField(GetLightmapPackClass());
    if (field == nullptr)
        return;
    const size_t count = GetManagedArrayLength(value);
    std::vector<LightmapData> lightmaps(count);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* pack = GetManagedArrayElement(value, i);
        if (pack == nullptr)
            continue;
        MonoObject* texture = nullptr;
        MonoAPI::mono_field_get_value(pack, field, &texture);
        const Texture2D* lightmap = GetWrappedObjectOrNull<Texture2D>(texture);
        lightmaps[i].m_Lightmap.SetInstanceID(lightmap != nullptr ? lightmap->GetInstanceID() : 0);
    }
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetLightmaps(lightmaps);
}
} // namespace ScriptBindings
