#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/Camera/ObjectLighting.h"
#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <vector>

// The bodies of the Light bindings that take objects or build arrays, and
// the programming of fixed-function lights from a script's list.

namespace
{
// Bit (layer AND 31): a negative layer picks a bit like any other rather
// than shifting by a negative count.
bool SeesLayer(const Light& light, int layer)
{
    return (light.GetCullingMask() & (1u << (static_cast<uint32_t>(layer) & 31u))) != 0;
}
} // namespace

namespace ScriptBindings
{
void Light_set_cookie(MonoObject* self, MonoObject* value)
{
    Texture* cookie = GetWrappedObjectOrNull<Texture>(value);
    if (Light* light = GetWrappedObjectChecked<Light>(self))
        light->SetCookie(cookie);
}

void Light_set_flare(MonoObject* self, MonoObject* value)
{
    const Flare* flare = GetWrappedObjectOrNull<Flare>(value);
    if (Light* light = GetWrappedObjectChecked<Light>(self))
        light->SetFlare(flare != nullptr ? flare->GetInstanceID() : 0);
}

// The lights that are on, of that type and seen by that layer, in the
// order the render settings keep them.
MonoArray* Light_GetLights(int type, int layer)
{
    const MonoManager* mono = GetMonoManager();
    MonoClass* lightClass = mono != nullptr ? mono->GetClassForClassID(Light::kClassID) : nullptr;
    if (lightClass == nullptr)
        return nullptr;
    std::vector<Light*> found;
    if (const RenderSettings* settings = GetRenderSettings())
    {
        for (const RenderSettings::LightEntry& entry : settings->GetLights())
        {
            if (entry.light->GetType() == type && SeesLayer(*entry.light, layer))
                found.push_back(entry.light);
        }
    }
    MonoArray* array = NewManagedObjectArray(lightClass, found.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < found.size(); ++i)
        SetManagedArrayElement(array, i, GetOrCreateManagedWrapper(found[i]));
    return array;
}

// Every device light off, half the level's ambient, then the live lights of
// the list's first elements in the slots from 0 up: no more elements are
// looked at than the device has slots.
void Graphics_SetupVertexLights(MonoArray* lights)
{
    if (!IsGfxDevice())
        return;
    DisableVertexLights();
    const RenderSettings* settings = GetRenderSettings();
    const ColorRGBA ambient = settings != nullptr ? settings->GetAmbientLight() : ColorRGBA{0, 0, 0, 0};
    GetGfxDevice().SetAmbient(ColorRGBA{ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a * 0.5f});
    const size_t examined = std::min(GetManagedArrayLength(lights), static_cast<size_t>(GetVertexLightBudget()));
    int slot = 0;
    for (size_t i = 0; i < examined; ++i)
    {
        if (Light* light = GetWrappedObjectOrNull<Light>(GetManagedArrayElement(lights, i)))
            light->SetupVertexLight(slot++, 1.0f);
    }
}
} // namespace ScriptBindings
