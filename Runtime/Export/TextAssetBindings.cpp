#include "Runtime/Export/TextAssetBindings.gen.h"

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/MonoManager.h"

// A text asset's content as scripts read it: as text, or as every stored
// byte.

namespace ScriptBindings
{
// Content that is not valid UTF-8 reads as the empty string.
MonoString* TextAsset_get_text(MonoObject* self)
{
    const TextAsset* asset = GetWrappedObjectChecked<TextAsset>(self);
    return asset != nullptr ? ToScriptingString(asset->GetScript()) : nullptr;
}

MonoArray* TextAsset_get_bytes(MonoObject* self)
{
    const TextAsset* asset = GetWrappedObjectChecked<TextAsset>(self);
    const MonoManager* manager = GetMonoManager();
    if (asset == nullptr || manager == nullptr)
        return nullptr;
    const std::string& bytes = asset->GetScript();
    return NewManagedArrayFromData(bytes.data(), bytes.size(), manager->GetCommonClasses().byteClass);
}
} // namespace ScriptBindings
