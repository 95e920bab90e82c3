#pragma once

#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Camera/Camera.h"

#include <string>

// Where camera rendering meets subsystems that plug into it: the skybox and
// the render loop. Each is installed by its subsystem at start-up (tests
// install their own); without one a camera clears without a skybox and draws
// with DrawVisibleRenderers. Main thread only.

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

// The loop a camera draws with; null goes back to DrawVisibleRenderers.
void SetCameraRenderLoop(CameraRenderLoop loop);
CameraRenderLoop GetCameraRenderLoop();

// The plain loop used until the forward render loop is installed: every
// visible renderer whose node is still in the scene, in list order, with
// its world matrix, each material slot (at least one) drawn once per pass
// of its material, that pass set up first; a slot without a material draws
// with the device state it finds. No lights, queues or sorting.
void DrawVisibleRenderers(Camera& camera, const VisibleSlotList& visible, InstanceID replacementShader,
                          const std::string& replacementTag);
