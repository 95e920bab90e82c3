/*
 * Turns scripts' physics calls into queries and settings on the native physics manager, colliders,
 * joints and wheels, and turns the results back into managed records, arrays and wrappers. The
 * scene-wide ray queries cast only when the manager exists and the direction is long enough; those
 * that write hit records also need the managed and native layouts to match. The array queries
 * answer null when the managed class or the array cannot be had, but an empty array when there is
 * no manager. The conversions at the top are shared with other bindings through the header, while
 * the helpers after them serve this code alone.
 */
#include "Runtime/Export/PhysicsBindings.gen.h"

#include "Runtime/Export/PhysicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <string>
#include <vector>

PhysicsForceMode ForceModeFromScript(int mode)
{
    // The test relies on Acceleration being the highest mode: one added after it would be refused
    // until this bound moves.
    if (mode < 0 || mode > static_cast<int>(PhysicsForceMode::Acceleration))
    {
        ErrorString(FormatString("Unknown force mode %d; a plain force is applied.", mode));
        return PhysicsForceMode::Force;
    }
    return static_cast<PhysicsForceMode>(mode);
}

RigidbodyInterpolation InterpolationFromScript(int mode)
{
    // Both ends are checked before the cast, so a number outside the enum's range never reaches a
    // rigidbody. Unlike a bad force mode, it is replaced without a log line.
    return mode >= kRigidbodyInterpolateNone && mode <= kRigidbodyExtrapolate
               ? static_cast<RigidbodyInterpolation>(mode)
               : kRigidbodyInterpolateNone;
}

ScriptJointMotor MotorToScript(const JointMotor& motor)
{
    // The cast to uint16_t drops the high half and the cast to int16_t reinterprets the rest: a
    // stored 65536 reads as 0, and 65535 reads as -1.
    return {motor.targetVelocity, motor.force, static_cast<int16_t>(static_cast<uint16_t>(motor.freeSpin))};
}

JointMotor MotorFromScript(const ScriptJointMotor& motor)
{
    // Widening keeps the sign, so -1 is stored as -1. A motor read and written back can therefore
    // change its stored value: 65535 goes out as -1 and returns as -1.
    return {motor.targetVelocity, motor.force, static_cast<int32_t>(motor.freeSpin)};
}

namespace
{
// Directions shorter than this have no direction: their rays hit nothing.
constexpr float kMinimumRayDirection = 0.00001f;

// Whether a script's ray has a direction. Its direction is handed on as it
// is: the physics layer normalises every ray it casts.
bool HasDirection(const Ray& ray)
{
    // Both sides are squared, which spares a square root. The comparison is strict, so a zero
    // vector fails it, and so does one with a NaN component.
    return SqrMagnitude(ray.direction) > kMinimumRayDirection * kMinimumRayDirection;
}

MonoClass* ColliderClass()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetClassForClassID(Collider::kClassID) : nullptr;
}

MonoClass* RaycastHitClass()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().raycastHit : nullptr;
}

// The texture coordinate of a hit on a mesh collider's face; (0, 0) for any
// other collider and whatever does not resolve.
Vector2f MeshHitTextureCoord(const MeshCollider& collider, const Vector2f& barycentric, int face, int channel)
{
    // The mesh reference is resolved at the time of the call, so a mesh that has gone since the
    // hit gives (0, 0). A negative face must be refused here, because the cast to size_t below
    // would turn it into a huge index.
    const Mesh* mesh = collider.GetSharedMesh().Dereference();
    if (mesh == nullptr || face < 0)
        return {0.0f, 0.0f};
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    const size_t first = static_cast<size_t>(face) * 3;
    // Each face owns three consecutive indices: face 2 uses entries 6, 7 and 8, so the list must
    // hold at least 9.
    if (first + 2 >= triangles.size())
        return {0.0f, 0.0f};
    // Only channel 1 reads the second set, and only if the mesh has one; any other channel number
    // reads the first.
    const std::vector<Vector2f>& uv = channel == 1 && !mesh->GetUV1().empty() ? mesh->GetUV1() : mesh->GetUV();
    const uint32_t i0 = triangles[first];
    const uint32_t i1 = triangles[first + 1];
    const uint32_t i2 = triangles[first + 2];
    // The indices are checked against the chosen UV set itself, which may be empty or shorter than
    // the triangles require.
    if (i0 >= uv.size() || i1 >= uv.size() || i2 >= uv.size())
        return {0.0f, 0.0f};
    const float u = barycentric.x;
    const float v = barycentric.y;
    // The barycentric pair weighs the second and third corners, and the first gets the remainder:
    // with u = 0.25 and v = 0.5 the weights are 0.25, 0.25 and 0.5.
    return uv[i0] * (1.0f - u - v) + uv[i1] * u + uv[i2] * v;
}
} // namespace

namespace ScriptBindings
{
ScriptingBool Physics_Internal_Raycast(Vector3f origin, Vector3f direction, ScriptRaycastHit* hitInfo, float distance,
                                       int layermask)
{
    const Ray ray{origin, direction};
    const PhysicsManager* manager = GetPhysicsManager();
    RaycastHit hit;
    // The cast comes last in the chain, so it is skipped when its result could not be written or
    // the ray has no direction. The mask is cast to unsigned with its bits unchanged, so -1
    // selects all 32 layers.
    if (manager == nullptr || !PhysicsRecordLayoutsMatch() || !HasDirection(ray) ||
        !manager->Raycast(ray, distance, hit, static_cast<uint32_t>(layermask)))
    {
        // A miss clears the collider only; a hit writes the whole record.
        StoreScriptCollider(&hitInfo->collider, nullptr);
        return ToScriptingBool(false);
    }
    CopyRaycastHitToScript(hit, GetOrCreateManagedWrapper(hit.collider), *hitInfo);
    return ToScriptingBool(true);
}

ScriptingBool Physics_Internal_RaycastTest(Vector3f origin, Vector3f direction, float distance, int layermask)
{
    const Ray ray{origin, direction};
    const PhysicsManager* manager = GetPhysicsManager();
    // No record is written here, so the layout check of the full raycast is not needed.
    return ToScriptingBool(manager != nullptr && HasDirection(ray) &&
                           manager->RaycastTest(ray, distance, static_cast<uint32_t>(layermask)));
}

MonoArray* Physics_RaycastAll(Vector3f origin, Vector3f direction, float distance, int layermask)
{
    MonoClass* hitClass = RaycastHitClass();
    PhysicsManager* manager = GetPhysicsManager();
    // A missing class or a layout mismatch is tested before the empty cases, so it gives null even
    // when there would have been no hits.
    if (hitClass == nullptr || !PhysicsRecordLayoutsMatch())
        return nullptr;
    const Ray ray{origin, direction};
    if (manager == nullptr || !HasDirection(ray))
        return NewManagedObjectArray(hitClass, 0);
    const std::vector<RaycastHit>& hits = manager->RaycastAll(ray, distance, static_cast<uint32_t>(layermask));
    MonoArray* result = NewManagedObjectArray(hitClass, hits.size());
    if (result == nullptr)
        return nullptr;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        // The array holds the records themselves, not references, so each hit is written in place.
        // The step between elements is the native record's size, which is right only because the
        // layouts were checked above.
        auto* element =
            static_cast<ScriptRaycastHit*>(GetManagedArrayElementAddress(result, sizeof(ScriptRaycastHit), i));
        CopyRaycastHitToScript(hits[i], GetOrCreateManagedWrapper(hits[i].collider), *element);
    }
    return result;
}

MonoArray* Physics_OverlapSphere(Vector3f position, float radius, int layerMask)
{
    MonoClass* colliderClass = ColliderClass();
    PhysicsManager* manager = GetPhysicsManager();
    if (colliderClass == nullptr)
        return nullptr;
    if (manager == nullptr)
        return NewManagedObjectArray(colliderClass, 0);
    const std::vector<Collider*>& colliders =
        manager->OverlapSphere(position, radius, static_cast<uint32_t>(layerMask));
    MonoArray* result = NewManagedObjectArray(colliderClass, colliders.size());
    if (result == nullptr)
        return nullptr;
    // The elements are references to collider wrappers, so each is stored through the array call
    // and no record layout matters.
    for (size_t i = 0; i < colliders.size(); ++i)
        SetManagedArrayElement(result, i, GetOrCreateManagedWrapper(colliders[i]));
    return result;
}

void Physics_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, ScriptingBool ignore)
{
    // The second collider is looked up first, so when both are missing the first is never
    // examined.
    Collider* second = GetWrappedObjectChecked<Collider>(collider2);
    if (second == nullptr)
        return;
    Collider* first = GetWrappedObjectChecked<Collider>(collider1);
    if (first == nullptr)
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->IgnoreCollision(*first, *second, ignore != 0);
}

void RaycastHit_CalculateRaycastTexCoord(Vector2f* output, MonoObject* col, Vector2f uv, Vector3f point, int face,
                                         int textcoord)
{
    Vector2f result{0.0f, 0.0f};
    // The collider's type picks the method, and a null or other kind of collider keeps the (0, 0)
    // set above. The barycentric pair, face and channel matter only to meshes, the world-space
    // point only to terrains.
    if (const MeshCollider* meshCollider = GetWrappedObjectOrNull<MeshCollider>(col))
    {
        result = MeshHitTextureCoord(*meshCollider, uv, face, textcoord);
    }
    else if (TerrainCollider* terrainCollider = GetWrappedObjectOrNull<TerrainCollider>(col))
    {
        // The hit's offset from the terrain's corner over the terrain's size.
        if (Transform* transform = terrainCollider->GetTransform())
        {
            const Vector3f corner = transform->GetPosition();
            const Vector3f& inverseSize = terrainCollider->GetInverseTerrainSize();
            // World x and z become the two texture axes and height is ignored. With the corner at
            // x = 100 and a terrain 200 wide, the inverse size is 0.005, so a hit at x = 150 gives
            // 0.25. The terrain's rotation plays no part.
            result = {(point.x - corner.x) * inverseSize.x, (point.z - corner.z) * inverseSize.z};
        }
    }
    *output = result;
}

// Joints hold their connected body by id: a wrapper's id is taken as it is,
// so a destroyed body's old id anchors the joint to the world.
MonoObject* Joint_get_connectedBody(MonoObject* self)
{
    const Joint* joint = GetWrappedObjectChecked<Joint>(self);
    return joint != nullptr ? GetOrCreateManagedWrapperByID(joint->GetConnectedBody()) : nullptr;
}

void Joint_set_connectedBody(MonoObject* self, MonoObject* value)
{
    if (Joint* joint = GetWrappedObjectChecked<Joint>(self))
        joint->SetConnectedBody(GetInstanceIDFromManagedWrapper(value));
}

MonoObject* Collider_get_sharedMaterial(MonoObject* self)
{
    const Collider* collider = GetWrappedObjectChecked<Collider>(self);
    // The wrapper is found from the stored id, so reading the shared material does not make the
    // collider its own copy, as reading material does.
    return collider != nullptr ? GetOrCreateManagedWrapperByID(collider->GetSharedMaterial().GetInstanceID()) : nullptr;
}

void Collider_set_sharedMaterial(MonoObject* self, MonoObject* value)
{
    if (Collider* collider = GetWrappedObjectChecked<Collider>(self))
        collider->SetSharedMaterial(PPtr<PhysicMaterial>(GetInstanceIDFromManagedWrapper(value)));
}

// The collider's own copy of its material, made and installed on first use.
MonoObject* Collider_get_material(MonoObject* self)
{
    Collider* collider = GetWrappedObjectChecked<Collider>(self);
    return collider != nullptr ? GetOrCreateManagedWrapper(collider->GetMaterialInstance()) : nullptr;
}

ScriptingBool Collider_Internal_Raycast(MonoObject* self, Ray ray, ScriptRaycastHit* hitInfo, float distance)
{
    // Cleared before any check, so each failing path leaves a null collider while the record's
    // other fields keep their old values.
    StoreScriptCollider(&hitInfo->collider, nullptr);
    const Collider* collider = GetWrappedObjectChecked<Collider>(self);
    RaycastHit hit;
    if (collider == nullptr || !PhysicsRecordLayoutsMatch() || !collider->Raycast(ray, distance, hit))
        return ToScriptingBool(false);
    // The ray was tested against this collider alone, so the script's own object serves as the
    // hit's collider and no wrapper has to be looked up.
    CopyRaycastHitToScript(hit, self, *hitInfo);
    return ToScriptingBool(true);
}

MonoObject* MeshCollider_get_sharedMesh(MonoObject* self)
{
    const MeshCollider* collider = GetWrappedObjectChecked<MeshCollider>(self);
    return collider != nullptr ? GetOrCreateManagedWrapperByID(collider->GetSharedMesh().GetInstanceID()) : nullptr;
}

void MeshCollider_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    if (MeshCollider* collider = GetWrappedObjectChecked<MeshCollider>(self))
        collider->SetSharedMesh(PPtr<Mesh>(GetInstanceIDFromManagedWrapper(value)));
}

// In the air the script's record is left as it was.
ScriptingBool WheelCollider_GetGroundHit(MonoObject* self, ScriptWheelHit* hit)
{
    const WheelCollider* wheel = GetWrappedObjectChecked<WheelCollider>(self);
    WheelGroundHit groundHit;
    // GetGroundHit fills a local record first, and the script's copy is written only after it
    // succeeds.
    if (wheel == nullptr || !PhysicsRecordLayoutsMatch() || !wheel->GetGroundHit(groundHit))
        return ToScriptingBool(false);
    CopyWheelHitToScript(groundHit, *hit);
    return ToScriptingBool(true);
}

void PhysicMaterial_Internal_CreateDynamicsMaterial(MonoObject* mat, MonoString* name)
{
    const std::string materialName = ManagedStringToString(name);
    auto* material = CreateObject<PhysicMaterial>();
    if (material == nullptr)
        return;
    material->ResetToDefaults();
    material->SetName(materialName);
    // The script's object is tied to the material last, once defaults and name are in place. If
    // creation failed, the early return leaves it unconnected.
    ConnectManagedWrapper(mat, *material);
}
} // namespace ScriptBindings
