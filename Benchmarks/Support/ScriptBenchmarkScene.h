#pragma once

#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <string>
#include <vector>

// The scripting runtime started with the benchmark's assembly, the managers
// script components need, and count game objects each holding one
// component of className. Null when the runtime or the script did not
// start.
inline MonoScript* StartScriptBenchmarkScene(const std::string& assembly, const char* className, int count,
                                             std::vector<MonoBehaviour*>& outBehaviours)
{
    InitializeEngineForBenchmarks();
    if (!StartScriptTestRuntime({assembly}))
        return nullptr;
    GetManagerTable().managers[kDelayedCallManagerSlot] = CreateObject<DelayedCallManager>();
    GetManagerTable().managers[kBehaviourManagerSlot] = CreateObject<BehaviourManager>();
    MonoScript* script = CreateObject<MonoScript>();
    script->Init("", className, assembly, false);
    if (!script->Rebuild(script->FindStoredClass(GetMonoManager()), GetMonoManager()))
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        GameObject& gameObject = *CreateObject<GameObject>();
        gameObject.ResetToDefaults();
        auto& behaviour = *CreateObject<MonoBehaviour>();
        gameObject.AttachComponent(behaviour);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.AfterLoad(kAfterLoadFromFile);
        outBehaviours.push_back(&behaviour);
    }
    return script;
}
