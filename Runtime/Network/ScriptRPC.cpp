/*
 * Carries remote calls between script methods and bit streams. When sending, PrepareScriptRPC
 * finds the scripts of a game object that have the method, checks the arguments against each
 * declaration and writes them once. When receiving, ReceiveScriptRPC walks the scripts in the same
 * way, and CallRPCMethod decodes the arguments and invokes the method. Both directions classify
 * parameters through KindOf and carry no type tags, so WriteArgument and ReadParameter must agree
 * on the layout of each kind, and both peers on the declaration.
 */
#include "Runtime/Network/ScriptRPC.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/ManagedValueLayout.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/NetworkManagerProcedures.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StateSerializer.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using namespace MonoAPI;

namespace
{
constexpr const char* kSourceFile = "..\\..\\Runtime\\Network\\NetworkView";
// The compressor keeps one character for the terminator.
constexpr size_t kMaxStringBytes = size_t(StateSerializer::kMaxStringChars) - 1;

// What travels for one script parameter.
enum class ValueKind
{
    kBool,
    kInt,
    kFloat,
    kString,
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kBytes,
    kMessageInfo,
    kUnsupported,
};

// Boxed script values are read and written in place: a player is its 32-bit
// id, a view id its three words, and the message info the script's record.
static_assert(sizeof(NetworkViewID) == 12, "a view id crosses as three words");
// Eight bytes of time, four of sender and twelve of view id make 24 with no padding. This fixes
// the native side at compile time; CheckMessageInfoLayout compares the script side at run time.
static_assert(offsetof(NetworkMessageInfo, timestamp) == 0 && offsetof(NetworkMessageInfo, sender) == 8 &&
                  offsetof(NetworkMessageInfo, viewID) == 12 && sizeof(NetworkMessageInfo) == 24,
              "NetworkMessageInfo crosses as the script's record");

void Error(const std::string& text, Object* context = nullptr)
{
    LogStringMessage(text, 0, kSourceFile, __LINE__, kLogError, context);
}

// Null while there is no Mono manager; callers take that as a reason to give up.
const CommonScriptingClasses* GetClasses()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

MonoClass* ByteArrayClass(const CommonScriptingClasses& classes)
{
    return classes.byteClass != nullptr ? mono_array_class_get(classes.byteClass, 1) : nullptr;
}

// Decides the stream form from the declared type alone. Simple types are told apart by type code,
// while structs share one code and have to be compared by class. A type without a stream form
// yields kUnsupported, which makes both packing and reading fail.
ValueKind KindOf(MonoType* type, const CommonScriptingClasses& classes)
{
    switch (mono_type_get_type(type))
    {
    case kManagedTypeBoolean:
        return ValueKind::kBool;
    case kManagedTypeInt32:
        return ValueKind::kInt;
    case kManagedTypeSingle:
        return ValueKind::kFloat;
    case kManagedTypeString:
        return ValueKind::kString;
    case kManagedTypeVector:
        // Only bytes travel as an array: other elements have no stream form.
        return mono_class_from_mono_type(type) == ByteArrayClass(classes) ? ValueKind::kBytes : ValueKind::kUnsupported;
    case kManagedTypeValueType:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass == nullptr)
            return ValueKind::kUnsupported;
        if (klass == classes.networkPlayer)
            return ValueKind::kPlayer;
        if (klass == classes.networkViewID)
            return ValueKind::kViewID;
        if (klass == classes.vector3)
            return ValueKind::kVector3;
        if (klass == classes.quaternion)
            return ValueKind::kQuaternion;
        if (klass == classes.networkMessageInfo)
            return ValueKind::kMessageInfo;
        return ValueKind::kUnsupported;
    }
    default:
        return ValueKind::kUnsupported;
    }
}

std::string TypeName(MonoType* type)
{
    char* name = mono_type_get_name(type);
    std::string text = name != nullptr ? name : "";
    // Mono allocates the name for the caller, who has to free it; g_free accepts null.
    g_free(name);
    return text;
}

// The bytes of UTF-8 text that fit `limit` without splitting a character.
size_t WholeCharacterPrefix(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // Since the text is longer than the limit, text[limit] exists and is the first byte to be cut.
    // With bytes 61 C3 A9 and a limit of 2, that byte is A9, a continuation, so the length drops
    // to 1 and the whole two-byte character goes.
    size_t length = limit;
    // Back off continuation bytes (10xxxxxx) to the start of the character
    // that does not fit.
    while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

// Relies on PackRPCArguments having ruled out null and compared the argument's type with the
// parameter's, since the casts and copies below check nothing themselves. Each case has a
// counterpart in ReadParameter that must read the same fields in the same order.
void WriteArgument(StateSerializer& serializer, ValueKind kind, MonoObject* argument)
{
    // Only boxed values have a value inside.
    const bool boxed = kind != ValueKind::kString && kind != ValueKind::kBytes;
    // Unboxing gives the address of the value inside the managed object. Strings and arrays are
    // references themselves and must not be unboxed.
    const void* value = boxed ? mono_object_unbox(argument) : nullptr;
    switch (kind)
    {
    case ValueKind::kBool:
    {
        // The script's bool is one byte; any nonzero byte is sent as true.
        bool bit = *static_cast<const uint8_t*>(value) != 0;
        serializer.Serialize(bit);
        break;
    }
    case ValueKind::kInt:
    case ValueKind::kPlayer:
    {
        int32_t number = 0;
        // A player shares this path because its struct holds just the 32-bit id. Copying the bytes
        // avoids reading the object through a pointer of another type.
        std::memcpy(&number, value, sizeof(number));
        serializer.Serialize(number);
        break;
    }
    case ValueKind::kFloat:
    {
        float number = 0;
        std::memcpy(&number, value, sizeof(number));
        serializer.Serialize(number, 0.0f);
        break;
    }
    case ValueKind::kViewID:
    {
        NetworkViewID id;
        std::memcpy(&id, value, sizeof(id));
        serializer.Serialize(id);
        break;
    }
    case ValueKind::kVector3:
    {
        Vector3f vector;
        std::memcpy(&vector, value, sizeof(vector));
        serializer.Serialize(vector, 0.0f);
        break;
    }
    case ValueKind::kQuaternion:
    {
        Quaternionf rotation;
        std::memcpy(&rotation, value, sizeof(rotation));
        serializer.Serialize(rotation, 0.0f);
        break;
    }
    case ValueKind::kString:
        WriteRPCString(serializer, reinterpret_cast<MonoString*>(argument));
        break;
    case ValueKind::kBytes:
    {
        auto* array = reinterpret_cast<MonoArray*>(argument);
        // The length goes first so that the receiver can size its array. An empty array sends the
        // length alone, and the address of element 0, which it does not have, is never asked for.
        int32_t length = int32_t(GetManagedArrayLength(array));
        serializer.Serialize(length);
        if (length > 0)
            serializer.Serialize(static_cast<uint8_t*>(GetManagedArrayElementAddress(array, 1, 0)), length);
        break;
    }
    // Neither kind has a stream form; PackRPCArguments turns both away before it writes.
    case ValueKind::kMessageInfo:
    case ValueKind::kUnsupported:
        break;
    }
}

// The storage of one parameter while a call is made: value types are passed
// by address, references (strings, arrays) by themselves.
struct ParameterValue
{
    // One field per form rather than a union; the parameter's ValueKind tells which one is in use.
    // ParameterAddress hands out pointers to these fields, so the object must neither move nor die
    // before the call returns.
    uint8_t boolean = 0;
    int32_t number = 0;
    float real = 0;
    NetworkViewID id;
    Vector3f vector;
    Quaternionf rotation;
    NetworkMessageInfo info;
};

bool CheckMessageInfoLayout(const CommonScriptingClasses& classes)
{
    // Once per loaded engine assembly: the class pointer changes with it.
    static MonoClass* checkedClass = nullptr;
    static bool matches = false;
    // The outcome is kept for a mismatch too, so the layout is compared once for each change of
    // class rather than on every call.
    if (checkedClass != classes.networkMessageInfo)
    {
        checkedClass = classes.networkMessageInfo;
        matches = CheckManagedValueLayout(classes.networkMessageInfo, "NetworkMessageInfo", sizeof(NetworkMessageInfo),
                                          {{"m_TimeStamp", offsetof(NetworkMessageInfo, timestamp)},
                                           {"m_Sender", offsetof(NetworkMessageInfo, sender)},
                                           {"m_ViewID", offsetof(NetworkMessageInfo, viewID)}});
    }
    return matches;
}

// Reads one parameter; references go into `holder` at `index`, where the
// collector sees them until the call.
bool ReadParameter(BitBuffer& stream, ValueKind kind, ParameterValue& value, MonoArray* holder, size_t index,
                   const NetworkMessageInfo& info, const CommonScriptingClasses& classes)
{
    // A new serializer for each parameter makes IsOk speak for this parameter alone. The read
    // position belongs to the stream and carries over to the next one.
    StateSerializer serializer(stream, nullptr, nullptr, 0, true);
    switch (kind)
    {
    case ValueKind::kBool:
    {
        bool bit = false;
        serializer.Serialize(bit);
        value.boolean = bit ? 1 : 0;
        break;
    }
    case ValueKind::kInt:
    case ValueKind::kPlayer:
        serializer.Serialize(value.number);
        break;
    case ValueKind::kFloat:
        serializer.Serialize(value.real, 0.0f);
        break;
    case ValueKind::kViewID:
        serializer.Serialize(value.id);
        break;
    case ValueKind::kVector3:
        serializer.Serialize(value.vector, 0.0f);
        break;
    case ValueKind::kQuaternion:
        serializer.Serialize(value.rotation, 0.0f);
        break;
    case ValueKind::kMessageInfo:
        // Message info takes no bits from the stream: it is filled in from what the caller knows
        // about the message. It is refused when the script's struct is laid out differently, since
        // the method would then read the wrong bytes.
        if (!CheckMessageInfoLayout(classes))
            return false;
        value.info = info;
        return true;
    case ValueKind::kString:
    {
        // This case returns true even when the text does not read, so a bad string leaves its slot
        // null and does not by itself stop the call, unlike the other kinds read from the stream.
        std::string text;
        serializer.Serialize(text);
        // A string that does not read arrives as null.
        if (serializer.IsOk())
            SetManagedArrayElement(holder, index, reinterpret_cast<MonoObject*>(NewManagedStringFromString(text)));
        return true;
    }
    case ValueKind::kBytes:
    {
        // Five bytes need 40 unread bits. The product is taken in 64 bits because a length of
        // 536870912 times 8 would overflow an int. The test comes before the allocation, so an
        // impossible length allocates nothing.
        int32_t length = 0;
        serializer.Serialize(length);
        // The length comes from the sender: it must fit what is left.
        if (!serializer.IsOk() || length < 0 || int64_t(length) * 8 > int64_t(stream.GetUnreadBits()))
            return false;
        MonoArray* bytes = mono_array_new(mono_domain_get(), classes.byteClass, uintptr_t(length));
        if (bytes == nullptr)
            return false;
        // The array is stored before it is filled, so the holder already keeps it alive while its
        // bytes are read.
        SetManagedArrayElement(holder, index, reinterpret_cast<MonoObject*>(bytes));
        if (length > 0)
            serializer.Serialize(static_cast<uint8_t*>(GetManagedArrayElementAddress(bytes, 1, 0)), length);
        break;
    }
    case ValueKind::kUnsupported:
        return false;
    }
    return serializer.IsOk();
}

// Gives mono_runtime_invoke what it expects for each parameter: the address of a value type, or
// the object itself for a string or array. Such a reference comes from the holder slot that
// ReadParameter filled, and may be null for a string.
void* ParameterAddress(ValueKind kind, ParameterValue& value, MonoArray* holder, size_t index)
{
    switch (kind)
    {
    case ValueKind::kBool:
        return &value.boolean;
    case ValueKind::kInt:
    case ValueKind::kPlayer:
        return &value.number;
    case ValueKind::kFloat:
        return &value.real;
    case ValueKind::kViewID:
        return &value.id;
    case ValueKind::kVector3:
        return &value.vector;
    case ValueKind::kQuaternion:
        return &value.rotation;
    case ValueKind::kMessageInfo:
        return &value.info;
    case ValueKind::kString:
    case ValueKind::kBytes:
        return GetManagedArrayElement(holder, index);
    case ValueKind::kUnsupported:
        break;
    }
    return nullptr;
}

// Reads the arguments for one script and calls its method; false when they
// do not read or the method throws.
bool CallRPCMethod(MonoBehaviour& behaviour, MonoMethod* method, BitBuffer& stream, const NetworkMessageInfo& info,
                   const CommonScriptingClasses& classes)
{
    const std::vector<MonoType*> types = GetMethodParameterTypes(method);
    // Sized once and not grown afterwards, so the addresses taken from its elements stay valid
    // through the call.
    std::vector<ParameterValue> values(types.size());
    std::vector<ValueKind> kinds(types.size());
    // One slot per parameter, used by strings and byte arrays; the slots of value types stay
    // empty.
    MonoArray* holder = NewManagedObjectArray(mono_get_object_class(), types.size());
    // A method without parameters never touches the holder, so a null one matters only when there
    // is something to read.
    bool read = holder != nullptr || types.empty();
    // Stops at the first parameter that fails: the fields have no markers between them, so the
    // start of the next one would be unknown.
    for (size_t i = 0; i < types.size() && read; ++i)
    {
        kinds[i] = KindOf(types[i], classes);
        read = ReadParameter(stream, kinds[i], values[i], holder, i, info, classes);
    }
    if (!read)
    {
        MonoScript* script = behaviour.GetScript();
        Error(FormatString("Failed to invoke arriving RPC method because the parameters didn't match the function "
                           "declaration. '%s' of '%s'.",
                           mono_method_get_name(method), script != nullptr ? script->GetScriptClassName().c_str() : ""),
              &behaviour);
        return false;
    }
    // No allocation from here to the call: the references stay where they
    // are.
    std::vector<void*> arguments(types.size());
    // Runs only after each parameter has been read, because ReadParameter can allocate managed
    // objects.
    for (size_t i = 0; i < types.size(); ++i)
        arguments[i] = ParameterAddress(kinds[i], values[i], holder, i);

    // Set up before the call because the method may destroy its own script. From then on
    // `behaviour` may be used only after asking the watch.
    const DestructionWatch watch(behaviour);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, behaviour.GetInstance(),
                                             arguments.empty() ? nullptr : arguments.data(), &exception);
    if (exception != nullptr)
    {
        // A destroyed script cannot serve as the context of the log entry, so null is passed in
        // its place.
        LogManagedException(exception, watch.IsDestroyed() ? nullptr : &behaviour);
        return false;
    }
    // The method has run, but there is no script left to own a coroutine. Answering false also
    // ends the walk in ForEachScriptWithRPC, so later scripts do not get this call.
    if (watch.IsDestroyed())
        return false;
    behaviour.StartCoroutineFromResult(method, result);
    return true;
}

// Walks the scripts of the game object in component order, by id (a called
// script may destroy the others), handing each that has the method to
// `visit`. Stops at a script that fails the search or whose visit answers
// false. `outStopped` tells whether it stopped; the result whether any
// script had the method.
template <class Visit>
bool ForEachScriptWithRPC(GameObject& gameObject, const char* name, bool& outStopped, Visit visit)
{
    // The ids are gathered before any visit, so components added or removed by a called script do
    // not disturb the loop.
    std::vector<InstanceID> scripts;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(gameObject.GetComponentAtIndex(i)))
            scripts.push_back(behaviour->GetInstanceID());
    }
    outStopped = false;
    bool found = false;
    for (const InstanceID id : scripts)
    {
        auto* behaviour = ObjectCast<MonoBehaviour>(FindObjectByInstanceID(id));
        // This script was destroyed by an earlier visit; the walk goes on with the rest.
        if (behaviour == nullptr)
            continue;
        MonoMethod* method = nullptr;
        const RPCMethodSearch search = FindRPCMethod(*behaviour, name, method);
        // Lacking the method is normal, as other scripts on the object may have it. A failed
        // search below ends the walk instead.
        if (search == RPCMethodSearch::kAbsent)
            continue;
        // `found` tells the visit whether an earlier script has already accepted, so it is false
        // for the first one. PrepareScriptRPC uses this to write the arguments once.
        if (search == RPCMethodSearch::kFailed || !visit(*behaviour, method, found))
        {
            // `found` is not raised for the script that stopped the walk. If the first script with
            // the method fails, the result is false and only `outStopped` shows that something was
            // there.
            outStopped = true;
            return found;
        }
        found = true;
    }
    return found;
}

} // namespace

// Separates a script that simply lacks the method, which is silent, from one that cannot be
// called, which is logged. `outMethod` is set for kFound alone and is null otherwise.
RPCMethodSearch FindRPCMethod(Component& component, const char* name, MonoMethod*& outMethod)
{
    outMethod = nullptr;
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&component);
    if (behaviour == nullptr)
    {
        Error("RPC call failed because the observed object is not a script.", &component);
        return RPCMethodSearch::kFailed;
    }
    const MonoScript* script = behaviour->GetScript();
    // Without an instance there is nothing to search, and the null method leads to the load error
    // below rather than to kAbsent.
    MonoMethod* method = behaviour->GetInstance() != nullptr ? behaviour->FindMethod(name) : nullptr;
    if (method == nullptr)
    {
        if (behaviour->GetInstance() != nullptr)
            return RPCMethodSearch::kAbsent;
        Error(FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.", name),
              behaviour);
        return RPCMethodSearch::kFailed;
    }
    const CommonScriptingClasses* classes = GetClasses();
    // A method with the right name but without the attribute counts as a failure, not as absent,
    // so the walk stops and the missing attribute is reported.
    if (classes == nullptr || !MethodHasAttribute(method, classes->rpc))
    {
        Error(FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You "
                           "need to add the RPC attribute in front of the function declaration",
                           name, script != nullptr ? script->GetScriptClassName().c_str() : ""),
              behaviour);
        return RPCMethodSearch::kFailed;
    }
    outMethod = method;
    return RPCMethodSearch::kFound;
}

void WriteRPCString(StateSerializer& serializer, MonoString* text)
{
    std::string utf8 = ManagedStringToString(text);
    // Text that is too long is reported but still sent, cut at a character boundary so that the
    // receiver gets valid UTF-8. The limit counts bytes, so text outside ASCII reaches it with
    // fewer characters.
    if (utf8.size() > kMaxStringBytes)
    {
        Error("Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
        utf8.resize(WholeCharacterPrefix(utf8, kMaxStringBytes));
    }
    serializer.Serialize(utf8);
}

// Checks the arguments against one method and, when `write` is set, writes them during the same
// pass. A mismatch at a later parameter can therefore leave earlier arguments in the stream, and
// the caller must not send it after a false.
bool PackRPCArguments(MonoMethod* method, BitBuffer& stream, MonoArray* arguments, bool write)
{
    const CommonScriptingClasses* classes = GetClasses();
    if (method == nullptr || classes == nullptr)
        return false;
    const char* name = mono_method_get_name(method);
    const std::vector<MonoType*> types = GetMethodParameterTypes(method);
    const int given = int(GetManagedArrayLength(arguments));
    const int declared = int(types.size());
    // One argument fewer is let through for now, because a trailing message info is not supplied
    // by the sender. With three parameters and two arguments the loop decides at index 2 whether
    // the last one is of that kind.
    if (given != declared && given != declared - 1)
    {
        Error(FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't match the rpc "
                           "declaration. Expected %d but got %d parameters.",
                           name, declared, given));
        return false;
    }
    StateSerializer serializer(stream, nullptr, nullptr, 0, false);
    for (int i = 0; i < declared; ++i)
    {
        MonoType* parameterType = types[size_t(i)];
        const ValueKind kind = KindOf(parameterType, *classes);
        // Reached only for the last parameter, when one argument fewer was given. The earlier ones
        // have been checked and written by then, so a message info here completes the call.
        if (i == given)
        {
            if (kind == ValueKind::kMessageInfo)
                return true;
            Error(FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't match the "
                               "RPC declaration. Expected %d but got %d parameters.",
                               name, declared, given));
            return false;
        }
        MonoObject* argument = GetManagedArrayElement(arguments, size_t(i));
        // The stream has no mark for null, and a boxed value could not be unboxed from it.
        if (argument == nullptr)
        {
            Error(FormatString("Sending RPC failed because '%s' parameter %d was null", name, i));
            return false;
        }
        MonoClass* argumentClass = mono_object_get_class(argument);
        MonoType* argumentType = mono_class_get_type(argumentClass);
        const int parameterCode = mono_type_get_type(parameterType);
        // Nothing is converted: an int given for a float parameter has another type code and is
        // refused, since the receiver would read the bits as a float.
        const bool sameKind = parameterCode == mono_type_get_type(argumentType);
        // Value types and arrays must be of the very class: a byte array
        // and an int array are both arrays.
        const bool classMatters = parameterCode == kManagedTypeValueType || parameterCode == kManagedTypeVector;
        if (!sameKind || (classMatters && mono_class_from_mono_type(parameterType) != argumentClass))
        {
            Error(FormatString("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. "
                               "Expected '%s' but got '%s'",
                               name, i, TypeName(parameterType).c_str(), TypeName(argumentType).c_str()));
            return false;
        }
        // A message info that the sender supplies itself passes the type check but is refused
        // here; the receiving side fills it in.
        if (kind == ValueKind::kUnsupported || kind == ValueKind::kMessageInfo)
        {
            Error(FormatString("Sending RPC failed because '%s' parameter %d (%s) is not supported.", name, i,
                               TypeName(parameterType).c_str()));
            return false;
        }
        if (write)
            WriteArgument(serializer, kind, argument);
    }
    return true;
}

// Packs one set of arguments for the scripts that share the method. If the first takes an int and
// a second declares a float, the second fails the check and the whole call is refused, even though
// the first has already written to the stream.
bool PrepareScriptRPC(GameObject& gameObject, const char* name, MonoArray* arguments, BitBuffer& stream)
{
    bool stopped = false;
    // Every script with the method must take the arguments; the first writes
    // them.
    const bool found = ForEachScriptWithRPC(gameObject, name, stopped,
                                            [&](MonoBehaviour&, MonoMethod* method, bool written)
                                            { return PackRPCArguments(method, stream, arguments, !written); });
    if (stopped)
        return false;
    if (!found)
        Error(FormatString("RPC call failed because the function '%s' does not exist in the any script attached "
                           "to'%s'",
                           name, gameObject.GetName().c_str()));
    return found;
}

// The result says whether the call was dealt with, not whether it succeeded: a script that throws
// or cannot read its arguments still gives true. False means that there was no game object, no
// script classes or no script with the method.
bool ReceiveScriptRPC(NetworkView& view, const char* name, BitBuffer& arguments, const NetworkMessageInfo& info)
{
    GameObject* gameObject = view.GetGameObjectOrNull();
    const CommonScriptingClasses* classes = GetClasses();
    if (gameObject == nullptr || classes == nullptr)
        return false;
    // The arguments need not begin at bit 0, so their start is remembered. Each script then
    // rewinds and skips to it; otherwise a second script would read on from where the first one
    // ended.
    const int start = arguments.GetReadOffset();
    bool stopped = false;
    const bool found = ForEachScriptWithRPC(*gameObject, name, stopped,
                                            [&](MonoBehaviour& behaviour, MonoMethod* method, bool)
                                            {
                                                arguments.ResetRead();
                                                arguments.SkipBits(start);
                                                return CallRPCMethod(behaviour, method, arguments, info, *classes);
                                            });
    // A script that failed has said why.
    return found || stopped;
}

// Looks the method up directly instead of through FindRPCMethod, so it needs no RPC attribute, and
// a script without it is passed over silently.
void CallScriptOnNetworkInstantiate(Component& component, const NetworkMessageInfo& info)
{
    auto* behaviour = ObjectCast<MonoBehaviour>(&component);
    const CommonScriptingClasses* classes = GetClasses();
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr || classes == nullptr)
        return;
    MonoMethod* method = behaviour->FindMethod("OnNetworkInstantiate");
    if (method == nullptr)
        return;
    // The buffer is empty because nothing was sent for this call. A message info parameter still
    // works, as ReadParameter takes it from `info` and not from the stream.
    BitBuffer noArguments;
    CallRPCMethod(*behaviour, method, noArguments, info, *classes);
}

// Registration goes by name alone. The method itself is looked up on each script when a call is
// prepared or received, so several classes can share one name.
void RegisterScriptRPCMethod(const char* name, MonoMethod*)
{
    NetworkManagerProcedures::RegisterScriptCallEverywhere(name);
}
