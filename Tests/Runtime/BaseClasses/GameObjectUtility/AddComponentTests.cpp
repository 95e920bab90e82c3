/*
 * Checks the rules for adding components: what a class requires, whether a second one is allowed,
 * and which error comes back. Adding a component first adds its missing requirements, each with
 * its own requirements before it, and only then creates the component itself. The table tests look
 * at these rules alone, while the others apply them to game objects and compare the resulting
 * component order. A refusal of the requested component is returned in the Result; a refusal met
 * on the way, for a requirement or an entry in a list of names, is logged instead.
 */
#include "Runtime/BaseClasses/ComponentRequirements.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Primitives.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/BaseClasses/GameObjectUtility/GameObjectUtilityTest.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;

TEST(ComponentRequirementTableTest, RowsReachDerivedClassesAndMultiplesAreExact)
{
    struct Case
    {
        ClassID classID;
        std::vector<ClassID> requirements;
        bool allowsMultiple;
    };
    // The joints show the difference between the two rules. Requirements pass down, so the hinge
    // and spring joints both need a Rigidbody, as Joint does. Multiplicity does not follow
    // derivation: only the hinge joint among these three allows it. The unknown ID 9999 yields an
    // empty list and false rather than an error.
    const Case cases[] = {
        {HingeJoint::kClassID, {Rigidbody::kClassID}, true},
        {SpringJoint::kClassID, {Rigidbody::kClassID}, false},
        {Joint::kClassID, {Rigidbody::kClassID}, false},
        {Rigidbody::kClassID, {Transform::kClassID}, false},
        {StandIn::MeshRenderer::kClassID, {Transform::kClassID}, false},
        {BoxCollider::kClassID, {Transform::kClassID}, false},
        {StandIn::GUILayer::kClassID, {StandIn::Camera::kClassID}, false},
        {ClassIDs::kAudioSource, {Transform::kClassID}, true},
        {StandIn::MonoBehaviour::kClassID, {}, true},
        {Transform::kClassID, {}, false},
        {9999, {}, false},
    };
    const ComponentRequirementTable& table = GetComponentRequirementTable();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classID);
        EXPECT_EQ(table.GetRequirements(c.classID).GetValues(), c.requirements);
        EXPECT_EQ(table.AllowsMultiple(c.classID), c.allowsMultiple);
    }
}

TEST(ComponentRequirementTableTest, UnknownNamesLeaveTheTableUnchanged)
{
    // A table of its own, starting empty, so the shared one keeps its rules for the other tests.
    ComponentRequirementTable table;
    table.AddForClassAndDerived("Joint", "NoSuchClass");
    table.AddForClassAndDerived("NoSuchClass", "Transform");
    table.AllowMultiple("NoSuchClass");
    table.AddForClassAndDerived("Collider", "Rigidbody");
    // BoxCollider already has this requirement through Collider. Adding it again must not list it
    // twice, hence the single Rigidbody expected below.
    table.AddForClassAndDerived("BoxCollider", "Rigidbody");
    EXPECT_EQ(table.GetRequirements(Joint::kClassID).Size(), 0u);
    EXPECT_EQ(table.GetRequirements(BoxCollider::kClassID).GetValues(), std::vector<ClassID>{Rigidbody::kClassID});
}

TEST_F(GameObjectUtilityTest, HingeJointBringsTransformThenRigidbodyThenTheJoint)
{
    GameObject& gameObject = NewGameObject("Door");
    // The joint needs a Rigidbody, which in turn needs a Transform. Requirements go in depth
    // first, which gives the order Transform, Rigidbody, HingeJoint.
    const Result<Component*> joint = AddComponent(gameObject, HingeJoint::kClassID);
    ASSERT_TRUE(joint) << joint.Error();
    EXPECT_EQ(joint.Error(), "");
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "Rigidbody", "HingeJoint"}));
    EXPECT_EQ(joint.Value()->GetGameObjectOrNull(), &gameObject);

    // Requirements already present are not added again.
    ASSERT_TRUE(AddComponent(gameObject, FixedJoint::kClassID));
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "Rigidbody", "HingeJoint", "FixedJoint"}));
}

TEST_F(GameObjectUtilityTest, MultiplicityRules)
{
    struct Case
    {
        const char* existing;
        ClassID added;
        const char* refusal; // null when allowed
    };
    // The existing component is added by name and brings its requirements along. That is why
    // adding a Transform after "Rigidbody" is refused: the Rigidbody has already brought one. Two
    // different colliders can share a game object, since neither a box nor a sphere is derived
    // from the other.
    const Case cases[] = {
        {"BoxCollider", BoxCollider::kClassID,
         "Can't add component 'BoxCollider' to Crate because such a component is already added to the game object!"},
        // Counted through derivation: a box collider is a collider.
        {"BoxCollider", Collider::kClassID,
         "Can't add component 'Collider' to Crate because such a component is already added to the game object!"},
        {"BoxCollider", SphereCollider::kClassID, nullptr},
        {"AudioSource", ClassIDs::kAudioSource, nullptr},
        {"HingeJoint", HingeJoint::kClassID, nullptr},
        {"SpringJoint", SpringJoint::kClassID,
         "Can't add component 'SpringJoint' to Crate because such a component is already added to the game object!"},
        {"Rigidbody", Transform::kClassID,
         "Can't add component 'Transform' to Crate because such a component is already added to the game object!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.existing + std::string(" + ") + GetClassRegistry().ClassIDToName(c.added));
        GameObject& gameObject = NewGameObject("Crate");
        ASSERT_TRUE(AddComponentByName(gameObject, c.existing));
        // Counted after the first component is in place, together with its requirements. An
        // allowed addition then adds exactly one, because what it needs is already there.
        const int before = gameObject.GetComponentCount();
        const size_t liveBefore = CountLiveObjects(Component::kClassID);

        const Result<Component*> added = AddComponent(gameObject, c.added);
        if (c.refusal == nullptr)
        {
            EXPECT_TRUE(added) << added.Error();
            EXPECT_NE(added.Value(), nullptr);
            EXPECT_EQ(gameObject.GetComponentCount(), before + 1);
        }
        else
        {
            EXPECT_FALSE(added);
            EXPECT_EQ(added.Value(), nullptr);
            EXPECT_EQ(added.Error(), c.refusal);
            EXPECT_EQ(gameObject.GetComponentCount(), before);
            // The live count catches a component that was created and then left behind without an
            // owner, which the game object's own count would miss.
            EXPECT_EQ(CountLiveObjects(Component::kClassID), liveBefore);
        }
    }
}

TEST_F(GameObjectUtilityTest, ClassesThatAreNotComponentsAreRefused)
{
    GameObject& gameObject = NewGameObject("Empty");
    // IDs without a registered class get the same refusal as a class that is no component, with an
    // empty name between the quotes.
    const struct
    {
        ClassID classID;
        const char* refusal;
    } cases[] = {
        {StandIn::Material::kClassID, "Can't add component because 'Material' is not derived from Component."},
        {GameObject::kClassID, "Can't add component because 'GameObject' is not derived from Component."},
        {9999, "Can't add component because '' is not derived from Component."},
        {kNoClassID, "Can't add component because '' is not derived from Component."},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        const Result<Component*> added = AddComponent(gameObject, c.classID);
        EXPECT_FALSE(added);
        EXPECT_EQ(added.Error(), c.refusal);
        // The caller has the reason; nothing is logged for it.
        EXPECT_EQ(log.GetText(), "");
    }
    EXPECT_EQ(gameObject.GetComponentCount(), 0);
}

TEST_F(GameObjectUtilityTest, AddingByName)
{
    struct Case
    {
        const char* name;
        const char* addedClass; // null when refused
        const char* refusal;
    };
    // The prefix "KorvaEngine." is dropped before the lookup, so the refusal for
    // "KorvaEngine.Material" names just 'Material'. The match is case-sensitive:
    // "korvaengine.Rigidbody" keeps its prefix and is looked up whole, which finds no class.
    // "Collider" is a known component class, but no object of it can be created, so it gets a
    // different message from "Wobbler".
    const Case cases[] = {
        {"KorvaEngine.Rigidbody", "Rigidbody", nullptr},
        {"BoxCollider", "BoxCollider", nullptr},
        {"Material", nullptr, "Can't add component because 'Material' is not derived from Component."},
        {"KorvaEngine.Material", nullptr, "Can't add component because 'Material' is not derived from Component."},
        {"Wobbler", nullptr, "Can't add component because class 'Wobbler' doesn't exist!"},
        {"korvaengine.Rigidbody", nullptr, "Can't add component because class 'korvaengine.Rigidbody' doesn't exist!"},
        {"Collider", nullptr, "Can't add component because the component 'Collider' can't be produced."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = NewGameObject("Thing");
        const Result<Component*> added = AddComponentByName(gameObject, c.name);
        if (c.addedClass != nullptr)
        {
            ASSERT_TRUE(added) << added.Error();
            EXPECT_EQ(added.Value()->GetClassName(), c.addedClass);
        }
        else
        {
            EXPECT_FALSE(added);
            EXPECT_EQ(added.Error(), c.refusal);
        }
    }
}

// A box collider fits itself to what its game object shows only when its
// reset finds the game object: the reset after joining it did.
TEST_F(GameObjectUtilityTest, ComponentIsResetBeforeAndAfterItJoinsItsGameObject)
{
    // Static because the lambda below captures nothing and still has to reach it. It therefore
    // outlives the test body and is cleared at the start in case the test is repeated.
    static std::vector<std::string> asked;
    asked.clear();
    SetColliderFittingBounds(
        [](GameObject& shown, AABB& outBounds)
        {
            asked.push_back(shown.GetName());
            // The second vector holds half sizes: (1, 2, 3) must come out as a collider size of
            // (2, 4, 6).
            outBounds = AABB{{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}};
            return true;
        });
    GameObject& gameObject = NewGameObject("Box");
    const Result<Component*> added = AddComponent(gameObject, BoxCollider::kClassID);
    // The hook is global, so it is removed before the first assertion that could leave the test
    // early; otherwise later tests would still call it.
    SetColliderFittingBounds(nullptr);
    ASSERT_TRUE(added) << added.Error();
    // A single entry means that the hook was asked once, although the component is reset twice:
    // the reset before joining had no game object to show.
    EXPECT_EQ(asked, std::vector<std::string>{"Box"});
    EXPECT_EQ(static_cast<BoxCollider*>(added.Value())->GetSize(), (Vector3f{2.0f, 4.0f, 6.0f}));
}

TEST_F(GameObjectUtilityTest, FailedRequirementIsLoggedAndTheComponentStillAdded)
{
    GameObject& gameObject = NewGameObject("Overlay");
    LogCapture log;
    const Result<Component*> layer = AddComponent(gameObject, StandIn::GUILayer::kClassID);
    ASSERT_TRUE(layer);
    // The error speaks only for the requested component. Callers that depend on the requirements
    // must look for them on the game object, since a success does not prove they are there.
    EXPECT_EQ(layer.Error(), "");
    EXPECT_TRUE(log.Contains("Can't add component because the component 'Camera' can't be produced."));
    // The camera's own transform came before the camera failed.
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "GUILayer"}));
}

TEST_F(GameObjectUtilityTest, RefusalAfterRequirementsKeepsTheRequirements)
{
    // The abstract joint class cannot be produced, but its rigid body (and
    // that one's transform) were added first.
    GameObject& gameObject = NewGameObject("Half");
    const Result<Component*> joint = AddComponent(gameObject, Joint::kClassID);
    EXPECT_FALSE(joint);
    EXPECT_EQ(joint.Error(), "Can't add component because the component 'Joint' can't be produced.");
    // Nothing is rolled back: a failed call can still have changed the game object, so callers
    // must not take a refusal to mean that it is as it was.
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "Rigidbody"}));
}

TEST_F(GameObjectUtilityTest, GameObjectWithComponentsLogsEachRefusal)
{
    LogCapture log;
    // The unknown second name and the repeated last one are both refused, yet "BoxCollider"
    // between them is still added: one refusal does not end the list.
    GameObject& gameObject =
        CreateGameObjectWithComponents("Hero", {"Rigidbody", "Wobbler", "BoxCollider", "Rigidbody"});
    const InstanceID id = gameObject.GetInstanceID();
    EXPECT_EQ(gameObject.GetName(), "Hero");
    EXPECT_TRUE(gameObject.IsActive());
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "Rigidbody", "BoxCollider"}));
    EXPECT_TRUE(log.Contains("Can't add component because class 'Wobbler' doesn't exist!"));
    EXPECT_TRUE(log.Contains("Can't add component 'Rigidbody' to Hero because such a component is already added"));
    DestroyObject(FindObjectByInstanceID(id));
}

TEST_F(GameObjectUtilityTest, PrimitiveNumbersOutsideTheTableGiveNothing)
{
    // Comparing the count of live game objects shows that a refused number leaves no half-built
    // one behind, which the null results alone would not reveal.
    const size_t before = CountLiveObjects(GameObject::kClassID);
    EXPECT_EQ(CreatePrimitive(5), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    EXPECT_EQ(CountLiveObjects(GameObject::kClassID), before);
}
} // namespace
