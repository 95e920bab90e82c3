// The physics components on the rigid-body layer on Bullet: what a game
// sees of the simulation.
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
using PhysicsOnBulletTest = BulletPhysicsTest;

// The probes on both objects write to one log, m_Log, so its order is the order of delivery. Which
// object comes as side 0 is left open: the names are read from the log and must then stay the same
// in later steps.
TEST_F(PhysicsOnBulletTest, ABallOnABoxGetsOneEnterAndAStayEveryTouchingStepSideAThenSideB)
{
    // The floor's top lies at y = 0 (centre -0.5 plus half of 1). The ball, of radius 0.5, starts
    // at 0.6 and has 0.1 m to fall, about seven steps of 0.02 s, before it touches.
    GameObject& floor = MakeObject("floor", {0.0f, -0.5f, 0.0f});
    Add<BoxCollider>(floor).SetSize({10.0f, 1.0f, 10.0f});
    AddProbe(floor);
    GameObject& ball = MakeObject("ball", {0.0f, 0.6f, 0.0f});
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    AddProbe(ball);

    int steps = 0;
    // The limit of 100 steps turns a touch that does not come into a failed assertion instead of
    // an endless loop.
    while (m_Log.empty() && steps < 100)
    {
        Step();
        ++steps;
    }
    // The first touching step reports the start and the touch together.
    ASSERT_EQ(m_Log.size(), 4u) << "after " << steps << " steps: " << testing::PrintToString(m_Log);
    const std::string first = m_Log[0].substr(0, m_Log[0].find(' '));
    const std::string second = m_Log[1].substr(0, m_Log[1].find(' '));
    EXPECT_NE(first, second);
    EXPECT_EQ(m_Log, (std::vector<std::string>{first + " OnCollisionEnter side 0", second + " OnCollisionEnter side 1",
                                               first + " OnCollisionStay side 0", second + " OnCollisionStay side 1"}));

    // With the log emptied, three more steps must give exactly three pairs of Stay and nothing
    // else, so a second Enter while the ball settles would fail here.
    m_Log.clear();
    Step(3);
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
    {
        expected.push_back(first + " OnCollisionStay side 0");
        expected.push_back(second + " OnCollisionStay side 1");
    }
    EXPECT_EQ(m_Log, expected);
    // The ball rests on the floor.
    EXPECT_NEAR(ball.GetComponent<Transform>()->GetPosition().y, 0.5f, 0.05f);
}

// The solver has stopped the ball by the time the step reports the touch:
// the collision still carries the speed it hit with.
TEST_F(PhysicsOnBulletTest, ASphereDroppedOntoABoxEntersWithItsSpeedOfImpact)
{
    GameObject& floor = MakeObject("floor", {0.0f, -0.5f, 0.0f});
    Add<BoxCollider>(floor).SetSize({10.0f, 1.0f, 10.0f});
    PhysicsMessageProbe& floorProbe = AddProbe(floor);
    // 1.25 m of free fall to the floor: sqrt(2 g h) = 4.95 m/s.
    GameObject& ball = MakeObject("ball", {0.0f, 1.75f, 0.0f});
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    PhysicsMessageProbe& ballProbe = AddProbe(ball);

    // The fall takes about 0.5 s, or 25 steps of 0.02 s, so 60 steps leave ample room. Later
    // contacts may add entries, which is why front() is read.
    Step(60);
    const float impact = std::sqrt(2.0f * 9.81f * 1.25f);
    ASSERT_FALSE(ballProbe.enterSpeeds.empty());
    // The speed grows by 9.81 x 0.02 = 0.196 m/s a step, so the hit does not land exactly on 4.95;
    // a tenth of it, about 0.5 m/s, covers that.
    EXPECT_NEAR(ballProbe.enterSpeeds.front(), impact, 0.1f * impact);
    ASSERT_FALSE(floorProbe.enterSpeeds.empty());
    EXPECT_NEAR(floorProbe.enterSpeeds.front(), impact, 0.1f * impact);
}

// The probes sit where the messages are due: on the trigger's own object, not on its body's, and
// on the visitor's body, not on the hull that holds the collider. A message sent elsewhere would
// be missing from the log.
TEST_F(PhysicsOnBulletTest, ATriggerChildHearsOnItsOwnObjectAndTheOtherPartyOnItsBody)
{
    GameObject& carrier = MakeObject("carrier");
    // Without gravity on either body the overlap depends on the placement alone: the hull's centre
    // is 0.2 above the sensor's, so they overlap from the first step.
    Add<Rigidbody>(carrier).SetUseGravity(false);
    GameObject& sensor = MakeObject("sensor", {0.0f, 2.0f, 0.0f}, carrier.GetComponent<Transform>());
    BoxCollider& trigger = Add<BoxCollider>(sensor);
    trigger.SetIsTrigger(true);
    AddProbe(sensor);

    GameObject& visitor = MakeObject("visitor", {0.0f, 2.0f, 0.0f});
    Add<Rigidbody>(visitor).SetUseGravity(false);
    AddProbe(visitor);
    GameObject& hull = MakeObject("hull", {0.0f, 2.2f, 0.0f}, visitor.GetComponent<Transform>());
    Add<SphereCollider>(hull);

    Step();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"sensor OnTriggerEnter hull", "visitor OnTriggerEnter sensor"}));
}

TEST_F(PhysicsOnBulletTest, DeactivatingParksTheBodyWithItsVelocityAndReactivatingReattachesItsColliders)
{
    GameObject& ball = MakeObject("ball", {0.0f, 5.0f, 0.0f});
    Rigidbody& body = Add<Rigidbody>(ball);
    body.SetUseGravity(false);
    // The collider is on a child, so attaching it again later has to reach below the object that
    // holds the body.
    GameObject& shell = MakeObject("shell", {0.0f, 5.0f, 0.0f}, ball.GetComponent<Transform>());
    SphereCollider& sphere = Add<SphereCollider>(shell);
    body.SetVelocity({1.0f, 2.0f, 3.0f});
    ASSERT_EQ(sphere.GetAttachedRigidbody(), &body);

    ball.Deactivate();
    EXPECT_FALSE(body.IsInMainScene());
    // The body is out of the scene here, yet the getter must still answer with the velocity it had
    // when it left.
    EXPECT_EQ(body.GetVelocity(), (Vector3f{1.0f, 2.0f, 3.0f}));
    // The child's collider stays, alone now.
    EXPECT_EQ(sphere.GetAttachedRigidbody(), nullptr);
    EXPECT_TRUE(sphere.GetShape().IsValid());

    ball.Activate();
    EXPECT_TRUE(body.IsInMainScene());
    EXPECT_EQ(body.GetVelocity(), (Vector3f{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(sphere.GetAttachedRigidbody(), &body);
}

TEST_F(PhysicsOnBulletTest, AnEmptySceneIsMadeAgainWithEveryMaterialsValues)
{
    // The material belongs to the test, not to a game object, so it is destroyed by hand at the
    // end.
    auto* rubber = CreateObject<PhysicMaterial>();
    rubber->ResetToDefaults();
    rubber->SetBouncyness(0.8f);
    rubber->SetStaticFriction(0.3f);
    // The length of 2 is deliberate: the layer must receive the direction normalised, as (0, 0,
    // 1), which is checked below.
    rubber->SetFrictionDirection2({0.0f, 0.0f, 2.0f});

    // A body left alive keeps the scene.
    GameObject& survivor = MakeObject("survivor");
    Add<Rigidbody>(survivor);
    const PhysicsSceneHandle before = GetMainPhysicsScene();
    Manager().ResetEmptyScene();
    EXPECT_EQ(GetMainPhysicsScene(), before);

    DestroyGameObject(survivor);
    // Gravity is set while the old scene still exists, so the new scene has to take it over from
    // the manager.
    Manager().SetGravity({0.0f, -2.0f, 0.0f});
    // The material is still alive and does not keep the scene as the body did, so this call makes
    // a new one.
    Manager().ResetEmptyScene();
    EXPECT_NE(GetMainPhysicsScene(), before);
    EXPECT_EQ(rubber->GetBouncyness(), 0.8f);
    EXPECT_EQ(rubber->GetStaticFriction(), 0.3f);
    // The component's getters could answer from its own fields. Asking the layer in the new scene
    // shows that the material was made there too and that its index is valid.
    const PhysicsMaterialDesc desc = GetPhysicsSDK()->GetMaterial(GetMainPhysicsScene(), rubber->GetMaterialIndex());
    EXPECT_EQ(desc.flags, 1u);
    EXPECT_EQ(desc.dirOfAnisotropy, (Vector3f{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(GetPhysicsSDK()->GetGravity(GetMainPhysicsScene()), (Vector3f{0.0f, -2.0f, 0.0f}));
    DestroyObject(rubber);
}

// A body asleep on the floor wakes when it is moved, turned or reshaped, or
// when what holds it up goes: it falls from its new place (or rises out of
// the floor), and its Transform follows it again.
TEST_F(PhysicsOnBulletTest, ASleepingBodyWakesWhenItOrWhatHoldsItUpChanges)
{
    // Half a second of free fall from rest in steps of 0.02 s:
    // 9.81 x 0.02^2 x (25 x 26 / 2).
    const float fallen = 9.81f * 0.0004f * 325.0f;
    // One row is one way to disturb the sleeping box. Over 25 steps a free fall covers 0.0039 x
    // 325 = 1.275 m, so a box that starts at 5 ends at 3.725, and one that loses its floor at 1
    // ends at -0.275.
    struct Case
    {
        const char* name;
        std::function<void(GameObject& box, GameObject& floor)> change;
        // Where the box's centre is half a second later.
        float height;
    };
    const Case cases[] = {
        {"transform.position",
         [](GameObject& box, GameObject&) {
             box.GetComponent<Transform>()->SetPosition({0.0f, 5.0f, 0.0f});
         },
         5.0f - fallen},
        {"rigidbody.position",
         [](GameObject& box, GameObject&) {
             box.GetComponent<Rigidbody>()->SetPosition({0.0f, 5.0f, 0.0f});
         },
         5.0f - fallen},
        // Laid on its side, the 2 m tall box hangs half a metre up.
        {"rigidbody.rotation",
         [](GameObject& box, GameObject&) {
             // After a quarter turn about z the half height is 0.5 instead of 1. The centre is
             // still at 1, so the box falls 0.5 m, about 16 steps, and comes to rest within the
             // 25.
             box.GetComponent<Rigidbody>()->SetRotation(AxisAngleToQuaternion({0.0f, 0.0f, 1.0f}, 1.5707964f));
         },
         0.5f},
        // Now 3 m tall, it is pushed out of the floor.
        {"box collider grown",
         [](GameObject& box, GameObject&) {
             // The box grows about its centre at 1, so its lower face goes to -0.5, inside the
             // floor. Resting on the floor puts the centre at 1.5.
             box.GetComponent<BoxCollider>()->SetSize({1.0f, 3.0f, 1.0f});
         },
         1.5f},
        {"floor moved away",
         [](GameObject&, GameObject& floor) {
             // The floor is 10 deep, so 20 along z takes it wholly from under the box. It has no
             // body of its own, and its move must still wake what rests on it.
             floor.GetComponent<Transform>()->SetPosition({0.0f, -0.5f, 20.0f});
         },
         1.0f - fallen},
        {"floor destroyed", [this](GameObject&, GameObject& floor) { DestroyGameObject(floor); }, 1.0f - fallen},
        {"collisions with the floor ignored",
         [this](GameObject& box, GameObject& floor)
         { Manager().IgnoreCollision(*box.GetComponent<BoxCollider>(), *floor.GetComponent<BoxCollider>(), true); },
         1.0f - fallen},
        // Layer 3 passes through itself.
        {"box and floor on layer 3",
         [](GameObject& box, GameObject& floor)
         {
             floor.SetLayer(3);
             box.SetLayer(3);
         },
         1.0f - fallen},
        {"rigidbody.detectCollisions off",
         [](GameObject& box, GameObject&) { box.GetComponent<Rigidbody>()->SetDetectCollisions(false); },
         1.0f - fallen},
    };
    for (const Case& c : cases)
    {
        // A fresh floor and box for each row, since the changes cannot be undone for the next one.
        GameObject& floor = MakeObject("floor", {0.0f, -0.5f, 0.0f});
        Add<BoxCollider>(floor).SetSize({10.0f, 1.0f, 10.0f});
        // One row destroys the floor, after which the reference may not be used. The ID lets the
        // cleanup ask whether the object still exists.
        const InstanceID floorID = floor.GetInstanceID();
        GameObject& box = MakeObject("box", {0.0f, 1.0f, 0.0f});
        Add<BoxCollider>(box).SetSize({1.0f, 2.0f, 1.0f});
        Rigidbody& body = Add<Rigidbody>(box);
        // Up to 5 s to fall asleep. The assertion after it matters: a box still awake would fall
        // in any case and prove nothing about waking.
        for (int step = 0; step < 250 && !body.IsSleeping(); ++step)
        {
            Step();
        }
        ASSERT_TRUE(body.IsSleeping()) << c.name;

        c.change(box, floor);
        Step(25);
        Transform& transform = *box.GetComponent<Transform>();
        EXPECT_NEAR(transform.GetPosition().y, c.height, 0.02f) << c.name;
        EXPECT_EQ(transform.GetPosition(), body.GetPosition()) << c.name;
        DestroyGameObject(box);
        if (Object* left = FindObjectByInstanceID(floorID))
        {
            DestroyGameObject(*static_cast<GameObject*>(left));
        }
    }
}

TEST_F(PhysicsOnBulletTest, InterpolatedPosesLieBetweenTheLastTwoSteps)
{
    GameObject& ball = MakeObject("ball", {0.0f, 10.0f, 0.0f});
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    body.SetInterpolation(kRigidbodyInterpolate);
    Transform& transform = *ball.GetComponent<Transform>();
    // A few steps first give the ball a falling speed, so that two successive poses differ
    // clearly.
    Step(5);
    for (int i = 0; i < 5; ++i)
    {
        // From the second round on, the Transform still shows the interpolated pose of the round
        // before. Syncing brings back the simulated one, without which previous would be the wrong
        // start.
        Manager().SyncRigidbodyTransforms();
        const float previous = transform.GetPosition().y;
        Manager().FixedUpdate(0.02f);
        const float current = transform.GetPosition().y;
        ASSERT_LT(current, previous);
        // 0.005 s into a step of 0.02 s is a quarter of the way. In the sixth step the ball falls
        // about 0.0235 m, so it is shown some 0.0059 m below the previous pose.
        Manager().InterpolateBodies(0.005f, 0.02f);
        const float shown = transform.GetPosition().y;
        EXPECT_LT(shown, previous);
        EXPECT_GT(shown, current);
        EXPECT_NEAR(shown, previous + (current - previous) * 0.25f, 1e-4f);
    }
}
} // namespace
