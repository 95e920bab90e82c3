#pragma once

#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

class CookingMemoryStream;

// Mesh cooking: geometry checked once and written into a stream in the
// layer's own cooked form, from which the layer makes its meshes
// (PhysicsSDK::CreateTriangleMesh, CreateConvexMesh). The cooked form is a
// tag ("KCTM" triangles, "KCCX" convex), a version, the flags, the point and
// triangle counts, then the points (three floats each) and the triangles
// (three 32-bit indices each), all in native byte order.

enum PhysicsMeshFlags : uint32_t
{
    // The triangles wind the other way (a mirrored scale turned them).
    kPhysicsMeshFlipNormals = 1,
    // Hull flags of convex cooking: the hull is computed from the points.
    kPhysicsMeshComputeConvex = 4,
};

struct PhysicsMeshCookingDesc
{
    const Vector3f* points = nullptr;
    uint32_t pointCount = 0;
    // Three indices per triangle.
    const uint32_t* triangles = nullptr;
    uint32_t triangleCount = 0;
    uint32_t flags = 0;
};

// What a cooked stream holds, checked.
struct CookedPhysicsMesh
{
    bool convex = false;
    uint32_t flags = 0;
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
};

// Appends the cooked mesh. False, writing nothing, without points or
// triangles, with a point that is not finite or with an index not below the
// point count.
bool CookTriangleMesh(const PhysicsMeshCookingDesc& desc, CookingMemoryStream& stream);
bool CookConvexMesh(const PhysicsMeshCookingDesc& desc, CookingMemoryStream& stream);

// Reads one cooked mesh from the stream's read position; false, with the
// reason logged, for bytes that are not one whole and sound cooked mesh.
bool ReadCookedPhysicsMesh(CookingMemoryStream& stream, CookedPhysicsMesh& outMesh);
