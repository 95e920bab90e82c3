#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Tests/Runtime/Export/GreetingsBundle.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"
#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

// Resources, asset bundles and the asset utility as scripts use them: the
// game's resources in their slot, and a bundle written as a download brings
// it (Tests/Runtime/Export/Scripts/ResourceBindingTests.cs).
namespace
{
void PlaceResource(MonoString* path, MonoObject* object)
{
    GetResourceManager()->GetContainerInternal().emplace(ManagedStringToString(path),
                                                         PPtr<Object>(GetWrappedObjectChecked<Object>(object)));
}

MonoObject* MakeTextAsset(MonoString* text)
{
    TextAsset& asset = *CreateObject<TextAsset>();
    asset.SetScript(ManagedStringToString(text));
    return GetOrCreateManagedWrapper(&asset);
}

// Whether the object is in memory, without loading it.
ScriptingBool IsInMemory(int instanceID)
{
    return ToScriptingBool(FindObjectByInstanceID(instanceID) != nullptr);
}

// The bundle as a finished download hands it over.
MonoObject* LoadGreetingsBundle()
{
    ScriptScene::GetFileManager();
    WebArchiveWriter archive;
    archive.AddFile(kGreetingsBundleFile, WriteGreetingsFile());
    archive.AddLevelAtFilesSoFar(1);
    // A download keeps its bytes for as long as its reader lives.
    static std::deque<std::vector<uint8_t>> s_Downloads;
    const std::vector<uint8_t>& bytes = s_Downloads.emplace_back(archive.Build());
    WebStreamHandle reader(new WebStreamReader());
    reader->FeedData(bytes.data(), static_cast<int64_t>(bytes.size()), true);
    return GetOrCreateManagedWrapper(LoadAssetBundleFromWebStream(*reader));
}

TEST(BaseClassBindings, ResourceSuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ManagersInSlots resources{{ResourceManager::kClassID, kResourceManagerSlot}};
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.ResourceBindings::PlaceResource", ToBindingFunction(&PlaceResource)},
                {"KorvaEngine.Tests.ResourceBindings::MakeTextAsset", ToBindingFunction(&MakeTextAsset)},
                {"KorvaEngine.Tests.ResourceBindings::LoadGreetingsBundle", ToBindingFunction(&LoadGreetingsBundle)},
                {"KorvaEngine.Tests.ResourceBindings::IsInMemory", ToBindingFunction(&IsInMemory)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.ResourceBindings");
        });
}
} // namespace
