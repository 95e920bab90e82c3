// Particle quads through a real OpenGL device with no display (SDL's
// offscreen driver on Mesa's software renderer), checked by reading pixels
// back: the vertex colours reach the screen where the particles are.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const ColorRGBA32 kBackground{0, 0, 255, 255};

// A camera 5 units before the origin clearing to blue, and a world-space
// particle system at the origin drawn with its vertex colours.
class ParticleRendererGLTest : public OffscreenGLTest
{
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        if (HasFatalFailure())
            return;
        AddCameraBeforeOrigin("camera");
        m_Material = Material::CreateMaterialFromShaderText(
            "Shader \"Sparks\" { SubShader { Cull Off BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } "
            "Pass { } } }",
            0);
        GameObject* gameObject = MakeGameObjectWithTransform("Sparks");
        m_GameObject = gameObject->GetInstanceID();
        emitter = CreateObject<EllipsoidParticleEmitter>();
        gameObject->AttachComponent(*emitter);
        emitter->SetEmit(false);
        auto* renderer = CreateObject<ParticleRenderer>();
        renderer->ResetToDefaults();
        gameObject->AttachComponent(*renderer);
        renderer->SetMaterial(m_Material->GetInstanceID(), 0);
    }

    void TearDown() override
    {
        DestroyObject(FindObjectByInstanceID(m_GameObject));
        if (m_Material != nullptr)
        {
            Shader* shader = m_Material->GetShader();
            DestroyObject(m_Material);
            DestroyObject(shader);
        }
        SetCurrentShader(nullptr);
        OffscreenGLTest::TearDown();
    }

    EllipsoidParticleEmitter* emitter = nullptr;

private:
    Material* m_Material = nullptr;
    InstanceID m_GameObject = 0;
};

TEST_F(ParticleRendererGLTest, EachParticleShowsItsColourWhereItIs)
{
    const ScriptParticle particles[] = {{{0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f, {1, 0, 0, 1}},
                                        {{1.5f, 0, 0}, {0, 0, 0}, 1.0f, 1.0f, {0, 1, 0, 1}}};
    emitter->SetParticles(particles, 2);
    ParticleEmitter::UpdateAllParticleEmitters();
    RenderFrame();
    // A unit at 5 units is about 5.5 pixels: the red quad covers the
    // middle, the green one the columns around 24.
    EXPECT_EQ(ReadPixel(16, 16), (ColorRGBA32{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(24, 16), (ColorRGBA32{0, 255, 0, 255}));
    EXPECT_EQ(ReadPixel(16, 26), kBackground);
    EXPECT_EQ(ReadPixel(4, 16), kBackground);

    // Without particles the renderer is not drawable and nothing shows.
    emitter->ClearParticles();
    ParticleEmitter::UpdateAllParticleEmitters();
    RenderFrame();
    EXPECT_EQ(ReadPixel(16, 16), kBackground);
}
} // namespace
