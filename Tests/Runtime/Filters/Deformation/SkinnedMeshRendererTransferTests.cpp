/*
 * Pins down how a skinned renderer is stored. The first test checks the names and types of its own
 * fields in the type tree, and its bytes at the end of the written stream. The second relabels
 * nodes in a tree built from the present layout, puts it in a file with the bytes unchanged, loads
 * that and expects mesh and animation to be found under their older names.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Filters/Deformation/SkinnedMeshTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/StoredTypeTree.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A bind pose with its translation x at row 0, column 3 and one more
// element off the diagonal, so the leaf order shows.
Matrix4x4f MarkedPose()
{
    Matrix4x4f pose;
    pose.SetIdentity();
    // Row by row, these two land at places 3 and 9 of the sixteen floats, counted from 0; column
    // by column they would be at 12 and 6, so a transposed matrix fails the byte comparison.
    pose.Get(0, 3) = 7.0f;
    pose.Get(2, 1) = -2.0f;
    return pose;
}

TEST(SkinnedMeshRendererTransfer, TheFieldsFollowTheRendererPartWithTheMatricesStoredRowByRow)
{
    ObjectPtr<SkinnedMeshRenderer> renderer = CreateOwnedObject<SkinnedMeshRenderer>();
    renderer->SetQuality(2);
    renderer->SetUpdateWhenOffscreen(true);
    renderer->SetSkinNormals(false);
    renderer->SetBindPoses({MarkedPose()});

    TypeTree tree;
    BuildObjectTypeTree(*renderer, tree, kTransferBuildingForFile);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type);
    // Only the last seven are compared, so the fields of the renderer part in front of them do not
    // matter here.
    const std::vector<std::string> own(fields.end() - 7, fields.end());
    EXPECT_EQ(own, (std::vector<std::string>{"m_Quality:int", "m_UpdateWhenOffscreen:bool", "m_SkinNormals:bool",
                                             "m_DisableAnimationWhenOffscreen:PPtr<Animation>", "m_Mesh:PPtr<Mesh>",
                                             "m_Bones:vector", "m_BindPose:vector"}));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_BindPose.Array.data.e03")->m_Type, "float");

    // The tail of the stream: quality, two flags and their padding, two
    // null pointers, no bone, one matrix row by row.
    StoredBytes expected;
    expected.Int(2).Bool(true).Bool(false).Align();
    expected.Int(0).Int(0).Int(0).Int(0);
    expected.Int(0).Int(1);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            expected.Float(MarkedPose().Get(row, column));
    const std::vector<uint8_t> bytes = WriteObject(*renderer);
    // With fewer bytes than expected, the iterator on the next line would point before the start.
    ASSERT_GE(bytes.size(), expected.Get().size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - std::ptrdiff_t(expected.Get().size()), bytes.end()), expected.Get());
}

TEST(SkinnedMeshRendererTransfer, OlderFilesNameTheMeshAndTheAnimationDifferently)
{
    ObjectPtr<Mesh> mesh(MakeSkinnedStripMesh(1, false));
    ObjectPtr<SkinnedMeshRenderer> written = CreateOwnedObject<SkinnedMeshRenderer>();
    written->SetSharedMesh(mesh.get());
    written->SetQuality(4);
    written->SetBindPoses({MarkedPose(), MarkedPose()});
    // No object is created for this ID; only its entry among the references matters.
    constexpr InstanceID kAnimation = -77778;
    written->SetAnimationToCull(kAnimation);

    // Object 2 is the mesh added to the file below, while nothing is added as object 3, so the
    // animation can be checked only as an ID other than zero.
    const std::map<InstanceID, FileReference> references = {{mesh->GetInstanceID(), {0, 2}}, {kAnimation, {0, 3}}};
    std::vector<uint8_t> bytes = WriteObjectBytes(*written, references);
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    for (TypeTree& child : tree.m_Children)
    {
        // Only labels change, not the order or number of nodes, so the bytes written above still
        // fit the tree.
        if (child.m_Name == "m_Mesh")
        {
            child.m_Name = "m_LodMesh";
            child.m_Type = "PPtr<LodMesh>";
        }
        if (child.m_Name == "m_DisableAnimationWhenOffscreen")
            child.m_Name = "m_Animation";
    }
    SerializedFileWriter writer(6, false);
    writer.AddObject(1, SkinnedMeshRenderer::kClassID, SkinnedMeshRenderer::kClassID, tree, bytes);
    writer.AddEngineObject(2, *mesh);

    LogCapture log;
    ObjectPtr<SkinnedMeshRenderer> read(ObjectCast<SkinnedMeshRenderer>(LoadObjectOfBuiltFile(writer.Build(), 1)));
    ASSERT_NE(read, nullptr);
    Mesh* readMesh = read->GetSharedMesh();
    ASSERT_NE(readMesh, nullptr);
    EXPECT_EQ(readMesh->GetVertices(), mesh->GetVertices());
    EXPECT_NE(read->GetAnimationToCull(), 0) << "the animation's pointer was read under its old name";
    EXPECT_EQ(read->GetQuality(), 4);
    EXPECT_EQ(read->GetBindPoses(), written->GetBindPoses());
    // The loaded mesh is a separate object from the renderer, so it needs an owner of its own.
    ObjectPtr<Mesh> readMeshOwner(readMesh);
}
} // namespace
