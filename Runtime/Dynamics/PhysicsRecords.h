#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PersistentObjectSource.h"

#include <cstdint>
#include <vector>

class Collider;
class Rigidbody;

// What the simulation reports during a step and the physics manager hands to
// the game objects after it, and what ray casts answer. Pointers in the
// queued records stay valid until the step's delivery ends: destruction is
// deferred while it runs.

// Trigger statuses are those of the rigid-body layer: 1 entered, 2 left, 4
// staying.
struct TriggerEvent
{
    int32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

struct ContactPoint
{
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
};

// One contact report of a pair of actors: the argument of the collision
// messages. Side A is the pair's first actor; `side` says which side the
// record is being delivered to (0 for A, 1 for B).
struct Collision
{
    // The layer's contact events: 2 start of touch, 4 end, 8 touching.
    uint32_t events = 0;
    uint8_t side = 0;
    Rigidbody* rigidbodyA = nullptr;
    Rigidbody* rigidbodyB = nullptr;
    // The colliders of each actor's first shape, whichever shapes touched.
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f normalForce{0.0f, 0.0f, 0.0f};
    Vector3f frictionForce{0.0f, 0.0f, 0.0f};
    // Velocity of A minus that of B as the step began, before the contact
    // stopped them; an actor that is not dynamic counts as standing still.
    Vector3f relativeVelocity{0.0f, 0.0f, 0.0f};
    std::vector<ContactPoint> contacts;
};

struct JointBreakEvent
{
    float breakForce = 0.0f;
    InstanceID joint = 0;
};

struct RaycastHit
{
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    uint32_t faceIndex = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    Collider* collider = nullptr;
};
