#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/SceneQueries.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ScriptObjectOperations.h"
#include "Tests/Runtime/Mono/MonoBehaviour/ScriptLevel.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

// A script destroys its own component or its game object, at once or later,
// from inside each engine call that reaches scripts, reached in each way the
// engine makes it (Scripts/DestroyScripts.cs). The engine must not touch
// what the call destroyed: under AddressSanitizer a use of freed memory ends
// the run. Beyond that, the destroyed objects are gone at the end, the
// survivor lives, a script destroyed at once hears nothing but its
// OnDisable afterwards, and no script hears OnEnable or OnDisable twice in a
// row.
namespace
{
// How the destroying call reaches the script: sets the level up, arms the
// plan through `arm` and drives the level until the call has come.
struct Delivery
{
    const char* name;
    const char* message;
    void (*run)(ScriptLevel& level, void (*arm)());
    // The delivery itself destroys the game object.
    bool destroysGameObject = false;
};

struct Destruction
{
    const char* target; // "this" or "gameObject"
    const char* how;    // "Destroy", "DestroyImmediate" or both; "+throw" then throws
};

const Destruction kDestructions[] = {
    {"this", "Destroy"},
    {"this", "DestroyImmediate"},
    {"this", "Destroy+DestroyImmediate"},
    {"gameObject", "Destroy"},
    {"gameObject", "DestroyImmediate"},
    {"gameObject", "Destroy+DestroyImmediate"},
    // The exception is logged after the destruction: its log line must not
    // name the destroyed script.
    {"this", "DestroyImmediate+throw"},
    {"gameObject", "DestroyImmediate+throw"},
};

MonoBehaviour& ScriptOf(GameObject& gameObject)
{
    return *static_cast<MonoBehaviour*>(gameObject.GetComponentOfClass(MonoBehaviour::kClassID));
}

// As a level load leaves it: the component read with its script and its
// link to the game object, then its after-load step, whose scripts may
// destroy it.
GameObject& LoadAsALevel(ScriptLevel& level, const char* className, bool active = true)
{
    GameObject& gameObject = *CreateObject<GameObject>();
    gameObject.ResetToDefaults();
    gameObject.SetName(className);
    if (!active)
        gameObject.Deactivate(kActivateFromLoad);
    auto& behaviour = *CreateObject<MonoBehaviour>();
    behaviour.SetScript(level.Script(className).GetInstanceID());
    GameObject::ComponentPair entry(MonoBehaviour::kClassID, LazyObjectRef<Component>());
    entry.second.Set(&behaviour);
    gameObject.GetComponentContainerInternal().push_back(entry);
    behaviour.SetGameObjectInternal(&gameObject);
    behaviour.AfterLoad(kAfterLoadFromFile);
    return gameObject;
}

GameObject& SpawnDestroyer(ScriptLevel& level)
{
    return level.Spawn("Doomed", {"Destroyer"});
}

void TwoFrames(ScriptLevel& level)
{
    level.Frame();
    level.Frame();
}

// Calls that come as the script joins: armed first, then the script's
// level is loaded or its component added.
void ArmThenLoadDestroyer(ScriptLevel& level, void (*arm)())
{
    arm();
    LoadAsALevel(level, "Destroyer");
}

void ArmThenSpawnDestroyer(ScriptLevel& level, void (*arm)())
{
    arm();
    SpawnDestroyer(level);
}

// The calls a running level makes: Start, the updates, a coroutine step and
// an invoked method all come within two frames.
void SpawnThenRunFrames(ScriptLevel& level, void (*arm)())
{
    SpawnDestroyer(level);
    arm();
    TwoFrames(level);
}

const Delivery kDeliveries[] = {
    {"level load, Awake in the first pass", "Awake",
     [](ScriptLevel& level, void (*arm)())
     {
         arm();
         LoadAsALevel(level, "AwakeDestroyer");
         level.Frame();
     }},
    {"level load, Awake as the script joins", "Awake", &ArmThenLoadDestroyer},
    {"AddComponent, Awake", "Awake", &ArmThenSpawnDestroyer},
    {"activation, Awake", "Awake",
     [](ScriptLevel& level, void (*arm)())
     {
         GameObject& gameObject = LoadAsALevel(level, "Destroyer", false);
         arm();
         gameObject.Activate();
     }},
    {"Instantiate, Awake", "Awake",
     [](ScriptLevel& level, void (*arm)())
     {
         GameObject& source = SpawnDestroyer(level);
         arm();
         CloneObjectForScript(&source);
         // Only the clone is watched.
         DestroyObject(&source);
     }},
    {"level load, OnEnable", "OnEnable", &ArmThenLoadDestroyer},
    {"AddComponent, OnEnable", "OnEnable", &ArmThenSpawnDestroyer},
    {"enabled = true", "OnEnable",
     [](ScriptLevel& level, void (*arm)())
     {
         MonoBehaviour& script = ScriptOf(SpawnDestroyer(level));
         script.SetEnabled(false);
         arm();
         script.SetEnabled(true);
     }},
    {"activation, OnEnable", "OnEnable",
     [](ScriptLevel& level, void (*arm)())
     {
         GameObject& gameObject = SpawnDestroyer(level);
         gameObject.Deactivate();
         arm();
         gameObject.Activate();
     }},
    {"enabled = false", "OnDisable",
     [](ScriptLevel& level, void (*arm)())
     {
         MonoBehaviour& script = ScriptOf(SpawnDestroyer(level));
         arm();
         script.SetEnabled(false);
     }},
    {"active = false", "OnDisable",
     [](ScriptLevel& level, void (*arm)())
     {
         GameObject& gameObject = SpawnDestroyer(level);
         arm();
         gameObject.Deactivate();
     }},
    {"Destroy(script) from another script", "OnDisable",
     [](ScriptLevel& level, void (*arm)())
     {
         const InstanceID script = ScriptOf(SpawnDestroyer(level)).GetInstanceID();
         arm();
         ScriptDestroyObject(script, 0.0f);
         level.Frame();
     }},
    {"DestroyImmediate(script) from another script", "OnDisable",
     [](ScriptLevel& level, void (*arm)())
     {
         const InstanceID script = ScriptOf(SpawnDestroyer(level)).GetInstanceID();
         arm();
         ScriptDestroyObjectImmediate(script);
     }},
    {"Destroy(gameObject) from another script", "OnDisable",
     [](ScriptLevel& level, void (*arm)())
     {
         const InstanceID gameObject = SpawnDestroyer(level).GetInstanceID();
         arm();
         ScriptDestroyObject(gameObject, 0.0f);
         level.Frame();
     },
     true},
    {"DestroyImmediate(gameObject) from another script", "OnDisable",
     [](ScriptLevel& level, void (*arm)())
     {
         const InstanceID gameObject = SpawnDestroyer(level).GetInstanceID();
         arm();
         ScriptDestroyObjectImmediate(gameObject);
     },
     true},
    {"first frame, Start", "Start", &SpawnThenRunFrames},
    {"frame, Update", "Update", &SpawnThenRunFrames},
    {"frame, FixedUpdate", "FixedUpdate", &SpawnThenRunFrames},
    {"frame, LateUpdate", "LateUpdate", &SpawnThenRunFrames},
    {"frame, a coroutine step", "Coroutine", &SpawnThenRunFrames},
    {"frame, Invoke", "Invoke", &SpawnThenRunFrames},
    {"SendMessage", "SendMessage",
     [](ScriptLevel& level, void (*arm)())
     {
         GameObject& gameObject = SpawnDestroyer(level);
         level.Frame();
         arm();
         SendScriptMessage(gameObject, "OnMessage", nullptr);
     }},
    {"quitting, OnApplicationQuit", "OnApplicationQuit",
     [](ScriptLevel& level, void (*arm)())
     {
         SpawnDestroyer(level);
         level.Frame();
         arm();
         SendMessageToAllGameObjects(EngineMessages::kOnApplicationQuit);
     }},
};

// The static methods of the scripts' DestroyPlan.
MonoObject* CallPlan(const char* method, void** arguments)
{
    MonoClass* plan = GetMonoManager()->FindClass("DestroyPlan", "");
    MonoObject* exception = nullptr;
    MonoObject* result = MonoAPI::mono_runtime_invoke(MonoAPI::mono_class_get_method_from_name(plan, method, -1),
                                                      nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}

InstanceID PlanResult(const char* method)
{
    MonoObject* boxed = CallPlan(method, nullptr);
    return boxed != nullptr ? *static_cast<int32_t*>(MonoAPI::mono_object_unbox(boxed)) : 0;
}

// The row armed next: a plain function pointer reaches it.
const char* s_ArmMessage = "";
const Destruction* s_ArmDestruction = nullptr;

void ArmPlan()
{
    void* arguments[] = {MonoAPI::mono_string_new_wrapper(s_ArmMessage),
                         MonoAPI::mono_string_new_wrapper(s_ArmDestruction->target),
                         MonoAPI::mono_string_new_wrapper(s_ArmDestruction->how)};
    CallPlan("Arm", arguments);
}

// Trace entries are "<game object>.<call>"; several scripts may write.
void CheckTrace(const std::string& trace, bool immediate)
{
    std::istringstream words(trace);
    // The last of OnEnable and OnDisable each script heard (a script
    // destroyed from its Awake hears OnDisable alone).
    std::map<std::string, std::string> last;
    std::string victim;
    for (std::string word; words >> word;)
    {
        const size_t dot = word.rfind('.');
        if (dot == std::string::npos)
            continue;
        const std::string name = word.substr(0, dot);
        const std::string call = word.substr(dot + 1);
        if (call == "OnEnable" || call == "OnDisable")
        {
            EXPECT_NE(last[name], call) << name << " heard " << call << " twice in a row: " << trace;
            last[name] = call;
        }
        if (immediate && name == victim && call != "OnDisable")
            ADD_FAILURE() << name << " heard " << call << " after it was destroyed: " << trace;
        if (call == "x")
            victim = name;
    }
    EXPECT_FALSE(victim.empty()) << "the planned call never came: " << trace;
}

void RunRow(const Delivery& delivery, const Destruction& destruction)
{
    ScriptLevel level;
    s_ArmMessage = delivery.message;
    s_ArmDestruction = &destruction;
    delivery.run(level, &ArmPlan);
    // A later destruction has come by then.
    TwoFrames(level);
    CallPlan("Disarm", nullptr);

    const bool immediate = std::string(destruction.how) != "Destroy";
    const bool gameObjectTarget = std::string(destruction.target) == "gameObject";
    const InstanceID script = PlanResult("VictimBehaviour");
    const InstanceID gameObject = PlanResult("VictimGameObject");
    EXPECT_EQ(FindObjectByInstanceID(script), nullptr) << "the script lives";
    if (gameObjectTarget || delivery.destroysGameObject)
    {
        EXPECT_EQ(FindObjectByInstanceID(gameObject), nullptr) << "the game object lives";
    }
    else
    {
        GameObject* survivor = ObjectCast<GameObject>(FindObjectByInstanceID(gameObject));
        ASSERT_NE(survivor, nullptr) << "the game object went with its script";
        EXPECT_FALSE(survivor->ListsComponent(script));
    }
    CheckTrace(level.TakeTrace(), immediate);
}

TEST(DestroyFromScripts, EveryEngineCallLetsTheScriptDestroyItselfOrItsGameObject)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({"MonoBehaviourTestScripts.dll"}));
            for (const Delivery& delivery : kDeliveries)
            {
                for (const Destruction& destruction : kDestructions)
                {
                    // The row a sanitizer report belongs to.
                    std::fprintf(stderr, "row: %s / %s(%s)\n", delivery.name, destruction.how, destruction.target);
                    SCOPED_TRACE(std::string(delivery.name) + " / " + destruction.how + "(" + destruction.target + ")");
                    RunRow(delivery, destruction);
                }
            }
            StopScriptTestRuntime();
        });
}
} // namespace
