#pragma once

#include "Tests/Support/Camera/RenderManagerFixture.h"

#include <memory>

class Material;

// What the render loop leaves set up before a renderer draws: a current
// camera at the origin looking down +z, in a render manager of its own,
// and a plain pass of a material of its own. Shaders go with it.
class CurrentCameraPass
{
public:
    CurrentCameraPass();
    ~CurrentCameraPass();
    CurrentCameraPass(const CurrentCameraPass&) = delete;
    CurrentCameraPass& operator=(const CurrentCameraPass&) = delete;

    Camera& GetCamera() { return *m_Camera; }

private:
    std::unique_ptr<RenderManagerFixture> m_Fixture;
    Camera* m_Camera = nullptr;
    Material* m_Material = nullptr;
};
