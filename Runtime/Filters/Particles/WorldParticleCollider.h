#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Serialize/BitField.h"

// Makes the particles of the emitter on its game object collide with the
// physics world, which the emitter's frame calls after the animator: one
// ray along each particle's movement of the frame, and a particle that hits
// is put back on the surface, bounced, loses energy and may die. Collision
// messages are queued and go out after the walk over all emitters (a
// handler may destroy any particle system). Main thread only.
class WorldParticleCollider : public Component
{
    KORVA_SERIALIZED_CLASS(WorldParticleCollider, Component)
public:
    void ResetToDefaults() override;

    void Update(ParticlePositions& positions, ParticleRecords& records, ParticleSystemInfo& info);
    // Delivers the queued "OnParticleCollision" messages in the order they
    // were raised, each to a game object that still exists.
    static void SendQueuedCollisionMessages();

    // A bounced particle slower than this dies.
    float minKillVelocity = 0.0f;
    // The share of the speed a bounce keeps.
    float bounceFactor = 0.5f;
    // Seconds of energy each bounce takes.
    float collisionEnergyLoss = 0.0f;
    // Layers the rays hit.
    BitField collidesWith{0xffffffffu};
    bool sendCollisionMessage = false;
};
