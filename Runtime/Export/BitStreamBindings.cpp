#include "Runtime/Export/NetworkBindings.gen.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedValueLayout.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/StateSerializer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// The scripting BitStream: the stream a script's "OnSerializeNetworkView"
// writes its state to or reads it from, over the view's serializer.
//
// A stream's native pointer names its serializer only while the call that
// made the stream runs. The bindings take a pointer only when it is one of
// the calls running now, so a stream a script kept for later, or a pointer
// put into one by other means, raises instead of reaching a serializer
// that is gone.

using namespace MonoAPI;

namespace
{
// The serializers of the calls running now, innermost last: a script may
// make another view send from inside its own call.
std::vector<StateSerializer*>& OpenSerializers()
{
    static std::vector<StateSerializer*> s_Open;
    return s_Open;
}

// The managed NetworkMessageInfo as it is handed to the script.
struct ScriptMessageInfo
{
    double timestamp;
    int32_t sender;
    NetworkViewID viewID;
};
static_assert(sizeof(ScriptMessageInfo) == 24, "a double, a player and three view id words");

// Checked once per engine assembly: the script gets the record only when
// the two sides agree.
bool MessageInfoLayoutMatches(MonoClass* infoClass)
{
    static MonoClass* s_Checked = nullptr;
    static bool s_Matches = false;
    if (infoClass != s_Checked)
    {
        s_Checked = infoClass;
        s_Matches = CheckManagedValueLayout(infoClass, "NetworkMessageInfo", sizeof(ScriptMessageInfo),
                                            {{"m_TimeStamp", offsetof(ScriptMessageInfo, timestamp)},
                                             {"m_Sender", offsetof(ScriptMessageInfo, sender)},
                                             {"m_ViewID", offsetof(ScriptMessageInfo, viewID)}});
    }
    return s_Matches;
}

MonoClassField* PointerField(MonoObject* stream)
{
    return stream != nullptr ? mono_class_get_field_from_name(mono_object_get_class(stream), "m_Ptr") : nullptr;
}

void SetPointer(MonoObject* stream, MonoClassField* field, StateSerializer* serializer)
{
    void* pointer = serializer;
    mono_field_set_value(stream, field, &pointer);
}

// The serializer of a call running now, else NullReferenceException with an
// empty message and null.
StateSerializer* OpenSerializerOf(MonoObject* stream)
{
    void* pointer = nullptr;
    if (MonoClassField* field = PointerField(stream))
        mono_field_get_value(stream, field, &pointer);
    const std::vector<StateSerializer*>& open = OpenSerializers();
    const auto found = std::find(open.begin(), open.end(), static_cast<StateSerializer*>(pointer));
    if (pointer == nullptr || found == open.end())
    {
        RaiseNullReferenceExceptionWithMessage("");
        return nullptr;
    }
    return *found;
}

// Only on an active game object whose script has an instance and the method;
// otherwise the script's state stays empty.
void SerializeScriptState(Component& script, StateSerializer& serializer, const NetworkMessageInfo& info)
{
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&script);
    const MonoManager* manager = GetMonoManager();
    if (behaviour == nullptr || manager == nullptr || behaviour->GetMethod(kOnSerializeNetworkViewMethod) == nullptr)
        return;
    const CommonScriptingClasses& classes = manager->GetCommonClasses();
    if (classes.bitStream == nullptr || !MessageInfoLayoutMatches(classes.networkMessageInfo))
        return;
    MonoObject* stream = mono_object_new(mono_domain_get(), classes.bitStream);
    MonoClassField* field = PointerField(stream);
    if (field == nullptr)
    {
        ErrorString("KorvaEngine.BitStream lacks the field m_Ptr (IntPtr); scripts cannot send their state");
        return;
    }
    SetPointer(stream, field, &serializer);
    OpenSerializers().push_back(&serializer);
    ScriptMessageInfo record{info.timestamp, info.sender, info.viewID};
    behaviour->CallOnSerializeNetworkView(stream, &record);
    OpenSerializers().pop_back();
    SetPointer(stream, field, nullptr);
}

const bool s_Installed = []
{
    NetworkView::SetScriptStateSerializer(&SerializeScriptState);
    return true;
}();
} // namespace

namespace ScriptBindings
{
// Values are given back only when read: a written value stays the script's
// own, even where its wire form is narrower (a char goes as its low byte).

void BitStream_Serializeb(MonoObject* self, ScriptingBool* value)
{
    if (StateSerializer* serializer = OpenSerializerOf(self))
    {
        bool flag = *value != 0;
        serializer->Serialize(flag);
        *value = ToScriptingBool(flag);
    }
}

void BitStream_Serializec(MonoObject* self, uint16_t* value)
{
    if (StateSerializer* serializer = OpenSerializerOf(self))
    {
        char byte = char(uint8_t(*value));
        serializer->Serialize(byte);
        if (serializer->IsReading())
            *value = uint8_t(byte);
    }
}

void BitStream_Serializes(MonoObject* self, int16_t* value)
{
    if (StateSerializer* serializer = OpenSerializerOf(self))
        serializer->Serialize(*value);
}

void BitStream_Serializei(MonoObject* self, int* value)
{
    if (StateSerializer* serializer = OpenSerializerOf(self))
    {
        int32_t number = *value;
        serializer->Serialize(number);
        *value = number;
    }
}

void BitStream_Serializef(MonoObject* self, float* value, float maxDelta)
{
    if (StateSerializer* serializer = OpenSerializerOf(self))
        serializer->Serialize(*value, maxDelta);
}

void BitStream_Serializeq(MonoObject* self, Quaternionf* value, float maxDelta)
{
    if (StateSerializer* serializer = OpenSerializerOf(self))
        serializer->Serialize(*value, maxDelta);
}

void BitStream_Serializev(MonoObject* self, Vector3f* value, float maxDelta)
{
    if (StateSerializer* serializer = OpenSerializerOf(self))
        serializer->Serialize(*value, maxDelta);
}

void BitStream_Serializen(MonoObject* self, NetworkViewID* viewID)
{
    if (StateSerializer* serializer = OpenSerializerOf(self))
        serializer->Serialize(*viewID);
}

void BitStream_Serialize(MonoObject* self, MonoString** value)
{
    StateSerializer* serializer = OpenSerializerOf(self);
    if (serializer == nullptr)
        return;
    // A null string goes as the empty one.
    std::string text = serializer->IsWriting() ? ManagedStringToString(*value) : std::string();
    serializer->Serialize(text);
    if (serializer->IsReading())
        mono_gc_wbarrier_generic_store(value, reinterpret_cast<MonoObject*>(NewManagedStringFromString(text)));
}

ScriptingBool BitStream_get_isReading(MonoObject* self)
{
    const StateSerializer* serializer = OpenSerializerOf(self);
    return ToScriptingBool(serializer != nullptr && serializer->IsReading());
}

ScriptingBool BitStream_get_isWriting(MonoObject* self)
{
    const StateSerializer* serializer = OpenSerializerOf(self);
    return ToScriptingBool(serializer != nullptr && serializer->IsWriting());
}
} // namespace ScriptBindings
