/*
 * Checks that a mesh stored in the first layout, with its triangles in levels of detail, loads
 * with the first level turned into sub-meshes. A current mesh is written out, its type tree is
 * marked with an older version, and the old levels are added to both tree and bytes. The result is
 * packed into a file and loaded like any other. The tests then compare the sub-meshes, the index
 * buffer size and the logged messages.
 */
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/LegacyMeshTree.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One part of a level of detail as the first layout stored it.
struct Part
{
    std::vector<uint16_t> faces; // three per face
    std::vector<uint16_t> strip;
};
using Level = std::vector<Part>;

// Writes the levels in the order in which LegacyMeshLevelsTree has to describe them, because the
// tree is what gives these bytes their meaning on loading. A change to one needs the same change
// in the other.
void AppendLevels(const std::vector<Level>& levels, StoredBytes& bytes)
{
    const auto shorts = [&bytes](const std::vector<uint16_t>& values)
    {
        // Low byte first, so 258 goes in as 2, 1.
        for (uint16_t value : values)
            bytes.Byte(uint8_t(value & 0xFF)).Byte(uint8_t(value >> 8));
    };
    bytes.Int(int32_t(levels.size()));
    for (const Level& level : levels)
    {
        bytes.Int(int32_t(level.size()));
        for (const Part& part : level)
        {
            // Faces are counted in triangles although every index is written, so six indices get
            // the count 2. The strip below is counted in single indices.
            bytes.Int(int32_t(part.faces.size() / 3));
            shorts(part.faces);
            bytes.Int(int32_t(part.strip.size()));
            shorts(part.strip);
            bytes.Int(12345);
        }
    }
}

// A mesh of four vertices whose current fields hold the list (0, 1, 2, 2, 1, 3),
// stored under the given class version, with the old levels appended when
// there are any.
MeshPtr LoadStoredMesh(int version, const std::vector<Level>* levels)
{
    MeshPtr written = MakeQuadMesh();
    std::vector<uint8_t> bytes = WriteObjectBytes(*written, {});
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    // Only the version in the tree changes; the bytes written above keep the current fields.
    tree.m_Version = version;
    if (levels != nullptr)
    {
        // The tree entry and its bytes are both added at the end, so that the order of the fields
        // and the order of the data still agree.
        tree.AddChild() = LegacyMeshLevelsTree();
        StoredBytes stored;
        AppendLevels(*levels, stored);
        bytes.insert(bytes.end(), stored.Get().begin(), stored.Get().end());
    }
    else
    {
        AppendLaterIntField(tree, bytes);
    }
    SerializedFileWriter writer(6, false);
    writer.AddObject(1, Mesh::kClassID, Mesh::kClassID, tree, bytes);
    Mesh* mesh = ObjectCast<Mesh>(LoadObjectOfBuiltFile(writer.Build(), 1));
    // A fatal assertion can't be used in a function that returns a value, so the caller checks for
    // null once more.
    EXPECT_NE(mesh, nullptr);
    return MeshPtr(mesh);
}

// `strip` also decides which getter the test reads the indices with.
struct ExpectedSubMesh
{
    bool strip;
    std::vector<uint32_t> indices;
};

TEST(MeshLegacyLOD, TheFirstLevelOfAFirstLayoutMeshBecomesItsSubMeshes)
{
    // In the first level, part one has both faces and a strip, part two only a strip, and part
    // three neither. The second level would add the triangle (1, 2, 3), which must not appear.
    const std::vector<Level> twoLevels = {
        {{{0, 1, 2}, {3, 2, 1}}, {{}, {1, 3, 2, 0}}, {{}, {}}},
        {{{1, 2, 3}, {}}},
    };
    // Index 9 is past the four vertices. The good part behind it shows that loading goes on after
    // a refused one.
    const std::vector<Level> badIndex = {{{{0, 1, 9}, {}}, {{2, 1, 3}, {}}}};
    // An empty list of levels is stored as a field with the count 0, unlike the null pointer, for
    // which no such field is written.
    const std::vector<Level> none;
    const char* const kOutOfBounds = "Failed setting triangles. Some indices are referencing out of bounds vertices.";
    struct Case
    {
        const char* what;
        int version;
        const std::vector<Level>* levels;
        std::vector<ExpectedSubMesh> expected;
        // Null means that nothing containing "Failed" may be logged.
        const char* message;
    } cases[] = {
        {"two levels: faces win over a strip, a part with neither is an empty strip",
         1,
         &twoLevels,
         {{false, {0, 1, 2}}, {true, {1, 3, 2, 0}}, {true, {}}},
         nullptr},
        {"an index past the vertices leaves its part empty",
         1,
         &badIndex,
         {{false, {}}, {false, {2, 1, 3}}},
         kOutOfBounds},
        {"no level at all", 1, &none, {}, nullptr},
        {"no stored levels", 1, nullptr, {}, nullptr},
        {"a second-layout mesh ignores stored levels", 2, &twoLevels, {{false, {0, 1, 2, 2, 1, 3}}}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Has to exist before the load, since the messages come while the mesh is being read.
        LogCapture log;
        MeshPtr mesh = LoadStoredMesh(c.version, c.levels);
        ASSERT_NE(mesh.get(), nullptr);
        EXPECT_TRUE(mesh->Uses16BitIndices());
        // Must hold before the loop, which indexes the sub-meshes by the expected count.
        ASSERT_EQ(mesh->GetSubMeshCount(), int(c.expected.size()));
        size_t indexCount = 0;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(mesh->GetSubMeshes()[i].isTriStrip != 0, c.expected[i].strip);
            std::vector<uint32_t> indices;
            if (c.expected[i].strip)
                mesh->GetTriangleStrip(int(i), indices);
            else
                mesh->GetTrianglesOfSubMesh(int(i), indices);
            EXPECT_EQ(indices, c.expected[i].indices);
            indexCount += c.expected[i].indices.size();
        }
        // Two bytes per index over all sub-meshes: the first case has 3 + 4 + 0 = 7 indices and so
        // 14 bytes. A refused part may leave nothing behind, so the bad-index case has only 6.
        EXPECT_EQ(mesh->GetIndexBuffer().size(), indexCount * 2);
        if (c.message != nullptr)
            EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
        else
            EXPECT_FALSE(log.Contains("Failed")) << log.GetText();
    }
}
} // namespace
