// korva-sample-builder: writes the "mainData" of the bundled sample game
// from its scene description. The file holds every global manager this
// engine has (in its slot), the level managers of the first level, then the
// game objects of the description with their components and the materials
// of their colours, all through the engine's own write transfer. Meshes and
// the default material are the built-in resources'.
//
//   korva-sample-builder DESCRIPTION OUTPUT SCRIPT_ASSEMBLY...
//
// Each script assembly is named relative to the data folder ("lib/...").

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/BuiltinResources/DiffuseShader.h"
#include "Tools/CommandLine/ToolCommandLine.h"
#include "Tools/SampleGame/SceneDescription.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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

// A stored value of a script field: a number, or a reference to an object
// of the file.
struct ScriptFieldValue
{
    std::string name;
    float number = 0.0f;
    // 0: a number.
    InstanceID reference = 0;
};

void AppendInt32(std::vector<uint8_t>& bytes, int32_t value)
{
    const auto bits = uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(bits >> shift));
}

// A script field as the engine stores it: every public field of a script is
// a setting; numbers are floats, references pointers to transforms.
SerializedFileWriter::TrailingField MakeTrailingField(const std::string& name, const std::string& type)
{
    SerializedFileWriter::TrailingField field;
    field.tree.m_Name = name;
    field.tree.m_Type = type;
    field.tree.m_MetaFlag = kFieldFlagSetting;
    return field;
}

SerializedFileWriter::TrailingField StoredNumber(const std::string& name, float value)
{
    SerializedFileWriter::TrailingField field = MakeTrailingField(name, "float");
    field.tree.m_ByteSize = 4;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AppendInt32(field.bytes, int32_t(bits));
    return field;
}

SerializedFileWriter::TrailingField StoredTransformPointer(const std::string& name, FileReference target)
{
    SerializedFileWriter::TrailingField field = MakeTrailingField(name, "PPtr<$Transform>");
    field.tree.m_ByteSize = 8;
    for (const char* part : {"m_FileID", "m_PathID"})
    {
        TypeTree& child = field.tree.AddChild();
        child.m_Name = part;
        child.m_Type = "SInt32";
        child.m_ByteSize = 4;
        child.m_MetaFlag = kFieldFlagSetting;
    }
    AppendInt32(field.bytes, target.fileID);
    AppendInt32(field.bytes, target.pathID);
    return field;
}

// The objects of the file in the order they are written, each with its
// local id.
class FileContents
{
public:
    void Add(Object& object, int32_t localID)
    {
        m_Writer.MapInstanceID(object.GetInstanceID(), {0, localID});
        m_LocalIDs[object.GetInstanceID()] = localID;
        m_Objects.push_back({localID, &object});
    }
    int32_t NextLocalID() const { return m_Objects.empty() ? 1 : m_Objects.back().localID + 1; }
    // Pointers to object are written as pointers to the built-in resource
    // at localID; object itself is not written.
    void MapToBuiltinResource(const Object& object, int32_t localID)
    {
        if (!m_HasBuiltinReference)
        {
            ExternalFileRef reference;
            reference.pathName = kBuiltinResourcesPath;
            m_Writer.AddExternalRef(reference);
            m_HasBuiltinReference = true;
        }
        m_Writer.MapInstanceID(object.GetInstanceID(), {1, localID});
    }
    // Values stored after the script component's own fields.
    void SetScriptFields(const Object& behaviour, std::vector<ScriptFieldValue> values)
    {
        m_ScriptFields[behaviour.GetInstanceID()] = std::move(values);
    }
    // Writes the file, then destroys every object of it.
    bool Write(const std::string& path)
    {
        std::vector<InstanceID> ids;
        for (const Entry& entry : m_Objects)
        {
            auto fields = m_ScriptFields.find(entry.object->GetInstanceID());
            if (fields == m_ScriptFields.end())
                m_Writer.AddEngineObject(entry.localID, *entry.object);
            else
                m_Writer.AddEngineObjectWithTrailingFields(entry.localID, *entry.object, StoredFields(fields->second));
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

    std::vector<SerializedFileWriter::TrailingField> StoredFields(const std::vector<ScriptFieldValue>& values) const
    {
        std::vector<SerializedFileWriter::TrailingField> fields;
        for (const ScriptFieldValue& value : values)
        {
            if (value.reference == 0)
            {
                fields.push_back(StoredNumber(value.name, value.number));
                continue;
            }
            auto localID = m_LocalIDs.find(value.reference);
            fields.push_back(
                StoredTransformPointer(value.name, {0, localID == m_LocalIDs.end() ? 0 : localID->second}));
        }
        return fields;
    }

    SerializedFileWriter m_Writer{6, false};
    bool m_HasBuiltinReference = false;
    std::vector<Entry> m_Objects;
    std::map<InstanceID, int32_t> m_LocalIDs;
    std::map<InstanceID, std::vector<ScriptFieldValue>> m_ScriptFields;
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
            settings->SetDisplayResolutionDialog(scene.resolutionDialog);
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

// The script component of the description on the game object, with the
// stored values of its fields; a field the description does not name starts
// with the value its class gives it.
bool AddScript(GameObject& gameObject, const SceneScriptDescription& script, ScriptAssets& scripts,
               const std::map<std::string, GameObject*>& made, FileContents& file)
{
    auto& behaviour = *CreateObject<MonoBehaviour>();
    behaviour.ResetToDefaults();
    gameObject.AttachComponent(behaviour);
    // The builder runs no scripting runtime, so the component's attempt to
    // bind its script to a class fails here and says so; the player binds it.
    const ConsoleWriter previous = SetConsoleWriter(&DiscardConsoleText);
    behaviour.SetScript(scripts.Get(script.className).GetInstanceID());
    SetConsoleWriter(previous);
    std::vector<ScriptFieldValue> values;
    for (const SceneFieldDescription& field : script.fields)
    {
        ScriptFieldValue value{field.name, field.number, 0};
        if (!field.objectName.empty())
        {
            auto target = made.find(field.objectName);
            if (target == made.end())
            {
                std::fprintf(stderr, "field %s of %s on %s: no object named %s\n", field.name.c_str(),
                             script.className.c_str(), gameObject.GetName().c_str(), field.objectName.c_str());
                return false;
            }
            value.reference = target->second->GetComponent<Transform>()->GetInstanceID();
        }
        values.push_back(std::move(value));
    }
    file.SetScriptFields(behaviour, std::move(values));
    return true;
}

// Local ids of the built-in resources the level refers to; they must agree
// with the player's table of built-in resources.
struct BuiltinMeshRow
{
    const char* name;
    int32_t localID;
};
constexpr BuiltinMeshRow kBuiltinMeshes[] = {
    {"Cube", 10202}, {"Cylinder", 10206}, {"Sphere", 10207}, {"Capsule", 10208}, {"Plane", 10209},
};
constexpr int32_t kBuiltinDiffuseShader = 7;
constexpr int32_t kBuiltinDefaultMaterial = 10302;

// Stand-ins for the built-in meshes, shader and material, which live in the
// built-in resources file: the level's pointers to them are written as
// pointers into that file. Colours get materials of their own in the level.
class BuiltinReferences
{
public:
    explicit BuiltinReferences(FileContents& file)
        : m_File(file)
    {
    }
    ~BuiltinReferences()
    {
        for (Object* object : m_StandIns)
            DestroyObject(object);
    }

    // Null for a name that is no built-in mesh.
    Mesh* GetMesh(const std::string& name)
    {
        for (const BuiltinMeshRow& row : kBuiltinMeshes)
        {
            if (name == row.name)
                return &StandIn<Mesh>(row.localID);
        }
        return nullptr;
    }
    Material& GetDefaultMaterial() { return StandIn<Material>(kBuiltinDefaultMaterial); }
    // A material of the level: the built-in diffuse shader in that colour.
    Material& MakeColoredMaterial(const std::string& name, const Vector3f& color)
    {
        auto& material = *CreateObject<Material>();
        material.SetName(name);
        material.SetShader(&GetDiffuseShader());
        material.SetColor(FastPropertyName("_Color"), ColorRGBA{color.x, color.y, color.z, 1.0f});
        m_File.Add(material, m_File.NextLocalID());
        return material;
    }

private:
    // The stand-in has the built-in shader's text: a material stores the
    // properties its shader declares, its colour among them.
    Shader& GetDiffuseShader()
    {
        Shader& shader = StandIn<Shader>(kBuiltinDiffuseShader);
        if (!m_DiffuseShaderParsed)
            m_DiffuseShaderParsed = shader.SetScriptText(kBuiltinDiffuseShaderText);
        return shader;
    }

    template <class T> T& StandIn(int32_t localID)
    {
        Object*& object = m_ByLocalID[localID];
        if (object == nullptr)
        {
            object = CreateObject<T>();
            m_File.MapToBuiltinResource(*object, localID);
            m_StandIns.push_back(object);
        }
        return *static_cast<T*>(object);
    }

    FileContents& m_File;
    bool m_DiffuseShaderParsed = false;
    std::map<int32_t, Object*> m_ByLocalID;
    std::vector<Object*> m_StandIns;
};

// The named component, or null after saying on which description line it
// was refused.
Component* AddNamedComponent(GameObject& gameObject, std::string_view className, int line)
{
    const Result<Component*> added = AddComponentByName(gameObject, className);
    if (!added)
        std::fprintf(stderr, "line %d: %s\n", line, added.Error().c_str());
    return added.Value();
}

// A mesh filter showing the built-in mesh and a renderer drawing it.
bool AddMesh(GameObject& gameObject, const SceneObjectDescription& description, BuiltinReferences& builtins)
{
    Mesh* mesh = builtins.GetMesh(description.mesh);
    if (mesh == nullptr)
    {
        std::fprintf(stderr, "line %d: %s is no built-in mesh\n", description.line, description.mesh.c_str());
        return false;
    }
    auto* filter = static_cast<MeshFilter*>(AddNamedComponent(gameObject, "MeshFilter", description.line));
    if (filter == nullptr)
        return false;
    auto* renderer = static_cast<Renderer*>(AddNamedComponent(gameObject, "MeshRenderer", description.line));
    if (renderer == nullptr)
        return false;
    filter->SetMesh(mesh);
    Material& material = description.hasColor
                             ? builtins.MakeColoredMaterial(description.name + " Material", description.color)
                             : builtins.GetDefaultMaterial();
    renderer->SetMaterial(material.GetInstanceID(), 0);
    return true;
}

// A light of the described type; the object's rotation aims it.
bool AddLight(GameObject& gameObject, const SceneObjectDescription& description)
{
    const std::pair<const char*, int32_t> kTypes[] = {
        {"directional", Light::kDirectional}, {"point", Light::kPoint}, {"spot", Light::kSpot}};
    auto* light = static_cast<Light*>(AddNamedComponent(gameObject, "Light", description.line));
    if (light == nullptr)
        return false;
    for (const auto& [name, type] : kTypes)
    {
        if (description.light == name)
            light->SetType(type);
    }
    return true;
}

bool BuildObjects(const SceneDescription& scene, ScriptAssets& scripts, BuiltinReferences& builtins,
                  std::map<std::string, GameObject*>& made, FileContents& file)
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
            if (AddNamedComponent(gameObject, className, description.line) == nullptr)
                return false;
        }
        if (!description.mesh.empty() && !AddMesh(gameObject, description, builtins))
            return false;
        if (!description.light.empty() && !AddLight(gameObject, description))
            return false;
    }
    // Scripts may refer to objects described after theirs.
    for (const SceneObjectDescription& description : scene.objects)
    {
        for (const SceneScriptDescription& script : description.scripts)
        {
            if (!AddScript(*made[description.name], script, scripts, made, file))
                return false;
        }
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
    constexpr char kUsage[] = "usage: korva-sample-builder <scene text> <output file> [script assembly...]\n"
                              "Writes a game's mainData from its scene text; each script assembly is\n"
                              "named relative to the data folder (\"lib/...\").\n";
    if (const std::optional<int> exitCode = CheckToolCommandLine(argc, argv, "korva-sample-builder", kUsage))
        return *exitCode;
    if (argc < 3)
    {
        std::fputs(kUsage, stderr);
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
    // Materials parse their shader when they are given one, which needs a
    // device.
    ScopedRecordingDevice device;
    FileContents file;
    AddGlobalManagers(scene, arguments.assemblies, file);
    AddLevelManagers(file);
    ScriptAssets scripts(arguments.assemblies.empty() ? std::string() : GetLastPathComponent(arguments.assemblies[0]));
    std::map<std::string, GameObject*> made;
    bool written = false;
    {
        BuiltinReferences builtins(file);
        if (!BuildObjects(scene, scripts, builtins, made, file))
            return 1;
        scripts.AddTo(file);
        AddObjects(scene, made, file);
        written = file.Write(arguments.output);
    }
    CleanupShaderSystem();
    return written ? 0 : 1;
}
