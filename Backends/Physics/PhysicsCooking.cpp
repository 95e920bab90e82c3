/*
 * Turns point and triangle arrays into a tagged block of bytes and back. Both directions share one
 * geometry check: cooking runs it before the first byte is stored, reading runs it on the arrays
 * it has just filled. The reader takes fields in exactly the order the writer stores them, so a
 * change to one needs the same change in the other.
 */
#include "Backends/Physics/PhysicsCooking.h"

#include "Backends/Physics/CookingMemoryStream.h"
#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
constexpr uint32_t kTriangleMeshTag = 0x4D54434B; // "KCTM"
constexpr uint32_t kConvexMeshTag = 0x5843434B;   // "KCCX"
constexpr uint32_t kCookedVersion = 1;
// The five values Cook stores ahead of the points, 20 bytes.
constexpr size_t kHeaderSize = 5 * sizeof(uint32_t);

bool IsCookable(const PhysicsMeshCookingDesc& desc)
{
    if (desc.points == nullptr || desc.pointCount == 0 || desc.triangles == nullptr || desc.triangleCount == 0)
        return false;
    // Widened before multiplying, since three times a large 32-bit count could wrap.
    const uint32_t* end = desc.triangles + size_t(desc.triangleCount) * 3;
    return std::all_of(desc.points, desc.points + desc.pointCount,
                       [](const Vector3f& p) { return IsFiniteValue(p); }) &&
           std::all_of(desc.triangles, end, [&](uint32_t index) { return index < desc.pointCount; });
}

// One triangle over three points takes 20 + 36 + 12 = 68 bytes.
bool Cook(uint32_t tag, const PhysicsMeshCookingDesc& desc, CookingMemoryStream& stream)
{
    if (!IsCookable(desc))
        return false;
    stream.StoreDword(tag);
    stream.StoreDword(kCookedVersion);
    stream.StoreDword(desc.flags);
    stream.StoreDword(desc.pointCount);
    stream.StoreDword(desc.triangleCount);
    stream.StoreBuffer(desc.points, size_t(desc.pointCount) * sizeof(Vector3f));
    stream.StoreBuffer(desc.triangles, size_t(desc.triangleCount) * 3 * sizeof(uint32_t));
    return true;
}

bool Refuse(const char* reason)
{
    ErrorString(FormatString("Cooked physics mesh refused: %s", reason));
    return false;
}
} // namespace

bool CookTriangleMesh(const PhysicsMeshCookingDesc& desc, CookingMemoryStream& stream)
{
    return Cook(kTriangleMeshTag, desc, stream);
}

bool CookConvexMesh(const PhysicsMeshCookingDesc& desc, CookingMemoryStream& stream)
{
    return Cook(kConvexMeshTag, desc, stream);
}

bool ReadCookedPhysicsMesh(CookingMemoryStream& stream, CookedPhysicsMesh& outMesh)
{
    const size_t available = stream.GetWritePosition() - stream.GetReadPosition();
    // Tested before the typed reads, which would answer 0 past the end and hide a short stream.
    if (available < kHeaderSize)
        return Refuse("it is shorter than its header");
    const uint32_t tag = stream.ReadDword();
    const uint32_t version = stream.ReadDword();
    const uint32_t flags = stream.ReadDword();
    const uint32_t pointCount = stream.ReadDword();
    const uint32_t triangleCount = stream.ReadDword();
    if (tag != kTriangleMeshTag && tag != kConvexMeshTag)
        return Refuse("it does not start with a cooked mesh's tag");
    if (version != kCookedVersion)
        return Refuse("it has a version this player does not read");
    // In 64 bits even the largest counts cannot wrap to a small sum that passes the next test.
    const uint64_t bytes = uint64_t(pointCount) * sizeof(Vector3f) + uint64_t(triangleCount) * 3 * sizeof(uint32_t);
    // Runs before the vectors are sized, so false counts cannot cause a huge allocation. Bytes
    // left over are accepted, so another mesh may follow.
    if (pointCount == 0 || triangleCount == 0 || bytes > available - kHeaderSize)
        return Refuse("its counts do not fit its bytes");
    CookedPhysicsMesh mesh;
    mesh.convex = tag == kConvexMeshTag;
    mesh.flags = flags;
    mesh.points.resize(pointCount);
    mesh.triangles.resize(size_t(triangleCount) * 3);
    stream.ReadBuffer(mesh.points.data(), mesh.points.size() * sizeof(Vector3f));
    stream.ReadBuffer(mesh.triangles.data(), mesh.triangles.size() * sizeof(uint32_t));
    // The bytes may not have come from Cook, so indices and points are checked again.
    const PhysicsMeshCookingDesc check{mesh.points.data(), pointCount, mesh.triangles.data(), triangleCount, flags};
    if (!IsCookable(check))
        return Refuse("a point is not finite or an index is past the points");
    // Filled only after every check, so a refusal leaves outMesh as it was, though the stream's
    // read position may have moved on.
    outMesh = std::move(mesh);
    return true;
}
