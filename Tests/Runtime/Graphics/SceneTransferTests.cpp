/*
 * Pins down how game objects, transforms and the tag manager are stored, since a changed field
 * order, type or flag would alter the layout of the data. Some tests build a type tree from an
 * object and compare its nodes; others write an object to bytes and read them into another object
 * or back into the same manager. Copies are unregistered, so they can carry references to the
 * originals without taking their place. Tags and layers live in global tables, which the manager
 * test resets around its work.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// "name:type:size:flags" for each direct child, in order.
std::vector<std::string> Fields(const TypeTree& node)
{
    // Joining the four properties into one string lets a single comparison cover a field, and a
    // failure prints the entire entry. Grandchildren are not visited.
    std::vector<std::string> fields;
    for (const TypeTree& child : node.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type + ":" + std::to_string(child.m_ByteSize) + ":" +
                         std::to_string(child.m_MetaFlag));
    return fields;
}

// A root with one child, the smallest hierarchy in which a transform has a father to store. The
// child's position 1, 2, 3 has distinct components, so swapped axes would be noticed.
struct Scene
{
    Scene()
    {
        root = MakeGameObjectWithTransform("Root");
        child = MakeGameObjectWithTransform("Child");
        rootTransform = root->GetComponent<Transform>();
        childTransform = child->GetComponent<Transform>();
        childTransform->SetParent(rootTransform, false);
        childTransform->SetLocalPosition({1, 2, 3});
    }
    // Only the root is passed on here, because the child was parented under it in the constructor.
    ~Scene() { DestroyObject(root); }

    GameObject* root;
    GameObject* child;
    Transform* rootTransform;
    Transform* childTransform;
};

TEST(SceneTransfer, GameObjectLayoutStoresNameBeforeTagAndActiveAsAByte)
{
    Scene scene;
    TypeTree tree;
    BuildObjectTypeTree(*scene.root, tree, kTransferNoOptions);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "GameObject");
    EXPECT_EQ(tree.m_Version, 3);
    const std::vector<std::string> fields = Fields(tree);
    ASSERT_EQ(fields.size(), 5u);
    // The flag after the last colon is cut off; its low 16 bits are checked separately below. A
    // size of -1 marks a field of variable length, such as a vector or string.
    EXPECT_EQ(fields[0].substr(0, fields[0].rfind(':')), "m_Component:vector:-1");
    EXPECT_EQ(fields[1], "m_Layer:UInt32:4:0");
    EXPECT_EQ(fields[2].substr(0, 16), "m_Name:string:-1");
    EXPECT_EQ(fields[3], "m_Tag:UInt16:2:0");
    EXPECT_EQ(fields[4], "m_IsActive:UInt8:1:1");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Component")->m_MetaFlag & 0xFFFFu, 0x0061u);
    const TypeTree* first = FindTypeTreeNodeByPath(tree, "m_Component.Array.data.first");
    const TypeTree* second = FindTypeTreeNodeByPath(tree, "m_Component.Array.data.second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_Type, "SInt32");
    EXPECT_EQ(second->m_Type, "PPtr<Component>");
    // Both halves of the reference carry the flags of their parent node with bit 0 added, so the
    // expected text is built from the parent's value.
    EXPECT_EQ(Fields(*second),
              (std::vector<std::string>{"m_FileID:SInt32:4:" + std::to_string(second->m_MetaFlag | 1u),
                                        "m_PathID:SInt32:4:" + std::to_string(second->m_MetaFlag | 1u)}));
}

TEST(SceneTransfer, TransformLayoutAndSkippedHierarchyLinks)
{
    Scene scene;
    TypeTree tree;
    BuildObjectTypeTree(*scene.childTransform, tree, kTransferNoOptions);
    EXPECT_EQ(tree.m_Type, "Transform");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_LocalRotation:Quaternionf",
                                               "m_LocalPosition:Vector3f", "m_LocalScale:Vector3f", "m_Children:vector",
                                               "m_Father:PPtr<Transform>"}));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Father")->m_MetaFlag, 0x10081u);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Children.Array.data")->m_Type, "PPtr<Transform>");

    TypeTree skipped;
    // The option drops the owning object, the children and the father, which leaves three of the
    // six fields: the local rotation, position and scale.
    BuildObjectTypeTree(*scene.childTransform, skipped, kTransferSkipHierarchyLinks);
    names.clear();
    for (const TypeTree& child : skipped.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"m_LocalRotation", "m_LocalPosition", "m_LocalScale"}));
}

TEST(SceneTransfer, ManagersWithoutFieldsStoreARootNamingTheirKind)
{
    TagManager tagManager(kCreateObjectUnregistered);
    TypeTree tree;
    BuildObjectTypeTree(tagManager, tree, kTransferNoOptions);
    EXPECT_EQ(tree.m_Type, "TagManager");
    // The tags take one node and leave 32 for the layers, one for each bit of a layer mask.
    ASSERT_EQ(tree.m_Children.size(), 33u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "tags");
    // The mask keeps bits 0x800 and 0x10. The builtin layer has both, while the user layer has
    // only 0x800.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "Builtin Layer 7")->m_MetaFlag & 0x810u, 0x810u);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "User Layer 31")->m_MetaFlag & 0x810u, 0x800u);
}

TEST(SceneTransfer, GameObjectAndTransformRoundTripKeepIDsWithoutFileReferences)
{
    Scene scene;
    scene.child->SetLayer(9);
    scene.child->SetTag(5);
    const Bytes gameObjectBytes = WriteObject(*scene.child);
    const Bytes transformBytes = WriteObject(*scene.childTransform);

    std::unique_ptr<GameObject> copy(new GameObject(kCreateObjectUnregistered));
    ReadObject(*copy, gameObjectBytes);
    EXPECT_EQ(copy->GetName(), "Child");
    EXPECT_EQ(copy->GetLayer(), 9u);
    EXPECT_EQ(copy->GetTag(), 5);
    EXPECT_TRUE(copy->IsActive());
    ASSERT_EQ(copy->GetComponentCount(), 1);
    EXPECT_EQ(copy->GetComponentClassIDAtIndex(0), Transform::kClassID);
    // The copy stores just the instance ID; reading must not look up the component it names.
    EXPECT_FALSE(copy->GetComponentContainerInternal()[0].second.IsResolved());
    EXPECT_EQ(copy->GetComponentContainerInternal()[0].second.GetInstanceID(), scene.childTransform->GetInstanceID());
    // The entry still names the original's transform, so it is removed before the copy is
    // destroyed.
    copy->GetComponentContainerInternal().clear();

    std::unique_ptr<Transform> transformCopy(new Transform(kCreateObjectUnregistered));
    ReadObject(*transformCopy, transformBytes);
    EXPECT_EQ(transformCopy->GetLocalPosition(), (Vector3f{1, 2, 3}));
    EXPECT_EQ(transformCopy->GetFatherInternal().GetInstanceID(), scene.rootTransform->GetInstanceID());
    EXPECT_EQ(transformCopy->GetGameObjectRef().GetInstanceID(), scene.child->GetInstanceID());
    // Unbind before the copy dies: it is not really in the hierarchy.
    transformCopy->GetFatherInternal().Clear();
    transformCopy->SetPersistent(true);
}

// A damaged or hostile file can store any layer; the layer mask is one bit
// of 32, so a stored layer past 31 goes to layer 0 with an error when the
// loaded object is checked.
TEST(SceneTransfer, StoredLayerOutOfRangeIsPutInTheDefaultLayer)
{
    const struct
    {
        uint8_t storedLayer;
        uint32_t expectedLayer;
        bool logged;
    } cases[] = {{31, 31, false}, {32, 0, true}, {200, 0, true}};
    for (const auto& c : cases)
    {
        GameObject* original = CreateObject<GameObject>();
        original->SetName("Layered");
        // Layer 29 serves as a marker that can be found in the written bytes: as a little-endian
        // 32-bit value it reads 29, 0, 0, 0. Only the first byte is then replaced, so 200 is
        // stored as 200, 0, 0, 0. The cases include 31 and 32, the two sides of the limit.
        original->SetLayer(29);
        Bytes bytes = WriteObject(*original);
        DestroyObject(original);
        // Without components the layer is the first 29 stored.
        const uint8_t stored[] = {29, 0, 0, 0};
        const auto layer = std::search(bytes.begin(), bytes.end(), std::begin(stored), std::end(stored));
        ASSERT_NE(layer, bytes.end());
        *layer = c.storedLayer;

        std::unique_ptr<GameObject> copy(new GameObject(kCreateObjectUnregistered));
        ReadObject(*copy, bytes);
        // Capturing starts after the read, so the expected error can come only from the
        // consistency check.
        LogCapture capture;
        copy->CheckConsistency();
        EXPECT_EQ(copy->GetLayer(), c.expectedLayer) << int(c.storedLayer);
        EXPECT_EQ(copy->GetLayerMask(), 1u << c.expectedLayer) << int(c.storedLayer);
        EXPECT_EQ(capture.Contains("is not in the range [0...31]; it is put in layer 0"), c.logged)
            << int(c.storedLayer);
    }
}

TEST(SceneTransfer, TagManagerRoundTripReplacesProjectTagsAndLayers)
{
    ResetTagsAndLayers();
    RegisterTag(kFirstUserTag, "Enemy");
    RegisterLayer(12, "Glass");
    TagManager manager(kCreateObjectUnregistered);
    const Bytes bytes = WriteObject(manager);

    // Emptying the tables after writing ensures that the names found later came from the bytes and
    // were not left over from the registration.
    ResetTagsAndLayers();
    EXPECT_EQ(NameToTag("Enemy"), -1);
    ReadObject(manager, bytes);
    EXPECT_EQ(NameToTag("Enemy"), static_cast<int64_t>(kFirstUserTag));
    EXPECT_EQ(LayerToName(12), "Glass");
    // The stored list has an empty entry after the last user tag, so one registered tag gives two
    // strings.
    EXPECT_EQ(GetUserTagNamesForStorage(), (std::vector<std::string>{"Enemy", ""}));
    ResetTagsAndLayers();
}
} // namespace
