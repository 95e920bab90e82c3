/*
 * Checks how a PhysicMaterial becomes a material of the physics layer, how a collider gets a copy
 * of its own, and what reading a stream may change. Most tests set values on the engine object and
 * read the layer's description back through its material index, so the conversion itself is
 * compared. Every material a test makes or obtains is noted by instance ID, and teardown destroys
 * those before the base class takes its own things down.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <algorithm>
#include <limits>

namespace
{
class PhysicMaterialTest : public RecordingPhysicsTest
{
protected:
    void TearDown() override
    {
        // The materials go first, while the world and manager they were made with still stand.
        for (InstanceID id : materials)
            DestroyObject(FindObjectByInstanceID(id));
        RecordingPhysicsTest::TearDown();
    }
    PhysicMaterial& MakeMaterial()
    {
        // Defaults are applied at once, so a test only sets the values it is about. Noting the ID
        // here is what gets the material destroyed.
        auto* material = CreateObject<PhysicMaterial>();
        material->ResetToDefaults();
        materials.push_back(material->GetInstanceID());
        return *material;
    }
    // Returns the layer's values in the main scene, not the engine object's fields.
    PhysicsMaterialDesc LayerMaterial(uint16_t index) const
    {
        return GetPhysicsSDK()->GetMaterial(GetMainPhysicsScene(), index);
    }

    std::vector<InstanceID> materials;
};

TEST_F(PhysicMaterialTest, AShortFrictionDirectionSwitchesAnisotropyOffALongOneIsNormalised)
{
    PhysicMaterial& material = MakeMaterial();
    // Length 0.05 is too short and 0.1 is enough, so the limit lies between them. A length of 2
    // comes out as 1 along the same axis.
    const struct
    {
        Vector3f direction;
        uint32_t flags;
        Vector3f applied;
    } rows[] = {
        {{0.0f, 2.0f, 0.0f}, 1u, {0.0f, 1.0f, 0.0f}},
        {{0.05f, 0.0f, 0.0f}, 0u, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.1f}, 1u, {0.0f, 0.0f, 1.0f}},
    };
    for (const auto& row : rows)
    {
        // One material serves all rows: the second must clear the flag and direction left by the
        // first, and the third must set them again.
        material.SetFrictionDirection2(row.direction);
        const PhysicsMaterialDesc desc = LayerMaterial(material.GetMaterialIndex());
        EXPECT_EQ(desc.flags, row.flags);
        EXPECT_TRUE(ApproximatelyEqual(desc.dirOfAnisotropy, row.applied, 1e-6f));
        // The getter gives back the direction as it was set, with neither the scaling nor the
        // zeroing applied.
        EXPECT_EQ(material.GetFrictionDirection2(), row.direction);
    }
}

TEST_F(PhysicMaterialTest, TheDefaultMaterialIsMirroredIntoMaterialZeroOnEveryChange)
{
    PhysicMaterial& ice = MakeMaterial();
    ice.SetDynamicFriction(0.05f);
    // The friction was set before this call, so becoming the default must copy the values already
    // held.
    Manager().SetDefaultMaterial(PPtr<PhysicMaterial>(&ice));
    EXPECT_EQ(LayerMaterial(0).dynamicFriction, 0.05f);
    // From here the setters alone must pass changes on; the manager is not told again.
    ice.SetStaticFriction(0.02f);
    ice.SetBounceCombine(3);
    EXPECT_EQ(LayerMaterial(0).staticFriction, 0.02f);
    EXPECT_EQ(LayerMaterial(0).restitutionCombineMode, PhysicsCombineMode::Max);

    // Another material changes nothing there.
    MakeMaterial().SetDynamicFriction(0.9f);
    EXPECT_EQ(LayerMaterial(0).dynamicFriction, 0.05f);
}

TEST_F(PhysicMaterialTest, AColliderGetsItsOwnInstanceOnceAndKeepsIt)
{
    GameObject& object = MakeObject("crate");
    BoxCollider& box = Add<BoxCollider>(object);
    PhysicMaterial* fresh = box.GetMaterialInstance();
    ASSERT_NE(fresh, nullptr);
    // The collider made this material, not MakeMaterial, so its ID has to be noted by hand.
    materials.push_back(fresh->GetInstanceID());
    EXPECT_EQ(fresh->GetName(), "Default (Instance)");
    EXPECT_EQ(fresh->GetDynamicFriction(), 0.4f);
    EXPECT_EQ(box.GetMaterialInstance(), fresh);
    // The shape itself must point at the new instance, or the simulation would go on using another
    // material.
    EXPECT_EQ(Recording().GetShapeMaterial(box.GetShape()), fresh->GetMaterialIndex());

    GameObject& other = MakeObject("ball");
    SphereCollider& sphere = Add<SphereCollider>(other);
    PhysicMaterial& rubber = MakeMaterial();
    rubber.SetName("Rubber");
    rubber.SetBouncyness(0.8f);
    rubber.SetFrictionDirection2({2.0f, 0.0f, 0.0f});
    sphere.SetSharedMaterial(PPtr<PhysicMaterial>(&rubber));
    PhysicMaterial* copy = sphere.GetMaterialInstance();
    ASSERT_NE(copy, nullptr);
    materials.push_back(copy->GetInstanceID());
    EXPECT_NE(copy, &rubber);
    EXPECT_EQ(copy->GetName(), "Rubber (Instance)");
    EXPECT_EQ(copy->GetBouncyness(), 0.8f);
    // The direction {2, 0, 0} was copied too, and reached the copy's own layer material as flag 1.
    EXPECT_EQ(LayerMaterial(copy->GetMaterialIndex()).flags, 1u);
    EXPECT_EQ(sphere.GetMaterialInstance(), copy);
}

TEST_F(PhysicMaterialTest, AFileKeepsTheValuesItDoesNotHoldAndRefusesOnesThatAreNotFinite)
{
    PhysicMaterial& stored = MakeMaterial();
    stored.SetDynamicFriction(0.3f);
    stored.SetBouncyness(0.7f);
    std::vector<uint8_t> bytes = WriteObject(stored);
    TypeTree tree;
    BuildObjectTypeTree(stored, tree, kTransferNoOptions);
    // Take "bouncyness" out of the stored layout: an empty name (4 bytes),
    // then the two frictions.
    auto& fields = tree.m_Children;
    const auto bounce =
        std::find_if(fields.begin(), fields.end(), [](const TypeTree& field) { return field.m_Name == "bouncyness"; });
    ASSERT_NE(bounce, fields.end());
    fields.erase(bounce);
    // Bytes 0 to 3 are the name, 4 to 11 the frictions, so bouncyness is 12 to 15. Tree and bytes
    // must lose the same field, or the fields after it would be read from the wrong place.
    bytes.erase(bytes.begin() + 12, bytes.begin() + 16);

    PhysicMaterial& loaded = MakeMaterial();
    // Differs from the 0.7 in the writer, so the check below can tell a kept value from a read
    // one.
    loaded.SetBouncyness(0.2f);
    ReadThroughTree(loaded, tree, bytes);
    EXPECT_EQ(loaded.GetDynamicFriction(), 0.3f);
    EXPECT_EQ(loaded.GetBouncyness(), 0.2f);

    // A friction that is not finite: none of the read values is taken.
    std::vector<uint8_t> hostile = WriteObject(stored);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Offset 4 skips the empty name and lands on the first friction.
    std::memcpy(hostile.data() + 4, &nan, sizeof(float));
    LogCapture log;
    ReadObject(loaded, hostile);
    EXPECT_TRUE(log.Contains("A stored physic material value is not finite; the material keeps its values."));
    EXPECT_EQ(loaded.GetDynamicFriction(), 0.3f);
    // The stream holds a finite 0.7 here; 0.2 surviving shows that one bad value holds back the
    // good ones as well.
    EXPECT_EQ(loaded.GetBouncyness(), 0.2f);
}
} // namespace
