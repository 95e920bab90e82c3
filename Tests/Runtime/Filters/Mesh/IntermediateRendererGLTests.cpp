// Meshes scripts queue for one frame, and meshes drawn at once, through a
// real OpenGL device with no display (SDL's offscreen driver on Mesa's
// software renderer), checked by reading pixels back.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
const ColorRGBA32 kBackground{0, 0, 255, 255};
const ColorRGBA32 kOrange{255, 128, 0, 255};

// Cameras 5 units in front of the origin looking at it, clearing to blue;
// an orange material; and a mesh of two unit quads facing the cameras, the
// left one (centred at x = -1) sub-mesh 0, the right one (x = 1) sub-mesh 1.
class IntermediateRendererGLTest : public OffscreenGLTest
{
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Material = Material::CreateMaterialFromShaderText(
            "Shader \"Orange\" { SubShader { Pass { Cull Off Color (1,0.5,0,1) } } }", 0);
        m_Mesh = CreateObject<Mesh>();
        const Vector3f corners[] = {
            {-1.5f, -0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {-1.5f, 0.5f, 0.0f},
            {0.5f, -0.5f, 0.0f},  {1.5f, -0.5f, 0.0f},  {1.5f, 0.5f, 0.0f},  {0.5f, 0.5f, 0.0f},
        };
        const uint16_t left[] = {0, 3, 2, 0, 2, 1};
        const uint16_t right[] = {4, 7, 6, 4, 6, 5};
        ASSERT_TRUE(m_Mesh->SetVertices(corners, 8));
        m_Mesh->SetSubMeshCount(2);
        ASSERT_TRUE(m_Mesh->SetTrianglesShort(left, 6, 0, false));
        ASSERT_TRUE(m_Mesh->SetTrianglesShort(right, 6, 1, false));
        m_Mesh->RecalculateBounds();
    }

    void TearDown() override
    {
        DestroyObject(m_Mesh);
        if (m_Material != nullptr)
        {
            Shader* shader = m_Material->GetShader();
            DestroyObject(m_Material);
            DestroyObject(shader);
        }
        SetCurrentShader(nullptr);
        OffscreenGLTest::TearDown();
    }

    // A camera covering the given horizontal part of the window.
    Camera& AddCamera(const std::string& label, float x, float width, uint32_t cullingMask = ~0u)
    {
        RenderManagerFixture::Shot& shot = fixture->Add(label);
        shot.transform->SetLocalPosition({0, 0, -5});
        shot.camera->SetClearFlags(Camera::kClearSolidColor);
        shot.camera->SetBackgroundColor({0, 0, 1, 1});
        shot.camera->SetNormalizedViewportRect({x, 0.0f, width, 1.0f});
        shot.camera->SetCullingMask(cullingMask);
        return *shot.camera;
    }

    // Queues the mesh, moved by (dx, 0, 0), to be drawn for one frame.
    IntermediateRenderer& Queue(Camera* camera, float dx = 0.0f, int layer = 0, int subMesh = 0)
    {
        Matrix4x4f matrix = kIdentityMatrix4x4f;
        matrix.SetTranslate({dx, 0.0f, 0.0f});
        auto* renderer = new IntermediateRenderer(matrix, m_Mesh, m_Material->GetInstanceID(),
                                                  GetLayerMaskOfLayer(layer), false, false, subMesh);
        QueueIntermediateRenderer(*renderer, camera);
        return *renderer;
    }

    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
};

// Two cameras side by side, each 16 pixels wide: the right quad of the mesh
// lies at the middle of either half once moved by -1.
constexpr int kLeftMiddle = 8;
constexpr int kRightMiddle = 24;
constexpr int kRow = 16;

TEST_F(IntermediateRendererGLTest, AMeshQueuedWithoutCameraIsDrawnByEveryCameraOfThatFrameOnly)
{
    AddCamera("left", 0.0f, 0.5f);
    AddCamera("right", 0.5f, 0.5f);
    Queue(nullptr, -1.0f, 0, 1);
    RenderFrame();
    EXPECT_TRUE(IsNearColor(ReadPixel(kLeftMiddle, kRow), kOrange));
    EXPECT_TRUE(IsNearColor(ReadPixel(kRightMiddle, kRow), kOrange));

    // The frame ends: the scene's queue is emptied, nothing shows any more.
    GetScene()->ClearIntermediateRenderers();
    RenderFrame();
    EXPECT_EQ(ReadPixel(kLeftMiddle, kRow), kBackground);
    EXPECT_EQ(ReadPixel(kRightMiddle, kRow), kBackground);
}

TEST_F(IntermediateRendererGLTest, AMeshQueuedForACameraIsDrawnOnlyByThatCamerasNextRender)
{
    Camera& left = AddCamera("left", 0.0f, 0.5f);
    AddCamera("right", 0.5f, 0.5f);
    Queue(&left, -1.0f, 0, 1);
    RenderFrame();
    EXPECT_TRUE(IsNearColor(ReadPixel(kLeftMiddle, kRow), kOrange));
    EXPECT_EQ(ReadPixel(kRightMiddle, kRow), kBackground);
    EXPECT_TRUE(left.GetIntermediateRenderers().empty());

    RenderFrame();
    EXPECT_EQ(ReadPixel(kLeftMiddle, kRow), kBackground);
}

TEST_F(IntermediateRendererGLTest, OnlyTheLowFiveBitsOfTheLayerCountAndTheCullingMaskChoosesTheCameras)
{
    AddCamera("everything", 0.0f, 0.5f);
    AddCamera("not layer 31", 0.5f, 0.5f, ~(1u << 31));
    struct Case
    {
        int layer;
        bool inRightCamera;
    };
    // Layer 63 is layer 31 too; layer 32 is layer 0.
    for (const Case& c : {Case{31, false}, Case{63, false}, Case{32, true}, Case{5, true}})
    {
        SCOPED_TRACE(c.layer);
        Queue(nullptr, -1.0f, c.layer, 1);
        RenderFrame();
        GetScene()->ClearIntermediateRenderers();
        EXPECT_TRUE(IsNearColor(ReadPixel(kLeftMiddle, kRow), kOrange));
        if (c.inRightCamera)
            EXPECT_TRUE(IsNearColor(ReadPixel(kRightMiddle, kRow), kOrange));
        else
            EXPECT_EQ(ReadPixel(kRightMiddle, kRow), kBackground);
    }
}

// One camera over the whole window: the left quad covers about column 10,
// the right one column 22.
constexpr int kLeftQuadColumn = 10;
constexpr int kRightQuadColumn = 22;

TEST_F(IntermediateRendererGLTest, ASubMeshIndexPastTheLastDrawsTheLastSubMesh)
{
    AddCamera("camera", 0.0f, 1.0f);
    struct Case
    {
        int subMesh;
        bool leftShows;
        bool rightShows;
    };
    for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{7, false, true}, Case{-1, false, true}})
    {
        SCOPED_TRACE(c.subMesh);
        Queue(nullptr, 0.0f, 0, c.subMesh);
        RenderFrame();
        GetScene()->ClearIntermediateRenderers();
        EXPECT_EQ(IsNearColor(ReadPixel(kLeftQuadColumn, kRow), kOrange), c.leftShows);
        EXPECT_EQ(IsNearColor(ReadPixel(kRightQuadColumn, kRow), kOrange), c.rightShows);
    }
}

TEST_F(IntermediateRendererGLTest, AQueuedMeshDestroyedBeforeTheRenderDrawsNothing)
{
    AddCamera("camera", 0.0f, 1.0f);
    IntermediateRenderer& renderer = Queue(nullptr, 0.0f, 0, 1);
    const AABB worldBounds = renderer.GetWorldAABB();
    DestroyObject(m_Mesh);
    m_Mesh = nullptr;
    RenderFrame();
    EXPECT_EQ(ReadPixel(kRightQuadColumn, kRow), kBackground);
    EXPECT_EQ(renderer.GetLocalAABB().m_Extent, (Vector3f{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(renderer.GetWorldAABB().m_Center, worldBounds.m_Center);
}

// Drawn at once after the scene: the matrix's scale reaches the picture and
// a plain position and rotation place the mesh in front of the camera.
TEST_F(IntermediateRendererGLTest, MeshesDrawnAtOnceArePlacedInFrontOfTheCurrentCamera)
{
    RenderManagerFixture::Shot& shot = fixture->Add("camera");
    shot.transform->SetLocalPosition({0, 0, -5});
    shot.camera->SetClearFlags(Camera::kClearSolidColor);
    shot.camera->SetBackgroundColor({0, 0, 1, 1});
    struct Case
    {
        const char* what;
        std::function<void()> draw;
        int column;
        bool shows;
    };
    Matrix4x4f halved = kIdentityMatrix4x4f;
    halved.SetScale({0.5f, 0.5f, 0.5f});
    const Case cases[] = {
        {"every sub-mesh",
         [&] {
             DrawMeshNow(*m_Mesh, {0, 0, 0}, kIdentityQuaternionf, -1);
         },
         kLeftQuadColumn, true},
        {"sub-mesh 1 alone",
         [&] {
             DrawMeshNow(*m_Mesh, {0, 0, 0}, kIdentityQuaternionf, 1);
         },
         kLeftQuadColumn, false},
        {"sub-mesh 1 shows",
         [&] {
             DrawMeshNow(*m_Mesh, {0, 0, 0}, kIdentityQuaternionf, 1);
         },
         kRightQuadColumn, true},
        {"moved up out of the row",
         [&] {
             DrawMeshNow(*m_Mesh, {0, 1, 0}, kIdentityQuaternionf, 1);
         },
         kRightQuadColumn, false},
        {"halved by the matrix", [&] { DrawMeshNowWithMatrix(*m_Mesh, halved, 1); }, kRightQuadColumn, false},
        {"halved, nearer the middle", [&] { DrawMeshNowWithMatrix(*m_Mesh, halved, 1); }, 19, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shot.probe->actions["PostRender"] = [&]
        {
            m_Material->SetPass(0);
            c.draw();
        };
        RenderFrame();
        EXPECT_EQ(IsNearColor(ReadPixel(c.column, kRow), kOrange), c.shows);
    }
    shot.probe->actions.clear();
}
} // namespace
