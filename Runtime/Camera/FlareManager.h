#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PersistentObjectSource.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Camera;
class Flare;
class Material;

// One lens flare the manager draws, from a lens flare component or a light.
struct FlareRecord
{
    // A position, or for a directional flare the direction the light
    // travels (the flare shows the other way).
    Vector3f position{0.0f, 0.0f, 0.0f};
    InstanceID flare = 0;
    // The bit of the owner's layer; every bit until the first update.
    uint32_t layerBit = ~0u;
    float brightness = 0.0f;
    ColorRGBA color{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t handle = 0;
    bool directional = false;
};

// Whether something on a layer of the mask lies on the ray within the
// distance, as the physics scene answers it.
using FlareOcclusionTest = bool (*)(const Ray& ray, float distance, uint32_t layerMask);

// Installs the test flares ask whether they are covered (borrowed); without
// one nothing ever covers a flare. The engine's wiring installs the physics
// manager's ray test.
void SetFlareOcclusionHook(FlareOcclusionTest test);

// The process's lens flares: a record per registered flare in registration
// order, and for every camera with a flare layer a visibility from 0 to 1
// per record at the record's index. Each camera render fades its values
// towards what a ray test from the camera finds and draws the flares after
// the scene. Made on first use, never destroyed. Main thread only.
class FlareManager
{
public:
    // Ray tests skip layer 1, whose colliders never cover a flare.
    static constexpr uint32_t kOcclusionLayerMask = ~2u;
    static constexpr float kDirectionalTestDistance = 10000.0f;
    static constexpr float kFadeInSpeed = 3.0f;
    static constexpr float kFadeOutSpeed = 1.5f;

    // A new record at the end with the handle after the last one (1 for an
    // empty list), invisible to every camera; its owner fills it at once.
    int32_t AddFlare();
    // Overwrites the record's values; nothing when no record has the handle.
    void UpdateFlare(int32_t handle, const Flare* flare, const Vector3f& positionOrDirection, bool directional,
                     float brightness, uint32_t layerBit, const ColorRGBA& color);
    // Removes the record and its value from every camera's list; later ones
    // move up. Nothing when no record has the handle.
    void DeleteFlare(int32_t handle);
    const std::vector<FlareRecord>& GetFlares() const { return m_Flares; }

    // A fresh list for the camera, every flare invisible (replacing any it
    // had).
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);
    // The camera's values; null for a camera without a flare layer.
    const std::vector<float>* GetVisibility(const Camera& camera) const;

    // Fades the current camera's values by the frame time towards 1 for
    // flares in view and uncovered, towards 0 for the others; flares on
    // layer 1 alone keep theirs.
    void UpdateVisibility();
    // The flare layer's work after the scene: fades, then draws every
    // visible flare in the current camera's space with the built-in flare
    // material, unless the replacement shader (0: none) rejects it.
    void RenderForCamera(InstanceID replacementShader, const std::string& replacementTag);

private:
    std::vector<FlareRecord> m_Flares;
    std::map<InstanceID, std::vector<float>> m_Visibility;
};

FlareManager& GetFlareManager();

// The built-in flare material, made from "__Builtin/Flare" on first use
// (again when something destroyed it) and kept for the rest of the run.
Material* GetFlareMaterial();
