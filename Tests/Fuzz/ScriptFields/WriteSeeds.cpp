// Writes the script-field fuzzer's seed corpus into the folder named on the
// command line: levels whose script components hold a field of every kind
// (filled, and at their initial values), a cycle of serializable classes,
// private fields and throwing constructors, in both byte orders.
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Fuzz/ScriptFields/FieldScriptAssembly.h"
#include "Tests/Fuzz/ScriptFuzzRuntime.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Borrowed pointers in the order the file stores them: an object's place decides its local ID. The
// objects must stay alive until the last Write, and main destroys them.
struct Level
{
    std::vector<Object*> objects;

    void AddGameObject(GameObject& gameObject)
    {
        objects.push_back(&gameObject);
        // Components follow their game object in the list, so all of them must be attached before
        // this call; one added later would be left out of the file.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            objects.push_back(gameObject.GetComponentAtIndex(i));
    }

    bool Write(const std::string& path, bool swapped) const
    {
        SerializedFileWriter writer(6, swapped);
        // Every ID is mapped before the first object is added, so an object can refer to one
        // further down the list. Local IDs start at 1: main's four scripts take 1 to 4, and the
        // game object "Target" gets 5.
        for (size_t i = 0; i < objects.size(); ++i)
            writer.MapInstanceID(objects[i]->GetInstanceID(), {0, int32_t(i + 1)});
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddEngineObject(int32_t(i + 1), *objects[i]);
        return writer.WriteFile(path);
    }
};

// Needs the scripting runtime started, since the class is looked up through the manager. The
// script joins the level at once, which puts it ahead of the game objects that main adds at the
// end.
MonoScript& MakeScript(const char* className, Level& level)
{
    MonoScript* script = CreateObject<MonoScript>();
    script->Init("", className, kFuzzScriptAssembly, false);
    script->Rebuild(script->FindStoredClass(GetMonoManager()), GetMonoManager());
    GetMonoManager()->AddScript(script->GetInstanceID());
    level.objects.push_back(script);
    return *script;
}

MonoBehaviour& AddScriptComponent(GameObject& gameObject, MonoScript& script)
{
    auto* behaviour = CreateObject<MonoBehaviour>();
    gameObject.AttachComponent(*behaviour);
    behaviour->SetScript(script.GetInstanceID());
    return *behaviour;
}

// A class without the method is passed over in silence and its component keeps its values. An
// exception thrown by the method lands in a local and is dropped, so the seed holds whatever was
// set up to then.
void Call(MonoBehaviour& behaviour, const char* method, Object* argument)
{
    MonoMethod* called = behaviour.FindMethod(method);
    if (called == nullptr)
        return;
    void* arguments[] = {GetOrCreateManagedWrapper(argument)};
    MonoObject* exception = nullptr;
    // A method without parameters is invoked with a null argument array.
    MonoAPI::mono_runtime_invoke(called, behaviour.GetInstance(), argument != nullptr ? arguments : nullptr,
                                 &exception);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ScriptFieldsFuzzSeeds <existing folder>\n");
        return 2;
    }
    RegisterEngineClasses();
    InitializeEngineClasses();
    if (!StartFuzzScriptRuntime(kFuzzScriptAssembly))
    {
        std::fprintf(stderr, "ScriptFieldsFuzzSeeds: the scripting runtime did not start\n");
        return 1;
    }

    Level level;
    MonoScript& everyField = MakeScript("EveryField", level);
    GameObject& target = CreateGameObjectWithComponents("Target", {"Transform"});
    GameObject& hero = CreateGameObjectWithComponents("Hero", {"Transform"});
    Call(AddScriptComponent(hero, everyField), "Fill", &target);
    // Never filled, so this second component of the same script is stored with its initial values.
    AddScriptComponent(hero, everyField);
    for (const char* className : {"HoldsRing", "PrivateDerived", "HoldsThrowing"})
    {
        MonoScript& script = MakeScript(className, level);
        Call(AddScriptComponent(hero, script), "Fill", nullptr);
    }
    level.AddGameObject(target);
    level.AddGameObject(hero);

    const std::string folder = argv[1];
    bool written = true;
    // The &= calls Write for both byte orders even when the first one fails.
    for (bool swapped : {false, true})
        written &= level.Write(folder + (swapped ? "/scripts-big-endian" : "/scripts"), swapped);
    // Collected before the game objects go: they take their components along, and the level's list
    // would then hold dangling pointers.
    std::vector<Object*> scripts;
    for (Object* object : level.objects)
    {
        if (object->IsDerivedFromClass(MonoScript::kClassID))
            scripts.push_back(object);
    }
    DestroyObject(&hero);
    DestroyObject(&target);
    for (Object* script : scripts)
        DestroyObject(script);
    // The runtime stays up (it cannot start twice in a process); what it
    // holds is not this program's to free, so leave without the exit-time
    // leak report, as the scripting test programs' children do.
    std::fflush(nullptr);
    // _Exit skips exit handlers and static destructors and need not flush open streams, hence the
    // flush just before it.
    std::_Exit(written ? 0 : 1);
}
