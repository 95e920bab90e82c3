// Mesh renderers drawn by a camera through a real OpenGL device with no
// display (SDL's offscreen driver on Mesa's software renderer), checked by
// reading pixels back.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
const ColorRGBA32 kBackground{0, 0, 255, 255};
const ColorRGBA32 kOrange{255, 128, 0, 255};

class MeshRendererGLTest : public OffscreenGLTest
{
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        if (HasFatalFailure())
            return;
        AddCameraBeforeOrigin("camera");

        m_Material = Material::CreateMaterialFromShaderText(
            "Shader \"Orange\" { SubShader { Pass { Cull Back Color (1,0.5,0,1) } } }", 0);
        m_Mesh = CreateObject<Mesh>();
        const Vector3f corners[] = {
            {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}};
        // The face towards the camera, clockwise as the camera sees it.
        const uint16_t triangles[] = {0, 3, 2, 0, 2, 1};
        m_Mesh->SetVertices(corners, 4);
        m_Mesh->SetTrianglesShort(triangles, 6, 0, false);
    }

    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObject(gameObject);
        Renderer::UpdateAllSceneNodes();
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

    GameObject* Keep(GameObject* gameObject)
    {
        m_Objects.push_back(gameObject);
        return gameObject;
    }

    // The quad's game object: a mesh filter and a mesh renderer with the
    // orange material.
    Transform& AddQuad(const Vector3f& scale)
    {
        GameObject* quad = Keep(MakeGameObjectWithTransform("Quad"));
        auto* filter = CreateObject<MeshFilter>();
        filter->SetMesh(m_Mesh);
        quad->AttachComponent(*filter);
        auto* renderer = CreateObject<MeshRenderer>();
        quad->AttachComponent(*renderer);
        renderer->SetMaterial(m_Material->GetInstanceID(), 0);
        Transform& transform = *quad->GetComponent<Transform>();
        transform.SetLocalScale(scale);
        return transform;
    }

private:
    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_Objects;
};

// The quad covers the middle of the frame; stretched three times along x
// (drawn from the scaled copy) it reaches columns the plain quad leaves to
// the background, and back at scale 1 it shrinks again.
TEST_F(MeshRendererGLTest, TheCameraDrawsTheMeshWithItsMaterialAlsoUnderScale)
{
    Transform& quad = AddQuad({1, 1, 1});
    RenderFrame();
    const int middle = kWindowSize / 2;
    for (const auto& [x, y] : {std::pair{0, 0}, {kWindowSize - 1, 0}, {0, kWindowSize - 1}})
        EXPECT_EQ(ReadPixel(x, y), kBackground) << x << " " << y;
    EXPECT_TRUE(IsNearColor(ReadPixel(middle, middle), kOrange));
    // About a fifth of the frame from the middle: outside the plain quad.
    const int aside = middle + kWindowSize / 4;
    EXPECT_EQ(ReadPixel(aside, middle), kBackground);

    quad.SetLocalScale({3, 1, 1});
    RenderFrame();
    EXPECT_TRUE(IsNearColor(ReadPixel(aside, middle), kOrange)) << "the scaled copy is drawn";
    EXPECT_EQ(ReadPixel(middle, kWindowSize - 4), kBackground) << "not scaled along y";

    quad.SetLocalScale({1, 1, 1});
    RenderFrame();
    EXPECT_EQ(ReadPixel(aside, middle), kBackground);
    EXPECT_TRUE(IsNearColor(ReadPixel(middle, middle), kOrange));
}

// A scaled object away from the origin is drawn where it stands, under
// uniform and non-uniform scale alike.
TEST_F(MeshRendererGLTest, AScaledMeshAwayFromTheOriginIsDrawnWhereItStands)
{
    Transform& quad = AddQuad({1, 1, 1});
    const int middle = kWindowSize / 2;
    const int aside = middle + kWindowSize / 4;
    // The camera sees 5.2 units across at the quad's depth: 1.4 units to the
    // right, the halved quad covers the column a quarter of the frame from
    // the middle.
    quad.SetLocalPosition({1.4f, 0.0f, 0.0f});
    for (const Vector3f& scale : {Vector3f{0.5f, 0.5f, 0.5f}, Vector3f{0.6f, 0.5f, 0.7f}})
    {
        quad.SetLocalScale(scale);
        RenderFrame();
        EXPECT_TRUE(IsNearColor(ReadPixel(aside, middle), kOrange)) << scale.x << " " << scale.y << " " << scale.z;
        EXPECT_EQ(ReadPixel(middle, middle), kBackground) << scale.x << " " << scale.y << " " << scale.z;
    }
}
} // namespace
