#include "Runtime/Camera/RenderLayers/RenderLayer.h"

#include "Runtime/Camera/Camera.h"

KORVA_IMPLEMENT_ABSTRACT_CLASS(RenderLayer);
KORVA_IMPLEMENT_CLASS(HaloLayer);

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
