// The Mesh's physics forms: its collision triangles cooked for the physics
// layer, shared when unscaled.

#include "Runtime/Filters/Mesh/Mesh.h"

#include "Backends/Physics/CookingMemoryStream.h"
#include "Backends/Physics/PhysicsCooking.h"
#include "Runtime/Dynamics/PhysicsWorld.h"

namespace
{
// Bits tested against m_MeshUsageFlags in PostLoad. Each one asks for the shared cooked mesh of
// one form as soon as the mesh is loaded.
enum MeshUsageFlags : int
{
    kMeshUsagePrecookConvex = 2,
    kMeshUsagePrecookTriangles = 4,
};
} // namespace

// Cooks the collision triangles into the stream. Returns false before cooking anything when there
// is no whole triangle, no collision vertex, or a collision vertex count above the vertices
// present, as the cooker would then read past the array.
bool Mesh::CookToStream(bool convex, const Matrix4x4f& scale, int scaleFlags, CookingMemoryStream& stream) const
{
    const std::vector<uint32_t>& indices = m_CollisionTriangles;
    const int vertexCount = m_CollisionVertexCount;
    if (indices.size() < 3 || vertexCount <= 0 || size_t(vertexCount) > m_Vertices.size())
        return false;

    std::vector<Vector3f> scaled;
    const Vector3f* points = m_Vertices.data();
    // Without a scale flag the mesh's own vertices are handed over directly, so the unscaled case
    // makes no copy. `scaled` lives outside this block because desc.points refers to it until
    // cooking is done.
    if ((scaleFlags & (kUniformScaleMatrix | kNonUniformScaleMatrix)) != 0)
    {
        scaled.resize(size_t(vertexCount));
        for (size_t i = 0; i < scaled.size(); ++i)
            scaled[i] = scale.TransformDirection(m_Vertices[i]);
        points = scaled.data();
    }

    PhysicsMeshCookingDesc desc;
    desc.points = points;
    desc.pointCount = uint32_t(vertexCount);
    desc.triangles = indices.data();
    desc.triangleCount = uint32_t(indices.size() / 3);
    // One triangle is cooked twice, so every cooked tree has a node above
    // its leaves.
    uint32_t twice[6];
    if (desc.triangleCount == 1)
    {
        for (int i = 0; i < 6; ++i)
            twice[i] = indices[size_t(i % 3)];
        desc.triangles = twice;
        desc.triangleCount = 2;
    }
    // A mirroring scale turns the triangles' winding round, so the cooker is asked to flip the
    // normals back outwards.
    const uint32_t flip = (scaleFlags & kNegativeScaleMatrix) != 0 ? kPhysicsMeshFlipNormals : 0u;
    if (convex)
    {
        desc.flags = kPhysicsMeshComputeConvex | flip;
        return CookConvexMesh(desc, stream);
    }
    desc.flags = flip;
    return CookTriangleMesh(desc, stream);
}

PhysicsMeshHandle Mesh::CreatePhysicsMesh(bool convex, const Matrix4x4f& scale, int scaleFlags) const
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    CookingMemoryStream stream;
    if (sdk == nullptr || !CookToStream(convex, scale, scaleFlags, stream))
        return {};
    return convex ? sdk->CreateConvexMesh(stream) : sdk->CreateTriangleMesh(stream);
}

// Cooks each form on first use and returns the kept handle afterwards. A failed cook leaves the
// handle invalid, so the next call tries again.
PhysicsMeshHandle Mesh::GetSharedPhysicsMesh(bool convex)
{
    if (m_SharedPhysicsMeshes.stale)
        ReleaseSharedPhysicsMeshes();
    SharedPhysicsMeshes& shared = m_SharedPhysicsMeshes;
    // Handles of an earlier physics world generation are forgotten without a release, since they
    // mean nothing to the current one.
    if (shared.generation != GetPhysicsWorldGeneration())
        shared = {{}, {}, GetPhysicsWorldGeneration(), false};
    PhysicsMeshHandle& handle = convex ? shared.convex : shared.triangles;
    if (!handle.IsValid())
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        handle = CreatePhysicsMesh(convex, identity, 0);
    }
    return handle;
}

void Mesh::ReleaseSharedPhysicsMeshes()
{
    // The handles are cleared before the early return, so none stays behind whether or not it can
    // still be released.
    SharedPhysicsMeshes shared = m_SharedPhysicsMeshes;
    m_SharedPhysicsMeshes = {};
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr || shared.generation != GetPhysicsWorldGeneration())
        return;
    if (shared.triangles.IsValid())
        sdk->ReleaseMesh(shared.triangles);
    if (shared.convex.IsValid())
        sdk->ReleaseMesh(shared.convex);
}

void Mesh::PostLoad()
{
    Super::PostLoad();
    if ((m_MeshUsageFlags & kMeshUsagePrecookTriangles) != 0)
        GetSharedPhysicsMesh(false);
    if ((m_MeshUsageFlags & kMeshUsagePrecookConvex) != 0)
        GetSharedPhysicsMesh(true);
}
