// The geometry of Mesh as a whole: normals recomputed from the triangles and
// the scaled copy a renderer draws a scaled object with.
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Math/Matrix3x3.h"

#include <cmath>

void Mesh::RecalculateNormals()
{
    const size_t vertexCount = m_Vertices.size();
    m_TangentSpace.assign(vertexCount, Tangent{{0, 0, 0}, {0, 0, 0}, 0});
    if (vertexCount != 0)
    {
        std::vector<uint32_t> triangles;
        GetTriangles(triangles);
        for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
        {
            const uint32_t a = triangles[t];
            const uint32_t b = triangles[t + 1];
            const uint32_t c = triangles[t + 2];
            // Producers that write the arrays themselves may leave an index
            // past the vertices for a moment; such a triangle adds nothing.
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
                continue;
            // Not normalised: a larger triangle weighs more in the vertices
            // it shares.
            const Vector3f face = CrossProduct(m_Vertices[b] - m_Vertices[a], m_Vertices[c] - m_Vertices[a]);
            m_TangentSpace[a].normal += face;
            m_TangentSpace[b].normal += face;
            m_TangentSpace[c].normal += face;
        }
        for (Tangent& record : m_TangentSpace)
        {
            const float length = Magnitude(record.normal);
            if (length > 0)
                record.normal = record.normal / length;
        }
    }
    MarkVertexDataChanged();
}

namespace
{
// What carries normals under the 3x3 part of scale: its inverse transpose,
// up to a positive factor, which normalising removes. The cofactor matrix
// is that inverse transpose times the determinant, so it is used with the
// determinant's sign; it also exists when an axis is scaled to 0, where the
// faces of the flattened object all point along that axis.
Matrix3x3f NormalMatrix(const Matrix4x4f& scale)
{
    Matrix3x3f m;
    m.SetFromMatrix4x4(scale);
    const auto at = [&m](int row, int column) { return m.Get(row, column); };
    Matrix3x3f cofactors;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const int r0 = (row + 1) % 3, r1 = (row + 2) % 3;
            const int c0 = (column + 1) % 3, c1 = (column + 2) % 3;
            cofactors.Get(row, column) = at(r0, c0) * at(r1, c1) - at(r0, c1) * at(r1, c0);
        }
    }
    const float determinant =
        at(0, 0) * cofactors.Get(0, 0) + at(0, 1) * cofactors.Get(0, 1) + at(0, 2) * cofactors.Get(0, 2);
    if (determinant < 0)
    {
        for (float& value : cofactors.data)
            value = -value;
    }
    return cofactors;
}
} // namespace

void Mesh::CopyScaled(const Mesh& source, const Matrix4x4f& scale, Mesh& destination)
{
    if (&source == &destination)
        return;
    destination.m_Vertices.resize(source.m_Vertices.size());
    for (size_t i = 0; i < source.m_Vertices.size(); ++i)
        destination.m_Vertices[i] = scale.TransformPoint(source.m_Vertices[i]);

    const Matrix3x3f normalMatrix = NormalMatrix(scale);
    destination.m_TangentSpace.resize(source.m_TangentSpace.size());
    for (size_t i = 0; i < source.m_TangentSpace.size(); ++i)
    {
        const Tangent& in = source.m_TangentSpace[i];
        Tangent& out = destination.m_TangentSpace[i];
        out.normal = NormalizeSafe(normalMatrix.MultiplyVector(in.normal));
        out.tangent = NormalizeSafe(normalMatrix.MultiplyVector(in.tangent));
        out.handedness = in.handedness;
    }

    destination.m_Use16BitIndices = source.m_Use16BitIndices;
    destination.m_IndexBuffer = source.m_IndexBuffer;
    destination.m_SubMeshes = source.m_SubMeshes;
    destination.m_Skin = source.m_Skin;
    destination.ForgetSkinCaches();
    destination.m_UV = source.m_UV;
    destination.m_UV1 = source.m_UV1;
    destination.m_Colors = source.m_Colors;
    // The renderer's bounds already carry its world scale.
    destination.m_LocalAABB = source.m_LocalAABB;
    destination.m_CollisionVertexCount = source.m_CollisionVertexCount;
    destination.m_CollisionTriangles = source.m_CollisionTriangles;
    destination.MarkPhysicsMeshesStale();

    destination.m_IndexDataDirty = true;
    destination.MarkVertexDataChanged();
}
