// Writes the asset bundle fuzzer's seed corpus into the folder named on the
// command line: the decompressed contents of web archives whose first file
// holds a bundle naming a text, a small hierarchy and an asset of the
// archive's second file; one also carries a global manager, which the
// loader refuses, and one a file that is no serialized file.
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Fuzz/SeedFile.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The caller must destroy the text: BundlePayload does so for both that it makes.
TextAsset* MakeText(const char* name, const char* text)
{
    TextAsset* asset = CreateObject<TextAsset>();
    asset->SetName(name);
    asset->SetScript(text);
    return asset;
}

// Each object under the next local id from 1, with the links among them and
// to the objects of other files mapped.
std::vector<uint8_t> WriteFile(const std::vector<Object*>& objects,
                               const std::vector<std::pair<InstanceID, FileReference>>& elsewhere)
{
    SerializedFileWriter writer(6, false);
    // References count files from 0 for the file itself, so this single external entry is file 1.
    // Its path must match the name under which BundlePayload adds the second file to the archive.
    if (!elsewhere.empty())
    {
        ExternalFileRef shared;
        shared.pathName = "CAB-shared";
        writer.AddExternalRef(shared);
    }
    for (const auto& [id, reference] : elsewhere)
        writer.MapInstanceID(id, reference);
    // All ids are mapped before the first object is added, because links point forward: the bundle
    // at local id 1 refers to the readme at 2.
    for (size_t i = 0; i < objects.size(); ++i)
        writer.MapInstanceID(objects[i]->GetInstanceID(), {0, static_cast<int32_t>(i + 1)});
    for (size_t i = 0; i < objects.size(); ++i)
        writer.AddEngineObject(static_cast<int32_t>(i + 1), *objects[i]);
    return writer.Build();
}

struct SeedOptions
{
    bool globalManager = false;
    bool junkFile = false;
};

std::vector<uint8_t> BundlePayload(const SeedOptions& options)
{
    // The text is alone in its file and so gets local id 1 there, which the mapping passed for the
    // main file relies on.
    TextAsset* wood = MakeText("Wood", "oak");
    const std::vector<uint8_t> sharedFile = WriteFile({wood}, {});

    AssetBundle* bundle = CreateObject<AssetBundle>();
    bundle->SetName("seed");
    TextAsset* readme = MakeText("Readme", "a bundle");
    GameObject& tree = CreateGameObjectWithComponents("Tree", {"Transform"});
    GameObject& branch = CreateGameObjectWithComponents("Branch", {"Transform"});
    branch.GetComponent<Transform>()->SetParent(tree.GetComponent<Transform>());
    PreloadData* preload = CreateObject<PreloadData>();
    preload->GetAssetsInternal() = {PPtr<Object>(readme), PPtr<Object>(&tree)};
    // The two numbers of an entry match a start and a count in the preload table set below: the
    // readme has 0 and 1, the tree 1 and 1, and the wood an empty range.
    bundle->GetContainerInternal().emplace("readme", AssetInfo{0, 1, PPtr<Object>(readme)});
    bundle->GetContainerInternal().emplace("tree", AssetInfo{1, 1, PPtr<Object>(&tree)});
    bundle->GetContainerInternal().emplace("wood", AssetInfo{0, 0, PPtr<Object>(wood)});
    bundle->GetPreloadTableInternal() = {PPtr<Object>(readme), PPtr<Object>(&tree)};
    bundle->GetMainAssetInfoInternal().asset.AssignObject(readme);
    // This order fixes the local ids: bundle 1, readme 2, tree 3 and its transform 4, branch 5 and
    // its transform 6, preload data 7, and the manager 8 when there is one. The wood is left out,
    // so the container reaches it only through the other file.
    std::vector<Object*> objects = {
        bundle, readme, &tree, tree.GetComponent<Transform>(), &branch, branch.GetComponent<Transform>(), preload};
    TimeManager* manager = nullptr;
    if (options.globalManager)
    {
        manager = CreateObject<TimeManager>();
        objects.push_back(manager);
        bundle->GetContainerInternal().emplace("time", AssetInfo{0, 0, PPtr<Object>(manager)});
    }
    // The pair {1, 1} means external file 1, local id 1.
    const std::vector<uint8_t> mainFile = WriteFile(objects, {{wood->GetInstanceID(), {1, 1}}});

    WebArchiveWriter writer;
    writer.AddFile("CAB-main", mainFile);
    writer.AddFile("CAB-shared", sharedFile);
    if (options.junkFile)
        writer.AddFile("CAB-junk", std::vector<uint8_t>(40, 'x'));
    // Both files are already bytes by now, so the objects can go before the payload is built. The
    // manager is null unless the option asked for it, hence the check.
    for (Object* object : {static_cast<Object*>(&tree), static_cast<Object*>(bundle), static_cast<Object*>(readme),
                           static_cast<Object*>(preload), static_cast<Object*>(wood), static_cast<Object*>(manager)})
    {
        if (object != nullptr)
            DestroyObject(object);
    }
    // The payload is left uncompressed, since the fuzzer wraps its input into an archive itself.
    return writer.BuildPayload();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: AssetBundleFuzzSeeds <existing folder>\n");
        return 2;
    }
    RegisterEngineClasses();
    InitializeEngineClasses();
    const std::string folder = argv[1];
    bool written = WriteSeed(folder + "/bundle", BundlePayload({}));
    // The write stands before the test of the earlier result, so one failure doesn't keep the
    // later seeds from being written.
    written = WriteSeed(folder + "/bundle-with-manager", BundlePayload({.globalManager = true})) && written;
    written = WriteSeed(folder + "/bundle-with-junk", BundlePayload({.junkFile = true})) && written;
    return written ? 0 : 1;
}
