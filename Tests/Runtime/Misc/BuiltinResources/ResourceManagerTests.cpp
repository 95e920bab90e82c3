/*
 * Tests the container of ResourceManager, a multimap from resource path to object pointer. The
 * fixture fills it directly through GetContainerInternal, and the tests then look at it through
 * path ranges, prefix matching and lookups by class. The later tests turn the manager into stored
 * bytes or a file, read it back and compare the result with what was put in. The order of entries
 * matters throughout, because equal paths are told apart only by the order they were stored in.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Serialize/TransferFunctions/PointerRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Misc/BuiltinResources/StandInAssets.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Collects keys in iteration order and keeps duplicates, so comparing the result checks order as
// well as content.
std::vector<std::string> KeysOf(ResourceManager::Range range)
{
    std::vector<std::string> keys;
    for (auto it = range.first; it != range.second; ++it)
        keys.push_back(it->first);
    return keys;
}

std::vector<InstanceID> IDsOf(ResourceManager::Range range)
{
    // Takes the id held by each pointer without dereferencing it, so it also works for ids such as
    // 50 or 70 that have no object behind them.
    std::vector<InstanceID> ids;
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}

// "name:type:flags" (flags in hex) of a node and, indented, everything
// below it.
void DescribeTree(const TypeTree& node, const std::string& indent, std::vector<std::string>& out)
{
    // A 32-bit value needs at most eight hex digits and a terminator, so the text is never cut
    // short.
    char flags[16];
    std::snprintf(flags, sizeof(flags), "%x", node.m_MetaFlag);
    out.push_back(indent + node.m_Name + ":" + node.m_Type + ":" + flags);
    // Parents come before their children and each level adds one space, so the position and indent
    // of a line give its place in the tree.
    for (const TypeTree& child : node.m_Children)
        DescribeTree(child, indent + " ", out);
}

// The stream form of "m_Container": the count, then each path with the
// pointer's instance id and an unused 0.
std::vector<uint8_t> StoredContainer(bool bigEndian, const std::vector<std::pair<std::string, InstanceID>>& entries)
{
    // The entries come as a vector and not as a map, so a test can store paths out of order or
    // twice.
    StoredBytes bytes(bigEndian);
    bytes.Int(static_cast<int32_t>(entries.size()));
    for (const auto& [path, id] : entries)
        bytes.String(path).Int(id).Int(0);
    return bytes.Get();
}

class ResourceManagerTest : public testing::Test
{
protected:
    ~ResourceManagerTest() override
    {
        for (Object* object : m_Objects)
            DestroyObject(object);
    }

    // A 2D texture named name; destroyed with the test.
    Object& MakeTexture(const char* name)
    {
        Object* texture = CreateObjectOfClass(StandIn::Texture2D::kClassID);
        texture->SetName(name);
        m_Objects.push_back(texture);
        return *texture;
    }

    // Stores the key exactly as given, without folding its case, which is how a test can plant a
    // key with a capital letter.
    void Add(const char* key, const Object& object)
    {
        m_Manager.GetContainerInternal().emplace(key, PPtr<Object>(&object));
    }

    // Held by value, so it ends with the fixture and must not be added to m_Objects.
    ResourceManager m_Manager{kCreateObjectUnregistered};
    // The fixture's destructor destroys whatever is listed here, so a test must not also destroy
    // these objects itself.
    std::vector<Object*> m_Objects;
};

TEST_F(ResourceManagerTest, PathRangeLowerCasesTheRequestAndKeepsStoredOrderOfEqualKeys)
{
    Object& first = MakeTexture("first");
    Object& second = MakeTexture("second");
    Object& other = MakeTexture("other");
    // The keys go in unsorted. They cover '/' sorting before letters ("a/b" before "ab",
    // "textures/sky" before "texturesky") and bytes above 0x7F, which would come first if bytes
    // were compared as signed.
    for (const char* key : {"textures/sky", "ab", "a", "texturesky", "Upper", "a/b", "\xC3\xA9t\xC3\xA9", "zebra"})
        Add(key, other);
    Add("textures", first);
    Add("textures", second);

    // Byte-wise order with unsigned bytes, the shorter key first on a tie.
    EXPECT_EQ(KeysOf(m_Manager.ContainerBegin()),
              (std::vector<std::string>{"Upper", "a", "a/b", "ab", "textures", "textures", "textures/sky", "texturesky",
                                        "zebra", "\xC3\xA9t\xC3\xA9"}));

    // The request is folded to "textures" and finds both entries, in the order they were added.
    EXPECT_EQ(IDsOf(m_Manager.GetPathRange("TexTures")),
              (std::vector<InstanceID>{first.GetInstanceID(), second.GetInstanceID()}));
    // A miss gives an empty range placed where the folded path would be inserted. "b" sorts after
    // "ab" and before "textures", so its range stands at the first "textures"; "Upper" is looked
    // up as "upper", which lies between "texturesky" and "zebra".
    const struct
    {
        const char* path;
        const char* rangeAt; // the key the empty range stands at; null for the end
    } misses[] = {
        {"Upper", "zebra"}, // stored with a capital: never found
        {"b", "textures"},
        {"textures/", "textures/sky"},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}, // only A to Z are folded
        {"\xFF", nullptr},
    };
    for (const auto& miss : misses)
    {
        SCOPED_TRACE(miss.path);
        const ResourceManager::Range range = m_Manager.GetPathRange(miss.path);
        EXPECT_EQ(range.first, range.second);
        if (miss.rangeAt == nullptr)
        {
            EXPECT_EQ(range.first, m_Manager.ContainerBegin().second);
        }
        else
        {
            // Stops the test before the next line would dereference the end iterator.
            ASSERT_NE(range.first, m_Manager.ContainerBegin().second);
            EXPECT_EQ(range.first->first, miss.rangeAt);
        }
    }
}

TEST_F(ResourceManagerTest, PathPrefixesTakeWholeFoldersOnly)
{
    // A key is under a path when it equals the path or goes on with a '/' after it. "textures/sky"
    // starts with "textures/s", but the next character is 'k', so it is not under it. The empty
    // path covers every key.
    const struct
    {
        const char* key;
        const char* path;
        bool under;
    } rows[] = {
        {"textures", "textures", true},
        {"textures/sky", "textures", true},
        {"texturesky", "textures", false},
        {"textures/sky", "Textures", true},
        {"textures/sky", "textures/sky", true},
        {"textures/sky", "textures/s", false},
        {"text", "textures", false},
        {"anything", "", true},
        {"", "", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsResourcePathUnder(row.key, row.path), row.under) << row.key << " under " << row.path;
}

TEST_F(ResourceManagerTest, FindingByPathTakesTheObjectOrTheComponentOfTheWantedClass)
{
    GameObject* player = CreateObject<GameObject>();
    Transform* transform = CreateObject<Transform>();
    transform->ResetToDefaults();
    player->AttachComponent(*transform);
    m_Objects.push_back(player);
    Object& sky = MakeTexture("sky");
    Object& ground = MakeTexture("ground");
    Object& wall = MakeTexture("wall");

    Add("prefabs/player", *player);
    Add("textures", ground);
    Add("textures/sky", sky);
    Add("texturesky", wall);
    // A pointer to nothing is passed over.
    m_Manager.GetContainerInternal().emplace("textures", PPtr<Object>(InstanceID(-999999)));

    // The entry is a game object, so asking for Transform gives its attached component, while
    // asking for GameObject gives the entry itself.
    EXPECT_EQ(m_Manager.FindResource("Prefabs/Player", Transform::kClassID), transform);
    EXPECT_EQ(m_Manager.FindResource("prefabs/player", GameObject::kClassID), player);
    EXPECT_EQ(m_Manager.FindResource("prefabs/player", StandIn::Texture::kClassID), nullptr);
    EXPECT_EQ(m_Manager.FindResource("TEXTURES", StandIn::Texture::kClassID), &ground);
    // "prefabs" is only a folder here; FindResource needs the full key and does not search below
    // it.
    EXPECT_EQ(m_Manager.FindResource("prefabs", Transform::kClassID), nullptr);

    std::vector<Object*> found;
    // Matches the path itself and everything below it, so ground and sky are found while wall,
    // stored under "texturesky", is not.
    m_Manager.FindAllResources("Textures", StandIn::Texture2D::kClassID, found);
    EXPECT_EQ(found, (std::vector<Object*>{&ground, &sky}));
    found.clear();
    // With the empty path and the base class every live entry is taken, in key order. The player
    // appears as the game object, since it already fits the class.
    m_Manager.FindAllResources("", Object::kClassID, found);
    EXPECT_EQ(found, (std::vector<Object*>{player, &ground, &sky, &wall}));
}

TEST_F(ResourceManagerTest, StoredAsAMapOfPathsToPointersSkippedByTheCollection)
{
    TypeTree tree;
    // The two SInt32 fields of PPtr<Object> are why StoredContainer writes two integers after each
    // path.
    BuildObjectTypeTree(m_Manager, tree, kTransferNoOptions);
    std::vector<std::string> described;
    DescribeTree(tree, "", described);
    EXPECT_EQ(described, (std::vector<std::string>{
                             "Base:ResourceManager:8000",
                             " m_Container:map:28000",
                             "  Array:Array:28000",
                             "   size:SInt32:20000",
                             "   data:pair:28000",
                             "    first:string:28000",
                             "     Array:Array:24001",
                             "      size:SInt32:20001",
                             "      data:char:20001",
                             "    second:PPtr<Object>:20000",
                             "     m_FileID:SInt32:20001",
                             "     m_PathID:SInt32:20001",
                         }));

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // "sounds/b" is stored ahead of "a" to show that reading sorts, and "a" is stored twice to
        // show that equal keys keep their stored order.
        const std::vector<uint8_t> stored = StoredContainer(bigEndian, {{"sounds/b", 70}, {"a", 50}, {"a", 60}});
        ResourceManager loaded(kCreateObjectUnregistered);
        // Reading must replace the old content: this entry may not show up among the keys checked
        // below.
        loaded.GetContainerInternal().emplace("left over", PPtr<Object>(InstanceID(1)));
        // The count returned has to match the stored size, so no bytes are left over.
        EXPECT_EQ(ReadObject(loaded, stored, bigEndian), static_cast<int>(stored.size()));
        EXPECT_EQ(KeysOf(loaded.ContainerBegin()), (std::vector<std::string>{"a", "a", "sounds/b"}));
        EXPECT_EQ(IDsOf(loaded.ContainerBegin()), (std::vector<InstanceID>{50, 60, 70}));
        // Written back in key order.
        EXPECT_EQ(WriteObject(loaded), StoredContainer(false, {{"a", 50}, {"a", 60}, {"sounds/b", 70}}));

        // Remapping visits every pointer, flagged as not collected, and
        // keeps equal keys in their order.
        struct ShiftingRemap final : RemapCallback
        {
            // The result depends on how many calls came before, which makes the visiting order
            // visible: 50 + 1000 - 1 = 1049, 60 + 1000 - 2 = 1058 and 70 + 1000 - 3 = 1067.
            InstanceID Remap(InstanceID id, uint32_t metaFlags) override
            {
                // Recorded before the sum is made, so the first call already subtracts 1.
                flags.push_back(metaFlags);
                return id + 1000 - static_cast<InstanceID>(flags.size());
            }
            std::vector<uint32_t> flags;
        } remap;
        PointerRemapTransfer transfer;
        transfer.SetCallback(&remap);
        loaded.RemapPointers(transfer);
        EXPECT_EQ(IDsOf(loaded.ContainerBegin()), (std::vector<InstanceID>{1049, 1058, 1067}));
        for (uint32_t flags : remap.flags)
            EXPECT_NE(flags & kFieldFlagNotCollected, 0u);
    }
}
TEST_F(ResourceManagerTest, AStoredManagerFindsItsAssetsInTheFileOnDemand)
{
    TemporaryFolder folder;
    // Lets the plain name "mainData" below lead to the temporary folder. The setting outlives the
    // fixture, so it is set again at the end of the test.
    SetBaseFolder(folder.GetPath());
    {
        Object& sky = MakeTexture("sky");
        Object& ground = MakeTexture("ground");
        Add("textures/sky", sky);
        Add("textures/ground", ground);
        SerializedFileWriter writer(6, false);
        // The manager's pointers are written as local ids in the same file (file 0), so both
        // textures need a mapping before the file is written.
        writer.MapInstanceID(sky.GetInstanceID(), {0, 20});
        writer.MapInstanceID(ground.GetInstanceID(), {0, 21});
        writer.AddEngineObject(15, m_Manager);
        writer.AddEngineObject(20, sky);
        writer.AddEngineObject(21, ground);
        ASSERT_TRUE(writer.WriteFile(folder.GetPath() + "/mainData"));
    }
    {
        InstalledFileManager files;
        ResourceManager* loaded = PPtr<ResourceManager>(files.PathAndLocalIDToInstanceID("mainData", 15)).Dereference();
        ASSERT_NE(loaded, nullptr);
        const InstanceID skyID = files.PathAndLocalIDToInstanceID("mainData", 20);
        // Loading the manager and asking for the id has not loaded the texture itself.
        EXPECT_EQ(FindObjectByInstanceID(skyID), nullptr);

        Object* sky = loaded->FindResource("Textures/Sky", StandIn::Texture::kClassID);
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->GetInstanceID(), skyID);
        EXPECT_EQ(sky->GetName(), "sky");
        std::vector<Object*> all;
        // "textures/ground" sorts before "textures/sky". The sky loaded above is handed out again
        // and no second copy is made.
        loaded->FindAllResources("TEXTURES", StandIn::Texture2D::kClassID, all);
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0]->GetName(), "ground");
        EXPECT_EQ(all[1], sky);

        // These objects came from the file and are not in m_Objects, so they are destroyed here,
        // while the file manager still exists.
        for (InstanceID id : {files.PathAndLocalIDToInstanceID("mainData", 21), skyID, loaded->GetInstanceID()})
            DestroyObject(FindObjectByInstanceID(id));
    }
    SetBaseFolder("");
}
} // namespace
