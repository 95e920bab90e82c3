// korva-sample-builder: writes the "mainData" of the bundled sample game
// from its scene description. The file holds every global manager this
// engine has (in its slot), the level managers of the first level, then the
// game objects of the description with their components, all through the
// engine's own write transfer.
//
//   korva-sample-builder DESCRIPTION OUTPUT SCRIPT_ASSEMBLY...
//
// Each script assembly is named relative to the data folder ("lib/...").

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SampleGame/SceneDescription.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// Script assemblies follow the engine's (0) and the slot the player never
// loads (1).
constexpr size_t kFirstScriptAssembly = 2;

struct Arguments
{
    std::string description;
    std::string output;
    std::vector<std::string> assemblies;
};

// The objects of the file in the order they are written, each with its
// local id.
class FileContents
{
public:
    void Add(Object& object, int32_t localID)
    {
        m_Writer.MapInstanceID(object.GetInstanceID(), {0, localID});
        m_Objects.push_back({localID, &object});
    }
    int32_t NextLocalID() const { return m_Objects.empty() ? 1 : m_Objects.back().localID + 1; }
    // Writes the file, then destroys every object of it.
    bool Write(const std::string& path)
    {
        std::vector<InstanceID> ids;
        for (const Entry& entry : m_Objects)
        {
            m_Writer.AddEngineObject(entry.localID, *entry.object);
            ids.push_back(entry.object->GetInstanceID());
        }
        const bool written = m_Writer.WriteFile(path);
        // Game objects take their components along.
        for (InstanceID id : ids)
        {
            if (auto* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(id)))
                DestroyObject(gameObject);
        }
        for (InstanceID id : ids)
            DestroyObject(FindObjectByInstanceID(id));
        m_Objects.clear();
        return written;
    }

private:
    struct Entry
    {
        int32_t localID;
        Object* object;
    };
    SerializedFileWriter m_Writer{6, false};
    std::vector<Entry> m_Objects;
};

GameManager* MakeManager(ClassID classID)
{
    auto* manager = static_cast<GameManager*>(CreateObjectOfClass(classID));
    manager->ResetToDefaults();
    manager->SetName(manager->GetClassName());
    return manager;
}

// Global slot k is local id k + 1; slots of classes this engine does not
// have yet stay empty, and the player makes defaults for them.
void AddGlobalManagers(const SceneDescription& scene, const std::vector<std::string>& assemblies, FileContents& file)
{
    const ManagerTable& table = GetManagerTable();
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        if (table.expectedClassIDs[slot] == kNoClassID)
            continue;
        GameManager* manager = MakeManager(table.expectedClassIDs[slot]);
        if (auto* settings = ObjectCast<PlayerSettings>(manager))
        {
            settings->SetCompanyName(scene.companyName);
            settings->SetProductName(scene.productName);
        }
        else if (auto* build = ObjectCast<BuildSettings>(manager))
        {
            build->SetLevels({"Sample/SampleScene.txt"});
        }
        else if (auto* mono = ObjectCast<MonoManager>(manager))
        {
            for (size_t i = 0; i < assemblies.size(); ++i)
                mono->SetAssemblyEntry(kFirstScriptAssembly + i, assemblies[i], GetLastPathComponent(assemblies[i]));
        }
        file.Add(*manager, slot + 1);
    }
}

void AddLevelManagers(FileContents& file)
{
    const ManagerTable& table = GetManagerTable();
    for (int slot = kFirstLevelManagerSlot; slot < kManagerSlotCount; ++slot)
    {
        if (table.expectedClassIDs[slot] != kNoClassID)
            file.Add(*MakeManager(table.expectedClassIDs[slot]), file.NextLocalID());
    }
}

void DiscardConsoleText(const char*, size_t)
{
}

// One script asset per script class, shared by every component of it; the
// game's scripts live in its first script assembly.
class ScriptAssets
{
public:
    explicit ScriptAssets(std::string assemblyIdentifier)
        : m_AssemblyIdentifier(std::move(assemblyIdentifier))
    {
    }

    MonoScript& Get(const std::string& className)
    {
        MonoScript*& script = m_Scripts[className];
        if (script == nullptr)
        {
            script = CreateObject<MonoScript>();
            script->Init("", className, m_AssemblyIdentifier, false);
            script->SetName(className);
        }
        return *script;
    }
    void AddTo(FileContents& file) const
    {
        for (const auto& [className, script] : m_Scripts)
            file.Add(*script, file.NextLocalID());
    }

private:
    std::string m_AssemblyIdentifier;
    std::map<std::string, MonoScript*> m_Scripts;
};

// The script component of the description on the game object. The stored
// values of its fields wait for the engine to store script fields: until
// then the script starts with the values its class gives them.
bool AddScript(GameObject& gameObject, const SceneScriptDescription& script, ScriptAssets& scripts)
{
    auto& behaviour = *CreateObject<MonoBehaviour>();
    behaviour.ResetToDefaults();
    gameObject.AttachComponent(behaviour);
    // The builder runs no scripting runtime, so the component's attempt to
    // bind its script to a class fails here and says so; the player binds it.
    const ConsoleWriter previous = SetConsoleWriter(&DiscardConsoleText);
    behaviour.SetScript(scripts.Get(script.className).GetInstanceID());
    SetConsoleWriter(previous);
    for (const SceneFieldDescription& field : script.fields)
        std::fprintf(stderr, "korva-sample-builder: note: field %s of %s on %s keeps its default\n", field.name.c_str(),
                     script.className.c_str(), gameObject.GetName().c_str());
    return true;
}

bool BuildObjects(const SceneDescription& scene, ScriptAssets& scripts, std::map<std::string, GameObject*>& made)
{
    for (const SceneObjectDescription& description : scene.objects)
    {
        if (made.count(description.name) != 0)
        {
            std::fprintf(stderr, "line %d: a second object named %s\n", description.line, description.name.c_str());
            return false;
        }
        GameObject& gameObject = CreateGameObjectWithComponents(description.name, {"Transform"});
        made[description.name] = &gameObject;
        gameObject.GetComponent<Transform>()->SetLocalPositionRotationScale(
            description.position, EulerToQuaternion(description.rotation * kDegreesToRadians), description.scale);
        for (const std::string& className : description.components)
        {
            std::string error;
            if (AddComponentByName(gameObject, className, &error) == nullptr)
            {
                std::fprintf(stderr, "line %d: %s\n", description.line, error.c_str());
                return false;
            }
        }
        for (const SceneScriptDescription& script : description.scripts)
        {
            if (!AddScript(gameObject, script, scripts))
                return false;
        }
    }
    for (const SceneObjectDescription& description : scene.objects)
    {
        if (description.parent.empty())
            continue;
        auto parent = made.find(description.parent);
        Transform* child = made[description.name]->GetComponent<Transform>();
        if (parent == made.end() || !child->SetParent(parent->second->GetComponent<Transform>(), false))
        {
            std::fprintf(stderr, "line %d: %s cannot be the parent of %s\n", description.line,
                         description.parent.c_str(), description.name.c_str());
            return false;
        }
    }
    return true;
}

// Each object with its components, in the description's order.
void AddObjects(const SceneDescription& scene, const std::map<std::string, GameObject*>& made, FileContents& file)
{
    for (const SceneObjectDescription& description : scene.objects)
    {
        GameObject& gameObject = *made.at(description.name);
        file.Add(gameObject, file.NextLocalID());
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            file.Add(*gameObject.GetComponentAtIndex(i), file.NextLocalID());
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s DESCRIPTION OUTPUT [SCRIPT_ASSEMBLY...]\n", argv[0]);
        return 2;
    }
    Arguments arguments{argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc)};

    std::string text;
    if (!ReadWholeFile(text, arguments.description))
    {
        std::fprintf(stderr, "%s: cannot be read\n", arguments.description.c_str());
        return 1;
    }
    SceneDescription scene;
    if (std::string problem = ParseSceneDescription(text, scene); !problem.empty())
    {
        std::fprintf(stderr, "%s: %s\n", arguments.description.c_str(), problem.c_str());
        return 1;
    }

    RegisterEngineClasses();
    InitializeEngineClasses();
    FileContents file;
    AddGlobalManagers(scene, arguments.assemblies, file);
    AddLevelManagers(file);
    ScriptAssets scripts(arguments.assemblies.empty() ? std::string() : GetLastPathComponent(arguments.assemblies[0]));
    std::map<std::string, GameObject*> made;
    if (!BuildObjects(scene, scripts, made))
        return 1;
    scripts.AddTo(file);
    AddObjects(scene, made, file);
    return file.Write(arguments.output) ? 0 : 1;
}
