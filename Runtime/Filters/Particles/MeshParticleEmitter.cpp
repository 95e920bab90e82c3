/*
 * Fills the slots that a burst has just opened in the particle arrays with points taken from a
 * mesh. The base class grows m_Positions and m_Records, then calls SetupParticles with the first
 * new index; a false return makes it shrink them again. SetupParticles gathers mesh data and
 * matrices once, settles one mode for the whole batch, then runs a single loop that picks a point,
 * moves it into simulation space and writes position and record. The draws come from one generator
 * in a fixed order, so a draw added or dropped changes the results that follow.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

KORVA_IMPLEMENT_CLASS(MeshParticleEmitter);

namespace
{
constexpr int kStripSearchDraws = 64;

// What one emission step reads of the mesh, with the frame's transform.
struct MeshSource
{
    const Vector3f* vertices;
    // Null when the mesh has no normals.
    const Tangent* tangents;
    // Start of the first sub-mesh's own indices, so positions in it run from 0 to indexCount - 1.
    const uint16_t* indices;
    uint32_t indexCount;
    Matrix3x3f scale;
    // Inverse transpose of rotation times scale, which keeps normals at right angles to the
    // surface under uneven scale. With no rotation and scale (2, 1, 1), a normal (1, 1, 0) becomes
    // (0.5, 1, 0) before it is normalised.
    Matrix3x3f normalMatrix;
};

// Still in mesh space, before scale and rotation. A normal blended from three corners is not of
// unit length.
struct PointOnMesh
{
    Vector3f vertex;
    Vector3f normal;
};

PointOnMesh VertexPoint(const MeshSource& mesh, uint32_t index)
{
    return {mesh.vertices[index], mesh.tangents != nullptr ? mesh.tangents[index].normal : kZeroVector3f};
}

// Two draws: a random point of the triangle (i0, i1, i2).
PointOnMesh TrianglePoint(const MeshSource& mesh, RandomState& random, uint16_t i0, uint16_t i1, uint16_t i2)
{
    float u1 = RandomUnitValue(random);
    float u2 = RandomUnitValue(random);
    // The two draws cover a square; the half beyond the diagonal is folded back so that the three
    // weights stay non-negative and sum to 1. Draws of 0.8 and 0.6 become 0.2 and 0.4, leaving 0.4
    // for the third corner.
    if (u1 + u2 > 1.0f)
    {
        u1 = 1.0f - u1;
        u2 = 1.0f - u2;
    }
    const float u3 = 1.0f - u1 - u2;
    const PointOnMesh a = VertexPoint(mesh, i0), b = VertexPoint(mesh, i1), c = VertexPoint(mesh, i2);
    return {a.vertex * u1 + b.vertex * u2 + c.vertex * u3, a.normal * u1 + b.normal * u2 + c.normal * u3};
}

// last is the position of a triangle's third corner and must be at least 2. In the strip 0 1 2 2
// 5, positions 3 and 4 give (1, 2, 2) and (2, 2, 5), both without area.
bool IsDegenerate(const uint16_t* indices, uint32_t last)
{
    const uint16_t a = indices[last - 2], b = indices[last - 1], c = indices[last];
    return a == b || b == c || a == c;
}
} // namespace

// No alignment after the emitter's fields: the two flags follow at once.
template <class TransferFunction> void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(interpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(systematic, "m_Systematic");
    transfer.Transfer(minNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(maxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
KORVA_IMPLEMENT_TRANSFER(MeshParticleEmitter);

void MeshParticleEmitter::ResetToDefaults()
{
    Super::ResetToDefaults();
    interpolateTriangles = false;
    systematic = false;
    minNormalVelocity = 0.0f;
    maxNormalVelocity = 0.0f;
}

// The vertex cursor is left alone: systematic emission carries on from it, or restarts at 0 if the
// new mesh has too few vertices.
void MeshParticleEmitter::SetMesh(InstanceID mesh)
{
    m_Mesh.SetInstanceID(mesh);
    SetDirty();
}

bool MeshParticleEmitter::SetupParticles(const Vector3f& baseVelocity, const Matrix3x3f& rotation, size_t firstIndex)
{
    const Mesh* mesh = m_Mesh.Dereference();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetSubMeshes()[0].indexCount == 0)
        return false;
    if (!mesh->Uses16BitIndices())
    {
        ErrorStringObject("Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.",
                          this);
        return false;
    }
    const SubMesh& subMesh = mesh->GetSubMeshes()[0];
    const uint32_t vertexCount = static_cast<uint32_t>(mesh->GetVertexCount());
    Transform& transform = *GetGameObject().GetComponent<Transform>();
    MeshSource source;
    source.vertices = mesh->GetVertices().data();
    // A tangent array shorter than the vertex array counts as none, since a vertex index could run
    // past its end.
    source.tangents = mesh->GetTangentSpace().size() >= vertexCount ? mesh->GetTangentSpaceBegin() : nullptr;
    source.indices = static_cast<const uint16_t*>(mesh->GetSubMeshIndexData(0));
    source.indexCount = subMesh.indexCount;
    source.scale = transform.GetWorldScaleMatrix3x3();
    source.normalMatrix = rotation;
    source.normalMatrix.MultiplyInPlace(source.scale);
    source.normalMatrix.InvertTranspose();

    // Which particles get a point, in which mode; false when the mode finds
    // nothing to emit from.
    enum class Mode
    {
        kSystematic,
        kListTriangles,
        kStripTriangles,
        kRandomVertex,
    };
    Mode mode;
    uint32_t firstRealTriangle = 0;
    // systematic wins when both flags are set.
    if (systematic)
        mode = Mode::kSystematic;
    else if (interpolateTriangles)
        mode = subMesh.isTriStrip != 0 ? Mode::kStripTriangles : Mode::kListTriangles;
    else
        mode = Mode::kRandomVertex;
    if ((mode == Mode::kSystematic || mode == Mode::kRandomVertex) && vertexCount == 0)
        return false;
    if (mode == Mode::kListTriangles && (subMesh.triangleCount == 0 || source.indexCount < 3))
        return false;
    if (mode == Mode::kStripTriangles)
    {
        // A strip of only degenerate triangles has no point to give.
        firstRealTriangle = 2;
        // Positions name third corners, hence the start at 2. Stopping before the end proves that
        // the search in the loop below has a triangle to fall back on, and that its draws have a
        // non-empty range.
        while (firstRealTriangle < source.indexCount && IsDegenerate(source.indices, firstRealTriangle))
            ++firstRealTriangle;
        if (firstRealTriangle >= source.indexCount)
            return false;
    }
    // The cursor outlives the call, and the mesh may have fewer vertices than when it was last
    // moved.
    if (mode == Mode::kSystematic && m_VertexCursor >= static_cast<int32_t>(vertexCount))
        m_VertexCursor = 0;

    RandomState& random = GetParticleRandomStates().mesh;
    const float deltaTime = GetGameClock().GetDeltaTime();
    const Vector3f movement = m_EmitterPosition - m_PreviousEmitterPosition;
    for (size_t i = firstIndex; i < m_Records.size(); ++i)
    {
        ParticleRecord& record = m_Records[i];
        // The draws' order is part of the behaviour: scenes replay the same.
        record.energy = EnergyTicksFromSeconds(RandomRangeFloat(random, minEnergy, maxEnergy) + deltaTime) + 1;
        PointOnMesh point;
        switch (mode)
        {
        case Mode::kSystematic:
            point = VertexPoint(source, static_cast<uint32_t>(m_VertexCursor));
            if (++m_VertexCursor >= static_cast<int32_t>(vertexCount))
                m_VertexCursor = 0;
            break;
        case Mode::kListTriangles:
        {
            const uint32_t t =
                static_cast<uint32_t>(RandomRangeInt(random, 0, static_cast<int>(subMesh.triangleCount)));
            const uint16_t* triangle = source.indices + 3 * t;
            point = TrianglePoint(source, random, triangle[0], triangle[1], triangle[2]);
            break;
        }
        case Mode::kStripTriangles:
        {
            const int indexCount = static_cast<int>(source.indexCount);
            uint32_t k = static_cast<uint32_t>(RandomRangeInt(random, 2, indexCount));
            // Degenerate strip triangles are passed over: a new start, then
            // forward to the first real triangle, drawing again at the end.
            // Draws reach only the first 32768 indices, so after a few
            // fruitless ones the first real triangle is taken.
            bool found = !IsDegenerate(source.indices, k);
            // One first draw, then up to 64 more. Only the later draws scan forward; running off
            // the end of the strip leaves found false and costs another attempt.
            for (int attempt = 0; !found; ++attempt)
            {
                if (attempt == kStripSearchDraws)
                {
                    k = firstRealTriangle;
                    break;
                }
                k = static_cast<uint32_t>(RandomRangeInt(random, 2, indexCount));
                while (k < source.indexCount && IsDegenerate(source.indices, k))
                    ++k;
                found = k < source.indexCount;
            }
            point = TrianglePoint(source, random, source.indices[k - 2], source.indices[k - 1], source.indices[k]);
            break;
        }
        case Mode::kRandomVertex:
            point =
                VertexPoint(source, static_cast<uint32_t>(RandomRangeInt(random, 0, static_cast<int>(vertexCount))));
            break;
        }

        const Vector3f scaled = source.scale.MultiplyVector(point.vertex);
        const Vector3f normal = NormalizeSafe(source.normalMatrix.MultiplyVector(point.normal));
        Vector3f position = m_PreviousEmitterPosition;
        // Two separate draws spread the births over the frame's time and over the emitter's path,
        // so a fast emitter leaves a trail instead of clumps. With a movement of 4 units, a draw
        // of 0.25 starts the particle 1 unit along it.
        position += baseVelocity * (deltaTime * (1.0f - RandomUnitValue(random)));
        position += movement * RandomUnitValue(random);
        position += rotation.MultiplyVector(scaled);
        m_Positions[i] = position;

        Vector3f velocity = baseVelocity + normal * RandomRangeFloat(random, minNormalVelocity, maxNormalVelocity);
        velocity += rotation.MultiplyVector(Scale(RandomPointInsideUnitSphere(random), rndVelocity));
        record.velocity = velocity;
        record.color = {255, 255, 255, 255};
        record.size = RandomRangeFloat(random, minSize, maxSize);
        // This only widens the bounds; an animator that steps the particles afterwards rebuilds
        // them from empty.
        m_Info.bounds.Encapsulate(position);
    }
    return true;
}
