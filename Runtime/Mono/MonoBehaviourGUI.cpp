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
#include <initializer_list>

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

// Direct entries into the managed GUI's begin and end: the runtime's general
// invoke path, with its boxing of arguments and its lookup of the method's
// invoke wrapper, cost more than the begin and end themselves, and every
// GUI pass makes two or three of these calls. Each takes its arguments as
// the method declares them, then where an exception it lets out is stored.
using BeginGUIThunk = void (*)(MonoObject* event, int32_t skin, int32_t instanceID, MonoObject* idList,
                               MonoObject** exception);
using EndGUIThunk = void (*)(int32_t firstFlag, int32_t windowsFlag, MonoObject* idList, MonoObject** exception);
using BeginWindowsThunk = void (*)(MonoObject* event, int32_t skin, MonoObject* idList, MonoObject** exception);

// What a GUI pass needs of the engine assembly, bound at every assembly load
// (asking the runtime for the Event's fields by name, or for a method's
// entry, is too slow for each pass) and forgotten with the classes.
struct GUIPassEntries
{
    MonoVTable* eventVTable = nullptr;
    int eventOffset = -1;
    BeginGUIThunk beginGUI = nullptr;
    EndGUIThunk endGUI = nullptr;
    BeginWindowsThunk beginWindows = nullptr;
};
GUIPassEntries s_Entries;

// The method's direct entry when it is static, returns nothing and takes
// exactly parameters of these classes; a direct entry called with other
// arguments than its method takes would corrupt the runtime. Null
// otherwise, and the mismatch is logged with what is lost.
void* FindStaticThunk(MonoMethod* method, const char* name, std::initializer_list<MonoClass*> parameters,
                      const char* lost)
{
    if (method == nullptr)
        return nullptr;
    MonoMethodSignature* signature = mono_method_signature(method);
    bool matches = signature != nullptr && !mono_signature_is_instance(signature) &&
                   mono_signature_get_param_count(signature) == parameters.size();
    MonoType* result = matches ? mono_signature_get_return_type(signature) : nullptr;
    matches = matches && result != nullptr && mono_type_get_type(result) == kManagedTypeVoid;
    void* iterator = nullptr;
    for (MonoClass* expected : parameters)
    {
        if (!matches)
            break;
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        matches = expected != nullptr && parameter != nullptr && mono_class_from_mono_type(parameter) == expected;
    }
    if (!matches)
    {
        ErrorString(
            FormatString("The engine assembly's %s does not take the arguments the engine passes; %s", name, lost));
        return nullptr;
    }
    return mono_method_get_unmanaged_thunk(method);
}

bool ManagedEventUsed(MonoObject* managedEvent)
{
    int32_t type = 0;
    std::memcpy(&type, reinterpret_cast<const uint8_t*>(managedEvent) + s_Entries.eventOffset, sizeof(type));
    return type == GUIEvent::kUsed;
}

void LogBeginOrEndException(MonoObject* exception)
{
    if (exception != nullptr)
        LogManagedException(exception, nullptr);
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

void BindGUIPassEntries(const CommonScriptingClasses& common)
{
    s_Entries = {};
    if (common.event == nullptr)
        return;
    const char* mismatch = nullptr;
    const int offset = FindEventBlockOffset(common.event, &mismatch);
    if (offset < 0)
    {
        ErrorString(FormatString("The engine assembly's Event does not hold the event record as the engine lays it "
                                 "out (field %s); scripts get no GUI events",
                                 mismatch != nullptr ? mismatch : "?"));
        return;
    }
    s_Entries.eventVTable = mono_class_vtable(mono_domain_get(), common.event);
    s_Entries.eventOffset = offset;
    s_Entries.beginGUI = reinterpret_cast<BeginGUIThunk>(
        FindStaticThunk(common.beginGUI, "GUIUtility.BeginGUI",
                        {common.event, common.int32, common.int32, common.idList}, "scripts get no GUI events"));
    s_Entries.endGUI = reinterpret_cast<EndGUIThunk>(FindStaticThunk(
        common.endGUI, "GUIUtility.EndGUI", {common.int32, common.int32, common.idList}, "scripts get no GUI events"));
    s_Entries.beginWindows = reinterpret_cast<BeginWindowsThunk>(
        FindStaticThunk(common.beginWindows, "GUI.BeginWindows", {common.event, common.int32, common.idList},
                        "GUI windows get no input or layout events"));
}

void ForgetGUIPassEntries()
{
    s_Entries = {};
}

MonoObject* CreateManagedEvent(const GUIEvent& event)
{
    if (s_Entries.eventVTable == nullptr)
        return nullptr;
    MonoObject* managed = mono_object_new_specific(s_Entries.eventVTable);
    if (managed != nullptr)
        std::memcpy(reinterpret_cast<uint8_t*>(managed) + s_Entries.eventOffset, &event, kEventBlockSize);
    return managed;
}

bool RunGUIWindowPass(GUIEvent& event)
{
    if (s_Entries.beginWindows == nullptr)
        return false;
    MonoObject* managedEvent = CreateManagedEvent(event);
    if (managedEvent == nullptr)
        return false;
    MonoObject* exception = nullptr;
    s_Entries.beginWindows(managedEvent, 0, nullptr, &exception);
    LogBeginOrEndException(exception);
    return ManagedEventUsed(managedEvent);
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
    // A direct entry exists only for an OnGUI that takes nothing.
    const MonoScript::ParameterlessThunk onGUIThunk = m_Methods->GetThunk(kOnGUIMethod);
    if (onGUIThunk == nullptr && mono_signature_get_param_count(mono_method_signature(onGUI)) != 0)
    {
        ErrorStringObject("Trying to call input method with no parameters but method requires parameters", this);
        return false;
    }
    if (s_Entries.beginGUI == nullptr || s_Entries.endGUI == nullptr)
        return false;
    MonoObject* idList = GetGUIIDList();
    MonoObject* managedEvent = CreateManagedEvent(event);
    if (managedEvent == nullptr)
        return false;

    MonoObject* exception = nullptr;
    s_Entries.beginGUI(managedEvent, value, GetInstanceID(), idList, &exception);
    LogBeginOrEndException(exception);

    const DestructionWatch watch(*this);
    exception = nullptr;
    if (onGUIThunk != nullptr)
        onGUIThunk(m_Instance, &exception);
    else
        mono_runtime_invoke(onGUI, m_Instance, nullptr, &exception);
    if (exception != nullptr)
    {
        // The end still draws the windows that go with this receiver: one
        // script's exception must not hide every script's windows.
        int32_t windows = windowsFlag ? 1 : 0;
        void* endArguments[] = {exception, &windows};
        const CommonScriptingClasses& common = GetMonoManager()->GetCommonClasses();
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
        MonoObject* endException = nullptr;
        s_Entries.endGUI(firstFlag ? 1 : 0, windowsFlag ? 1 : 0, idList, &endException);
        LogBeginOrEndException(endException);
    }
    return ManagedEventUsed(managedEvent);
}

bool MonoBehaviour::CallGUIReceiver(int32_t receiver, GUIEvent& event, bool firstFlag, bool windowsFlag, int value)
{
    auto* behaviour = ObjectCast<MonoBehaviour>(LoadObjectByInstanceID(receiver));
    return behaviour != nullptr && behaviour->DoGUI(event, firstFlag, windowsFlag, value);
}
