/*
 * Checks the path a collision mesh takes from raw points and indices to a body in a Bullet scene.
 * A cooking function checks the description and writes bytes to a CookingMemoryStream;
 * ReadCookedPhysicsMesh turns them back into arrays, or the SDK makes a mesh handle from them for
 * shapes to refer to. The stream's growth and reading are tested first, then cooking and damaged
 * input, then meshes in a scene. Refusals show as a false result or an invalid handle, often along
 * with text caught by a LogCapture set up before the call.
 */
#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Backends/Physics/CookingMemoryStream.h"
#include "Backends/Physics/PhysicsCooking.h"
#include "Tests/Backends/Physics/PhysicsSceneFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr float kLargestFloat = std::numeric_limits<float>::max();
constexpr uint32_t kAllGroups = 0xffffffffu;

// The expected sizes fit one rule: when the position plus the write reaches the capacity, the
// stream grows by 4096 bytes, or by twice the write if that is larger than a page. So 4000 + 95 =
// 4095 stays in the first page, while 4000 + 96 = 4096 adds a second one although the bytes would
// just have fitted.
TEST(CookingMemoryStream, GrowsByAPageOrTwiceTheWriteWhenAWriteReachesTheCapacity)
{
    struct Case
    {
        const char* what;
        std::vector<size_t> writes;
        size_t capacity;
    };
    const Case cases[] = {
        {"one small write", {10}, 4096},
        {"one write of 10000 bytes", {10000}, 20000},
        {"a write of exactly a page", {4096}, 4096},
        {"writes that fill the first page", {4000, 95}, 4096},
        {"the write that reaches its end", {4000, 96}, 8192},
        {"a large write after a small one", {10, 5000}, 4096 + 10000},
    };
    for (const Case& c : cases)
    {
        CookingMemoryStream stream;
        size_t written = 0;
        for (size_t n : c.writes)
        {
            std::vector<uint8_t> bytes(n, uint8_t(n));
            stream.StoreBuffer(bytes.data(), n);
            written += n;
        }
        EXPECT_EQ(stream.GetCapacity(), c.capacity) << c.what;
        EXPECT_EQ(stream.GetWritePosition(), written) << c.what;
    }
}

TEST(CookingMemoryStream, ReadsBackWhatWasWrittenAndNothingBeyondIt)
{
    CookingMemoryStream stream;
    stream.StoreByte(7);
    stream.StoreWord(0x1234);
    stream.StoreDword(0xdeadbeef);
    stream.StoreFloat(1.5f);
    stream.StoreDouble(-2.25);
    // Reading starts at the first byte without a rewind, so the read position is separate from the
    // write position. Values have to be read in the order and widths they were stored: 1 + 2 + 4 +
    // 4 + 8 = 19 bytes.
    EXPECT_EQ(stream.ReadByte(), 7);
    EXPECT_EQ(stream.ReadWord(), 0x1234);
    EXPECT_EQ(stream.ReadDword(), 0xdeadbeefu);
    EXPECT_EQ(stream.ReadFloat(), 1.5f);
    EXPECT_EQ(stream.ReadDouble(), -2.25);
    // The capacity holds 4 000 more bytes nobody wrote: they are not handed
    // out, and a typed read past the end answers 0.
    uint8_t sink[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(stream.ReadBuffer(sink, 1));
    EXPECT_EQ(sink[0], 1);
    EXPECT_EQ(stream.ReadDword(), 0u);

    stream.Rewind();
    EXPECT_EQ(stream.ReadByte(), 7);
}

TEST(CookingMemoryStream, ReadsABorrowedBufferAndRefusesToWriteIntoIt)
{
    const uint8_t bytes[4] = {1, 0, 0, 0};
    CookingMemoryStream stream(bytes, sizeof(bytes));
    LogCapture log;
    stream.StoreByte(9);
    EXPECT_TRUE(log.Contains("only read"));
    // The refused 9 left the buffer alone: 1, 0, 0, 0 reads as 1 with the low byte first. That
    // uses up all four bytes, so the next read is past the end and gives 0.
    EXPECT_EQ(stream.ReadDword(), 1u);
    EXPECT_EQ(stream.ReadByte(), 0);
}

const std::vector<Vector3f> kSquare = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {4, 0, 4}};
// Both triangles are wound to face +y and share the diagonal from point 1 to point 2. Triangle 0
// covers the side where x + z is below 4, triangle 1 the other; the face index in the raycast test
// depends on this order.
const std::vector<uint32_t> kSquareTriangles = {0, 2, 1, 3, 1, 2};

PhysicsMeshCookingDesc SquareDesc()
{
    // The description holds bare pointers, so the arrays must outlive it. The 2 counts triangles,
    // not indices.
    return {kSquare.data(), uint32_t(kSquare.size()), kSquareTriangles.data(), 2, 0};
}

TEST(PhysicsCooking, RefusesMeshesWithoutTrianglesOrWithIndicesPastThePoints)
{
    const std::vector<uint32_t> pastTheEnd = {0, 1, 4};
    const Vector3f notFinite[3] = {{0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, {0, 0, 1}};
    struct Case
    {
        const char* what;
        PhysicsMeshCookingDesc desc;
    };
    const Case cases[] = {
        {"an index past the points", {kSquare.data(), 4, pastTheEnd.data(), 1, 0}},
        {"no triangle", {kSquare.data(), 4, kSquareTriangles.data(), 0, 0}},
        {"no point", {kSquare.data(), 0, kSquareTriangles.data(), 2, 0}},
        {"a point that is not finite", {notFinite, 3, kSquareTriangles.data(), 1, 0}},
    };
    for (const Case& c : cases)
    {
        CookingMemoryStream stream;
        EXPECT_FALSE(CookTriangleMesh(c.desc, stream)) << c.what;
        EXPECT_FALSE(CookConvexMesh(c.desc, stream)) << c.what;
        // Both cooks wrote to the same stream, so a position of 0 shows that neither left part of
        // a mesh behind before refusing.
        EXPECT_EQ(stream.GetWritePosition(), 0u) << c.what;
    }
}

TEST(PhysicsCooking, ReadsItsOwnFormAndRefusesDamagedBytes)
{
    CookingMemoryStream cooked;
    ASSERT_TRUE(CookTriangleMesh(SquareDesc(), cooked));
    // Ends at the write position, not the capacity, which would take in bytes nobody wrote.
    std::vector<uint8_t> bytes(cooked.GetData(), cooked.GetData() + cooked.GetWritePosition());

    CookedPhysicsMesh mesh;
    ASSERT_TRUE(ReadCookedPhysicsMesh(cooked, mesh));
    EXPECT_FALSE(mesh.convex);
    EXPECT_EQ(mesh.points.size(), 4u);
    EXPECT_EQ(mesh.triangles, kSquareTriangles);

    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
        size_t length;
    };
    // The indices end the cooked form, so its final four bytes are the last index. With four
    // points the highest valid index is 3.
    const size_t lastIndex = bytes.size() - 4;
    // At 12 bytes a point, 0x40000000 points need 3 * 2^32 bytes, which wraps to 0 in 32 bits: a
    // size check done in that width would let the count through.
    const Case cases[] = {
        {"a wrong tag", 0, 0x41414141, bytes.size()},
        {"another version", 4, 2, bytes.size()},
        {"more points than bytes", 12, 0x40000000, bytes.size()},
        {"more triangles than bytes", 16, 0xffffffff, bytes.size()},
        {"an index past the points", lastIndex, 4, bytes.size()},
        {"cut short", 0, 0x4D54434B, bytes.size() - 1},
        {"only part of a header", 0, 0x4D54434B, 6},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(&damaged[c.offset], &c.value, 4);
        // Only the length given to the stream is shortened. The copy keeps its full size, so the
        // four-byte patch fits even in the case of 6 bytes.
        CookingMemoryStream stream(damaged.data(), c.length);
        LogCapture log;
        CookedPhysicsMesh read;
        EXPECT_FALSE(ReadCookedPhysicsMesh(stream, read)) << c.what;
        EXPECT_TRUE(log.Contains("Cooked physics mesh refused")) << c.what;
        EXPECT_TRUE(read.points.empty()) << c.what;
    }
}

class BulletMeshes : public ::testing::Test, protected PhysicsSceneFixture
{
protected:
    void SetUp() override
    {
        scene = sdk.CreateScene();
        SetUpMainScene(sdk, scene);
    }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void; after a failed
    // cook the stream is still handed to the SDK.
    PhysicsMeshHandle Cook(bool convex, const PhysicsMeshCookingDesc& desc)
    {
        CookingMemoryStream stream;
        EXPECT_TRUE(convex ? CookConvexMesh(desc, stream) : CookTriangleMesh(desc, stream));
        return convex ? sdk.CreateConvexMesh(stream) : sdk.CreateTriangleMesh(stream);
    }

    static PhysicsShapeDesc MeshShape(PhysicsShapeKind kind, PhysicsMeshHandle mesh)
    {
        PhysicsShapeDesc shape;
        shape.kind = kind;
        shape.mesh = mesh;
        return shape;
    }

    BulletPhysicsSDK sdk;
    PhysicsSceneHandle scene;
};

TEST_F(BulletMeshes, ShapesShareACookedMeshThatOutlivesItsHandle)
{
    const PhysicsMeshHandle floor = Cook(false, SquareDesc());
    ASSERT_TRUE(floor.IsValid());
    sdk.CreateActor(scene, Static({0, 0, 0}, MeshShape(PhysicsShapeKind::TriangleMesh, floor)));
    sdk.CreateActor(scene, Static({10, 0, 0}, MeshShape(PhysicsShapeKind::TriangleMesh, floor)));
    // Releasing the handle takes the mesh off the SDK's count at once, but the two shapes must
    // keep its data alive for the raycast below.
    sdk.ReleaseMesh(floor);
    EXPECT_EQ(sdk.GetMeshCount(), 0u);

    PhysicsRaycastHit hit;
    // The ray meets the second floor at (3, 0, 3) in that floor's own space. There x + z = 6 is
    // past the diagonal at 4, so it hits triangle 1, 5 m below the start.
    ASSERT_TRUE(sdk.RaycastClosest(scene, {{13, 5, 3}, {0, -1, 0}}, kLargestFloat, kAllGroups, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_EQ(hit.faceIndex, 1u);

    LogCapture log;
    EXPECT_FALSE(sdk.CreateActor(scene, Static({0, 0, 0}, MeshShape(PhysicsShapeKind::TriangleMesh, floor))).IsValid());
    EXPECT_TRUE(log.Contains("does not exist or is of another kind"));
}

TEST_F(BulletMeshes, TriangleAndConvexMeshesAreNotMixed)
{
    const PhysicsMeshHandle mesh = Cook(false, SquareDesc());
    LogCapture log;
    EXPECT_FALSE(sdk.CreateActor(scene, Static({0, 0, 0}, MeshShape(PhysicsShapeKind::Convex, mesh))).IsValid());
    CookingMemoryStream convexStream;
    CookConvexMesh(SquareDesc(), convexStream);
    EXPECT_FALSE(sdk.CreateTriangleMesh(convexStream).IsValid());
    EXPECT_TRUE(log.Contains("of the other kind"));
}

TEST_F(BulletMeshes, AMeshBodyFallsOntoAMeshFloorAndAHullRestsBesideIt)
{
    const std::vector<Vector3f> floorPoints = {{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}, {10, 0, 10}};
    const std::vector<uint32_t> floorTriangles = {0, 2, 1, 3, 1, 2};
    const PhysicsMeshHandle floor = Cook(false, {floorPoints.data(), 4, floorTriangles.data(), 2, 0});
    sdk.CreateActor(scene, Static({0, 0, 0}, MeshShape(PhysicsShapeKind::TriangleMesh, floor)));

    // A tetrahedron, as a moving triangle mesh and as a hull.
    const std::vector<Vector3f> tetra = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0, 0, 0.5f}, {0, 0.8f, 0}};
    // Each face is wound to point outwards, as the floor's triangles point up.
    const std::vector<uint32_t> faces = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
    const PhysicsMeshCookingDesc desc{tetra.data(), 4, faces.data(), 4, 0};
    const PhysicsActorHandle moving =
        sdk.CreateActor(scene, Dynamic({0, 2, 0}, {MeshShape(PhysicsShapeKind::TriangleMesh, Cook(false, desc))}));
    const PhysicsActorHandle hull =
        sdk.CreateActor(scene, Dynamic({3, 2, 0}, {MeshShape(PhysicsShapeKind::Convex, Cook(true, desc))}));
    ASSERT_TRUE(moving.IsValid());
    ASSERT_TRUE(hull.IsValid());
    for (int i = 0; i < 150; ++i)
        sdk.Simulate(scene, 0.02f);
    for (PhysicsActorHandle actor : {moving, hull})
    {
        // The tetrahedron's base lies at y = 0 in its own space, so a body resting on its base has
        // a height near 0. The 3 s simulated are ample for the 2 m drop, and a body that slipped
        // through the floor would be far below -0.1.
        const float y = sdk.GetGlobalPose(actor).position.y;
        EXPECT_GT(y, -0.1f);
        EXPECT_LT(y, 0.3f);
    }
}
} // namespace
