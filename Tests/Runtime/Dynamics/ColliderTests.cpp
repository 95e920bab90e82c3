/*
 * Checks what colliders tell the physics layer, using a recording layer in place of a simulation.
 * The tests change a component, its Transform, its layer or its active state, and then read the
 * outcome from the recorded calls or from the state of the recorded shapes and actors. Shape
 * handles tie the two sides together: a test takes the handle from the collider and asks the layer
 * about it. No step is simulated, so every effect seen here comes from the change itself.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Physics/RecordingPhysicsFormat.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <cstring>
#include <functional>
#include <limits>

namespace
{
using ColliderTest = RecordingPhysicsTest;

// The geometry part of the layer's record of the collider's shape, as
// "box (x, y, z)", "sphere r" or "capsule r h".
std::string ShapeGeometry(RecordingPhysicsSDK& sdk, const Collider& collider)
{
    // The space in front and the match at the very end of the call keep shape 1 from being taken
    // for shape 11.
    const std::string id = " shape " + std::to_string(collider.GetShape().id);
    for (const std::string& call : sdk.GetCalls())
    {
        // A call that made a shape has a brace and ends with the shape's id. The length is tested
        // first, as the subtraction of unsigned sizes would otherwise wrap around.
        const bool made = call.find('{') != std::string::npos && call.size() >= id.size() &&
                          call.compare(call.size() - id.size(), id.size(), id) == 0;
        if (!made)
            continue;
        // The last brace opens the shape's own description, and the text up to " at " is its
        // geometry: "{sphere 1.5 at ..." gives "sphere 1.5".
        const size_t open = call.rfind('{');
        const size_t at = call.find(" at ", open);
        return call.substr(open + 1, at - open - 1);
    }
    return "no shape";
}

TEST_F(ColliderTest, PrimitiveSizesFollowTheWorldScale)
{
    const struct
    {
        const char* what;
        Vector3f scale;
        // The component belongs to the object, so the rows hand back a reference and nothing has
        // to be freed.
        std::function<Collider&(GameObject&)> make;
        const char* geometry;
    } rows[] = {
        {"box",
         {1.0f, 1.0f, 1.0f},
         [this](GameObject& o) -> Collider&
         {
             auto& box = Add<BoxCollider>(o);
             // The layer takes half sizes, so 1, 2, 3 become 0.5, 1, 1.5.
             box.SetSize({1.0f, 2.0f, 3.0f});
             return box;
         },
         "box (0.5, 1, 1.5)"},
        // A mirrored scale or a negative size still makes positive extents.
        {"mirrored box",
         {-2.0f, 1.0f, -1.0f},
         [this](GameObject& o) -> Collider&
         {
             auto& box = Add<BoxCollider>(o);
             // Size times scale, halved, without its sign: 1 x -2 gives 1, -2 x 1 gives 1 and 3 x
             // -1 gives 1.5.
             box.SetSize({1.0f, -2.0f, 3.0f});
             return box;
         },
         "box (1, 1, 1.5)"},
        {"sphere on the largest axis",
         {1.0f, -3.0f, 2.0f},
         [this](GameObject& o) -> Collider& { return Add<SphereCollider>(o); },
         "sphere 1.5"},
        {"sphere on no scale",
         {0.0f, 0.0f, 0.0f},
         [this](GameObject& o) -> Collider& { return Add<SphereCollider>(o); },
         "sphere 1e-05"},
        // Length follows y whatever the direction: twice as long along x.
        {"capsule along x",
         {1.0f, 2.0f, 1.0f},
         [this](GameObject& o) -> Collider&
         {
             // The height of 2 grows by the y scale to 4, and the two caps of radius 0.5 come off,
             // which leaves 3. The radius does not take the y scale.
             auto& capsule = Add<CapsuleCollider>(o);
             capsule.SetHeight(2.0f);
             capsule.SetDirection(0);
             return capsule;
         },
         "capsule 0.5 3"},
        {"capsule along x unscaled",
         {1.0f, 1.0f, 1.0f},
         [this](GameObject& o) -> Collider&
         {
             auto& capsule = Add<CapsuleCollider>(o);
             capsule.SetHeight(2.0f);
             capsule.SetDirection(0);
             return capsule;
         },
         "capsule 0.5 1"},
        {"capsule shorter than its caps",
         {1.0f, 1.0f, 1.0f},
         [this](GameObject& o) -> Collider&
         {
             auto& capsule = Add<CapsuleCollider>(o);
             // The caps alone need 2, more than the whole height, so the part between them would
             // be negative. It is held at 1e-05, the same small value that stands in for a sphere
             // of no size.
             capsule.SetRadius(1.0f);
             return capsule;
         },
         "capsule 1 1e-05"},
        {"ray",
         {1.0f, 3.0f, 1.0f},
         [this](GameObject& o) -> Collider& { return Add<RaycastCollider>(o); },
         "capsule 1e-05 3"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        GameObject& object = MakeObject(row.what);
        // The scale is set before the collider exists, so its first shape is already made at the
        // right size.
        object.GetComponent<Transform>()->SetLocalScale(row.scale);
        Collider& collider = row.make(object);
        // The last of the setters' calls placed the shape: make it again to
        // read its record.
        collider.Create();
        EXPECT_EQ(ShapeGeometry(Recording(), collider), row.geometry);
    }
}

TEST_F(ColliderTest, AScaleChangeResizesTheLiveShape)
{
    GameObject& object = MakeObject("capsule");
    CapsuleCollider& capsule = Add<CapsuleCollider>(object);
    Recording().ClearCalls();
    // The radius of 0.5 takes the larger of x and z, giving 1. The height of 1 takes y, giving 4,
    // less two caps of 1, which leaves 2.
    object.GetComponent<Transform>()->SetLocalScale({2.0f, 4.0f, 1.0f});
    const std::string id = std::to_string(capsule.GetShape().id);
    EXPECT_EQ(Recording().CountCalls("SetCapsuleRadius shape " + id + " 1"), 1);
    EXPECT_EQ(Recording().CountCalls("SetCapsuleHeight shape " + id + " 2"), 1);
}

TEST_F(ColliderTest, AChildColliderSitsOnItsAncestorsBodyPosedWithoutTheBodysScale)
{
    GameObject& parent = MakeObject("parent", {0.0f, 1.0f, 0.0f});
    Transform& parentTransform = *parent.GetComponent<Transform>();
    parentTransform.SetLocalScale({2.0f, 2.0f, 2.0f});
    // The quarter turn belongs to the body, so it must not show in a pose given relative to the
    // body. If it did, the offset along x would turn into z and the rotation would not be the
    // identity.
    parentTransform.SetLocalRotation(AxisAngleToQuaternion({0.0f, 1.0f, 0.0f}, kPi * 0.5f));
    Rigidbody& body = Add<Rigidbody>(parent);
    GameObject& child = MakeObject("child", {}, &parentTransform);
    child.GetComponent<Transform>()->SetLocalPosition({1.0f, 0.0f, 0.0f});
    BoxCollider& box = Add<BoxCollider>(child);
    box.SetCenter({0.0f, 0.5f, 0.0f});

    ASSERT_EQ(box.GetAttachedRigidbody(), &body);
    const PhysicsPose pose = Recording().GetShapeLocalPose(box.GetShape());
    // One unit along x and half a unit up, both scaled by the parent's 2.
    EXPECT_TRUE(ApproximatelyEqual(pose.position, Vector3f{2.0f, 1.0f, 0.0f}, 1e-5f));
    EXPECT_TRUE(ApproximatelyEqual(pose.rotation, kIdentityQuaternionf, 1e-5f));

    // A body of the child's own wins over the ancestor's.
    Rigidbody& own = Add<Rigidbody>(child);
    // The collider changes bodies when the nearer one appears. Its offset is now only its own
    // centre, 0.5 times the inherited scale of 2.
    EXPECT_EQ(box.GetAttachedRigidbody(), &own);
    EXPECT_TRUE(
        ApproximatelyEqual(Recording().GetShapeLocalPose(box.GetShape()).position, Vector3f{0.0f, 1.0f, 0.0f}, 1e-5f));
}

TEST_F(ColliderTest, ALayerChangeRegroupsTheLiveShapeAndLaterShapesTakeTheLayer)
{
    GameObject& object = MakeObject("wall");
    BoxCollider& box = Add<BoxCollider>(object);
    EXPECT_EQ(Recording().GetShapeGroup(box.GetShape()), 0);
    object.SetLayer(5);
    EXPECT_EQ(Recording().GetShapeGroup(box.GetShape()), 5);
    // This collider comes after the layer change and hears no message about it, so it has to read
    // the object's current layer when it makes its shape.
    SphereCollider& sphere = Add<SphereCollider>(object);
    EXPECT_EQ(Recording().GetShapeGroup(sphere.GetShape()), 5);
}

TEST_F(ColliderTest, AStaticColliderJoinsTheActorGroupItsScriptsAskFor)
{
    GameObject& object = MakeObject("floor");
    BoxCollider& box = Add<BoxCollider>(object);
    const PhysicsActorHandle actor = Recording().GetShapeActor(box.GetShape());
    EXPECT_EQ(Recording().GetActorGroup(actor), 0);
    // The actor's handle was taken before the probe was added and is asked again afterwards, so
    // the group must change on the live actor and not by making another.
    AddProbe(object);
    EXPECT_EQ(Recording().GetActorGroup(actor), 2);
}

TEST_F(ColliderTest, InactiveCollidersHaveNoShapeAndAnswerFromTheirTransform)
{
    GameObject& object = MakeObject("ghost", {1.0f, 2.0f, 3.0f});
    SphereCollider& sphere = Add<SphereCollider>(object);
    object.Deactivate();
    EXPECT_FALSE(sphere.GetShape().IsValid());
    EXPECT_EQ(Recording().GetStaticShapeCount(GetMainPhysicsScene()), 0u);
    // Without a shape there are no bounds to ask for, so the answer is a box of no size at the
    // Transform's position.
    const AABB bounds = sphere.GetBounds();
    EXPECT_EQ(bounds.m_Center, (Vector3f{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(bounds.m_Extent, kZeroVector3f);
    RaycastHit hit;
    // A marker value: a ray that misses must leave the caller's hit as it was.
    hit.distance = 7.0f;
    EXPECT_FALSE(sphere.Raycast({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 10.0f, hit));
    EXPECT_EQ(hit.distance, 7.0f);
}

TEST_F(ColliderTest, SizesThatAreNotFiniteAreRefusedAndStoredOnesReplaced)
{
    GameObject& object = MakeObject("ball");
    SphereCollider& sphere = Add<SphereCollider>(object);
    LogCapture log;
    // A refused size leaves the old one in place, here the default of 0.5. A negative size is
    // finite and is kept without its sign.
    sphere.SetRadius(std::numeric_limits<float>::infinity());
    EXPECT_TRUE(log.Contains("A collider size must be finite."));
    EXPECT_EQ(sphere.GetRadius(), 0.5f);
    sphere.SetRadius(-2.0f);
    EXPECT_EQ(sphere.GetRadius(), 2.0f);

    // Stored values: the radius follows the one-byte trigger flag directly,
    // while a capsule aligns first.
    std::vector<uint8_t> bytes = WriteObject(sphere);
    // The radius and the centre are the last two fields, so the radius starts 16 bytes before the
    // end.
    const size_t radiusAt = bytes.size() - sizeof(Vector3f) - sizeof(float);
    EXPECT_EQ(radiusAt % 4, 1u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The radius does not lie on a multiple of 4, so it is copied as bytes and not written through
    // a float pointer.
    std::memcpy(bytes.data() + radiusAt, &nan, sizeof(float));
    ReadObject(sphere, bytes);
    // The stored value is put right in this step, which has to follow the read. The result is the
    // default of 0.5, not the radius of 2 held before.
    sphere.CheckConsistency();
    EXPECT_TRUE(log.Contains("The stored collider size is not finite; using 0.5."));
    EXPECT_EQ(sphere.GetRadius(), 0.5f);

    CapsuleCollider& capsule = Add<CapsuleCollider>(object);
    EXPECT_EQ(WriteObject(capsule).size() % 4, 0u);
}
} // namespace
