/*
 * Fills in the newborn particles of an emitter: lifetime, position, velocity, colour and size.
 * SetupParticles handles the records from firstIndex to the end and leaves older ones alone;
 * m_Positions must already have an entry for each record. The offset drawn within the ellipsoid
 * serves twice, to place the particle and to direct its tangent velocity.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <cmath>

KORVA_IMPLEMENT_CLASS(EllipsoidParticleEmitter);

template <class TransferFunction> void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.AlignTo4();
    transfer.Transfer(ellipsoid, "m_Ellipsoid", kFieldFlagSetting);
    transfer.Transfer(minEmitterRange, "m_MinEmitterRange");
}
KORVA_IMPLEMENT_TRANSFER(EllipsoidParticleEmitter);

bool EllipsoidParticleEmitter::SetupParticles(const Vector3f& baseVelocity, const Matrix3x3f& rotation,
                                              size_t firstIndex)
{
    RandomState& random = GetParticleRandomStates().ellipsoid;
    const float deltaTime = GetGameClock().GetDeltaTime();
    const Vector3f movement = m_EmitterPosition - m_PreviousEmitterPosition;
    for (size_t i = firstIndex; i < m_Records.size(); ++i)
    {
        ParticleRecord& record = m_Records[i];
        // The draws' order is part of the behaviour: scenes replay the same.
        record.energy = EnergyTicksFromSeconds(RandomRangeFloat(random, minEnergy, maxEnergy) + deltaTime) + 1;

        Vector3f position = m_PreviousEmitterPosition;
        // Two separate draws spread the births, one along the path flown at the base velocity
        // during the frame, the other along the emitter's own movement.
        position += baseVelocity * (deltaTime * (1.0f - RandomUnitValue(random)));
        position += movement * RandomUnitValue(random);
        const Vector3f onSurface = Scale(RandomPointOnUnitSphere(random), ellipsoid);
        const float u = RandomUnitValue(random);
        // The cube root spreads particles evenly by volume instead of crowding the centre. With
        // minEmitterRange 0.5 the factor runs from about 0.79 to 1, with 1 it is always 1.
        const Vector3f offset = onSurface * std::pow(u * minEmitterRange + (1.0f - u), 0.33333334f);
        position += rotation.MultiplyVector(offset);
        m_Positions[i] = position;

        Vector3f velocity = baseVelocity;
        velocity += rotation.MultiplyVector(Scale(RandomPointInsideUnitSphere(random), rndVelocity));
        // At right angles to the offset, in the emitter's xz plane: offset (1, 0, 0) gives (0, 0,
        // -1). It is built in emitter axes, hence the rotation.
        velocity += rotation.MultiplyVector(tangentVelocity.x * NormalizeSafe(Vector3f{offset.z, 0.0f, -offset.x}));
        velocity += rotation.MultiplyVector(tangentVelocity.y * NormalizeSafe(Vector3f{offset.x, 0.0f, -offset.y}));
        // The z component pushes along the offset, straight away from the centre.
        velocity += rotation.MultiplyVector(tangentVelocity.z * NormalizeSafe(offset));
        record.velocity = velocity;
        record.color = {255, 255, 255, 255};
        record.size = RandomRangeFloat(random, minSize, maxSize);
        // Only widens the bounds, so the particles already there stay covered.
        m_Info.bounds.Encapsulate(position);
    }
    return true;
}
