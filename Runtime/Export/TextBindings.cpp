#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"

// The bodies of the Font and TextMesh bindings that take an object: the id
// the wrapper holds is stored without being resolved, null as none.
namespace ScriptBindings
{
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
} // namespace ScriptBindings
