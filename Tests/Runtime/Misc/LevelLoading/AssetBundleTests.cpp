/*
 * Tests loading asset bundles from a web stream, from the downloaded bytes to the unloading of the
 * bundle. The fixture writes two serialized files, packs them into an archive with one level per
 * file and feeds that to a WebStreamReader in pieces. LoadAssetBundleFromWebStream then turns the
 * reader into an AssetBundle, whose assets are loaded by name or by instance id. The bytes that
 * were fed in have to stay alive for the reader, so the fixture keeps them. Object destruction and
 * manager loading are followed through the shared list from LevelTestEvents, which tests clear
 * when earlier events would get in the way.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Streaming/WebStreamDecompressor.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestClasses.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestData.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"

#include <algorithm>
#include <fstream>
#include <iterator>

// A bundle as layout 1 stored it: no preload table, bare pointers in the
// container and as the main asset.
class FirstLayoutBundle : public NamedObject
{
    KORVA_SERIALIZED_CLASS(FirstLayoutBundle, NamedObject, 1510)
public:
    // A multimap, so one name can stand for several objects, whose stored order is kept.
    std::multimap<std::string, PPtr<Object>> m_Container;
    PPtr<Object> m_MainAsset;
};

KORVA_IMPLEMENT_CLASS(FirstLayoutBundle);

// The names and order of the fields are the layout itself. The first-layout test builds its type
// tree and its bytes from this method, so a change here changes the old data that test reads.
template <class TransferFunction> void FirstLayoutBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(1);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
}
KORVA_IMPLEMENT_TRANSFER(FirstLayoutBundle);

// A global manager that records its load steps among the level events.
class RecordingGlobalManager : public GlobalGameManager
{
    KORVA_CLASS(RecordingGlobalManager, GlobalGameManager, 1511)
public:
    // Leaves a trace in the shared event list, so a test can prove that this manager was never
    // loaded by finding the list empty.
    void AfterLoad(AfterLoadMode mode) override
    {
        Super::AfterLoad(mode);
        LevelTestEvents().push_back("global manager after load");
    }
};

KORVA_IMPLEMENT_CLASS(RecordingGlobalManager);

namespace
{
// Local ids of the bundle's first file, "CAB-main".
enum BundleLocalIDs : int32_t
{
    kBundleObject = 1,
    kBarkInBundle = 2,
    kMossInBundle = 3,
    kTreeInBundle = 4,
    // The tree's transform and holder come next.
    kPreloadInBundle = 7,
};

// Searches the whole event list, so an earlier object of the same name also counts until the list
// is cleared.
bool WasDestroyed(const std::string& name)
{
    const std::vector<std::string>& events = LevelTestEvents();
    return std::find(events.begin(), events.end(), name + " destroyed") != events.end();
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Hands the archive over as a download does, piece by piece, until stop
// says so or all of it has arrived; received keeps what arrived.
void Feed(WebStreamReader& reader, const std::vector<uint8_t>& archive, std::vector<uint8_t>& received,
          const std::function<bool()>& stop = nullptr)
{
    // Small enough that an archive arrives in several pieces and a test can stop between two
    // levels.
    constexpr size_t kPiece = 100;
    // Goes on from the current size of received, so a second call with the same vector resumes the
    // download. The stop condition is asked before each piece, including the first.
    while (received.size() < archive.size() && !(stop && stop()))
    {
        // The last piece may be shorter: an archive of 250 bytes is handed over as 100, 200 and
        // then 250 bytes, and only the last call says that the data is complete.
        const size_t end = std::min(archive.size(), received.size() + kPiece);
        received.insert(received.end(), archive.begin() + long(received.size()), archive.begin() + long(end));
        // Passes everything received so far from its first byte, not just the new piece. The
        // address may differ from the last call, because the vector can move its storage as it
        // grows.
        reader.FeedData(received.data(), int64_t(received.size()), end == archive.size());
    }
}

class AssetBundleTest : public LevelDataTest
{
protected:
    // "CAB-main": the bundle (names "bark", "moss" and "tree"; main asset
    // "Bark"), the assets "Bark" (pointing at "Texture" in the second file)
    // and "Moss", the game object "Tree" with an asset holder and preload
    // data listing the two assets.
    // "CAB-shared": the asset "Texture". One level per file.
    // addToMain may add more objects to "CAB-main" from local id 20 on, and
    // name them in the bundle.
    std::vector<uint8_t> BundleArchive(bool withBundleObject = true,
                                       const std::function<void(FileBuilder&, AssetBundle&)>& addToMain = nullptr)
    {
        // The texture is the only object in its file and gets local id 1, which the bark's
        // reference relies on below.
        LevelTestAsset* texture = CreateObject<LevelTestAsset>();
        texture->SetName("Texture");
        FileBuilder shared;
        shared.Add(*texture, 1);
        shared.Write(PathInFolder("shared"));

        AssetBundle* bundle = CreateObject<AssetBundle>();
        LevelTestAsset* bark = CreateObject<LevelTestAsset>();
        bark->SetName("Bark");
        LevelTestAsset* moss = CreateObject<LevelTestAsset>();
        moss->SetName("Moss");
        GameObject& tree = MakeGameObject("Tree", {AssetHolder::kClassID});
        tree.GetComponent<AssetHolder>()->m_Asset.AssignObject(moss);
        bundle->GetContainerInternal().emplace("bark", AssetInfo{0, 1, PPtr<Object>(bark)});
        bundle->GetContainerInternal().emplace("moss", AssetInfo{1, 1, PPtr<Object>(moss)});
        bundle->GetContainerInternal().emplace("tree", AssetInfo{2, 3, PPtr<Object>(&tree)});
        bundle->GetMainAssetInfoInternal().asset.AssignObject(bark);

        FileBuilder main;
        // The first external file gets file index 1; index 0 means the file itself.
        main.AddExternalFile("CAB-shared");
        // Only a placeholder for the bark's pointer. MapReference turns it into local id 1 of
        // external file 1, so the main file can be written without the texture object.
        const InstanceID textureID = 1000000;
        bark->m_Reference.SetInstanceID(textureID);
        main.MapReference(textureID, 1, 1);
        // A bundle object that is not handed to the builder has to be destroyed here.
        if (withBundleObject)
            main.Add(*bundle, kBundleObject);
        else
            DestroyObject(bundle);
        main.Add(*bark, kBarkInBundle);
        main.Add(*moss, kMossInBundle);
        // The tree takes local id 4 and its transform and holder take 5 and 6, so the next free id
        // must be 7. More components on the tree would shift it and break kPreloadInBundle.
        EXPECT_EQ(main.AddHierarchy(tree, kTreeInBundle), kPreloadInBundle);
        PreloadData* preload = CreateObject<PreloadData>();
        preload->GetAssetsInternal() = {PPtr<Object>(bark), PPtr<Object>(moss)};
        main.Add(*preload, kPreloadInBundle);
        // Runs before Write, so the extra objects land in the same file as the standard ones.
        if (addToMain)
            addToMain(main, *bundle);
        main.Write(PathInFolder("main"));

        WebArchiveWriter writer;
        writer.AddFile("CAB-main", ReadBytes(PathInFolder("main")));
        // The level mark directly follows the first file, so "CAB-main" can be used before
        // "CAB-shared" has arrived.
        writer.AddLevelAtFilesSoFar(1);
        writer.AddFile("CAB-shared", ReadBytes(PathInFolder("shared")));
        writer.AddLevelAtFilesSoFar(2);
        return writer.Build();
    }

    // A reader held as a download holds it, fed the whole archive.
    WebStreamHandle Download(const std::vector<uint8_t>& archive)
    {
        WebStreamHandle reader(new WebStreamReader());
        // The reader works on these bytes after this method returns, so they live in the fixture.
        // A later download may make the outer vector grow, but that moves the inner vectors
        // without moving their bytes.
        std::vector<uint8_t>& received = m_Received.emplace_back();
        Feed(*reader, archive, received);
        return reader;
    }

    // Only translates the local id; nothing is loaded until the result is passed to a load
    // function.
    InstanceID BundleFileID(int32_t localID) const
    {
        return m_FileManager->PathAndLocalIDToInstanceID("CAB-main", localID);
    }

    // Downloads keep their bytes, as a request does.
    std::vector<std::vector<uint8_t>> m_Received;
};

TEST_F(AssetBundleTest, LevelOfABundleLoadsWhileTheRestStillDownloads)
{
    const std::vector<uint8_t> archive = BundleArchive();
    WebStreamHandle reader(new WebStreamReader());
    std::vector<uint8_t> received;
    // Ends the download as soon as the first level is complete.
    Feed(*reader, archive, received, [&] { return reader->GetLevelsComplete() >= 1; });
    ASSERT_EQ(reader->GetLevelsComplete(), 1);
    // Makes sure the load below really happens in the middle of the download.
    ASSERT_LT(received.size(), archive.size());
    ASSERT_EQ(reader->GetDecompressor()->GetFiles().count("CAB-main"), 1u);

    AssetBundle* bundle = LoadAssetBundleFromWebStream(*reader);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetInstanceID(), BundleFileID(kBundleObject));
    // The reader remembers the bundle made from it by instance id.
    EXPECT_EQ(reader->GetAssetBundle(), bundle->GetInstanceID());
    Object* bark = bundle->Load("BaRK", LevelTestAsset::kClassID);
    ASSERT_NE(bark, nullptr);
    EXPECT_EQ(bark->GetName(), "Bark");
    EXPECT_TRUE(bark->IsPersistent());
    EXPECT_EQ(bundle->GetMainAsset(), bark);
    // Continues from where the first call stopped, with the bundle already loaded.
    Feed(*reader, archive, received);
    EXPECT_EQ(reader->GetLevelsComplete(), 2);
    // The bundle goes first, while the reader and the received bytes still exist.
    DestroyObject(bundle);
}

TEST_F(AssetBundleTest, FindsByNameWithoutCaseAndLoadsAll)
{
    const WebStreamHandle reader = Download(BundleArchive());
    AssetBundle* bundle = LoadAssetBundleFromWebStream(*reader);
    ASSERT_NE(bundle, nullptr);
    // Loading from the same reader again gives the existing bundle, not a second one.
    EXPECT_EQ(LoadAssetBundleFromWebStream(*reader), bundle);

    LogCapture log;
    struct Case
    {
        const char* name;
        ClassID classID;
        const char* found;
    };
    // A null in the last column means that nothing may be found, either because the name is
    // unknown or because the object is of another class.
    const Case cases[] = {
        {"BARK", LevelTestAsset::kClassID, "Bark"},
        {"moss", ClassIDs::kNamedObject, "Moss"},
        // A game object answers with its component of the class.
        {"Tree", AssetHolder::kClassID, "Tree"},
        {"tree", ClassIDs::kGameObject, "Tree"},
        {"bark", AssetHolder::kClassID, nullptr},
        {"birch", LevelTestAsset::kClassID, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Object* found = bundle->Load(c.name, c.classID);
        if (c.found == nullptr)
        {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->IsDerivedFromClass(c.classID));
        // For the component asked for under "Tree" this is the name of its game object.
        EXPECT_EQ(found->GetName(), c.found);
    }
    // Lookups that find nothing must not log anything.
    EXPECT_EQ(log.GetText(), "");
    // The bark's pointer crosses into the archive's second file.
    LevelTestAsset* bark = static_cast<LevelTestAsset*>(bundle->Load("bark", LevelTestAsset::kClassID));
    ASSERT_NE(bark->m_Reference.Dereference(), nullptr);
    EXPECT_EQ(bark->m_Reference.Dereference()->GetName(), "Texture");

    std::vector<Object*> all;
    // Results come in the order of the names, "bark" before "moss"; the tree has no object of this
    // class.
    bundle->LoadAll(LevelTestAsset::kClassID, all);
    std::vector<std::string> names;
    for (Object* object : all)
        names.push_back(object->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Bark", "Moss"}));
    all.clear();
    // The tree is matched through its component here, just as in Load.
    bundle->LoadAll(AssetHolder::kClassID, all);
    ASSERT_EQ(all.size(), 1u);

    // The preload data has no name in the bundle, so it can only be reached through its local id.
    PreloadData* preload = static_cast<PreloadData*>(LoadObjectByInstanceID(BundleFileID(kPreloadInBundle)));
    ASSERT_NE(preload, nullptr);
    ASSERT_EQ(preload->GetAssetsInternal().size(), 2u);
    EXPECT_EQ(preload->GetAssetsInternal()[1].Dereference()->GetName(), "Moss");
    UnloadAssetBundle(bundle->GetInstanceID(), true);
}

TEST_F(AssetBundleTest, UnloadTakesTheFilesAndLoadedObjectsOnlyWhenAsked)
{
    struct Case
    {
        bool unloadAllLoadedObjects;
    };
    for (const Case& c : {Case{false}, Case{true}})
    {
        SCOPED_TRACE(c.unloadAllLoadedObjects);
        const WebStreamHandle reader = Download(BundleArchive());
        AssetBundle* bundle = LoadAssetBundleFromWebStream(*reader);
        ASSERT_NE(bundle, nullptr);
        // Ids are kept because the pointers may no longer be valid after the unload.
        const InstanceID bundleID = bundle->GetInstanceID();
        Object* bark = bundle->Load("bark", LevelTestAsset::kClassID);
        Object* holder = bundle->Load("tree", AssetHolder::kClassID);
        ASSERT_NE(bark, nullptr);
        ASSERT_NE(holder, nullptr);
        const InstanceID barkID = bark->GetInstanceID();
        const InstanceID holderID = holder->GetInstanceID();
        // Building the archive created a "Bark" of its own, so its events must be gone before
        // WasDestroyed is asked.
        LevelTestEvents().clear();

        LogCapture log;
        UnloadAssetBundle(bundleID, c.unloadAllLoadedObjects);
        EXPECT_EQ(log.GetText(), "");
        // The bundle object itself goes in both cases; the flag only decides about the objects
        // loaded from it.
        EXPECT_EQ(FindObjectByInstanceID(bundleID), nullptr);
        EXPECT_EQ(WasDestroyed("Bark"), c.unloadAllLoadedObjects);
        EXPECT_EQ(FindObjectByInstanceID(holderID) == nullptr, c.unloadAllLoadedObjects);
        if (!c.unloadAllLoadedObjects)
        {
            // Still usable, bound to no file.
            EXPECT_EQ(FindObjectByInstanceID(barkID)->GetName(), "Bark");
            EXPECT_FALSE(FindObjectByInstanceID(barkID)->IsPersistent());
        }
        // The moss was never loaded, and its file is gone.
        EXPECT_EQ(LoadObjectByInstanceID(BundleFileID(kMossInBundle)), nullptr);

        // Unloading an id whose bundle is already gone only logs a message.
        UnloadAssetBundle(bundleID, c.unloadAllLoadedObjects);
        // The first and last position are equal when the message appears once, but also when it
        // does not appear at all, which is why the next check is needed.
        EXPECT_EQ(log.GetText().find("Resource file has already been unloaded."),
                  log.GetText().rfind("Resource file has already been unloaded."));
        EXPECT_TRUE(log.Contains("Resource file has already been unloaded."));
        // Removes what the first case leaves alive, so the next pass starts without it.
        DestroyAllObjects();
    }
}

// The download may let its reader go first; the bundle then holds the bytes
// its files point into, and lets them go only after the files.
TEST_F(AssetBundleTest, BundleOutlivesItsDownloadAndLetsTheBytesGoAfterItsFiles)
{
    struct Case
    {
        const char* what;
        std::function<void(InstanceID)> end;
    };
    // Both ways of ending a bundle must let go of its files and leave the loaded bark alive.
    const Case cases[] = {
        {"unloaded", [](InstanceID bundle) { UnloadAssetBundle(bundle, false); }},
        {"destroyed", [](InstanceID bundle) { DestroyObject(FindObjectByInstanceID(bundle)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only the id leaves the inner block; the bundle is found again through it once the reader
        // handle is gone.
        InstanceID bundleID = 0;
        {
            const WebStreamHandle reader = Download(BundleArchive());
            AssetBundle* bundle = LoadAssetBundleFromWebStream(*reader);
            ASSERT_NE(bundle, nullptr);
            bundleID = bundle->GetInstanceID();
            // Frees the bytes held by the test, and the reader handle follows at the end of the
            // block. Loading the bark afterwards must work from what the bundle itself keeps.
            m_Received.clear();
        }
        Object* bark = static_cast<AssetBundle*>(FindObjectByInstanceID(bundleID))->Load("bark", ClassIDs::kObject);
        ASSERT_NE(bark, nullptr);
        c.end(bundleID);
        // Nothing reads the bytes any more: a load from the bundle's files
        // finds no file.
        EXPECT_EQ(LoadObjectByInstanceID(BundleFileID(kMossInBundle)), nullptr);
        // The bark was loaded before the end, so it no longer needs the file.
        EXPECT_EQ(bark->GetName(), "Bark");
        DestroyAllObjects();
    }
}

TEST_F(AssetBundleTest, ArchiveWithoutABundleObjectStillGivesABundleToUnload)
{
    const WebStreamHandle reader = Download(BundleArchive(false));
    AssetBundle* bundle = LoadAssetBundleFromWebStream(*reader);
    ASSERT_NE(bundle, nullptr);
    // This bundle was not read from the file, so it is bound to none.
    EXPECT_FALSE(bundle->IsPersistent());
    // It has no names to look up, yet the next line shows that the file's objects can still be
    // loaded by id.
    EXPECT_EQ(bundle->Load("bark", ClassIDs::kObject), nullptr);
    ASSERT_NE(LoadObjectByInstanceID(BundleFileID(kBarkInBundle)), nullptr);
    // The substitute bundle still owns the archive's files: unloading it destroys the loaded bark
    // and makes the moss unreachable.
    UnloadAssetBundle(bundle->GetInstanceID(), true);
    EXPECT_TRUE(WasDestroyed("Bark"));
    EXPECT_EQ(LoadObjectByInstanceID(BundleFileID(kMossInBundle)), nullptr);
}

TEST_F(AssetBundleTest, FirstLayoutBundleReadsWithEmptyPreloadRanges)
{
    FirstLayoutBundle* old = CreateObject<FirstLayoutBundle>();
    LevelTestAsset* bark = CreateObject<LevelTestAsset>();
    bark->SetName("Bark");
    old->SetName("old");
    old->m_Container.emplace("bark", PPtr<Object>(bark));
    // A second entry under the same name, pointing at the bundle itself, so that the order of
    // equal names can be checked.
    old->m_Container.emplace("bark", PPtr<Object>(old));
    old->m_MainAsset.AssignObject(bark);
    SerializedFileWriter file(6, false);
    file.MapInstanceID(old->GetInstanceID(), {0, kBundleObject});
    file.MapInstanceID(bark->GetInstanceID(), {0, kBarkInBundle});
    TypeTree tree;
    BuildObjectTypeTree(*old, tree, kTransferBuildingForFile);
    // The tree describes the old fields but carries the current class name, so the file looks like
    // an AssetBundle written in the first layout.
    tree.m_Type = AssetBundle::kClassName;
    // The pointers in the raw bytes need the same id mapping as the file, or they would not lead
    // to the objects stored in it.
    file.AddObject(kBundleObject, AssetBundle::kClassID, AssetBundle::kClassID, tree,
                   WriteObjectBytes(*old, {{old->GetInstanceID(), {0, kBundleObject}},
                                           {bark->GetInstanceID(), {0, kBarkInBundle}}}));
    file.AddEngineObject(kBarkInBundle, *bark);
    // The originals go once their bytes are taken, so whatever is found later was read from the
    // archive.
    DestroyObject(old);
    DestroyObject(bark);
    WebArchiveWriter writer;
    writer.AddFile("CAB-main", file.Build());
    writer.AddLevelAtFilesSoFar();

    const WebStreamHandle reader = Download(writer.Build());
    AssetBundle* bundle = LoadAssetBundleFromWebStream(*reader);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->IsPersistent());
    EXPECT_EQ(bundle->GetName(), "old");
    const auto [first, last] = bundle->GetPathRange("Bark");
    ASSERT_EQ(std::distance(first, last), 2);
    for (auto it = first; it != last; ++it)
    {
        // The old layout stores no preload range, so both values must come out as zero.
        EXPECT_EQ(it->second.preloadIndex, 0);
        EXPECT_EQ(it->second.preloadSize, 0);
    }
    // Equal names keep their stored order.
    EXPECT_EQ(first->second.asset.GetInstanceID(), BundleFileID(kBarkInBundle));
    // The pointer from the bundle to itself leads to the loaded bundle.
    EXPECT_EQ(std::next(first)->second.asset.GetInstanceID(), bundle->GetInstanceID());
    ASSERT_NE(bundle->GetMainAsset(), nullptr);
    EXPECT_EQ(bundle->GetMainAsset()->GetName(), "Bark");
    UnloadAssetBundle(bundle->GetInstanceID(), true);
}

TEST_F(AssetBundleTest, GlobalManagersInADownloadAreNeverLoadedAndTheRestIs)
{
    // Local ids from 20 on are free in "CAB-main"; the standard objects end at 7.
    constexpr int32_t kRecordingManager = 20;
    constexpr int32_t kTimeManager = 21;
    const std::vector<uint8_t> archive =
        BundleArchive(true,
                      [](FileBuilder& main, AssetBundle& bundle)
                      {
                          RecordingGlobalManager* recording = CreateObject<RecordingGlobalManager>();
                          TimeManager* time = CreateObject<TimeManager>();
                          main.Add(*recording, kRecordingManager);
                          main.Add(*time, kTimeManager);
                          // The managers are also named in the bundle, so the test covers lookups
                          // by name as well as by id.
                          bundle.GetContainerInternal().emplace("settings", AssetInfo{0, 0, PPtr<Object>(recording)});
                          bundle.GetContainerInternal().emplace("time", AssetInfo{0, 0, PPtr<Object>(time)});
                      });
    // Creating the objects for the archive may have left events, and the check below expects an
    // empty list.
    LevelTestEvents().clear();
    const WebStreamHandle reader = Download(archive);

    LogCapture log;
    AssetBundle* bundle = LoadAssetBundleFromWebStream(*reader);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(log.Contains("The asset bundle's file \"CAB-main\" holds the global game manager "
                             "RecordingGlobalManager (local id 20), which a download may not carry; it is not loaded"));
    EXPECT_TRUE(log.Contains("holds the global game manager TimeManager (local id 21)"));
    // Even a direct load by instance id must not bring the managers in.
    for (int32_t localID : {kRecordingManager, kTimeManager})
        EXPECT_EQ(LoadObjectByInstanceID(BundleFileID(localID)), nullptr) << localID;
    EXPECT_EQ(bundle->Load("settings", ClassIDs::kObject), nullptr);
    EXPECT_EQ(bundle->Load("time", ClassIDs::kObject), nullptr);
    std::vector<Object*> all;
    // Asks for the base class, so a loaded manager would be among the results.
    bundle->LoadAll(ClassIDs::kObject, all);
    for (Object* object : all)
        EXPECT_FALSE(object->IsDerivedFromClass(GlobalGameManager::kClassID)) << object->GetClassName();
    // An empty list shows that AfterLoad never ran for the recording manager.
    EXPECT_EQ(LevelTestEvents(), std::vector<std::string>{});
    // The rest of the file is the bundle's as before.
    Object* bark = bundle->Load("bark", LevelTestAsset::kClassID);
    ASSERT_NE(bark, nullptr);
    EXPECT_EQ(bark->GetName(), "Bark");
    EXPECT_NE(bundle->Load("tree", AssetHolder::kClassID), nullptr);
    UnloadAssetBundle(bundle->GetInstanceID(), true);
}

TEST_F(AssetBundleTest, ArchivesThatGiveNoBundleAreRefused)
{
    // The first name is acceptable and only the second leaves the folder, which shows that one bad
    // name refuses the whole archive.
    WebArchiveWriter escaping;
    escaping.AddFile("CAB-main", {1, 2, 3});
    escaping.AddFile("../outside", {1, 2, 3});
    escaping.AddLevelAtFilesSoFar();
    WebArchiveWriter empty;
    empty.AddLevel(1, 0);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> archive;
    };
    const Case cases[] = {
        {"a file name outside the data folder", escaping.Build()},
        {"no file", empty.Build()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const WebStreamHandle reader = Download(c.archive);
        // The reader accepts both archives without an error, so the refusal has to come from the
        // bundle loading.
        ASSERT_EQ(reader->GetError(), "");
        LogCapture log;
        EXPECT_EQ(LoadAssetBundleFromWebStream(*reader), nullptr);
        EXPECT_TRUE(log.Contains("Failed to load asset bundle"));
        EXPECT_EQ(reader->GetAssetBundle(), 0);
        // No file may stay registered after the refusal, not even "CAB-main", which comes before
        // the bad name.
        EXPECT_EQ(m_FileManager->PathToIndex("CAB-main", false), -1);
    }
}

} // namespace
