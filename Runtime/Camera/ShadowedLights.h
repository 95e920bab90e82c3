#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Objects/PersistentObjectSource.h"

#include <cstddef>
#include <span>
#include <vector>

class Light;
struct RenderQueueEntry;

// One pixel light with shadows and the passes it lights this run.
struct ShadowedLight
{
    InstanceID id = 0;
    Light* light = nullptr;
    // Grown by the world bounds of every receiver handed over.
    BoundsMinMax receiverBounds = BoundsMinMax::Empty();
    std::vector<RenderQueueEntry> entries;
};

// The shadowed lights of one run of a camera's render loop, by the light's
// instance id: the order lights render their shadows in. The records are kept
// from run to run with their lists' storage, so that once a camera has seen
// its lights, handing them their passes allocates nothing.
class ShadowedLights
{
public:
    // The light's record of this run, an empty one at first.
    ShadowedLight& Get(Light& light);
    // Forgets this run's lights and passes; keeps the storage.
    void Clear();
    bool IsEmpty() const { return m_Count == 0; }
    std::span<ShadowedLight> GetLights() { return std::span<ShadowedLight>(m_Records).first(m_Count); }

private:
    // This run's lights come first, in id order; the records after them
    // are spare.
    std::vector<ShadowedLight> m_Records;
    size_t m_Count = 0;
};
