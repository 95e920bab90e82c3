/*
 * Makes materials from shader text and takes a test's objects down in dependency order. DestroyAll
 * empties both lists, so a call from TearDown followed by the destructor's call destroys no object
 * twice.
 */
#include "Tests/Runtime/Camera/MadeObjects.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

Material& MadeObjects::MakeMaterial(const char* shaderText)
{
    Material* material = Material::CreateMaterialFromShaderText(shaderText, 0);
    m_Assets.push_back(material);
    m_Assets.push_back(material->GetShader());
    return *material;
}

void MadeObjects::DestroyAll()
{
    for (GameObject* gameObject : m_GameObjects)
        DestroyObject(gameObject);
    m_GameObjects.clear();
    Renderer::UpdateAllSceneNodes();
    for (Object* asset : m_Assets)
        DestroyObject(asset);
    m_Assets.clear();
}
