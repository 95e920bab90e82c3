/*
 * Owns the particle arrays and drives a particle system through its frame.
 * UpdateAllParticleEmitters walks a shared list of emitters on active game objects, and each one
 * refreshes m_Info, emits, and then passes the same arrays to the animator, the collider and the
 * renderer in that order. EmitForTime decides how many particles are due, Emit makes room for
 * them, and the subclass's SetupParticles fills the new slots. Scripts can also add, read or
 * replace particles directly. Throughout, m_Positions and m_Records stay equally long, and
 * m_Capacity is never below their size.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

KORVA_IMPLEMENT_ABSTRACT_CLASS(ParticleEmitter);

namespace
{
// Built at first use, so it does not depend on the order in which static objects are set up.
IntrusiveList<ParticleEmitter>& GetEmitterList()
{
    static IntrusiveList<ParticleEmitter> list;
    return list;
}

// Half away from zero, as the burst size is rounded.
float RoundHalfAwayFromZero(float value)
{
    // 2.5 gives 3 and -2.5 gives -3. Not a number stays so, and ClampedCount then turns it into 0.
    return value >= 0.0f ? std::trunc(value + 0.5f) : -std::trunc(0.5f - value);
}

// A float count (rates and bursts come from settings of any value) as an
// unsigned count, limited to the particle limit; not a number is none.
uint32_t ClampedCount(float count)
{
    // Written as a negated test so that not a number fails it too. Both limits are checked before
    // the cast, because converting a float outside the integer's range is undefined.
    if (!(count > 0.0f))
        return 0;
    return count >= static_cast<float>(kMaxParticleCount) ? kMaxParticleCount : static_cast<uint32_t>(count);
}

float InverseDeltaTime(float deltaTime)
{
    // A frame of almost no length gives a factor of 1, so a paused clock leads to no division by
    // zero or huge emitter velocity.
    return deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f;
}
} // namespace

// One set for the whole program, with separate generators for emission counts, mesh points and the
// animator, so that draws in one do not shift the others.
ParticleRandomStates& GetParticleRandomStates()
{
    static ParticleRandomStates states;
    return states;
}

// The class version is declared at the start of the emitter's own fields,
// so the subclasses are stored as version 2 too. The two bools at the end
// are not aligned: the ellipsoid emitter aligns after them, the mesh
// emitter goes on at once.
template <class TransferFunction> void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.Transfer(m_Emit, "m_Emit", kFieldFlagSetting);
    transfer.AlignTo4();
    transfer.Transfer(minSize, "minSize", kFieldFlagSetting);
    transfer.Transfer(maxSize, "maxSize", kFieldFlagSetting);
    transfer.Transfer(minEnergy, "minEnergy", kFieldFlagSetting);
    transfer.Transfer(maxEnergy, "maxEnergy", kFieldFlagSetting);
    transfer.Transfer(minEmission, "minEmission", kFieldFlagSetting);
    transfer.Transfer(maxEmission, "maxEmission", kFieldFlagSetting);
    transfer.Transfer(worldVelocity, "worldVelocity", kFieldFlagSetting);
    transfer.Transfer(localVelocity, "localVelocity", kFieldFlagSetting);
    transfer.Transfer(rndVelocity, "rndVelocity", kFieldFlagSetting);
    transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    // The first version measured the emitter's speed in other units.
    if constexpr (TransferFunction::IsReadingByName())
    {
        // A stored 80 becomes 2. This must follow the transfer of the field, which would otherwise
        // overwrite the converted value.
        if (transfer.StoredVersionIs(1))
            emitterVelocityScale /= 40.0f;
    }
    transfer.Transfer(tangentVelocity, "tangentVelocity");
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}
KORVA_IMPLEMENT_TRANSFER(ParticleEmitter);

ParticleEmitter::ParticleEmitter(ObjectCreationMode mode)
    : Super(mode)
{
}

ParticleEmitter::~ParticleEmitter() = default;

// Restarts the movement tracking, so that a loaded position does not read as a jump. A one-shot
// system loses its particles here, which lets it fire its burst again, since EmitForTime needs
// empty arrays for that.
void ParticleEmitter::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    ResetEmitterPosition();
    if ((mode & kAfterLoadFromFile) != 0)
        m_Info.hasEmitted = false;
    if (m_OneShot)
        ClearParticles();
    UpdateListMembership();
}

void ParticleEmitter::Activate(ActivationMode mode)
{
    Super::Activate(mode);
    ResetEmitterPosition();
    m_Info.hasEmitted = false;
    if (!m_EmitterListNode.IsInList())
        GetEmitterList().PushBack(m_EmitterListNode);
}

void ParticleEmitter::Deactivate(ActivationMode mode)
{
    Super::Deactivate(mode);
    m_EmitterListNode.RemoveFromList();
}

// Brings the list in line with the game object's state. It can be called at any time and
// repeatedly, as an emitter already in the list is not added twice.
void ParticleEmitter::UpdateListMembership()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && gameObject->IsActive())
    {
        if (!m_EmitterListNode.IsInList())
            GetEmitterList().PushBack(m_EmitterListNode);
    }
    else
    {
        m_EmitterListNode.RemoveFromList();
    }
}

void ParticleEmitter::UpdateAllParticleEmitters()
{
    IntrusiveList<ParticleEmitter>& list = GetEmitterList();
    for (ListNode<ParticleEmitter>* node = list.First(); node != nullptr;)
    {
        // Taken before the update, so the walk can go on even if the update takes this emitter out
        // of the list.
        ListNode<ParticleEmitter>* next = list.Next(*node);
        node->GetOwner()->UpdateParticleSystem();
        node = next;
    }
    // Sent after the walk, so that whatever the messages set off does not run while the list is
    // being traversed.
    WorldParticleCollider::SendQueuedCollisionMessages();
}

void ParticleEmitter::UpdateParticleSystem()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    m_Info.maxSize = maxSize;
    m_Info.maxParticleSize = maxSize;
    m_Info.maxEnergy = maxEnergy;
    m_Info.useWorldSpace = m_UseWorldSpace;
    // Stays set after emission is switched off, until activation or a load from file clears it.
    // WillAutodestruct uses it to tell a finished system from one that has not begun, so it is set
    // before that call.
    if (m_Emit)
        m_Info.hasEmitted = true;
    m_Info.emit = m_Emit;

    ParticleAnimator* animator = gameObject->GetComponent<ParticleAnimator>();
    // A spent one-shot system that is about to go emits no second burst.
    const bool dying = animator != nullptr && m_OneShot && m_Records.empty() && animator->WillAutodestruct(m_Info);
    // Without the dying test, a one-shot system with m_Emit still on would refill its empty arrays
    // here, and the animator below would not find them empty and destroy the object.
    if (m_Emit && !dying)
        EmitForTime(GetGameClock().GetDeltaTime());
    // Comes after emission, so particles born this frame are stepped at once; the mesh emitter
    // adds the frame's time to their energy to make up for it.
    if (animator != nullptr)
        animator->UpdateAnimator(m_Positions, m_Records, m_Info);
    if (WorldParticleCollider* collider = gameObject->GetComponent<WorldParticleCollider>())
        collider->Update(m_Positions, m_Records, m_Info);
    if (ParticleRenderer* renderer = gameObject->GetComponent<ParticleRenderer>())
        renderer->SetInUpdateList(true);
}

void ParticleEmitter::ReserveParticles(size_t capacity)
{
    // The capacity is kept apart from the vectors' own: their growth policy
    // must not change how many particles fit.
    if (capacity <= m_Capacity)
        return;
    m_Capacity = capacity;
    // The arrays' room doubles: an emitter whose count reaches a new high
    // now and then (bursts of sparks of random lives) stops taking memory
    // after a few.
    if (capacity > m_Records.capacity())
    {
        // With room for 100 and a request for 120, room for 200 is reserved, yet m_Capacity is 120
        // and still limits timed emission.
        const size_t room = std::max(capacity, std::min<size_t>(2 * m_Records.capacity(), kMaxParticleCount));
        m_Positions.reserve(room);
        m_Records.reserve(room);
    }
}

void ParticleEmitter::EmitForTime(float deltaTime)
{
    uint32_t reserve;
    // A one-shot system needs room for its largest burst, a steady one for as many as can be alive
    // together: a life of 3 seconds at 10 per second reserves 31.
    if (m_OneShot)
        reserve = ClampedCount(RoundHalfAwayFromZero(maxEmission));
    else
        reserve = ClampedCount(std::trunc(maxEnergy * maxEmission) + 1.0f);
    ReserveParticles(reserve);

    RandomState& random = GetParticleRandomStates().emission;
    uint32_t count;
    if (m_OneShot)
    {
        // A one-shot burst comes only when no particle is left, and no random number is drawn
        // while some are alive.
        count = m_Records.empty()
                    ? ClampedCount(RoundHalfAwayFromZero(RandomRangeFloat(random, minEmission, maxEmission)))
                    : 0;
    }
    else
    {
        const float u = RandomUnitValue(random);
        const float rate = u * minEmission + (1.0f - u) * maxEmission;
        // Fractions are carried so that low rates still emit. At 10 per second and frames of 0.016
        // seconds each adds 0.16, so from an empty remainder the seventh frame reaches 1.12, emits
        // one particle and keeps 0.12.
        const float x = rate * deltaTime + m_EmissionRemainder;
        const float whole = std::trunc(x);
        count = ClampedCount(whole);
        // An infinite or undefined sum is dropped, because once stored it would spoil the count in
        // later frames.
        m_EmissionRemainder = std::isfinite(x) ? x - whole : 0.0f;
    }
    // Particles beyond the capacity are given up, not carried over. The unsigned subtraction
    // relies on m_Capacity being at least the current size.
    count = std::min<uint32_t>(count, static_cast<uint32_t>(m_Capacity - m_Records.size()));

    // The positions move on even when no particle is due, so the movement the next frame sees
    // covers that frame alone.
    if (m_UseWorldSpace)
    {
        m_PreviousEmitterPosition = m_EmitterPosition;
        m_EmitterPosition = GetGameObject().GetComponent<Transform>()->GetPosition();
    }
    else
    {
        m_PreviousEmitterPosition = m_EmitterPosition = kZeroVector3f;
    }
    if (count >= 1)
        Emit(count);
}

// Gives the velocity shared by a batch and the rotation that SetupParticles applies to its
// offsets, both in simulation space. In world space a share of the emitter's own speed is added:
// 0.5 units in 0.02 seconds is 25 per second, and a scale of 0.1 passes on 2.5. In local space the
// rotation is the identity, and only the world velocity needs converting.
Vector3f ParticleEmitter::GetBaseVelocity(Matrix3x3f& outRotation)
{
    Transform& transform = *GetGameObject().GetComponent<Transform>();
    if (m_UseWorldSpace)
    {
        m_EmitterPosition = transform.GetPosition();
        outRotation = QuaternionToMatrix3x3(transform.GetRotation());
        const Vector3f emitterVelocity =
            (m_EmitterPosition - m_PreviousEmitterPosition) * InverseDeltaTime(GetGameClock().GetDeltaTime());
        return outRotation.MultiplyVector(localVelocity) + worldVelocity + emitterVelocityScale * emitterVelocity;
    }
    outRotation = kIdentityMatrix3x3f;
    return localVelocity + transform.InverseTransformDirection(worldVelocity);
}

void ParticleEmitter::Emit(uint32_t count)
{
    if (count == 0)
        return;
    // Has to precede GetBaseVelocity, which would take the distance from an outdated position for
    // speed.
    if (m_NeedsPositionReset)
    {
        ResetEmitterPosition();
        m_NeedsPositionReset = false;
    }
    const size_t oldCount = m_Records.size();
    // Counts from scripts may be anything: the sum is taken in 64 bits.
    const size_t newCount = std::min<uint64_t>(uint64_t{oldCount} + count, kMaxParticleCount);
    if (newCount == oldCount)
        return;
    // Raises m_Capacity as well, so a large burst from a script leaves more room for later timed
    // emission.
    ReserveParticles(newCount);
    m_Positions.resize(newCount);
    m_Records.resize(newCount);
    Matrix3x3f rotation;
    const Vector3f baseVelocity = GetBaseVelocity(rotation);
    if (!SetupParticles(baseVelocity, rotation, oldCount))
    {
        // Nothing was born there: no uninitialised particle is left behind.
        m_Positions.resize(oldCount);
        m_Records.resize(oldCount);
    }
}

// Stores the values as given, with no random spread, and position must already be in the
// simulation's space. At the particle limit the call does nothing.
void ParticleEmitter::EmitOne(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                              ColorRGBA32 color)
{
    if (m_Records.size() >= static_cast<size_t>(kMaxParticleCount))
        return;
    m_Records.push_back({velocity, size, EnergyTicksFromSeconds(energy) + 1, color});
    m_Positions.push_back(position);
    m_Capacity = std::max(m_Capacity, m_Records.size());
    UpdateListMembership();
}

// Neither m_Capacity nor the vectors' memory is given back, so refilling up to the old count needs
// no allocation.
void ParticleEmitter::ClearParticles()
{
    m_Positions.clear();
    m_Records.clear();
    UpdateListMembership();
}

bool ParticleEmitter::GetParticles(ScriptParticle* out, int first, int count)
{
    // The sum is taken in 64 bits because first + count can overflow an int. Negative values turn
    // into large ones here, but the sign tests below reject them.
    const uint64_t end = uint64_t{static_cast<uint32_t>(first)} + static_cast<uint32_t>(count);
    if (first < 0 || count < 0 || end > m_Records.size())
    {
        ErrorStringObject("Reading out of bounds particles", this);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const size_t index = static_cast<size_t>(first + i);
        const ParticleRecord& record = m_Records[index];
        // Ticks go back to seconds, the unit SetParticles expects.
        out[i] = {m_Positions[index], record.velocity, record.size,
                  static_cast<float>(record.energy) * kSecondsPerEnergyTick, record.color.ToColorRGBA()};
    }
    return true;
}

void ParticleEmitter::SetParticles(const ScriptParticle* particles, int count)
{
    if (count > kMaxParticleCount)
    {
        ErrorStringObject(FormatString("You are assigning more than %d particles", kMaxParticleCount), this);
        count = kMaxParticleCount;
    }
    count = std::max(count, 0);
    m_Info.bounds = BoundsMinMax::Empty();
    m_Positions.resize(static_cast<size_t>(count));
    m_Records.resize(static_cast<size_t>(count));
    m_Capacity = std::max(m_Capacity, m_Records.size());
    // Living particles are packed to the front as the input is read: of five with two dead, three
    // remain in their original order, and the arrays are cut to that length at the end.
    size_t kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const ScriptParticle& particle = particles[i];
        m_Info.bounds.Encapsulate(particle.position);
        // No extra tick is added, unlike at birth, so reading particles and writing them back does
        // not lengthen their lives.
        const int32_t energy = EnergyTicksFromSeconds(particle.energy);
        if (energy <= 0)
            continue;
        m_Positions[kept] = particle.position;
        m_Records[kept] = {particle.velocity, particle.size, energy, ColorRGBA32::FromColorRGBA(particle.color)};
        ++kept;
    }
    m_Positions.resize(kept);
    m_Records.resize(kept);
}

// Positions are not tracked while emission is off. Resetting them when it comes on keeps the first
// particles from being spread along the way travelled in between. Setting the current value again
// changes nothing.
void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateListMembership();
    if (emit)
        ResetEmitterPosition();
}

// Makes both positions equal, so the next movement starts from zero. Local simulation, or a
// missing transform, uses the origin.
void ParticleEmitter::ResetEmitterPosition()
{
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    if (m_UseWorldSpace && transform != nullptr)
        m_EmitterPosition = m_PreviousEmitterPosition = transform->GetPosition();
    else
        m_EmitterPosition = m_PreviousEmitterPosition = kZeroVector3f;
}
