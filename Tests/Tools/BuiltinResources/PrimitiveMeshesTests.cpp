#include "Tools/BuiltinResources/PrimitiveMeshes.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct ShapeCase
{
    const char* what;
    PrimitiveShape shape;
    // Half the size along each axis.
    Vector3f extent;
    // Closed shapes hold their centre (the origin) inside: every face
    // looks away from it.
    bool closed;
};

const ShapeCase kShapes[] = {
    {"cube", PrimitiveShape::kCube, {0.5f, 0.5f, 0.5f}, true},
    {"sphere", PrimitiveShape::kSphere, {0.5f, 0.5f, 0.5f}, true},
    {"cylinder", PrimitiveShape::kCylinder, {0.5f, 1.0f, 0.5f}, true},
    {"capsule", PrimitiveShape::kCapsule, {0.5f, 1.0f, 0.5f}, true},
    {"plane", PrimitiveShape::kPlane, {5.0f, 0.0f, 5.0f}, false},
};

// Every triangle faces outwards, the way its corners' normals point, and
// the normals are unit length: a face wound the wrong way is culled and a
// normal pointing inwards is lit from behind.
TEST(PrimitiveMeshes, EveryShapeFacesOutwardsWithUnitNormalsAndItsBounds)
{
    for (const ShapeCase& c : kShapes)
    {
        SCOPED_TRACE(c.what);
        ObjectPtr<Mesh> mesh = CreateOwnedObject<Mesh>(0, kCreateObjectUnregistered);
        BuildPrimitiveMesh(c.shape, *mesh);
        const std::vector<Vector3f>& positions = mesh->GetVertices();
        const std::vector<Tangent>& tangents = mesh->GetTangentSpace();
        ASSERT_FALSE(positions.empty());
        ASSERT_EQ(tangents.size(), positions.size());
        EXPECT_EQ(mesh->GetUV().size(), positions.size());
        EXPECT_EQ(mesh->GetSubMeshCount(), 1);
        for (const Tangent& record : tangents)
            ASSERT_NEAR(Magnitude(record.normal), 1.0f, 1e-4f);

        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        ASSERT_FALSE(triangles.empty());
        float area = 0;
        for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
        {
            const Vector3f& a = positions[triangles[t]];
            const Vector3f& b = positions[triangles[t + 1]];
            const Vector3f& c3 = positions[triangles[t + 2]];
            const Vector3f face = CrossProduct(b - a, c3 - a);
            area += Magnitude(face) * 0.5f;
            ASSERT_GT(Magnitude(face), 0.0f) << "triangle " << t / 3 << " has no area";
            for (size_t corner = 0; corner < 3; ++corner)
                ASSERT_GT(Dot(face, tangents[triangles[t + corner]].normal), 0.0f) << "triangle " << t / 3;
            const Vector3f centroid = (a + b + c3) * (1.0f / 3.0f);
            if (c.closed)
                ASSERT_GT(Dot(face, centroid), 0.0f) << "triangle " << t / 3 << " faces inwards";
            else
                ASSERT_GT(face.y, 0.0f) << "triangle " << t / 3 << " faces down";
        }
        EXPECT_GT(area, 0.0f);
        EXPECT_EQ(mesh->GetBounds().m_Center, (Vector3f{0, 0, 0}));
        EXPECT_NEAR(mesh->GetBounds().m_Extent.x, c.extent.x, 1e-4f);
        EXPECT_NEAR(mesh->GetBounds().m_Extent.y, c.extent.y, 1e-4f);
        EXPECT_NEAR(mesh->GetBounds().m_Extent.z, c.extent.z, 1e-4f);
    }
}

// A closed shape leaves no hole: every edge is shared by exactly two
// triangles, once in each direction. The texture seam repeats positions,
// so edges are compared by position.
TEST(PrimitiveMeshes, ClosedShapesHaveNoHoles)
{
    for (const ShapeCase& c : kShapes)
    {
        if (!c.closed)
            continue;
        SCOPED_TRACE(c.what);
        ObjectPtr<Mesh> mesh = CreateOwnedObject<Mesh>(0, kCreateObjectUnregistered);
        BuildPrimitiveMesh(c.shape, *mesh);
        const std::vector<Vector3f>& positions = mesh->GetVertices();
        // One id per distinct position.
        std::vector<size_t> positionID(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            positionID[i] = i;
            for (size_t j = 0; j < i; ++j)
            {
                if (SqrMagnitude(positions[i] - positions[j]) < 1e-10f)
                {
                    positionID[i] = positionID[j];
                    break;
                }
            }
        }
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        std::vector<std::pair<size_t, size_t>> edges;
        for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
        {
            for (size_t k = 0; k < 3; ++k)
                edges.emplace_back(positionID[triangles[t + k]], positionID[triangles[t + (k + 1) % 3]]);
        }
        for (const auto& [from, to] : edges)
        {
            const auto count = [&](size_t a, size_t b)
            { return std::count(edges.begin(), edges.end(), std::make_pair(a, b)); };
            ASSERT_EQ(count(from, to), 1) << "edge " << from << "-" << to;
            ASSERT_EQ(count(to, from), 1) << "edge " << from << "-" << to << " has no opposite";
        }
    }
}
} // namespace
