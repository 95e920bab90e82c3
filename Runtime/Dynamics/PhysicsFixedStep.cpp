// The frame's part of the physics manager: the fixed step with its
// write-back and delivery, the reports that fill its queues, and the
// smoothed poses between steps.
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
// A status that is neither enter nor leave is treated as stay.
const MessageIdentifier& TriggerMessage(int32_t status)
{
    if (status == kPhysicsTriggerOnEnter)
        return EngineMessages::kOnTriggerEnter;
    if (status == kPhysicsTriggerOnLeave)
        return EngineMessages::kOnTriggerExit;
    return EngineMessages::kOnTriggerStay;
}

MessageData ColliderArgument(Collider* collider)
{
    return MessageData::FromPointer(MessageParameter::kColliderPointer, collider);
}

// The rotation an angular velocity makes in dt seconds.
Quaternionf RotationOver(const Vector3f& angularVelocity, float dt)
{
    // The lower limit also keeps the division by length below away from zero; slower spins count
    // as no rotation.
    const float length = Magnitude(angularVelocity);
    if (length <= 0.00001f)
        return kIdentityQuaternionf;
    // A quaternion holds half the turned angle. With (0, 2, 0) over 0.5 s the length is 2 and the
    // half angle 0.5, so y is sin 0.5, about 0.479, and w is cos 0.5, about 0.878: a turn of one
    // radian about y.
    const float halfAngle = length * dt * 0.5f;
    const Vector3f axis = angularVelocity * (std::sin(halfAngle) / length);
    return NormalizeSafe(Quaternionf{axis.x, axis.y, axis.z, std::cos(halfAngle)});
}

Collider* ShapeCollider(const PhysicsSDK& sdk, PhysicsShapeHandle shape)
{
    // The cast is unchecked, so a shape's user data must be a Collider pointer or null.
    return static_cast<Collider*>(sdk.GetShapeUserData(shape));
}

// Most points touch an actor's first shape, which the report's side holds.
Collider* PointCollider(const PhysicsSDK& sdk, const PhysicsContactSide& side, PhysicsShapeHandle shape)
{
    // An invalid handle must not match a side that has no first shape, so it goes to the lookup
    // instead.
    if (shape.IsValid() && shape == side.firstShape)
        return static_cast<Collider*>(side.firstShapeUserData);
    return ShapeCollider(sdk, shape);
}
} // namespace

// Puts the simulated pose back into the transforms of bodies with an interpolation state,
// replacing the in-between pose that InterpolateBodies may have left there. Only awake bodies are
// written; the others keep the transform they have.
void PhysicsManager::SyncRigidbodyTransforms()
{
    const PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    m_InterpolationStates.ForEach(
        [sdk](RigidbodyInterpolationState& state)
        {
            Transform* transform = state.body->GetTransform();
            PhysicsPose pose;
            if (transform == nullptr || !sdk->GetAwakePose(state.body->GetActor(), pose))
                return;
            transform->SetPositionAndRotationSilently(pose.position, pose.rotation);
        });
}

// Runs one step in a fixed order: remember the old poses, simulate, write the new poses to the
// transforms, then deliver the queued events. Delivering last means that message receivers find
// the transforms already moved.
void PhysicsManager::FixedUpdate(float fixedDeltaTime)
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    m_InterpolationStates.ForEach(
        [sdk](RigidbodyInterpolationState& state)
        {
            // The mark holds InterpolateBodies off a moved body until the next step, when a new
            // starting pose is recorded.
            state.teleported = false;
            if (state.body->GetInterpolation() != kRigidbodyInterpolate)
                return;
            // Must be read before Simulate: this is the pose that InterpolateBodies blends from,
            // and the pose after the step is the one it blends to. Extrapolated bodies need no
            // history and are skipped.
            const PhysicsPose pose = sdk->GetGlobalPose(state.body->GetActor());
            state.previousPosition = pose.position;
            state.previousRotation = pose.rotation;
        });

    sdk->Simulate(GetMainPhysicsScene(), fixedDeltaTime);

    // Colliders and rigidbodies do not hear of these transform changes, which come from the
    // physics scene itself and must not be fed back into it as moves.
    SetTransformMessageEnabled(false);
    WriteBackPoses();
    SetTransformMessageEnabled(true);

    // Scripts that destroy objects from these messages get the deferred
    // destruction, so the queued pointers stay valid to the end.
    SetDestroyImmediateForbidden(true);
    DeliverQueuedEvents();
    SetDestroyImmediateForbidden(false);
}

// Bucket by bucket, so every body is written after the bodies above it.
void PhysicsManager::WriteBackPoses()
{
    // Dereferenced without a test because FixedUpdate has already returned when there is no layer.
    const PhysicsSDK& sdk = *GetPhysicsSDK();
    for (IntrusiveList<Rigidbody>& bucket : m_DepthBuckets)
    {
        for (ListNode<Rigidbody>* node = bucket.First(); node != nullptr;)
        {
            // Taken before the transform is written, so the walk can go on even if the write takes
            // this node out of its bucket.
            ListNode<Rigidbody>* next = bucket.Next(*node);
            Rigidbody& body = *node->GetOwner();
            Transform* transform = body.GetTransform();
            PhysicsPose pose;
            // Bodies whose transform drives them, and bodies that are not awake, keep their
            // transform.
            if (transform != nullptr && !body.IsTransformDriven() && sdk.GetAwakePose(body.GetActor(), pose))
                transform->SetPositionAndRotation(pose.position, pose.rotation);
            node = next;
        }
    }
}

// Sends triggers first, then collisions, then joint breaks, and empties each queue after its last
// event.
void PhysicsManager::DeliverQueuedEvents()
{
    for (const TriggerEvent& event : m_TriggerQueue)
        DeliverTrigger(event);
    m_TriggerQueue.clear();
    for (size_t i = 0; i < m_CollisionCount; ++i)
        DeliverCollision(m_CollisionQueue[i]);
    // Only the count is reset. The records stay in the vector so that OnContact can reuse them and
    // the room of their contact lists.
    m_CollisionCount = 0;
    for (const JointBreakEvent& event : m_JointBreakQueue)
        DeliverJointBreak(event);
    m_JointBreakQueue.clear();
}

void PhysicsManager::DeliverTrigger(const TriggerEvent& event)
{
    // A shape without a collider in its user data leaves a null here, and then neither party is
    // told.
    if (event.trigger == nullptr || event.other == nullptr)
        return;
    const MessageIdentifier& message = TriggerMessage(event.status);
    // The trigger's side is always told on the collider itself, even when it has a body, unlike
    // the other party below.
    event.trigger->SendMessage(message, ColliderArgument(event.other));
    // The other party hears it on its body when it has one.
    Rigidbody* body = event.other->GetAttachedRigidbody();
    const Component& receiver = body != nullptr ? static_cast<const Component&>(*body) : *event.other;
    receiver.SendMessage(message, ColliderArgument(event.trigger));
}

void PhysicsManager::DeliverCollision(Collision& collision)
{
    // Entries pair up by index with the event bits below. A report with several bits set sends
    // several messages, in this order: enter, exit, stay.
    const MessageIdentifier* messages[] = {&EngineMessages::kOnCollisionEnter, &EngineMessages::kOnCollisionExit,
                                           &EngineMessages::kOnCollisionStay};
    const uint32_t events[] = {kPhysicsNotifyOnStartTouch, kPhysicsNotifyOnEndTouch, kPhysicsNotifyOnTouch};
    // A side is told on its body when it has one, else on the collider of the actor's first shape.
    // A side with neither gets no message.
    Component* sideA = collision.rigidbodyA != nullptr ? static_cast<Component*>(collision.rigidbodyA)
                                                       : static_cast<Component*>(collision.colliderA);
    Component* sideB = collision.rigidbodyB != nullptr ? static_cast<Component*>(collision.rigidbodyB)
                                                       : static_cast<Component*>(collision.colliderB);
    // Points into the queue, so the record is good only during delivery; a later step's OnContact
    // overwrites it.
    const MessageData argument = MessageData::FromPointer(MessageParameter::kCollisionPointer, &collision);
    for (size_t i = 0; i < std::size(events); ++i)
    {
        if ((collision.events & events[i]) == 0)
            continue;
        // Both parties get the same record, so the side must be set just before each send: 0 while
        // A is told, 1 while B is told.
        collision.side = 0;
        if (sideA != nullptr)
            sideA->SendMessage(*messages[i], argument);
        collision.side = 1;
        if (sideB != nullptr)
            sideB->SendMessage(*messages[i], argument);
    }
}

void PhysicsManager::DeliverJointBreak(const JointBreakEvent& event)
{
    // The queue holds an instance ID, so a joint destroyed since the report is simply not found.
    // An ID of 0 stands for a report that had no joint.
    auto* joint = dynamic_cast<Component*>(LoadObjectByInstanceID(event.joint));
    GameObject* gameObject = joint != nullptr ? joint->GetGameObjectOrNull() : nullptr;
    // An inactive object gets no message, but its broken joint is still removed below.
    if (gameObject != nullptr && gameObject->IsActive())
        gameObject->SendMessage(EngineMessages::kOnJointBreak,
                                MessageData::FromFloat(MessageParameter::kFloat, event.breakForce));
    // The message's receivers may have destroyed it already.
    joint = dynamic_cast<Component*>(FindObjectByInstanceID(event.joint));
    gameObject = joint != nullptr ? joint->GetGameObjectOrNull() : nullptr;
    if (gameObject == nullptr)
        return;
    // Detached before it is destroyed, so the object's component list does not keep a pointer to a
    // dead joint.
    gameObject->DetachComponent(*joint);
    DestroyObject(joint);
}

// Places smoothed bodies for a frame that falls between fixed steps. Only the transforms change,
// not the actors, so the simulation goes on from its own poses.
void PhysicsManager::InterpolateBodies(float sinceLastFixedStep, float fixedDeltaTime)
{
    const PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    SetTransformMessageEnabled(false);
    // The share of the step that has passed: 0.005 s into a 0.02 s step gives 0.25. A late frame
    // stops at 1, and a step length of 0 gives 1, which is the newest pose.
    const float t = fixedDeltaTime > 0.0f ? std::clamp(sinceLastFixedStep / fixedDeltaTime, 0.0f, 1.0f) : 1.0f;
    m_InterpolationStates.ForEach(
        [sdk, t, sinceLastFixedStep](RigidbodyInterpolationState& state)
        {
            const PhysicsActorHandle actor = state.body->GetActor();
            Transform* transform = state.body->GetTransform();
            PhysicsPose pose;
            // A teleported body has an outdated previous pose, and blending from it would drag the
            // body across the gap.
            if (state.teleported || transform == nullptr || !sdk->GetAwakePose(actor, pose))
                return;
            switch (state.body->GetInterpolation())
            {
            case kRigidbodyInterpolate:
                // Shows the body up to one step behind the simulation. With x going from 1 to 2
                // and t at 0.25 it is drawn at 1.25.
                transform->SetPositionAndRotation(Lerp(state.previousPosition, pose.position, t),
                                                  Slerp(state.previousRotation, pose.rotation, t));
                break;
            case kRigidbodyExtrapolate:
                // Guesses ahead from the newest pose using the current velocities. At x = 2 with a
                // speed of 3 after 0.005 s the body is drawn at 2.015. The time is not clamped, so
                // a late frame guesses further.
                transform->SetPositionAndRotation(pose.position + sdk->GetLinearVelocity(actor) * sinceLastFixedStep,
                                                  RotationOver(sdk->GetAngularVelocity(actor), sinceLastFixedStep) *
                                                      pose.rotation);
                break;
            default:
                break;
            }
        });
    SetTransformMessageEnabled(true);
}

// Only queues the event; DeliverQueuedEvents sends the messages after the step. The colliders are
// looked up now, while the handles are at hand.
void PhysicsManager::OnTrigger(PhysicsShapeHandle triggerShape, PhysicsShapeHandle otherShape, uint32_t status)
{
    const PhysicsSDK& sdk = *GetPhysicsSDK();
    m_TriggerQueue.push_back(
        {static_cast<int32_t>(status), ShapeCollider(sdk, triggerShape), ShapeCollider(sdk, otherShape)});
}

// Turns one report about an actor pair into one queued Collision. Actor A's side is kept between
// calls, so consecutive reports with the same first actor look it up once.
void PhysicsManager::OnContact(const PhysicsContactReport& report)
{
    const PhysicsSDK& sdk = *GetPhysicsSDK();
    // The first report since the queue was delivered looks its actor up
    // afresh: shapes may have changed between steps.
    if (m_CollisionCount == 0 || report.actorA != m_ReportedActor)
    {
        m_ReportedActor = report.actorA;
        m_ReportedSide = sdk.GetContactSide(report.actorA);
    }
    const PhysicsContactSide sideB = sdk.GetContactSide(report.actorB);
    // The vector grows only when all its records are in use. After a step with five collisions, a
    // step with two overwrites the first two and the vector still holds five.
    if (m_CollisionCount == m_CollisionQueue.size())
        m_CollisionQueue.emplace_back();
    Collision& collision = m_CollisionQueue[m_CollisionCount++];
    // A fresh record that keeps the room of the one it replaces.
    std::vector<ContactPoint> contacts = std::move(collision.contacts);
    contacts.clear();
    collision = Collision{};
    collision.contacts = std::move(contacts);
    collision.events = report.events;
    collision.rigidbodyA = static_cast<Rigidbody*>(m_ReportedSide.actorUserData);
    collision.rigidbodyB = static_cast<Rigidbody*>(sideB.actorUserData);
    // Each actor's first shape stands for its side as a whole; the colliders that really touch are
    // kept per contact point below.
    collision.colliderA = static_cast<Collider*>(m_ReportedSide.firstShapeUserData);
    collision.colliderB = static_cast<Collider*>(sideB.firstShapeUserData);
    collision.normalForce = report.normalForce;
    collision.frictionForce = report.frictionForce;
    collision.relativeVelocity = report.relativeVelocity;
    collision.contacts.reserve(report.points.size());
    // A pair's points come shape pair by shape pair: look each shape up once
    // per run.
    PhysicsShapeHandle shapeA, shapeB;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    for (const PhysicsContactPoint& point : report.points)
    {
        // An invalid handle is looked up for each point, so the empty starting handle never passes
        // for a run already resolved. Shapes s1, s1, s2 cost two lookups.
        if (!shapeA.IsValid() || point.shapeA != shapeA)
        {
            shapeA = point.shapeA;
            colliderA = PointCollider(sdk, m_ReportedSide, shapeA);
        }
        if (!shapeB.IsValid() || point.shapeB != shapeB)
        {
            shapeB = point.shapeB;
            colliderB = PointCollider(sdk, sideB, shapeB);
        }
        collision.contacts.push_back({colliderA, colliderB, point.point, point.normal});
    }
}

bool PhysicsManager::OnJointBreak(float breakingImpulse, void* jointUserData)
{
    // Joints hand themselves to the layer as their component; the layer
    // releases the broken joint once this answers.
    auto* joint = dynamic_cast<Joint*>(static_cast<Object*>(jointUserData));
    if (joint != nullptr)
        joint->ForgetBrokenJoint();
    // Keeps the ID rather than the pointer, since the joint may be destroyed before the queue is
    // delivered.
    m_JointBreakQueue.push_back({breakingImpulse, joint != nullptr ? joint->GetInstanceID() : 0});
    return true;
}
