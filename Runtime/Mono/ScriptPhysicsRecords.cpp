/*
 * Copies physics hits into the structures that scripts read, and checks that the native structures
 * shared with scripts agree with their managed counterparts. The check takes the scripting
 * manager, compares record after record and keeps one combined result, which can be asked for
 * later without the manager. The copy functions do not consult that result themselves. Both of
 * them store the collider reference through one helper, because it is a managed object the garbage
 * collector has to know about.
 */
#include "Runtime/Mono/ScriptPhysicsRecords.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Dynamics/JointRecords.h"
#include "Runtime/Dynamics/PhysicsRecords.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedValueLayout.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"

using namespace MonoAPI;

namespace
{
// False until CheckPhysicsRecordLayouts has run, so a question asked too early gets the same
// answer as a mismatch.
bool s_LayoutsMatch = false;
} // namespace

// Stores through Mono's write barrier, which tells a generational collector about the new
// reference. With a plain assignment into a field on the managed heap, the collector could miss it
// and free or move the object. Use this for collider fields instead of assigning them.
void StoreScriptCollider(MonoObject** field, MonoObject* collider)
{
    mono_gc_wbarrier_generic_store(field, collider);
}

// The collider wrapper comes from the caller; CopyWheelHitToScript below fetches its own. Plain
// values are assigned field by field, so the native hit may be laid out differently from the
// script one.
void CopyRaycastHitToScript(const RaycastHit& hit, MonoObject* collider, ScriptRaycastHit& outHit)
{
    outHit.point = hit.point;
    outHit.normal = hit.normal;
    outHit.faceIndex = hit.faceIndex;
    outHit.distance = hit.distance;
    outHit.u = hit.u;
    outHit.v = hit.v;
    StoreScriptCollider(&outHit.collider, collider);
}

void CopyWheelHitToScript(const WheelGroundHit& hit, ScriptWheelHit& outHit)
{
    outHit.point = hit.point;
    outHit.normal = hit.normal;
    outHit.forwardDir = hit.forwardDir;
    outHit.sidewaysDir = hit.sidewaysDir;
    outHit.force = hit.force;
    outHit.forwardSlip = hit.forwardSlip;
    outHit.sidewaysSlip = hit.sidewaysSlip;
    // The native hit holds an engine collider, so its managed wrapper is fetched, or created if
    // there is none yet, before it is stored.
    StoreScriptCollider(&outHit.collider, GetOrCreateManagedWrapper(hit.collider));
}

// Passes each managed class with the native size and the native offset of each named field. The
// strings are the managed field names and must be kept in step with the script side when a field
// is renamed, added or moved.
bool CheckPhysicsRecordLayouts(const MonoManager& manager)
{
    // The managed side has a single m_UV where the native struct has u and v. The offset of u
    // stands for the pair, so v has to stay right behind it.
    bool matches =
        CheckManagedValueLayout(manager.GetCommonClasses().raycastHit, "RaycastHit", sizeof(ScriptRaycastHit),
                                {{"m_Point", offsetof(ScriptRaycastHit, point)},
                                 {"m_Normal", offsetof(ScriptRaycastHit, normal)},
                                 {"m_FaceID", offsetof(ScriptRaycastHit, faceIndex)},
                                 {"m_Distance", offsetof(ScriptRaycastHit, distance)},
                                 {"m_UV", offsetof(ScriptRaycastHit, u)},
                                 {"m_Collider", offsetof(ScriptRaycastHit, collider)}});
    // The &= runs its right side even when matches is already false, so one pass checks every
    // record instead of stopping at the first mismatch. Rewriting it with && would lose that.
    matches &= CheckManagedValueLayout(manager.GetEngineClass("WheelHit"), "WheelHit", sizeof(ScriptWheelHit),
                                       {{"m_Point", offsetof(ScriptWheelHit, point)},
                                        {"m_Normal", offsetof(ScriptWheelHit, normal)},
                                        {"m_ForwardDir", offsetof(ScriptWheelHit, forwardDir)},
                                        {"m_SidewaysDir", offsetof(ScriptWheelHit, sidewaysDir)},
                                        {"m_Force", offsetof(ScriptWheelHit, force)},
                                        {"m_ForwardSlip", offsetof(ScriptWheelHit, forwardSlip)},
                                        {"m_SidewaysSlip", offsetof(ScriptWheelHit, sidewaysSlip)},
                                        {"m_Collider", offsetof(ScriptWheelHit, collider)}});
    matches &= CheckManagedValueLayout(manager.GetEngineClass("JointMotor"), "JointMotor", sizeof(ScriptJointMotor),
                                       {{"m_TargetVelocity", offsetof(ScriptJointMotor, targetVelocity)},
                                        {"m_Force", offsetof(ScriptJointMotor, force)},
                                        {"m_FreeSpin", offsetof(ScriptJointMotor, freeSpin)}});
    // From here on the engine's own structs are checked, not separate script versions as above.
    // Reordering or adding a field in JointSpring or the records below therefore also needs the
    // matching change in the managed struct.
    matches &= CheckManagedValueLayout(manager.GetEngineClass("JointSpring"), "JointSpring", sizeof(JointSpring),
                                       {{"spring", offsetof(JointSpring, spring)},
                                        {"damper", offsetof(JointSpring, damper)},
                                        {"targetPosition", offsetof(JointSpring, targetPosition)}});
    matches &= CheckManagedValueLayout(manager.GetEngineClass("JointLimits"), "JointLimits", sizeof(JointLimits),
                                       {{"min", offsetof(JointLimits, min)},
                                        {"minBounce", offsetof(JointLimits, minBounce)},
                                        {"minHardness", offsetof(JointLimits, minHardness)},
                                        {"max", offsetof(JointLimits, max)},
                                        {"maxBounce", offsetof(JointLimits, maxBounce)},
                                        {"maxHardness", offsetof(JointLimits, maxHardness)}});
    matches &=
        CheckManagedValueLayout(manager.GetEngineClass("SoftJointLimit"), "SoftJointLimit", sizeof(SoftJointLimit),
                                {{"limit", offsetof(SoftJointLimit, limit)},
                                 {"bouncyness", offsetof(SoftJointLimit, bouncyness)},
                                 {"spring", offsetof(SoftJointLimit, spring)},
                                 {"damper", offsetof(SoftJointLimit, damper)}});
    matches &= CheckManagedValueLayout(manager.GetEngineClass("JointDrive"), "JointDrive", sizeof(JointDrive),
                                       {{"mode", offsetof(JointDrive, mode)},
                                        {"positionSpring", offsetof(JointDrive, positionSpring)},
                                        {"positionDamper", offsetof(JointDrive, positionDamper)},
                                        {"maximumForce", offsetof(JointDrive, maximumForce)}});
    matches &= CheckManagedValueLayout(manager.GetEngineClass("WheelFrictionCurve"), "WheelFrictionCurve",
                                       sizeof(WheelFrictionCurve),
                                       {{"extremumSlip", offsetof(WheelFrictionCurve, extremumSlip)},
                                        {"extremumValue", offsetof(WheelFrictionCurve, extremumValue)},
                                        {"asymptoteSlip", offsetof(WheelFrictionCurve, asymptoteSlip)},
                                        {"asymptoteValue", offsetof(WheelFrictionCurve, asymptoteValue)},
                                        {"stiffnessFactor", offsetof(WheelFrictionCurve, stiffnessFactor)}});
    // One flag covers all the records: if WheelHit alone differs, the answer is false for
    // RaycastHit too. A later check replaces the earlier result.
    s_LayoutsMatch = matches;
    return matches;
}

// Reports the outcome of the latest check without comparing anything again, so it is cheap enough
// to ask repeatedly.
bool PhysicsRecordLayoutsMatch()
{
    return s_LayoutsMatch;
}
