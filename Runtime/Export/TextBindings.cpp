#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Shaders/Material.h"

// The bodies of the Font, TextMesh and GUI element bindings that take an
// object or answer through an out parameter. A stored reference is the id
// the wrapper holds, not resolved, null as none, but for the objects a
// GUI text and a GUI texture are given, which are resolved first.
namespace ScriptBindings
{
namespace
{
Camera* CameraOrNull(MonoObject* camera)
{
    return camera != nullptr ? GetWrappedObjectOrNull<Camera>(camera) : nullptr;
}

Material* GetBuiltinTextMaterial()
{
    return ObjectCast<Material>(
        GetBuiltinResources().GetResource(ClassIDs::kMaterial, "Font.mat", kBuiltinResourceHideFlags));
}
} // namespace

void TextMesh_set_font(MonoObject* self, MonoObject* value)
{
    const InstanceID font = GetInstanceIDFromManagedWrapper(value);
    if (TextMesh* text = GetWrappedObjectChecked<TextMesh>(self))
        text->SetFont(font);
}

void Font_set_material(MonoObject* self, MonoObject* value)
{
    const InstanceID material = GetInstanceIDFromManagedWrapper(value);
    if (Font* font = GetWrappedObjectChecked<Font>(self))
        font->SetMaterial(material);
}

void GUIText_set_font(MonoObject* self, MonoObject* value)
{
    const InstanceID font = GetInstanceIDFromManagedWrapper(value);
    if (GUIText* text = GetWrappedObjectChecked<GUIText>(self))
        text->SetFont(font);
}

// Without a material of its own or its font's, a text copies the built-in
// text material.
MonoObject* GUIText_get_material(MonoObject* self)
{
    GUIText* text = GetWrappedObjectChecked<GUIText>(self);
    return text != nullptr ? GetOrCreateManagedWrapper(text->GetInstantiatedMaterial(&GetBuiltinTextMaterial))
                           : nullptr;
}

// A destroyed material counts as none.
void GUIText_set_material(MonoObject* self, MonoObject* value)
{
    const Material* material = GetWrappedObjectOrNull<Material>(value);
    if (GUIText* text = GetWrappedObjectChecked<GUIText>(self))
        text->SetMaterial(material != nullptr ? material->GetInstanceID() : 0);
}

void GUIText_Internal_GetPixelOffset(MonoObject* self, Vector2f* output)
{
    if (GUIText* text = GetWrappedObjectChecked<GUIText>(self); text != nullptr && output != nullptr)
        *output = text->GetPixelOffset();
}

void GUITexture_set_texture(MonoObject* self, MonoObject* value)
{
    Texture* texture = GetWrappedObjectOrNull<Texture>(value);
    if (GUITexture* element = GetWrappedObjectChecked<GUITexture>(self))
        element->SetTexture(texture);
}

ScriptingBool GUIElement_HitTest(MonoObject* self, Vector3f screenPosition, MonoObject* camera)
{
    Camera* resolved = CameraOrNull(camera);
    GUIElement* element = GetWrappedObjectChecked<GUIElement>(self);
    return element != nullptr && element->HitTest({screenPosition.x, screenPosition.y}, resolved);
}

Rectf GUIElement_GetScreenRect(MonoObject* self, MonoObject* camera)
{
    Camera* resolved = CameraOrNull(camera);
    GUIElement* element = GetWrappedObjectChecked<GUIElement>(self);
    return element != nullptr ? element->GetScreenRect(resolved) : Rectf{0, 0, 0, 0};
}
} // namespace ScriptBindings
