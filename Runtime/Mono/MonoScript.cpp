/*
 * Binds a script asset to its managed class and works out which of that class's methods the engine
 * may call. Loading looks the class up by its stored name, then Rebuild classifies it, collects
 * its instance methods by name and checks them against the fixed callbacks and the registered
 * messages. Methods that pass go into one index table, fixed entries first and messages behind
 * them, and direct entry points are then taken from the fixed part. Each Rebuild clears all of
 * this before it starts, and each step reads what the one before it stored. A rejected method
 * leaves its entry null, in most cases with a logged error.
 */
#include "Runtime/Mono/MonoScript.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <vector>

using namespace MonoAPI;

KORVA_IMPLEMENT_CLASS(MonoScript);

namespace
{
// GetNamespace compares the stored assembly identifier with these two names, so the spelling has
// to match exactly.
constexpr const char* kEngineSpecialAssembly = "Korva Engine Special";
constexpr const char* kEditorSpecialAssembly = "Korva Editor Special";
// Script errors are notices that the log shows as script problems.
constexpr uint32_t kScriptErrorMode = 0x800 | kLogNotice;
constexpr uint32_t kMissingClassMode = kLogScriptingNotice | kLogNotice;

// One row of the table below: the method name to look for and the signature rule that
// FillFixedEntries applies to it.
struct FixedMethod
{
    const char* name;
    // What the entry accepts besides a plain parameterless method.
    enum Form
    {
        kPlain,
        // A coroutine is no error here, but it leaves this entry null; the row of the same name
        // with kPlainOrCoroutine takes it instead.
        kPlainOrSilentlyEmptyForCoroutine,
        kPlainOrCoroutine,
        // No parameters, or a single one that can take an int32.
        kRenderObject,
        // Exactly two parameters, each able to take a render texture.
        kRenderImage,
        // A bit stream, optionally followed by the network message info.
        kSerializeNetworkView,
        kNetworkInstantiate,
    } form;
};

// The row number is the index in the method cache, so the order is part of the contract with
// GetMethod callers. Start and Main are listed twice on purpose: rows 4 and 5 hold them only when
// they are not coroutines, rows 12 and 13 hold them in either form.
constexpr FixedMethod kFixedMethods[] = {
    {"Update", FixedMethod::kPlain},
    {"LateUpdate", FixedMethod::kPlain},
    {"FixedUpdate", FixedMethod::kPlain},
    {"Awake", FixedMethod::kPlain},
    {"Start", FixedMethod::kPlainOrSilentlyEmptyForCoroutine},
    {"Main", FixedMethod::kPlainOrSilentlyEmptyForCoroutine},
    {"OnRenderObject", FixedMethod::kRenderObject},
    {"OnPreCullObject", FixedMethod::kPlain},
    {"PreRender", FixedMethod::kPlain},
    {"PostRender", FixedMethod::kPlain},
    {"OnEnable", FixedMethod::kPlain},
    {"OnDisable", FixedMethod::kPlain},
    {"Start", FixedMethod::kPlainOrCoroutine},
    {"Main", FixedMethod::kPlainOrCoroutine},
    {"OnRenderImage", FixedMethod::kRenderImage},
    {"OnDrawGizmos", FixedMethod::kPlain},
    {"OnSceneGUI", FixedMethod::kPlain},
    {"OnGUI", FixedMethod::kPlain},
    {"OnValidate", FixedMethod::kPlain},
    {"OnSerializeNetworkView", FixedMethod::kSerializeNetworkView},
    {"OnNetworkInstantiate", FixedMethod::kNetworkInstantiate},
    {"OnDestroy", FixedMethod::kPlain},
};
// Only the number of rows is checked here. Two swapped rows would still compile and put methods
// under each other's index.
static_assert(std::size(kFixedMethods) == kFirstMessageMethod, "one row per fixed entry");

// The signature's count leaves out the instance itself, so an ordinary Update() gives 0.
uint32_t ParameterCount(MonoMethod* method)
{
    return mono_signature_get_param_count(mono_method_signature(method));
}

// A parameter of this type can take a value of the expected class.
bool ParameterAccepts(MonoType* parameterType, MonoClass* expected)
{
    MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
    // A parameter declared as the root object class takes anything, even when the expected class
    // is null because the engine assembly lacks it.
    if (parameterClass == mono_get_object_class())
        return true;
    // The test runs from the expected class up to the parameter's class: a method may declare a
    // base class or an interface of the value it is given, but not a more derived class.
    return expected != nullptr && parameterClass != nullptr &&
           (expected == parameterClass || mono_class_is_subclass_of(expected, parameterClass, 1));
}

// For error texts only, where the expected class may be null.
const char* ClassNameOrUnknown(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "(missing class)";
}

// Every instance method of the class and its bases, up to (not including)
// the stop class; the first declaration of a name, walking from the most
// derived class, wins.
void CollectScriptMethods(MonoClass* klass, MonoClass* stopClass, MonoScript::MethodMap& map)
{
    // The runtime lists only the methods a class declares itself, so the bases have to be walked
    // one by one. With a null stop class the walk goes up to the root, and inherited runtime
    // methods land in the map as well.
    for (MonoClass* current = klass; current != nullptr && current != stopClass;
         current = mono_class_get_parent(current))
    {
        // The iterator must start as null for each class; the runtime keeps its position in it.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            // Static methods are left out, so a static Update is never found as a callback.
            if (mono_signature_is_instance(mono_method_signature(method)) == 0)
                continue;
            // emplace keeps an existing entry. That makes an override win over its base version,
            // and of several overloads in one class only the first one listed is kept.
            map.emplace(mono_method_get_name(method), method);
        }
    }
}

// Shared by all scripts and read during Rebuild; null means that marked methods are not reported.
ScriptRPCHook s_ScriptRPCHook = nullptr;

// The engine class a pointer parameter type names ("Collider*"), else -1.
ClassID EngineClassOfParameter(const char* parameterType)
{
    if (parameterType == nullptr)
        return kNoClassID;
    std::string_view name(parameterType);
    if (name.empty() || name.back() != '*')
        return kNoClassID;
    // "Collider*" becomes "Collider", which is then looked up in the class registry. Type names
    // without the trailing star never get this far.
    name.remove_suffix(1);
    return GetClassRegistry().ClassIDFromName(name);
}
} // namespace

// Uses the global manager, so the answer is false as long as there is none.
bool MethodReturnsIEnumerator(MonoMethod* method)
{
    return MethodReturnsIEnumerator(method, GetMonoManager());
}

bool MethodReturnsIEnumerator(MonoMethod* method, const MonoManager* manager)
{
    // Without the cached IEnumerator class no method counts as a coroutine, and FillFixedEntries
    // then accepts every parameterless method as plain.
    if (method == nullptr || manager == nullptr || manager->GetCommonClasses().iEnumerator == nullptr)
        return false;
    MonoType* result = mono_signature_get_return_type(mono_method_signature(method));
    // The class must be exactly IEnumerator; a return type that merely implements it does not
    // count.
    return result != nullptr && mono_class_from_mono_type(result) == manager->GetCommonClasses().iEnumerator;
}

// In declaration order and without the instance, so the size equals ParameterCount for the same
// method.
std::vector<MonoType*> GetMethodParameterTypes(MonoMethod* method)
{
    std::vector<MonoType*> types;
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
        types.push_back(type);
    return types;
}

bool MethodHasAttribute(MonoMethod* method, MonoClass* attributeClass)
{
    if (method == nullptr || attributeClass == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    // The attribute info belongs to the caller and has to be freed, which is why the result is
    // stored first.
    mono_custom_attrs_free(attributes);
    return has;
}

// There is one hook at a time and a new one replaces the old. Scripts that were already rebuilt
// are not reported again until their next Rebuild.
void SetScriptRPCHook(ScriptRPCHook hook)
{
    s_ScriptRPCHook = hook;
}

// Script components refer to their script by instance id, so every loaded component has to be
// searched to find those that still hold an instance made from this one.
MonoScript::~MonoScript()
{
    m_MethodMap.clear();
    std::vector<Object*> behaviours;
    // The search needs MonoBehaviour to be registered; without its class info the list stays empty
    // and nothing is released.
    if (GetClassRegistry().GetClassInfo(MonoBehaviour::kClassID) != nullptr)
        Object::FindAllDerivedObjectPointers(MonoBehaviour::kClassID, &behaviours);
    for (Object* object : behaviours)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(object);
        if (behaviour->GetScriptID() == GetInstanceID())
            behaviour->ReleaseInstanceIfAny();
    }
}

// The script's text is not stored with it: the base part is the named
// object's.
template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    // Only the names and the editor flag are stored. The class, kind, method map and caches are
    // runtime pointers and results that AfterLoad derives again.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_PathName, "m_PathName", kFieldFlagHidden);
    transfer.Transfer(m_ClassName, "m_ClassName", kFieldFlagFormatSetting);
    transfer.Transfer(m_AssemblyIdentifier, "m_AssemblyIdentifier", kFieldFlagFormatSetting);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kFieldFlagHidden);
}
KORVA_IMPLEMENT_TRANSFER(MonoScript);

// The manager's assemblies must be loaded before this runs, because the class is looked up in
// them. A missing manager or class still goes through Rebuild, which clears the tables and records
// the mismatch.
void MonoScript::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    const MonoManager* manager = GetMonoManager();
    Rebuild(FindStoredClass(manager), manager);
}

// Sets the stored data only. The class and the method tables keep their previous state until
// Rebuild is called.
void MonoScript::Init(std::string_view scriptText, std::string_view className, std::string_view assemblyIdentifier,
                      bool isEditorScript)
{
    m_Script = scriptText;
    m_ClassName = className;
    m_AssemblyIdentifier = assemblyIdentifier;
    m_IsEditorScript = isEditorScript;
    SetDirty();
}

MonoClass* MonoScript::FindStoredClass(const MonoManager* manager) const
{
    if (manager == nullptr)
        return nullptr;
    // The temporary namespace string lives until the call returns, so passing its c_str() is valid
    // here.
    return manager->FindClassForScript(m_ClassName.c_str(), GetNamespace().c_str(), m_AssemblyIdentifier);
}

std::string MonoScript::GetNamespace() const
{
    if (m_AssemblyIdentifier == kEngineSpecialAssembly)
        return "KorvaEngine";
    if (m_AssemblyIdentifier == kEditorSpecialAssembly)
        return "KorvaEditor";
    return std::string();
}

// Fixed entries use their row number and a message uses kFirstMessageMethod plus its id, so with
// 22 fixed rows message 3 is at index 25. Null means out of range, not declared by the script or
// rejected by the checks; after a failed Rebuild every index gives null.
MonoMethod* MonoScript::GetMethod(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_MethodCache.size())
        return nullptr;
    return m_MethodCache[static_cast<size_t>(index)];
}

// Searches everything that was collected, including methods whose signature was rejected for the
// cache. A result here therefore says nothing about its parameters.
MonoMethod* MonoScript::FindMethod(std::string_view name) const
{
    auto found = m_MethodMap.find(name);
    return found != m_MethodMap.end() ? found->second : nullptr;
}

void MonoScript::LogScriptError(const MonoManager& manager, const std::string& message) const
{
    LogStringMessage(message, 0, __FILE__, __LINE__, kScriptErrorMode, const_cast<MonoScript*>(this),
                     manager.GetInstanceID());
}

// Returns true only when the class is a usable script and its tables are filled. On false the
// tables are empty and m_Kind gives the reason; m_Class may still be set, since a class of the
// wrong kind is recorded too.
bool MonoScript::Rebuild(MonoClass* klass, const MonoManager* manager)
{
    // Cleared before any early return, so that no failure path leaves method pointers of a
    // previously bound class behind.
    m_Class = nullptr;
    m_MethodCache.clear();
    m_Thunks.fill(nullptr);
    m_MethodMap.clear();

    if (klass == nullptr || manager == nullptr)
    {
        LogStringMessage("Couldn't load the script \"" + m_ClassName +
                             "\" because its file name doesn't match the class name.\nPlease make sure the file name "
                             "of the script is the same as the class defined inside it.",
                         0, __FILE__, __LINE__, kMissingClassMode, this,
                         manager != nullptr ? manager->GetInstanceID() : 0);
        m_Kind = kScriptClassNameMismatch;
        return false;
    }

    const CommonScriptingClasses& common = manager->GetCommonClasses();
    m_Class = klass;
    // The base classes are null until the manager has cached them; a null base simply does not
    // match, and the script ends up invalid.
    if (common.monoBehaviour != nullptr && mono_class_is_subclass_of(klass, common.monoBehaviour, 1))
        m_Kind = kScriptBehaviour;
    else if (common.scriptableObject != nullptr && mono_class_is_subclass_of(klass, common.scriptableObject, 1))
        m_Kind = kScriptScriptableObject;
    else
    {
        m_Kind = kScriptInvalid;
        return false;
    }
    if (m_IsEditorScript)
    {
        // Editor scripts have to derive from ScriptableObject. A MonoBehaviour class marked as an
        // editor script becomes invalid here.
        m_Kind = m_Kind == kScriptScriptableObject ? kScriptEditor : kScriptInvalid;
        if (m_Kind == kScriptInvalid)
            return false;
    }

    // Methods of the engine's own script base are not the script's.
    CollectScriptMethods(klass, m_Kind == kScriptBehaviour ? common.monoBehaviour : nullptr, m_MethodMap);
    // Runs on each successful Rebuild, so the hook can see the same name again with a new method
    // pointer. The name points into the map's key and is valid only until the map is cleared.
    if (s_ScriptRPCHook != nullptr && common.rpc != nullptr)
    {
        for (const auto& [name, method] : m_MethodMap)
        {
            if (MethodHasAttribute(method, common.rpc))
                s_ScriptRPCHook(name.c_str(), method);
        }
    }
    // Sized by the highest message id rather than the number of messages: ids 0, 1 and 5 give 6,
    // and with 22 fixed rows the cache gets 28 entries, null where an id is unused. An id of -1
    // adds nothing.
    int messageCount = 0;
    for (const MessageIdentifier* message : MessageIdentifier::GetAll())
        messageCount = std::max(messageCount, message->messageID + 1);
    m_MethodCache.assign(static_cast<size_t>(kFirstMessageMethod + messageCount), nullptr);
    // The cache must have its full size by now, because the fill steps index it without checking.
    // FillThunks comes last since it reads the finished fixed entries.
    FillFixedEntries(*manager);
    FillMessageEntries(*manager);
    FillThunks();
    return true;
}

// A direct entry skips the runtime's general invoke path, which is most of
// the cost of a per-frame call. Only for methods that take and return
// nothing, the form engine callbacks have; a method with a result keeps the
// general path, which knows how each kind of result comes back.
void MonoScript::FillThunks()
{
    for (int index = 0; index < kFirstMessageMethod; ++index)
    {
        MonoMethod* method = m_MethodCache[static_cast<size_t>(index)];
        // OnRenderObject with its int parameter is one entry that is cached but gets no direct
        // entry here.
        if (method == nullptr || ParameterCount(method) != 0)
            continue;
        MonoType* result = mono_signature_get_return_type(mono_method_signature(method));
        // A coroutine Start stops here: entry 12 keeps its method, but its thunk stays null.
        if (result == nullptr || mono_type_get_type(result) != kManagedTypeVoid)
            continue;
        m_Thunks[static_cast<size_t>(index)] =
            reinterpret_cast<ParameterlessThunk>(mono_method_get_unmanaged_thunk(method));
    }
}

void MonoScript::FillFixedEntries(const MonoManager& manager)
{
    const CommonScriptingClasses& common = manager.GetCommonClasses();
    for (int index = 0; index < kFirstMessageMethod; ++index)
    {
        const FixedMethod& fixed = kFixedMethods[index];
        // Every callback is optional, so a missing one is skipped without a message.
        MonoMethod* method = FindMethod(fixed.name);
        if (method == nullptr)
            continue;
        const uint32_t count = ParameterCount(method);
        bool accepted = false;
        switch (fixed.form)
        {
        case FixedMethod::kSerializeNetworkView:
            // With any count other than 1 the two-parameter check decides, and it also logs the
            // error for methods with none or more than two.
            accepted = count == 1
                           ? CheckOneParameterMethod(manager, method, common.bitStream)
                           : CheckTwoParameterMethod(manager, method, common.bitStream, common.networkMessageInfo);
            break;
        case FixedMethod::kNetworkInstantiate:
            accepted = CheckOneParameterMethod(manager, method, common.networkMessageInfo);
            break;
        case FixedMethod::kRenderImage:
            accepted = CheckTwoParameterMethod(manager, method, common.renderTexture, common.renderTexture);
            break;
        case FixedMethod::kRenderObject:
            if (count == 1)
                accepted = CheckOneParameterMethod(manager, method, common.int32);
            else if (count > 1)
                LogScriptError(manager, std::string("Script error: ") + fixed.name + "() can not take parameters.");
            else
                accepted = true;
            break;
        default:
            // For a parameterless Start that returns void, rows 4 and 12 both accept it. If it
            // returns IEnumerator, row 4 accepts nothing and logs nothing, and row 12 takes it. A
            // coroutine Update reaches the last branch and is logged, because its row is kPlain.
            if (count != 0)
                LogScriptError(manager, std::string("Script error: ") + fixed.name + "() can not take parameters.");
            else if (!MethodReturnsIEnumerator(method, &manager) || fixed.form == FixedMethod::kPlainOrCoroutine)
                accepted = true;
            else if (fixed.form == FixedMethod::kPlain)
                LogScriptError(manager, std::string("Script error: ") + fixed.name + "() can not be a coroutine.");
            break;
        }
        if (accepted)
            m_MethodCache[static_cast<size_t>(index)] = method;
    }
}

void MonoScript::FillMessageEntries(const MonoManager& manager)
{
    for (const MessageIdentifier* message : MessageIdentifier::GetAll())
    {
        // Messages without an id have no slot in the cache, and a negative one would land among
        // the fixed entries. Messages not meant for scripts are skipped before their signature can
        // cause an error.
        if (message->messageID < 0 || (message->options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        MonoMethod* method = FindMethod(message->name);
        if (method != nullptr && CheckMessageMethod(manager, method, message->messageID))
            m_MethodCache[static_cast<size_t>(kFirstMessageMethod + message->messageID)] = method;
    }
}

// A null expected class leaves only a parameter of the root object type acceptable; the error then
// names "(missing class)".
bool MonoScript::CheckOneParameterMethod(const MonoManager& manager, MonoMethod* method, MonoClass* expected) const
{
    const char* name = mono_method_get_name(method);
    const std::vector<MonoType*> parameters = GetMethodParameterTypes(method);
    if (parameters.size() != 1)
    {
        LogScriptError(manager,
                       FormatString("Script error: %s.\nThe function must have exactly 1 parameter.\nThe function "
                                    "will be ignored.",
                                    name));
        return false;
    }
    if (ParameterAccepts(parameters[0], expected))
        return true;
    LogScriptError(manager,
                   FormatString("Script error: %s.\nThe function parameter has to be of type: %s\nThe function will "
                                "be ignored.",
                                name, ClassNameOrUnknown(expected)));
    return false;
}

bool MonoScript::CheckTwoParameterMethod(const MonoManager& manager, MonoMethod* method, MonoClass* first,
                                         MonoClass* second) const
{
    const char* name = mono_method_get_name(method);
    const std::vector<MonoType*> parameters = GetMethodParameterTypes(method);
    if (parameters.size() != 2)
    {
        LogScriptError(manager,
                       FormatString("Script error: %s.\nThe function must have exactly 2 parameters.\nThe function "
                                    "will be ignored.",
                                    name));
        return false;
    }
    // Both positions must fit in this order; swapped parameters are rejected.
    if (ParameterAccepts(parameters[0], first) && ParameterAccepts(parameters[1], second))
        return true;
    LogScriptError(manager,
                   FormatString("Script error: %s.\nThe function parameters have to of type: %s and %s\nThe function "
                                "will be ignored.",
                                name, ClassNameOrUnknown(first), ClassNameOrUnknown(second)));
    return false;
}

// Accepts a method without parameters for any message, and one with a single parameter only if the
// message carries a matching value. The accepting rules are tried one after another, and the error
// is logged only once none of them fits.
bool MonoScript::CheckMessageMethod(const MonoManager& manager, MonoMethod* method, int messageID) const
{
    const MessageIdentifier* message = nullptr;
    for (const MessageIdentifier* candidate : MessageIdentifier::GetAll())
    {
        if (candidate->messageID == messageID)
            message = candidate;
    }
    if (message == nullptr)
        return false;
    const std::string prefix = std::string("Script error: ") + message->name + "\n";
    const char* suffix = "The message will be ignored.";
    const std::vector<MonoType*> parameters = GetMethodParameterTypes(method);
    if (parameters.size() > 1)
    {
        LogScriptError(manager, prefix + "The message must have 0 or 1 parameters.\n" + suffix);
        return false;
    }
    // A script may leave out the argument even when the message has one.
    if (parameters.empty())
        return true;
    const char* parameterType = message->parameterType;
    if (parameterType == nullptr)
    {
        LogScriptError(manager, prefix + "The message may not have any parameters.\n" + suffix);
        return false;
    }

    MonoClass* parameterClass = mono_class_from_mono_type(parameters[0]);
    const int typeCode = mono_type_get_type(parameters[0]);
    const CommonScriptingClasses& common = manager.GetCommonClasses();
    const ClassID engineClass = EngineClassOfParameter(parameterType);
    const bool isCollision = std::strcmp(parameterType, MessageParameter::kCollisionPointer) == 0;
    // The message can name its managed parameter class directly. It is looked up in the engine
    // assembly, entry 0, and has to be exactly the parameter's class.
    if (message->scriptParameterType != nullptr && manager.GetAssemblyImage(0) != nullptr &&
        parameterClass ==
            mono_class_from_name(manager.GetAssemblyImage(0), "KorvaEngine", message->scriptParameterType))
        return true;
    if (!isCollision && engineClass != kNoClassID)
    {
        if (parameterClass == mono_get_object_class())
            return true;
        // For a "Collider*" message the parameter may be Collider or the managed class of any
        // engine class Collider derives from. A class more derived than Collider is refused, since
        // the value sent need not be one.
        const ClassID parameterClassID = QueryClassIDForManagedClass(parameterClass);
        if (parameterClassID != kNoClassID && GetClassRegistry().IsKnownAndDerivesFrom(engineClass, parameterClassID))
            return true;
    }
    // Collisions are compared with the cached managed class and kept out of the registry rule
    // above.
    if (isCollision && (parameterClass == common.collision || parameterClass == mono_get_object_class()))
        return true;
    // A message that sends a managed object puts no limit on the parameter's declared type.
    if (std::strcmp(parameterType, MessageParameter::kManagedObject) == 0)
        return true;
    // Plain values need the exact type code and are not converted: an int message does not accept
    // a float parameter, nor one declared as the root object class.
    if ((std::strcmp(parameterType, MessageParameter::kBool) == 0 && typeCode == kManagedTypeBoolean) ||
        (std::strcmp(parameterType, MessageParameter::kInt) == 0 && typeCode == kManagedTypeInt32) ||
        (std::strcmp(parameterType, MessageParameter::kFloat) == 0 && typeCode == kManagedTypeSingle))
        return true;

    // Picks the name a script author would write, so a "Collider*" message is reported as the
    // registry's class name without the star; the raw type string is the last resort.
    std::string expected;
    if (isCollision)
        expected = "Collision";
    else if (engineClass != kNoClassID)
        expected = GetClassRegistry().ClassIDToName(engineClass);
    else if (message->scriptParameterType != nullptr)
        expected = message->scriptParameterType;
    else
        expected = parameterType;
    LogScriptError(manager, prefix + "This message parameter has to be of type: " + expected + "\n" + suffix);
    return false;
}
