// A script component's GUI pass: its "OnGUI" between the managed GUI's begin
// and end, with the event as a managed Event and the component's id list.
#include "Runtime/Mono/MonoBehaviour.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Gui/GUIEvent.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <cstring>

using namespace MonoAPI;

namespace
{
// The part of the record a managed Event holds: every field before the
// attached text, which stays with the engine's record.
constexpr size_t kEventBlockSize = offsetof(GUIEvent, keyCode) + sizeof(GUIEvent::keyCode);
static_assert(offsetof(GUIEvent, mouseX) == 4 && offsetof(GUIEvent, button) == 68 &&
                  offsetof(GUIEvent, character) == 88 && kEventBlockSize == 92,
              "the managed Event mirrors this layout");

// The fields of the managed Event and where the record has them.
struct EventField
{
    const char* name;
    size_t offset;
};
constexpr EventField kEventFields[] = {
    {"m_Type", offsetof(GUIEvent, type)},
    {"m_MousePosition", offsetof(GUIEvent, mouseX)},
    {"m_Delta", offsetof(GUIEvent, deltaX)},
    {"m_Reserved0", offsetof(GUIEvent, reserved)},
    {"m_Button", offsetof(GUIEvent, button)},
    {"m_Modifiers", offsetof(GUIEvent, modifiers)},
    {"m_Pressure", offsetof(GUIEvent, pressure)},
    {"m_ClickCount", offsetof(GUIEvent, clickCount)},
    {"m_ReservedWord", offsetof(GUIEvent, reservedWord)},
    {"m_Character", offsetof(GUIEvent, character)},
    {"m_KeyCode", offsetof(GUIEvent, keyCode)},
};

// Where the record starts inside a managed Event, -1 when the class does
// not lay every field out as the record does; the first field out of place
// is named in outMismatch.
int FindEventBlockOffset(MonoClass* eventClass, const char** outMismatch)
{
    *outMismatch = nullptr;
    int start = -1;
    for (const EventField& field : kEventFields)
    {
        MonoClassField* managed =
            eventClass != nullptr ? mono_class_get_field_from_name(eventClass, field.name) : nullptr;
        const int offset = managed != nullptr ? static_cast<int>(mono_field_get_offset(managed)) : -1;
        if (start < 0 && offset >= 0)
            start = offset;
        if (offset < 0 || offset - start != static_cast<int>(field.offset))
        {
            *outMismatch = field.name;
            return -1;
        }
    }
    return start;
}

// The offset found for the Event class last looked at: finding it asks the
// runtime for every field by name, too slow for each GUI pass. Every
// assembly load checks the layout again and so refreshes it.
struct EventBlockOffsetCache
{
    MonoClass* eventClass = nullptr;
    int offset = -1;
};
EventBlockOffsetCache s_EventBlockOffset;

int FindAndCacheEventBlockOffset(MonoClass* eventClass, const char** outMismatch)
{
    s_EventBlockOffset = {eventClass, FindEventBlockOffset(eventClass, outMismatch)};
    return s_EventBlockOffset.offset;
}

int EventBlockOffset(MonoClass* eventClass)
{
    if (eventClass != nullptr && eventClass == s_EventBlockOffset.eventClass)
        return s_EventBlockOffset.offset;
    const char* mismatch = nullptr;
    return FindAndCacheEventBlockOffset(eventClass, &mismatch);
}

bool IsBoxedTrue(MonoObject* value)
{
    if (value == nullptr ||
        mono_type_get_type(mono_class_get_type(mono_object_get_class(value))) != kManagedTypeBoolean)
        return false;
    bool result = false;
    std::memcpy(&result, mono_object_unbox(value), 1);
    return result;
}
} // namespace

bool CheckManagedEventLayout(MonoClass* eventClass)
{
    const char* mismatch = nullptr;
    if (FindAndCacheEventBlockOffset(eventClass, &mismatch) >= 0)
        return true;
    ErrorString(FormatString("The engine assembly's Event does not hold the event record as the engine lays it out "
                             "(field %s); scripts get no GUI events",
                             mismatch != nullptr ? mismatch : "?"));
    return false;
}

MonoObject* CreateManagedEvent(const GUIEvent& event)
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* eventClass = manager != nullptr ? manager->GetCommonClasses().event : nullptr;
    if (eventClass == nullptr)
        return nullptr;
    // Checked, and reported, when the assembly loaded.
    const int offset = EventBlockOffset(eventClass);
    if (offset < 0)
        return nullptr;
    MonoObject* managed = mono_object_new(mono_domain_get(), eventClass);
    if (managed != nullptr)
        std::memcpy(reinterpret_cast<uint8_t*>(managed) + offset, &event, kEventBlockSize);
    return managed;
}

bool RunGUIWindowPass(GUIEvent& event)
{
    const MonoManager* manager = GetMonoManager();
    MonoMethod* beginWindows = manager != nullptr ? manager->GetCommonClasses().beginWindows : nullptr;
    if (beginWindows == nullptr)
        return false;
    MonoObject* managedEvent = CreateManagedEvent(event);
    if (managedEvent == nullptr)
        return false;
    int32_t skin = 0;
    void* arguments[] = {managedEvent, &skin, nullptr};
    InvokeStaticMethod(beginWindows, arguments);
    int32_t type = 0;
    const int offset = EventBlockOffset(manager->GetCommonClasses().event);
    std::memcpy(&type, reinterpret_cast<const uint8_t*>(managedEvent) + offset, sizeof(type));
    return type == GUIEvent::kUsed;
}

MonoObject* MonoBehaviour::GetGUIIDList()
{
    MonoClass* idListClass = GetMonoManager()->GetCommonClasses().idList;
    if (idListClass == nullptr)
        return nullptr;
    if (m_GUIIDList == nullptr)
        m_GUIIDList = std::make_unique<GUIIDList>();
    if (m_GUIIDList->handle == 0)
        m_GUIIDList->handle = NewObjectWithNativePointer(m_GUIIDList.get(), idListClass);
    return mono_gchandle_get_target(m_GUIIDList->handle);
}

bool MonoBehaviour::DoGUI(GUIEvent& event, bool firstFlag, bool windowsFlag, int value)
{
    if (m_Instance == nullptr || GetMethod(kOnGUIMethod) == nullptr || !StartIfNeededAndStays())
        return false;
    // Start may have released the instance.
    MonoMethod* onGUI = GetMethod(kOnGUIMethod);
    if (onGUI == nullptr)
        return false;
    if (mono_signature_get_param_count(mono_method_signature(onGUI)) != 0)
    {
        ErrorStringObject("Trying to call input method with no parameters but method requires parameters", this);
        return false;
    }
    const CommonScriptingClasses& common = GetMonoManager()->GetCommonClasses();
    MonoObject* idList = GetGUIIDList();
    MonoObject* managedEvent = CreateManagedEvent(event);
    if (managedEvent == nullptr || common.beginGUI == nullptr || common.endGUI == nullptr)
        return false;

    int32_t skin = value;
    int32_t instanceID = GetInstanceID();
    void* beginArguments[] = {managedEvent, &skin, &instanceID, idList};
    InvokeStaticMethod(common.beginGUI, beginArguments);

    const DestructionWatch watch(*this);
    MonoObject* exception = nullptr;
    mono_runtime_invoke(onGUI, m_Instance, nullptr, &exception);
    if (exception != nullptr)
    {
        void* endArguments[] = {exception};
        MonoObject* handled = common.endGUIFromException != nullptr
                                  ? InvokeStaticMethod(common.endGUIFromException, endArguments)
                                  : nullptr;
        if (!IsBoxedTrue(handled))
        {
            LogManagedException(exception, watch.IsDestroyed() ? nullptr : this);
            return false;
        }
    }
    else
    {
        int32_t first = firstFlag ? 1 : 0;
        int32_t windows = windowsFlag ? 1 : 0;
        void* endArguments[] = {&first, &windows, idList};
        InvokeStaticMethod(common.endGUI, endArguments);
    }
    int32_t type = 0;
    std::memcpy(&type, reinterpret_cast<const uint8_t*>(managedEvent) + EventBlockOffset(common.event), sizeof(type));
    return type == GUIEvent::kUsed;
}

bool MonoBehaviour::CallGUIReceiver(int32_t receiver, GUIEvent& event, bool firstFlag, bool windowsFlag, int value)
{
    auto* behaviour = ObjectCast<MonoBehaviour>(LoadObjectByInstanceID(receiver));
    return behaviour != nullptr && behaviour->DoGUI(event, firstFlag, windowsFlag, value);
}
