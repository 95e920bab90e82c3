/*
 * Makes a camera current in its own render manager, then sets the pass of a freshly made material.
 * Teardown runs the other way, with the manager and its camera last.
 */
#include "Tests/Support/Camera/CurrentCameraPass.h"

#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

CurrentCameraPass::CurrentCameraPass()
    : m_Fixture(std::make_unique<RenderManagerFixture>())
{
    m_Camera = m_Fixture->Add("camera").camera;
    m_Fixture->manager.SetCurrentCamera(m_Camera);
    m_Material = Material::CreateMaterialFromShaderText("Shader \"Plain\" { SubShader { Pass { } } }", 0);
    EXPECT_TRUE(m_Material->SetPass(0));
}

CurrentCameraPass::~CurrentCameraPass()
{
    // Fetched first, as the material that leads to it is destroyed next.
    Shader* shader = m_Material->GetShader();
    DestroyObject(m_Material);
    DestroyObject(shader);
    SetCurrentShader(nullptr);
    CleanupShaderSystem();
    m_Fixture.reset();
}
