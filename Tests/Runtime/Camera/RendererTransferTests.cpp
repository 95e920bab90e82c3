/*
 * Pins down how a renderer is stored: the exact bytes, the layout that describes them, and the
 * values that come back through a file. The byte and layout tests look at the written form alone,
 * so a change of field order or size fails there first. The file tests then load that form for
 * each entry of kStoredReadCases, once with settings away from their defaults and once with a new
 * renderer.
 */
#include "Runtime/Camera/Renderer.h"

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using FakeRendererPtr = ObjectPtr<FakeRenderer>;

// Owned by the caller and left at its construction defaults, which one of the file tests depends
// on.
FakeRendererPtr MakeUnregisteredRenderer()
{
    return FakeRendererPtr(CreateObject<FakeRenderer>(0, kCreateObjectUnregistered));
}

// Every stored setting away from its default.
void SetEverySetting(FakeRenderer& renderer)
{
    renderer.SetEnabled(false);
    renderer.SetCastShadows(false);
    renderer.SetLightmapIndex(7);
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(55, 0);
    renderer.SetLightmapTilingOffset({2.0f, 3.0f, 0.5f, 0.25f});
}

TEST(RendererTransfer, TheStreamHoldsFourBytesThenTheMaterialsThenFourFloats)
{
    FakeRendererPtr renderer = MakeUnregisteredRenderer();
    SetEverySetting(*renderer);
    StoredBytes expected;
    // An object reference takes two ints, and this one is empty because the renderer belongs to no
    // game object. The whole stream comes to 8 + 4 + 4 + 16 + 16 = 48 bytes.
    expected.Int(0).Int(0);                       // m_GameObject
    // Receiving shadows is not touched by SetEverySetting, so its 1 between the zeros shows that
    // the flags are in the right order. The four bytes fill one int, so the count after them needs
    // no padding.
    expected.Byte(0).Byte(0).Byte(1).Byte(7);     // enabled, cast, receive, lightmap
    // The count comes first, then two ints per reference: 55 and 0 for the first material, 0 and 0
    // for the unset second one.
    expected.Int(2).Int(55).Int(0).Int(0).Int(0); // two materials
    expected.Float(2).Float(3).Float(0.5f).Float(0.25f);
    EXPECT_EQ(WriteObject(*renderer), expected.Get());

    // Without hierarchy links the materials stay out as well.
    StoredBytes withoutLinks;
    // The flag drops both the game object and the materials, count included, which leaves 4 + 16 =
    // 20 bytes.
    withoutLinks.Byte(0).Byte(0).Byte(1).Byte(7).Float(2).Float(3).Float(0.5f).Float(0.25f);
    EXPECT_EQ(WriteObject(*renderer, kTransferSkipHierarchyLinks), withoutLinks.Get());
}

TEST(RendererTransfer, TheStoredLayoutNamesTheTilingAThreeVectorOfFourFloats)
{
    FakeRendererPtr renderer = MakeUnregisteredRenderer();
    TypeTree tree;
    BuildObjectTypeTree(*renderer, tree, kTransferBuildingForFile);
    struct Expected
    {
        const char* name;
        const char* type;
        int32_t byteSize;
        uint32_t metaFlag;
    };
    const Expected fields[] = {
        {"m_GameObject", "PPtr<GameObject>", 8, 0x10061},
        {"m_Enabled", "bool", 1, 0x1},
        {"m_CastShadows", "bool", 1, 0x0},
        {"m_ReceiveShadows", "bool", 1, 0x0},
        {"m_LightmapIndex", "UInt8", 1, 0x1},
        {"m_Materials", "vector", -1, 0x2},
        {"m_LightmapTilingOffset", "Vector3f", 16, 0x2001},
    };
    // Asserted first because the loop walks the children and the expected fields in step.
    ASSERT_EQ(tree.m_Children.size(), std::size(fields));
    auto child = tree.m_Children.begin();
    for (const Expected& field : fields)
    {
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type) << field.name;
        // The vector reports -1 because its size depends on its contents. The tiling reports 16,
        // four floats, even though its type name speaks of three.
        EXPECT_EQ(child->m_ByteSize, field.byteSize) << field.name;
        // The two bits of 0xC000 are masked out, so the comparison does not depend on them.
        EXPECT_EQ(child->m_MetaFlag & ~0xC000u, field.metaFlag) << field.name;
        ++child;
    }
    const TypeTree& materials = *std::next(tree.m_Children.begin(), 5);
    // The first child of the vector is its array, and the last child of that describes an element.
    EXPECT_EQ(materials.m_Children.front().m_Children.back().m_Type, "PPtr<Material>");
    const TypeTree& tiling = tree.m_Children.back();
    std::vector<std::string> names;
    for (const TypeTree& component : tiling.m_Children)
        names.push_back(component.m_Name + ":" + component.m_Type);
    EXPECT_EQ(names, (std::vector<std::string>{"x:float", "y:float", "z:float", "w:float"}));
}

class RendererFileTest : public testing::TestWithParam<StoredReadCase>
{
};

TEST_P(RendererFileTest, ASettingsRendererReadsBackThroughAFile)
{
    FakeRendererPtr written = MakeUnregisteredRenderer();
    SetEverySetting(*written);
    ObjectPtr<Object> object = LoadThroughFile(*written, GetParam());
    FakeRenderer* read = ObjectCast<FakeRenderer>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->GetEnabled());
    EXPECT_FALSE(read->GetCastShadows());
    // Never set by SetEverySetting, so it has to stay true beside two flags that were stored as
    // false.
    EXPECT_TRUE(read->GetReceiveShadows());
    EXPECT_EQ(read->GetLightmapIndex(), 7);
    ASSERT_EQ(read->GetMaterialCount(), 2);
    EXPECT_EQ(read->GetLightmapTilingOffset(), (Vector4f{2.0f, 3.0f, 0.5f, 0.25f}));
}

TEST_P(RendererFileTest, ANewRendererReadsBackWithItsDefaults)
{
    FakeRendererPtr written = MakeUnregisteredRenderer();
    ObjectPtr<Object> object = LoadThroughFile(*written, GetParam());
    FakeRenderer* read = ObjectCast<FakeRenderer>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetEnabled());
    EXPECT_TRUE(read->GetCastShadows());
    EXPECT_TRUE(read->GetReceiveShadows());
    // -1 passes through an unsigned byte as 255 and has to come back as -1.
    EXPECT_EQ(read->GetLightmapIndex(), -1);
    // A new renderer has one material entry, and that entry is empty; an empty list would be a
    // different state.
    ASSERT_EQ(read->GetMaterialCount(), 1);
    EXPECT_EQ(read->GetMaterial(0), 0);
    EXPECT_EQ(read->GetLightmapTilingOffset(), (Vector4f{1.0f, 1.0f, 0.0f, 0.0f}));
}

INSTANTIATE_TEST_SUITE_P(Renderer, RendererFileTest, testing::ValuesIn(kStoredReadCases));
} // namespace
