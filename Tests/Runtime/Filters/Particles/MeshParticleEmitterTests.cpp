// The mesh emitter: systematic, random-vertex and triangle emission, the
// normal velocity and the scale, and meshes it cannot emit from.
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GameCode/ObjectMemoryCopy.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <vector>

namespace
{
// A mesh emitter following the mesh of a filter on the same game object: a
// quad of four vertices in z = 0 whose normals point along +z.
class MeshEmitterTest : public ParticleSystemTest
{
protected:
    MeshEmitterTest()
    {
        emitter = Add<MeshParticleEmitter>();
        emitter->SetEmit(false);
        // Registered, so that the emitter's reference finds it.
        m_Mesh = CreateObject<Mesh>();
        const Vector3f vertices[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const uint32_t triangles[6] = {0, 1, 2, 2, 1, 3};
        EXPECT_TRUE(m_Mesh->SetVertices(vertices, 4));
        EXPECT_TRUE(m_Mesh->SetNormals(normals, 4));
        EXPECT_TRUE(m_Mesh->SetTriangles(triangles, 6));
        Add<MeshFilter>()->SetSharedMesh(m_Mesh->GetInstanceID());
    }
    ~MeshEmitterTest() override { DestroyObject(m_Mesh); }

    Mesh& GetMesh() { return *m_Mesh; }

    MeshParticleEmitter* emitter = nullptr;

private:
    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshEmitterTest, SystematicEmissionWalksTheVerticesAcrossFrames)
{
    ASSERT_EQ(emitter->GetMesh(), GetMesh().GetInstanceID());
    emitter->systematic = true;
    emitter->Emit(6);
    std::vector<Vector3f> expected;
    for (const int vertex : {0, 1, 2, 3, 0, 1})
        expected.push_back(GetMesh().GetVertices()[static_cast<size_t>(vertex)]);
    EXPECT_EQ(emitter->GetPositions(), expected);
    emitter->Emit(1);
    EXPECT_EQ(emitter->GetPositions().back(), GetMesh().GetVertices()[2]);
}

TEST_F(MeshEmitterTest, ParticlesLeaveAlongTheScaledSurfaceNormal)
{
    emitter->minNormalVelocity = emitter->maxNormalVelocity = 1.0f;
    transform->SetLocalScale({2, 1, 1});
    for (const bool triangles : {false, true})
    {
        SCOPED_TRACE(triangles);
        emitter->ClearParticles();
        emitter->interpolateTriangles = triangles;
        emitter->Emit(20);
        ASSERT_EQ(emitter->GetParticleCount(), 20);
        for (size_t i = 0; i < 20; ++i)
        {
            EXPECT_TRUE(ApproximatelyEqual(emitter->GetRecords()[i].velocity, {0, 0, 1}, 1e-6f));
            // The quad spans 0 .. 1 in x and y; the scale doubles x.
            const Vector3f& position = emitter->GetPositions()[i];
            EXPECT_GE(position.x, 0.0f);
            EXPECT_LE(position.x, 2.0f);
            EXPECT_LE(position.y, 1.0f);
            EXPECT_EQ(position.z, 0.0f);
        }
    }
    // The vertex positions themselves come out scaled.
    emitter->ClearParticles();
    emitter->interpolateTriangles = false;
    emitter->systematic = true;
    emitter->Emit(4);
    EXPECT_EQ(emitter->GetPositions()[1].x, GetMesh().GetVertices()[1].x * 2);
}

TEST_F(MeshEmitterTest, AMeshItCannotEmitFromLeavesNoParticleBehind)
{
    struct Case
    {
        const char* what;
        std::vector<uint16_t> strip;
        bool emits;
    };
    // Only degenerate strip triangles, or too few indices, give no point.
    const Case cases[] = {{"degenerate strip", {0, 0, 1, 1, 2, 2}, false},
                          {"two indices", {0, 1}, false},
                          {"one real triangle late in the strip", {0, 0, 0, 0, 1, 2}, true}};
    emitter->interpolateTriangles = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        emitter->ClearParticles();
        ASSERT_TRUE(GetMesh().SetTrianglesShort(c.strip.data(), c.strip.size(), 0, true));
        emitter->Emit(8);
        EXPECT_EQ(emitter->GetParticleCount(), c.emits ? 8 : 0);
    }
    // Without a mesh nothing is born.
    emitter->SetMesh(0);
    emitter->Emit(8);
    EXPECT_EQ(emitter->GetParticleCount(), 8);
    emitter->ClearParticles();
    emitter->Emit(8);
    EXPECT_EQ(emitter->GetParticleCount(), 0);
}

TEST_F(MeshEmitterTest, AMeshOf32BitIndicesIsRefusedWithItsMessage)
{
    MeshPtr stored = MakeMeshWith32BitIndices();
    Mesh* mesh = CreateObject<Mesh>();
    CopyObjectBySerialization(*stored, *mesh);
    const Vector3f vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(vertices, 3));
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, 0));
    ASSERT_FALSE(mesh->Uses16BitIndices());
    emitter->SetMesh(mesh->GetInstanceID());
    LogCapture log;
    emitter->Emit(4);
    EXPECT_TRUE(log.Contains("Mesh particle emitter requires 16 bit index buffers."));
    EXPECT_EQ(emitter->GetParticleCount(), 0);
    emitter->SetMesh(0);
    DestroyObject(mesh);
}
} // namespace
