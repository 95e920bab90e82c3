/*
 * Checks what rigid bodies and constant forces ask of the physics layer, by running them on a
 * recording layer and comparing the calls it logged. A test builds a game object, makes a change
 * and looks at what follows, clearing the log first where set-up calls would get in the way. The
 * log names a body as "actor" and its id, so expected lines are built from the live actor. Where
 * the outcome matters more than the call, the state is read back through the layer or the
 * component.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Physics/RecordingPhysicsFormat.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"

#include <functional>
#include <limits>

namespace
{
using RigidbodyTest = RecordingPhysicsTest;

// Keeps the calls in logged order, so comparing the result with a vector of one line checks both
// the full text and that the call came exactly once.
std::vector<std::string> CallsStartingWith(const RecordingPhysicsSDK& sdk, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& call : sdk.GetCalls())
    {
        // With position 0, rfind can match only at the start of the call.
        if (call.rfind(prefix, 0) == 0)
            found.push_back(call);
    }
    return found;
}

TEST_F(RigidbodyTest, AMassChangeKeepsTheSolidShapesDistributionElseSetsTheMassAlone)
{
    const struct
    {
        const char* what;
        std::function<void(GameObject&, Rigidbody&)> setUp;
        const char* expected;
    } rows[] = {
        {"solid box", [this](GameObject& o, Rigidbody&) { Add<BoxCollider>(o); }, "UpdateMassFromShapes"},
        {"trigger only", [this](GameObject& o, Rigidbody&) { Add<BoxCollider>(o).SetIsTrigger(true); }, "SetMass"},
        {"no shape", [](GameObject&, Rigidbody&) {}, "SetMass"},
        {"centre of mass set by hand",
         [this](GameObject& o, Rigidbody& body)
         {
             // The box alone would lead to UpdateMassFromShapes, as in the first row, so SetMass
             // here comes from the centre set by hand.
             Add<BoxCollider>(o);
             body.SetCenterOfMass({0.0f, 0.5f, 0.0f});
         },
         "SetMass"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        GameObject& object = MakeObject(row.what);
        Rigidbody& body = Add<Rigidbody>(object);
        row.setUp(object, body);
        // Drops the calls made while the body and its shape were set up, leaving those of SetMass.
        Recording().ClearCalls();
        body.SetMass(3.0f);
        const std::string actor = "actor " + std::to_string(body.GetActor().id);
        const std::string expected = std::string(row.expected) == "SetMass"
                                         ? "SetMass " + actor + " 3"
                                         : "UpdateMassFromShapes " + actor + " density 0 total 3";
        EXPECT_EQ(CallsStartingWith(Recording(), row.expected), std::vector<std::string>{expected});
        EXPECT_EQ(body.GetMass(), 3.0f);
    }
}

// The push scales by 1 - distance / radius at distance 3: radius 6 gives 10 * (1 - 3 / 6) = 5 and
// radius 3 gives 0. Radius 2 would turn negative and is held at 0, though the call is still made.
// Radius 0 turns the falloff off.
TEST_F(RigidbodyTest, ExplosionsFallOffToNothingAtTheRadius)
{
    // A box at the origin, whose bounds the recording layer gives as its
    // centre, 3 from the explosion.
    const struct
    {
        float radius;
        float upwards;
        const char* push;
    } rows[] = {
        {0.0f, 0.0f, "(0, 0, 10) at (0, 0, 0)"},
        {6.0f, 0.0f, "(0, 0, 5) at (0, 0, 0)"},
        {3.0f, 0.0f, "(0, 0, 0) at (0, 0, 0)"},
        {2.0f, 0.0f, "(0, 0, 0) at (0, 0, 0)"},
        // Lowered by 3, the push comes from below, still at full strength.
        {0.0f, 3.0f, "(0, 7.07107, 7.07107) at (0, 0, 0)"},
    };
    GameObject& object = MakeObject("crate");
    Rigidbody& body = Add<Rigidbody>(object);
    Add<BoxCollider>(object);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.radius << " " << row.upwards);
        Recording().ClearCalls();
        // With upwards 3 the centre moves from (0, 0, -3) to (0, -3, -3), so the direction to the
        // box is (0, 1, 1) / sqrt(2) and 10 becomes 7.07107 on y and on z.
        body.AddExplosionForce(10.0f, {0.0f, 0.0f, -3.0f}, row.radius, row.upwards);
        const std::string expected =
            "AddForceAtPosition actor " + std::to_string(body.GetActor().id) + " " + row.push + " mode 0 wake 1";
        EXPECT_EQ(CallsStartingWith(Recording(), "AddForceAtPosition"), std::vector<std::string>{expected});
    }
    // A kinematic body feels nothing.
    body.SetIsKinematic(true);
    Recording().ClearCalls();
    // Radius 0 would give the full push, so silence here is due to the kinematic flag and not to
    // falloff.
    body.AddExplosionForce(10.0f, {0.0f, 0.0f, -3.0f}, 0.0f);
    body.AddForce({1.0f, 0.0f, 0.0f});
    // This text also begins AddForceAtPosition, so one count covers both calls above.
    EXPECT_EQ(Recording().CountCalls("AddForce"), 0);
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformAndAreNotWrittenBack)
{
    GameObject& object = MakeObject("platform");
    Rigidbody& body = Add<Rigidbody>(object);
    body.SetIsKinematic(true);
    Transform& transform = *object.GetComponent<Transform>();
    Recording().ClearCalls();
    transform.SetPosition({1.0f, 0.0f, 0.0f});
    const std::string actor = "actor " + std::to_string(body.GetActor().id);
    EXPECT_EQ(Recording().CountCalls("MoveGlobalPosition " + actor + " (1, 0, 0)"), 1);
    EXPECT_TRUE(body.IsTransformDriven());
    Recording().ClearCalls();
    Step();
    // Writing the body back would need its pose, so the absence of this read shows that the step
    // left the transform alone.
    EXPECT_EQ(Recording().CountCalls("GetGlobalPose " + actor), 0);

    // Setting the body's own position makes the step write it back again.
    body.SetPosition({2.0f, 0.0f, 0.0f});
    EXPECT_FALSE(body.IsTransformDriven());
    Step();
    // The extra parentheses keep the macro from splitting the braced values at their commas.
    EXPECT_EQ(transform.GetPosition(), (Vector3f{2.0f, 0.0f, 0.0f}));
}

TEST_F(RigidbodyTest, ConeFrictionKeepsThePropertysSenseAndDefaultsAreTheStoredOnes)
{
    GameObject& object = MakeObject("body");
    Rigidbody& body = Add<Rigidbody>(object);
    EXPECT_TRUE(body.GetUseConeFriction());
    body.SetUseConeFriction(false);
    // The layer's flag has the opposite sense of the property: false on the body sets it, and the
    // getter turns it round again.
    EXPECT_TRUE(Recording().ReadActorFlag(body.GetActor(), kPhysicsActorForceConeFriction));
    EXPECT_FALSE(body.GetUseConeFriction());

    const PhysicsBodyDesc desc = Recording().GetBodyDesc(body.GetActor());
    EXPECT_EQ(desc.mass, 1.0f);
    EXPECT_EQ(desc.angularDamping, 0.05f);
    EXPECT_EQ(desc.solverIterationCount, 6u);

    LogCapture log;
    // The NaN is refused with a message and the mass keeps its default of 1; a drag of -1 reads
    // back as 0.
    body.SetMass(std::numeric_limits<float>::quiet_NaN());
    body.SetDrag(-1.0f);
    EXPECT_TRUE(log.Contains("A mass must be finite."));
    EXPECT_EQ(body.GetMass(), 1.0f);
    EXPECT_EQ(body.GetDrag(), 0.0f);
}

TEST_F(RigidbodyTest, ConstantForcePushesItsOwnBodyUnlessKinematicOrMissing)
{
    const struct
    {
        const char* what;
        bool hasBody;
        bool kinematic;
        // Only a force and a relative torque are set, yet a dynamic body gets four calls, so parts
        // left at zero are sent too.
        int pushes;
    } rows[] = {{"dynamic body", true, false, 4}, {"kinematic body", true, true, 0}, {"no body", false, false, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        GameObject& object = MakeObject(row.what);
        if (row.hasBody)
            Add<Rigidbody>(object).SetIsKinematic(row.kinematic);
        ConstantForce& force = Add<ConstantForce>(object);
        force.SetForce({0.0f, 1.0f, 0.0f});
        force.SetRelativeTorque({0.0f, 0.0f, 2.0f});
        Recording().ClearCalls();
        // Called directly and not through Step, so that the objects of earlier rows, which still
        // exist, add nothing to the count.
        force.FixedUpdate();
        // The trailing space keeps longer names such as AddForceAtPosition out of the count.
        EXPECT_EQ(Recording().CountCalls("AddForce ") + Recording().CountCalls("AddLocalForce ") +
                      Recording().CountCalls("AddTorque ") + Recording().CountCalls("AddLocalTorque "),
                  row.pushes);
        if (row.pushes != 0)
        {
            EXPECT_EQ(Recording().CountCalls("AddLocalTorque actor"), 1);
        }
    }
}
} // namespace
