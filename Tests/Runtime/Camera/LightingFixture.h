#pragma once

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <memory>
#include <vector>

// A level's render settings in their slot, an engine-wide property sheet
// when the program has none, and lights on their own active game objects.
// Everything is destroyed with the fixture.
class LightingFixture
{
public:
    LightingFixture();
    ~LightingFixture();
    LightingFixture(const LightingFixture&) = delete;
    LightingFixture& operator=(const LightingFixture&) = delete;

    // A light of the type with the colour and range, at the position,
    // turned by the rotation (its +z is where it shines).
    Light& AddLight(int32_t type, const Vector3f& position, const ColorRGBA& color = {1.0f, 1.0f, 1.0f, 1.0f},
                    float range = 10.0f, const Quaternionf& rotation = {0.0f, 0.0f, 0.0f, 1.0f});
    Transform& GetTransform(Light& light);

    RenderSettings* settings = nullptr;
    PropertySheet* globals = nullptr;

private:
    std::unique_ptr<PropertySheet> m_OwnGlobals;
    std::vector<GameObject*> m_Objects;
};
