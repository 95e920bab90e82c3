#pragma once

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHost.h"
#include "Runtime/Graphics/Transform.h"

#include <string>
#include <vector>

// The render manager's side for camera tests: a window rectangle, whether the
// level has a skybox material, and every add and remove of a camera in order.
class FakeCameraHost : public CameraHost
{
public:
    void AddCamera(Camera& /*camera*/) override { calls.push_back("add"); }
    void RemoveCamera(Camera& /*camera*/) override { calls.push_back("remove"); }
    Rectf GetWindowRect() const override { return window; }
    bool HasSkyboxMaterial() const override { return skyboxMaterial; }

    Rectf window{0.0f, 0.0f, 200.0f, 100.0f};
    bool skyboxMaterial = false;
    std::vector<std::string> calls;
};

// An installed host and a camera with default settings on an active game
// object at the origin, looking down the world's +z axis.
class CameraFixture
{
public:
    CameraFixture();
    ~CameraFixture();
    CameraFixture(const CameraFixture&) = delete;
    CameraFixture& operator=(const CameraFixture&) = delete;

    FakeCameraHost host;
    GameObject* gameObject;
    Transform* transform;
    Camera* camera;
};
