/*
 * Checks how a mesh stores, reads back and recomputes its geometry. Index lists and strips go in
 * as 16-bit or 32-bit values, and refused input must leave the mesh as it was and log a message.
 * Further tests recompute normals, turn lists into strips and make scaled copies, then compare the
 * results with values worked out by hand. Where other objects use the mesh, a test user writes the
 * notifications it gets into a log, so their number and order can be checked.
 */
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;
using Indices = std::vector<uint32_t>;

const std::string kSubMeshOutOfBounds = "Failed setting triangles. Submesh index is out of bounds.";
const std::string kNotMultipleOf3 =
    "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.";
// Expected from SetTriangles as well as from SetTrianglesInt.
const std::string kIndexOutOfBounds = "Failed setting triangles. Some indices are referencing out of bounds vertices.";
// The strip getter is expected to log this text too, although it speaks of triangles.
const std::string kGettingOutOfBounds = "Failed getting triangles. Submesh index is out of bounds.";
const std::string kNotStripified =
    "Failed getting triangle strip, triangle indices are not stripified. use Optimize to stripify them.";

// Compares each component with a small tolerance, because normalising and square roots round.
void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// A mesh of vertexCount vertices on the x axis and one empty sub-mesh.
MeshPtr MakeLineOfVertices(int vertexCount)
{
    MeshPtr mesh = MakeMesh();
    std::vector<Vector3f> vertices(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
        vertices[size_t(i)] = {float(i), 0, 0};
    // Vertex i lies at x = i, so a mesh of 65000 vertices takes indices up to 64999.
    mesh->SetVertices(vertices.data(), vertices.size());
    return mesh;
}

// Values that go into a 16-bit buffer: 32-bit values keep their low half,
// 16-bit values go in as they are; into a 32-bit buffer both come out whole.
TEST(MeshGeometry, IndicesAreStoredInTheMeshsIndexSizeWhateverSizeTheyCameIn)
{
    // 64999 is the last of the 65000 vertices below. It still fits 16 bits but not a signed 16-bit
    // value, so a wrong sign on the way would show.
    const uint32_t values32[] = {64999, 1, 2};
    const uint16_t values16[] = {64999, 1, 2};
    struct Case
    {
        const char* what;
        bool mesh16Bit;
        bool values16Bit;
        // Three indices take 3 * 2 = 6 bytes in a 16-bit mesh and 3 * 4 = 12 in a 32-bit one,
        // whatever size the values had.
        size_t expectedBytes;
    } cases[] = {
        {"32-bit values, 16-bit mesh", true, false, 6},
        {"16-bit values, 16-bit mesh", true, true, 6},
        {"32-bit values, 32-bit mesh", false, false, 12},
        {"16-bit values, 32-bit mesh", false, true, 12},
    };
    // The vector is a copy, so it outlives the temporary mesh that made it, and the long list is
    // built once for all cases.
    const std::vector<Vector3f> vertices = MakeLineOfVertices(65000)->GetVertices();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshPtr mesh = c.mesh16Bit ? MakeMesh() : MakeMeshWith32BitIndices();
        ASSERT_TRUE(mesh->SetVertices(vertices.data(), vertices.size()));
        // Stops here if setting the vertices changed the index size, since the byte counts below
        // would then test something else.
        ASSERT_EQ(mesh->Uses16BitIndices(), c.mesh16Bit);
        // The cast gives both branches a common type; pointers to 16-bit and 32-bit values have
        // none of their own.
        const void* values = c.values16Bit ? static_cast<const void*>(values16) : values32;
        // The values arrive through an untyped pointer, so the flag alone says that they are 16
        // bits wide. Without it they are read as 32-bit values.
        ASSERT_TRUE(mesh->SetIndices(values, 3, 0, c.values16Bit ? uint32_t(kMeshIndices16Bit) : 0u));
        EXPECT_EQ(mesh->GetIndexBuffer().size(), c.expectedBytes);
        Indices triangles;
        mesh->GetTriangles(triangles);
        EXPECT_EQ(triangles, (Indices{64999, 1, 2}));
    }
}

// The range check has to see the whole 32-bit value. Made after narrowing, it would compare 4464
// with 65000 vertices, let the list through and store a triangle on the wrong vertex.
TEST(MeshGeometry, AValuePastTheVerticesIsRefusedEvenWhereItsLowHalfWouldFit)
{
    MeshPtr mesh = MakeLineOfVertices(65000);
    // 70000 keeps 4464 as its low half, which is a vertex.
    const uint32_t values[] = {0, 1, 70000};
    LogCapture log;
    // The list is refused as a whole: the valid values 0 and 1 in front of the bad one are not
    // stored either.
    EXPECT_FALSE(mesh->SetTrianglesInt(values, 3, 0, false));
    EXPECT_TRUE(log.Contains(kIndexOutOfBounds)) << log.GetText();
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    EXPECT_EQ(mesh->GetSubMeshes()[0].indexCount, 0u);
}

// Three sub-meshes of the quad: (0, 1, 2), (2, 1, 3), (0, 1, 3).
MeshPtr MakeThreeSubMeshQuad()
{
    MeshPtr mesh = MakeQuadMesh();
    // The count is raised first, so that the sub-mesh numbers 1 and 2 exist when their lists are
    // set.
    mesh->SetSubMeshCount(3);
    const uint32_t lists[3][3] = {{0, 1, 2}, {2, 1, 3}, {0, 1, 3}};
    for (int s = 0; s < 3; ++s)
        mesh->SetTrianglesInt(lists[s], 3, s, false);
    return mesh;
}

TEST(MeshGeometry, SettingTheWholeListLeavesOneSubMeshOrNothingChanged)
{
    // The case of five values passes the beginning of this list, so its indices are all valid and
    // only the count can be refused.
    const uint32_t good[] = {3, 2, 1, 0, 2, 3};
    // The quad's vertices are 0 to 3, so 4 is the first index out of range.
    const uint32_t past[] = {0, 1, 4};
    struct Case
    {
        const char* what;
        const uint32_t* values;
        size_t count;
        bool accepted;
        std::string message;
    } cases[] = {
        {"a good list", good, 6, true, ""},
        {"a list of five", good, 5, false, kNotMultipleOf3},
        {"an index past the vertices", past, 3, false, kIndexOutOfBounds},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshPtr mesh = MakeThreeSubMeshQuad();
        // A copy of the raw bytes, to show later that a refused list touched none of the three
        // sub-meshes.
        const std::vector<uint8_t> before = mesh->GetIndexBuffer();
        LogCapture log;
        EXPECT_EQ(mesh->SetTriangles(c.values, c.count), c.accepted);
        Indices triangles;
        mesh->GetTriangles(triangles);
        if (c.accepted)
        {
            // An accepted list replaces everything: three sub-meshes become one that holds the new
            // triangles.
            EXPECT_EQ(mesh->GetSubMeshCount(), 1);
            EXPECT_EQ(triangles, Indices(c.values, c.values + c.count));
            EXPECT_EQ(mesh->GetCollisionTriangles(), triangles);
            EXPECT_EQ(mesh->GetCollisionVertexCount(), 4);
        }
        else
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
            EXPECT_EQ(mesh->GetSubMeshCount(), 3);
            EXPECT_EQ(mesh->GetIndexBuffer(), before);
        }
    }
}

TEST(MeshGeometry, ShortValuesAreTheTextMeshesWayToSetAStrip)
{
    MeshPtr mesh = MakeQuadMesh();
    // Two triangles and two degenerate ones in the middle.
    const uint16_t strip[] = {0, 1, 2, 2, 2, 3};
    // The last argument says that the values are a strip and not a list.
    ASSERT_TRUE(mesh->SetTrianglesShort(strip, 6, 0, true));
    const SubMesh& subMesh = mesh->GetSubMeshes()[0];
    EXPECT_EQ(subMesh.isTriStrip, 2u);
    // The strip's runs of three are (0, 1, 2), (1, 2, 2), (2, 2, 2) and (2, 2, 3). Only the first
    // has three different vertices, so the count is 1.
    EXPECT_EQ(subMesh.triangleCount, 1u);
    Indices stored;
    ASSERT_TRUE(mesh->GetTriangleStrip(0, stored));
    // The strip comes back as it was given, repeated indices included.
    EXPECT_EQ(stored, (Indices{0, 1, 2, 2, 2, 3}));
    // Collision gets a plain list, from which the runs with a repeated vertex are left out.
    EXPECT_EQ(mesh->GetCollisionTriangles(), (Indices{0, 1, 2}));
}

TEST(MeshGeometry, TheStripOfAListOrOfNoSubMeshIsRefusedEmpty)
{
    MeshPtr mesh = MakeQuadMesh();
    // The quad has one sub-mesh, stored as a list. So 0 exists but is no strip, while 1 and -1 lie
    // just outside the range on either side.
    const struct
    {
        const char* what;
        int subMesh;
        std::string message;
    } cases[] = {
        {"a list", 0, kNotStripified},
        {"past the last", 1, kGettingOutOfBounds},
        {"negative", -1, kGettingOutOfBounds},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Filled beforehand, so the test can tell an output that was emptied on refusal from one
        // that was left alone.
        Indices strip = {9, 9};
        EXPECT_FALSE(mesh->GetTriangleStrip(c.subMesh, strip));
        EXPECT_TRUE(strip.empty());
        EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
    }
}

TEST(MeshGeometry, OneTriangleIsReadFromTheListOfAllSubMeshes)
{
    MeshPtr mesh = MakeThreeSubMeshQuad();
    // Triangles are numbered through all sub-meshes in order. Each sub-mesh holds one here, so
    // number 2 is the triangle of the third and number 3 is one past the end.
    const struct
    {
        int triangle;
        bool found;
        std::array<uint32_t, 3> expected;
    } cases[] = {
        {0, true, {0, 1, 2}},
        {2, true, {0, 1, 3}},
        {3, false, {7, 7, 7}},
        {-1, false, {7, 7, 7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.triangle);
        // The quad has no vertex 7, so sevens left afterwards mean that a failed call wrote
        // nothing.
        uint32_t indices[3] = {7, 7, 7};
        EXPECT_EQ(mesh->GetTriangle(c.triangle, indices), c.found);
        // Plain arrays would compare by address, so the three values are put into a std::array
        // first.
        EXPECT_EQ((std::array<uint32_t, 3>{indices[0], indices[1], indices[2]}), c.expected);
    }
}

TEST(MeshGeometry, RecalculatedNormalsWeighFacesByTheirAreaAndDropTangents)
{
    MeshPtr mesh = MakeQuadMesh();
    // Four floats per vertex, the last being the handedness. None of the records is zero, so the
    // zeros expected after recalculating show that they were dropped.
    const float tangents[] = {1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1};
    ASSERT_TRUE(mesh->SetTangents(tangents, 4));
    Log log;
    MeshUserPtr user = MakeMeshUser("user", log);
    // From here on the user's notifications go to the log; setting the tangents came earlier and
    // is not in it.
    user->Use(*mesh);
    mesh->RecalculateNormals();
    // Comparing the whole log also rules out a second notification.
    EXPECT_EQ(log, (Log{"user OnDidModifyMesh"}));
    EXPECT_TRUE(mesh->IsVertexDataDirty());
    ASSERT_EQ(mesh->GetTangentSpace().size(), 4u);
    for (const Tangent& record : mesh->GetTangentSpace())
    {
        ExpectNear(record.normal, {0, 0, 1});
        ExpectNear(record.tangent, {0, 0, 0});
        EXPECT_EQ(record.handedness, 0.0f);
    }

    // Vertex 0 is shared by a large triangle facing +z and a small one
    // facing +x; vertex 4 belongs to no triangle.
    MeshPtr bent = MakeMesh();
    // The edges (4, 0, 0) and (0, 4, 0) of triangle (0, 1, 2) have the cross product (0, 0, 16).
    // The edges (0, 4, 0) and (0, 0, -1) of triangle (0, 2, 3) have (-4, 0, 0). Adding these
    // before normalising is what gives the larger face more weight at vertex 0.
    const Vector3f vertices[] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, -1}, {9, 9, 9}};
    const uint16_t triangles[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(bent->SetVertices(vertices, 5));
    ASSERT_TRUE(bent->SetIndices(triangles, 6, 0, kMeshIndices16Bit));
    bent->RecalculateNormals();
    // Face normals (0, 0, 16) and (-4, 0, 0) before normalising.
    ExpectNear(bent->GetTangentSpace()[0].normal, Normalize(Vector3f{-4, 0, 16}));
    // Vertex 1 belongs to the large triangle alone, and vertex 3 to the small one, so each takes
    // its face's direction at unit length.
    ExpectNear(bent->GetTangentSpace()[1].normal, {0, 0, 1});
    ExpectNear(bent->GetTangentSpace()[3].normal, {-1, 0, 0});
    // Nothing is added up for vertex 4. Its normal must stay zero, where dividing by its length
    // would give NaN and fail the comparison.
    ExpectNear(bent->GetTangentSpace()[4].normal, {0, 0, 0});
}

// Positions of a grid of w x h quads in the z = 0 plane as a list of
// triangles that all wind the same way.
MeshPtr MakeGridMesh(int w, int h)
{
    MeshPtr mesh = MakeMesh();
    std::vector<Vector3f> vertices;
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            vertices.push_back({float(x), float(y), 0});
    std::vector<uint32_t> triangles;
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // A row has w + 1 vertices. With w = 3, the quad at x = 1, y = 1 has a = 1 * 4 + 1 =
            // 5, b = 6, c = 9 and d = 10.
            const uint32_t a = uint32_t(y * (w + 1) + x), b = a + 1, c = a + uint32_t(w + 1), d = c + 1;
            // The two triangles run along their common edge in opposite directions, b to c and
            // then c to b, which is what gives them the same winding.
            triangles.insert(triangles.end(), {a, b, c, c, b, d});
        }
    }
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetTrianglesInt(triangles.data(), triangles.size(), 0, false);
    return mesh;
}

// Each triangle rotated to start at its smallest index, so the same
// triangles with the same winding compare equal as sorted lists.
std::vector<std::array<uint32_t, 3>> CanonicalTriangles(const Indices& list)
{
    std::vector<std::array<uint32_t, 3>> triangles;
    // The bound drops an incomplete triangle at the end instead of reading past the list.
    for (size_t i = 0; i + 3 <= list.size(); i += 3)
    {
        std::array<uint32_t, 3> t = {list[i], list[i + 1], list[i + 2]};
        // Rotating keeps the cyclic order, so (9, 6, 10) becomes (6, 10, 9), while its mirror
        // image (9, 10, 6) becomes (6, 9, 10) and still counts as different.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        triangles.push_back(t);
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

TEST(MeshGeometry, OptimizeTurnsListsIntoStripsOfTheSameTrianglesAndRecomputesBounds)
{
    MeshPtr mesh = MakeGridMesh(3, 2);
    // Wrong bounds on purpose, so that the right ones at the end can only come from Optimize.
    mesh->SetBounds(AABB{{0, 0, 0}, {0, 0, 0}});
    Indices before;
    mesh->GetTriangles(before);
    Log log;
    MeshUserPtr user = MakeMeshUser("user", log);
    user->Use(*mesh);
    mesh->Optimize();

    const SubMesh& subMesh = mesh->GetSubMeshes()[0];
    EXPECT_NE(subMesh.isTriStrip, 0u);
    // 3 * 2 quads of two triangles each make 12. Strips may need repeated indices to join their
    // parts, and those must not be counted.
    EXPECT_EQ(subMesh.triangleCount, 12u);
    Indices after;
    mesh->GetTriangles(after);
    // Stripping may reorder the triangles and start them at another corner, so both lists are
    // brought into one form before comparing.
    EXPECT_EQ(CanonicalTriangles(after), CanonicalTriangles(before));
    EXPECT_EQ(CanonicalTriangles(mesh->GetCollisionTriangles()), CanonicalTriangles(before));
    // The grid spans 0 to 3 in x and 0 to 2 in y; the extent is half of that size, which here
    // equals the centre.
    ExpectNear(mesh->GetBounds().m_Center, {1.5f, 1, 0});
    ExpectNear(mesh->GetBounds().m_Extent, {1.5f, 1, 0});
    // Has to stop the test when it fails, because front and back of an empty vector are undefined.
    ASSERT_FALSE(log.empty());
    // The bounds are announced first and the mesh change last; what comes between is left open.
    EXPECT_EQ(log.front(), "user OnDidModifyMeshBounds");
    EXPECT_EQ(log.back(), "user OnDidModifyMesh");
    EXPECT_TRUE(mesh->IsIndexDataDirty());
}

TEST(MeshGeometry, OptimizeLeavesAListTheStripifierRefusesButStillRecomputesBounds)
{
    // Three triangles on the edge (0, 1).
    MeshPtr mesh = MakeMesh();
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 2}};
    const uint32_t triangles[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    ASSERT_TRUE(mesh->SetVertices(vertices, 5));
    ASSERT_TRUE(mesh->SetTrianglesInt(triangles, 9, 0, false));
    mesh->SetBounds(AABB{{0, 0, 0}, {0, 0, 0}});
    // Taken before Optimize, to show that the refused list stays the same byte for byte.
    const std::vector<uint8_t> indexBytes = mesh->GetIndexBuffer();
    mesh->Optimize();
    EXPECT_EQ(mesh->GetSubMeshes()[0].isTriStrip, 0u);
    EXPECT_EQ(mesh->GetIndexBuffer(), indexBytes);
    // The vertices span 0 to 1 in x, -1 to 1 in y and 0 to 2 in z, which puts the centre at (0.5,
    // 0, 1).
    ExpectNear(mesh->GetBounds().m_Center, {0.5f, 0, 1});
}

// Each case: the scale's diagonal, a vertex and a normal, and what the copy
// holds for them.
TEST(MeshGeometry, TheScaledCopyCarriesPositionsByTheScaleAndNormalsByItsInverseTranspose)
{
    // One component of the unit vector along (1, 1, 1).
    const float kThird = 1.0f / std::sqrt(3.0f);
    struct Case
    {
        const char* what;
        Vector3f scale;
        Vector3f normal;
        Vector3f expectedPosition;
        // In the non-uniform case the inverse scale is (1, 1, 2). It takes a normal along (0, 1,
        // 1) to (0, 1, 2), which is then normalised. The flattened scales have no inverse, so
        // their expected normals are set out separately in the table.
        Vector3f expectedNormal;
    } cases[] = {
        {"uniform", {2, 2, 2}, {kThird, kThird, kThird}, {2, 4, 6}, {kThird, kThird, kThird}},
        // Squashing z tilts a diagonal normal towards z.
        {"non-uniform",
         {1, 1, 0.5f},
         {0, std::sqrt(0.5f), std::sqrt(0.5f)},
         {1, 2, 1.5f},
         Normalize(Vector3f{0, 1, 2})},
        {"mirrored", {-1, 1, 1}, {1, 0, 0}, {-1, 2, 3}, {-1, 0, 0}},
        // A flattened axis: a normal along it stays, one across it is gone.
        {"flattened, along", {1, 0, 1}, {0, 1, 0}, {1, 0, 3}, {0, 1, 0}},
        {"flattened, across", {1, 0, 1}, {1, 0, 0}, {1, 0, 3}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshPtr source = MakeMesh();
        // The name, like the bind pose further down, is there only to show that the copy does not
        // take it over.
        source->SetName("Source");
        const Vector3f vertices[] = {{1, 2, 3}, {0, 0, 0}, {1, 0, 0}};
        const Vector2f uv[] = {{0.25f, 0.5f}, {0, 0}, {1, 0}};
        const uint16_t triangle[] = {0, 1, 2};
        const Matrix4x4f bindpose = kIdentityMatrix4x4f;
        ASSERT_TRUE(source->SetVertices(vertices, 3));
        ASSERT_TRUE(source->SetUV(uv, 3));
        const Vector3f normals[] = {c.normal, c.normal, c.normal};
        ASSERT_TRUE(source->SetNormals(normals, 3));
        ASSERT_TRUE(source->SetTrianglesShort(triangle, 3, 0, false));
        source->SetBindposes(&bindpose, 1);
        // The copy is later compared with these unscaled bounds.
        const AABB bounds = source->GetBounds();

        Matrix4x4f scale;
        scale.SetScale(c.scale);
        MeshPtr copy = MakeMesh();
        Log log;
        MeshUserPtr user = MakeMeshUser("user", log);
        user->Use(*copy);
        Mesh::CopyScaled(*source, scale, *copy);

        ExpectNear(copy->GetVertices()[0], c.expectedPosition);
        // All three vertices have the same normal, so checking the first is enough.
        ExpectNear(copy->GetTangentSpace()[0].normal, c.expectedNormal);
        // The source was given normals but no tangents, and the copy still holds a handedness of
        // 1, even when the scale mirrors.
        EXPECT_EQ(copy->GetTangentSpace()[0].handedness, 1.0f);
        EXPECT_EQ(copy->GetUV(), source->GetUV());
        EXPECT_EQ(copy->GetIndexBuffer(), source->GetIndexBuffer());
        EXPECT_EQ(copy->GetSubMeshes(), source->GetSubMeshes());
        EXPECT_EQ(copy->GetCollisionTriangles(), source->GetCollisionTriangles());
        // The renderer scales the bounds itself.
        EXPECT_EQ(copy->GetBounds(), bounds);
        EXPECT_TRUE(copy->GetBindposes().empty());
        EXPECT_EQ(copy->GetName(), "");
        // The copy replaces several kinds of data at once, yet its user hears of it once.
        EXPECT_EQ(log, (Log{"user OnDidModifyMesh"}));
        EXPECT_TRUE(copy->IsVertexDataDirty());
        EXPECT_TRUE(copy->IsIndexDataDirty());
        // The source is only read.
        EXPECT_EQ(source->GetVertices()[0], vertices[0]);
    }
}
} // namespace
