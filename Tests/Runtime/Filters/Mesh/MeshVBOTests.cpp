/*
 * Tests how a mesh fills vertex and index buffers and draws from them, using a device that records
 * calls and counts uploads. A request names the channels it wants; the mesh builds or reuses its
 * buffer, reports requested channels it cannot supply, and sends data again only when they are
 * stale or a new channel is wanted. The tests read the recorded buffer back channel by channel and
 * compare it with the mesh's arrays.
 */
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/GfxDevice/RecordingVBO.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Copies the raw memory of a value, so an expected vertex can be compared with the bytes a buffer
// holds for it.
Bytes BytesOf(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return Bytes(bytes, bytes + size);
}

// The recording device is the process's device while a test runs.
class MeshVBOTest : public testing::Test
{
protected:
    RecordingGfxDevice& Device() { return *m_Device; }
    // The counters run on through a test, so a step in the middle of one has to be measured as a
    // difference.
    int VertexUploads() { return Device().GetStats().GetFrame().vertexBufferUploads; }
    int IndexUploads() { return Device().GetStats().GetFrame().indexBufferUploads; }

    // The mesh's buffer for the channels, with the channels it lacked.
    RecordingVBO* Buffer(Mesh& mesh, VertexChannelMask channels, VertexChannelMask& outMissing)
    {
        // The cast holds because the fixture's device is the one that creates the buffers. A null
        // result stays null.
        return static_cast<RecordingVBO*>(mesh.GetVBO(channels, outMissing));
    }

private:
    // Lives in the fixture, so it is there before the test body starts and outlasts the meshes,
    // which are locals of that body.
    ScopedRecordingDevice m_Device;
};

TEST_F(MeshVBOTest, AMeshWithoutIndicesHasNoBuffer)
{
    MeshPtr empty = MakeMesh();
    MeshPtr vertices = MakeQuadMesh();
    // Keeps the four vertices but leaves no sub-mesh to draw them with.
    vertices->SetSubMeshCount(0);
    for (Mesh* mesh : {empty.get(), vertices.get()})
    {
        // The 0xFF is a marker: when GetVBO returns null it leaves the mask untouched, so a caller
        // must not read it then.
        VertexChannelMask missing = 0xFF;
        EXPECT_EQ(mesh->GetVBO(kVertexMaskPosition, missing), nullptr);
        EXPECT_EQ(missing, 0xFFu);
    }
    EXPECT_FALSE(Device().HasCall("CreateVBO"));
    EXPECT_EQ(VertexUploads(), 0);
}

// Channels fall into two groups. Normals, tangents and uv are reported missing and left out of the
// buffer, while uv1 is filled from uv and colour from a default, so neither is reported.
TEST_F(MeshVBOTest, ChannelsTheMeshLacksAreReportedOrStoodInFor)
{
    const struct
    {
        const char* what;
        std::function<void(Mesh&)> fill;
        VertexChannelMask requested;
        VertexChannelMask missing;
    } cases[] = {
        {"normals without tangent space", [](Mesh&) {}, kVertexMaskPosition | kVertexMaskNormal, kVertexMaskNormal},
        {"tangents without tangent space", [](Mesh&) {}, kVertexMaskTangent, kVertexMaskTangent},
        {"uv without uv", [](Mesh&) {}, kVertexMaskUV, kVertexMaskUV},
        {"uv1 from uv",
         [](Mesh& m)
         {
             const Vector2f uv[] = {{0.5f, 1}, {2, 3}, {4, 5}, {6, 7}};
             m.SetUV(uv, 4);
         },
         kVertexMaskPosition | kVertexMaskUV1, 0},
        {"colour without colours", [](Mesh&) {}, kVertexMaskPosition | kVertexMaskColor, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshPtr mesh = MakeQuadMesh();
        c.fill(*mesh);
        // Clears the flag that is tested below, so that only a change made by GetVBO itself can
        // set it.
        mesh->ClearDirtyAfterRead();
        VertexChannelMask missing = 0xFF;
        RecordingVBO* vbo = Buffer(*mesh, c.requested, missing);
        ASSERT_NE(vbo, nullptr);
        EXPECT_EQ(missing, c.missing);
        // Position and normal requested with normal missing leaves position alone. The tangent
        // case leaves no channel at all and still returns a buffer.
        EXPECT_EQ(vbo->GetChannelMask(), c.requested & ~c.missing);
        // Standing in changes no stored value.
        EXPECT_EQ(mesh->GetFlags() & 1u, 0u);
        if ((c.requested & kVertexMaskUV1) != 0)
        {
            // The last vertex's uv, (6, 7), is two floats or 8 bytes, and must reappear as uv1.
            EXPECT_EQ(vbo->GetChannelBytes(3, kVertexChannelUV1), BytesOf(&mesh->GetUV()[3], 8));
        }
        if ((c.requested & kVertexMaskColor) != 0)
        {
            // The default colours can be seen through GetColors as well as in the buffer, one for
            // each of the four vertices.
            EXPECT_EQ(mesh->GetColors(), std::vector<ColorRGBA32>(4, Mesh::kDefaultVertexColor));
            EXPECT_EQ(vbo->GetChannelBytes(2, kVertexChannelColor), (Bytes{255, 255, 255, 255}));
        }
    }
}

TEST_F(MeshVBOTest, NormalsAndTangentsAreReadOutOfTheTangentRecords)
{
    MeshPtr mesh = MakeQuadMesh();
    const Vector3f normals[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    mesh->SetNormals(normals, 4);
    // Four floats a vertex: the tangent, then its handedness. The last tangent, (2, 3, 4), is not
    // of unit length, so a routine that normalised it would fail the byte comparison.
    const float tangents[] = {1, 0, 0, 1, 0, 1, 0, -1, 0, 0, 1, 1, 2, 3, 4, -1};
    mesh->SetTangents(tangents, 4);
    VertexChannelMask missing = 0;
    RecordingVBO* vbo = Buffer(*mesh, kVertexMaskPosition | kVertexMaskNormal | kVertexMaskTangent, missing);
    ASSERT_NE(vbo, nullptr);
    // Position 12, normal 12 and tangent 16 bytes.
    EXPECT_EQ(vbo->GetStride(), 40);
    EXPECT_EQ(vbo->GetChannelBytes(3, kVertexChannelNormal), BytesOf(&normals[3], 12));
    EXPECT_EQ(vbo->GetChannelBytes(3, kVertexChannelTangent), BytesOf(&tangents[12], 16));
    EXPECT_EQ(vbo->GetChannelBytes(1, kVertexChannelPosition), BytesOf(&mesh->GetVertices()[1], 12));
}

// Follows one mesh through a row of requests and changes. The steps build on each other, so their
// order matters.
TEST_F(MeshVBOTest, ChannelsOnceUploadedStayAndOnlyStaleDataIsSentAgain)
{
    MeshPtr mesh = MakeQuadMesh();
    VertexChannelMask missing = 0;
    ASSERT_NE(mesh->GetVBO(kVertexMaskPosition, missing), nullptr);
    EXPECT_EQ(VertexUploads(), 1);
    EXPECT_EQ(IndexUploads(), 1);

    // A pass that also wants normals refills the vertices once.
    mesh->GetVBO(kVertexMaskPosition | kVertexMaskNormal, missing);
    EXPECT_EQ(missing, kVertexMaskNormal);
    // The mesh has no normals, yet the channel counts as uploaded once it was asked for. Otherwise
    // each such pass would refill the vertices, and the count below would be 3.
    mesh->GetVBO(kVertexMaskPosition | kVertexMaskNormal, missing);
    EXPECT_EQ(VertexUploads(), 2);
    EXPECT_EQ(IndexUploads(), 1);
    // Back to position only: nothing to send, and only requested channels
    // are reported missing.
    missing = 0xFF;
    RecordingVBO* vbo = Buffer(*mesh, kVertexMaskPosition, missing);
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(VertexUploads(), 2);
    EXPECT_EQ(mesh->GetUploadedChannels(), kVertexMaskPosition | kVertexMaskNormal);

    // The changes are applied in turn to the same mesh, so the vertex count raised to 6 by one is
    // what the later ones find.
    const struct
    {
        const char* what;
        std::function<void(Mesh&)> change;
        int vertexUploads;
        int indexUploads;
    } changes[] = {
        {"new indices",
         [](Mesh& m)
         {
             const uint16_t indices[] = {3, 1, 2};
             m.SetIndices(indices, 3, 0, kMeshIndices16Bit);
         },
         0, 1},
        {"moved vertices",
         [](Mesh& m)
         {
             // Four vertices replace four: the indices need not be sent again. When the count
             // changes, as in the next case, both buffers are refilled.
             const std::vector<Vector3f> moved(4, Vector3f{9, 9, 9});
             m.SetVertices(moved.data(), 4);
         },
         1, 0},
        {"more vertices",
         [](Mesh& m)
         {
             const std::vector<Vector3f> more(6, Vector3f{9, 9, 9});
             m.SetVertices(more.data(), 6);
         },
         1, 1},
        {"bone weights",
         [](Mesh& m)
         {
             // Sized by the current vertex count. Bone weights are not among the buffer's
             // channels, so changing them sends nothing.
             const std::vector<BoneInfluence> skin(size_t(m.GetVertexCount()));
             m.SetBoneWeights(skin.data(), skin.size());
         },
         0, 0},
        {"written directly", [](Mesh& m) { m.SetChannelsDirty(true, true); }, 1, 1},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.what);
        const int vertexUploads = VertexUploads();
        const int indexUploads = IndexUploads();
        c.change(*mesh);
        mesh->GetVBO(kVertexMaskPosition, missing);
        // The second request must find nothing stale; if the first did not clear the dirty state,
        // the difference would be 2 instead of 1.
        mesh->GetVBO(kVertexMaskPosition, missing);
        EXPECT_EQ(VertexUploads() - vertexUploads, c.vertexUploads);
        EXPECT_EQ(IndexUploads() - indexUploads, c.indexUploads);
    }
    // This pointer was taken before the changes, so the checks also show that the same buffer was
    // refilled, not replaced.
    EXPECT_EQ(vbo->GetVertexCount(), 6);
    EXPECT_EQ(vbo->GetIndexBytes(), mesh->GetIndexBuffer());
}

TEST_F(MeshVBOTest, AnEmptiedChannelIsNotDrawnFromItsOldData)
{
    MeshPtr mesh = MakeQuadMesh();
    const Vector2f uv[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    mesh->SetUV(uv, 4);
    VertexChannelMask missing = 0;
    RecordingVBO* vbo = Buffer(*mesh, kVertexMaskPosition | kVertexMaskUV, missing);
    ASSERT_EQ(vbo->GetChannelMask(), kVertexMaskPosition | kVertexMaskUV);

    mesh->SetUV(nullptr, 0);
    // The result is not needed: the refill goes into the buffer already held in vbo, whose mask
    // then loses the uv.
    Buffer(*mesh, kVertexMaskPosition | kVertexMaskUV, missing);
    EXPECT_EQ(missing, kVertexMaskUV);
    EXPECT_EQ(vbo->GetChannelMask(), kVertexMaskPosition);
}

TEST_F(MeshVBOTest, ChannelSetsWithoutAFastRoutineAreStillInterleaved)
{
    MeshPtr mesh = MakeQuadMesh();
    const std::vector<ColorRGBA32> colors(4, ColorRGBA32{10, 20, 30, 40});
    mesh->SetColors32(colors.data(), 4);
    const Vector2f uv[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    const Vector2f uv1[] = {{5, 5}, {6, 6}, {7, 7}, {8, 8}};
    mesh->SetUV(uv, 4);
    mesh->SetUV1(uv1, 4);
    const std::vector<float> tangents(16, 0.5f);
    mesh->SetTangents(tangents.data(), 4);

    // The uploaded set grows pass by pass into position, colour, uv, uv1
    // and tangent together.
    VertexChannelMask missing = 0;
    mesh->GetVBO(kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV, missing);
    // This request does not name colour or uv, but the buffer keeps the channels of the earlier
    // pass and adds the new ones.
    RecordingVBO* vbo = Buffer(*mesh, kVertexMaskPosition | kVertexMaskUV1 | kVertexMaskTangent, missing);
    EXPECT_EQ(vbo->GetChannelMask(), kVertexMaskAll & ~kVertexMaskNormal);
    // Position 12, colour 4, uv 8, uv1 8 and tangent 16 bytes.
    EXPECT_EQ(vbo->GetStride(), 48);
    EXPECT_EQ(vbo->GetChannelBytes(2, kVertexChannelColor), (Bytes{10, 20, 30, 40}));
    EXPECT_EQ(vbo->GetChannelBytes(2, kVertexChannelUV), BytesOf(&uv[2], 8));
    EXPECT_EQ(vbo->GetChannelBytes(2, kVertexChannelUV1), BytesOf(&uv1[2], 8));
    EXPECT_EQ(vbo->GetChannelBytes(2, kVertexChannelTangent), BytesOf(&tangents[8], 16));
}

// FillVBO writes into the buffer it is given and leaves the mesh's own upload state as it was, so
// the mesh's next GetVBO still has to send its data.
TEST_F(MeshVBOTest, FillingAnotherBufferLeavesTheMeshBufferAlone)
{
    MeshPtr mesh = MakeQuadMesh();
    RecordingVBO own(Device());
    VertexChannelMask missing = 0;
    ASSERT_TRUE(mesh->FillVBO(kVertexMaskPosition | kVertexMaskNormal, missing, own));
    EXPECT_EQ(missing, kVertexMaskNormal);
    EXPECT_EQ(own.GetVertexCount(), 4);
    EXPECT_EQ(own.GetIndexBytes(), mesh->GetIndexBuffer());
    EXPECT_TRUE(mesh->IsVertexDataDirty());
    EXPECT_TRUE(mesh->IsIndexDataDirty());
    EXPECT_EQ(mesh->GetUploadedChannels(), 0u);

    MeshPtr empty = MakeMesh();
    // Without indices there is nothing to fill, which is reported by the return value.
    EXPECT_FALSE(empty->FillVBO(kVertexMaskPosition, missing, own));
}

TEST_F(MeshVBOTest, DrawingASubMeshHandsItsRangeToTheBuffer)
{
    MeshPtr mesh = MakeQuadMesh();
    mesh->SetSubMeshCount(2);
    // Sub-mesh 1 follows the six 16-bit indices of the list, so its range begins at byte 12. Its
    // four strip indices make two triangles.
    const uint16_t strip[] = {0, 1, 2, 3};
    mesh->SetIndices(strip, 4, 1, kMeshIndices16Bit | kMeshIndicesStrip);
    ChannelBinding binding;
    binding.Bind(kChannelSourceVertex, kBindTargetVertex);
    binding.Bind(kChannelSourceNormal, kBindTargetNormal);

    // A number past the end draws the last sub-mesh, here the strip. The 0x2 in each call is the
    // normal channel, which was requested but which the quad does not have.
    const struct
    {
        const char* what;
        int subMesh;
        const char* draw;
    } cases[] = {
        {"the list", 0, "Draw 0 6 strip 0 2 4 missing 0x2"},
        {"the strip", 1, "Draw 12 4 strip 1 2 4 missing 0x2"},
        {"past the last sub-mesh", 7, "Draw 12 4 strip 1 2 4 missing 0x2"},
        // Indices compare unsigned, so a negative one is past the end too.
        {"minus one", -1, "Draw 12 4 strip 1 2 4 missing 0x2"},
        {"the lowest int", std::numeric_limits<int>::min(), "Draw 12 4 strip 1 2 4 missing 0x2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Device().ClearCalls();
        mesh->DrawSubMesh(binding, kVertexMaskPosition | kVertexMaskNormal, c.subMesh);
        // An assertion, because back() in the message below needs at least one recorded call.
        ASSERT_EQ(Device().CountCalls("Draw "), 1);
        EXPECT_TRUE(Device().HasCall(c.draw)) << Device().GetCalls().back();
    }

    // Without sub-meshes nothing is drawn or sent.
    mesh->SetSubMeshCount(0);
    Device().ClearCalls();
    mesh->DrawSubMesh(binding, kVertexMaskPosition, 0);
    // Compares the whole list, so creating a buffer would fail this as well as a draw.
    EXPECT_EQ(Device().GetCalls(), std::vector<std::string>{});
}
} // namespace
