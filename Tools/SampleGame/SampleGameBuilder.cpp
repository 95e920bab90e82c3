// korva-sample-builder: writes the "mainData" of a game (the bundled sample
// among them) from its scene text (README.md beside this file). The file
// holds every global manager this engine has (in its slot), the level
// managers of the first level, the game's script assets, then the game
// objects of the description with their components, the stored values of
// their scripts' fields and the materials of their colours, all through the
// engine's own write transfer. Meshes and the default material are the
// built-in resources'. The prefabs go into "prefabData", each later level
// into "level0", "level1", ... beside "mainData".
//
//   korva-sample-builder DESCRIPTION OUTPUT SCRIPT_ASSEMBLY...
//
// Each script assembly is named relative to the data folder ("lib/...").

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Player/EngineSubsystems.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/Camera/RenderLayers/Skybox.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCollider.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/BitField.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Serialize/TransferFunctions/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/Audio/OggVorbisFixtures.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/SerializedFileWriter/StoredScriptFields.h"
#include "Tools/BuiltinResources/BuiltinShaders.h"
#include "Tools/CommandLine/ToolCommandLine.h"
#include "Tools/SampleGame/PixelLitShader.h"
#include "Tools/SampleGame/SceneDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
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
// The file of the game's first level, which the later levels point into
// for the game's script assets.
constexpr const char* kMainDataFileName = "mainData";
// The file of the game's prefabs, beside "mainData".
constexpr const char* kPrefabFileName = "prefabData";

struct Arguments
{
    std::string description;
    std::string output;
    std::vector<std::string> assemblies;
};

// The objects and assets the reference values of a script's fields name.
using ResolvedReferences = std::map<const SceneFieldValue*, InstanceID>;
// Where an object of the level is in the file; a null reference when it is
// not in it.
using FileReferenceLookup = std::function<FileReference(InstanceID)>;

class StoredFieldWriter;

// An object of a serializable class: its fields one after another.
struct StoredObject
{
    const SceneFieldValue* value = nullptr;
    const StoredFieldWriter* writer = nullptr;
};
} // namespace

template <> struct SerializeTraits<StoredObject>
{
    static const char* GetTypeString() { return "Generic Mono"; }
    template <class TransferFunction> static void Transfer(StoredObject& data, TransferFunction& transfer);
};

namespace
{
constexpr FieldMetaFlags kOneByteFieldFlags = FieldMetaFlags(kFieldFlagSetting | kFieldFlagToggle);

bool IsOneByteKind(SceneFieldKind kind)
{
    return kind == SceneFieldKind::kBool || kind == SceneFieldKind::kByte;
}

// Script fields as the player's script-field reader finds them: each value
// goes through the engine's own transfer of the type the reader stores it
// as, under the node names and meta flags of script fields, so the stored
// tree and bytes are the ones the player would write for the same values.
class StoredFieldWriter
{
public:
    StoredFieldWriter(const ResolvedReferences& references, FileReferenceLookup lookup)
        : m_References(references)
        , m_Lookup(std::move(lookup))
    {
    }

    // The field's node (with its children) and its bytes.
    SerializedFileWriter::TrailingField Store(const SceneFieldDescription& field) const
    {
        return StoreTrailingField([&](auto& transfer) { Transfer(field, transfer); });
    }

    // The node of one object of a serializable class, as an array stores
    // its elements.
    TypeTree ElementTree(const SceneFieldValue& value) const
    {
        TypeTree root;
        TypeTreeBuildTransfer build(root, kTransferBuildingForFile, nullptr, 0);
        StoredObject object{&value, this};
        build.TransferWithTypeName(object, "data", "Generic Mono", kFieldFlagSetting);
        return root;
    }

    template <class TransferFunction>
    void Transfer(const SceneFieldDescription& field, TransferFunction& transfer) const
    {
        const std::string elementType = TypeName(field);
        if (!field.isArray)
        {
            TransferValue(field, field.values.front(), field.name.c_str(), elementType.c_str(),
                          IsOneByteKind(field.kind) ? kOneByteFieldFlags : kFieldFlagSetting, transfer);
        }
        else if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            // One element describes them all; an empty array is described
            // by a value of the kind's default.
            SceneFieldValue none;
            none.numbers.resize(16, 0.0);
            const bool isClass = field.kind == SceneFieldKind::kClass;
            transfer.BeginField(field.name.c_str(), isClass ? field.className.c_str() : "vector", nullptr,
                                kFieldFlagSetting);
            transfer.BeginArray("Array", "Array", kFieldFlagsNone);
            TransferValue(field, field.values.empty() ? none : field.values.front(), "data", elementType.c_str(),
                          kFieldFlagsNone, transfer);
            transfer.EndArray();
            transfer.EndField();
        }
        else
        {
            int32_t count = int32_t(field.values.size());
            transfer.TransferBasicData(count);
            for (const SceneFieldValue& value : field.values)
                TransferValue(field, value, "data", elementType.c_str(), kFieldFlagsNone, transfer);
        }
        if (IsOneByteKind(field.kind))
            transfer.AlignTo4();
    }

private:
    // The stored type name of a single value or an array's element.
    std::string TypeName(const SceneFieldDescription& field) const
    {
        switch (field.kind)
        {
        case SceneFieldKind::kInt:
        case SceneFieldKind::kEnum:
            return "int";
        case SceneFieldKind::kBool:
        case SceneFieldKind::kByte:
            return "UInt8";
        case SceneFieldKind::kFloat:
            return "float";
        case SceneFieldKind::kDouble:
            return "double";
        case SceneFieldKind::kString:
            return "string";
        case SceneFieldKind::kVector2:
            return "Vector2f";
        // A four-float vector is stored under the three-float type name.
        case SceneFieldKind::kVector3:
        case SceneFieldKind::kVector4:
            return "Vector3f";
        case SceneFieldKind::kQuaternion:
            return "Quaternionf";
        case SceneFieldKind::kColor:
            return "ColorRGBA";
        case SceneFieldKind::kRect:
            return "Rectf";
        case SceneFieldKind::kMatrix4x4:
            return "Matrix4x4f";
        case SceneFieldKind::kLayerMask:
            return "BitField";
        case SceneFieldKind::kGameObject:
            return "PPtr<$GameObject>";
        case SceneFieldKind::kComponent:
            return "PPtr<$" + (field.values.empty() ? std::string("Component") : field.values.front().className) + ">";
        case SceneFieldKind::kAsset:
        {
            const Object* asset =
                field.values.empty() ? nullptr : FindObjectByInstanceID(Resolved(field.values.front()));
            return "PPtr<$" + (asset != nullptr ? asset->GetClassName() : std::string("Object")) + ">";
        }
        case SceneFieldKind::kClass:
            return field.isArray ? "Generic Mono" : field.className;
        case SceneFieldKind::kAnimationCurve:
            return "AnimationCurve";
        }
        return std::string();
    }

    InstanceID Resolved(const SceneFieldValue& value) const
    {
        auto found = m_References.find(&value);
        return found != m_References.end() ? found->second : 0;
    }

    template <class T, class TransferFunction>
    static void TransferAs(T value, const char* name, const char* typeName, FieldMetaFlags flags,
                           TransferFunction& transfer)
    {
        transfer.TransferWithTypeName(value, name, typeName, flags);
    }

    template <class TransferFunction>
    void TransferValue(const SceneFieldDescription& field, const SceneFieldValue& value, const char* name,
                       const char* typeName, FieldMetaFlags flags, TransferFunction& transfer) const
    {
        const auto number = [&](size_t i) { return i < value.numbers.size() ? value.numbers[i] : 0.0; };
        const auto single = [&](size_t i) { return float(number(i)); };
        switch (field.kind)
        {
        case SceneFieldKind::kInt:
        case SceneFieldKind::kEnum:
            return TransferAs(int32_t(number(0)), name, typeName, flags, transfer);
        case SceneFieldKind::kBool:
        case SceneFieldKind::kByte:
            return TransferAs(uint8_t(number(0)), name, typeName, flags, transfer);
        case SceneFieldKind::kFloat:
            return TransferAs(single(0), name, typeName, flags, transfer);
        case SceneFieldKind::kDouble:
            return TransferAs(number(0), name, typeName, flags, transfer);
        case SceneFieldKind::kString:
            return TransferAs(value.text, name, typeName, flags, transfer);
        case SceneFieldKind::kVector2:
            return TransferAs(Vector2f{single(0), single(1)}, name, typeName, flags, transfer);
        case SceneFieldKind::kVector3:
            return TransferAs(Vector3f{single(0), single(1), single(2)}, name, typeName, flags, transfer);
        case SceneFieldKind::kVector4:
            return TransferAs(Vector4f{single(0), single(1), single(2), single(3)}, name, typeName, flags, transfer);
        case SceneFieldKind::kQuaternion:
            return TransferAs(Quaternionf{single(0), single(1), single(2), single(3)}, name, typeName, flags, transfer);
        case SceneFieldKind::kColor:
            return TransferAs(ColorRGBA{single(0), single(1), single(2), single(3)}, name, typeName, flags, transfer);
        case SceneFieldKind::kRect:
            return TransferAs(Rectf{single(0), single(1), single(2), single(3)}, name, typeName, flags, transfer);
        case SceneFieldKind::kMatrix4x4:
        {
            // Written row by row.
            Matrix4x4f matrix;
            for (int row = 0; row < 4; ++row)
            {
                for (int column = 0; column < 4; ++column)
                    matrix.Get(row, column) = single(size_t(row * 4 + column));
            }
            return TransferAs(matrix, name, typeName, flags, transfer);
        }
        case SceneFieldKind::kLayerMask:
            return TransferAs(BitField{uint32_t(int64_t(number(0)))}, name, typeName, flags, transfer);
        case SceneFieldKind::kGameObject:
        case SceneFieldKind::kComponent:
        case SceneFieldKind::kAsset:
            return TransferAs(StoredPointer{m_Lookup(Resolved(value))}, name, typeName, flags, transfer);
        case SceneFieldKind::kClass:
            return TransferAs(StoredObject{&value, this}, name, typeName, flags, transfer);
        case SceneFieldKind::kAnimationCurve:
        {
            std::vector<Keyframe<float>> keys(value.numbers.size() / 4);
            for (size_t i = 0; i < keys.size(); ++i)
                keys[i] = {single(i * 4), single(i * 4 + 1), single(i * 4 + 2), single(i * 4 + 3)};
            AnimationCurve<float> curve;
            curve.SetKeys(std::move(keys));
            return TransferAs(std::move(curve), name, typeName, flags, transfer);
        }
        }
    }

    const ResolvedReferences& m_References;
    FileReferenceLookup m_Lookup;
};
} // namespace

template <class TransferFunction>
void SerializeTraits<StoredObject>::Transfer(StoredObject& data, TransferFunction& transfer)
{
    for (const SceneFieldDescription& field : data.value->fields)
        data.writer->Transfer(field, transfer);
}

namespace
{
// The stored fields of one script component and what their references name.
struct ScriptFields
{
    const SceneScriptDescription* script = nullptr;
    ResolvedReferences references;
};

// The objects of the file in the order they are written, each with its
// local id.
class FileContents
{
public:
    void Add(Object& object, int32_t localID)
    {
        Map(object, {0, localID});
        m_Objects.push_back({localID, &object});
    }
    int32_t NextLocalID() const { return m_Objects.empty() ? 1 : m_Objects.back().localID + 1; }
    bool IsEmpty() const { return m_Objects.empty(); }
    // Pointers to object are written as pointers to the object at localID
    // of the file at path (in the data folder); object itself is not
    // written.
    void MapToOtherFile(const Object& object, const std::string& path, int32_t localID)
    {
        auto [file, added] = m_OtherFiles.emplace(path, int32_t(m_OtherFiles.size() + 1));
        if (added)
        {
            ExternalFileRef reference;
            reference.pathName = path;
            m_Writer.AddExternalRef(reference);
        }
        Map(object, {file->second, localID});
    }
    void MapToBuiltinResource(const Object& object, int32_t localID)
    {
        MapToOtherFile(object, kBuiltinResourcesPath, localID);
    }
    // Pointers from other to the objects of this file, written at path.
    void MapObjectsInto(FileContents& other, const std::string& path) const
    {
        for (const Entry& entry : m_Objects)
            other.MapToOtherFile(*entry.object, path, entry.localID);
    }
    // Values stored after the script component's own fields.
    void SetScriptFields(const Object& behaviour, ScriptFields fields)
    {
        m_ScriptFields[behaviour.GetInstanceID()] = std::move(fields);
    }
    // Writes the file, then destroys every object of it.
    bool Write(const std::string& path)
    {
        for (const Entry& entry : m_Objects)
        {
            auto fields = m_ScriptFields.find(entry.object->GetInstanceID());
            if (fields == m_ScriptFields.end())
                m_Writer.AddEngineObject(entry.localID, *entry.object);
            else
                m_Writer.AddEngineObjectWithTrailingFields(entry.localID, *entry.object, StoredFields(fields->second));
        }
        const bool written = m_Writer.WriteFile(path);
        DestroyObjects();
        return written;
    }
    // Destroys every object of the file.
    void DestroyObjects()
    {
        std::vector<InstanceID> ids;
        for (const Entry& entry : m_Objects)
            ids.push_back(entry.object->GetInstanceID());
        // Game objects take their components along.
        for (InstanceID id : ids)
        {
            if (auto* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(id)))
                DestroyObject(gameObject);
        }
        for (InstanceID id : ids)
            DestroyObject(FindObjectByInstanceID(id));
        m_Objects.clear();
    }

private:
    struct Entry
    {
        int32_t localID;
        Object* object;
    };

    void Map(const Object& object, FileReference reference)
    {
        m_Writer.MapInstanceID(object.GetInstanceID(), reference);
        m_References[object.GetInstanceID()] = reference;
    }

    std::vector<SerializedFileWriter::TrailingField> StoredFields(const ScriptFields& values) const
    {
        const StoredFieldWriter writer(values.references,
                                       [this](InstanceID id)
                                       {
                                           auto found = m_References.find(id);
                                           return found != m_References.end() ? found->second : FileReference();
                                       });
        std::vector<SerializedFileWriter::TrailingField> fields;
        for (const SceneFieldDescription& field : values.script->fields)
            fields.push_back(writer.Store(field));
        return fields;
    }

    SerializedFileWriter m_Writer{6, false};
    // The files pointed into, by path, with their file ids (1 and up).
    std::map<std::string, int32_t> m_OtherFiles;
    std::vector<Entry> m_Objects;
    std::map<InstanceID, FileReference> m_References;
    std::map<InstanceID, ScriptFields> m_ScriptFields;
};

GameManager* MakeManager(ClassID classID)
{
    auto* manager = static_cast<GameManager*>(CreateObjectOfClass(classID));
    manager->ResetToDefaults();
    manager->SetName(manager->GetClassName());
    return manager;
}

// The global managers the builder fills in after making them: the
// scripting manager lists the script assets, the shader name registry the
// shaders.
struct FilledManagers
{
    MonoManager& scripting;
    ScriptMapper& shaderNames;
};

// Global slot k is local id k + 1; slots of classes this engine does not
// have yet stay empty, and the player makes defaults for them.
FilledManagers AddGlobalManagers(const SceneDescription& scene, const std::vector<std::string>& assemblies,
                                 FileContents& file)
{
    MonoManager* scripting = nullptr;
    ScriptMapper* shaderNames = nullptr;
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
        else if (auto* audio = ObjectCast<AudioManager>(manager))
        {
            audio->SetStoredVolume(scene.audioVolume);
            audio->SetSpeedOfSound(scene.speedOfSound);
            audio->SetDopplerFactor(scene.dopplerFactor);
        }
        else if (auto* build = ObjectCast<BuildSettings>(manager))
        {
            std::vector<std::string> levels{"Sample/SampleScene.txt"};
            for (const std::string& name : scene.levels)
                levels.push_back("Sample/" + name + ".txt");
            build->SetLevels(levels);
        }
        else if (auto* mono = ObjectCast<MonoManager>(manager))
        {
            for (size_t i = 0; i < assemblies.size(); ++i)
                mono->SetAssemblyEntry(kFirstScriptAssembly + i, assemblies[i], GetLastPathComponent(assemblies[i]));
            scripting = mono;
        }
        else if (auto* mapper = ObjectCast<ScriptMapper>(manager))
        {
            shaderNames = mapper;
        }
        file.Add(*manager, slot + 1);
    }
    return {*scripting, *shaderNames};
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

// The scene's text resources, each a text asset named after the last part of
// its path, listed in the resource manager written with the global managers.
void AddTextResources(const SceneDescription& scene, FileContents& file)
{
    std::vector<Object*> managers;
    Object::FindAllDerivedObjectPointers(ResourceManager::kClassID, &managers);
    if (managers.empty())
        return;
    auto& resources = static_cast<ResourceManager&>(*managers.front());
    for (const SceneTextResource& resource : scene.textResources)
    {
        TextAsset& text = *CreateObject<TextAsset>();
        text.SetName(GetLastPathComponent(resource.path));
        text.SetScript(resource.text);
        file.Add(text, file.NextLocalID());
        resources.GetContainerInternal().emplace(resource.path, PPtr<Object>(&text));
    }
}

void DiscardConsoleText(const char*, size_t)
{
}

// One script asset per script class, shared by every component of it; the
// game's scripts live in its first script assembly. The engine's own script
// classes have their assets in the built-in resources file: the levels
// point at those. The asset of a class some prefab uses lives in the prefab
// file, which stays loaded as the game changes levels; the others live in
// "mainData", where the later levels point.
class ScriptAssets
{
public:
    // levelFiles: the first level's file ("mainData") first.
    ScriptAssets(std::string assemblyIdentifier, std::vector<FileContents*> levelFiles, FileContents& prefabFile,
                 std::set<std::string> prefabClasses)
        : m_AssemblyIdentifier(std::move(assemblyIdentifier))
        , m_LevelFiles(std::move(levelFiles))
        , m_PrefabFile(prefabFile)
        , m_PrefabClasses(std::move(prefabClasses))
    {
    }
    ~ScriptAssets()
    {
        for (MonoScript* script : m_EngineScripts)
            DestroyObject(script);
    }
    ScriptAssets(const ScriptAssets&) = delete;
    ScriptAssets& operator=(const ScriptAssets&) = delete;

    MonoScript& Get(const std::string& className)
    {
        MonoScript*& script = m_Scripts[className];
        if (script == nullptr)
        {
            script = CreateObject<MonoScript>();
            script->SetName(className);
            if (className == kEngineTerrainScript)
            {
                script->Init("", className, kEngineScriptAssembly, false);
                for (FileContents* file : m_LevelFiles)
                    file->MapToBuiltinResource(*script, kBuiltinTerrainScript);
                m_PrefabFile.MapToBuiltinResource(*script, kBuiltinTerrainScript);
                m_EngineScripts.push_back(script);
            }
            else
            {
                script->Init("", className, m_AssemblyIdentifier, false);
            }
        }
        return *script;
    }
    // Each script goes into its file (the engine's own stay in theirs) and
    // into the scripting manager's list, through which the player finds a
    // script by its class (components added by name, scriptable objects,
    // any script object made with new).
    void AddTo(MonoManager& manager) const
    {
        for (const auto& [className, script] : m_Scripts)
        {
            if (std::find(m_EngineScripts.begin(), m_EngineScripts.end(), script) == m_EngineScripts.end())
            {
                FileContents& file = m_PrefabClasses.count(className) != 0 ? m_PrefabFile : *m_LevelFiles.front();
                file.Add(*script, file.NextLocalID());
            }
            manager.AddScript(script->GetInstanceID());
        }
    }

private:
    // The engine's terrain script and where the built-in resources keep it.
    static constexpr const char* kEngineTerrainScript = "Terrain";
    static constexpr const char* kEngineScriptAssembly = "Korva Engine Special";
    static constexpr int32_t kBuiltinTerrainScript = 12000;

    std::string m_AssemblyIdentifier;
    std::vector<FileContents*> m_LevelFiles;
    FileContents& m_PrefabFile;
    std::set<std::string> m_PrefabClasses;
    std::map<std::string, MonoScript*> m_Scripts;
    std::vector<MonoScript*> m_EngineScripts;
};

// The script component of the description on the game object; its fields
// are stored once every object and component of the level is made.
MonoBehaviour& AddScript(GameObject& gameObject, const SceneScriptDescription& script, ScriptAssets& scripts)
{
    auto& behaviour = *CreateObject<MonoBehaviour>();
    behaviour.ResetToDefaults();
    gameObject.AttachComponent(behaviour);
    // The builder runs no scripting runtime, so the component's attempt to
    // bind its script to a class fails here and says so; the player binds it.
    const ConsoleWriter previous = SetConsoleWriter(&DiscardConsoleText);
    behaviour.SetScript(scripts.Get(script.className).GetInstanceID());
    SetConsoleWriter(previous);
    return behaviour;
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
constexpr int32_t kBuiltinDefaultMaterial = 10302;
constexpr int32_t kBuiltinFontMaterial = 10100;

// Unlit, drawn after the opaque objects, blended by the vertex colours' alpha
// and seen from both sides: a band that faces the camera has no back.
constexpr const char* kVertexColorShaderText = "Shader \"Sample/Vertex Colored\" {\n"
                                               "\tSubShader {\n"
                                               "\t\tTags { \"Queue\" = \"Transparent\" }\n"
                                               "\t\tLighting Off ZWrite Off Cull Off Fog { Mode Off } "
                                               "Blend SrcAlpha OneMinusSrcAlpha\n"
                                               "\t\tBindChannels { Bind \"Vertex\", vertex Bind \"Color\", color }\n"
                                               "\t\tPass { }\n"
                                               "\t}\n"
                                               "}\n";

// Lists the shader under the name in its text. One that does not parse here
// has no name of its own and is left out, with a word to the game's author.
void ListShaderByName(const Shader& shader, NameToObjectMap<Shader>& registry)
{
    if (shader.IsSupported())
        registry.Add(shader, shader.GetCustomName());
    else
        std::fprintf(stderr, "the shader \"%s\" does not parse: Shader.Find will not find it\n",
                     shader.GetName().c_str());
}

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
    FileContents& File() const { return m_File; }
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
    Material& GetFontMaterial() { return StandIn<Material>(kBuiltinFontMaterial); }
    // A material of the level: the built-in six-sided sky shader with one
    // texture a face, also of the level.
    Material& MakeSkyMaterial(const std::string& name, const SceneObjectDescription& description)
    {
        Shader& shader = GetBuiltinShader(kBuiltinSixSidedSkyShaderID);
        auto& material = *CreateObject<Material>();
        material.SetName(name);
        material.SetShader(&shader);
        // The faces in the order the shader's passes draw them.
        const char* const faceProperties[6] = {"_FrontTex", "_BackTex", "_RightTex", "_LeftTex", "_UpTex", "_DownTex"};
        const char* const faceNames[6] = {"Front", "Back", "Right", "Left", "Up", "Down"};
        for (int face = 0; face < 6; ++face)
        {
            Texture2D& texture = MakeSkyFace(name + " " + faceNames[face], face, description);
            material.SetTexture(FastPropertyName(faceProperties[face]), &texture);
        }
        m_File.Add(material, m_File.NextLocalID());
        m_Materials[name] = &material;
        return material;
    }
    // A material of the level: the built-in diffuse shader in that colour,
    // or the level's per-pixel lit one.
    Material& MakeColoredMaterial(const std::string& name, const Vector3f& color, bool pixelLit)
    {
        auto& material = *CreateObject<Material>();
        material.SetName(name);
        material.SetShader(pixelLit ? &GetPixelLitShader() : &GetBuiltinShader(kBuiltinDiffuseShaderID));
        material.SetColor(FastPropertyName("_Color"), ColorRGBA{color.x, color.y, color.z, 1.0f});
        m_File.Add(material, m_File.NextLocalID());
        m_Materials[name] = &material;
        return material;
    }
    // A material of the level that draws vertex colours blended over what
    // lies behind, for lines and trails. Its shader is of the level too.
    Material& MakeVertexColorMaterial(const std::string& name)
    {
        if (m_VertexColorShader == nullptr)
        {
            m_VertexColorShader = CreateObject<Shader>();
            m_VertexColorShader->SetName("Sample Vertex Colored");
            m_VertexColorShader->SetScriptText(kVertexColorShaderText);
            m_File.Add(*m_VertexColorShader, m_File.NextLocalID());
        }
        auto& material = *CreateObject<Material>();
        material.SetName(name);
        material.SetShader(m_VertexColorShader);
        m_File.Add(material, m_File.NextLocalID());
        m_Materials[name] = &material;
        return material;
    }
    // Every shader of the built-in resources, for scripts to find by name.
    void ListBuiltinShaders(NameToObjectMap<Shader>& registry)
    {
        for (const BuiltinShaderRow& row : GetBuiltinShaders())
            ListShaderByName(GetBuiltinShader(row.localID), registry);
    }
    // The shaders stored in this file.
    void ListOwnShaders(NameToObjectMap<Shader>& registry) const
    {
        for (const Shader* shader : {m_PixelLitShader, m_VertexColorShader})
        {
            if (shader != nullptr)
                ListShaderByName(*shader, registry);
        }
    }
    // A material of the level or a built-in mesh; null for any other name.
    Object* FindAsset(const std::string& name)
    {
        auto material = m_Materials.find(name);
        if (material != m_Materials.end())
            return material->second;
        return GetMesh(name);
    }

private:
    // A sky face: the top face the zenith's colour, the bottom face the
    // ground's, and the sides the ground below the horizon and above it a
    // fade from the horizon's colour up to the zenith's.
    Texture2D& MakeSkyFace(const std::string& name, int face, const SceneObjectDescription& description)
    {
        constexpr int kFaceSize = 32;
        constexpr int kUpFace = 4;
        constexpr int kDownFace = 5;
        auto& texture = *CreateObject<Texture2D>();
        texture.SetName(name);
        texture.InitTexture(kFaceSize, kFaceSize, kTexFormatRGB24, false, 1);
        texture.SetWrapMode(kTexWrapClamp);
        const auto toColor = [](const Vector3f& v) { return ColorRGBA{v.x, v.y, v.z, 1.0f}; };
        for (int y = 0; y < kFaceSize; ++y)
        {
            // 0 at the horizon, 1 at the face's top edge.
            const float height = (float(y) + 0.5f) / kFaceSize * 2.0f - 1.0f;
            Vector3f color = description.skyGround;
            if (face == kUpFace)
                color = description.skyZenith;
            else if (face != kDownFace && height >= 0.0f)
                color = description.skyHorizon + (description.skyZenith - description.skyHorizon) * height;
            for (int x = 0; x < kFaceSize; ++x)
                texture.SetPixel(0, x, y, toColor(color));
        }
        texture.Apply();
        m_File.Add(texture, m_File.NextLocalID());
        return texture;
    }

    // The stand-in has the built-in shader's text: a material stores the
    // properties its shader declares, its colour among them, and the
    // registry of shader names lists it by the name in its text.
    Shader& GetBuiltinShader(int32_t localID)
    {
        const bool made = m_ByLocalID.contains(localID);
        Shader& shader = StandIn<Shader>(localID);
        if (!made)
            shader.SetScriptText(FindBuiltinShaderText(localID));
        return shader;
    }

    // Made once and stored in the level; its text is kept whether or not
    // the builder's device can run it.
    Shader& GetPixelLitShader()
    {
        if (m_PixelLitShader == nullptr)
        {
            m_PixelLitShader = CreateObject<Shader>();
            m_PixelLitShader->SetName("Sample-PixelLit");
            m_PixelLitShader->SetScriptText(GetPixelLitShaderText());
            m_File.Add(*m_PixelLitShader, m_File.NextLocalID());
        }
        return *m_PixelLitShader;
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
    Shader* m_PixelLitShader = nullptr;
    Shader* m_VertexColorShader = nullptr;
    std::map<int32_t, Object*> m_ByLocalID;
    std::vector<Object*> m_StandIns;
    std::map<std::string, Material*> m_Materials;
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

// A joint tied to the body of a named object, which may come later in the
// description, or to the world.
bool AddJoint(GameObject& gameObject, const SceneJointDescription& description,
              const std::map<std::string, GameObject*>& made)
{
    Rigidbody* connected = nullptr;
    if (!description.connectedObject.empty())
    {
        const auto found = made.find(description.connectedObject);
        connected = found != made.end() ? found->second->GetComponent<Rigidbody>() : nullptr;
        if (connected == nullptr)
        {
            std::fprintf(stderr, "line %d: %s is no object of the level with a Rigidbody\n", description.line,
                         description.connectedObject.c_str());
            return false;
        }
    }
    Component* component = AddNamedComponent(gameObject, description.className, description.line);
    if (component == nullptr)
        return false;
    auto* joint = dynamic_cast<Joint*>(component);
    if (joint == nullptr)
    {
        std::fprintf(stderr, "line %d: %s is no joint\n", description.line, description.className.c_str());
        return false;
    }
    joint->SetAnchor(description.anchor);
    joint->SetAxis(description.axis);
    joint->SetConnectedBody(connected != nullptr ? connected->GetInstanceID() : 0);
    return true;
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
    // A mesh collider the object's components brought collides with the
    // mesh it shows.
    if (auto* collider = gameObject.GetComponent<MeshCollider>())
        collider->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
    Material& material = description.hasColor ? builtins.MakeColoredMaterial(description.name + " Material",
                                                                             description.color, description.pixelLit)
                                              : builtins.GetDefaultMaterial();
    renderer->SetMaterial(material.GetInstanceID(), 0);
    return true;
}

// A text mesh in the built-in font, drawn by a mesh renderer with the font's
// material; the player lays the text out when the level loads.
bool AddText(GameObject& gameObject, const SceneObjectDescription& description, BuiltinReferences& builtins)
{
    auto* renderer = static_cast<Renderer*>(AddNamedComponent(gameObject, "MeshRenderer", description.line));
    if (renderer == nullptr)
        return false;
    auto* text = static_cast<TextMesh*>(AddNamedComponent(gameObject, "TextMesh", description.line));
    if (text == nullptr)
        return false;
    text->SetCharacterSize(description.textSize);
    text->SetAnchor(description.textAnchor);
    text->SetText(description.text);
    renderer->SetMaterial(builtins.GetFontMaterial().GetInstanceID(), 0);
    return true;
}

// A trail behind the moving object: the description's width at the object
// narrowing to a quarter at the tail, its colour fading out towards the tail.
bool AddTrail(GameObject& gameObject, const SceneObjectDescription& description, BuiltinReferences& builtins)
{
    auto* trail = static_cast<TrailRenderer*>(AddNamedComponent(gameObject, "TrailRenderer", description.line));
    if (trail == nullptr)
        return false;
    trail->SetTime(description.trailTime);
    trail->SetStartWidth(description.trailWidth);
    trail->SetEndWidth(description.trailWidth * 0.25f);
    const Vector3f& c = description.trailColor;
    const float alphas[LineParameters::kGradientKeyCount] = {1.0f, 0.85f, 0.6f, 0.3f, 0.0f};
    TrailGradient colors;
    for (int i = 0; i < LineParameters::kGradientKeyCount; ++i)
        colors.colors[i] = ColorRGBA32::FromColorRGBA({c.x, c.y, c.z, alphas[i]});
    trail->SetColors(colors);
    trail->SetMaterial(builtins.MakeVertexColorMaterial(description.name + " Trail").GetInstanceID(), 0);
    return true;
}

// A fountain of sparks shooting up from the object, falling under gravity
// and bouncing off colliders, bright at first and fading as they die.
bool AddSparks(GameObject& gameObject, const SceneObjectDescription& description, BuiltinReferences& builtins)
{
    auto* emitter = static_cast<EllipsoidParticleEmitter*>(
        AddNamedComponent(gameObject, "EllipsoidParticleEmitter", description.line));
    auto* animator =
        static_cast<ParticleAnimator*>(AddNamedComponent(gameObject, "ParticleAnimator", description.line));
    auto* collider =
        static_cast<WorldParticleCollider*>(AddNamedComponent(gameObject, "WorldParticleCollider", description.line));
    auto* renderer =
        static_cast<ParticleRenderer*>(AddNamedComponent(gameObject, "ParticleRenderer", description.line));
    if (emitter == nullptr || animator == nullptr || collider == nullptr || renderer == nullptr)
        return false;
    emitter->minEmission = emitter->maxEmission = description.sparksRate;
    emitter->minEnergy = 1.2f;
    emitter->maxEnergy = 1.8f;
    emitter->minSize = 0.12f;
    emitter->maxSize = 0.18f;
    emitter->ellipsoid = {0.05f, 0.05f, 0.05f};
    emitter->localVelocity = {0.0f, 4.0f, 0.0f};
    emitter->rndVelocity = {1.2f, 0.8f, 1.2f};
    animator->force = {0.0f, -9.81f, 0.0f};
    const Vector3f& c = description.sparksColor;
    const float alphas[ParticleAnimator::kColorKeyCount] = {1.0f, 1.0f, 0.9f, 0.6f, 0.2f};
    ColorRGBA colors[ParticleAnimator::kColorKeyCount];
    for (int i = 0; i < ParticleAnimator::kColorKeyCount; ++i)
        colors[i] = {c.x, c.y, c.z, alphas[i]};
    animator->SetColorAnimation(colors);
    collider->bounceFactor = 0.5f;
    renderer->SetMaterial(builtins.MakeVertexColorMaterial(description.name + " Sparks").GetInstanceID(), 0);
    return true;
}

// A line of one width and colour through the described world positions.
bool AddLine(GameObject& gameObject, const SceneObjectDescription& description, BuiltinReferences& builtins)
{
    auto* line = static_cast<LineRenderer*>(AddNamedComponent(gameObject, "LineRenderer", description.line));
    if (line == nullptr)
        return false;
    line->SetUseWorldSpace(true);
    line->SetVertexCount(static_cast<int>(description.linePoints.size()));
    for (size_t i = 0; i < description.linePoints.size(); ++i)
        line->SetPosition(static_cast<int>(i), description.linePoints[i]);
    line->SetWidth(description.lineWidth, description.lineWidth);
    const Vector3f& c = description.lineColor;
    line->SetColors({c.x, c.y, c.z, 1.0f}, {c.x, c.y, c.z, 1.0f});
    line->SetMaterial(builtins.MakeVertexColorMaterial(description.name + " Line").GetInstanceID(), 0);
    return true;
}

// A GUI text of the described text in the built-in font.
bool AddGUIText(GameObject& gameObject, const SceneObjectDescription& description)
{
    auto* text = static_cast<GUIText*>(AddNamedComponent(gameObject, "GUIText", description.line));
    if (text == nullptr)
        return false;
    text->SetText(description.guiText);
    return true;
}

// A GUI texture of a square image of the level: the colour inside a white
// frame of 4 pixels, which stays 4 pixels wide on the screen.
bool AddGUITexture(GameObject& gameObject, const SceneObjectDescription& description, FileContents& file)
{
    constexpr int kFrame = 4;
    const int size = description.guiTextureSize;
    auto& texture = *CreateObject<Texture2D>();
    texture.SetName(description.name + " Image");
    texture.InitTexture(size, size, kTexFormatARGB32, false, 1);
    texture.SetWrapMode(kTexWrapClamp);
    const Vector3f& c = description.guiTextureColor;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const bool frame = x < kFrame || y < kFrame || x >= size - kFrame || y >= size - kFrame;
            texture.SetPixel(0, x, y, frame ? ColorRGBA{1, 1, 1, 1} : ColorRGBA{c.x, c.y, c.z, 1});
        }
    }
    texture.Apply();
    file.Add(texture, file.NextLocalID());
    auto* element = static_cast<GUITexture*>(AddNamedComponent(gameObject, "GUITexture", description.line));
    if (element == nullptr)
        return false;
    const float half = static_cast<float>(size) / 2.0f;
    element->SetPixelInset({-half, -half, static_cast<float>(size), static_cast<float>(size)});
    element->SetBorders(kFrame, kFrame, kFrame, kFrame);
    element->SetTexture(&texture);
    return true;
}

// A skybox of the described colours, which the object's camera clears to.
bool AddSkybox(GameObject& gameObject, const SceneObjectDescription& description, BuiltinReferences& builtins)
{
    auto* skybox = static_cast<Skybox*>(AddNamedComponent(gameObject, "Skybox", description.line));
    if (skybox == nullptr)
        return false;
    skybox->SetMaterial(builtins.MakeSkyMaterial(description.name + " Sky", description).GetInstanceID());
    return true;
}

// The level's lens flare, made on first use: a soft round glow drawn into a
// texture of the level, shown large where the light is and as two smaller
// tinted copies on the way towards the middle of the view.
class LevelFlare
{
public:
    explicit LevelFlare(FileContents& file)
        : m_File(file)
    {
    }

    Flare& Get()
    {
        if (m_Flare == nullptr)
            m_Flare = &Make();
        return *m_Flare;
    }

private:
    Flare& Make()
    {
        constexpr int kSize = 64;
        auto& texture = *CreateObject<Texture2D>();
        texture.SetName("Flare Glow");
        texture.InitTexture(kSize, kSize, kTexFormatRGB24, false, 1);
        texture.SetWrapMode(kTexWrapClamp);
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                const float dx = (float(x) + 0.5f) / (kSize / 2) - 1.0f;
                const float dy = (float(y) + 0.5f) / (kSize / 2) - 1.0f;
                const float falloff = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                const float glow = falloff * falloff;
                texture.SetPixel(0, x, y, ColorRGBA{glow, glow, glow, 1.0f});
            }
        }
        texture.Apply();
        m_File.Add(texture, m_File.NextLocalID());

        auto& flare = *CreateObject<Flare>();
        flare.ResetToDefaults();
        flare.SetName("Lamp Flare");
        flare.SetTexture(&texture);
        // Layout 2: the whole texture is image 0.
        flare.SetTextureLayout(2);
        const auto element = [](float position, float size, const ColorRGBA& color)
        {
            FlareElement e;
            e.m_Position = position;
            e.m_Size = size;
            e.m_Color = color;
            return e;
        };
        flare.SetElements({element(0.0f, 12.0f, {1.0f, 1.0f, 1.0f, 1.0f}),
                           element(0.25f, 6.0f, {0.5f, 0.7f, 1.0f, 1.0f}),
                           element(0.45f, 4.0f, {0.6f, 1.0f, 0.6f, 1.0f})});
        flare.SetUseFog(false);
        m_File.Add(flare, m_File.NextLocalID());
        return flare;
    }

    FileContents& m_File;
    Flare* m_Flare = nullptr;
};

// A light of the described type; the object's rotation aims it.
bool AddLight(GameObject& gameObject, const SceneObjectDescription& description, LevelFlare& levelFlare)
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
    light->SetRange(description.lightRange);
    light->SetDrawHalo(description.halo);
    if (description.flare)
        light->SetFlare(levelFlare.Get().GetInstanceID());
    if (!description.lightShadows.empty())
    {
        ShadowSettings shadows = light->GetShadows();
        shadows.m_Type =
            description.lightShadows == "soft" ? ShadowSettings::kSoftShadows : ShadowSettings::kHardShadows;
        light->SetShadows(shadows);
    }
    return true;
}

// The wrap mode the animation component gives all its clips' states: the
// clips' own when they share one, else the default, under which each clip
// wraps as its curves do.
int32_t SharedWrapMode(const std::vector<SceneClipDescription>& clips)
{
    for (const SceneClipDescription& clip : clips)
    {
        if (clip.wrapMode != clips.front().wrapMode)
            return kWrapModeDefault;
    }
    return clips.front().wrapMode;
}

// The clips of the description, made as assets of the level, played by an
// animation component that starts the first as the level loads. Each clip's
// curves wrap as the clip's line says.
bool AddAnimation(GameObject& gameObject, const SceneObjectDescription& description, FileContents& file)
{
    auto* animation = static_cast<Animation*>(AddNamedComponent(gameObject, "Animation", description.line));
    if (animation == nullptr)
        return false;
    std::vector<AnimationClip*> clips;
    for (const SceneClipDescription& clipDescription : description.clips)
    {
        auto& clip = *CreateObject<AnimationClip>();
        clip.SetName(clipDescription.name);
        for (const SceneCurveDescription& curveDescription : clipDescription.curves)
        {
            const ClassID classID = GetClassRegistry().ClassIDFromName(curveDescription.className);
            if (classID == kNoClassID)
            {
                std::fprintf(stderr, "line %d: %s is no engine class\n", curveDescription.line,
                             curveDescription.className.c_str());
                DestroyObject(&clip);
                return false;
            }
            // Straight lines between the keys: each key's slopes are those
            // of the segments beside it.
            const auto& keys = curveDescription.keys;
            AnimationCurve<float> curve;
            curve.SetPreWrapMode(clipDescription.wrapMode);
            curve.SetPostWrapMode(clipDescription.wrapMode);
            for (size_t i = 0; i < keys.size(); ++i)
            {
                const size_t before = i == 0 ? 0 : i - 1;
                const size_t after = i + 1 < keys.size() ? i + 1 : i;
                Keyframe<float> key;
                key.time = keys[i].first;
                key.value = keys[i].second;
                key.inSlope =
                    (keys[i].second - keys[before].second) / std::max(keys[i].first - keys[before].first, 1e-6f);
                key.outSlope =
                    (keys[after].second - keys[i].second) / std::max(keys[after].first - keys[i].first, 1e-6f);
                if (i == 0)
                    key.inSlope = key.outSlope;
                if (i + 1 == keys.size())
                    key.outSlope = key.inSlope;
                curve.AddKey(key);
            }
            clip.SetCurve(curveDescription.path, classID, 0, curveDescription.attribute, &curve);
        }
        for (const SceneEventDescription& eventDescription : clipDescription.events)
        {
            AnimationEvent event;
            event.time = eventDescription.time;
            event.functionName = eventDescription.functionName;
            clip.AddEvent(event);
        }
        file.Add(clip, file.NextLocalID());
        clips.push_back(&clip);
    }
    animation->SetClips(clips);
    animation->SetClip(clips.front());
    animation->SetWrapMode(SharedWrapMode(description.clips));
    animation->SetPlayAutomatically(true);
    return true;
}

// A tone of the object: an Ogg Vorbis clip of the level named
// "OBJECT CLIPNAME", made here, on an audio source of the object that loops
// it from the start or waits for a script to play it.
struct ToneSound
{
    const char* clipName;
    float hz;
    double seconds;
    bool loopFromStart;
};

bool AddToneSound(GameObject& gameObject, const SceneObjectDescription& description, const ToneSound& tone,
                  FileContents& file)
{
    const std::vector<uint8_t> ogg = MakeOggVorbis({1, 22050, tone.seconds, tone.hz, 0.3f});
    auto& clip = *CreateObject<AudioClip>();
    clip.SetName(description.name + " " + tone.clipName);
    if (!clip.InitFromOggVorbis(ogg.data(), ogg.size()))
    {
        std::fprintf(stderr, "line %d: the sound could not be encoded\n", description.line);
        return false;
    }
    file.Add(clip, file.NextLocalID());
    auto* source = static_cast<AudioSource*>(AddNamedComponent(gameObject, "AudioSource", description.line));
    if (source == nullptr)
        return false;
    source->SetClip(&clip);
    source->SetLoop(tone.loopFromStart);
    source->SetPlayOnAwake(tone.loopFromStart);
    return true;
}

// The first component of the game object of the class: an engine class
// (or one derived from it), or a script class.
Component* FindComponentOfClass(GameObject& gameObject, const std::string& className)
{
    const ClassID classID = GetClassRegistry().ClassIDFromName(className);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (classID != kNoClassID && component->IsDerivedFromClass(classID))
            return component;
        auto* behaviour = ObjectCast<MonoBehaviour>(component);
        const MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
        if (script != nullptr && script->GetScriptClassName() == className)
            return component;
    }
    return nullptr;
}

// Finds what the reference values of script fields name, once every object,
// component and asset of the level is made.
class ReferenceResolver
{
public:
    ReferenceResolver(const std::map<std::string, GameObject*>& made, BuiltinReferences& assets)
        : m_Made(made)
        , m_Assets(assets)
    {
    }

    // False after saying on which line a value names nothing of the level
    // or an array's objects differ in their fields.
    bool Resolve(const std::vector<SceneFieldDescription>& fields, ResolvedReferences& out)
    {
        for (const SceneFieldDescription& field : fields)
        {
            for (const SceneFieldValue& value : field.values)
            {
                if (field.kind == SceneFieldKind::kClass && !Resolve(value.fields, out))
                    return false;
                if (field.kind != SceneFieldKind::kGameObject && field.kind != SceneFieldKind::kComponent &&
                    field.kind != SceneFieldKind::kAsset)
                    continue;
                const Object* target = Find(field.kind, value);
                if (target == nullptr)
                    return false;
                out[&value] = target->GetInstanceID();
            }
        }
        return CheckElementLayouts(fields, out);
    }

private:
    const Object* Find(SceneFieldKind kind, const SceneFieldValue& value)
    {
        if (kind == SceneFieldKind::kAsset)
        {
            const Object* asset = m_Assets.FindAsset(value.text);
            if (asset == nullptr)
                std::fprintf(stderr, "line %d: no asset of the level is named %s\n", value.line, value.text.c_str());
            return asset;
        }
        auto gameObject = m_Made.find(value.text);
        if (gameObject == m_Made.end())
        {
            std::fprintf(stderr, "line %d: no object named %s\n", value.line, value.text.c_str());
            return nullptr;
        }
        if (kind == SceneFieldKind::kGameObject)
            return gameObject->second;
        const Component* component = FindComponentOfClass(*gameObject->second, value.className);
        if (component == nullptr)
            std::fprintf(stderr, "line %d: %s has no %s\n", value.line, value.text.c_str(), value.className.c_str());
        return component;
    }

    // An array stores one description of its elements, so the objects of
    // an array of a serializable class must hold the same fields.
    static bool CheckElementLayouts(const std::vector<SceneFieldDescription>& fields,
                                    const ResolvedReferences& references)
    {
        const StoredFieldWriter writer(references, [](InstanceID) { return FileReference(); });
        for (const SceneFieldDescription& field : fields)
        {
            if (field.kind != SceneFieldKind::kClass || !field.isArray || field.values.empty())
                continue;
            const TypeTree first = writer.ElementTree(field.values.front());
            for (const SceneFieldValue& value : field.values)
            {
                if (!TypeTree::IsEqual(first, writer.ElementTree(value)))
                {
                    std::fprintf(stderr, "line %d: an element of %s holds other fields than its first\n", value.line,
                                 field.name.c_str());
                    return false;
                }
            }
        }
        return true;
    }

    const std::map<std::string, GameObject*>& m_Made;
    BuiltinReferences& m_Assets;
};

// A tapered square tube from the object's origin up its local y axis, each
// side with its own vertices so it is lit flat; around each bone's rest
// height the vertices go over from the bone below to it, so the tube bends
// smoothly at the joint.
Mesh& MakeTentacleMesh(const SceneObjectDescription& description, const std::vector<float>& boneHeights)
{
    constexpr int kRings = 16;
    const Vector3f up = {0.0f, 1.0f, 0.0f};
    const Vector3f normals[4] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> vertexNormals;
    std::vector<BoneInfluence> influences;
    std::vector<uint16_t> triangles;
    for (int ring = 0; ring <= kRings; ++ring)
    {
        const float y = description.skinLength * float(ring) / kRings;
        const float half = description.skinWidth * 0.5f * (1.0f - 0.65f * float(ring) / kRings);
        // The first bone, until a joint takes over across a quarter of the
        // span on either side of it.
        BoneInfluence influence;
        influence.weight[0] = 1.0f;
        for (size_t joint = 1; joint < boneHeights.size(); ++joint)
        {
            const float reach = 0.25f * std::max(boneHeights[joint] - boneHeights[joint - 1], 1e-3f);
            if (y < boneHeights[joint] - reach)
                break;
            const float upper = std::min((y - (boneHeights[joint] - reach)) / (2.0f * reach), 1.0f);
            influence.boneIndex[0] = int32_t(joint - 1);
            influence.boneIndex[1] = int32_t(joint);
            influence.weight[0] = 1.0f - upper;
            influence.weight[1] = upper;
        }
        for (const Vector3f& normal : normals)
        {
            // Clockwise seen from outside, as the engine's front faces are.
            const Vector3f right = CrossProduct(normal, up);
            for (const float side : {-1.0f, 1.0f})
            {
                vertices.push_back(normal * half + right * (side * half) + up * y);
                vertexNormals.push_back(normal);
                influences.push_back(influence);
            }
        }
    }
    for (int ring = 0; ring < kRings; ++ring)
    {
        for (int side = 0; side < 4; ++side)
        {
            const uint16_t lowLeft = uint16_t(ring * 8 + side * 2);
            const uint16_t highLeft = uint16_t(lowLeft + 8);
            triangles.insert(triangles.end(), {lowLeft, highLeft, uint16_t(highLeft + 1), lowLeft,
                                               uint16_t(highLeft + 1), uint16_t(lowLeft + 1)});
        }
    }
    auto& mesh = *CreateObject<Mesh>();
    mesh.SetName(description.name + " Mesh");
    mesh.SetVertices(vertices.data(), vertices.size());
    mesh.SetNormals(vertexNormals.data(), vertexNormals.size());
    mesh.SetBoneWeights(influences.data(), influences.size());
    mesh.SetIndices(triangles.data(), triangles.size(), 0, kMeshIndices16Bit);
    mesh.RecalculateBounds();
    return mesh;
}

// The object's tentacle: a skinned mesh renderer drawing it in the object's
// colour, its bones the named objects, their bind poses taken from where
// they are now; it pauses the object's animation while no camera sees it.
bool AddSkinnedTentacle(GameObject& gameObject, const SceneObjectDescription& description,
                        const std::map<std::string, GameObject*>& made, BuiltinReferences& builtins, FileContents& file)
{
    Transform& root = *gameObject.GetComponent<Transform>();
    const Matrix4x4f rootToWorld = root.GetLocalToWorldMatrixNoScale();
    const Matrix4x4f worldToRoot = root.GetWorldToLocalMatrixNoScale();
    std::vector<PPtr<Transform>> bones;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<float> boneHeights;
    for (const std::string& name : description.skinBones)
    {
        auto bone = made.find(name);
        if (bone == made.end())
        {
            std::fprintf(stderr, "line %d: no object %s to be a bone of %s\n", description.line, name.c_str(),
                         description.name.c_str());
            return false;
        }
        Transform& transform = *bone->second->GetComponent<Transform>();
        Matrix4x4f worldToBone;
        InvertMatrix4x4(transform.GetLocalToWorldMatrix(), worldToBone);
        bones.emplace_back(&transform);
        bindPoses.push_back(MultiplyMatrices4x4(worldToBone, rootToWorld));
        boneHeights.push_back(worldToRoot.TransformPoint(transform.GetPosition()).y);
    }
    auto* renderer =
        static_cast<SkinnedMeshRenderer*>(AddNamedComponent(gameObject, "SkinnedMeshRenderer", description.line));
    if (renderer == nullptr)
        return false;
    Mesh& mesh = MakeTentacleMesh(description, boneHeights);
    mesh.SetBindposes(bindPoses.data(), bindPoses.size());
    file.Add(mesh, file.NextLocalID());
    renderer->SetSharedMesh(&mesh);
    renderer->SetBones(bones);
    renderer->SetQuality(2);
    const Vector3f color = description.hasColor ? description.color : Vector3f{1.0f, 1.0f, 1.0f};
    renderer->SetMaterial(
        builtins.MakeColoredMaterial(description.name + " Material", color, description.pixelLit).GetInstanceID(), 0);
    if (Component* animation = gameObject.GetComponentOfClass(ClassIDs::kAnimation))
        renderer->SetAnimationToCull(animation->GetInstanceID());
    return true;
}

// A network view observing the object's transform. Views of the level get
// scene view ids in the description's order; a prefab's get theirs when the
// game instantiates it.
void AddNetworkView(GameObject& gameObject, const SceneObjectDescription& description, uint32_t& nextSceneViewID)
{
    auto& view = *CreateObject<NetworkView>();
    view.ResetToDefaults();
    gameObject.AttachComponent(view);
    view.SetObserved(gameObject.GetComponent<Transform>());
    if (!description.prefab)
        view.SetViewID(NetworkViewID::Scene(nextSceneViewID++, 0));
}

// Where an object's assets go: its level's file, or the prefab file for a
// prefab.
struct ObjectFiles
{
    // One a level, the first level's ("mainData") first.
    std::vector<BuiltinReferences*> levels;
    BuiltinReferences& prefabs;

    BuiltinReferences& For(const SceneObjectDescription& description) const
    {
        return description.prefab ? prefabs : *levels[size_t(description.level)];
    }
};

// The objects each file's objects may name (as a parent, a joint's body, a
// bone or a field's value): those of their own file, and the prefabs.
using NamedObjects = std::map<std::string, GameObject*>;
std::map<const FileContents*, NamedObjects> ObjectsNamedFromEachFile(const SceneDescription& scene,
                                                                     const ObjectFiles& files, const NamedObjects& made)
{
    std::map<const FileContents*, NamedObjects> named;
    for (const SceneObjectDescription& description : scene.objects)
    {
        auto found = made.find(description.name);
        if (found == made.end())
            continue;
        named[&files.For(description).File()].emplace(description.name, found->second);
        if (!description.prefab)
            continue;
        for (const BuiltinReferences* level : files.levels)
            named[&level->File()].emplace(description.name, found->second);
    }
    return named;
}

bool BuildObjects(const SceneDescription& scene, ScriptAssets& scripts, const ObjectFiles& files,
                  std::map<std::string, GameObject*>& made)
{
    std::map<const FileContents*, LevelFlare> flares;
    const auto flareOf = [&flares](FileContents& file) -> LevelFlare&
    { return flares.try_emplace(&file, file).first->second; };
    uint32_t nextSceneViewID = 1;
    for (const SceneObjectDescription& description : scene.objects)
    {
        if (made.count(description.name) != 0)
        {
            std::fprintf(stderr, "line %d: a second object named %s\n", description.line, description.name.c_str());
            return false;
        }
        BuiltinReferences& builtins = files.For(description);
        FileContents& file = builtins.File();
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
        if (!description.text.empty() && !AddText(gameObject, description, builtins))
            return false;
        if (!description.guiText.empty() && !AddGUIText(gameObject, description))
            return false;
        if (description.trailTime > 0.0f && !AddTrail(gameObject, description, builtins))
            return false;
        if (description.linePoints.size() >= 2 && !AddLine(gameObject, description, builtins))
            return false;
        if (description.sparksRate > 0.0f && !AddSparks(gameObject, description, builtins))
            return false;
        if (description.guiTextureSize > 0 && !AddGUITexture(gameObject, description, file))
            return false;
        if (!description.light.empty() && !AddLight(gameObject, description, flareOf(file)))
            return false;
        if (description.hasSkybox && !AddSkybox(gameObject, description, builtins))
            return false;
        if (!description.clips.empty() && !AddAnimation(gameObject, description, file))
            return false;
        if (description.soundHz > 0.0f &&
            !AddToneSound(gameObject, description, {"Sound", description.soundHz, 2.0, true}, file))
            return false;
        if (description.bounceHz > 0.0f &&
            !AddToneSound(gameObject, description, {"Bounce", description.bounceHz, 0.2, false}, file))
            return false;
        if (description.networkView)
            AddNetworkView(gameObject, description, nextSceneViewID);
    }
    // The levels and the prefabs live in files of their own.
    const std::map<const FileContents*, NamedObjects> named = ObjectsNamedFromEachFile(scene, files, made);
    const auto namedFrom = [&](const SceneObjectDescription& description) -> const NamedObjects&
    { return named.at(&files.For(description).File()); };
    std::set<std::string> prefabNames;
    for (const SceneObjectDescription& description : scene.objects)
    {
        if (description.prefab)
            prefabNames.insert(description.name);
    }
    std::vector<std::pair<MonoBehaviour*, const SceneScriptDescription*>> behaviours;
    std::vector<const SceneObjectDescription*> behaviourObjects;
    for (const SceneObjectDescription& description : scene.objects)
    {
        for (const SceneScriptDescription& script : description.scripts)
        {
            behaviours.emplace_back(&AddScript(*made[description.name], script, scripts), &script);
            behaviourObjects.push_back(&description);
        }
        if (description.parent.empty())
            continue;
        // The parent is of the object's own level, or a prefab of a prefab.
        const NamedObjects& candidates = namedFrom(description);
        auto parent = candidates.find(description.parent);
        Transform* child = made[description.name]->GetComponent<Transform>();
        if (parent == candidates.end() || prefabNames.count(description.parent) != size_t(description.prefab) ||
            !child->SetParent(parent->second->GetComponent<Transform>(), false))
        {
            std::fprintf(stderr, "line %d: %s cannot be the parent of %s\n", description.line,
                         description.parent.c_str(), description.name.c_str());
            return false;
        }
    }
    for (const SceneObjectDescription& description : scene.objects)
    {
        for (const SceneJointDescription& joint : description.joints)
        {
            if (!AddJoint(*made[description.name], joint, namedFrom(description)))
                return false;
        }
        // Bind poses are taken with every object in its place.
        if (!description.skinBones.empty() &&
            !AddSkinnedTentacle(*made[description.name], description, namedFrom(description), files.For(description),
                                files.For(description).File()))
            return false;
    }
    // Fields may refer to objects and components described after theirs.
    for (size_t i = 0; i < behaviours.size(); ++i)
    {
        const auto& [behaviour, script] = behaviours[i];
        BuiltinReferences& assets = files.For(*behaviourObjects[i]);
        ReferenceResolver resolver(namedFrom(*behaviourObjects[i]), assets);
        ScriptFields fields{script, {}};
        if (!resolver.Resolve(script->fields, fields.references))
            return false;
        assets.File().SetScriptFields(*behaviour, std::move(fields));
    }
    return true;
}

// Each object made with its components, in the description's order, into the
// level's file or the prefab file.
void AddObjects(const SceneDescription& scene, const std::map<std::string, GameObject*>& made, const ObjectFiles& files)
{
    // A failed build may stop before every object is made, or at a second
    // object of one name.
    std::set<std::string> added;
    for (const SceneObjectDescription& description : scene.objects)
    {
        auto found = made.find(description.name);
        if (found == made.end() || !added.insert(description.name).second)
            continue;
        FileContents& file = files.For(description).File();
        GameObject& gameObject = *found->second;
        // A prefab is stored inactive, so loading it starts none of its
        // scripts; its copies are activated as they are made.
        if (description.prefab)
            gameObject.Deactivate();
        file.Add(gameObject, file.NextLocalID());
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            file.Add(*gameObject.GetComponentAtIndex(i), file.NextLocalID());
    }
}

// The classes of the scripts that prefabs carry.
std::set<std::string> PrefabScriptClasses(const SceneDescription& scene)
{
    std::set<std::string> classes;
    for (const SceneObjectDescription& description : scene.objects)
    {
        if (!description.prefab)
            continue;
        for (const SceneScriptDescription& script : description.scripts)
            classes.insert(script.className);
    }
    return classes;
}

// A prefab's asset id, the same for every build of the same name, so the
// players of one game agree on it.
GUID PrefabGUID(const std::string& name)
{
    GUID guid;
    uint64_t hash = 14695981039346656037ull;
    for (int word = 0; word < 4; ++word)
    {
        for (char c : name)
            hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        hash = (hash ^ uint64_t(word + 1)) * 1099511628211ull;
        guid.data[word] = uint32_t(hash >> 32);
    }
    return guid;
}

// Every prefab that is not part of another is listed in the network manager
// for network instantiation.
void ListPrefabs(const SceneDescription& scene, const std::map<std::string, GameObject*>& made)
{
    std::vector<Object*> managers;
    Object::FindAllDerivedObjectPointers(NetworkManager::kClassID, &managers);
    if (managers.empty())
        return;
    std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs;
    for (const SceneObjectDescription& description : scene.objects)
    {
        auto found = made.find(description.name);
        if (description.prefab && description.parent.empty() && found != made.end())
            prefabs[PrefabGUID(description.name)] = PPtr<GameObject>(found->second);
    }
    static_cast<NetworkManager&>(*managers.front()).SetAssetToPrefab(std::move(prefabs));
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
    // The physics manager's defaults are those of the physics layer the
    // player runs on.
    GetEngineSubsystem(EngineLink::kPhysicsWorld).install();
    // Materials parse their shader when they are given one, which needs a
    // device.
    ScopedRecordingDevice device;
    // The first level's file, "mainData", holds the global managers too;
    // level i >= 1 is the file "level" followed by i - 1.
    std::vector<std::unique_ptr<FileContents>> levelFiles;
    for (size_t level = 0; level <= scene.levels.size(); ++level)
        levelFiles.push_back(std::make_unique<FileContents>());
    FileContents& file = *levelFiles.front();
    FileContents prefabFile;
    const FilledManagers managers = AddGlobalManagers(scene, arguments.assemblies, file);
    std::vector<FileContents*> levelFilePointers;
    for (const std::unique_ptr<FileContents>& levelFile : levelFiles)
    {
        AddLevelManagers(*levelFile);
        levelFilePointers.push_back(levelFile.get());
    }
    ScriptAssets scripts(arguments.assemblies.empty() ? std::string() : GetLastPathComponent(arguments.assemblies[0]),
                         levelFilePointers, prefabFile, PrefabScriptClasses(scene));
    for (const std::string& className : scene.scripts)
        scripts.Get(className);
    std::map<std::string, GameObject*> made;
    bool written = false;
    {
        BuiltinReferences prefabBuiltins(prefabFile);
        std::vector<std::unique_ptr<BuiltinReferences>> levelBuiltins;
        ObjectFiles files{{}, prefabBuiltins};
        for (const std::unique_ptr<FileContents>& levelFile : levelFiles)
        {
            levelBuiltins.push_back(std::make_unique<BuiltinReferences>(*levelFile));
            files.levels.push_back(levelBuiltins.back().get());
        }
        const bool built = BuildObjects(scene, scripts, files, made);
        scripts.AddTo(managers.scripting);
        AddObjects(scene, made, files);
        AddTextResources(scene, file);
        ListPrefabs(scene, made);
        if (built)
        {
            // The prefabs' file and the later levels sit beside "mainData"
            // in the data folder.
            NameToObjectMap<Shader>& shaderNames = managers.shaderNames.GetShaders();
            files.levels.front()->ListBuiltinShaders(shaderNames);
            for (size_t level = 0; level < levelFiles.size(); ++level)
            {
                prefabFile.MapObjectsInto(*levelFiles[level], kPrefabFileName);
                if (level > 0)
                    file.MapObjectsInto(*levelFiles[level], kMainDataFileName);
                files.levels[level]->ListOwnShaders(shaderNames);
            }
            files.prefabs.ListOwnShaders(shaderNames);
            const std::string folder = DeleteLastPathComponent(arguments.output);
            const auto besideOutput = [&folder](const std::string& name)
            { return folder.empty() ? name : AppendPathName(folder, name); };
            // A file is written while the objects it points at in the
            // others are still there: each write destroys its objects.
            written = true;
            for (size_t level = 1; written && level < levelFiles.size(); ++level)
                written = levelFiles[level]->Write(besideOutput("level" + std::to_string(level - 1)));
            written = written && file.Write(arguments.output) &&
                      (prefabFile.IsEmpty() || prefabFile.Write(besideOutput(kPrefabFileName)));
        }
        for (const std::unique_ptr<FileContents>& levelFile : levelFiles)
            levelFile->DestroyObjects();
        prefabFile.DestroyObjects();
    }
    // GUI textures made their sheets from the built-in GUI shaders.
    ReleaseGUIMaterials();
    CleanupShaderSystem();
    return written ? 0 : 1;
}
