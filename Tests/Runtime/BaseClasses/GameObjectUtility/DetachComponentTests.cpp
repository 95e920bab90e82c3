/*
 * Exercises the removal rule of game objects: a component may leave only if each component that
 * requires its class still finds another one there. DetachComponentChecked returns the refusal as
 * a result, while DestroyComponentChecked also destroys the component and writes the refusal to
 * the log. The table test builds its lists with Attach, which applies no rule, so it can set up
 * combinations such as two rigid bodies on one game object. The last test uses AddComponent
 * instead and follows instance ids to tell destroyed components from surviving ones.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/BaseClasses/GameObjectUtility/GameObjectUtilityTest.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;

TEST_F(GameObjectUtilityTest, RemovalCheck)
{
    struct Case
    {
        const char* description;
        std::vector<ClassID> components; // attached as loaded data would hold them
        int removed;                     // index of the component to remove
        const char* refusal;             // null when the removal goes ahead
    };
    // The refusal names the direct dependents in list order, joined by commas. In the fourth row
    // both hinge joints are present, yet only Rigidbody is reported for Transform, because the
    // joints require the rigid body and not the transform. In the second row removing index 1
    // succeeds since the rigid body at index 2 still serves the joint.
    const Case cases[] = {
        {"rigid body under a joint",
         {Transform::kClassID, Rigidbody::kClassID, FixedJoint::kClassID},
         1,
         "Can't remove Rigidbody because FixedJoint depends on it"},
        {"one of two rigid bodies under a joint",
         {Transform::kClassID, Rigidbody::kClassID, Rigidbody::kClassID, FixedJoint::kClassID},
         1,
         nullptr},
        {"transform under a renderer and a collider",
         {Transform::kClassID, StandIn::MeshRenderer::kClassID, BoxCollider::kClassID},
         0,
         "Can't remove Transform because MeshRenderer, BoxCollider depends on it"},
        {"transform under two joints' rigid body",
         {Rigidbody::kClassID, Transform::kClassID, HingeJoint::kClassID, HingeJoint::kClassID},
         1,
         "Can't remove Transform because Rigidbody depends on it"},
        {"rigid body under two joints",
         {Transform::kClassID, Rigidbody::kClassID, HingeJoint::kClassID, SpringJoint::kClassID},
         1,
         "Can't remove Rigidbody because HingeJoint, SpringJoint depends on it"},
        {"joint nothing depends on", {Transform::kClassID, Rigidbody::kClassID, FixedJoint::kClassID}, 2, nullptr},
        // Requirements are matched by exact class: a requirement of the
        // transform class is not one of a class derived from it.
        {"transform with nothing on it", {Transform::kClassID}, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        GameObject& gameObject = NewGameObject("Rig");
        for (ClassID classID : c.components)
            Attach(gameObject, classID);
        // Taken before the attempt, so a refused removal can be shown to leave both the members
        // and their order unchanged.
        const Names before = ComponentNames(gameObject);
        Component& removed = *gameObject.GetComponentAtIndex(c.removed);

        const Result<> detached = DetachComponentChecked(removed);
        if (c.refusal != nullptr)
        {
            EXPECT_FALSE(detached);
            EXPECT_EQ(detached.Error(), c.refusal);
            EXPECT_EQ(ComponentNames(gameObject), before);
            EXPECT_EQ(removed.GetGameObjectOrNull(), &gameObject);
        }
        else
        {
            EXPECT_TRUE(detached) << detached.Error();
            EXPECT_EQ(detached.Error(), "");
            EXPECT_EQ(gameObject.GetComponentCount(), static_cast<int>(before.size()) - 1);
            EXPECT_EQ(removed.GetGameObjectOrNull(), nullptr);
            // Once detached, the component belongs to no game object, and TearDown goes through
            // recorded game objects only, so the test has to destroy it here.
            DestroyObject(&removed);
        }
    }
}

TEST_F(GameObjectUtilityTest, ComponentWithoutGameObjectIsLeftAlone)
{
    // Created directly and never attached, so there is no list to check or to leave. The call
    // still counts as a success, and the test keeps the duty to destroy the object.
    Component& loose = *CreateObject<Rigidbody>();
    EXPECT_TRUE(DetachComponentChecked(loose));
    DestroyObject(&loose);
}

TEST_F(GameObjectUtilityTest, CheckedDestructionLogsTheRefusalAndKeepsTheComponent)
{
    GameObject& gameObject = NewGameObject("Cart");
    const Result<Component*> added = AddComponent(gameObject, FixedJoint::kClassID);
    ASSERT_TRUE(added) << added.Error();
    Component* joint = added.Value();
    // Adding the joint brought its requirements in first: Transform at index 0, Rigidbody at 1,
    // the joint itself at 2.
    Component& rigidbody = *gameObject.GetComponentAtIndex(1);
    // Both ids are read while the components are alive; afterwards they can be looked up without
    // touching a destroyed object.
    const InstanceID rigidbodyID = rigidbody.GetInstanceID();
    const InstanceID jointID = joint->GetInstanceID();

    LogCapture log;
    EXPECT_FALSE(DestroyComponentChecked(rigidbody));
    EXPECT_TRUE(log.Contains("Can't remove component.\nCan't remove Rigidbody because FixedJoint depends on it"));
    EXPECT_EQ(FindObjectByInstanceID(rigidbodyID), &rigidbody);

    // Drops the refusal logged above, so the empty text expected below speaks for the joint's
    // removal alone.
    log.Clear();
    EXPECT_TRUE(DestroyComponentChecked(*joint));
    EXPECT_EQ(log.GetText(), "");
    EXPECT_EQ(FindObjectByInstanceID(jointID), nullptr);
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "Rigidbody"}));
    // The same call that was refused above now succeeds, because the joint that needed the rigid
    // body is gone.
    EXPECT_TRUE(DestroyComponentChecked(rigidbody));
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform"}));
}
} // namespace
