/*
 * Bounces a system's particles off the physics world and delivers the messages this raises. Update
 * walks the particles once, casting a ray over the movement each has just made; a hit rewrites
 * velocity and position, takes energy, and either removes the particle or grows the bounds.
 * Messages wait in one static queue shared by all colliders until SendQueuedCollisionMessages
 * empties it, so no handler runs while the particle arrays are being walked.
 */
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <cmath>
#include <utility>
#include <vector>

KORVA_IMPLEMENT_CLASS(WorldParticleCollider);

namespace
{
// The shortest movement that is tested: resting particles never collide.
constexpr float kMinRayLength = 0.00001f;
// A bounced particle is lifted off the surface by this share of its size.
constexpr float kSurfaceLift = 0.01f;

// Ids are kept because either object may be destroyed before delivery, which looks both up again.
struct QueuedCollision
{
    InstanceID receiver;
    InstanceID other;
};

std::vector<QueuedCollision>& GetCollisionQueue()
{
    static std::vector<QueuedCollision> queue;
    return queue;
}

// Turns round the part of the velocity along the normal, which must have unit length, and keeps
// the rest. Velocity (3, -4, 0) on normal (0, 1, 0) has dot product -4, so y gains 8 and the
// result is (3, 4, 0).
Vector3f Reflect(const Vector3f& velocity, const Vector3f& normal)
{
    return velocity - 2.0f * Dot(velocity, normal) * normal;
}
} // namespace

template <class TransferFunction> void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(bounceFactor, "m_BounceFactor");
    transfer.Transfer(collisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(collidesWith, "m_CollidesWith");
    transfer.Transfer(sendCollisionMessage, "m_SendCollisionMessage");
    transfer.AlignTo4();
    transfer.Transfer(minKillVelocity, "m_MinKillVelocity");
}
KORVA_IMPLEMENT_TRANSFER(WorldParticleCollider);

void WorldParticleCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    minKillVelocity = 0.0f;
    bounceFactor = 0.5f;
    collisionEnergyLoss = 0.0f;
    collidesWith.m_Bits = 0xffffffffu;
    sendCollisionMessage = false;
}

void WorldParticleCollider::Update(ParticlePositions& positions, ParticleRecords& records, ParticleSystemInfo& info)
{
    PhysicsManager* physics = GetPhysicsManager();
    if (physics == nullptr)
        return;
    const float deltaTime = GetGameClock().GetDeltaTime();
    const int32_t lossTicks = EnergyTicksFromSeconds(collisionEnergyLoss);
    // Speeds are compared squared, which saves a root: a limit of 2 gives 4, and a speed of 1.5
    // gives 2.25 and dies. A limit of 0 kills nothing, as no square is below 0.
    const float killSq = minKillVelocity * minKillVelocity;

    // Local-space systems cast in world space through the transform's
    // position and rotation; world-space ones use the identity.
    Matrix4x4f toWorld = kIdentityMatrix4x4f;
    if (!info.useWorldSpace)
        toWorld = GetGameObject().GetComponent<Transform>()->GetLocalToWorldMatrixNoScale();

    const InstanceID self = GetGameObject().GetInstanceID();
    for (size_t i = 0; i < records.size();)
    {
        ParticleRecord& record = records[i];
        const Vector3f step = record.velocity * deltaTime;
        const float length = Magnitude(step);
        // The negated test also skips a NaN length, and it keeps the division by length below away
        // from zero.
        if (!(length >= kMinRayLength))
        {
            ++i;
            continue;
        }
        const Vector3f worldStep = toWorld.TransformDirection(step);
        // The position already includes this frame's step, so the ray starts one step back: a
        // particle now at x = 10 that moved by 2 is tested from 8 to 10.
        const Ray ray{toWorld.TransformPoint(positions[i]) - worldStep, worldStep / length};
        RaycastHit hit;
        if (!physics->Raycast(ray, length, hit, collidesWith.m_Bits))
        {
            ++i;
            continue;
        }
        const Vector3f reflected = Reflect(toWorld.TransformDirection(record.velocity) * bounceFactor, hit.normal);
        const Vector3f landed = hit.point + hit.normal * (record.size * kSurfaceLift);
        if (info.useWorldSpace)
        {
            record.velocity = reflected;
            positions[i] = landed;
        }
        else
        {
            // The transposed rotation takes world directions back.
            Matrix4x4f toLocal = toWorld;
            // With the translation cleared only the rotation is left, and its transpose is its
            // inverse.
            toLocal.data[12] = toLocal.data[13] = toLocal.data[14] = 0.0f;
            toLocal.Transpose();
            record.velocity = toLocal.TransformDirection(reflected);
            positions[i] = toWorld.InverseTransformPointAffine(landed);
        }

        if (sendCollisionMessage && hit.collider != nullptr)
        {
            if (GameObject* other = hit.collider->GetGameObjectOrNull())
            {
                // Each side gets a message naming the other. They are queued before the energy
                // test, so a hit that kills the particle is reported too.
                GetCollisionQueue().push_back({self, other->GetInstanceID()});
                GetCollisionQueue().push_back({other->GetInstanceID(), self});
            }
        }

        // Unsigned subtraction wraps on overflow, where a signed one would be undefined.
        record.energy = static_cast<int32_t>(static_cast<uint32_t>(record.energy) - static_cast<uint32_t>(lossTicks));
        if (record.energy <= 0 || SqrMagnitude(record.velocity) < killSq)
        {
            // The index stays where it is, so that the particle now found there is tested next.
            RemoveParticle(positions, records, i);
            continue;
        }
        info.bounds.Encapsulate(positions[i]);
        ++i;
    }
}

void WorldParticleCollider::SendQueuedCollisionMessages()
{
    // Taken aside first: handlers may run particle code of their own.
    std::vector<QueuedCollision> queue;
    std::swap(queue, GetCollisionQueue());
    for (const QueuedCollision& collision : queue)
    {
        GameObject* receiver = ObjectCast<GameObject>(FindObjectByInstanceID(collision.receiver));
        GameObject* other = ObjectCast<GameObject>(FindObjectByInstanceID(collision.other));
        if (receiver == nullptr || other == nullptr)
            continue;
        receiver->SendMessage(EngineMessages::kOnParticleCollision,
                              MessageData::FromPointer(MessageParameter::kGameObjectPointer, other));
    }
    // The queue's storage is kept for the next frame.
    if (GetCollisionQueue().empty())
    {
        // Cleared before the swap, or the delivered messages would go out again. If handlers have
        // queued new ones, the swap is skipped and those wait for the next call.
        queue.clear();
        std::swap(queue, GetCollisionQueue());
    }
}
