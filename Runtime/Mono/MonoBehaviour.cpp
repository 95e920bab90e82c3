/*
 * Binds one managed script object to an engine component and calls its methods as the component is
 * loaded, activated, updated, drawn, messaged and destroyed. The script id comes first: it leads
 * to a MonoScript that gives the class, the kind and the method cache, and RebuildScriptInstance
 * makes the instance from them. GetMethod reads that cache and gives null without an instance, so
 * managers are joined only for methods the script has. Two flags that outlive an instance keep
 * Awake and Start from running again. A script call may destroy the component, which is why a
 * DestructionWatch stands around many of them.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptRenderAttachment.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <cstring>
#include <string_view>

using namespace MonoAPI;

KORVA_IMPLEMENT_CLASS(MonoBehaviour, &MonoBehaviour::InitializeClass);

namespace
{
// Due at once and ahead of every call with a later time; Start's delay keeps
// it behind every pending Awake.
constexpr float kAwakeDelay = -1000.0f;
constexpr float kStartDelay = -10.0f;
// Awake and Start are scheduled with this same mask, so only their delays, -1000 against -10, put
// one before the other.
constexpr int kFixedUpdateOrEarlyPass = kDelayedCallFixedPass | kDelayedCallUpdatePass | kDelayedCallEarlyPass;
// A class of the script may be abstract only in data older than this.
constexpr uint32_t kAbstractClassFlag = 0x80;
// Script drawing without a queue of its own comes right after the opaque
// geometry.
constexpr int kDefaultScriptRenderQueue = 2501;

// Until a version is set, the highest value counts as new data, so abstract script classes get no
// instance.
int32_t s_ScriptContentVersion = INT32_MAX;
CollisionToScriptConverter s_CollisionConverter = nullptr;
// While this is null, GetRenderAttachment gives null and the callers skip their drawing
// registrations.
ScriptRenderAttachmentFactory s_RenderAttachmentFactory = nullptr;

// A message's value is a pointer when its type names an engine class
// ("Collider*", "Collision*") or a managed object; every other value (an
// int, a bool, a float's bits, a player or an error code that scripts
// declare as a struct or an enum) lives in the message itself.
bool HoldsObject(const MessageData& data)
{
    if (data.type == nullptr)
        return false;
    const std::string_view type(data.type);
    // "Collider*" ends in a star and holds an object, "float" does not. The empty test comes first
    // because back() is undefined on an empty view.
    return type == MessageParameter::kManagedObject || (!type.empty() && type.back() == '*');
}

// Scripts of other kinds keep their class and kind in the component but get no instance.
bool IsInstanceKind(ScriptKind kind)
{
    return kind == kScriptBehaviour || kind == kScriptScriptableObject || kind == kScriptEditor;
}

template <class Manager> void AddTo(Manager* manager, Behaviour* behaviour)
{
    if (manager != nullptr)
        manager->AddBehaviour(behaviour);
}

template <class Manager> void RemoveFrom(Manager* manager, Behaviour* behaviour)
{
    if (manager != nullptr)
        manager->RemoveBehaviour(behaviour);
}

// The managed GUI keeps the layout records of a component's GUI passes under
// its instance id, and nothing else tells it that the component is gone.
void ForgetGUILayoutRecords(InstanceID behaviour)
{
    // Both the manager and the managed method may be absent, and then there are no records to drop
    // from here.
    const MonoManager* manager = GetMonoManager();
    MonoMethod* forget = manager != nullptr ? manager->GetCommonClasses().forgetScriptLayout : nullptr;
    if (forget == nullptr)
        return;
    // The invoke takes a value argument by its address; the parameter is a local copy, so the
    // address holds for the whole call.
    void* arguments[] = {&behaviour};
    InvokeStaticMethod(forget, arguments);
}
} // namespace

void SetScriptContentVersion(int32_t versionNumber)
{
    // Read only when an instance is built, so instances that exist already are not looked at
    // again.
    s_ScriptContentVersion = versionNumber;
}

int32_t GetScriptContentVersion()
{
    return s_ScriptContentVersion;
}

void SetCollisionToScriptConverter(CollisionToScriptConverter converter)
{
    s_CollisionConverter = converter;
}

MonoObject* ConvertCollisionForScripts(Collision* collision)
{
    return s_CollisionConverter != nullptr ? s_CollisionConverter(collision) : nullptr;
}

void SetScriptRenderAttachmentFactory(ScriptRenderAttachmentFactory factory)
{
    s_RenderAttachmentFactory = factory;
}

ScriptRenderAttachmentFactory GetScriptRenderAttachmentFactory()
{
    return s_RenderAttachmentFactory;
}

void MonoBehaviour::InitializeClass()
{
    // One pair of functions serves all message ids of the class. The second asks the method cache
    // of the single receiver, so two components of this class can differ in what they accept.
    GetMessageHandler().RegisterCatchAllHandler(kClassID, &MonoBehaviour::HandleEngineMessage,
                                                &MonoBehaviour::CanHandleEngineMessage);
}

MonoBehaviour::~MonoBehaviour()
{
    // Script components get OnDisable from RemoveFromManager instead. InvokeMethod is used because
    // CallMethod would refuse an object without an active game object.
    if ((m_Kind == kScriptScriptableObject || m_Kind == kScriptEditor) && m_Instance != nullptr && m_AwakeCalled)
    {
        m_AwakeCalled = false;
        InvokeMethod(GetMethod(kOnDisableMethod));
        InvokeMethod(GetMethod(kOnDestroyMethod));
    }
    // Comes after the two calls above, since GetMethod finds nothing once the instance is
    // released.
    ReleaseInstance();
    StopAllCoroutines();
    m_RenderAttachment.reset();
}

template <class TransferFunction> void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Kept before the transfer overwrites m_Script, as ApplyScriptChange needs both ids to see a
    // change.
    const InstanceID previousScript = m_Script.GetInstanceID();
    transfer.Transfer(m_Script, "m_Script", kFieldFlagKeepReferenceOnClone | kFieldFlagLinkDetail);
    transfer.Transfer(m_Name, "m_Name", kFieldFlagHidden);
    // Writing cannot change the id, so this step exists only for reads and remaps. It must precede
    // the script fields, which need the new instance and its class.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemappingPointers())
        ApplyScriptChange(previousScript);
    // The fields after these belong to the script: without an instance
    // there are none, and a reader by name skips what is stored.
    if (m_Instance != nullptr)
        TransferScriptFields(m_Instance, m_Class, transfer);
}
KORVA_IMPLEMENT_TRANSFER(MonoBehaviour);

void MonoBehaviour::ApplyScriptChange(InstanceID previousScript)
{
    const InstanceID newScript = m_Script.GetInstanceID();
    if (newScript == previousScript)
        return;
    // The instance is built now, so the stored fields that follow have an
    // object to go into.
    m_Script.SetInstanceID(previousScript);
    // SetScript does nothing when the id is already the current one, hence the step back. With 5
    // replaced by 9, m_Script holds 9 after the read, returns to 5, and SetScript then sees a real
    // change to 9.
    SetScript(newScript);
}

void MonoBehaviour::AfterLoad(AfterLoadMode mode)
{
    // Transfer builds an instance only when the script id changes, so an object with an id and no
    // instance gets another chance here.
    if (m_Instance == nullptr && m_Script.GetInstanceID() != 0)
        RebuildScriptInstance();
    // Every script call below may destroy this behaviour or its game object.
    const DestructionWatch watch(*this);
    Super::AfterLoad(mode);
    if (watch.IsDestroyed())
        return;
    // GetFeatureMask gives 0 without an instance, so the refresh waits until the instance had its
    // chance to be built.
    if (GameObject* gameObject = GetGameObjectOrNull())
        gameObject->RefreshFeatureMask();

    // The flag is tested after the base call because joining the managers may already have run
    // Awake through AddToManager.
    if (!m_AwakeCalled)
    {
        if (m_Instance != nullptr && IsGameObjectActive())
        {
            // A clone is awake before AfterLoad returns. Otherwise the call is only queued, and
            // CallAwake tests the flag again when it comes, so an Awake that ran in the meantime
            // is not repeated.
            if ((mode & kAfterLoadClone) != 0)
            {
                CallAwake();
                if (watch.IsDestroyed())
                    return;
            }
            else if (DelayedCallManager* calls = GetDelayedCallManager())
                calls->ScheduleCall(&MonoBehaviour::DelayedAwakeCallback, GetInstanceID(), kAwakeDelay, nullptr, 0.0f,
                                    nullptr, kFixedUpdateOrEarlyPass);
        }
        else if (m_Instance != nullptr && (m_Kind == kScriptScriptableObject || m_Kind == kScriptEditor))
        {
            // Set before the calls; the destructor later uses it to decide whether OnDisable and
            // OnDestroy are due. In this branch OnEnable runs ahead of Awake, while AddToManager
            // runs Awake first.
            m_AwakeCalled = true;
            InvokeMethod(GetMethod(kOnEnableMethod));
            if (watch.IsDestroyed())
                return;
            InvokeMethod(GetMethod(kAwakeMethod));
            if (watch.IsDestroyed())
                return;
        }
    }

    // Data read from a file is not validated. A script component needs a game object, though not
    // an active one, and the other kinds need none. Where Awake was only queued above, OnValidate
    // runs before it.
    if ((mode & kAfterLoadFromFile) == 0 && m_Instance != nullptr && GetMethod(kOnValidateMethod) != nullptr &&
        (m_Kind != kScriptBehaviour || GetGameObjectOrNull() != nullptr))
        InvokeMethod(GetMethod(kOnValidateMethod));
}

const std::string& MonoBehaviour::GetName() const
{
    // m_Name counts only for an object without a game object, such as a scriptable object.
    if (GetGameObjectOrNull() != nullptr)
        return Super::GetName();
    return m_Name;
}

void MonoBehaviour::SetName(std::string_view name)
{
    // On a game object the base class takes the name and m_Name stays as it was.
    if (GetGameObjectOrNull() != nullptr)
    {
        Super::SetName(name);
        return;
    }
    m_Name = name;
    SetDirty();
}

int MonoBehaviour::GetFeatureMask() const
{
    if (m_Instance == nullptr)
        return 0;
    int mask = 0;
    // Enter and exit share one bit, stay has its own. A script with OnCollisionExit and
    // OnCollisionStay gives 2 | 1 = 3, and OnWillRenderObject on top makes it 0x13.
    if (HasMessageMethod(EngineMessages::kOnCollisionEnter.messageID) ||
        HasMessageMethod(EngineMessages::kOnCollisionExit.messageID))
        mask |= 2;
    if (HasMessageMethod(EngineMessages::kOnCollisionStay.messageID))
        mask |= 1;
    if (HasMessageMethod(EngineMessages::kOnWillRenderObject.messageID))
        mask |= 0x10;
    return mask;
}

bool MonoBehaviour::HasEnabledWork() const
{
    // Without an instance the methods are unknown, so the answer stays on the side of having work.
    if (m_Instance == nullptr)
        return true;
    // Awake, OnEnable and the engine messages do not count: a script that has only those gives
    // false.
    constexpr int kCallbacks[] = {
        kUpdateMethod,          kFixedUpdateMethod,   kLateUpdateMethod, kOnRenderObjectMethod,
        kOnPreCullObjectMethod, kPreRenderMethod,     kPostRenderMethod, kOnRenderImageMethod,
        kCoroutineStartMethod,  kCoroutineMainMethod, kOnGUIMethod};
    for (int index : kCallbacks)
    {
        if (GetMethod(index) != nullptr)
            return true;
    }
    return false;
}

void MonoBehaviour::SetScript(InstanceID scriptID, MonoObject* instance)
{
    // An instance passed in with the current id is ignored as well.
    if (scriptID == m_Script.GetInstanceID())
        return;
    m_Script.SetInstanceID(scriptID);
    RebuildInstanceInManagers(instance);
}

void MonoBehaviour::RebuildInstanceInManagers(MonoObject* instance)
{
    // Read before leaving, because leaving ends the membership. The order matters: OnDisable has
    // to reach the old instance, and AddToManager chooses the managers from the new instance's
    // methods.
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    RebuildScriptInstance(instance);
    if (wasAdded)
        AddToManager();
}

void MonoBehaviour::RebuildScriptInstance(MonoObject* instance)
{
    // Clears the class, the method cache and the kind too, so the early returns below leave no
    // trace of the former script.
    ReleaseInstance();
    StopAllCoroutines();

    MonoScript* script = m_Script.Dereference();
    if (script == nullptr)
    {
        m_Kind = kScriptNotCompiled;
        return;
    }
    // The script may come later than its components in the same load.
    MonoManager* manager = GetMonoManager();
    // Compiling state is settled on demand, so the class and kind read next are up to date.
    if (script->GetScriptKind() == kScriptNotCompiled)
        script->Rebuild(script->FindStoredClass(manager), manager);
    m_Class = script->GetClass();
    m_Kind = script->GetScriptKind();
    // The class and kind are already stored here, so they can be asked for even when no instance
    // follows.
    if (!IsInstanceKind(m_Kind) || m_Class == nullptr || manager == nullptr)
        return;
    // Both conditions must hold: an abstract class in data older than the refusal version goes on
    // to get its instance.
    if ((mono_class_get_flags(m_Class) & kAbstractClassFlag) != 0 &&
        s_ScriptContentVersion >= kAbstractScriptRefusalVersion)
        return;

    if (instance != nullptr)
    {
        // An object handed in is only linked to the component; no constructor is run on it here.
        m_Instance = ConnectManagedWrapper(instance, *this);
    }
    else
    {
        // This allocates the object without running a constructor, which is why
        // RunDefaultConstructor follows.
        MonoObject* created = mono_object_new(mono_domain_get(), m_Class);
        if (created == nullptr)
            return;
        // The link is made before the constructor runs, so script code in the constructor already
        // belongs to this component.
        m_Instance = ConnectManagedWrapper(created, *this);
        manager->BeginScriptConstruction();
        MonoObject* exception = nullptr;
        RunDefaultConstructor(created, &exception);
        // The exception comes back through the pointer instead of unwinding, so the construction
        // scope is closed after a failed constructor too.
        manager->EndScriptConstruction();
        // A constructor that threw is logged, but its instance stays and is used.
        if (exception != nullptr)
            LogManagedException(exception, this);
    }
    // Set last. GetMethod needs this pointer as well as the instance, so no cached method can be
    // called while the constructor runs.
    m_Methods = script;
}

void MonoBehaviour::ReleaseInstance()
{
    // Only an instance still held through the object's handle is touched:
    // one whose wrapper the collector took may be gone. The link goes before
    // the handle, since once the handle is free the collector may take it.
    if (m_Instance != nullptr && reinterpret_cast<MonoObject*>(GetScriptObject()) == m_Instance)
    {
        DisconnectManagedWrapper(m_Instance);
        SetScriptObject(nullptr);
    }
    // Independent of the instance. Zeroing the handle lets a second release, such as the one in
    // the destructor, pass without freeing it twice.
    if (m_GUIIDList != nullptr && m_GUIIDList->handle != 0)
    {
        ForgetGUILayoutRecords(GetInstanceID());
        mono_gchandle_free(m_GUIIDList->handle);
        m_GUIIDList->handle = 0;
    }
    m_Instance = nullptr;
    m_Class = nullptr;
    m_Methods = nullptr;
    m_Kind = kScriptNotCompiled;
}

void MonoBehaviour::AdoptCachedWrapper()
{
    auto* cached = reinterpret_cast<MonoObject*>(GetScriptObject());
    // With no instance there is nothing to replace, and with no cached wrapper the present
    // reference is kept.
    if (m_Instance != nullptr && cached != nullptr && cached != m_Instance)
        m_Instance = cached;
}

// Unlike a plain ReleaseInstance, this leaves the class, the kind and the GUI id list alone when
// there is no instance.
void MonoBehaviour::ReleaseInstanceIfAny()
{
    if (m_Instance != nullptr)
        ReleaseInstance();
}

MonoMethod* MonoBehaviour::GetMethod(int index) const
{
    // The instance exists a little earlier than the method cache while it is being built, so both
    // are tested.
    return m_Instance != nullptr && m_Methods != nullptr ? m_Methods->GetMethod(index) : nullptr;
}

MonoMethod* MonoBehaviour::FindMethod(std::string_view name) const
{
    return m_Instance != nullptr && m_Methods != nullptr ? m_Methods->FindMethod(name) : nullptr;
}

bool MonoBehaviour::IsGameObjectActive() const
{
    const GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr && gameObject->IsActive();
}

void MonoBehaviour::Activate(ActivationMode mode)
{
    // Joining runs Awake and OnEnable, which may destroy this.
    const DestructionWatch watch(*this);
    Super::Activate(mode);
    if (watch.IsDestroyed())
        return;
    // AddToManager runs Awake only for a script that has OnEnable. This catches the scripts
    // without one; after a load, AfterLoad sees to Awake instead.
    if (mode == kActivateNormal && !m_AwakeCalled && m_Instance != nullptr && IsGameObjectActive())
    {
        // Set before the call, so an activation caused by Awake itself does not start it again.
        m_AwakeCalled = true;
        CallMethod(GetMethod(kAwakeMethod));
    }
}

void MonoBehaviour::Deactivate(ActivationMode mode)
{
    // Coroutines end before the base class deactivates the component, except in the load mode,
    // which keeps them.
    if (mode != kActivateFromLoad)
        StopAllCoroutines();
    Super::Deactivate(mode);
}

void MonoBehaviour::AddToManager()
{
    if (m_Instance == nullptr)
        return;
    // The queued call is a fallback for scripts without per-frame methods. If an update comes
    // first, CallAfterStart runs Start there, and the queued call then finds m_StartCalled set.
    if (GetMethod(kCoroutineStartMethod) != nullptr || GetMethod(kCoroutineMainMethod) != nullptr)
    {
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->ScheduleCall(&MonoBehaviour::DelayedStartCallback, GetInstanceID(), kStartDelay, nullptr, 0.0f,
                                nullptr, kFixedUpdateOrEarlyPass);
    }
    if (GetMethod(kUpdateMethod) != nullptr)
        AddTo(GetBehaviourManager(), this);
    if (GetMethod(kFixedUpdateMethod) != nullptr)
        AddTo(GetFixedBehaviourManager(), this);
    if (GetMethod(kLateUpdateMethod) != nullptr)
        AddTo(GetLateBehaviourManager(), this);

    // OnPreCullObject alone is enough to need the callbacks; GetRenderQueues then gives the
    // default queue.
    if (GetMethod(kOnRenderObjectMethod) != nullptr || GetMethod(kOnPreCullObjectMethod) != nullptr)
    {
        if (ScriptRenderAttachment* attachment = GetRenderAttachment())
        {
            for (int queue : GetRenderQueues())
                attachment->AddQueueCallback(queue);
        }
    }

    if (MonoMethod* onEnable = GetMethod(kOnEnableMethod))
    {
        const DestructionWatch watch(*this);
        // Awake has to come before OnEnable. When it ran earlier, this call returns at once and
        // only OnEnable follows.
        CallAwake();
        // Awake may have destroyed or disabled the behaviour.
        if (watch.IsDestroyed() || !GetEnabled())
            return;
        CallMethod(onEnable);
        // OnEnable may have destroyed the behaviour or released the
        // instance.
        if (watch.IsDestroyed() || m_Instance == nullptr)
            return;
    }

    // Image filter and GUI are joined after the script calls, so a behaviour that Awake destroyed
    // or disabled is not registered for them.
    if (GetMethod(kOnRenderImageMethod) != nullptr)
    {
        if (ScriptRenderAttachment* attachment = GetRenderAttachment())
            attachment->AddImageFilter();
    }
    if (GetMethod(kOnGUIMethod) != nullptr)
        GetGUIEventDispatcher().AddScript(GetInstanceID());
}

ScriptRenderAttachment* MonoBehaviour::GetRenderAttachment()
{
    // Without a factory nothing is stored, so a later call tries again once one is installed.
    if (m_RenderAttachment == nullptr && s_RenderAttachmentFactory != nullptr)
        m_RenderAttachment = s_RenderAttachmentFactory(*this);
    return m_RenderAttachment.get();
}

std::vector<int> MonoBehaviour::GetRenderQueues() const
{
    MonoMethod* method = GetMethod(kOnRenderObjectMethod);
    MonoClass* attributeClass = GetMonoManager()->GetCommonClasses().renderBeforeQueues;
    if (method == nullptr || attributeClass == nullptr)
        return {kDefaultScriptRenderQueue};
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method);
    if (attributes == nullptr)
        return {kDefaultScriptRenderQueue};
    std::vector<int> queues;
    // Tells an attribute with an empty list from no attribute at all. A list of 1000 and 3000
    // gives those two queues, an empty list gives none, so no callback is added, and no attribute
    // gives 2501.
    bool hasAttribute = false;
    if (mono_custom_attrs_has_attr(attributes, attributeClass) != 0)
    {
        if (MonoObject* attribute = mono_custom_attrs_get_attr(attributes, attributeClass))
        {
            hasAttribute = true;
            MonoArray* array = nullptr;
            if (MonoClassField* field = mono_class_get_field_from_name(attributeClass, "m_Queues"))
                mono_field_get_value(attribute, field, &array);
            // The numbers are copied out of the managed array, so the result does not depend on
            // the attribute object.
            if (const size_t count = GetManagedArrayLength(array); count > 0)
                queues.assign(GetManagedArrayData<int32_t>(array), GetManagedArrayData<int32_t>(array) + count);
        }
    }
    // Freed on the path without the attribute as well, before the default is decided.
    mono_custom_attrs_free(attributes);
    if (!hasAttribute)
        queues.push_back(kDefaultScriptRenderQueue);
    return queues;
}

void MonoBehaviour::RemoveFromManager()
{
    // The managers are asked whatever the script implements, because the method cache may have
    // been released since joining.
    RemoveFrom(GetBehaviourManager(), this);
    RemoveFrom(GetFixedBehaviourManager(), this);
    RemoveFrom(GetLateBehaviourManager(), this);
    if (m_RenderAttachment != nullptr)
    {
        m_RenderAttachment->RemoveQueueCallbacks();
        // Also without an instance: a release may have come between.
        m_RenderAttachment->RemoveImageFilter();
    }
    GetGUIEventDispatcher().RemoveScript(GetInstanceID());
    if (m_Instance == nullptr)
        return;
    // OnDisable is sent only to a script that had its Awake. InvokeMethod skips the activity test,
    // since the game object may be inactive by now.
    if (m_AwakeCalled)
    {
        const DestructionWatch watch(*this);
        InvokeMethod(GetMethod(kOnDisableMethod));
        // OnDisable may have destroyed the behaviour; its destruction
        // cancelled its calls.
        if (watch.IsDestroyed())
            return;
    }
    // A Start still waiting must not run after leaving. m_StartCalled is not touched, so a rejoin
    // queues Start again and it runs if it had not yet.
    if (GetMethod(kCoroutineStartMethod) != nullptr || GetMethod(kCoroutineMainMethod) != nullptr)
    {
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->CancelCalls(GetInstanceID(), &MonoBehaviour::DelayedStartCallback);
    }
}

void MonoBehaviour::CallAwake()
{
    // On an inactive game object the flag stays clear, so Awake remains due for a later
    // activation.
    if (m_AwakeCalled || m_Instance == nullptr || !IsGameObjectActive())
        return;
    m_AwakeCalled = true;
    CallMethod(GetMethod(kAwakeMethod));
}

void MonoBehaviour::CallStartIfNeeded()
{
    if (m_StartCalled)
        return;
    // Set before the script runs, so an update that happens inside Main or Start does not enter
    // here again.
    m_StartCalled = true;
    if (MonoMethod* main = GetMethod(kCoroutineMainMethod))
    {
        const DestructionWatch watch(*this);
        // Goes through CallMethodWithArgument and not CallMethod, because an enumerator returned
        // by Main or Start has to become a coroutine.
        CallMethodWithArgument(main, nullptr);
        if (watch.IsDestroyed())
            return;
    }
    // Looked up only now: if Main released the instance, GetMethod gives null and Start is
    // skipped.
    if (MonoMethod* start = GetMethod(kCoroutineStartMethod))
        CallMethodWithArgument(start, nullptr);
}

bool MonoBehaviour::StartIfNeededAndStays()
{
    // The common case after the first frame, answered without a watch. True says only that the
    // object still exists; its instance may be gone, so callers test that again.
    if (m_StartCalled)
        return true;
    const DestructionWatch watch(*this);
    CallStartIfNeeded();
    return !watch.IsDestroyed();
}

void MonoBehaviour::DelayedAwakeCallback(Object* object, void* /*userData*/)
{
    static_cast<MonoBehaviour*>(object)->CallAwake();
}

void CallAwakeOfLoadedBehaviours(const std::vector<InstanceID>& objects)
{
    // Each Awake may destroy other objects of the list.
    for (InstanceID id : objects)
    {
        // The call AfterLoad queued still comes later and finds the flag set.
        if (auto* behaviour = ObjectCast<MonoBehaviour>(FindObjectByInstanceID(id)))
            behaviour->CallAwake();
    }
}

void MonoBehaviour::DelayedStartCallback(Object* object, void* /*userData*/)
{
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    // CallStartIfNeeded sets its flag even when there is no method to call, so without an instance
    // it would use up the Start of one built later.
    if (behaviour->m_Instance != nullptr)
        behaviour->CallStartIfNeeded();
}

void MonoBehaviour::CallAfterStart(int methodIndex)
{
    if (m_Instance == nullptr || !StartIfNeededAndStays())
        return;
    // Start may have released the instance or deactivated the game object.
    if (m_Instance == nullptr || m_Methods == nullptr || !IsGameObjectActive())
        return;
    // The thunk enters the compiled method directly, without the general invoke. When there is
    // none, CallMethod does the same work by invoking.
    if (MonoScript::ParameterlessThunk thunk = m_Methods->GetThunk(methodIndex))
    {
        const DestructionWatch watch(*this);
        MonoObject* exception = nullptr;
        thunk(m_Instance, &exception);
        // As for an invoked call: a script that destroyed its component
        // before it threw leaves no context to name.
        if (exception != nullptr)
            LogManagedException(exception, watch.IsDestroyed() ? nullptr : this);
        return;
    }
    CallMethod(GetMethod(methodIndex));
}

void MonoBehaviour::Update()
{
    CallAfterStart(kUpdateMethod);
}

void MonoBehaviour::FixedUpdate()
{
    CallAfterStart(kFixedUpdateMethod);
}

void MonoBehaviour::LateUpdate()
{
    CallAfterStart(kLateUpdateMethod);
}

void MonoBehaviour::CallAsMember(int methodIndex)
{
    // The short path needs a finished Start, an instance and a thunk. The first call therefore
    // takes CallAfterStart, which runs Start, and later ones skip its checks.
    MonoScript::ParameterlessThunk thunk =
        m_StartCalled && m_Instance != nullptr && m_Methods != nullptr ? m_Methods->GetThunk(methodIndex) : nullptr;
    if (thunk == nullptr)
    {
        CallAfterStart(methodIndex);
        return;
    }
    // Membership already says the game object is active: a behaviour
    // leaves its managers, which forget it, the moment that changes. The
    // id is read now because the call may destroy this.
    const InstanceID id = GetInstanceID();
    MonoObject* exception = nullptr;
    thunk(m_Instance, &exception);
    // As in CallAfterStart: no context once the script destroyed its
    // component. Registered as the walk found it, it is gone exactly when
    // its id no longer names it.
    if (exception != nullptr)
        LogManagedException(exception, FindObjectByInstanceID(id) == this ? this : nullptr);
}

BehaviourCall MonoBehaviour::GetCall(BehaviourOperation operation) const
{
    // Not DirectBehaviourCalls: those run the whole checks of Update.
    switch (operation)
    {
    case BehaviourOperation::kFixedUpdate:
        // The lambdas capture nothing and so convert to plain function pointers. The cast holds
        // because the pointer is handed out by an object of this very class.
        return [](Behaviour& behaviour) { static_cast<MonoBehaviour&>(behaviour).CallAsMember(kFixedUpdateMethod); };
    case BehaviourOperation::kLateUpdate:
        return [](Behaviour& behaviour) { static_cast<MonoBehaviour&>(behaviour).CallAsMember(kLateUpdateMethod); };
    case BehaviourOperation::kUpdate:
        break;
    }
    return [](Behaviour& behaviour) { static_cast<MonoBehaviour&>(behaviour).CallAsMember(kUpdateMethod); };
}

void MonoBehaviour::CallOnRenderObject(int queue)
{
    if (m_Instance == nullptr || !StartIfNeededAndStays())
        return;
    // Looked up after Start, which may have released the instance; GetMethod then gives null and
    // the call is dropped.
    MonoMethod* method = GetMethod(kOnRenderObjectMethod);
    if (method == nullptr || !IsGameObjectActive())
        return;
    // The method cache takes it with no parameter or one int.
    int32_t argument = queue;
    void* arguments[] = {&argument};
    // With one parameter the queue number is passed by address; with none the argument list is
    // null.
    const bool takesQueue = mono_signature_get_param_count(mono_method_signature(method)) == 1;
    InvokeLogged(method, takesQueue ? arguments : nullptr);
}

void MonoBehaviour::CallOnRenderImage(Object* source, Object* destination)
{
    if (m_Instance == nullptr || !StartIfNeededAndStays())
        return;
    MonoMethod* method = GetMethod(kOnRenderImageMethod);
    if (method == nullptr)
        return;
    // Reference arguments are passed as the object pointers themselves, unlike the int above,
    // which goes by its address.
    void* arguments[] = {GetOrCreateManagedWrapper(source), GetOrCreateManagedWrapper(destination)};
    InvokeLogged(method, arguments);
}

bool MonoBehaviour::CallOnSerializeNetworkView(MonoObject* stream, void* messageInfo)
{
    // Also null without an instance. Start is not run from here, unlike in the render calls.
    MonoMethod* method = GetMethod(kOnSerializeNetworkViewMethod);
    if (method == nullptr || !IsGameObjectActive())
        return false;
    // The method cache takes it with the stream alone or with the info too.
    void* arguments[] = {stream, messageInfo};
    // Both entries are passed in either case; the invoke reads only as many as the signature has.
    InvokeLogged(method, arguments);
    return true;
}

int MonoBehaviour::GetFilterOrder() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->GetComponentIndex(this) : -1;
}

void MonoBehaviour::CallOnPreCullObject()
{
    CallAfterStart(kOnPreCullObjectMethod);
}

void MonoBehaviour::CallPreRender()
{
    CallAfterStart(kPreRenderMethod);
}

void MonoBehaviour::CallPostRender()
{
    CallAfterStart(kPostRenderMethod);
}

MonoObject* MonoBehaviour::InvokeLogged(MonoMethod* method, void** arguments)
{
    const DestructionWatch watch(*this);
    MonoObject* exception = nullptr;
    // Callers must have checked the method and the instance. A null result may mean a void method,
    // a returned null or an exception, so it cannot serve as a sign of success.
    MonoObject* result = mono_runtime_invoke(method, m_Instance, arguments, &exception);
    if (exception != nullptr)
    {
        // A script that destroyed its component before it threw leaves no
        // context to name.
        LogManagedException(exception, watch.IsDestroyed() ? nullptr : this);
        return nullptr;
    }
    return result;
}

void MonoBehaviour::CallMethod(MonoMethod* method)
{
    // The result is dropped, so an enumerator returned by Awake or OnEnable starts no coroutine.
    if (method != nullptr && m_Instance != nullptr && IsGameObjectActive())
        InvokeLogged(method, nullptr);
}

void MonoBehaviour::InvokeMethod(MonoMethod* method)
{
    if (method != nullptr && m_Instance != nullptr)
        InvokeLogged(method, nullptr);
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    if (m_Instance == nullptr || m_Class == nullptr)
        return false;
    // Searches the class and not the method cache, so it finds methods the engine has no index
    // for. The game object may be inactive.
    MonoMethod* method = FindParameterlessInstanceMethod(m_Class, name);
    if (method == nullptr)
        return false;
    InvokeLogged(method, nullptr);
    // Means that the method was found and called, even if it threw.
    return true;
}

Coroutine* MonoBehaviour::CallMethodWithArgument(MonoMethod* method, MonoObject* argument)
{
    if (method == nullptr || m_Instance == nullptr)
        return nullptr;
    const DestructionWatch watch(*this);
    bool threw = false;
    MonoObject* result = InvokeManagedMethodChecked(m_Class, m_Instance, method, argument, this, &threw);
    // The watch is read before StartCoroutineFromResult, which works on this object and must not
    // run once it is destroyed.
    if (threw || result == nullptr || watch.IsDestroyed())
        return nullptr;
    return StartCoroutineFromResult(method, result);
}

bool MonoBehaviour::CanHandleEngineMessage(Object* receiver, int messageID, MessageData& /*data*/)
{
    return static_cast<MonoBehaviour*>(receiver)->HasMessageMethod(messageID);
}

void MonoBehaviour::HandleEngineMessage(Object* receiver, int messageID, MessageData& data)
{
    static_cast<MonoBehaviour*>(receiver)->DeliverEngineMessage(messageID, data);
}

void MonoBehaviour::DeliverEngineMessage(int messageID, const MessageData& data)
{
    // Message methods lie in the cache in id order after kFirstMessageMethod: id 3 is entry
    // kFirstMessageMethod + 3.
    MonoMethod* method = GetMethod(kFirstMessageMethod + messageID);
    if (method == nullptr)
        return;
    MonoMethodSignature* signature = mono_method_signature(method);
    const DestructionWatch watch(*this);
    MonoObject* result = nullptr;
    // A script may leave the parameter out; the message's value is then dropped.
    if (mono_signature_get_param_count(signature) == 0)
    {
        result = InvokeLogged(method, nullptr);
    }
    else
    {
        void* iterator = nullptr;
        // The iterator starts at null and is advanced once, so only the first parameter decides
        // the conversion.
        MonoType* parameterType = mono_signature_get_params(signature, &iterator);
        const int typeCode = mono_type_get_type(parameterType);
        // The value lives inline in the message, so a primitive, an enum or a
        // small struct parameter reads it from there unchanged.
        intptr_t inlineValue = data.value;
        void* argument = nullptr;
        // A primitive parameter reads the inline value whatever the message's type says. For other
        // parameters the type decides: a player value declared as a struct is read inline too,
        // while "Collider*" goes on to the branches below.
        if ((typeCode >= kManagedTypeBoolean && typeCode <= kManagedTypeDouble) || !HoldsObject(data))
        {
            argument = &inlineValue;
        }
        else if (std::strcmp(data.type, MessageParameter::kCollisionPointer) == 0)
        {
            // Null when no converter is installed; the script method is still called.
            argument = ConvertCollisionForScripts(data.GetPointer<Collision>());
        }
        else if (std::strcmp(data.type, MessageParameter::kManagedObject) == 0)
        {
            auto* value = data.GetPointer<MonoObject>();
            MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
            // The invoke does not check argument types, so a mismatch has to be stopped here. Null
            // passes, and so do the exact class and its subclasses. The final 0 leaves interfaces
            // out, so a value that merely implements the parameter's interface is refused.
            if (value != nullptr && mono_object_get_class(value) != parameterClass &&
                !mono_class_is_subclass_of(mono_object_get_class(value), parameterClass, 0))
            {
                ErrorStringObject(FormatString("%s couldn't be called because the expected parameter %s doesn't "
                                               "match %s.",
                                               mono_method_get_name(method),
                                               mono_class_get_name(mono_object_get_class(value)),
                                               mono_class_get_name(parameterClass)),
                                  this);
                return;
            }
            argument = value;
        }
        else
        {
            // The remaining pointer types are taken as engine objects, which scripts see through
            // their wrappers.
            argument = GetOrCreateManagedWrapper(data.GetPointer<Object>());
        }
        // The one slot holds either the address of the inline value or a managed object itself, as
        // the invoke expects for value and reference parameters.
        void* arguments[] = {argument};
        result = InvokeLogged(method, arguments);
    }
    // A script that destroyed its component has no coroutine to start.
    if (result != nullptr && !watch.IsDestroyed())
        StartCoroutineFromResult(method, result);
}
