// The network manager's stored fields: their layout, and reading them (in
// either byte order) with the prefab lookup rebuilt after the load.
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Fields(const TypeTree& node)
{
    std::vector<std::string> fields;
    for (const TypeTree& child : node.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type + ":" + std::to_string(child.m_ByteSize));
    return fields;
}

TEST(NetworkManagerFields, LayoutIsDebugLevelSendRateAndThePrefabMap)
{
    ObjectPtr<NetworkManager> manager = CreateOwnedObject<NetworkManager>();
    TypeTree tree;
    BuildObjectTypeTree(*manager, tree, kTransferNoOptions);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "NetworkManager");
    const std::vector<std::string> fields = Fields(tree);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], "m_DebugLevel:SInt32:4");
    EXPECT_EQ(fields[1], "m_Sendrate:float:4");
    EXPECT_EQ(fields[2].substr(0, fields[2].find(':', 16)), "m_AssetToPrefab:map");
    const TypeTree* first = FindTypeTreeNodeByPath(tree, "m_AssetToPrefab.Array.data.first");
    const TypeTree* second = FindTypeTreeNodeByPath(tree, "m_AssetToPrefab.Array.data.second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_Type, "GUID");
    EXPECT_EQ(Fields(*first), (std::vector<std::string>{"data[0]:UInt32:4", "data[1]:UInt32:4", "data[2]:UInt32:4",
                                                        "data[3]:UInt32:4"}));
    EXPECT_EQ(second->m_Type, "PPtr<GameObject>");
}

TEST(NetworkManagerFields, ReadingRebuildsThePrefabLookup)
{
    // Debug level 2, send rate 30, one asset {1, 2, 3, 4} for prefab 1234,
    // each field as 4 bytes lowest first.
    const std::vector<uint32_t> words = {2, 0x41F00000, 1, 1, 2, 3, 4, 1234, 0};
    for (const bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        std::vector<uint8_t> bytes;
        for (uint32_t word : words)
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(word >> (swapped ? 24 - 8 * i : 8 * i)));
        }
        ObjectPtr<NetworkManager> manager = CreateOwnedObject<NetworkManager>();
        EXPECT_EQ(ReadObject(*manager, bytes, swapped), int(bytes.size()));
        manager->AfterLoad(kAfterLoadFromFile);
        EXPECT_EQ(manager->GetDebugLevel(), 2);
        EXPECT_EQ(manager->GetSendrate(), 30.0f);
        const GUID* asset = manager->FindAssetOfPrefab(1234);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(*asset, (GUID{{1, 2, 3, 4}}));
        EXPECT_EQ(manager->FindAssetOfPrefab(1), nullptr);
    }
}
} // namespace
