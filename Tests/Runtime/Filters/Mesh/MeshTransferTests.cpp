/*
 * Tests how a mesh is written to and read back from serialized bytes. Some tests compare the type
 * tree or the bytes with hand-written ones; the others send a mesh through a whole serialized
 * file, in either byte order and by either reader, and compare what comes back. Meshes whose
 * fields contradict each other must arrive emptied, with the reason logged. The hand-written
 * streams repeat the field order that the first test lists, so a change of layout has to be made
 * in all of them.
 */
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/StoredTypeTree.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Position, normal and uv bound, as a lit textured pass asks.
const ChannelBinding& AllChannelsBinding()
{
    // The lambda runs on the first call only; later calls share the finished binding.
    static const ChannelBinding binding = []
    {
        ChannelBinding b;
        b.Bind(kChannelSourceVertex, kBindTargetVertex);
        b.Bind(kChannelSourceNormal, kBindTargetNormal);
        b.Bind(kChannelSourceTexCoord, kBindTargetTexCoord0);
        return b;
    }();
    return binding;
}

// A mesh with every field filled: two sub-meshes (a list and a strip), every
// channel, skin, bind poses and collision data.
MeshPtr MakeFullMesh(bool use16BitIndices)
{
    // No setter selects 32-bit indices, so that width has to come from a mesh read from bytes. The
    // index arrays below are 32-bit sources for both widths, which is why their flags leave out
    // kMeshIndices16Bit.
    MeshPtr mesh = use16BitIndices ? MakeMesh() : MakeMeshWith32BitIndices();
    mesh->SetName("Rock");
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}, {2, 0, -1}};
    mesh->SetVertices(vertices, 5);
    // Comes before the indices, because the second SetIndices call addresses sub-mesh 1.
    mesh->SetSubMeshCount(2);
    const uint32_t list[] = {0, 1, 2, 2, 1, 3};
    // Four strip indices make two triangles, (1, 3, 4) and (3, 4, 4), the second of them
    // degenerate.
    const uint32_t strip[] = {1, 3, 4, 4};
    mesh->SetIndices(list, 6, 0, kMeshIndicesRebuildCollision);
    mesh->SetIndices(strip, 4, 1, kMeshIndicesStrip | kMeshIndicesRebuildCollision);
    const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    mesh->SetNormals(normals, 5);
    const Vector2f uv[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f}};
    mesh->SetUV(uv, 5);
    const Vector2f uv1[] = {{0.1f, 0}, {0.2f, 0}, {0.3f, 0}, {0.4f, 0}, {0.5f, 0}};
    mesh->SetUV1(uv1, 5);
    const ColorRGBA32 colors[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {17, 18, 19, 20}};
    mesh->SetColors32(colors, 5);
    BoneInfluence skin[5];
    // The weights add up to 1, and the first bone index differs for each vertex, so entries read
    // in the wrong order do not compare equal.
    for (int i = 0; i < 5; ++i)
        skin[i] = {{0.5f, 0.25f, 0.25f, 0}, {i, 1, 0, 0}};
    mesh->SetBoneWeights(skin, 5);
    Matrix4x4f poses[2] = {kIdentityMatrix4x4f, kIdentityMatrix4x4f};
    // Two off-diagonal entries without a mirrored partner make this pose differ from its transpose
    // and from the first pose.
    poses[1].Get(0, 3) = 7;
    poses[1].Get(2, 1) = -2;
    mesh->SetBindposes(poses, 2);
    return mesh;
}

// Compares the stored fields in stream order, one line for each field the layout test lists; a new
// stored field needs a line here, or its loss goes unnoticed. EXPECT lets the remaining fields be
// compared after one differs.
void ExpectSameMesh(const Mesh& read, const Mesh& written)
{
    EXPECT_EQ(read.GetName(), written.GetName());
    EXPECT_EQ(read.Uses16BitIndices(), written.Uses16BitIndices());
    EXPECT_EQ(read.GetIndexBuffer(), written.GetIndexBuffer());
    EXPECT_EQ(read.GetSubMeshes(), written.GetSubMeshes());
    EXPECT_EQ(read.GetVertices(), written.GetVertices());
    EXPECT_EQ(read.GetSkin(), written.GetSkin());
    EXPECT_EQ(read.GetBindposes(), written.GetBindposes());
    EXPECT_EQ(read.GetUV(), written.GetUV());
    EXPECT_EQ(read.GetUV1(), written.GetUV1());
    EXPECT_EQ(read.GetTangentSpace(), written.GetTangentSpace());
    EXPECT_EQ(read.GetBounds(), written.GetBounds());
    EXPECT_EQ(read.GetColors(), written.GetColors());
    EXPECT_EQ(read.GetCollisionTriangles(), written.GetCollisionTriangles());
    EXPECT_EQ(read.GetCollisionVertexCount(), written.GetCollisionVertexCount());
    EXPECT_EQ(read.GetMeshUsageFlags(), written.GetMeshUsageFlags());
}

// Selects the read path by the layout stored in the file: kStream stores the mesh's own type tree,
// so fields are taken by position, while kByName forces a lookup of each field.
enum class Reader
{
    kStream,
    kByName
};

// Stores the mesh alone in a serialized file of either byte order and loads
// it as a level is loaded: read, checked and finished by the player's file
// manager, then no longer bound to the file. kByName stores a layout with
// one more field, so the reader goes by field names.
MeshPtr LoadThroughFile(Mesh& written, bool bigEndian, Reader reader)
{
    // The bytes and the tree come from the same mesh and must go on describing each other, so
    // whatever is added to one below is added to the other.
    Bytes bytes = WriteObjectBytes(written, {});
    TypeTree tree;
    BuildObjectTypeTree(written, tree, kTransferBuildingForFile);
    if (bigEndian)
    {
        // The writer reverses values by the tree, which sees the indices as
        // bytes; a big-endian file holds them reversed as well.
        const size_t start = 4 + (written.GetName().size() + 3) / 4 * 4 + 8;
        // The start offset skips the name's length, the name padded to four bytes, the index width
        // and the byte count of the buffer. For "Rock" that is 4 + 4 + 8 = 16.
        const int size = written.GetIndexSize();
        // The swap counts indices, not bytes: the ten indices of the full mesh take 20 bytes at 16
        // bits, which gives 20 / 2 = 10 swaps of two bytes.
        SwapEndianArray(bytes.data() + start, size, written.GetIndexBuffer().size() / size_t(size));
    }
    // The extra field goes behind the last one, so the offsets used above stay valid.
    if (reader == Reader::kByName)
        AppendLaterIntField(tree, bytes);
    SerializedFileWriter writer(6, bigEndian);
    writer.AddObject(1, Mesh::kClassID, Mesh::kClassID, tree, bytes);
    Mesh* mesh = ObjectCast<Mesh>(LoadObjectOfBuiltFile(writer.Build(), 1));
    // ASSERT_NE cannot be used in a function that returns a value, so a null mesh is passed on and
    // the callers assert on it.
    EXPECT_NE(mesh, nullptr);
    return MeshPtr(mesh);
}

// An empty mesh is enough here, since the tree describes the fields and their element types rather
// than the contents.
TEST(MeshTransfer, TheStoredLayoutListsTheFieldsInStreamOrder)
{
    MeshPtr mesh = MakeMesh();
    TypeTree tree;
    BuildObjectTypeTree(*mesh, tree, kTransferBuildingForFile);
    EXPECT_EQ(tree.m_Type, "Mesh");
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
    {
        fields.push_back(child.m_Name + ":" + child.m_Type);
        EXPECT_EQ(child.m_MetaFlag & 1u, 1u) << child.m_Name;
    }
    // Order matters as much as the names: the stream reader has only the position to go by. The
    // streams written by hand in these tests and in MakeMeshWith32BitIndices follow this list.
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "m_Name:string", "m_Use16BitIndices:int", "m_IndexBuffer:vector", "m_SubMeshes:vector",
                          "m_Vertices:vector", "m_Skin:vector", "m_BindPose:vector", "m_UV:vector", "m_UV1:vector",
                          "m_TangentSpace:vector", "m_LocalAABB:AABB", "m_Colors:vector", "m_CollisionTriangles:vector",
                          "m_CollisionVertexCount:int", "m_MeshUsageFlags:int"}));
    // Only the index bytes are followed by alignment.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_IndexBuffer.Array")->m_MetaFlag & 0x4000u, 0x4000u);
    // Typed as bytes, the indices are passed over when values are reversed by the tree.
    // LoadThroughFile therefore swaps them itself for a big-endian file.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_IndexBuffer.Array.data")->m_Type, "UInt8");
    // A vertex is three floats, 12 bytes, so this array ends on a four-byte boundary without
    // padding.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Vertices.Array")->m_MetaFlag & 0x4000u, 0u);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Colors.Array.data")->m_Type, "ColorRGBA");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Skin.Array.data.boneIndex[3]")->m_Type, "int");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_TangentSpace.Array.data.handedness")->m_Type, "float");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_SubMeshes.Array.data.triangleCount")->m_Type, "UInt32");
}

// Pins the exact stored bytes, which a round trip cannot do: a change made alike in writing and
// reading would pass there and fail here.
TEST(MeshTransfer, OneTriangleIsStoredByteForByte)
{
    MeshPtr mesh = MakeMesh();
    mesh->SetName("t");
    const Vector3f vertices[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    mesh->SetVertices(vertices, 3);
    const uint16_t indices[] = {0, 1, 2};
    mesh->SetIndices(indices, 3, 0, kMeshIndices16Bit);

    StoredBytes expected;
    expected.String("t").Int(1);
    // The count is in bytes, not indices: three 16-bit indices make 6, low byte first. Two bytes
    // of padding then bring the stream back to a multiple of four.
    expected.Int(6).Byte(0).Byte(0).Byte(1).Byte(0).Byte(2).Byte(0).Align();
    // One sub-mesh: first byte 0, three indices, not a strip, one triangle.
    expected.Int(1).Int(0).Int(3).Int(0).Int(1);
    expected.Int(3);
    for (const Vector3f& v : vertices)
        expected.Float(v.x).Float(v.y).Float(v.z);
    // Empty skin, bind poses, uv, uv1 and tangent space.
    expected.Int(0).Int(0).Int(0).Int(0).Int(0);
    // Bounds are stored as centre and half size. The vertices span (1, 2, 3) to (7, 8, 9), so the
    // centre is (4, 5, 6) and the half size 3 on each axis.
    expected.Float(4).Float(5).Float(6).Float(3).Float(3).Float(3);
    // No colours, no collision triangles, a collision vertex count of 0 and no usage flags. The
    // collision data stay empty because SetIndices was not given the rebuild flag.
    expected.Int(0).Int(0).Int(0).Int(0);
    EXPECT_EQ(WriteObject(*mesh), expected.Get());
}

// Runs the full mesh through the eight combinations of index width, byte order and reader. Each
// one builds its own mesh, and the trace names the combination that failed.
TEST(MeshTransfer, EveryReaderInEitherByteOrderGivesBackTheWrittenMesh)
{
    for (bool use16Bit : {true, false})
    {
        for (bool bigEndian : {false, true})
        {
            for (Reader reader : {Reader::kStream, Reader::kByName})
            {
                SCOPED_TRACE(testing::Message()
                             << (use16Bit ? "16-bit" : "32-bit") << " indices, " << (bigEndian ? "big" : "little")
                             << "-endian, " << (reader == Reader::kStream ? "stream" : "by name"));
                MeshPtr written = MakeFullMesh(use16Bit);
                // Capturing starts after the mesh is built, so the empty log expected below speaks
                // for the load alone.
                LogCapture log;
                MeshPtr read = LoadThroughFile(*written, bigEndian, reader);
                ASSERT_NE(read, nullptr);
                ExpectSameMesh(*read, *written);
                EXPECT_EQ(log.GetText(), "");
            }
        }
    }
}

// Each case breaks one rule between the fields by writing through the mesh's mutable getters or by
// an order of setters that leaves old data behind. Writing stores the contradiction as it is; the
// load has to find it, log it and empty the mesh.
TEST(MeshTransfer, StoredDataThatDoNotFitTogetherEmptyTheMeshWithTheirReason)
{
    // The cases start from four vertices and six 16-bit indices, 12 bytes. Setting byte 4 to 9
    // turns the third index from 2 into 9, past the last vertex, and an indexCount of 9 would need
    // 18 bytes. A copy of sub-mesh 0 begins at byte 0 again, inside a range already taken, and is
    // reported as lying outside too.
    const struct
    {
        const char* what;
        std::function<void(Mesh&)> spoil;
        std::string reason;
    } cases[] = {
        {"an index past the vertices", [](Mesh& m) { m.GetIndexBuffer()[4] = 9; },
         "an index points past its 4 vertices"},
        {"a short uv array", [](Mesh& m) { m.GetUV().pop_back(); }, "m_UV holds 3 entries for 4 vertices"},
        {"a long colour array", [](Mesh& m) { m.GetColors().push_back({}); },
         "m_Colors holds 5 entries for 4 vertices"},
        {"a short tangent array", [](Mesh& m) { m.GetTangentSpace().resize(1); },
         "m_TangentSpace holds 1 entries for 4 vertices"},
        {"a sub-mesh past the index buffer", [](Mesh& m) { m.GetSubMeshes()[0].indexCount = 9; },
         "sub-mesh 0 lies outside its index buffer"},
        {"a sub-mesh far past the index buffer", [](Mesh& m) { m.GetSubMeshes()[0].firstByte = 0xFFFFFFF0u; },
         "sub-mesh 0 lies outside its index buffer"},
        {"sub-meshes that overlap", [](Mesh& m) { m.GetSubMeshes().push_back(m.GetSubMeshes()[0]); },
         "sub-mesh 1 lies outside its index buffer"},
        {"a list counting more triangles than its indices hold",
         [](Mesh& m) { m.GetSubMeshes()[0].triangleCount = 0x7FFFFFFFu; },
         "sub-mesh 0 counts more triangles than its indices hold"},
        {"a strip counting more triangles than its indices hold",
         [](Mesh& m)
         {
             // A strip of n indices holds n - 2 triangles, so six indices hold four; the 5 set
             // here is the smallest count that is too high.
             SubMesh& strip = m.GetSubMeshes()[0];
             strip.isTriStrip = 1;
             strip.triangleCount = strip.indexCount - 1;
         },
         "sub-mesh 0 counts more triangles than its indices hold"},
        {"half an index", [](Mesh& m) { m.GetIndexBuffer().push_back(0); },
         "the index buffer of 13 bytes is not made of 2-byte indices"},
        {"collision triangles past the vertices",
         [](Mesh& m)
         {
             // Collision data of four vertices, then only three of them.
             m.RebuildCollisionTriangles();
             // Without the rebuild flag the collision triangles still name vertex 3. The indices
             // shrink before the vertices, so that the drawn triangles stay within the three that
             // remain and only the collision data are wrong.
             const uint16_t fewer[] = {0, 1, 2};
             m.SetIndices(fewer, 3, 0, kMeshIndices16Bit);
             const Vector3f three[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
             m.SetVertices(three, 3);
         },
         "its collision triangles point past their vertices"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh mesh for each case keeps one contradiction from hiding the next.
        MeshPtr written = MakeQuadMesh();
        written->SetName("Rock");
        // The channels need entries before they are spoiled: pop_back on an empty uv array would
        // be undefined.
        const std::vector<Vector2f> uv(4, Vector2f{1, 1});
        const std::vector<ColorRGBA32> colors(4, ColorRGBA32{1, 1, 1, 1});
        const std::vector<Vector3f> normals(4, Vector3f{0, 0, 1});
        written->SetUV(uv.data(), 4);
        written->SetColors32(colors.data(), 4);
        written->SetNormals(normals.data(), 4);
        c.spoil(*written);
        for (Reader reader : {Reader::kStream, Reader::kByName})
        {
            LogCapture log;
            MeshPtr read = LoadThroughFile(*written, false, reader);
            // Inconsistent data do not make the load fail: the object still exists, but empty.
            ASSERT_NE(read, nullptr);
            EXPECT_TRUE(
                log.Contains("Mesh \"Rock\" is stored with inconsistent data (" + c.reason + ") and is emptied."))
                << log.GetText();
            EXPECT_EQ(read->GetVertexCount(), 0);
            EXPECT_TRUE(read->GetIndexBuffer().empty());
            EXPECT_TRUE(read->GetUV().empty());
            // An emptied mesh has one default sub-mesh, not none.
            EXPECT_EQ(read->GetSubMeshes(), std::vector<SubMesh>(1));
            VertexChannelMask missing = 0;
            EXPECT_EQ(read->GetVBO(kVertexMaskAll, missing), nullptr);
            // Set up after the load, so its calls and counters cover only the draws below.
            ScopedRecordingDevice device;
            // Sub-mesh 0 exists but has no indices; 1 and 5 are past the end. None of them may
            // draw.
            for (int subMesh : {0, 1, 5})
                read->DrawSubMesh(AllChannelsBinding(), kVertexMaskAll, subMesh);
            EXPECT_EQ(device->CountCalls("Draw "), 0);
            EXPECT_EQ(device->GetStats().GetFrame().vertexBufferUploads, 0);
        }
    }
}

// Sub-meshes are what a mesh draws: stored indices without any sub-mesh are
// kept, but nothing is drawn from them.
TEST(MeshTransfer, AStoredMeshWithoutSubMeshesKeepsItsIndicesAndDrawsNothing)
{
    MeshPtr written = MakeQuadMesh();
    // Cleared through the getter, which leaves the 12 index bytes in place.
    written->GetSubMeshes().clear();
    LogCapture log;
    MeshPtr read = LoadThroughFile(*written, false, Reader::kStream);
    ASSERT_NE(read, nullptr);
    // Having no sub-meshes is not a contradiction, so nothing is logged and the mesh is not
    // emptied.
    EXPECT_EQ(log.GetText(), "");
    EXPECT_EQ(read->GetIndexBuffer(), written->GetIndexBuffer());
    EXPECT_EQ(read->GetSubMeshCount(), 0);
    ScopedRecordingDevice device;
    // With a count of 0 no number is valid, and there is no last sub-mesh to fall back on either.
    for (int subMesh : {-1, 0, 3})
        read->DrawSubMesh(AllChannelsBinding(), kVertexMaskAll, subMesh);
    EXPECT_EQ(device->CountCalls("Draw "), 0);
}

// Stored bytes of a big-endian file written by hand: every 4-byte value
// reversed, the index bytes reversed in units of the index size chosen by
// the first field, the colour bytes as they are.
TEST(MeshTransfer, ABigEndianIndexBufferIsSwappedInUnitsOfItsIndexSizeAndColoursNever)
{
    // The 16-bit case holds 2, 256 and 1, the 32-bit case 2, 1 and 0. Swapping 00 02 01 00 as one
    // 4-byte unit would give 00 01 02 00 instead of 02 00 00 01, so a wrong unit shows. Index 256
    // is past the three vertices and is still kept, since this test only reads and does not run
    // the check made when a file is loaded.
    const struct
    {
        const char* what;
        int32_t use16Bit;
        Bytes storedIndices;
        Bytes indicesInMemory;
    } cases[] = {
        {"16-bit", 1, {0x00, 0x02, 0x01, 0x00, 0x00, 0x01}, {0x02, 0x00, 0x00, 0x01, 0x01, 0x00}},
        {"32-bit",
         0,
         {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
         {0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredBytes stored(true);
        stored.String("").Int(c.use16Bit);
        stored.Int(static_cast<int32_t>(c.storedIndices.size()));
        for (uint8_t byte : c.storedIndices)
            stored.Byte(byte);
        // Adds two bytes after the 6 bytes of the 16-bit case and none after the 12 of the 32-bit
        // case.
        stored.Align();
        stored.Int(1).Int(0).Int(3).Int(0).Int(1);
        stored.Int(3);
        // Counting up from 0 makes the last vertex (6, 7, 8), which is checked below.
        for (int v = 0; v < 9; ++v)
            stored.Float(float(v));
        for (int emptyArrays = 0; emptyArrays < 5; ++emptyArrays)
            stored.Int(0);
        for (int bounds = 0; bounds < 6; ++bounds)
            stored.Float(0);
        // Colour bytes keep their stored order in either byte order.
        stored.Int(3);
        for (uint8_t byte = 1; byte <= 12; ++byte)
            stored.Byte(byte);
        // No collision triangles, a collision vertex count of 0 and usage flags of 4. The last
        // field is not zero, so a reader that lost its place earlier is unlikely to find it.
        stored.Int(0).Int(0).Int(4);
        MeshPtr mesh = MakeMesh();
        ASSERT_EQ(ReadObject(*mesh, stored.Get(), true), int(stored.Get().size()));
        // Reversed as a 4-byte value, the first colour would read {4, 3, 2, 1}.
        EXPECT_EQ(mesh->GetColors(), (std::vector<ColorRGBA32>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}));
        EXPECT_EQ(mesh->GetIndexBuffer(), c.indicesInMemory);
        EXPECT_EQ(mesh->GetSubMeshes()[0].indexCount, 3u);
        EXPECT_EQ(mesh->GetVertices()[2], (Vector3f{6, 7, 8}));
        EXPECT_EQ(mesh->GetMeshUsageFlags(), 4);
    }
}
} // namespace
