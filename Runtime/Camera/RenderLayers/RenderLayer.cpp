/*
 * Links a layer to the camera on its own game object through m_Hook; with no camera there, adding
 * and removing do nothing. FlareLayer also signs that camera up with the flare manager and passes
 * its after-scene drawing on to it.
 */
#include "Runtime/Camera/RenderLayers/RenderLayer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"

KORVA_IMPLEMENT_ABSTRACT_CLASS(RenderLayer);
KORVA_IMPLEMENT_CLASS(HaloLayer);
KORVA_IMPLEMENT_CLASS(FlareLayer);

Camera* RenderLayer::GetCamera()
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->GetComponent<Camera>() : nullptr;
}

void RenderLayer::AddToManager()
{
    if (Camera* camera = GetCamera())
        camera->AddRenderLayer(m_Hook);
}

void RenderLayer::RemoveFromManager()
{
    if (Camera* camera = GetCamera())
        camera->RemoveRenderLayer(m_Hook);
}

void FlareLayer::RenderAfterScene(InstanceID replacementShader, const std::string& replacementTag)
{
    GetFlareManager().RenderForCamera(replacementShader, replacementTag);
}

void FlareLayer::AddToManager()
{
    // The flare manager learns of the camera before the layer joins the camera's list.
    if (Camera* camera = GetCamera())
        GetFlareManager().AddCamera(*camera);
    RenderLayer::AddToManager();
}

void FlareLayer::RemoveFromManager()
{
    if (Camera* camera = GetCamera())
        GetFlareManager().RemoveCamera(*camera);
    RenderLayer::RemoveFromManager();
}
