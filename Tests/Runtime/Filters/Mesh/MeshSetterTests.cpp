/*
 * Exercises the setters of Mesh directly, without game objects or drawing: what they store, what
 * they refuse, and whom they tell. Refusals are read from a LogCapture, while mesh users made by
 * MakeMeshUser append their name and the message received to a shared list, so the order across
 * several users can be compared too. The later tests turn to what the mesh derives from its input:
 * reduced skin forms made on request, and one index buffer shared by the sub-meshes, whose offsets
 * move as the parts before them change size.
 */
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// The expected texts are searched for word for word in the captured log, so a change of wording in
// Mesh has to be repeated here.
const std::string kTooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
const std::string kTooSmall =
    "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles "
    "array.";

// Builds the refusal text shared by the per-vertex channels, which differs only in the channel's
// name.
std::string OutOfBounds(const char* channel)
{
    return std::string("Mesh.") + channel +
           " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
}

TEST(Mesh, ANewMeshHoldsOneEmptySubMeshAndNothingElse)
{
    MeshPtr mesh = MakeMesh();
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMeshes()[0], SubMesh());
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_EQ(mesh->GetBounds(), (AABB{{0, 0, 0}, {0, 0, 0}}));
    // Two bytes per index, which is why the offsets in the index tests are twice the index counts.
    EXPECT_EQ(mesh->GetIndexSize(), 2);
    // Both kinds of data count as dirty from the start, even though there is nothing in them yet.
    EXPECT_TRUE(mesh->IsVertexDataDirty());
    EXPECT_TRUE(mesh->IsIndexDataDirty());
    // A channel that was never filled gives a null pointer, so callers can tell that it is
    // missing.
    EXPECT_EQ(mesh->GetUVBegin(), nullptr);
    EXPECT_EQ(mesh->GetColorBegin(), nullptr);
    EXPECT_EQ(mesh->GetTangentSpaceBegin(), nullptr);
}

TEST(MeshVertices, CountChangesAreCheckedAgainstTheLimitAndTheIndices)
{
    const struct
    {
        const char* what;
        size_t count;
        // The text the log must contain; a case without one expects the call to succeed.
        std::string refusal;
    } cases[] = {
        {"the largest mesh", 65000, ""},
        {"one vertex too many", 65001, kTooLarge},
        {"fewer than the triangles use", 3, kTooSmall},
        {"as many as before", 4, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The quad has four vertices and its triangles use index 3, so an array of three would
        // leave that index pointing past the end. The limit of 65000 is itself still allowed.
        MeshPtr mesh = MakeQuadMesh();
        // A copy taken before the call, to show that a refusal changes nothing.
        const std::vector<Vector3f> before = mesh->GetVertices();
        const std::vector<Vector3f> vertices(c.count, Vector3f{5, 6, 7});
        LogCapture log;
        const bool accepted = mesh->SetVertices(vertices.data(), vertices.size());
        EXPECT_EQ(accepted, c.refusal.empty());
        if (accepted)
        {
            EXPECT_EQ(mesh->GetVertices(), vertices);
            EXPECT_EQ(log.GetText(), "");
        }
        else
        {
            EXPECT_EQ(mesh->GetVertices(), before);
            EXPECT_TRUE(log.Contains(c.refusal)) << log.GetText();
        }
    }
}

// Bounds are computed by SetVertices only while the mesh has no vertices. Later arrays leave them
// alone, so code that moves vertices has to call RecalculateBounds or SetBounds when it wants them
// to follow.
TEST(MeshVertices, OnlyAMeshWithoutVerticesTakesItsBoundsFromThem)
{
    MeshPtr mesh = MakeMesh();
    Log log;
    MeshUserPtr user = MakeMeshUser("user", log);
    user->Use(*mesh);

    const Vector3f first[] = {{-1, 2, 0}, {3, 4, -2}};
    ASSERT_TRUE(mesh->SetVertices(first, 2));
    // The bounds are a centre and half sizes. The points span x -1 to 3, y 2 to 4 and z -2 to 0,
    // which gives the centre (1, 3, -1) and the half sizes (2, 1, 1).
    EXPECT_EQ(mesh->GetBounds(), (AABB{{1, 3, -1}, {2, 1, 1}}));
    // Users hear of the new bounds before they hear of the changed mesh.
    EXPECT_EQ(log, (Log{"user OnDidModifyMeshBounds", "user OnDidModifyMesh"}));

    log.clear();
    const Vector3f later[] = {{10, 10, 10}, {20, 20, 20}, {30, 30, 30}};
    ASSERT_TRUE(mesh->SetVertices(later, 3));
    // The new points lie far outside the old box, yet the box stays and no bounds message is sent.
    EXPECT_EQ(mesh->GetBounds(), (AABB{{1, 3, -1}, {2, 1, 1}}));
    EXPECT_EQ(log, (Log{"user OnDidModifyMesh"}));
}

TEST(MeshVertices, ANewCountResizesTheFilledChannelsOnly)
{
    MeshPtr mesh = MakeMesh();
    const Vector3f two[] = {{0, 0, 0}, {1, 1, 1}};
    mesh->SetVertices(two, 2);
    const Vector2f uv[] = {{0.25f, 0.5f}, {0.75f, 1}};
    const ColorRGBA32 colors[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    BoneInfluence skin[2];
    // The last influence is given values of its own, so that repeating it can be told apart from
    // filling up with defaults.
    skin[1].weight[0] = 1;
    skin[1].boneIndex[0] = 3;
    // Four floats per vertex: the tangent's x, y and z, then its sign.
    const float tangents[] = {1, 0, 0, 1, 0, 0, 1, -1};
    ASSERT_TRUE(mesh->SetUV(uv, 2));
    ASSERT_TRUE(mesh->SetColors32(colors, 2));
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 2));
    ASSERT_TRUE(mesh->SetTangents(tangents, 2));

    const Vector3f four[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    ASSERT_TRUE(mesh->SetVertices(four, 4));
    // Growing from two vertices to four fills up each channel in its own way: texture coordinates
    // with zeros, colours with the default colour, skin and tangent space by repeating the last
    // entry.
    EXPECT_EQ(mesh->GetUV(), (std::vector<Vector2f>{uv[0], uv[1], {0, 0}, {0, 0}}));
    EXPECT_EQ(mesh->GetColors(),
              (std::vector<ColorRGBA32>{colors[0], colors[1], Mesh::kDefaultVertexColor, Mesh::kDefaultVertexColor}));
    EXPECT_EQ(mesh->GetSkin(), (std::vector<BoneInfluence>{skin[0], skin[1], skin[1], skin[1]}));
    ASSERT_EQ(mesh->GetTangentSpace().size(), 4u);
    EXPECT_EQ(mesh->GetTangentSpace()[3], mesh->GetTangentSpace()[1]);
    // A channel that was empty stays empty and is not filled with defaults.
    EXPECT_TRUE(mesh->GetUV1().empty());

    // Shrinking keeps the leading entries. The mesh has no triangles, so a count of one is not
    // refused.
    ASSERT_TRUE(mesh->SetVertices(four, 1));
    EXPECT_EQ(mesh->GetUV(), (std::vector<Vector2f>{uv[0]}));
    EXPECT_EQ(mesh->GetSkin().size(), 1u);
    EXPECT_EQ(mesh->GetTangentSpace().size(), 1u);
}

// Every channel setter, given `count` copies of a value.
struct ChannelSetter
{
    // The name as it appears in the refusal message. It is not unique: both colour setters report
    // "colors".
    const char* channel;
    std::function<bool(Mesh&, size_t count)> set;
    // Reads the channel's size back, to show whether the setter changed it.
    std::function<size_t(const Mesh&)> length;
};

const std::vector<ChannelSetter>& ChannelSetters()
{
    static const std::vector<ChannelSetter> setters = {
        {"normals",
         [](Mesh& m, size_t n)
         {
             const std::vector<Vector3f> v(n, Vector3f{0, 0, 1});
             // An empty array is passed as a null pointer by some entries and as the data of an
             // empty vector, which need not be null, by others, so the setters meet both forms.
             return m.SetNormals(n == 0 ? nullptr : v.data(), n);
         },
         [](const Mesh& m) { return m.GetTangentSpace().size(); }},
        {"tangents",
         [](Mesh& m, size_t n)
         {
             // The count passed to SetTangents is in vertices, four floats each. The length is
             // read from the tangent space, as for the normals, because both setters write the
             // same records.
             const std::vector<float> v(n * 4, 1.0f);
             return m.SetTangents(v.data(), n);
         },
         [](const Mesh& m) { return m.GetTangentSpace().size(); }},
        {"uv",
         [](Mesh& m, size_t n)
         {
             const std::vector<Vector2f> v(n, Vector2f{1, 2});
             return m.SetUV(n == 0 ? nullptr : v.data(), n);
         },
         [](const Mesh& m) { return m.GetUV().size(); }},
        {"uv1",
         [](Mesh& m, size_t n)
         {
             const std::vector<Vector2f> v(n, Vector2f{1, 2});
             return m.SetUV1(v.data(), n);
         },
         [](const Mesh& m) { return m.GetUV1().size(); }},
        {"colors",
         [](Mesh& m, size_t n)
         {
             const std::vector<ColorRGBA> v(n, ColorRGBA{1, 0, 0, 1});
             return m.SetColors(v.data(), n);
         },
         [](const Mesh& m) { return m.GetColors().size(); }},
        {"colors",
         [](Mesh& m, size_t n)
         {
             const std::vector<ColorRGBA32> v(n, ColorRGBA32{1, 2, 3, 4});
             return m.SetColors32(n == 0 ? nullptr : v.data(), n);
         },
         [](const Mesh& m) { return m.GetColors().size(); }},
        {"boneWeights",
         [](Mesh& m, size_t n)
         {
             const std::vector<BoneInfluence> v(n);
             return m.SetBoneWeights(v.data(), n);
         },
         [](const Mesh& m) { return m.GetSkin().size(); }},
    };
    return setters;
}

// A wrong count is refused with the channel's message; an empty array
// empties the channel. Neither tells the users.
TEST(MeshChannels, WrongCountsAreRefusedAndEmptyArraysEmptyQuietly)
{
    for (const ChannelSetter& setter : ChannelSetters())
    {
        SCOPED_TRACE(setter.channel);
        MeshPtr mesh = MakeQuadMesh();
        // The channel is filled before the user joins, so the user's list covers only the refused
        // calls and the emptying.
        ASSERT_TRUE(setter.set(*mesh, 4));
        Log messages;
        MeshUserPtr user = MakeMeshUser("user", messages);
        user->Use(*mesh);

        LogCapture log;
        // One too few and one too many for the quad's four vertices.
        EXPECT_FALSE(setter.set(*mesh, 3));
        EXPECT_FALSE(setter.set(*mesh, 5));
        EXPECT_TRUE(log.Contains(OutOfBounds(setter.channel))) << log.GetText();
        EXPECT_EQ(setter.length(*mesh), 4u);

        // The refusals are cleared away, so the check below shows that emptying a channel logs
        // nothing.
        log.Clear();
        EXPECT_TRUE(setter.set(*mesh, 0));
        EXPECT_EQ(setter.length(*mesh), 0u);
        EXPECT_EQ(log.GetText(), "");
        EXPECT_EQ(messages, Log{});
    }
}

TEST(MeshChannels, NormalsAndTangentsShareOneRecordPerVertex)
{
    MeshPtr mesh = MakeQuadMesh();
    const std::vector<Vector3f> normals(4, Vector3f{0, 0, -1});
    ASSERT_TRUE(mesh->SetNormals(normals.data(), 4));
    // With normals alone, the rest of the record is filled with the tangent (1, 0, 0) and the sign
    // 1.
    EXPECT_EQ(mesh->GetTangentSpace()[2], (Tangent{{0, 0, -1}, {1, 0, 0}, 1}));

    std::vector<float> tangents(16, 0.0f);
    // Vertex 2 owns floats 8 to 11, so these two are its tangent's x and its sign.
    tangents[8] = 0.5f;
    tangents[11] = -1;
    ASSERT_TRUE(mesh->SetTangents(tangents.data(), 4));
    // The normal set earlier survives; SetTangents replaces only the tangent and the sign.
    EXPECT_EQ(mesh->GetTangentSpace()[2], (Tangent{{0, 0, -1}, {0.5f, 0, 0}, -1}));
    EXPECT_EQ(mesh->GetTangentSpace()[0], (Tangent{{0, 0, -1}, {0, 0, 0}, 0}));
}

TEST(MeshChannels, FloatColoursAreStoredAsRoundedBytes)
{
    MeshPtr mesh = MakeQuadMesh();
    const std::vector<ColorRGBA> colors(4, ColorRGBA{1, 0.5f, -3, 0.2f});
    ASSERT_TRUE(mesh->SetColors(colors.data(), 4));
    // 0.5 times 255 is 127.5 and rounds up to 128, -3 is clamped to 0, and 0.2 times 255 is 51.
    EXPECT_EQ(mesh->GetColors()[3], (ColorRGBA32{255, 128, 0, 51}));
}

TEST(MeshMessages, EachChangeTellsEveryUserInOrderWhatChanged)
{
    const Vector2f uv[4] = {};
    const Matrix4x4f pose = kIdentityMatrix4x4f;
    const BoneInfluence skin[4] = {};
    const struct
    {
        const char* what;
        std::function<void(Mesh&)> change;
        // The messages expected from both users in the order they joined; the bind poses case
        // expects none.
        Log messages;
    } cases[] = {
        {"bind poses", [&](Mesh& m) { m.SetBindposes(&pose, 1); }, {}},
        {"bounds",
         [](Mesh& m) {
             m.SetBounds(AABB{{1, 1, 1}, {2, 2, 2}});
         },
         {"a OnDidModifyMeshBounds", "b OnDidModifyMeshBounds"}},
        {"recalculated bounds",
         [](Mesh& m) { m.RecalculateBounds(); },
         {"a OnDidModifyMeshBounds", "b OnDidModifyMeshBounds"}},
        {"uv", [&](Mesh& m) { m.SetUV(uv, 4); }, {"a OnDidModifyMesh", "b OnDidModifyMesh"}},
        {"bone weights", [&](Mesh& m) { m.SetBoneWeights(skin, 4); }, {"a OnDidModifyMesh", "b OnDidModifyMesh"}},
        {"clear", [](Mesh& m) { m.Clear(); }, {"a OnDidModifyMesh", "b OnDidModifyMesh"}},
        {"channels written directly",
         [](Mesh& m) { m.SetChannelsDirty(false, true); },
         {"a OnDidModifyMesh", "b OnDidModifyMesh"}},
        {"indices",
         [](Mesh& m)
         {
             // With flags of 0 the values are read as 32-bit indices forming a plain triangle
             // list.
             const uint32_t triangle[] = {3, 2, 1};
             m.SetIndices(triangle, 3, 0, 0);
         },
         {"a OnDidModifyMesh", "b OnDidModifyMesh"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshPtr mesh = MakeQuadMesh();
        Log messages;
        MeshUserPtr a = MakeMeshUser("a", messages);
        MeshUserPtr b = MakeMeshUser("b", messages);
        a->Use(*mesh);
        b->Use(*mesh);
        c.change(*mesh);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(MeshMessages, ClearEmptiesTheGeometryButKeepsBindPosesAndBounds)
{
    MeshPtr mesh = MakeQuadMesh();
    const Matrix4x4f pose = kIdentityMatrix4x4f;
    mesh->SetBindposes(&pose, 1);
    // Taken before Clear, because the bounds are compared with what they were and not recomputed
    // from the emptied mesh.
    const AABB bounds = mesh->GetBounds();
    mesh->Clear();
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    // Clearing leaves one empty sub-mesh, as in a new mesh, and not zero of them.
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMeshes()[0], SubMesh());
    EXPECT_EQ(mesh->GetBindposes().size(), 1u);
    EXPECT_EQ(mesh->GetBounds(), bounds);
}

TEST(MeshMessages, AUserMayLeaveWhileHandlingAndDeletionIsTheLastMessage)
{
    MeshPtr mesh = MakeQuadMesh();
    Log messages;
    MeshUserPtr leaving = MakeMeshUser("leaving", messages);
    MeshUserPtr staying = MakeMeshUser("staying", messages);
    leaving->Use(*mesh);
    staying->Use(*mesh);
    // From now on this user takes itself off the mesh's list while the mesh is still going through
    // it. The user after it must not be skipped because of that.
    leaving->leaveOnMessage = true;

    mesh->SetChannelsDirty(true, false);
    EXPECT_FALSE(leaving->IsUser());
    // Only the remaining user hears of the second change.
    mesh->SetChannelsDirty(true, false);
    // Destroying the mesh sends the delete message to whoever is still registered and ends their
    // registration, so no user keeps pointing at a mesh that is gone.
    mesh.reset();
    EXPECT_EQ(messages, (Log{"leaving OnDidModifyMesh", "staying OnDidModifyMesh", "staying OnDidModifyMesh",
                             "staying OnDidModifyMeshDelete"}));
    EXPECT_FALSE(staying->IsUser());
}

TEST(MeshSkin, InfluencesComeInTheFormOfTheBonesPerVertex)
{
    MeshPtr mesh = MakeQuadMesh();
    // Without bone weights there is no form to hand out.
    EXPECT_EQ(mesh->GetSkinInfluences(4), nullptr);
    BoneInfluence skin[4];
    // Reduced to two bones, the weights 0.6 and 0.2 are divided by their sum of 0.8, which gives
    // 0.75 and 0.25.
    skin[0] = {{0.6f, 0.2f, 0.2f, 0}, {7, 3, 1, 0}};
    skin[1] = {{0, 0, 1, 0}, {2, 5, 6, 0}};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 4));

    // The form with four bones is the stored array itself, not a copy.
    EXPECT_EQ(mesh->GetSkinInfluences(4), mesh->GetSkin().data());
    // The result is untyped; the number of bones asked for decides which type it must be cast to.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluences(2));
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    EXPECT_EQ(two[0].boneIndex[1], 3);
    // No weight on either of the first two bones: the first takes the vertex.
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    // The form with one bone is a bare index per vertex, without a weight.
    const int32_t* one = static_cast<const int32_t*>(mesh->GetSkinInfluences(1));
    EXPECT_EQ(one[0], 7);
    // The first slot's bone is taken even though this vertex has its whole weight on the third.
    EXPECT_EQ(one[1], 2);

    // New weights rebuild the reduced forms.
    skin[0].boneIndex[0] = 9;
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 4));
    // The form is asked for again after the change; a pointer from before it should not be relied
    // on.
    EXPECT_EQ(static_cast<const int32_t*>(mesh->GetSkinInfluences(1))[0], 9);
}

TEST(MeshSkin, EachFormRecordsTheBoneIndicesItHandsOut)
{
    MeshPtr mesh = MakeQuadMesh();
    BoneInfluence influences[4] = {};
    influences[1].boneIndex[0] = 3;
    influences[2].boneIndex[1] = 5;
    influences[3].boneIndex[3] = -2;
    ASSERT_TRUE(mesh->SetBoneWeights(influences, 4));
    // Each form looks only at the slots it hands out. Slot 0 holds 0, 3, 0 and 0, so one bone
    // gives 0 to 3; slot 1 adds the 5; the -2 in slot 3 shows up only with four bones.
    struct Case
    {
        int bonesPerVertex;
        int smallest;
        int largest;
    } cases[] = {{1, 0, 3}, {2, 0, 5}, {4, -2, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bonesPerVertex);
        EXPECT_EQ(mesh->GetSkinBoneIndexRange(c.bonesPerVertex).largest, -1) << "unknown before the form is made";
        // Called for its side effect: building the form is what records the range.
        mesh->GetSkinInfluences(c.bonesPerVertex);
        EXPECT_EQ(mesh->GetSkinBoneIndexRange(c.bonesPerVertex).smallest, c.smallest);
        EXPECT_EQ(mesh->GetSkinBoneIndexRange(c.bonesPerVertex).largest, c.largest);
    }
    // New weights forget the forms and their ranges.
    influences[1].boneIndex[0] = 0;
    ASSERT_TRUE(mesh->SetBoneWeights(influences, 4));
    mesh->GetSkinInfluences(1);
    // Vertex 1 held the only index other than 0 in slot 0, so the largest is now 0.
    EXPECT_EQ(mesh->GetSkinBoneIndexRange(1).largest, 0);
    // The form with two bones has not been asked for since the new weights, so its range is
    // unknown again.
    EXPECT_EQ(mesh->GetSkinBoneIndexRange(2).largest, -1);
}
// Two sub-meshes of 16-bit indices: (0, 1, 2) and (1, 3, 2).
MeshPtr MakeTwoSubMeshQuad()
{
    MeshPtr mesh = MakeQuadMesh();
    // The count is raised first, because SetIndices refuses a sub-mesh that does not exist yet.
    mesh->SetSubMeshCount(2);
    const uint16_t first[] = {0, 1, 2};
    const uint16_t second[] = {1, 3, 2};
    mesh->SetIndices(first, 3, 0, kMeshIndices16Bit);
    mesh->SetIndices(second, 3, 1, kMeshIndices16Bit);
    return mesh;
}

TEST(MeshIndices, SettingOneSubMeshMovesTheOnesAfterIt)
{
    MeshPtr mesh = MakeTwoSubMeshQuad();
    // Three indices of two bytes stand before the second sub-mesh.
    ASSERT_EQ(mesh->GetSubMeshes()[1].firstByte, 6u);
    const uint16_t six[] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(mesh->SetIndices(six, 6, 0, kMeshIndices16Bit));
    // Six indices take 12 bytes, so the second sub-mesh moves from 6 to 12 and the buffer grows to
    // 12 + 6 = 18 bytes.
    EXPECT_EQ(mesh->GetSubMeshes()[1].firstByte, 12u);
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 18u);
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 1, 3, 2}));

    // A strip keeps its length and counts only its real triangles.
    const uint32_t strip[] = {0, 1, 2, 2, 2, 3, 1};
    // The strip's steps are (0, 1, 2), three that repeat a vertex and are skipped, and (2, 3, 1),
    // so seven indices give two triangles.
    ASSERT_TRUE(mesh->SetIndices(strip, 7, 1, kMeshIndicesStrip | kMeshIndicesRebuildCollision));
    EXPECT_EQ(mesh->GetSubMeshes()[1].isTriStrip, 2u);
    EXPECT_EQ(mesh->GetSubMeshes()[1].triangleCount, 2u);
    mesh->GetTrianglesOfSubMesh(1, triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2, 2, 3, 1}));
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 4);
    // Two triangles from each sub-mesh, three indices apiece.
    EXPECT_EQ(mesh->GetCollisionTriangles().size(), 12u);
}

TEST(MeshIndices, RefusalsLeaveTheIndicesAsTheyWere)
{
    // All seven values are valid vertices, so the list of seven fails by its length alone, and the
    // sub-mesh cases, which use the first three, by their sub-mesh number.
    const uint32_t seven[] = {0, 1, 2, 3, 2, 1, 0};
    // 70000 lies beyond the four vertices and also beyond what a 16-bit index can hold.
    const uint32_t past[] = {0, 1, 70000};
    const struct
    {
        const char* what;
        const uint32_t* values;
        size_t count;
        int subMesh;
        uint32_t flags;
        std::string message;
    } cases[] = {
        {"sub-mesh past the last", seven, 3, 2, 0, "Failed setting triangles. Submesh index is out of bounds."},
        {"negative sub-mesh", seven, 3, -1, 0, "Failed setting triangles. Submesh index is out of bounds."},
        {"a list of seven", seven, 7, 0, 0,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"an index past the vertices", past, 3, 0, 0,
         "Failed setting triangles. Some indices are referencing out of bounds vertices."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshPtr mesh = MakeTwoSubMeshQuad();
        const std::vector<uint8_t> before = mesh->GetIndexBuffer();
        LogCapture log;
        EXPECT_FALSE(mesh->SetIndices(c.values, c.count, c.subMesh, c.flags));
        EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
        EXPECT_EQ(mesh->GetIndexBuffer(), before);
        // The offset of the second sub-mesh is checked too, as a refusal must not move the parts
        // behind the one addressed.
        EXPECT_EQ(mesh->GetSubMeshes()[1].firstByte, 6u);
    }
}

TEST(MeshIndices, TheSubMeshCountCutsOrExtendsTheIndexBuffer)
{
    MeshPtr mesh = MakeTwoSubMeshQuad();
    mesh->SetSubMeshCount(3);
    ASSERT_EQ(mesh->GetSubMeshCount(), 3);
    // The added sub-mesh is empty and starts at the end of the buffer, after two parts of 6 bytes.
    EXPECT_EQ(mesh->GetSubMeshes()[2], (SubMesh{12, 0, 0, 0}));
    mesh->SetSubMeshCount(1);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    // Lowering the count also cuts off the indices of the dropped sub-meshes.
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 6u);
    // Zero is accepted, although a new or cleared mesh has one sub-mesh.
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0);
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());

    LogCapture log;
    // Filled beforehand to show that a failed call empties the output and does not leave old
    // triangles in it.
    std::vector<uint32_t> triangles = {5};
    EXPECT_FALSE(mesh->GetTrianglesOfSubMesh(0, triangles));
    EXPECT_TRUE(triangles.empty());
    EXPECT_TRUE(log.Contains("Failed getting triangles. Submesh index is out of bounds."));
}
} // namespace
