#pragma once

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Player/EngineSubsystems.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagersInSlots.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// A small running level for script components: the managers the scripts
// need, script assets made on demand, game objects with scripts as a level
// load or a script makes them, and frames with the passes of the player
// loop in their order. The scripts' Trace class (Scripts/LifeCycleScripts.cs)
// collects what they saw.
class ManualClock final : public GameClock
{
public:
    double GetCurTime() const override { return time; }
    int32_t GetFrameCount() const override { return frame; }
    double time = 0.0;
    int32_t frame = 0;
};

// What scripts reach of the engine beyond the scripting runtime: their
// render attachments and the render manager's hosts.
inline constexpr EngineLink kEngineLinks[] = {EngineLink::kScriptRenderAttachments, EngineLink::kRenderManagerHosts};

class ScriptLevel
{
public:
    // The scripting runtime must be running.
    ScriptLevel()
    {
        m_Trace = GetMonoManager()->FindClass("Trace", "");
        EXPECT_NE(m_Trace, nullptr);
        SetGameClock(&m_Clock);
        for (const EngineLink link : kEngineLinks)
            GetEngineSubsystem(link).install();
    }

    // Everything goes while the runtime still runs: destroying a game object
    // calls into its scripts.
    ~ScriptLevel()
    {
        std::vector<Object*> gameObjects;
        Object::FindAllDerivedObjectPointers(GameObject::kClassID, &gameObjects);
        for (Object* gameObject : gameObjects)
            DestroyObject(gameObject);
        // Scriptable objects: script components of no game object.
        std::vector<Object*> behaviours;
        Object::FindAllDerivedObjectPointers(MonoBehaviour::kClassID, &behaviours);
        for (Object* behaviour : behaviours)
            DestroyObject(behaviour);
        for (MonoScript* script : m_Scripts)
            DestroyObject(script);
        for (const EngineLink link : kEngineLinks)
            GetEngineSubsystem(link).uninstall();
        SetGameClock(nullptr);
        // What the destroyed scripts saw is not the next level's.
        TakeTrace();
    }

    // The script asset of a test script class, made once.
    MonoScript& Script(const char* className)
    {
        for (MonoScript* script : m_Scripts)
        {
            if (script->GetScriptClassName() == className)
                return *script;
        }
        MonoScript* script = CreateObject<MonoScript>();
        script->Init("", className, "MonoBehaviourTestScripts.dll", false);
        EXPECT_TRUE(script->Rebuild(script->FindStoredClass(GetMonoManager()), GetMonoManager())) << className;
        GetMonoManager()->AddScript(script->GetInstanceID());
        m_Scripts.push_back(script);
        return *script;
    }

    // A game object with the script as a level load leaves it: the
    // component read from the file, then its after-load step.
    MonoBehaviour& Load(const char* className, bool active = true)
    {
        GameObject& gameObject = *CreateObject<GameObject>();
        gameObject.ResetToDefaults();
        gameObject.SetName(className);
        if (active)
            gameObject.Activate(kActivateFromLoad);
        else
            gameObject.Deactivate(kActivateFromLoad);
        auto& behaviour = *CreateObject<MonoBehaviour>();
        gameObject.AttachComponent(behaviour);
        behaviour.SetScript(Script(className).GetInstanceID());
        behaviour.AfterLoad(kAfterLoadFromFile);
        return behaviour;
    }

    // As a script adds it: through AddComponent by class name.
    MonoBehaviour& Add(const char* className)
    {
        Script(className);
        GameObject& gameObject = CreateGameObjectWithComponents(className, {});
        const Result<Component*> added = AddComponentByName(gameObject, className);
        EXPECT_TRUE(added) << added.Error();
        return *static_cast<MonoBehaviour*>(added.Value());
    }

    // A game object with a transform (under parent when given) and the
    // scripts, added as a script adds them.
    GameObject& Spawn(const char* name, std::initializer_list<const char*> scripts, GameObject* parent = nullptr,
                      bool active = true)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, {"Transform"});
        if (parent != nullptr)
            gameObject.GetComponent<Transform>()->SetParent(parent->GetComponent<Transform>());
        for (const char* className : scripts)
        {
            Script(className);
            const Result<Component*> added = AddComponentByName(gameObject, className);
            EXPECT_TRUE(added) << added.Error();
        }
        if (!active)
            gameObject.Deactivate();
        return gameObject;
    }

    // One frame of the player loop's script passes, marked "|" in the trace.
    void Frame(float seconds = 0.25f, int fixedSteps = 1)
    {
        Mark("|");
        ++m_Clock.frame;
        m_Clock.time += seconds;
        DelayedCallManager& calls = *GetDelayedCallManager();
        calls.Update(kDelayedCallEarlyPass);
        for (int i = 0; i < fixedSteps; ++i)
        {
            GetFixedBehaviourManager()->Update();
            calls.Update(kDelayedCallFixedPass);
        }
        GetBehaviourManager()->Update();
        calls.Update(kDelayedCallUpdatePass);
        GetLateBehaviourManager()->Update();
        calls.Update(kDelayedCallUpdatePass);
        calls.Update(kDelayedCallEndOfFramePass);
    }

    // What a camera's render does with the render-queue hooks, marked
    // "render" in the trace: their pre-cull step, then each registration in
    // queue order as the render loop reaches it.
    void RenderQueueHooks()
    {
        Mark("render");
        RenderManager& manager = *GetRenderManager();
        manager.CallPreCullHooks();
        const RenderManager::QueueCallbacks callbacks = manager.GetQueueCallbacks();
        for (const auto& [queue, hook] : callbacks)
        {
            if (manager.HasQueueCallback(hook))
                hook->RenderQueue(queue, 0, std::string());
        }
    }

    // An entry of the test's own in the trace.
    void Mark(const std::string& entry)
    {
        void* arguments[] = {MonoAPI::mono_string_new_wrapper(entry.c_str())};
        CallTrace("Add", arguments);
    }

    std::string TakeTrace() { return ManagedStringToString(reinterpret_cast<MonoString*>(CallTrace("Take", nullptr))); }
    LogCapture& Log() { return m_Log; }

private:
    MonoObject* CallTrace(const char* method, void** arguments)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = MonoAPI::mono_runtime_invoke(MonoAPI::mono_class_get_method_from_name(m_Trace, method, -1),
                                                          nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }

    LogCapture m_Log;
    ManualClock m_Clock;
    // Destroyed after the level's objects, and after the links to them are
    // taken out.
    ManagersInSlots m_Managers{{DelayedCallManager::kClassID, kDelayedCallManagerSlot},
                               {BehaviourManager::kClassID, kBehaviourManagerSlot},
                               {FixedBehaviourManager::kClassID, kFixedBehaviourManagerSlot},
                               {LateBehaviourManager::kClassID, kLateBehaviourManagerSlot},
                               {RenderManager::kClassID, kRenderManagerSlot}};
    MonoClass* m_Trace = nullptr;
    std::vector<MonoScript*> m_Scripts;
};
