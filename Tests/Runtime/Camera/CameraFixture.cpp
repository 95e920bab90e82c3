#include "Tests/Runtime/Camera/CameraFixture.h"

KORVA_IMPLEMENT_ABSTRACT_CLASS(RenderLayer);
KORVA_IMPLEMENT_CLASS(Skybox);

CameraFixture::CameraFixture()
{
    SetCameraHost(&host);
    gameObject = CreateObject<GameObject>();
    gameObject->SetName("Main Camera");
    transform = CreateObject<Transform>();
    transform->ResetToDefaults();
    gameObject->AttachComponent(*transform);
    camera = CreateObject<Camera>();
    camera->ResetToDefaults();
    gameObject->AttachComponent(*camera);
    host.calls.clear();
}

CameraFixture::~CameraFixture()
{
    DestroyObject(gameObject);
    SetCameraHost(nullptr);
}
