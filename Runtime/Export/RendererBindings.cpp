#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>

// The bodies of the Renderer and MovieTexture bindings. A renderer has two
// views of its materials: the shared ones are the assets in its slots; its
// own ones are copies made on first access, so that changing them changes
// this renderer alone.

namespace
{
Material* GetSlotMaterial(const Renderer& renderer, int slot)
{
    return PPtr<Material>(renderer.GetMaterial(slot)).Dereference();
}

// The renderer's own copy of a slot's material, stored in the slot when it
// was made just now.
Material* InstantiateSlotMaterial(Renderer& renderer, int slot)
{
    Material* shared = slot < renderer.GetMaterialCount() ? GetSlotMaterial(renderer, slot) : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(shared, &renderer);
    if (instance != nullptr && instance != shared)
    {
        renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), slot + 1));
        renderer.SetMaterial(instance->GetInstanceID(), slot);
    }
    return instance;
}

// A Material array with one element per slot, filled by the function.
template <class Function> MonoArray* NewMaterialArray(int count, Function elementOfSlot)
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* materialClass = manager != nullptr ? manager->GetClassForClassID(ClassIDs::kMaterial) : nullptr;
    if (materialClass == nullptr)
        return nullptr;
    MonoArray* array = NewManagedObjectArray(materialClass, size_t(count));
    if (array == nullptr)
        return nullptr;
    for (int slot = 0; slot < count; ++slot)
        SetManagedArrayElement(array, size_t(slot), GetOrCreateManagedWrapper(elementOfSlot(slot)));
    return array;
}
} // namespace

Object* GetMovieAudioClip(const MovieTexture& movie)
{
    return PPtr<Object>(movie.GetAudioClipID()).Dereference();
}

void SetRendererCastShadows(Renderer& renderer, bool castShadows)
{
    renderer.SetCastShadows(castShadows);
    renderer.SetDirty();
}

void SetRendererReceiveShadows(Renderer& renderer, bool receiveShadows)
{
    renderer.SetReceiveShadows(receiveShadows);
    renderer.SetDirty();
}

void SetRendererLightmapTilingOffset(Renderer& renderer, const Vector4f& tilingOffset)
{
    renderer.SetLightmapTilingOffset(tilingOffset);
    renderer.SetDirty();
}

namespace ScriptBindings
{
MonoObject* Renderer_get_sharedMaterial(MonoObject* self)
{
    const Renderer* renderer = GetWrappedObjectChecked<Renderer>(self);
    if (renderer == nullptr || renderer->GetMaterialCount() == 0)
        return nullptr;
    return GetOrCreateManagedWrapperByID(renderer->GetMaterial(0));
}

// Serves material too: the id the wrapper holds goes into slot 0 as it is,
// without a copy and without resolving it.
void Renderer_set_sharedMaterial(MonoObject* self, MonoObject* value)
{
    const InstanceID material = GetInstanceIDFromManagedWrapper(value);
    Renderer* renderer = GetWrappedObjectChecked<Renderer>(self);
    if (renderer == nullptr)
        return;
    renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), 1));
    renderer->SetMaterial(material, 0);
}

MonoObject* Renderer_get_material(MonoObject* self)
{
    Renderer* renderer = GetWrappedObjectChecked<Renderer>(self);
    return renderer != nullptr ? GetOrCreateManagedWrapper(InstantiateSlotMaterial(*renderer, 0)) : nullptr;
}

MonoArray* Renderer_get_sharedMaterials(MonoObject* self)
{
    const Renderer* renderer = GetWrappedObjectChecked<Renderer>(self);
    if (renderer == nullptr)
        return nullptr;
    return NewMaterialArray(renderer->GetMaterialCount(),
                            [renderer](int slot) { return GetSlotMaterial(*renderer, slot); });
}

// Serves materials too: the elements themselves are stored, never copies;
// a null or destroyed element empties its slot.
void Renderer_set_sharedMaterials(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
    {
        RaiseNullReferenceExceptionWithMessage("");
        return;
    }
    Renderer* renderer = GetWrappedObjectChecked<Renderer>(self);
    if (renderer == nullptr)
        return;
    const size_t count = GetManagedArrayLength(value);
    renderer->SetMaterialCount(int(count));
    for (size_t slot = 0; slot < count; ++slot)
    {
        const Material* material = GetWrappedObjectOrNull<Material>(GetManagedArrayElement(value, slot));
        renderer->SetMaterial(material != nullptr ? material->GetInstanceID() : 0, int(slot));
    }
}

MonoArray* Renderer_get_materials(MonoObject* self)
{
    Renderer* renderer = GetWrappedObjectChecked<Renderer>(self);
    if (renderer == nullptr)
        return nullptr;
    const InstanceID id = renderer->GetInstanceID();
    return NewMaterialArray(renderer->GetMaterialCount(),
                            [id](int slot) -> Material*
                            {
                                // Made wrappers may run scripts' code; look
                                // the renderer up again for each slot.
                                Renderer* current = PPtr<Renderer>(id).Dereference();
                                return current != nullptr ? InstantiateSlotMaterial(*current, slot) : nullptr;
                            });
}

// Draws the renderer's geometry for one material slot with the pass the
// script set up, under the renderer's transform.
void Renderer_Render(MonoObject* self, int material)
{
    if (!IsGfxDevice())
    {
        GetWrappedObjectChecked<Renderer>(self);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.PushWorldMatrix();
    if (Renderer* renderer = GetWrappedObjectChecked<Renderer>(self))
    {
        if (GameObject* gameObject = renderer->GetGameObjectOrNull())
        {
            if (Transform* transform = gameObject->GetComponent<Transform>())
                SetupObjectMatrixNow(*transform);
        }
        renderer->Render(material);
    }
    device.PopWorldMatrix();
}
} // namespace ScriptBindings
