#pragma once

#include "Backends/Physics/PhysicsTypes.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/PhysicsRecords.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <array>
#include <vector>

class PhysicMaterial;
class Rigidbody;

// The display record of a body that interpolates or extrapolates while its
// actor is in the main scene; owned by the body, linked into the manager.
struct RigidbodyInterpolationState
{
    explicit RigidbodyInterpolationState(Rigidbody* body_)
        : node(this)
        , body(body_)
    {
    }

    ListNode<RigidbodyInterpolationState> node;
    Vector3f previousPosition{0.0f, 0.0f, 0.0f};
    Quaternionf previousRotation{0.0f, 0.0f, 0.0f, 0.0f};
    Rigidbody* body;
    // Set when the body was placed by hand: it shows its pose unchanged
    // until the next fixed step. A new state starts teleported.
    bool teleported = true;
};

// The simulation of the whole player (manager slot 10, stored in
// "mainData"): the scene settings, one step of the main scene per fixed
// step with the poses written back parents first and the step's reports
// delivered as messages afterwards, smoothed display poses between steps,
// ray casts and overlap tests, and a fresh main scene after a level load
// that emptied it. Main thread only.
class PhysicsManager final : public GlobalGameManager, private PhysicsReportReceiver
{
    KORVA_SERIALIZED_CLASS(PhysicsManager, GlobalGameManager)
public:
    static constexpr int kDepthBucketCount = 64;

    explicit PhysicsManager(ObjectCreationMode mode);
    ~PhysicsManager() override;

    static void InitClass();

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;

    // Settings; each setter marks the manager changed. The floats other
    // than gravity live in the rigid-body layer.
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float value);
    float GetBounceThreshold() const;
    void SetBounceThreshold(float value);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    // 1 to 100; bodies made afterwards take it.
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count);
    PPtr<PhysicMaterial> GetDefaultMaterialReference() const { return m_DefaultMaterialReference; }
    void SetDefaultMaterial(PPtr<PhysicMaterial> material);
    PhysicMaterial* GetDefaultMaterial() const { return m_DefaultMaterial; }
    // Copies the default material (or the built-in defaults) into the main
    // scene's material 0, which colliders without a material use.
    void ApplyDefaultMaterial();

    // The frame: simulated poses of smoothed bodies back before the first
    // fixed step, one step per fixed step, smoothed poses after the loop.
    void SyncRigidbodyTransforms();
    void FixedUpdate(float fixedDeltaTime);
    // sinceLastFixedStep: frame time minus the time of the last fixed step.
    void InterpolateBodies(float sinceLastFixedStep, float fixedDeltaTime);
    // After a level load: a fresh main scene when nothing is left in it,
    // with every physic material carried over.
    void ResetEmptyScene();

    // Queries of the main scene over every shape; bit n of layerMask admits
    // layer n, and an infinite distance means no limit.
    bool Raycast(const Ray& ray, float distance, RaycastHit& outHit, uint32_t layerMask) const;
    bool RaycastTest(const Ray& ray, float distance, uint32_t layerMask) const;
    // One list shared by every call and emptied by the next.
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, uint32_t layerMask);
    // One list shared by every call and emptied by the next.
    const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, float radius, uint32_t layerMask);
    bool CheckSphere(const Vector3f& centre, float radius, uint32_t layerMask) const;
    bool CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, uint32_t layerMask) const;
    // Both colliders need a live shape, or the call is refused with an error.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

    // Services for the bodies and colliders.
    void AddToDepthBucket(int depth, ListNode<Rigidbody>& node);
    void AddInterpolationState(RigidbodyInterpolationState& state) { m_InterpolationStates.PushBack(state.node); }
    // Switches "OnTransformChanged" for every collider class and bodies.
    void SetTransformMessageEnabled(bool enabled);

private:
    void InstallReportReceiver();
    void WriteBackPoses();
    void DeliverQueuedEvents();
    void DeliverTrigger(const TriggerEvent& event);
    void DeliverCollision(Collision& collision);
    void DeliverJointBreak(const JointBreakEvent& event);

    // What the layer reports inside a step; each only queues.
    void OnTrigger(PhysicsShapeHandle triggerShape, PhysicsShapeHandle otherShape, uint32_t status) override;
    void OnContact(const PhysicsContactReport& report) override;
    bool OnJointBreak(float breakingImpulse, void* jointUserData) override;

    Vector3f m_Gravity{0.0f, -9.81f, 0.0f};
    PPtr<PhysicMaterial> m_DefaultMaterialReference;
    PhysicMaterial* m_DefaultMaterial = nullptr;
    int m_SolverIterationCount = 6;
    std::vector<Collider*> m_OverlapResults;
    std::vector<RaycastHit> m_RaycastAllResults;
    std::vector<PhysicsRaycastHit> m_LayerHits;
    std::vector<PhysicsShapeHandle> m_LayerShapes;
    std::vector<TriggerEvent> m_TriggerQueue;
    // The first m_CollisionCount entries are this step's; the rest keep
    // their contact lists' room for the next steps.
    std::vector<Collision> m_CollisionQueue;
    size_t m_CollisionCount = 0;
    // What the last queued report found for its first actor: a step's
    // reports come in the order of that actor, so runs of them share it.
    PhysicsActorHandle m_ReportedActor;
    PhysicsContactSide m_ReportedSide;
    std::vector<JointBreakEvent> m_JointBreakQueue;
    std::vector<ClassID> m_PhysicsClasses;
    IntrusiveList<RigidbodyInterpolationState> m_InterpolationStates;
    std::array<IntrusiveList<Rigidbody>, kDepthBucketCount> m_DepthBuckets;
};

// The manager in slot 10; null before "mainData" is loaded.
PhysicsManager* GetPhysicsManager();

// A hit of the rigid-body layer as the engine's record: the shape's
// collider instead of the shape.
RaycastHit HitFromLayer(const PhysicsRaycastHit& hit);
