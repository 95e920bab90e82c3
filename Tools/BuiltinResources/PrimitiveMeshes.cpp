/*
 * Generates five primitive shapes from formulas and stores the chosen one in a mesh.
 * BuildPrimitiveMesh picks a builder, which fills a local Geometry with vertices and then with
 * triangles that index them. The round shapes, the cylinder's side and the plane lay their
 * vertices out in rows for AddGrid, while the cube and the cylinder's caps call AddTriangle
 * directly. Builders need not track winding, since AddTriangle orders corners by their normals,
 * but those normals must be right before a triangle is added.
 */
#include "Tools/BuiltinResources/PrimitiveMeshes.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr int kAroundSegments = 24;
// Must stay even: only then does one ring pass both the upper and the lower test in
// BuildRoundShape and give the capsule its two equator rings. With 16 that is ring 8, at latitude
// 0.
constexpr int kSphereRings = 16;

// Add grows positions, normals and uv together, so one index names a vertex in all three. Indices
// are 16 bits wide, which limits a shape to 65536 vertices; the capsule, the largest here, has 18
// rows of 25, or 450.
struct Geometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<uint16_t> triangles;

    uint16_t Add(const Vector3f& position, const Vector3f& normal, const Vector2f& texCoord)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uv.push_back(texCoord);
        return static_cast<uint16_t>(positions.size() - 1);
    }

    // Drops a triangle without area (a pole of a ring grid) and turns the
    // others to face the way their corners' normals point.
    void AddTriangle(uint16_t a, uint16_t b, uint16_t c)
    {
        const Vector3f face = CrossProduct(positions[b] - positions[a], positions[c] - positions[a]);
        // The bound is above zero because the cosine of a rounded quarter turn is not exactly 0,
        // so a pole ring's vertices lie a tiny distance apart. Real triangles stay far above it:
        // beside a sphere's pole the value is about 6e-6.
        if (SqrMagnitude(face) < 1e-12f)
            return;
        const Vector3f normal = normals[a] + normals[b] + normals[c];
        if (Dot(face, normal) < 0)
            triangles.insert(triangles.end(), {a, c, b});
        else
            triangles.insert(triangles.end(), {a, b, c});
    }

    // Rows of columns + 1 vertices each (the last column repeats the first
    // at the other texture edge), first vertex firstRow, joined as quads.
    void AddGrid(uint16_t firstRow, int rows, int columns)
    {
        for (int r = 0; r + 1 < rows; ++r)
        {
            for (int c = 0; c < columns; ++c)
            {
                // With 24 columns a row holds 25 vertices, so from firstRow 0 the quad at row 1,
                // column 2 has corners 27, 52, 53 and 28.
                const auto at = [&](int row, int column)
                { return static_cast<uint16_t>(firstRow + row * (columns + 1) + column); };
                AddTriangle(at(r, c), at(r + 1, c), at(r + 1, c + 1));
                AddTriangle(at(r, c), at(r + 1, c + 1), at(r, c + 1));
            }
        }
    }
};

Vector3f AroundY(float angle, float radius, float y)
{
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

void BuildCube(Geometry& g)
{
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
    {
        for (const float side : {1.0f, -1.0f})
        {
            const Vector3f normal = axes[axis] * side;
            // u cross v points along the positive axis, so the corner order below suits side 1,
            // and AddTriangle reverses it for side -1.
            const Vector3f u = axes[(axis + 1) % 3] * 0.5f;
            const Vector3f v = axes[(axis + 2) % 3] * 0.5f;
            const Vector3f centre = normal * 0.5f;
            const uint16_t first = g.Add(centre - u - v, normal, {0, 0});
            g.Add(centre + u - v, normal, {1, 0});
            g.Add(centre + u + v, normal, {1, 1});
            g.Add(centre - u + v, normal, {0, 1});
            g.AddTriangle(first, uint16_t(first + 1), uint16_t(first + 2));
            g.AddTriangle(first, uint16_t(first + 2), uint16_t(first + 3));
        }
    }
}

// Rings from the top pole to the bottom one. For a capsule the upper half
// is raised and the lower half lowered by halfLength, the equator ring made
// once for each half so the band between them is straight.
void BuildRoundShape(Geometry& g, float halfLength)
{
    const uint16_t first = static_cast<uint16_t>(g.positions.size());
    const float height = 1.0f + 2.0f * halfLength;
    const auto addRing = [&](float latitude, float offset)
    {
        for (int step = 0; step <= kAroundSegments; ++step)
        {
            const float angle = 2 * kPi * float(step) / float(kAroundSegments);
            const Vector3f normal = AroundY(angle, std::cos(latitude), std::sin(latitude));
            const Vector3f position = normal * 0.5f + Vector3f{0, offset, 0};
            // Texture v follows height, not latitude: the capsule is 2 high, so its upper equator
            // ring at y 0.5 gets (0.5 + 1) / 2 = 0.75.
            g.Add(position, normal, {float(step) / float(kAroundSegments), (position.y + height * 0.5f) / height});
        }
    };
    int rows = 0;
    for (int ring = 0; ring <= kSphereRings; ++ring)
    {
        const float latitude = kPi * 0.5f - kPi * float(ring) / float(kSphereRings);
        const bool upper = ring * 2 <= kSphereRings;
        const bool lower = ring * 2 >= kSphereRings;
        // A sphere takes each ring once; the two tests below would add its equator twice in the
        // same place.
        if (halfLength == 0)
        {
            addRing(latitude, 0);
            ++rows;
            continue;
        }
        if (upper)
        {
            addRing(latitude, halfLength);
            ++rows;
        }
        if (lower)
        {
            addRing(latitude, -halfLength);
            ++rows;
        }
    }
    g.AddGrid(first, rows, kAroundSegments);
}

void BuildCylinder(Geometry& g)
{
    const uint16_t side = static_cast<uint16_t>(g.positions.size());
    for (const float y : {1.0f, -1.0f})
    {
        for (int step = 0; step <= kAroundSegments; ++step)
        {
            const float angle = 2 * kPi * float(step) / float(kAroundSegments);
            g.Add(AroundY(angle, 0.5f, y), AroundY(angle, 1.0f, 0), {float(step) / kAroundSegments, (y + 1) * 0.5f});
        }
    }
    g.AddGrid(side, 2, kAroundSegments);
    // The caps need vertices of their own because their normals point along y while the side's
    // point outwards; shared ones could not give a sharp edge.
    for (const float y : {1.0f, -1.0f})
    {
        const Vector3f normal{0, y, 0};
        const uint16_t centre = g.Add({0, y, 0}, normal, {0.5f, 0.5f});
        for (int step = 0; step < kAroundSegments; ++step)
        {
            const float angle = 2 * kPi * float(step) / float(kAroundSegments);
            const Vector3f rim = AroundY(angle, 0.5f, y);
            g.Add(rim, normal, {0.5f + rim.x, 0.5f + rim.z});
        }
        // The modulo closes the fan: at step 23 the rim corners are centre + 24 and centre + 1.
        for (int step = 0; step < kAroundSegments; ++step)
            g.AddTriangle(centre, uint16_t(centre + 1 + step), uint16_t(centre + 1 + (step + 1) % kAroundSegments));
    }
}

void BuildPlane(Geometry& g)
{
    constexpr int kQuads = 10;
    const uint16_t first = static_cast<uint16_t>(g.positions.size());
    for (int row = 0; row <= kQuads; ++row)
    {
        for (int column = 0; column <= kQuads; ++column)
        {
            const float u = float(column) / kQuads;
            const float v = float(row) / kQuads;
            g.Add({u * 10 - 5, 0, v * 10 - 5}, {0, 1, 0}, {u, v});
        }
    }
    g.AddGrid(first, kQuads + 1, kQuads);
}
} // namespace

void BuildPrimitiveMesh(PrimitiveShape shape, Mesh& mesh)
{
    Geometry g;
    switch (shape)
    {
    case PrimitiveShape::kCube:
        BuildCube(g);
        break;
    case PrimitiveShape::kSphere:
        BuildRoundShape(g, 0.0f);
        break;
    case PrimitiveShape::kCylinder:
        BuildCylinder(g);
        break;
    case PrimitiveShape::kCapsule:
        BuildRoundShape(g, 0.5f);
        break;
    case PrimitiveShape::kPlane:
        BuildPlane(g);
        break;
    }
    // The vertices go in before the triangles that index them, and the bounds come last because
    // they are taken from the positions.
    mesh.Clear();
    mesh.SetSubMeshCount(1);
    mesh.SetVertices(g.positions.data(), g.positions.size());
    mesh.SetNormals(g.normals.data(), g.normals.size());
    mesh.SetUV(g.uv.data(), g.uv.size());
    mesh.SetTrianglesShort(g.triangles.data(), g.triangles.size(), 0, false);
    mesh.RecalculateBounds();
}
