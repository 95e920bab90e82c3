#pragma once

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/PersistentObjectSource.h"

#include <string>

// Where camera rendering meets the skybox, which plugs into it: installed by
// its subsystem at start-up (tests install their own); without it a camera
// clears without a skybox. Main thread only.

class CameraSkyboxHooks
{
public:
    virtual ~CameraSkyboxHooks() = default;
    // The material of the camera's enabled skybox, else the level's; 0 for none.
    virtual InstanceID GetSkyboxMaterial(Camera& camera) = 0;
    virtual void RenderSkybox(InstanceID material, bool depthWrite, InstanceID replacementShader,
                              const std::string& replacementTag) = 0;
};
// Not owned; null uninstalls.
void SetCameraSkyboxHooks(CameraSkyboxHooks* hooks);
CameraSkyboxHooks* GetCameraSkyboxHooks();
