/*
 * Checks which objects an unused-asset collection unloads and which it keeps, both when called
 * directly and as part of a level load. Scene objects keep what they point at, and so do objects
 * whose script wrappers are still referenced, if the caller asks for that. The tests make or load
 * assets, run the collection, then look at the recorded destructions and at whether an instance id
 * still finds an object. Instance ids are used for the latter because a pointer to an unloaded
 * object can no longer be used.
 */
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Runtime/Misc/UnusedAssets.h"
#include "Runtime/Shaders/ShaderPassKinds.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestClasses.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestData.h"
#include "Tests/Support/FakeManagedWrapperHost.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>

namespace
{
using UnusedAssetTest = LevelDataTest;

// Sees only what was recorded since the list was last cleared, so a test that destroys the same
// name twice must clear it in between.
bool WasDestroyed(const std::string& name)
{
    const std::vector<std::string>& events = LevelTestEvents();
    return std::find(events.begin(), events.end(), name + " destroyed") != events.end();
}

LevelTestAsset* LoadSharedAsset(int32_t localID)
{
    // Reads the asset from its file if it is not in memory, so calling this can bring an unloaded
    // asset back; use FindObjectByInstanceID to check without loading. The cast is unchecked and
    // relies on the file holding only LevelTestAsset objects.
    return static_cast<LevelTestAsset*>(
        LoadObjectByInstanceID(GetSerializedFileManager()->PathAndLocalIDToInstanceID("sharedassets0", localID)));
}

TEST_F(UnusedAssetTest, LevelLoadUnloadsWhatOnlyTheOldLevelUsedAndKeepsWhatAKeptObjectUses)
{
    WriteAll();
    StartPlayer();
    GetPlayer().LoadLevelNow(1, "level0");
    // The collection after the load read what the scene reaches.
    LevelTestAsset* bark = LoadSharedAsset(kBarkAsset);
    ASSERT_NE(bark, nullptr);
    EXPECT_TRUE(bark->IsPersistent());
    // Nothing in the written files points at "Moss". It is in memory only because of this call and
    // has to go with the next load.
    ASSERT_NE(LoadSharedAsset(kMossAsset), nullptr);
    LevelTestEvents().clear();

    // Kept: the tree, its holder, the bark and what the bark points at.
    DontDestroyOnLoad(FindGameObjects("Tree")[0]);
    GetPlayer().LoadLevelNow(2, "level1");
    EXPECT_FALSE(WasDestroyed("Bark"));
    EXPECT_FALSE(WasDestroyed("BarkTexture"));
    EXPECT_TRUE(WasDestroyed("Moss"));

    // The same step from "Forest" to "Cave" is now made without keeping the tree, so nothing
    // reaches the bark or its texture any more.
    GetPlayer().Reset(2);
    GetPlayer().LoadLevelNow(1, "level0");
    GetPlayer().LoadLevelNow(2, "level1");
    EXPECT_TRUE(WasDestroyed("Bark"));
    EXPECT_TRUE(WasDestroyed("BarkTexture"));
    // Unloaded, not destroyed: the asset loads again from its file.
    LevelTestAsset* again = LoadSharedAsset(kBarkAsset);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetName(), "Bark");
}

TEST_F(UnusedAssetTest, AssetKeptAcrossLoadsSurvivesTheCollectionThatFollowsTheLoad)
{
    WriteAll();
    StartPlayer();
    LevelTestAsset* moss = LoadSharedAsset(kMossAsset);
    ASSERT_NE(moss, nullptr);
    const InstanceID mossID = moss->GetInstanceID();
    DontDestroyOnLoad(moss);
    GetPlayer().LoadLevelNow(2, "level1");
    // The same address shows that the asset stayed in memory and was not unloaded and read again.
    ASSERT_EQ(FindObjectByInstanceID(mossID), moss);
    EXPECT_FALSE(WasDestroyed("Moss"));
    // No hide flag is left on the asset once the load is over, although it was kept across it.
    EXPECT_EQ(moss->GetHideFlags(), 0u);
}

TEST_F(UnusedAssetTest, FieldsTheCollectionDoesNotFollowKeepNothingAlive)
{
    WriteSharedAssets();
    GameObject& holder = MakeGameObject("Holder", {AssetHolder::kClassID});
    // Both assets are held by the same live component, so only the kind of field decides which of
    // them stays.
    holder.GetComponent<AssetHolder>()->m_Asset.AssignObject(LoadSharedAsset(kBarkAsset));
    holder.GetComponent<AssetHolder>()->m_Registry.AssignObject(LoadSharedAsset(kMossAsset));
    GarbageCollectUnusedAssets(false, true);
    EXPECT_FALSE(WasDestroyed("Bark"));
    EXPECT_TRUE(WasDestroyed("Moss"));
    // Without loading, the bark's texture was never read and stays unread.
    EXPECT_FALSE(WasDestroyed("BarkTexture"));
    // This lookup does not load, so a null result shows that the texture is not in memory, and the
    // missing event above that it never was.
    EXPECT_EQ(FindObjectByInstanceID(m_FileManager->PathAndLocalIDToInstanceID("sharedassets0", kBarkTextureAsset)),
              nullptr);
}

TEST_F(UnusedAssetTest, ObjectsThatScriptsStillHoldStayWithWhatTheyReach)
{
    WriteSharedAssets();
    FakeManagedWrapperHost host;
    struct Case
    {
        bool keepScripted;
        bool barkKept;
    };
    // With scripted objects kept, the bark stays through its wrapper and the texture through the
    // bark's m_Reference. Without that, both go, although the bark's wrapper is still referenced.
    // "Moss" goes in both cases.
    for (const Case& c : {Case{true, true}, Case{false, false}})
    {
        SCOPED_TRACE(c.keepScripted);
        LevelTestEvents().clear();
        LevelTestAsset* bark = LoadSharedAsset(kBarkAsset);
        LevelTestAsset* texture = LoadSharedAsset(kBarkTextureAsset);
        LevelTestAsset* moss = LoadSharedAsset(kMossAsset);
        ManagedObject* barkWrapper = host.NewWrapper(bark->GetInstanceID(), bark);
        ManagedObject* mossWrapper = host.NewWrapper(moss->GetInstanceID(), moss);
        bark->SetScriptObject(barkWrapper);
        moss->SetScriptObject(mossWrapper);
        // No script references the moss wrapper any more, so a collection frees it.
        host.SetUnreferencedWrappers({mossWrapper});
        // Taken before the collection, after which the pointers may no longer be valid.
        const InstanceID barkID = bark->GetInstanceID();
        const InstanceID textureID = texture->GetInstanceID();

        GarbageCollectUnusedAssets(false, c.keepScripted);
        EXPECT_EQ(FindObjectByInstanceID(barkID) != nullptr, c.barkKept);
        EXPECT_EQ(FindObjectByInstanceID(textureID) != nullptr, c.barkKept);
        EXPECT_TRUE(WasDestroyed("Moss"));
        if (c.barkKept)
        {
            // Held strongly again, its cached pointer to be resolved anew.
            EXPECT_FALSE(host.IsHandleWeak(bark->GetScriptHandle()));
            EXPECT_EQ(bark->GetScriptObject(), barkWrapper);
        }
        DestroyAllObjects();
        // Destroyed objects stay destroyed in their open file.
        m_FileManager->UnloadFile("sharedassets0");
    }
}

TEST_F(UnusedAssetTest, AssetsMadeAtRunTimeStayThroughALoadWhileScriptsHoldThem)
{
    WriteAll();
    StartPlayer();
    FakeManagedWrapperHost host;
    // Made by scripts: a pattern a static field holds, a sketch no script
    // holds any more, and a stamp only the old level's tree points at.
    auto make = [](const char* name)
    {
        auto* asset = CreateObject<LevelTestAsset>();
        asset->SetName(name);
        return asset;
    };
    LevelTestAsset* pattern = make("Pattern");
    LevelTestAsset* sketch = make("Sketch");
    LevelTestAsset* stamp = make("Stamp");
    // The stamp gets no wrapper, so the old tree is the only thing that keeps it.
    ManagedObject* patternWrapper = host.NewWrapper(pattern->GetInstanceID(), pattern);
    ManagedObject* sketchWrapper = host.NewWrapper(sketch->GetInstanceID(), sketch);
    pattern->SetScriptObject(patternWrapper);
    sketch->SetScriptObject(sketchWrapper);
    host.SetUnreferencedWrappers({sketchWrapper});
    GameObject& tree = MakeGameObject("Old Tree", {AssetHolder::kClassID});
    tree.GetComponent<AssetHolder>()->m_Asset.AssignObject(stamp);
    const InstanceID patternID = pattern->GetInstanceID();
    LevelTestEvents().clear();

    // The load destroys the old tree, which leaves the stamp without a holder. The sketch goes
    // because its wrapper is unreferenced, and the pattern stays because its wrapper is not.
    GetPlayer().LoadLevelNow(2, "level1");
    EXPECT_EQ(FindObjectByInstanceID(patternID), pattern);
    EXPECT_FALSE(WasDestroyed("Pattern"));
    EXPECT_TRUE(WasDestroyed("Sketch"));
    EXPECT_TRUE(WasDestroyed("Stamp"));
    EXPECT_EQ(FindGameObjects("Old Tree").size(), 0u);
    // The pattern still has a wrapper from the local host, so it is destroyed here, before the
    // host goes out of scope and well before TearDown.
    DestroyAllObjects();
}

TEST_F(UnusedAssetTest, UnreferencedPrefabGoesWithItsWholeHierarchyAndCanLoadAgain)
{
    GameObject& root = MakeGameObject("Prefab", {AssetHolder::kClassID});
    GameObject& child = MakeGameObject("PrefabChild");
    GameObject& grandChild = MakeGameObject("PrefabGrandChild");
    TransformOf(child).SetParent(&TransformOf(root), false);
    TransformOf(grandChild).SetParent(&TransformOf(child), false);
    FileBuilder builder;
    // The prefab with its transform and holder takes 1 to 3, the child with its transform 4 and 5,
    // the grandchild 6 and 7, so end is 8, one past the last id in use.
    const int32_t end = builder.AddHierarchy(root, 1);
    builder.Write(PathInFolder("resources"));

    const InstanceID rootID = m_FileManager->PathAndLocalIDToInstanceID("resources", 1);
    ASSERT_NE(LoadObjectByInstanceID(rootID), nullptr);
    // Makes sure that the whole file is in memory and not just what loading the root brought in;
    // the loop below checks each id.
    ASSERT_EQ(m_FileManager->LoadObjectsOfFile("resources", nullptr), 0);
    std::vector<InstanceID> ids;
    for (int32_t localID = 1; localID < end; ++localID)
    {
        ids.push_back(m_FileManager->PathAndLocalIDToInstanceID("resources", localID));
        ASSERT_NE(FindObjectByInstanceID(ids.back()), nullptr) << localID;
    }

    // Nothing outside the prefab points at it, and the links between its own objects must not keep
    // it alive.
    GarbageCollectUnusedAssets(false, true);
    for (InstanceID id : ids)
        EXPECT_EQ(FindObjectByInstanceID(id), nullptr) << id;
    // The id still stands for the same place in the file, so it can be used to read the root
    // again.
    GameObject* reloaded = static_cast<GameObject*>(LoadObjectByInstanceID(rootID));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetName(), "Prefab");
}

TEST_F(UnusedAssetTest, UnreachedObjectsGoTerrainDataFirstThenMaterialsThenTheRest)
{
    // Created in the reverse of the expected order, so destroying them simply in order of creation
    // would fail the test.
    for (ClassID classID : {LevelTestAsset::kClassID, RecordingMaterial::kClassID, RecordingTerrainData::kClassID})
    {
        Object* object = CreateObjectOfClass(classID);
        object->SetName(classID == RecordingMaterial::kClassID      ? "Material"
                        : classID == RecordingTerrainData::kClassID ? "TerrainData"
                                                                    : object->GetClassName());
    }
    // A scene game object keeps what it points at.
    GameObject& holder = MakeGameObject("Holder", {AssetHolder::kClassID});
    auto* kept = CreateObject<RecordingMaterial>();
    kept->SetName("KeptMaterial");
    holder.GetComponent<AssetHolder>()->m_Asset.AssignObject(kept);

    GarbageCollectUnusedAssets(true, true);
    // The whole list is compared, so an entry for "KeptMaterial" would fail it as well.
    EXPECT_EQ(LevelTestEvents(),
              (std::vector<std::string>{"TerrainData destroyed", "Material destroyed", "LevelTestAsset destroyed"}));
}

TEST_F(UnusedAssetTest, MarkedObjectsAreReportedInsteadOfUnloaded)
{
    auto* marked = CreateObject<LevelTestAsset>();
    marked->SetName("Temp");
    // This mark alone sets the two assets apart; both are passed to the call in the same way.
    marked->SetHideFlags(kHideFlagKeptAcrossLoads);
    auto* plain = CreateObject<LevelTestAsset>();
    plain->SetName("Plain");
    const InstanceID plainID = plain->GetInstanceID();

    LogCapture capture;
    // No object made here has the id 123456, so the list also holds an id that is expected to find
    // nothing.
    UnloadObjectsNotKept({marked->GetInstanceID(), plainID, 123456}, {});
    EXPECT_TRUE(capture.Contains("Unloading temp: 'Temp' class: LevelTestAsset")) << capture.GetText();
    EXPECT_NE(FindObjectByInstanceID(marked->GetInstanceID()), nullptr);
    EXPECT_EQ(FindObjectByInstanceID(plainID), nullptr);
}
// A texture a pass borrowed from the pool is given back by the collection:
// otherwise the pool would count it as borrowed for ever.
TEST_F(UnusedAssetTest, TheCollectionGivesPassTexturesBackToThePool)
{
    GrabPass* pass = new GrabPass();
    pass->m_TextureSize = 16;
    const RenderTexture* texture = pass->GetTexture();
    ASSERT_NE(texture, nullptr);
    // The pool is asked by id from here on, so the check does not depend on the texture pointer
    // after the collection.
    const InstanceID id = texture->GetInstanceID();
    ASSERT_TRUE(GetRenderBufferManager().IsBorrowed(id));

    // The pass is still alive at this point and is released only after the check, so it must be
    // the collection that gives the texture back.
    GarbageCollectUnusedAssets(false, true);
    EXPECT_TRUE(GetRenderBufferManager().IsFree(id));
    pass->Release();
    GetRenderBufferManager().Cleanup();
}
} // namespace
