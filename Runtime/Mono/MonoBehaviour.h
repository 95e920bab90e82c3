#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Gui/GUIHintList.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Collision;
struct CommonScriptingClasses;
struct Coroutine;
struct GUIEvent;
struct MonoClass;
struct MonoMethod;
struct MonoObject;
class ScriptRenderAttachment;

// The GUI's list of control ids of one script component, which its managed
// IDList reaches by address: an index and the ids. The component owns it.
struct GUIIDList : GUIHintList
{
    // Of the managed IDList, 0 for none.
    uint32_t handle = 0;
};

// The component that attaches one instance of a script class to a game
// object. It owns the managed instance (which is also its wrapper, so
// scripts see the component as the instance), joins the update managers only
// for the methods the script implements, and drives the script's life cycle:
// "Awake" once on an active game object, "OnEnable"/"OnDisable" with
// membership, "Start" (after "Main") once before the first per-frame call,
// then the per-frame calls and the engine messages the script takes. A
// scriptable object uses the same class without a game object. A script
// exception is logged with this component as context and never reaches the
// caller. Main thread only.
class MonoBehaviour final : public Behaviour
{
    KORVA_SERIALIZED_CLASS(MonoBehaviour, Behaviour)
public:
    // Scriptable objects get "OnDisable" and "OnDestroy" here.
    ~MonoBehaviour() override;

    // Builds the instance when it is missing, joins the managers, schedules
    // "Awake" (or runs it at once for a clone) and "OnValidate".
    void AfterLoad(AfterLoadMode mode) override;
    bool AfterLoadCallsScripts() const override { return true; }
    const std::string& GetName() const override;
    void SetName(std::string_view name) override;
    bool HasPerInstanceLayout() const override { return true; }
    int GetFeatureMask() const override;
    void Activate(ActivationMode mode) override;
    void Deactivate(ActivationMode mode) override;
    // Each runs "Start" first when it has not run yet.
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    BehaviourCall GetCall(BehaviourOperation operation) const override;
    // True when the script implements any per-frame, render or GUI method
    // (or has no instance yet).
    bool HasEnabledWork() const override;

    // Nothing when the id is the current one; otherwise leaves the managers,
    // builds the instance for the new script (taking `instance` as it when
    // given) and joins them again.
    void SetScript(InstanceID scriptID, MonoObject* instance = nullptr);
    // After a read or a remap changed the script id from previousScript:
    // SetScript with the new id, so the instance exists before its fields
    // are transferred.
    void ApplyScriptChange(InstanceID previousScript);
    InstanceID GetScriptID() const { return m_Script.GetInstanceID(); }
    // May load the script.
    MonoScript* GetScript() const { return m_Script.Dereference(); }
    // Releases the instance and builds a new one (the given object, else a
    // new object of the script class whose own default constructor runs).
    void RebuildScriptInstance(MonoObject* instance = nullptr);
    // RebuildScriptInstance, leaving the managers before and joining them
    // again after when the behaviour is a member.
    void RebuildInstanceInManagers(MonoObject* instance = nullptr);
    // Cuts the link between instance and component and forgets the
    // instance; the awake and start flags stay.
    void ReleaseInstance();
    void ReleaseInstanceIfAny();
    // Takes the wrapper the object caches as the instance when the two
    // differ (the collector's pass over unused assets may give the object
    // its wrapper back as another reference).
    void AdoptCachedWrapper();

    MonoObject* GetInstance() const { return m_Instance; }
    MonoClass* GetScriptClass() const { return m_Class; }
    ScriptKind GetScriptKind() const { return m_Kind; }
    bool IsAwakeCalled() const { return m_AwakeCalled; }
    bool IsStartCalled() const { return m_StartCalled; }
    // A method cache entry; null without instance.
    MonoMethod* GetMethod(int index) const;
    // An instance method of the script by name; null without instance.
    MonoMethod* FindMethod(std::string_view name) const;
    bool HasMessageMethod(int messageID) const { return GetMethod(kFirstMessageMethod + messageID) != nullptr; }

    // Runs "Awake" once, on an active game object with an instance.
    void CallAwake();
    // "Main" then "Start", once.
    void CallStartIfNeeded();
    // A parameterless method, only on an active game object.
    void CallMethod(MonoMethod* method);
    // The same without the game object test.
    void InvokeMethod(MonoMethod* method);
    // The parameterless instance method of that name in the script class or
    // its bases; false when there is none.
    bool CallMethodByName(const char* name);
    // Calls with at most one argument, converting it to the parameter where
    // the engine knows how; a method that returns an enumerator starts a
    // coroutine, whose record is returned when it did not finish at once.
    Coroutine* CallMethodWithArgument(MonoMethod* method, MonoObject* argument);
    // The render loop reached a queue the script draws at: "OnRenderObject"
    // with the queue number, on an active game object.
    void CallOnRenderObject(int queue);
    void CallOnPreCullObject();
    // As the camera's image filter: "OnRenderImage" with the wrappers of
    // the two render textures (null for the window).
    void CallOnRenderImage(Object* source, Object* destination);
    // The filter's place in the camera's chain: the component's index on its
    // game object, -1 without one.
    int GetFilterOrder() const;
    // "OnSerializeNetworkView" with the managed stream and, when it takes a
    // second parameter, the message info (a value laid out as the managed
    // NetworkMessageInfo), on an active game object with an instance; false
    // when nothing was called. A thrown exception is logged about this
    // component.
    bool CallOnSerializeNetworkView(MonoObject* stream, void* messageInfo);
    void CallPreRender();
    void CallPostRender();
    // One GUI pass: "OnGUI" between the GUI's begin and end with the event
    // as a managed Event. True when the script used the event. Runs Start
    // first when it has not run.
    bool DoGUI(GUIEvent& event, bool firstFlag, bool windowsFlag, int value);
    // The managed IDList of the component, made on first use.
    MonoObject* GetGUIIDList();
    // The render queues "OnRenderObject" asks for through its
    // RenderBeforeQueues attribute, else the one after the opaque queues.
    std::vector<int> GetRenderQueues() const;

    // Coroutines (Runtime/Mono/Coroutine.cpp). The managed results are new
    // Coroutine objects, null when the coroutine could not start or finished
    // in its first step.
    MonoObject* StartCoroutineFromEnumerator(MonoObject* enumerator);
    MonoObject* StartCoroutineByName(const char* name, MonoObject* argument);
    Coroutine* StartCoroutineInternal(const char* name, MonoObject* argument);
    // Null when the method is not a coroutine (its declared result is not
    // IEnumerator) or it finished at once.
    Coroutine* StartCoroutineFromResult(MonoMethod* method, MonoObject* result);
    // Stops the coroutines started from a method of that name that wait for
    // a delayed step.
    void StopCoroutine(const char* name);
    void StopAllCoroutines();
    std::vector<Coroutine*>& GetCoroutines() { return m_Coroutines; }

    // Registers the handler that turns engine messages into script calls.
    static void InitializeClass();

    // The GUI dispatcher's call into the OnGUI of the script with that
    // instance id (its receiver call, which the wiring table installs).
    static bool CallGUIReceiver(int32_t receiver, GUIEvent& event, bool firstFlag, bool windowsFlag, int value);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    static void HandleEngineMessage(Object* receiver, int messageID, MessageData& data);
    static bool CanHandleEngineMessage(Object* receiver, int messageID, MessageData& data);
    static void DelayedAwakeCallback(Object* object, void* userData);
    static void DelayedStartCallback(Object* object, void* userData);

    // With an instance: "Start" when due, then the cached method on an
    // active game object.
    void CallAfterStart(int methodIndex);
    // The update managers' call of a member. A member is enabled on an
    // active game object and was found under its id, so once "Start" has
    // run only the method is left to call.
    void CallAsMember(int methodIndex);
    // CallStartIfNeeded; false when Start destroyed this behaviour (or its
    // game object), which must not be touched then.
    bool StartIfNeededAndStays();
    // Invokes and logs a thrown exception with this component as context;
    // null then.
    MonoObject* InvokeLogged(MonoMethod* method, void** arguments);
    Coroutine* CreateCoroutine(MonoObject* enumerator, MonoMethod* method);
    void DeliverEngineMessage(int messageID, const MessageData& data);
    bool IsGameObjectActive() const;
    ScriptRenderAttachment* GetRenderAttachment();

    PPtr<MonoScript> m_Script;
    MonoObject* m_Instance = nullptr;
    MonoClass* m_Class = nullptr;
    // Borrowed from the script while there is an instance.
    const MonoScript* m_Methods = nullptr;
    std::string m_Name;
    std::vector<Coroutine*> m_Coroutines;
    std::unique_ptr<GUIIDList> m_GUIIDList;
    // Made on first need; its registrations go with it.
    std::unique_ptr<ScriptRenderAttachment> m_RenderAttachment;
    ScriptKind m_Kind = kScriptNotCompiled;
    bool m_AwakeCalled = false;
    bool m_StartCalled = false;
};

// Runs the Awake that loading left waiting for the first delayed-call pass,
// for each script component among the objects, in their order: a level a
// script loaded is awake before anything hears of the load. Ids of other
// objects, and of objects gone meanwhile, are passed by.
void CallAwakeOfLoadedBehaviours(const std::vector<InstanceID>& objects);

// The id of the script data version from which abstract script classes get
// no instance; older data keeps them.
void SetScriptContentVersion(int32_t versionNumber);
int32_t GetScriptContentVersion();

// Builds the managed "Collision" a collision message hands to scripts; the
// physics bindings install it. Without it such messages pass null.
using CollisionToScriptConverter = MonoObject* (*)(Collision* collision);
void SetCollisionToScriptConverter(CollisionToScriptConverter converter);
MonoObject* ConvertCollisionForScripts(Collision* collision);

// Binds what GUI passes call in the engine assembly just loaded: the Event,
// when it lays its fields out as the event record (so one block copy moves
// the record in and out), and the managed GUI's begin and end, when they
// take what the engine passes. A mismatch is logged and leaves scripts
// without GUI events. Forgotten with the assembly's classes.
void BindGUIPassEntries(const CommonScriptingClasses& common);
void ForgetGUIPassEntries();
// A new managed Event holding a copy of the event record; null when the
// engine assembly's Event does not have the record's layout.
MonoObject* CreateManagedEvent(const GUIEvent& event);
// The GUI windows' pass: "BeginWindows" of the managed GUI with the event;
// true when the windows used it.
bool RunGUIWindowPass(GUIEvent& event);
