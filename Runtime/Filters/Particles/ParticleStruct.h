#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

// No emitter holds more live particles than this.
inline constexpr int kMaxParticleCount = 16250;

// Energy is counted in ticks of 1/1024 second.
inline constexpr float kSecondsPerEnergyTick = 0.0009765625f;
inline constexpr int32_t kMaxEnergyTicks = 0x7ffffffe;

// One particle besides its position, which lives in a parallel array. A
// particle whose energy is 0 or less is dead.
struct ParticleRecord
{
    // Units per second, in the space of the position.
    Vector3f velocity;
    // Edge length of the drawn quad, in world units.
    float size;
    int32_t energy;
    ColorRGBA32 color;
};
static_assert(std::is_trivially_copyable_v<ParticleRecord> && sizeof(ParticleRecord) == 24);

// A particle as scripts see it: 12 floats.
struct ScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    // Seconds.
    float energy;
    ColorRGBA color;
};
static_assert(std::is_trivially_copyable_v<ScriptParticle> && sizeof(ScriptParticle) == 48);

using ParticlePositions = std::vector<Vector3f>;
using ParticleRecords = std::vector<ParticleRecord>;

// Filled by the emitter every frame before it drives the animator, the
// collider and the renderer, which read and update it.
struct ParticleSystemInfo
{
    // Around the positions, in the simulation space.
    BoundsMinMax bounds = BoundsMinMax::Empty();
    float maxSize = 0.0f;
    // The largest size a particle can reach; the animator raises it for
    // growing particles and the renderer pads its bounds by half of it.
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = false;
    // Set by every update that found emission on.
    bool hasEmitted = false;
    bool emit = false;
};

// Ticks of a lifetime in seconds, without the extra tick emitted particles
// get: seconds beyond 2^20 saturate instead of overflowing.
inline int32_t EnergyTicksFromSeconds(float seconds)
{
    if (seconds >= 1048575.0f)
        return kMaxEnergyTicks;
    // Scripts can hand in any float: not a number is no lifetime at all, and
    // one too negative to count is as dead as can be.
    if (std::isnan(seconds))
        return 0;
    if (seconds <= -1048575.0f)
        return -kMaxEnergyTicks;
    return static_cast<int32_t>(seconds * 1024.0f);
}

// The order of particles carries no meaning: the last one takes slot index.
inline void RemoveParticle(ParticlePositions& positions, ParticleRecords& records, size_t index)
{
    positions[index] = positions.back();
    records[index] = records.back();
    positions.pop_back();
    records.pop_back();
}

// The generators of all particle code, each 1 at start-up and never seeded
// again, so a scene's particles replay identically from the start: one for
// emission rates, one shared by all ellipsoid emitters, one by all mesh
// emitters and one by all animators. Main thread only.
struct ParticleRandomStates
{
    RandomState emission{1};
    RandomState ellipsoid{1};
    RandomState mesh{1};
    RandomState animator{1};
};
ParticleRandomStates& GetParticleRandomStates();
