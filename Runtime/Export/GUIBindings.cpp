#include "Runtime/Export/GUIBindings.gen.h"

#include "Runtime/Gui/GUIEventDispatcher.h"

namespace ScriptBindings
{
// Answers the flag as it now stands.
ScriptingBool GUI_Internal_SetEnabled(ScriptingBool enab)
{
    GetGUIEventDispatcher().SetEnabled(enab != 0);
    return ToScriptingBool(GetGUIEventDispatcher().IsEnabled());
}
} // namespace ScriptBindings
