/*
 * Checks character controllers against a recording physics layer, and in one test on Bullet. On
 * the recording layer a test queues the outcome of a move, calls Move or SimpleMove, and then
 * reads the flags, the velocity, the Transform and the text of the recorded calls. Queued hits
 * pass through a fake converter: its first function stores the hit, its second runs the test's
 * handler and gives the push answer. That converter keeps its state in statics, so the fixture
 * resets it around each test.
 */
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Objects/LoadSteps.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Stands in for the scripting runtime: the "object" handed to scripts is
// the native record, and a test decides whether a handler asked for a push.
struct FakeHitScripts
{
    // The hit is copied into a static so that the returned pointer stays valid after the call. The
    // next hit overwrites it, so a test sees the latest one.
    static MonoObject* ToScript(const ControllerColliderHit& hit)
    {
        last = hit;
        ++count;
        // The pointer is only a token of the right type. It does not point to a real script object
        // and must not be used as one.
        return reinterpret_cast<MonoObject*>(&last);
    }
    // Runs after the message, where script handlers ran.
    static bool ReadPush(MonoObject*)
    {
        // Calling an empty std::function throws, and most tests here set no handler. The push flag
        // is read after the handler, so a handler may change the answer to its own hit.
        if (onHit)
            onHit(last);
        return push;
    }

    // The converter holds plain function pointers, which carry no context, so the state they share
    // with the tests has to be static.
    static inline ControllerColliderHit last;
    static inline int count = 0;
    static inline bool push = false;
    static inline std::function<void(const ControllerColliderHit&)> onHit;
};
// At namespace scope, so that the address handed over in SetUp stays valid until TearDown takes it
// back.
const ControllerHitConverter kFakeConverter{&FakeHitScripts::ToScript, &FakeHitScripts::ReadPush};

class ControllerTest : public RecordingPhysicsTest
{
protected:
    void SetUp() override
    {
        RecordingPhysicsTest::SetUp();
        SetControllerHitConverter(&kFakeConverter);
        // The last hit is not reset, so a test should check the count before it trusts that
        // record.
        FakeHitScripts::count = 0;
        FakeHitScripts::push = false;
        FakeHitScripts::onHit = nullptr;
        // Velocity is the distance moved divided by this time: a move of 1 gives a speed of 10.
        clock.SetDeltaTime(0.1f);
    }
    void TearDown() override
    {
        SetControllerHitConverter(nullptr);
        // A handler may capture a test's locals by reference. They are gone by now, so it must not
        // survive into the next test.
        FakeHitScripts::onHit = nullptr;
        RecordingPhysicsTest::TearDown();
    }

    CharacterController& MakeController(GameObject& gameObject) { return Add<CharacterController>(gameObject); }

    FakeGameClock clock;
};

TEST_F(ControllerTest, TheCapsuleFollowsScaleAndCentreButNotRotation)
{
    GameObject& player = MakeObject("Player", {1, 0, 0});
    Transform& transform = *player.GetComponent<Transform>();
    transform.SetLocalScale({1, 2, 1});
    // If the rotation were applied, this turn of one radian would swing the centre to about
    // (-0.68, 1.08, 0) instead of leaving it at (1, 2, 0).
    transform.SetRotation(AxisAngleToQuaternion({0, 0, 1}, 1.0f));
    CharacterController& controller = MakeController(player);
    // Adding the component already made a controller. Clearing the record leaves the one that
    // SetCenter makes as the only match.
    Recording().ClearCalls();
    controller.SetCenter({0, 1, 0});
    // Centre 2 above the position; radius 0.3, caps 2 x 2 - 0.6 apart; the
    // slope limit of 90 degrees as its cosine.
    EXPECT_EQ(Recording().CountCalls("CreateController scene " + std::to_string(GetMainPhysicsScene().id) +
                                     " at (1, 2, 0) radius 0.3 height 3.4 slope -4.37114e-08 skin 0.08 step 0.3 "
                                     "interaction 2 group 0"),
              1)
        << Recording().GetCallText();
}

TEST_F(ControllerTest, SlopeAndCentreChangesMakeANewControllerTheOthersDoNot)
{
    CharacterController& controller = MakeController(MakeObject("Player"));
    const PhysicsControllerHandle first = controller.GetController();
    ASSERT_TRUE(first.IsValid());
    // The collider has no shape of its own making: it answers with the first shape of the
    // controller's actor.
    EXPECT_EQ(controller.GetShape(), Recording().GetActorShapes(Recording().GetControllerActor(first)).front());
    controller.SetStepOffset(0.5f);
    controller.SetRadius(0.4f);
    controller.SetHeight(3.0f);
    EXPECT_EQ(controller.GetController(), first);
    // At least once, because the height change may send the radius again. The height is sent
    // without its caps, 3 - 2 x 0.4 = 2.2, so this text cannot match a height sent for the earlier
    // total of 2.
    EXPECT_GE(Recording().CountCalls("SetControllerRadius controller " + std::to_string(first.id) + " 0.4"), 1);
    EXPECT_EQ(Recording().CountCalls("SetControllerHeight controller " + std::to_string(first.id) + " 2.2"), 1);
    EXPECT_EQ(Recording().CountCalls("CreateController"), 1);
    controller.SetSlopeLimit(45.0f);
    const PhysicsControllerHandle second = controller.GetController();
    EXPECT_NE(second, first);
    controller.SetCenter({0, 1, 0});
    EXPECT_NE(controller.GetController(), second);
    // Each of the two rebuilds gives back the controller it replaces, while the latest one is
    // still alive.
    EXPECT_EQ(Recording().CountCalls("ReleaseController"), 2);
}

TEST_F(ControllerTest, MoveReportsFlagsVelocityAndCarriesTheTransform)
{
    GameObject& player = MakeObject("Player", {0, 5, 0});
    CharacterController& controller = MakeController(player);
    controller.SetCenter({0, 1, 0});
    // The queued flags are the answer to the next move. Move returns them as they are, 5 for both
    // together, and the downward one makes the controller grounded.
    Recording().QueueControllerMove(kPhysicsControllerCollisionSides | kPhysicsControllerCollisionDown);
    EXPECT_EQ(controller.Move({1, -0.5f, 0}), 5u);
    EXPECT_TRUE(controller.IsGrounded());
    EXPECT_TRUE(ApproximatelyEqual(controller.GetVelocity(), {10, -5, 0}, 1e-4f));
    // The controller itself is at the centre, one above the Transform, so the centre has to be
    // taken off again on the way back.
    EXPECT_TRUE(ApproximatelyEqual(player.GetComponent<Transform>()->GetPosition(), {1, 4.5f, 0}, 1e-4f));

    // Without a controller nothing moves.
    controller.ReleaseShape();
    EXPECT_EQ(controller.Move({1, 0, 0}), 0u);
}

TEST_F(ControllerTest, SimpleMoveKeepsTheGroundedSpeedInTheAirAndLandingStopsTheFall)
{
    CharacterController& controller = MakeController(MakeObject("Player"));
    const Vector3f gravity = Manager().GetGravity();
    // A first landing is needed, since the speed passed to SimpleMove counts only when the move
    // before it ended on the ground.
    Recording().QueueControllerMove(kPhysicsControllerCollisionDown);
    controller.SimpleMove({0, 0, 0});
    // The text stops after x, which is the speed of 2 times 0.1 s. That leaves the fall in y open,
    // so the same text serves on the ground and in the air.
    const std::string move = "MoveController controller " + std::to_string(controller.GetController().id) + " (0.2, ";
    // Grounded: the speed given is used.
    Recording().QueueControllerMove(0);
    Recording().ClearCalls();
    // This move starts on the ground and so uses its speed, but ends in the air, which is what the
    // result reports and what the next move starts from.
    EXPECT_FALSE(controller.SimpleMove({2, 0, 0}));
    EXPECT_EQ(Recording().CountCalls(move), 1) << Recording().GetCallText();
    // In the air: the last grounded speed, whatever is passed, and the fall
    // grows.
    Recording().ClearCalls();
    Recording().QueueControllerMove(0);
    controller.SimpleMove({-7, 0, 3});
    EXPECT_EQ(Recording().CountCalls(move), 1) << Recording().GetCallText();
    const float fall = controller.GetVelocity().y;
    // With gravity at -9.81 one frame adds -0.981. The limit of one and a half frames, -1.47, is
    // passed only if the fall has added up over two frames, to -1.96.
    EXPECT_LT(fall, gravity.y * 0.1f * 1.5f);
    // Landing stops the fall: the next move starts from one frame of gravity.
    Recording().QueueControllerMove(kPhysicsControllerCollisionDown);
    // The landing move still carries the fall gathered so far. Its effect shows in the move after
    // it, so that one is measured.
    controller.SimpleMove({0, 0, 0});
    Recording().QueueControllerMove(kPhysicsControllerCollisionDown);
    controller.SimpleMove({0, 0, 0});
    EXPECT_NEAR(controller.GetVelocity().y, gravity.y * 0.1f, 1e-4f);
}

TEST_F(ControllerTest, HitsReachScriptsInsideTheMoveAndMayAskForAPushOrDestroyTheMover)
{
    GameObject& wall = MakeObject("Wall", {0, 0, 2});
    BoxCollider& box = Add<BoxCollider>(wall);
    GameObject& player = MakeObject("Player");
    CharacterController& controller = MakeController(player);

    PhysicsControllerShapeHit hit;
    hit.shape = box.GetShape();
    // The user data is the way back from a shape of the layer to its collider component.
    hit.shapeUserData = &box;
    hit.point = {0, 1, 1.5f};
    hit.normal = {0, 0, -1};
    hit.direction = {0, 0, 1};
    hit.length = 0.5f;
    FakeHitScripts::push = true;
    Recording().QueueControllerMove(kPhysicsControllerCollisionSides, {hit});
    controller.Move({0, 0, 0.5f});
    EXPECT_EQ(FakeHitScripts::count, 1);
    EXPECT_EQ(FakeHitScripts::last.controller, &controller);
    EXPECT_EQ(FakeHitScripts::last.collider, &box);
    EXPECT_EQ(FakeHitScripts::last.moveLength, 0.5f);
    // The answer of 1 is the push flag on its way back to the layer, recorded with the hit that
    // asked.
    EXPECT_EQ(Recording().CountCalls("  hit shape " + std::to_string(box.GetShape().id) + " answered 1"), 1);

    // A handler that destroys the player: the move ends quietly.
    FakeHitScripts::onHit = [&](const ControllerColliderHit&) { DestroyGameObject(player); };
    // Two hits are queued, but the count goes from 1 to 2, not 3: once the first handler has
    // destroyed the player, the second hit is not delivered. The controller reference may not be
    // used after this move.
    Recording().QueueControllerMove(kPhysicsControllerCollisionSides, {hit, hit});
    controller.Move({0, 0, 0.5f});
    EXPECT_EQ(FakeHitScripts::count, 2);
}

TEST_F(ControllerTest, TheFrameUpdateCarriesTransformsAndScriptMovesPlaceTheController)
{
    GameObject& player = MakeObject("Player");
    CharacterController& controller = MakeController(player);
    controller.SetCenter({0, 1, 0});
    Recording().ClearCalls();
    player.GetComponent<Transform>()->SetPosition({3, 0, 0});
    // Placed with its centre; no shape placement of the collider base.
    EXPECT_EQ(Recording().CountCalls("SetControllerPosition controller " +
                                     std::to_string(controller.GetController().id) + " (3, 1, 0)"),
              1)
        << Recording().GetCallText();
    EXPECT_EQ(Recording().CountCalls("SetShapeGlobalPose"), 0);

    // This moves the controller behind the component's back, as the simulation would. The record
    // is cleared next, so that this call is not taken for one made by the component.
    Recording().SetControllerPosition(controller.GetController(), {5, 1, 5});
    Recording().ClearCalls();
    CharacterController::UpdateAllControllers();
    EXPECT_TRUE(ApproximatelyEqual(player.GetComponent<Transform>()->GetPosition(), {5, 0, 5}, 1e-4f));
    // The controller did not hear its own transform move.
    EXPECT_EQ(Recording().CountCalls("SetControllerPosition"), 0);
}
using ControllerOnBulletTest = BulletPhysicsTest;

// A level whose character controller is absurdly large: the layer refuses
// it as it refuses a size that is not finite, and a crate falling beside it
// falls as ever instead of turning into NaN.
TEST_F(ControllerOnBulletTest, AControllerOfAbsurdSizeIsRefusedAndOthersFallOn)
{
    // The size of 1e30 is finite as a float, but its square is far beyond the largest float, about
    // 3.4e38, so calculations with it overflow.
    struct Case
    {
        const char* what;
        std::function<void(CharacterController&)> enlarge;
    };
    const Case cases[] = {
        {"radius", [](CharacterController& c) { c.SetRadius(1e30f); }},
        {"height", [](CharacterController& c) { c.SetHeight(1e30f); }},
        {"step offset", [](CharacterController& c) { c.SetStepOffset(1e30f); }},
    };
    for (const Case& c : cases)
    {
        GameObject& crate = MakeObject("crate", {3, 5, 0});
        Add<BoxCollider>(crate);
        Add<Rigidbody>(crate);
        GameObject& walker = MakeObject("walker", {0, 1, 0});
        // The walker is inactive while it gets its size, so no controller of normal size is made
        // first. Activating it then tries to make one with the absurd size.
        walker.Deactivate();
        CharacterController& controller = Add<CharacterController>(walker);
        c.enlarge(controller);
        LogCapture capture;
        walker.Activate();
        RunLoadSteps(controller, kAfterLoadFromFile);
        EXPECT_TRUE(capture.Contains("CreateController: Invalid parameter because it was infinity or nan."))
            << c.what << ": " << capture.GetText();
        EXPECT_FALSE(controller.GetController().IsValid()) << c.what;
        Step(50);
        // Fifty steps of 0.02 s fall 0.003924 x 1275 = 5.00 m, against 4.905 m by the formula. The
        // tolerance of 0.15 covers that gap of 0.1, and a NaN fails the comparison whatever the
        // tolerance.
        const Vector3f position = crate.GetComponent<Transform>()->GetPosition();
        // One second of free fall from 5.
        EXPECT_NEAR(position.y, 5.0f - 0.5f * 9.81f, 0.15f) << c.what;
        EXPECT_NEAR(position.x, 3.0f, 1e-4f) << c.what;
        DestroyGameObject(crate);
        DestroyGameObject(walker);
    }
}
} // namespace
