/*
 * Advances the live particles by one frame and decides when an emptied system goes. UpdateAnimator
 * is the entry: with particles present it arms a waiting autodestruct and hands over to Update,
 * and with none it asks WillAutodestruct and schedules the destruction. Update turns the settings
 * into factors for the frame once, then walks positions and records side by side, so both must
 * keep the same length and order. When the last particle dies inside Update, the destruction waits
 * for the next call that finds the arrays empty.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <cmath>
#include <cstring>

KORVA_IMPLEMENT_CLASS(ParticleAnimator);

namespace
{
// Destroyed at the next run of the delayed calls, whatever its time.
constexpr float kAutodestructDelay = -100.0f;

// Copying the bytes avoids reading the colour through an unrelated pointer type. UnpackColor
// copies them back in the same order, so the blend need not know which channel sits where.
uint32_t PackColor(ColorRGBA32 color)
{
    uint32_t packed;
    std::memcpy(&packed, &color, sizeof(packed));
    return packed;
}

ColorRGBA32 UnpackColor(uint32_t packed)
{
    ColorRGBA32 color;
    std::memcpy(&color, &packed, sizeof(packed));
    return color;
}

// c0 towards c1 by t/256, two channels at a time in each half of the word.
uint32_t BlendColors(uint32_t c0, uint32_t c1, uint32_t t)
{
    // Each channel has 8 spare bits above it, so one multiplication serves two. From 10 to 180
    // with t = 128, 170 * 128 >> 8 is 85, giving 95. A falling channel wraps below zero and the
    // mask brings it back: 180 to 10 gives 95 too.
    const uint32_t evenLanes =
        ((c0 & 0x00ff00ffu) + ((((c1 & 0x00ff00ffu) - (c0 & 0x00ff00ffu)) * t) >> 8)) & 0x00ff00ffu;
    // The difference is shifted down before the multiplication, so the product lands in the upper
    // lanes by itself and needs no shift afterwards.
    const uint32_t oddLanes =
        ((c0 & 0xff00ff00u) + (((c1 >> 8) & 0x00ff00ffu) - ((c0 & 0xff00ff00u) >> 8)) * t) & 0xff00ff00u;
    return evenLanes | oddLanes;
}
} // namespace

// The autodestruct state is stored as a flag: reading it keeps a system
// that is already armed armed. The remainder of a tick is not stored.
template <class TransferFunction> void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    static constexpr const char* kColorNames[kColorKeyCount] = {
        "colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]", "colorAnimation[3]", "colorAnimation[4]"};
    transfer.Transfer(doesAnimateColor, "Does Animate Color?");
    transfer.AlignTo4();
    for (int i = 0; i < kColorKeyCount; ++i)
        transfer.Transfer(m_ColorAnimation[i], kColorNames[i], kFieldFlagSetting);
    transfer.Transfer(worldRotationAxis, "worldRotationAxis");
    transfer.Transfer(localRotationAxis, "localRotationAxis");
    transfer.Transfer(sizeGrow, "sizeGrow", kFieldFlagSetting);
    transfer.Transfer(rndForce, "rndForce", kFieldFlagSetting);
    transfer.Transfer(force, "force", kFieldFlagSetting);
    transfer.Transfer(damping, "damping", kFieldFlagSetting);
    transfer.Transfer(stopSimulation, "stopSimulation", kFieldFlagHidden);
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    if constexpr (TransferFunction::IsReading())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct == kAutodestructOff)
            m_Autodestruct = kAutodestructOn;
    }
}
KORVA_IMPLEMENT_TRANSFER(ParticleAnimator);

ParticleAnimator::ParticleAnimator(ObjectCreationMode mode)
    : Super(mode)
{
    // White, fading in to the middle of the life and out again.
    const uint8_t alphas[kColorKeyCount] = {10, 180, 255, 180, 10};
    for (int i = 0; i < kColorKeyCount; ++i)
        m_ColorAnimation[i] = {255, 255, 255, alphas[i]};
}

// The particle count is not looked at here: UpdateAnimator and the emitter ask only when the
// arrays are empty. A system that never got a particle still qualifies once its emitter has been
// on and is switched off.
bool ParticleAnimator::WillAutodestruct(const ParticleSystemInfo& info) const
{
    return m_Autodestruct != kAutodestructOff && IsPlaying() &&
           (m_Autodestruct == kAutodestructArmed || (info.hasEmitted && !info.emit));
}

void ParticleAnimator::GetColorAnimation(ColorRGBA out[kColorKeyCount]) const
{
    for (int i = 0; i < kColorKeyCount; ++i)
        out[i] = m_ColorAnimation[i].ToColorRGBA();
}

// Key 0 is the colour at birth and the last key the colour at death.
void ParticleAnimator::SetColorAnimation(const ColorRGBA colors[kColorKeyCount])
{
    for (int i = 0; i < kColorKeyCount; ++i)
        m_ColorAnimation[i] = ColorRGBA32::FromColorRGBA(colors[i]);
    SetDirty();
}

void ParticleAnimator::UpdateAnimator(ParticlePositions& positions, ParticleRecords& records, ParticleSystemInfo& info)
{
    if (!records.empty())
    {
        if (m_Autodestruct == kAutodestructOn)
            m_Autodestruct = kAutodestructArmed;
        // Arming comes before this exit, so a frozen system still counts as having had particles.
        // Its particles do not age and the bounds stay as they were.
        if (stopSimulation)
            return;
        info.bounds = BoundsMinMax::Empty();
        Update(GetGameClock().GetDeltaTime(), positions, records, info);
        info.maxParticleSize = sizeGrow * info.maxEnergy + info.maxSize;
        return;
    }
    // Drops the leftover fraction, so a later burst is not aged by time from before its birth.
    m_EnergyRemainder = 0.0f;
    if (WillAutodestruct(info))
        DestroyObjectAfterDelay(&GetGameObject(), kAutodestructDelay);
}

void ParticleAnimator::Update(float deltaTime, ParticlePositions& positions, ParticleRecords& records,
                              ParticleSystemInfo& info)
{
    Transform& transform = *GetGameObject().GetComponent<Transform>();
    // The combined axis has to be in the same space as the velocities, so whichever of the two
    // axes is not gets converted.
    Vector3f rotation = info.useWorldSpace ? transform.TransformDirection(localRotationAxis) + worldRotationAxis
                                           : transform.InverseTransformDirection(worldRotationAxis) + localRotationAxis;
    rotation *= deltaTime;

    const Vector3f forceStep = force * deltaTime;
    const Vector3f randomStep = rndForce * deltaTime;
    // Taking a power of the time step makes the result independent of the frame rate: damping 0.25
    // keeps 0.5 after half a second and 0.25 after two such steps. Growth below works the same
    // way.
    const float damp = std::pow(damping, deltaTime);
    const float grow = std::pow(sizeGrow + 1.0f, deltaTime);

    // Whole ticks leave this frame; the rest is carried, in seconds.
    const float elapsed = deltaTime + m_EnergyRemainder;
    const int32_t ticks = EnergyTicksFromSeconds(elapsed);
    m_EnergyRemainder = elapsed - static_cast<float>(ticks) * kSecondsPerEnergyTick;

    // Maps the remaining ticks to a position, 0 at death and 4 at full life. With maxEnergy 8 and
    // 6 seconds left, the position is 3.
    const float colorScale = 4.0f / info.maxEnergy * kSecondsPerEnergyTick;
    uint32_t colors[kColorKeyCount];
    // Reversed because energy counts down: position 3 reads m_ColorAnimation[1], the key for a
    // quarter of the life gone.
    for (int i = 0; i < kColorKeyCount; ++i)
        colors[i] = PackColor(m_ColorAnimation[kColorKeyCount - 1 - i]);

    RandomState& random = GetParticleRandomStates().animator;
    // The index stays put after a removal, since the slot may then hold a particle that has not
    // been stepped yet.
    for (size_t i = 0; i < records.size();)
    {
        ParticleRecord& record = records[i];
        // Wrapping subtraction: a lifetime near the limit minus a huge step
        // stays defined.
        record.energy = static_cast<int32_t>(static_cast<uint32_t>(record.energy) - static_cast<uint32_t>(ticks));
        if (record.energy <= 0)
        {
            RemoveParticle(positions, records, i);
            continue;
        }
        if (doesAnimateColor)
        {
            // A negative or missing maxEnergy stays at the first key.
            const float position = std::fmax(std::fmin(static_cast<float>(record.energy) * colorScale, 3.99999f), 0.0f);
            const int key = static_cast<int>(position);
            const uint32_t t = static_cast<uint32_t>(std::lrint((position - static_cast<float>(key)) * 255.0f));
            record.color = UnpackColor(BlendColors(colors[key], colors[key + 1], t));
        }
        record.velocity = record.velocity * damp + forceStep;
        Vector3f randomForce;
        randomForce.z = RandomRangeFloat(random, -randomStep.z, randomStep.z);
        randomForce.y = RandomRangeFloat(random, -randomStep.y, randomStep.y);
        randomForce.x = RandomRangeFloat(random, -randomStep.x, randomStep.x);
        record.velocity += randomForce;
        // A first-order turn, fit for small angles: 0.1 radians on a velocity of 10 across the
        // axis adds 1 at right angles to it.
        record.velocity += CrossProduct(rotation, record.velocity);
        positions[i] += record.velocity * deltaTime;
        record.size *= grow;
        info.bounds.Encapsulate(positions[i]);
        ++i;
    }
}
