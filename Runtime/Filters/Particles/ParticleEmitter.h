#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstdint>

class ParticleAnimator;

// The component that owns a particle system's particles: two parallel
// arrays of positions and records, in world space or relative to the
// emitter's position and rotation. It emits new particles continuously at a
// random rate or in one-shot bursts (where they are born is the subclass's
// business), and once per frame drives the animator, the collider and the
// renderer of its game object. Emitters on active game objects form a global
// list walked by UpdateAllParticleEmitters. Main thread only.
class ParticleEmitter : public Component
{
    KORVA_SERIALIZED_CLASS(ParticleEmitter, Component)
public:
    explicit ParticleEmitter(ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void AfterLoad(AfterLoadMode mode) override;
    void Activate(ActivationMode mode) override;
    void Deactivate(ActivationMode mode) override;

    // Every emitter of the list in the order they joined it; emitters that
    // leave the list during the walk are skipped. Collision messages raised
    // on the way are delivered after the walk, so no handler can free the
    // arrays being walked.
    static void UpdateAllParticleEmitters();
    // One emitter's frame: emission, then its animator, collider and
    // renderer.
    void UpdateParticleSystem();

    // Emits up to count particles now; the live count never exceeds
    // kMaxParticleCount.
    void Emit(uint32_t count);
    // Appends one particle as given (simulation space); nothing at the limit.
    void EmitOne(const Vector3f& position, const Vector3f& velocity, float size, float energy, ColorRGBA32 color);
    void ClearParticles();
    // Particles first .. first + count - 1 into out; a range outside the
    // live particles logs an error and writes nothing.
    bool GetParticles(ScriptParticle* out, int first, int count);
    // Replaces every particle by those of the records whose energy is
    // positive, at most kMaxParticleCount of them (more is logged).
    void SetParticles(const ScriptParticle* particles, int count);
    void SetEmit(bool emit);
    // Both emitter positions to the transform's (world space) or zero.
    void ResetEmitterPosition();

    int GetParticleCount() const { return static_cast<int>(m_Records.size()); }
    ParticlePositions& GetPositions() { return m_Positions; }
    ParticleRecords& GetRecords() { return m_Records; }
    const ParticleSystemInfo& GetInfo() const { return m_Info; }
    bool IsInEmitterList() const { return m_EmitterListNode.IsInList(); }
    // Slots reserved for emission; raised before each emission, never lowered.
    size_t GetCapacity() const { return m_Capacity; }

    bool GetEmit() const { return m_Emit; }
    bool GetOneShot() const { return m_OneShot; }
    void SetOneShot(bool oneShot) { m_OneShot = oneShot; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool worldSpace) { m_UseWorldSpace = worldSpace; }

    // The emitter's settings; plain values with no further effect.
    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    float minEmission = 50.0f;
    float maxEmission = 50.0f;
    float emitterVelocityScale = 0.05f;
    Vector3f worldVelocity{0.0f, 0.0f, 0.0f};
    Vector3f localVelocity{0.0f, 0.0f, 0.0f};
    Vector3f tangentVelocity{0.0f, 0.0f, 0.0f};
    Vector3f rndVelocity{0.0f, 0.0f, 0.0f};

protected:
    // Initialises particles firstIndex .. live count - 1, whose slots Emit
    // has just added, and grows the bounds by their positions. Answers false
    // when it initialised none of them: Emit then takes the slots away again.
    virtual bool SetupParticles(const Vector3f& baseVelocity, const Matrix3x3f& rotation, size_t firstIndex) = 0;

    // Where the emitter was at the previous emission step and is now (world
    // space), or both zero in local space.
    Vector3f m_EmitterPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_PreviousEmitterPosition{0.0f, 0.0f, 0.0f};
    ParticlePositions m_Positions;
    ParticleRecords m_Records;
    ParticleSystemInfo m_Info;

private:
    void EmitForTime(float deltaTime);
    void ReserveParticles(size_t capacity);
    // In the global list exactly while the game object exists and is active.
    void UpdateListMembership();
    Vector3f GetBaseVelocity(Matrix3x3f& outRotation);

    float m_EmissionRemainder = 0.0f;
    size_t m_Capacity = 0;
    bool m_UseWorldSpace = true;
    bool m_Emit = true;
    bool m_OneShot = false;
    bool m_NeedsPositionReset = true;
    ListNode<ParticleEmitter> m_EmitterListNode{this};
};
