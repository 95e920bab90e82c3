#pragma once

#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

class MonoManager;
struct MonoObject;
struct RaycastHit;
struct WheelGroundHit;

// The physics records as scripts hold them: the engine's records with the
// collider's managed object where the engine keeps its pointer. The engine
// fills its own record and copies it field by field into the script's, so no
// engine pointer ever lands in memory the collector scans. x86-64 layouts.

struct ScriptRaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceIndex;
    float distance;
    float u;
    float v;
    MonoObject* collider;
};
static_assert(offsetof(ScriptRaycastHit, collider) == 40 && sizeof(ScriptRaycastHit) == 48);

// Fifteen 32-bit values, 4 bytes of padding, then the collider reference.
struct ScriptWheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    MonoObject* collider;
};
static_assert(offsetof(ScriptWheelHit, collider) == 64 && sizeof(ScriptWheelHit) == 72);

// A hinge motor: scripts keep free spin as a 16-bit bool.
struct ScriptJointMotor
{
    float targetVelocity;
    float force;
    int16_t freeSpin;
};
static_assert(offsetof(ScriptJointMotor, freeSpin) == 8 && sizeof(ScriptJointMotor) == 12);

// Copies the hit into the script's record, the collider through the
// runtime's write barrier as the wrapper of `collider` (the hit's own
// collider when null is not asked for).
void CopyRaycastHitToScript(const RaycastHit& hit, MonoObject* collider, ScriptRaycastHit& outHit);
void CopyWheelHitToScript(const WheelGroundHit& hit, ScriptWheelHit& outHit);
// Stores the collider reference of a script's record through the barrier.
void StoreScriptCollider(MonoObject** field, MonoObject* collider);

// Checks the managed physics records (hits, joint and wheel records) against
// the engine's, once the engine assembly is loaded; each mismatch is logged.
// Bindings that write a hit into a script's record refuse while the last
// check failed.
bool CheckPhysicsRecordLayouts(const MonoManager& manager);
bool PhysicsRecordLayoutsMatch();
