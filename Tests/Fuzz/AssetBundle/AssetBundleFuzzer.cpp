// Takes arbitrary bytes as the decompressed contents of a downloaded web
// archive (its table of files, then the files) and does what a game does with
// the asset bundle in it: the archive's files become files in memory, every
// object of every file is loaded, each name of the bundle's container and
// its main asset are looked up, everything is loaded by class, and the bundle
// is unloaded with all it loaded. Nothing of it may crash, hang or leak.
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Streaming/WebStreamDecompressor.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Made once and kept for the whole run, as the player keeps its device.
ScopedRecordingDevice* g_Device = nullptr;

void DiscardConsole(const char* /*text*/, size_t /*length*/)
{
}

// The archive as a download delivers it; the fastest coding keeps the
// fuzzer's time on the bundle.
std::vector<uint8_t> ArchiveOf(const uint8_t* data, size_t size)
{
    WebArchiveWriter writer;
    writer.GetLzmaOptions().preset = 0;
    writer.SetPayload(std::vector<uint8_t>(data, data + size));
    writer.AddLevel(1, static_cast<uint32_t>(size));
    return writer.Build();
}

void LoadEveryObject(SerializedFileManager& manager, const WebStreamReader& reader)
{
    for (const auto& [name, file] : reader.GetDecompressor()->GetFiles())
    {
        std::vector<int32_t> localIDs;
        manager.ListLocalIDsOfFile(name, localIDs);
        for (int32_t localID : localIDs)
            LoadObjectByInstanceID(manager.PathAndLocalIDToInstanceID(name, localID));
    }
}

void UseBundle(const AssetBundle& bundle)
{
    std::vector<std::string> names;
    const auto [first, last] = bundle.ContainerBegin();
    for (auto it = first; it != last; ++it)
        names.push_back(it->first);
    for (const std::string& name : names)
    {
        for (ClassID classID : {ClassIDs::kObject, ClassIDs::kGameObject, ClassIDs::kNamedObject})
            (void)bundle.Load(name, classID);
    }
    (void)bundle.GetMainAsset();
    std::vector<Object*> all;
    bundle.LoadAll(ClassIDs::kObject, all);
    bundle.LoadAll(Component::kClassID, all);
}

// What the unload leaves (objects of files outside the archive, made ones):
// game objects first, each taking its components along.
void DestroyEverything()
{
    for (ClassID classID : {GameObject::kClassID, Object::kClassID})
    {
        std::vector<InstanceID> ids;
        Object::FindAllDerivedObjects(classID, &ids);
        for (InstanceID id : ids)
            DestroyObject(FindObjectByInstanceID(id));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    RegisterEngineClasses();
    InitializeEngineClasses();
    // The player has its graphics device before it loads anything: a shader
    // in a bundle parses its default program against the device's abilities.
    g_Device = new ScopedRecordingDevice;
    // Hostile files log a great deal; the messages are not what is tested.
    SetConsoleWriter(DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Real bundles are larger, but the fuzzer's gains come from small ones.
    if (size == 0 || size > (1u << 20))
        return 0;
    // A download keeps its bytes while its reader lives.
    const std::vector<uint8_t> archive = ArchiveOf(data, size);
    InstalledFileManager manager;
    {
        WebStreamHandle reader(new WebStreamReader());
        reader->FeedData(archive.data(), int64_t(archive.size()), true);
        if (reader->GetDecompressor() == nullptr)
            return 0;
        if (AssetBundle* bundle = LoadAssetBundleFromWebStream(*reader))
        {
            const InstanceID bundleID = bundle->GetInstanceID();
            LoadEveryObject(manager, *reader);
            // Loading may have destroyed the bundle (a game object's
            // checks, a clash of ids): it is looked up again.
            if (auto* loaded = ObjectCast<AssetBundle>(FindObjectByInstanceID(bundleID)))
                UseBundle(*loaded);
            UnloadAssetBundle(bundleID, true);
        }
    }
    DestroyEverything();
    return 0;
}
