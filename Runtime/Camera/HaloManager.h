#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

class Material;

// One halo the manager draws: a glowing disc around a world point.
struct HaloRecord
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    ColorRGBA32 color{0, 0, 0, 255};
    float size = 1.0f;
    int32_t handle = 0;
    // The bit of the owner's layer.
    uint32_t layerBit = 1;
};

// The level's halos (level manager slot 24, no stored fields): a record per
// halo component or light with a halo, in registration order, all drawn as
// one triangle strip of camera-facing fans when the render loop of any camera
// reaches queue 3000. Main thread only.
class HaloManager final : public LevelGameManager
{
    KORVA_SERIALIZED_CLASS(HaloManager, LevelGameManager)
public:
    // A strip of this many halos has 65 520 vertices, the most below 65 536;
    // later records are never drawn.
    static constexpr int kMaxDrawnHalos = 3120;
    static constexpr int kVerticesPerHalo = 21;

    // Registers the drawing at queue 3000 with the render manager there is.
    explicit HaloManager(ObjectCreationMode mode);
    ~HaloManager() override;

    // A new record at the end with the handle after the last one (1 for an
    // empty list); its owner fills it at once.
    int32_t AddHalo();
    // Nothing when no record has the handle.
    void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerBit);
    // Later records move up; nothing when no record has the handle.
    void DeleteHalo(int32_t handle);
    const std::vector<HaloRecord>& GetHalos() const { return m_Halos; }

    // Draws the halos in front of the current camera on its culling mask.
    void RenderHalos(InstanceID replacementShader, const std::string& replacementTag);

private:
    class QueueHook final : public RenderQueueHook
    {
    public:
        explicit QueueHook(HaloManager& manager)
            : m_Manager(manager)
        {
        }
        void RenderQueue(int /*queue*/, InstanceID replacementShader, const std::string& replacementTag) override
        {
            m_Manager.RenderHalos(replacementShader, replacementTag);
        }
        void PreCull() override {}

    private:
        HaloManager& m_Manager;
    };

    std::vector<HaloRecord> m_Halos;
    QueueHook m_Hook{*this};
};

// The halo manager of slot 24; null when the level has none.
HaloManager* GetHaloManager();

// The built-in halo material, made from "__Builtin/Halo" on first use (again
// when something destroyed it) and kept for the rest of the run.
Material* GetHaloMaterial();

// Writes the 21 vertices of one halo at camera-space point p with radius s:
// a fan from the centre around the square's rim, with a doubled centre at
// both ends that joins it to the next halo of the strip. 24 bytes a vertex:
// position, colour bytes, uv.
void WriteHaloVertices(uint8_t* out, const Vector3f& p, float s, const uint8_t colorBytes[4]);
