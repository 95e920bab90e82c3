#pragma once

#include "Runtime/Filters/Particles/ParticleEmitter.h"

// Gives birth to particles inside an ellipsoid around the emitter (or on its
// surface, as minEmitterRange goes to 1), spread along the emitter's
// movement during the frame. All ellipsoid emitters draw from one shared
// generator. Main thread only.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    KORVA_SERIALIZED_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
public:
    // Semi-axes, in the emitter's space.
    Vector3f ellipsoid{1.0f, 1.0f, 1.0f};
    // 0 fills the whole ellipsoid, 1 only its surface.
    float minEmitterRange = 0.0f;

protected:
    bool SetupParticles(const Vector3f& baseVelocity, const Matrix3x3f& rotation, size_t firstIndex) override;
};
