/*
 * Runs the physics manager against a recording layer and checks its settings, their stored form,
 * the main scene's set-up, message delivery, transform write-back and queries. The recorder moves
 * nothing by itself, so tests queue the contacts, triggers and ray hits it is to report, or place
 * its actors by hand. Step then lets the manager handle what was queued, and the results come back
 * as text in m_Log, through a probe's callback, or as recorded calls. Tests of settings need no
 * step: they write through the manager or a stream and compare what the layer and the getters
 * hold.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <cstring>

namespace
{
using PhysicsManagerTest = RecordingPhysicsTest;

TEST_F(PhysicsManagerTest, SolverIterationsFromAFileAreClampedToOneToAHundred)
{
    // Both ends of the range are kept as they are: 1 and 100 pass, 0 and -5 rise to 1, and 1000
    // drops to 100.
    const struct
    {
        int32_t stored;
        int expected;
    } rows[] = {{0, 1}, {-5, 1}, {1, 1}, {6, 6}, {100, 100}, {1000, 100}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.stored);
        // Patching the written bytes brings the number in without the setter, so it is the reading
        // path that has to cope with it.
        std::vector<uint8_t> bytes = WriteObject(Manager());
        // The count is the last field.
        std::memcpy(bytes.data() + bytes.size() - sizeof(int32_t), &row.stored, sizeof(int32_t));
        ReadObject(Manager(), bytes);
        EXPECT_EQ(Manager().GetSolverIterationCount(), row.expected);
    }
}

TEST_F(PhysicsManagerTest, SettingsHeldByTheLayerAreConvertedBothWays)
{
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // The layer keeps the bounce threshold negated and the sleep velocities squared: 2 becomes -2,
    // 3 becomes 9 and 0.5 becomes 0.25. The getters must undo this, giving 2, 3 and 0.5 again.
    Manager().SetBounceThreshold(2.0f);
    Manager().SetSleepVelocity(3.0f);
    Manager().SetSleepAngularVelocity(0.5f);
    EXPECT_EQ(sdk.GetParameter(PhysicsParameter::BounceThreshold), -2.0f);
    EXPECT_EQ(sdk.GetParameter(PhysicsParameter::DefaultSleepLinearVelocitySquared), 9.0f);
    EXPECT_EQ(sdk.GetParameter(PhysicsParameter::DefaultSleepAngularVelocitySquared), 0.25f);
    EXPECT_EQ(Manager().GetBounceThreshold(), 2.0f);
    EXPECT_EQ(Manager().GetSleepVelocity(), 3.0f);
    EXPECT_EQ(Manager().GetSleepAngularVelocity(), 0.5f);
    // Not set in this test, so this is the value the manager starts with.
    EXPECT_EQ(Manager().GetMinPenetrationForPenalty(), 0.01f);

    // Gravity reaches the scene at once, and a value that is not finite is
    // refused.
    Manager().SetGravity({0.0f, -3.0f, 0.0f});
    LogCapture log;
    // One bad component refuses the whole vector; both the scene and the manager stay at -3.
    Manager().SetGravity({0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f});
    EXPECT_TRUE(log.Contains("Gravity must be finite."));
    EXPECT_EQ(sdk.GetGravity(GetMainPhysicsScene()), (Vector3f{0.0f, -3.0f, 0.0f}));
    EXPECT_EQ(Manager().GetGravity(), (Vector3f{0.0f, -3.0f, 0.0f}));
}

TEST_F(PhysicsManagerTest, TheOldMisspelledBounceThresholdIsReadUnderItsNewName)
{
    Manager().SetBounceThreshold(2.5f);
    const std::vector<uint8_t> bytes = WriteObject(Manager());
    TypeTree tree;
    // The tree describes the bytes just written. Only a name in it changes below, so the data
    // stays valid and the lookup by name is what gets tested.
    BuildObjectTypeTree(Manager(), tree, kTransferNoOptions);
    bool renamed = false;
    for (TypeTree& field : tree.m_Children)
    {
        if (field.m_Name == "m_BounceThreshold")
        {
            field.m_Name = "m_BounceTreshold";
            renamed = true;
        }
    }
    // Without this, a field that was never renamed would be read under its current name and the
    // test would pass while proving nothing.
    ASSERT_TRUE(renamed);
    // Clears the value, so 2.5 can only come back from the stream.
    Manager().SetBounceThreshold(0.0f);
    ReadThroughTree(Manager(), tree, bytes);
    EXPECT_EQ(Manager().GetBounceThreshold(), 2.5f);
}

TEST_F(PhysicsManagerTest, TheMainSceneNotifiesByActorGroupAndLayerThreeIgnoresItself)
{
    const PhysicsSDK& sdk = *GetPhysicsSDK();
    const PhysicsSceneHandle scene = GetMainPhysicsScene();
    // The table is symmetric, and the higher group of a pair decides: two actors of group 0 give
    // 0, a pair whose higher group is 1 gives 6, and a pair with group 2 gives 14.
    const uint32_t expected[3][3] = {{0, 6, 14}, {6, 6, 14}, {14, 14, 14}};
    for (uint16_t i = 0; i < 3; ++i)
    {
        for (uint16_t j = 0; j < 3; ++j)
            EXPECT_EQ(sdk.GetActorGroupPairFlags(scene, i, j), expected[i][j]) << i << " " << j;
    }
    EXPECT_FALSE(sdk.GetGroupCollisionFlag(scene, 3, 3));
    // Layer 3 is cut off from itself only; its pair with layer 4 still collides.
    EXPECT_TRUE(sdk.GetGroupCollisionFlag(scene, 3, 4));
    EXPECT_EQ(sdk.GetMaterial(scene, 2).flags, kPhysicsMaterialDisableFriction);
    // Without a default material, material 0 takes the built-in friction.
    EXPECT_EQ(sdk.GetMaterial(scene, 0).dynamicFriction, 0.6f);
    EXPECT_EQ(sdk.GetMaterial(scene, 0).staticFriction, 0.6f);
}

// A body (with a sphere and a probe) resting on a static box (with a probe).
class PhysicsDeliveryTest : public RecordingPhysicsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the objects below need the world and manager it
        // brings up.
        RecordingPhysicsTest::SetUp();
        ball = &MakeObject("ball", {0.0f, 1.0f, 0.0f});
        body = &Add<Rigidbody>(*ball);
        sphere = &Add<SphereCollider>(*ball);
        AddProbe(*ball);
        floor = &MakeObject("floor");
        box = &Add<BoxCollider>(*floor);
        AddProbe(*floor);
    }

    // These point into objects the fixture owns and destroys in teardown; SetUp fills them anew
    // for each test.
    GameObject* ball = nullptr;
    Rigidbody* body = nullptr;
    SphereCollider* sphere = nullptr;
    GameObject* floor = nullptr;
    BoxCollider* box = nullptr;
};

TEST_F(PhysicsDeliveryTest, CollisionMessagesGoEnterExitStayEachToSideAThenSideB)
{
    PhysicsContactReport report;
    report.actorA = body->GetActor();
    // The floor has no Rigidbody to ask, so its static actor is found through the shape of its
    // collider.
    report.actorB = Recording().GetShapeActor(box->GetShape());
    // One report carries all three events at once, so the order in the log comes from the delivery
    // and not from the order of queueing.
    report.events = kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnEndTouch | kPhysicsNotifyOnTouch;
    Recording().QueueContact(GetMainPhysicsScene(), report);
    Step();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"ball OnCollisionEnter side 0", "floor OnCollisionEnter side 1",
                                               "ball OnCollisionExit side 0", "floor OnCollisionExit side 1",
                                               "ball OnCollisionStay side 0", "floor OnCollisionStay side 1"}));
}

// Collision records are kept from step to step for their room: each
// message carries its own report's points and actors' colliders, never those
// of the report queued before it, in this step or the one before, and each
// point names the colliders of its own shapes.
TEST_F(PhysicsDeliveryTest, CollisionRecordsCarryOnlyTheirOwnReportsPointsAndColliders)
{
    // With a second collider on the ball, the collider a point touched can differ from the first
    // one, which the record names.
    BoxCollider& ballBox = Add<BoxCollider>(*ball);
    // Holds copies of one message's values. Since records are reused, a kept reference to a
    // Collision could show a later report's data.
    struct Seen
    {
        uint8_t side;
        std::vector<float> pointsX;
        std::vector<Collider*> ballColliders;
        Collider* colliderA;
        Collider* colliderB;
        Rigidbody* rigidbodyA;
    };
    std::vector<Seen> seen;
    // Only the ball's probe gets the callback, so each report adds one entry although the floor is
    // told as well.
    ball->GetComponent<PhysicsMessageProbe>()->onCollision = [&seen](const Collision& collision)
    {
        Seen entry{collision.side, {}, {}, collision.colliderA, collision.colliderB, collision.rigidbodyA};
        for (const ContactPoint& point : collision.contacts)
        {
            entry.pointsX.push_back(point.point.x);
            // A point keeps the report's order whoever receives it: thisCollider belongs to actor
            // A. The ball is A on side 0 and B on side 1, hence the choice of field.
            entry.ballColliders.push_back(collision.side == 0 ? point.thisCollider : point.otherCollider);
        }
        seen.push_back(entry);
    };
    const PhysicsActorHandle floorActor = Recording().GetShapeActor(box->GetShape());
    // Each point touches the ball's sphere, or its box where `onBox` says so.
    const auto queue = [&](bool ballFirst, const std::vector<float>& xs, const std::vector<bool>& onBox = {})
    {
        PhysicsContactReport report;
        report.actorA = ballFirst ? body->GetActor() : floorActor;
        report.actorB = ballFirst ? floorActor : body->GetActor();
        report.events = kPhysicsNotifyOnTouch;
        for (size_t i = 0; i < xs.size(); ++i)
        {
            // An index past the end of `onBox` means the sphere, so a call may leave the list out.
            const PhysicsShapeHandle ballShape = i < onBox.size() && onBox[i] ? ballBox.GetShape() : sphere->GetShape();
            const PhysicsShapeHandle floorShape = box->GetShape();
            // The shapes have to swap together with the actors, or a point would name a shape of
            // the wrong actor.
            report.points.push_back({ballFirst ? ballShape : floorShape,
                                     ballFirst ? floorShape : ballShape,
                                     {xs[i], 0.0f, 0.0f},
                                     kZeroVector3f,
                                     0.0f});
        }
        Recording().QueueContact(GetMainPhysicsScene(), report);
    };
    // The point counts run 3, 1, 0, 2 over two steps. A shorter list after a longer one shows up
    // points left in a reused record, within a step and across steps.
    queue(true, {1.0f, 2.0f, 3.0f}, {false, true, false});
    queue(false, {4.0f});
    Step();
    // A report without points is still delivered, with an empty contact list.
    queue(false, {}, {});
    queue(true, {5.0f, 6.0f}, {true, true});
    Step();
    // Stops here on a wrong count, because the loop indexes tables of exactly four rows.
    ASSERT_EQ(seen.size(), 4u);
    Collider* const s = sphere;
    Collider* const b = &ballBox;
    const std::vector<float> expectedX[] = {{1.0f, 2.0f, 3.0f}, {4.0f}, {}, {5.0f, 6.0f}};
    const std::vector<Collider*> expectedBallColliders[] = {{s, b, s}, {s}, {}, {b, b}};
    const bool ballFirst[] = {true, false, false, true};
    for (size_t i = 0; i < seen.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The side is the ball's own place in the report: 0 when it was queued as actor A,
        // otherwise 1.
        EXPECT_EQ(seen[i].side, ballFirst[i] ? 0 : 1);
        EXPECT_EQ(seen[i].pointsX, expectedX[i]);
        EXPECT_EQ(seen[i].ballColliders, expectedBallColliders[i]);
        // A record's colliders are its actors' first ones, whichever touched.
        EXPECT_EQ(seen[i].colliderA, ballFirst[i] ? s : static_cast<Collider*>(box));
        EXPECT_EQ(seen[i].colliderB, ballFirst[i] ? static_cast<Collider*>(box) : s);
        // The floor has no body, so rigidbodyA is null when the floor is actor A.
        EXPECT_EQ(seen[i].rigidbodyA, ballFirst[i] ? body : nullptr);
    }
}

TEST_F(PhysicsDeliveryTest, TriggerMessagesByStatusReachTheTriggerThenTheOtherPartysBody)
{
    // The trigger sits on a child of the ball: it hears on its own game
    // object, while the floor's box hears on its own static collider.
    GameObject& sensor = MakeObject("sensor", {0.0f, 2.0f, 0.0f}, ball->GetComponent<Transform>());
    BoxCollider& trigger = Add<BoxCollider>(sensor);
    trigger.SetIsTrigger(true);
    AddProbe(sensor);
    // Status 3 is 1 and 2 together. It matches neither enter nor exit alone and is delivered as a
    // stay, just like 4.
    const struct
    {
        uint32_t status;
        const char* message;
    } rows[] = {{1, "OnTriggerEnter"}, {2, "OnTriggerExit"}, {4, "OnTriggerStay"}, {3, "OnTriggerStay"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.status);
        // All probes write to one log, so the lines of the row before must go first.
        m_Log.clear();
        Recording().QueueTrigger(GetMainPhysicsScene(), trigger.GetShape(), box->GetShape(), row.status);
        Step();
        // The trigger's object hears first, and each line ends with the name of the other party.
        EXPECT_EQ(m_Log, (std::vector<std::string>{std::string("sensor ") + row.message + " floor",
                                                   std::string("floor ") + row.message + " sensor"}));
    }
    // The other way round, the ball's sphere answers on the ball.
    m_Log.clear();
    Recording().QueueTrigger(GetMainPhysicsScene(), trigger.GetShape(), sphere->GetShape(), 1);
    Step();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"sensor OnTriggerEnter ball", "ball OnTriggerEnter sensor"}));
}

TEST_F(PhysicsManagerTest, BodiesAreWrittenBackParentsFirstAndTooDeepOnesLogOnJoining)
{
    // The child's body joins first; the parent's is still written before it.
    GameObject& parent = MakeObject("parent");
    GameObject& child = MakeObject("child", {0.0f, 1.0f, 0.0f}, parent.GetComponent<Transform>());
    Rigidbody& childBody = Add<Rigidbody>(child);
    Rigidbody& parentBody = Add<Rigidbody>(parent);
    // Adding the bodies may have been recorded too; only the calls made during the step count
    // here.
    Recording().ClearCalls();
    Step();
    std::vector<std::string> poseReads;
    for (const std::string& call : Recording().GetCalls())
    {
        // Asking rfind to search at position 0 only makes this a test for a prefix.
        if (call.rfind("GetGlobalPose", 0) == 0)
            poseReads.push_back(call);
    }
    EXPECT_EQ(poseReads, (std::vector<std::string>{"GetGlobalPose actor " + std::to_string(parentBody.GetActor().id),
                                                   "GetGlobalPose actor " + std::to_string(childBody.GetActor().id)}));

    // 62 ancestors is the last depth with a bucket of its own.
    for (int ancestors : {62, 63, 70})
    {
        SCOPED_TRACE(ancestors);
        Transform* father = parent.GetComponent<Transform>();
        // Starts at 1 because the parent is itself an ancestor: 62 ancestors are the parent and 61
        // links.
        for (int i = 1; i < ancestors; ++i)
            father = MakeObject("link", {}, father).GetComponent<Transform>();
        GameObject& deep = MakeObject("deep", {}, father);
        // Made afresh in each round, so a message from an earlier depth cannot satisfy the check.
        LogCapture log;
        // No step follows: the message has to come from adding the body.
        Add<Rigidbody>(deep);
        EXPECT_EQ(log.Contains("Too deep hierarchy to perform rigidbody ordering"), ancestors >= 63) << log.GetText();
    }
}

TEST_F(PhysicsManagerTest, InterpolationBlendsTheLastTwoStepsAndExtrapolationFollowsVelocity)
{
    // With a step of 0.02 s, 0.01 s is half way from 0 to 2, which gives 1. 0.05 s would be 2.5
    // steps and stops at 2, and a negative time stops at 0. Extrapolation starts from the latest
    // pose instead: 2 + 10 * 0.05 = 2.5.
    const struct
    {
        RigidbodyInterpolation mode;
        float sinceLastStep;
        Vector3f expected;
    } rows[] = {
        {kRigidbodyInterpolate, 0.01f, {1.0f, 0.0f, 0.0f}},
        {kRigidbodyInterpolate, 0.05f, {2.0f, 0.0f, 0.0f}},
        {kRigidbodyInterpolate, -0.01f, {0.0f, 0.0f, 0.0f}},
        // Extrapolation is not clamped: 0.05 s at 10 m/s.
        {kRigidbodyExtrapolate, 0.05f, {2.5f, 0.0f, 0.0f}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << int(row.mode) << " " << row.sinceLastStep);
        GameObject& ball = MakeObject("ball");
        Rigidbody& body = Add<Rigidbody>(ball);
        body.SetInterpolation(row.mode);
        Transform& transform = *ball.GetComponent<Transform>();
        // A new body shows its own pose until it has been stepped.
        Manager().InterpolateBodies(row.sinceLastStep, 0.02f);
        EXPECT_EQ(transform.GetPosition(), kZeroVector3f);

        // This step leaves the origin behind as the earlier of the two poses to blend.
        Step();
        // The simulation moved it on (the recording layer moves nothing).
        Recording().SetGlobalPosition(body.GetActor(), {2.0f, 0.0f, 0.0f});
        Recording().SetLinearVelocity(body.GetActor(), {10.0f, 0.0f, 0.0f});
        // The blend runs from the origin to the pose set just above, so it must read the actor's
        // position now and not one kept from the step.
        Manager().InterpolateBodies(row.sinceLastStep, 0.02f);
        EXPECT_TRUE(ApproximatelyEqual(transform.GetPosition(), row.expected, 1e-5f));

        // Placed by hand, it shows the new pose until the next step.
        body.SetPosition({5.0f, 0.0f, 0.0f});
        // The same sync that Step runs first. After it, the blend between 0 and 2 must no longer
        // pull the body away from 5.
        Manager().SyncRigidbodyTransforms();
        Manager().InterpolateBodies(row.sinceLastStep, 0.02f);
        EXPECT_EQ(transform.GetPosition(), (Vector3f{5.0f, 0.0f, 0.0f}));
        // Removed within the loop, so the next row interpolates its own body alone.
        DestroyGameObject(ball);
    }
}

TEST_F(PhysicsManagerTest, IgnoreCollisionNeedsTwoLiveShapes)
{
    GameObject& a = MakeObject("a");
    BoxCollider& boxA = Add<BoxCollider>(a);
    GameObject& b = MakeObject("b");
    BoxCollider& boxB = Add<BoxCollider>(b);
    Manager().IgnoreCollision(boxA, boxB, true);
    EXPECT_EQ(Recording().GetShapePairFlags(boxA.GetShape(), boxB.GetShape()), kPhysicsIgnorePair);
    Manager().IgnoreCollision(boxA, boxB, false);
    // Passing false takes the flag off again, so the pair is back to 0.
    EXPECT_EQ(Recording().GetShapePairFlags(boxA.GetShape(), boxB.GetShape()), 0u);

    Manager().IgnoreCollision(boxA, boxB, true);
    // Going inactive gives up the shape and becoming active makes a new one, so the handles are
    // asked for again below. Code that wants the pair ignored has to say so again after this.
    b.Deactivate();
    b.Activate();
    // The setting went with the shape.
    EXPECT_EQ(Recording().GetShapePairFlags(boxA.GetShape(), boxB.GetShape()), 0u);

    b.Deactivate();
    // Drops the calls made above, so the count at the end covers only the refused one.
    Recording().ClearCalls();
    LogCapture log;
    Manager().IgnoreCollision(boxA, boxB, true);
    EXPECT_TRUE(log.Contains("Ignore collision failed. Both colliders need to be activated when calling this "
                             "IgnoreCollision"));
    // The refusal happens before the layer is touched: an inactive collider has no shape to pass
    // on.
    EXPECT_EQ(Recording().CountCalls("SetShapePairFlags"), 0);
}

TEST_F(PhysicsManagerTest, QueriesCarryTheCollidersOfTheHitShapes)
{
    GameObject& target = MakeObject("target");
    BoxCollider& box = Add<BoxCollider>(target);
    PhysicsRaycastHit hit;
    // The recorder answers with this hit whatever the ray is, so the test is about how it is
    // translated. The collider travels along as user data.
    hit.shape = box.GetShape();
    hit.userData = &box;
    hit.distance = 3.0f;
    Recording().QueueRaycastHit(hit);
    RaycastHit found;
    const Ray down{{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
    ASSERT_TRUE(Manager().Raycast(down, std::numeric_limits<float>::infinity(), found, ~0u));
    EXPECT_EQ(found.collider, &box);
    EXPECT_EQ(found.distance, 3.0f);
    // An unlimited ray reaches the layer as the largest float.
    EXPECT_TRUE(Recording().GetCallText().find("up to 3.40282e+38") != std::string::npos);

    // RaycastAll answers one shared list, emptied by each call.
    Recording().QueueRaycastHit(hit);
    Recording().QueueRaycastHit(hit);
    // The first call uses up both queued hits, so the second finds none and must return an empty
    // list. As the list is shared, a caller that needs the hits for longer has to copy them.
    EXPECT_EQ(Manager().RaycastAll(down, 10.0f, ~0u).size(), 2u);
    EXPECT_TRUE(Manager().RaycastAll(down, 10.0f, ~0u).empty());
}
} // namespace
