/*
 * Installs the fake host and assembles an active camera object for each test.
 */
#include "Tests/Runtime/Camera/CameraFixture.h"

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
    // Drops whatever the setup recorded, so tests see only their own calls.
    host.calls.clear();
}

CameraFixture::~CameraFixture()
{
    // Destroyed while the host is still installed, so a camera's removal can reach it.
    DestroyObject(gameObject);
    SetCameraHost(nullptr);
}
