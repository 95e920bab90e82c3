/*
 * Runs mesh colliders against a physics SDK that records each call as text, so cooking can be
 * checked by what was created and released. The fixture installs the recorder, builds small meshes
 * and colliders, and destroys them before the physics world goes. Unscaled colliders of one mesh
 * use a common cooked mesh, while scaled ones cook their own. The tests then change scale,
 * convexity, mesh data or lifetime and compare the recorded calls and the number of live cooked
 * meshes with what the collider reports.
 */
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
class MeshColliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto recording = std::make_unique<RecordingPhysicsSDK>();
        // The plain pointer has to be taken before the move: afterwards the physics world owns the
        // recorder and `recording` is null.
        sdk = recording.get();
        InitializePhysicsWorld(std::move(recording));
    }

    void TearDown() override
    {
        // Tests destroy some of these objects themselves, so they are looked up again by ID; a
        // stored pointer could dangle here.
        for (InstanceID id : objects)
            DestroyObject(FindObjectByInstanceID(id));
        // The world goes last because the colliders destroyed above still have shapes to release
        // through its SDK.
        CleanupPhysicsWorld();
    }

    // A tetrahedron, or its first `triangles` faces.
    Mesh& MakeMesh(int triangles = 4)
    {
        Mesh* mesh = CreateObject<Mesh>();
        objects.push_back(mesh->GetInstanceID());
        const Vector3f points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
        const uint32_t faces[] = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
        mesh->SetVertices(points, 4);
        mesh->SetSubMeshCount(1);
        // Only the first triangles * 3 indices are handed over, so 1 gives the face (0, 1, 2) and
        // 0 an empty list, which must be accepted too. All four vertices are set in any case.
        EXPECT_TRUE(mesh->SetTriangles(faces, size_t(triangles) * 3));
        return *mesh;
    }

    // Scale and convexity are in place before the mesh is assigned, so the first cooking already
    // sees both. Assigning the mesh earlier could add cook calls and upset the tests that count
    // them.
    MeshCollider& MakeCollider(Mesh& mesh, const Vector3f& scale = {1, 1, 1}, bool convex = false)
    {
        GameObject* gameObject = MakeGameObjectWithTransform("Mesh");
        // Only the game object is listed for TearDown, since the collider is a component attached
        // to it.
        objects.push_back(gameObject->GetInstanceID());
        gameObject->GetComponent<Transform>()->SetLocalScale(scale);
        auto* collider = CreateObject<MeshCollider>();
        collider->ResetToDefaults();
        gameObject->AttachComponent(*collider);
        collider->SetConvex(convex);
        collider->SetSharedMesh(PPtr<Mesh>(&mesh));
        return *collider;
    }

    // Borrowed from the physics world, which owns the recorder from SetUp until TearDown.
    RecordingPhysicsSDK* sdk = nullptr;
    std::vector<InstanceID> objects;
};

TEST_F(MeshColliderTest, UnscaledCollidersShareOneCookedMeshAndScaledOnesCookTheirOwn)
{
    Mesh& mesh = MakeMesh();
    MeshCollider& first = MakeCollider(mesh);
    MeshCollider& second = MakeCollider(mesh);
    ASSERT_TRUE(first.GetShape().IsValid());
    EXPECT_TRUE(first.UsesSharedCookedMesh());
    EXPECT_EQ(first.GetCookedMesh(), second.GetCookedMesh());
    // Two colliders were made but one creation is recorded, so the second found the mesh already
    // cooked.
    EXPECT_EQ(sdk->CountCalls("CreateTriangleMesh 4 points 4 triangles flags 0"), 1);

    // One of the two sharers goes. The cooked mesh must stay, because the second collider's shape
    // still stands on it.
    DestroyObject(&first.GetGameObject());
    ASSERT_TRUE(second.GetShape().IsValid());
    EXPECT_EQ(sdk->CountCalls("ReleaseMesh"), 0);
    EXPECT_EQ(sdk->GetMeshCount(), 1u);

    MeshCollider& scaled = MakeCollider(mesh, {2, 2, 2});
    EXPECT_FALSE(scaled.UsesSharedCookedMesh());
    EXPECT_NE(scaled.GetCookedMesh(), second.GetCookedMesh());
    // The shared mesh and the scaled collider's own one make two.
    EXPECT_EQ(sdk->GetMeshCount(), 2u);

    // Back to unit scale: the shared mesh again, the own one released.
    const PhysicsMeshHandle own = scaled.GetCookedMesh();
    // The handle of the own mesh is kept before this call, because afterwards GetCookedMesh
    // answers with the shared one.
    scaled.GetGameObject().GetComponent<Transform>()->SetLocalScale({1, 1, 1});
    EXPECT_TRUE(scaled.UsesSharedCookedMesh());
    EXPECT_EQ(scaled.GetCookedMesh(), second.GetCookedMesh());
    // The ID in the text proves that the own mesh was released and not the shared one.
    EXPECT_EQ(sdk->CountCalls("ReleaseMesh mesh " + std::to_string(own.id)), 1);
    EXPECT_EQ(sdk->GetMeshCount(), 1u);

    // Scaled at run time: cooked again, released with the shape.
    scaled.GetGameObject().GetComponent<Transform>()->SetLocalScale({2, 2, 2});
    EXPECT_FALSE(scaled.UsesSharedCookedMesh());
    EXPECT_EQ(sdk->GetMeshCount(), 2u);
    // Releasing the shape takes only the own mesh along. The count falls from 2 to 1, and the one
    // left is the shared mesh that the second collider uses.
    scaled.ReleaseShape();
    EXPECT_EQ(sdk->GetMeshCount(), 1u);
}

TEST_F(MeshColliderTest, CookingFlagsAndTriangleCounts)
{
    // Expected texts for one collider: `cooked` is the creation call that must occur once, and
    // `shape` is wording that must turn up somewhere in the recorded calls.
    struct Case
    {
        const char* what;
        int triangles;
        Vector3f scale;
        bool convex;
        const char* cooked;
        const char* shape;
    };
    // Convex cooking gives flags 4 and a scale with one negative axis adds 1, so the mirrored
    // convex case expects 5. The single triangle uses vertices 0, 1 and 2, so 3 points are cooked
    // although the mesh has 4, and its one face counts as 2.
    const Case cases[] = {
        {"triangles", 4, {1, 1, 1}, false, "CreateTriangleMesh 4 points 4 triangles flags 0", "triangle mesh"},
        {"one triangle goes in twice",
         1,
         {1, 1, 1},
         false,
         "CreateTriangleMesh 3 points 2 triangles flags 0",
         "triangle mesh"},
        {"convex", 4, {1, 1, 1}, true, "CreateConvexMesh 4 points 4 triangles flags 4", "convex mesh"},
        {"mirrored triangles",
         4,
         {-2, 2, 2},
         false,
         "CreateTriangleMesh 4 points 4 triangles flags 1",
         "triangle mesh"},
        {"mirrored convex", 4, {2, -1, 1}, true, "CreateConvexMesh 4 points 4 triangles flags 5", "convex mesh"},
    };
    for (const Case& c : cases)
    {
        // Without this, the shape wording of an earlier case could satisfy the search below.
        // Earlier colliders stay alive, but every case has a new mesh, so none can lend its cooked
        // mesh.
        sdk->ClearCalls();
        MeshCollider& collider = MakeCollider(MakeMesh(c.triangles), c.scale, c.convex);
        EXPECT_TRUE(collider.GetShape().IsValid()) << c.what;
        EXPECT_EQ(sdk->CountCalls(c.cooked), 1) << c.what << "\n" << sdk->GetCallText();
        EXPECT_NE(sdk->GetCallText().find(c.shape), std::string::npos) << c.what;
    }
}

TEST_F(MeshColliderTest, MeshesWithoutAWholeTriangleGiveNoShape)
{
    Mesh& empty = MakeMesh(0);
    MeshCollider& collider = MakeCollider(empty);
    EXPECT_FALSE(collider.GetShape().IsValid());
    // Neither count can be negative, so a sum of 0 means that nothing was cooked and no actor was
    // made.
    EXPECT_EQ(sdk->CountCalls("CreateTriangleMesh") + sdk->CountCalls("CreateActor"), 0);

    // A mesh that does not exist any more either.
    collider.SetSharedMesh(PPtr<Mesh>(InstanceID(123456)));
    EXPECT_FALSE(collider.GetShape().IsValid());
}

TEST_F(MeshColliderTest, DestroyingTheMeshDropsTheShapeAndANewMeshBringsItBack)
{
    Mesh& mesh = MakeMesh();
    MeshCollider& collider = MakeCollider(mesh);
    ASSERT_TRUE(collider.GetShape().IsValid());
    // The ID is read while the mesh still exists; after DestroyObject the reference `mesh` must
    // not be used.
    const InstanceID meshID = mesh.GetInstanceID();
    DestroyObject(&mesh);
    EXPECT_FALSE(collider.GetShape().IsValid());
    // The collider loses its shape but goes on naming the destroyed mesh by ID.
    EXPECT_EQ(collider.GetSharedMesh().GetInstanceID(), meshID);
    // The shape stood alone on its static actor.
    EXPECT_EQ(sdk->CountCalls("ReleaseActor"), 1);
    EXPECT_EQ(sdk->GetMeshCount(), 0u);

    collider.SetSharedMesh(PPtr<Mesh>(&MakeMesh()));
    EXPECT_TRUE(collider.GetShape().IsValid());
}

// A script that changes a mesh and hands it to its collider again gets the
// changed surface: the shared cooked mesh is cooked again, while another
// collider keeps the shape it had until it is made again. A change that
// leaves the positions and triangles alone cooks nothing.
TEST_F(MeshColliderTest, AChangedMeshIsCookedAgainWhenItIsAssigned)
{
    // One way to change a mesh, and whether assigning it again must cook.
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> change;
        bool cooksAgain;
    };
    // The tetrahedron moved up by one: each y is one more than in MakeMesh.
    const Vector3f raised[] = {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {0, 2, 0}};
    const uint32_t twoFaces[] = {0, 1, 2, 0, 3, 1};
    const Vector2f uv[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const Case cases[] = {
        {"positions set", [&](Mesh& mesh) { mesh.SetVertices(raised, 4); }, true},
        {"positions written in place",
         [](Mesh& mesh)
         {
             // Writing through the vertex array bypasses SetVertices, so the mesh has to be told
             // by hand that its data changed.
             mesh.GetVertices()[3].y = 5;
             mesh.SetChannelsDirty(true, false);
         },
         true},
        {"triangles set", [&](Mesh& mesh) { mesh.SetTriangles(twoFaces, 6); }, true},
        {"texture coordinates set", [&](Mesh& mesh) { mesh.SetUV(uv, 4); }, false},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh();
        MeshCollider& reassigned = MakeCollider(mesh);
        MeshCollider& other = MakeCollider(mesh);
        // Both colliders share this mesh, so the one handle serves to show that the reassigned
        // collider moved on and the other did not.
        const PhysicsMeshHandle before = other.GetCookedMesh();
        // Drops the calls of the first cooking, so the counts below start with the change.
        sdk->ClearCalls();
        c.change(mesh);
        // The same mesh is assigned again, so the collider can't decide by comparing the reference
        // alone.
        reassigned.SetSharedMesh(PPtr<Mesh>(&mesh));
        ASSERT_TRUE(reassigned.GetShape().IsValid()) << c.name;
        EXPECT_EQ(sdk->CountCalls("CreateTriangleMesh"), c.cooksAgain ? 1 : 0) << c.name;
        EXPECT_EQ(reassigned.GetCookedMesh() != before, c.cooksAgain) << c.name;
        EXPECT_EQ(other.GetCookedMesh(), before) << c.name;
        EXPECT_TRUE(other.GetShape().IsValid()) << c.name;
        // The old cooked mesh lives on in the other shape only.
        EXPECT_EQ(sdk->CountCalls("ReleaseMesh"), c.cooksAgain ? 1 : 0) << c.name;
        // The colliders go before their mesh. Their IDs stay in the fixture's list, which TearDown
        // resolves anew.
        DestroyObject(&reassigned.GetGameObject());
        DestroyObject(&other.GetGameObject());
        DestroyObject(&mesh);
    }
}

TEST_F(MeshColliderTest, ConvexChangesRemakeOnlyALiveShape)
{
    Mesh& mesh = MakeMesh();
    MeshCollider& collider = MakeCollider(mesh);
    sdk->ClearCalls();
    // The collider was made with convex off, so this sets the value it already has and must not
    // reach the SDK.
    collider.SetConvex(false);
    EXPECT_TRUE(sdk->GetCalls().empty());
    // A real change on a live shape cooks the convex mesh at once, without the mesh being assigned
    // again.
    collider.SetConvex(true);
    EXPECT_EQ(sdk->CountCalls("CreateConvexMesh"), 1);

    collider.ReleaseShape();
    sdk->ClearCalls();
    // With no shape to remake, the new value is only stored: the getter reports it and the SDK
    // hears nothing.
    collider.SetConvex(false);
    EXPECT_FALSE(collider.GetConvex());
    EXPECT_TRUE(sdk->GetCalls().empty());
}
} // namespace
