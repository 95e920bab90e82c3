#pragma once

#include "Runtime/Camera/Renderer.h"

#include <functional>
#include <string>
#include <vector>

// A square in its local x-y plane facing the camera (normal -z), without
// vertex colours, so the pass decides its colour. Logs its name (and a
// sub-mesh index other than 0) when drawn, then runs its hook.
class QuadRenderer : public Renderer
{
    KORVA_CLASS(QuadRenderer, Renderer, 1964)
public:
    void Render(int subMeshIndex) override;
    // Logged as "<name> visible" and "<name> invisible" into visibilityLog.
    void BecameVisible() override;
    void BecameInvisible() override;
    AABB GetLocalAABB() override { return {{0.0f, 0.0f, 0.0f}, {halfSize, halfSize, 0.01f}}; }

    float halfSize = 1.0f;
    std::function<void()> afterDraw;
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::vector<std::string>* visibilityLog = nullptr;
};
