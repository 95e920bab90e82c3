#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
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
// The bundle's only file.
constexpr const char* kBundleFile = "CAB-greetings";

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

// "CAB-greetings": the bundle at local id 1, naming under "greeting" an
// animation clip first and the text asset "Hello" (its main asset) second, and
// under "holder" a game object with a transform.
std::vector<uint8_t> WriteGreetingsFile()
{
    AssetBundle& bundle = *CreateObject<AssetBundle>();
    AnimationClip& clip = *CreateObject<AnimationClip>();
    TextAsset& text = *CreateObject<TextAsset>();
    text.SetName("Hello");
    text.SetScript("hi there");
    GameObject& holder = CreateGameObjectWithComponents("Holder", {"Transform"});
    Object& transform = *holder.GetComponentAtIndex(0);
    bundle.GetContainerInternal().emplace("greeting", AssetInfo{0, 0, PPtr<Object>(&clip)});
    bundle.GetContainerInternal().emplace("greeting", AssetInfo{0, 0, PPtr<Object>(&text)});
    bundle.GetContainerInternal().emplace("holder", AssetInfo{0, 0, PPtr<Object>(&holder)});
    bundle.GetMainAssetInfoInternal().asset.AssignObject(&text);

    Object* const objects[] = {&bundle, &clip, &text, &holder, &transform};
    SerializedFileWriter writer(6, false);
    for (int32_t i = 0; i < 5; ++i)
        writer.MapInstanceID(objects[i]->GetInstanceID(), {0, i + 1});
    for (int32_t i = 0; i < 5; ++i)
        writer.AddEngineObject(i + 1, *objects[i]);
    std::vector<uint8_t> file = writer.Build();
    DestroyObject(&holder);
    DestroyObject(&bundle);
    DestroyObject(&clip);
    DestroyObject(&text);
    return file;
}

// The bundle as a finished download hands it over.
MonoObject* LoadGreetingsBundle()
{
    ScriptScene::GetFileManager();
    WebArchiveWriter archive;
    archive.AddFile(kBundleFile, WriteGreetingsFile());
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
