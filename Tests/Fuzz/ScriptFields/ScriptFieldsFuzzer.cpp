// Loads arbitrary bytes as a level of game objects with script components
// through the player's file manager: each script component's stored fields
// are read by their stored layout into an instance of a fuzz script (Tests/
// Runtime/Mono/MonoBehaviour/Scripts/FieldScripts.cs). Each loaded component
// is then copied as instantiation copies it (written, read back into a new
// component, its references remapped) and its layout described, and
// everything is destroyed. Nothing of it may crash, hang or leak.
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/ScriptFields/FieldScriptAssembly.h"
#include "Tests/Fuzz/ScriptFuzzRuntime.h"
#include "Tests/Fuzz/SerializedFileSize.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace
{
constexpr const char* kLevelPath = "fuzzlevel";

void DiscardConsole(const char* /*text*/, size_t /*length*/)
{
}

std::vector<InstanceID> LiveObjects(ClassID classID)
{
    std::vector<InstanceID> ids;
    Object::FindAllDerivedObjects(classID, &ids);
    return ids;
}

// Only what a level of scripts holds: a hostile file naming a global
// manager would replace the scripting domain under the run.
bool HoldsOnlySceneClasses(const SerializedFile& file)
{
    for (const auto& [localID, entry] : file.GetObjects())
    {
        if (entry.classID != GameObject::kClassID && entry.classID != Transform::kClassID &&
            entry.classID != MonoBehaviour::kClassID && entry.classID != MonoScript::kClassID)
            return false;
    }
    return true;
}

class KeepEveryReference final : public RemapCallback
{
public:
    InstanceID Remap(InstanceID id, uint32_t /*metaFlags*/) override { return id; }
};

// What instantiation does with a script component: its fields written,
// read into a new component of no game object and remapped; and the layout
// a file would store for it.
void CopyScriptComponent(MonoBehaviour& behaviour)
{
    const std::vector<uint8_t> bytes = WriteObject(behaviour, kTransferSkipHierarchyLinks);
    MonoBehaviour* copy = CreateObject<MonoBehaviour>();
    ReadObject(*copy, bytes, false, kTransferSkipHierarchyLinks);
    KeepEveryReference keep;
    PointerRemapTransfer remap;
    remap.SetCallback(&keep);
    copy->RemapPointers(remap);
    DestroyObject(copy);

    TypeTree tree;
    BuildObjectTypeTree(behaviour, tree, kTransferBuildingForFile);
}

void LoadLevel(const uint8_t* data, size_t size)
{
    std::vector<InstanceID> before = LiveObjects(Object::kClassID);
    const std::set<InstanceID> existing(before.begin(), before.end());
    {
        InstalledFileManager fileManager;
        if (!fileManager.AddMemoryFile(kLevelPath, data, static_cast<int>(size)))
            return;
        SerializedFile* file = fileManager.GetFileByPath(kLevelPath);
        if (file == nullptr || !HoldsOnlySceneClasses(*file))
            return;
        fileManager.LoadObjectsOfFile(kLevelPath, nullptr);
        for (InstanceID id : fileManager.CollectInstanceIDsOfFile(kLevelPath))
            fileManager.ForgetObject(id, 0);
        for (InstanceID id : LiveObjects(MonoBehaviour::kClassID))
        {
            if (auto* behaviour = ObjectCast<MonoBehaviour>(FindObjectByInstanceID(id)))
                CopyScriptComponent(*behaviour);
        }
    }
    // Game objects first, each taking its components along, then whatever
    // else the level made.
    for (ClassID classID : {GameObject::kClassID, Object::kClassID})
    {
        for (InstanceID id : LiveObjects(classID))
        {
            if (existing.count(id) == 0)
                DestroyObject(FindObjectByInstanceID(id));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    RegisterEngineClasses();
    InitializeEngineClasses();
    RegisterDefaultConversions();
    if (!StartFuzzScriptRuntime(kFuzzScriptAssembly))
        std::abort();
    // Hostile files log a great deal; the messages are not what is tested.
    SetConsoleWriter(DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12 || size > (1u << 20))
        return 0;
    const std::vector<uint8_t> fixed = WithHeaderFileSize(data, size);
    LoadLevel(fixed.data(), fixed.size());
    return 0;
}
