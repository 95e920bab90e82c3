#include "Runtime/Export/GizmosEventBindings.gen.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Gui/GUIEventText.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

// The gizmo queries, which answer what a player without gizmos has, and the
// texts and copies of scripts' GUI events. An event holds its text by an
// address the event text registry handed out (Runtime/Gui/GUIEventText.h).

using namespace MonoAPI;

namespace
{
// The managed Event's record runs from its first field to the end of its
// key code; the text's address follows it.
constexpr size_t kEventBlockSize = 92;

struct EventFields
{
    size_t block = 0;
    size_t text = 0;
    bool found = false;
};

// Where the record and the text lie in a managed Event; not found for any
// other object or an Event laid out otherwise.
EventFields FindEventFields(MonoObject* event)
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* eventClass = manager != nullptr ? manager->GetCommonClasses().event : nullptr;
    if (event == nullptr || eventClass == nullptr || mono_object_get_class(event) != eventClass)
        return {};
    MonoClassField* first = mono_class_get_field_from_name(eventClass, "m_Type");
    MonoClassField* text = mono_class_get_field_from_name(eventClass, "m_CommandName");
    if (first == nullptr || text == nullptr)
        return {};
    const size_t block = mono_field_get_offset(first);
    const size_t textOffset = mono_field_get_offset(text);
    if (textOffset < block + kEventBlockSize)
        return {};
    return {block, textOffset, true};
}

void* ReadTextAddress(MonoObject* event, const EventFields& fields)
{
    void* address = nullptr;
    std::memcpy(&address, reinterpret_cast<const uint8_t*>(event) + fields.text, sizeof(address));
    return address;
}
} // namespace

namespace ScriptBindings
{
ColorRGBA Gizmos_get_color()
{
    return ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
}

Matrix4x4f Gizmos_get_matrix()
{
    return kIdentityMatrix4x4f;
}

// The empty string for an address that holds no text.
MonoString* Event_ConvertCStringToString(void* text)
{
    const std::optional<std::string> found = ReadGUIEventText(text);
    return ToScriptingString(found ? *found : std::string());
}

// A null string leaves the event without a text.
void* Event_ConvertStringToCString(void* oldText, MonoString* text)
{
    FreeGUIEventText(oldText);
    return text != nullptr ? NewGUIEventText(ManagedStringToString(text)) : nullptr;
}

// The destination gets the source's record and a text of its own, so that
// freeing either text leaves the other.
void Event_CopyInternal(MonoObject* source, MonoObject* destination)
{
    const EventFields fields = FindEventFields(source);
    if (!fields.found || !FindEventFields(destination).found || source == destination)
        return;
    std::memcpy(reinterpret_cast<uint8_t*>(destination) + fields.block,
                reinterpret_cast<const uint8_t*>(source) + fields.block, kEventBlockSize);
    FreeGUIEventText(ReadTextAddress(destination, fields));
    const std::optional<std::string> text = ReadGUIEventText(ReadTextAddress(source, fields));
    void* copy = text ? NewGUIEventText(*text) : nullptr;
    std::memcpy(reinterpret_cast<uint8_t*>(destination) + fields.text, &copy, sizeof(copy));
}
} // namespace ScriptBindings
