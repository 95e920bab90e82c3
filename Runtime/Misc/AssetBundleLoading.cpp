#include "Runtime/Misc/AssetBundleLoading.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Streaming/WebStreamDecompressor.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <set>
#include <utility>
#include <vector>

namespace
{
AssetBundle* FailToLoad()
{
    ErrorString("Failed to load asset bundle");
    return nullptr;
}

// Global managers come from the player's own data and live for the whole run;
// one from a download would replace the game's settings and run its load
// steps with them. They are marked destroyed in the file, so nothing loads
// them; the file's other objects stay.
void RefuseGlobalManagers(SerializedFileManager& manager, const std::string& name)
{
    SerializedFile* file = manager.GetFileByPath(name);
    if (file == nullptr)
        return;
    const ClassRegistry& registry = GetClassRegistry();
    std::vector<std::pair<int32_t, ClassID>> refused;
    file->VisitListedObjects(
        [&](int32_t localID, ClassID classID)
        {
            if (registry.IsKnownAndDerivesFrom(classID, GlobalGameManager::kClassID))
                refused.emplace_back(localID, classID);
            return true;
        });
    for (const auto& [localID, classID] : refused)
    {
        ErrorString(FormatString("The asset bundle's file \"%s\" holds the global game manager %s (local id %d), "
                                 "which a download may not carry; it is not loaded",
                                 name.c_str(), registry.ClassIDToName(classID).c_str(), localID));
        file->MarkObjectDestroyed(localID);
    }
}

// Destroys the game objects among ids, then whatever of ids still lives.
void DestroyLoadedObjects(const std::set<InstanceID>& ids)
{
    for (InstanceID id : ids)
    {
        if (GameObject* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(id)))
            DestroyObject(gameObject);
    }
    for (InstanceID id : ids)
    {
        if (Object* object = FindObjectByInstanceID(id))
            DestroyObject(object);
    }
}
} // namespace

AssetBundle* LoadAssetBundleFromWebStream(WebStreamReader& reader)
{
    if (AssetBundle* existing = ObjectCast<AssetBundle>(FindObjectByInstanceID(reader.GetAssetBundle())))
        return existing;

    const WebStreamDecompressor* decompressor = reader.GetDecompressor();
    SerializedFileManager* manager = GetSerializedFileManager();
    if (decompressor == nullptr || decompressor->GetFiles().empty() || manager == nullptr)
        return FailToLoad();
    const WebArchiveFileTable& files = decompressor->GetFiles();
    // A file slot keeps its name after the bytes are gone, and a later load
    // through it reads that name from disk: a name must stay inside the data
    // folder.
    for (const auto& [name, file] : files)
    {
        if (!IsReferencePathInsideDataFolder(name))
        {
            ErrorString("The asset bundle's file \"" + name + "\" would lie outside the data folder");
            return FailToLoad();
        }
    }

    for (const auto& [name, file] : files)
    {
        if (!manager->AddMemoryFile(name, file.data, file.size))
            ErrorString("The asset bundle's file \"" + name + "\" is not a serialized file");
        else
            RefuseGlobalManagers(*manager, name);
    }
    const std::string& first = files.begin()->first;
    const InstanceID storedBundle = manager->PathAndLocalIDToInstanceID(first, 1);
    AssetBundle* bundle = nullptr;
    if (manager->GetStoredClassID(storedBundle) == ClassIDs::kAssetBundle)
        bundle = ObjectCast<AssetBundle>(LoadObjectByInstanceID(storedBundle));
    if (bundle == nullptr)
        bundle = CreateObject<AssetBundle>();
    if (bundle == nullptr)
        return FailToLoad();
    bundle->SetWebStream(WebStreamHandle(&reader));
    reader.SetAssetBundle(bundle->GetInstanceID());
    return bundle;
}

void UnloadAssetBundle(InstanceID bundleID, bool unloadAllLoadedObjects)
{
    AssetBundle* bundle = ObjectCast<AssetBundle>(FindObjectByInstanceID(bundleID));
    if (bundle == nullptr || !bundle->GetWebStream() || bundle->GetWebStream()->GetDecompressor() == nullptr)
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    // The archive's bytes stay until its files are out of the manager, even
    // when the bundle was their last holder.
    const WebStreamHandle stream = bundle->GetWebStream();
    SerializedFileManager* manager = GetSerializedFileManager();
    if (unloadAllLoadedObjects && manager != nullptr)
    {
        std::set<InstanceID> loaded;
        for (const auto& [name, file] : stream->GetDecompressor()->GetFiles())
        {
            const std::vector<InstanceID> ofFile = manager->CollectLoadedObjectsOfFile(name);
            loaded.insert(ofFile.begin(), ofFile.end());
        }
        // The bundle goes last: it takes the files with it.
        loaded.erase(bundleID);
        DestroyLoadedObjects(loaded);
    }
    DestroyObject(bundle);
}
