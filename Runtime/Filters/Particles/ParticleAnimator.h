#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"

#include <cstdint>

// Moves and ages the particles of the emitter on its game object, which
// calls it every frame after emission: energy runs down in ticks and dead
// particles go, velocities feel damping, a constant and a random force and a
// rotation about an axis, sizes grow, colours run through five keys over the
// particle's life, and the game object can destroy itself once its
// particles are gone. Main thread only.
class ParticleAnimator : public Component
{
    KORVA_SERIALIZED_CLASS(ParticleAnimator, Component)
public:
    static constexpr int kColorKeyCount = 5;

    explicit ParticleAnimator(ObjectCreationMode mode);

    // The frame's step, with the bounds recomputed, or the destruction of a
    // spent autodestructing system.
    void UpdateAnimator(ParticlePositions& positions, ParticleRecords& records, ParticleSystemInfo& info);
    // One simulation step of deltaTime seconds.
    void Update(float deltaTime, ParticlePositions& positions, ParticleRecords& records, ParticleSystemInfo& info);
    // Whether the game object goes once its emitter is empty.
    bool WillAutodestruct(const ParticleSystemInfo& info) const;

    bool GetAutodestruct() const { return m_Autodestruct != kAutodestructOff; }
    // True arms it afresh, even when it was armed with particles.
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct ? kAutodestructOn : kAutodestructOff; }
    void GetColorAnimation(ColorRGBA out[kColorKeyCount]) const;
    void SetColorAnimation(const ColorRGBA colors[kColorKeyCount]);
    const ColorRGBA32* GetColorKeys() const { return m_ColorAnimation; }
    float GetEnergyRemainder() const { return m_EnergyRemainder; }

    // Plain settings.
    // Radians per second about a world axis and about an axis of the
    // transform's space.
    Vector3f worldRotationAxis{0.0f, 0.0f, 0.0f};
    Vector3f localRotationAxis{0.0f, 0.0f, 0.0f};
    // Extent of a random acceleration per component.
    Vector3f rndForce{0.0f, 0.0f, 0.0f};
    Vector3f force{0.0f, 0.0f, 0.0f};
    // The share of the velocity kept per second.
    float damping = 1.0f;
    // Relative size growth per second.
    float sizeGrow = 0.0f;
    bool doesAnimateColor = true;
    bool stopSimulation = false;

private:
    enum Autodestruct : int32_t
    {
        kAutodestructOff = 0,
        kAutodestructOn = 1,
        // On, and the emitter has had particles since.
        kAutodestructArmed = 2,
    };

    ColorRGBA32 m_ColorAnimation[kColorKeyCount];
    int32_t m_Autodestruct = kAutodestructOff;
    // The part of a tick carried to the next frame, in seconds.
    float m_EnergyRemainder = 0.0f;
};
