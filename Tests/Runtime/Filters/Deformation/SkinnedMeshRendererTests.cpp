/*
 * Checks when a skinned renderer joins and leaves the list that SkinAllVisible works through,
 * which positions and bounds skinning yields, and what a draw puts in the vertex buffer. A typical
 * test builds a two-bone SkinnedStrip, changes a bone, a pose or the mesh, runs SkinAllVisible or
 * the fixture's Draw, and then reads the bounds, the log or the recorded device calls. Expected
 * positions follow from taking a vertex through its bind pose and then through its bone. The
 * strips are locals, so they are gone before the fixture destroys its materials and device.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "Runtime/Filters/Deformation/SkinMeshJob.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Filters/Deformation/SkinnedMeshTestSupport.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/GfxDevice/RecordingVBO.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kPlainShader =
    "Shader \"Lit\" { SubShader { Pass { BindChannels { Bind \"Vertex\", vertex Bind \"normal\", normal } } } }";
// Adds texture coordinates and a tangent to what the plain pass binds, so drawing with it after
// the plain pass forces the buffer to grow.
constexpr const char* kTangentShader =
    "Shader \"Bumped\" { SubShader { Pass { BindChannels { Bind \"Vertex\", vertex Bind \"normal\", normal "
    "Bind \"texcoord\", texcoord Bind \"tangent\", ATTR14 } } } }";
constexpr const char* kBindPoseMessage = "Number of bind poses doesn't match number of bones in skinned mesh.";

void ExpectPositionsNear(const std::vector<Vector3f>& actual, const std::vector<Vector3f>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << "vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << "vertex " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, 1e-5f) << "vertex " << i;
    }
}

// A recording device, a delayed-call manager on a clock the test holds, and
// materials whose first pass the test sets up before it draws.
class SkinnedMeshRendererTest : public testing::Test
{
protected:
    // The body runs before the members are destroyed, so materials and shaders go while the
    // recording device still exists.
    ~SkinnedMeshRendererTest() override
    {
        for (Material* material : m_Materials)
        {
            Shader* shader = material->GetShader();
            DestroyObject(material);
            DestroyObject(shader);
        }
        // Draw may have left a pass of one of these shaders current, so the pointer is cleared
        // before the shader system is cleaned up.
        SetCurrentShader(nullptr);
        CleanupShaderSystem();
    }

    Material& MakeMaterial(const char* shaderText)
    {
        m_Materials.push_back(Material::CreateMaterialFromShaderText(shaderText, 0));
        return *m_Materials.back();
    }

    // Draws sub-mesh 0 with the material's first pass; answers the draws.
    int Draw(SkinnedMeshRenderer& renderer, Material& material)
    {
        // Setting the pass comes before the clearing, so the calls counted, and those a test looks
        // up afterwards, come from Render alone.
        EXPECT_TRUE(material.SetPass(0));
        m_Device->ClearCalls();
        renderer.Render(0);
        return m_Device->CountCalls("Draw ");
    }

    ScopedRecordingDevice m_Device;
    FakeGameClock m_Clock;
    ManagersInSlots m_Managers{{ClassIDs::kDelayedCallManager, kDelayedCallManagerSlot}};

private:
    std::vector<Material*> m_Materials;
};

// Centre and extent, not minimum and maximum: x and y each run from 0 to 1, the strip's corners at
// rest.
const AABB kRestBounds = {{0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
// What a renderer reports when no skinning has succeeded or it has no mesh.
const AABB kZeroBounds = {{0, 0, 0}, {0, 0, 0}};

TEST_F(SkinnedMeshRendererTest, ARendererIsSkinnedUntilItsFirstBoundsUnlessItNeedsMore)
{
    struct Case
    {
        const char* what;
        bool updateWhenOffscreen;
        bool enabled;
        bool listedBefore;
        bool listedAfter;
    } cases[] = {
        {"new on an active game object", false, true, true, false},
        {"updated off screen", true, true, true, true},
        {"disabled", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SkinnedStrip strip;
        strip.renderer.SetEnabled(c.enabled);
        strip.renderer.SetUpdateWhenOffscreen(c.updateWhenOffscreen);
        // Taking the renderer down and up again lets activation decide with both settings already
        // in place.
        strip.renderer.Deactivate(kActivateNormal);
        strip.renderer.Activate(kActivateNormal);
        EXPECT_EQ(strip.renderer.IsInSkinList(), c.listedBefore);
        m_Device->ClearCalls();
        SkinnedMeshRenderer::SkinAllVisible(nullptr);
        EXPECT_EQ(strip.renderer.IsInSkinList(), c.listedAfter);
        if (c.listedBefore)
        {
            EXPECT_EQ(strip.renderer.GetSkinnedBounds(), kRestBounds);
            // Never drawn: the positions went into a buffer of its own.
            EXPECT_EQ(m_Device->CountCalls("MapVertexStreams"), 0);
        }
    }
}

TEST_F(SkinnedMeshRendererTest, SeenRenderersAreSkinnedEveryPassAndFollowTheirBones)
{
    SkinnedStrip strip;
    // Uses up the pass for the first bounds, so that being listed later can only be the work of
    // BecameVisible.
    SkinnedMeshRenderer::SkinAllVisible(nullptr);
    ASSERT_FALSE(strip.renderer.IsInSkinList());

    strip.renderer.BecameVisible();
    EXPECT_TRUE(strip.renderer.IsVisible());
    EXPECT_TRUE(strip.renderer.IsInSkinList());
    Material& plain = MakeMaterial(kPlainShader);
    // Just seen: skinned before it is drawn.
    EXPECT_EQ(Draw(strip.renderer, plain), 1);
    EXPECT_TRUE(m_Device->HasCall("MapVertexStreams"));
    ExpectPositionsNear(strip.GetBufferPositions(), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});

    // Bone 1 carries vertices 2 and 3. The bind pose takes vertex 2 from (0, 1, 0) to the origin
    // and the bone then moves it to (2, 1, 0); vertex 3 ends at (3, 1, 0).
    strip.bones[1]->SetLocalPosition({2, 1, 0});
    SkinnedMeshRenderer::SkinAllVisible(nullptr);
    ExpectPositionsNear(strip.GetBufferPositions(), {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}});
    EXPECT_FALSE(static_cast<RecordingVBO*>(strip.renderer.GetVBO())->IsMapped());

    // A bone that is gone contributes the identity: the bind pose alone.
    DestroyObject(&strip.bones[1]->GetGameObject());
    SkinnedMeshRenderer::SkinAllVisible(nullptr);
    ExpectPositionsNear(strip.GetBufferPositions(), {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}});

    strip.renderer.BecameInvisible();
    EXPECT_FALSE(strip.renderer.IsInSkinList());
}

TEST_F(SkinnedMeshRendererTest, TheMeshsBindPosesWinAndACountMismatchLeavesTheRendererUnskinned)
{
    // Renderer poses that differ from the mesh's by 5 along x, so the bounds tell which set was
    // used: vertex 2 goes from (0, 1, 0) to (5, 0, 0), then bone 1 lifts it to (5, 1, 0).
    Matrix4x4f shifted[3];
    for (int i = 0; i < 3; ++i)
        shifted[i].SetTranslate({5.0f, -float(i), 0.0f});
    const AABB shiftedBounds = {{5.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
    struct Case
    {
        const char* what;
        // The strip has two bones, so two poses fit. Poses on the mesh rule out the renderer's:
        // with 3 on the mesh and 2 on the renderer, the fitting set is not tried.
        int meshPoses;
        int rendererPoses;
        AABB bounds;
        bool message;
    } cases[] = {
        {"the mesh's own, though the renderer's fit too", 2, 2, kRestBounds, false},
        {"the renderer's when the mesh has none", 0, 2, shiftedBounds, false},
        {"the mesh's, one too many", 3, 2, kZeroBounds, true},
        {"the renderer's, one too few", 0, 1, kZeroBounds, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SkinnedStrip strip;
        std::vector<Matrix4x4f> meshPoses;
        for (int i = 0; i < c.meshPoses; ++i)
        {
            Matrix4x4f rest;
            meshPoses.push_back(rest.SetTranslate({0.0f, -float(i), 0.0f}));
        }
        // Replaces the two poses the strip came with; a count of 0 leaves the mesh without any,
        // and the renderer's are used.
        strip.mesh.SetBindposes(meshPoses.data(), meshPoses.size());
        strip.renderer.SetBindPoses(std::vector<Matrix4x4f>(shifted, shifted + c.rendererPoses));
        LogCapture log;
        // No pass has run yet, so asking for the bounds makes the renderer try to skin by itself,
        // and a mismatch is logged here already.
        EXPECT_EQ(strip.renderer.GetLocalAABB(), c.bounds);
        EXPECT_EQ(log.Contains(kBindPoseMessage), c.message) << log.GetText();
        // Logged at every attempt.
        log.Clear();
        SkinnedMeshRenderer::SkinAllVisible(nullptr);
        EXPECT_EQ(log.Contains(kBindPoseMessage), c.message) << log.GetText();
    }
}

TEST_F(SkinnedMeshRendererTest, APassNeedingMoreChannelsRefillsTheBufferWithTheMergedSet)
{
    SkinnedStrip strip;
    Material& plain = MakeMaterial(kPlainShader);
    Material& bumped = MakeMaterial(kTangentShader);
    const float tangents[] = {1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1};
    ASSERT_TRUE(strip.mesh.SetTangents(tangents, 4));
    // With this off the renderer itself asks for no normals, so the normals in the first mask come
    // from the pass's bindings.
    strip.renderer.SetSkinNormals(false);
    // A quarter turn about z (sine and cosine of 45 degrees), which takes a tangent along x to one
    // along y.
    strip.bones[1]->SetLocalRotation({0, 0, 0.70710678f, 0.70710678f});

    ASSERT_EQ(Draw(strip.renderer, plain), 1);
    const VertexChannelMask first = strip.renderer.GetBuiltChannels();
    EXPECT_EQ(first, kVertexMaskPosition | kVertexMaskNormal);
    m_Device->ClearCalls();
    ASSERT_EQ(Draw(strip.renderer, plain), 1);
    EXPECT_FALSE(m_Device->HasCall("UpdateVertexData")) << "the same pass again skins nothing at once";

    EXPECT_EQ(Draw(strip.renderer, bumped), 1);
    const VertexChannelMask merged = strip.renderer.GetBuiltChannels();
    // The new set is a union: position and normal from the first draw stay, and texture
    // coordinates and tangent join them, so the buffer still has what the plain pass binds.
    EXPECT_EQ(merged, first | kVertexMaskUV | kVertexMaskTangent);
    EXPECT_TRUE(m_Device->HasCall(FormatString("UpdateVertexData 0x%x", merged))) << m_Device->GetCalls().front();
    // The refilling pass skins normals and tangents although the renderer
    // does not ask for them: vertex 2 hangs from the turned bone.
    const auto* vbo = static_cast<const RecordingVBO*>(strip.renderer.GetVBO());
    const std::vector<uint8_t> tangentBytes = vbo->GetChannelBytes(2, kVertexChannelTangent);
    ASSERT_EQ(tangentBytes.size(), 16u);
    float tangent[4];
    std::memcpy(tangent, tangentBytes.data(), sizeof(tangent));
    // Vertex 2's tangent (1, 0, 0) turned by bone 1 is (0, 1, 0); an unskinned copy would still
    // have 1 in x.
    EXPECT_NEAR(tangent[0], 0.0f, 1e-5f);
    EXPECT_NEAR(tangent[1], 1.0f, 1e-5f);
    EXPECT_EQ(tangent[3], -1.0f) << "the handedness is copied";
}

TEST_F(SkinnedMeshRendererTest, DrawingNeedsAMeshWithASubMesh)
{
    Material& plain = MakeMaterial(kPlainShader);
    struct Case
    {
        const char* what;
        bool removeMesh;
        bool removeSubMeshes;
        int draws;
    } cases[] = {{"a mesh", false, false, 1}, {"no mesh", true, false, 0}, {"no sub-mesh", false, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SkinnedStrip strip;
        if (c.removeMesh)
            strip.renderer.SetSharedMesh(nullptr);
        if (c.removeSubMeshes)
            strip.mesh.SetSubMeshCount(0);
        EXPECT_EQ(Draw(strip.renderer, plain), c.draws);
        if (c.removeMesh)
        {
            EXPECT_EQ(strip.renderer.GetLocalAABB(), kZeroBounds);
        }
    }
}

TEST_F(SkinnedMeshRendererTest, ASkinnedRendererTakesOverAMeshRendererWhichGoesInTheNextEarlyPass)
{
    SkinnedStrip strip;
    GameObject& gameObject = strip.renderer.GetGameObject();
    MeshRenderer* meshRenderer = CreateObject<MeshRenderer>();
    gameObject.AttachComponent(*meshRenderer);
    const InstanceID material = MakeMaterial(kPlainShader).GetInstanceID();
    // Two slots with only the second one set, so the takeover is seen to copy the count as well as
    // the material at its own index.
    meshRenderer->SetMaterialCount(2);
    meshRenderer->SetMaterial(material, 1);

    // This call starts the takeover: the materials are copied at once, while the removal waits for
    // the delayed call.
    strip.renderer.AfterLoad(kAfterLoadFromFile);
    ASSERT_EQ(strip.renderer.GetMaterialCount(), 2);
    EXPECT_EQ(strip.renderer.GetMaterial(1), material);
    EXPECT_EQ(gameObject.GetComponent<MeshRenderer>(), meshRenderer) << "still there until the early pass";

    // The removal is queued for the early pass, so running the update pass must leave the
    // component in place.
    GetDelayedCallManager()->Update(kDelayedCallUpdatePass);
    EXPECT_EQ(gameObject.GetComponent<MeshRenderer>(), meshRenderer);
    GetDelayedCallManager()->Update(kDelayedCallEarlyPass);
    EXPECT_EQ(gameObject.GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(meshRenderer->GetGameObjectOrNull(), nullptr);
    EXPECT_EQ(meshRenderer->GetHideFlags(), 13u);
    // The early pass only detached the component; the object still exists and is the test's to
    // destroy.
    DestroyObject(meshRenderer);
}

TEST_F(SkinnedMeshRendererTest, BoneIndicesPastTheBonesSkipTheRendererWithOneMessage)
{
    SkinnedStrip strip;
    std::vector<BoneInfluence> influences = strip.mesh.GetSkin();
    // Vertex 3 now names bone 2, while the two bones have indices 0 and 1.
    influences[3].boneIndex[0] = 2;
    ASSERT_TRUE(strip.mesh.SetBoneWeights(influences.data(), influences.size()));
    LogCapture log;
    for (int pass = 0; pass < 3; ++pass)
        SkinnedMeshRenderer::SkinAllVisible(nullptr);
    const std::string expected =
        "Skinned mesh renderer is not skinned: mesh \"Strip\" has bone indices from 0 to 2 but "
        "the renderer has 2 bones.";
    EXPECT_TRUE(log.Contains(expected)) << log.GetText();
    EXPECT_EQ(log.GetText().find(expected), log.GetText().rfind(expected)) << "once";
    EXPECT_EQ(strip.renderer.GetSkinnedBounds(), kZeroBounds);
    // Waiting for its first bounds, it stays listed.
    EXPECT_TRUE(strip.renderer.IsInSkinList());
}

TEST_F(SkinnedMeshRendererTest, ARendererUpdatedOffScreenOnNoGameObjectIsListedButNeverSkinned)
{
    // A level may store one so; there is no transform to skin into.
    Mesh* mesh = MakeSkinnedStripMesh(1, false);
    // No SkinnedStrip here, since that would attach the renderer to a game object; the test
    // destroys both objects itself.
    SkinnedMeshRenderer* renderer = CreateObject<SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh);
    renderer->SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer->IsInSkinList());
    SkinnedMeshRenderer::SkinAllVisible(nullptr);
    EXPECT_EQ(renderer->GetSkinnedBounds(), kZeroBounds);
    DestroyObject(renderer);
    DestroyObject(mesh);
}

TEST_F(SkinnedMeshRendererTest, ARendererSetToUpdateOffScreenKeepsItsBoundsCurrentAndLeavesAnimationsAlone)
{
    SkinnedStrip strip;
    strip.renderer.SetUpdateWhenOffscreen(true);
    strip.renderer.Deactivate(kActivateNormal);
    EXPECT_TRUE(strip.renderer.IsInSkinList()) << "skinned while its game object is inactive";
    // Vertices 2 and 3 rise to y = 3, so y runs from 0 to 3: centre 1.5, extent 1.5.
    strip.bones[1]->SetLocalPosition({0, 3, 0});
    SkinnedMeshRenderer::SkinAllVisible(nullptr);
    EXPECT_EQ(strip.renderer.GetSkinnedBounds(), (AABB{{0.5f, 1.5f, 0.0f}, {0.5f, 1.5f, 0.0f}}));
}
} // namespace
