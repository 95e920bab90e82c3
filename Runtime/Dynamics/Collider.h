#pragma once

#include "Backends/Physics/PhysicsTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsRecords.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/PPtr.h"

class PhysicMaterial;
class Rigidbody;
class Transform;

// Where a collider being reset finds the local bounds of what its game
// object shows, to fit itself to them; false when there is nothing to fit
// to. The engine's wiring installs the renderers' bounds; without it
// colliders take their default sizes.
using ColliderFittingBounds = bool (*)(GameObject& gameObject, AABB& outBounds);
void SetColliderFittingBounds(ColliderFittingBounds query);
ColliderFittingBounds GetColliderFittingBounds();

// The base of every component that puts one collision shape into the main
// scene. The shape sits on the actor of the body the collider belongs to
// (the nearest active Rigidbody of its game object or above it), placed
// relative to that body, or alone on a static actor of its own at the
// collider's world pose. A collider of an inactive game object has no
// shape. Subclasses describe the shape: its kind and size from their fields
// and the world scale, and where it sits. Main thread only, never during a
// step.
class Collider : public Component
{
    KORVA_SERIALIZED_CLASS(Collider, Component)
public:
    ~Collider() override;

    static void InitClass();

    void AfterLoad(AfterLoadMode mode) override;
    void Activate(ActivationMode mode) override;
    void Deactivate(ActivationMode mode) override;
    void OnFeatureMaskChanged(int mask) override;

    // Makes the shape again from the current fields, on the body it belongs
    // to now.
    virtual void Create();
    // Colliders that own more than their shape release that too.
    virtual void ReleaseShape();
    // The shape is gone with its actor: forget it without releasing.
    void ClearShape() { m_Shape = {}; }
    // After the body holding the shape released its actor: a new shape,
    // unless this game object is inactive or the body's is being destroyed.
    void RecreateAfterBodyRelease(bool bodyBeingDestroyed);

    PhysicsShapeHandle GetShape() const { return m_Shape; }
    // The body whose actor holds the shape; null for a static shape or none.
    Rigidbody* GetAttachedRigidbody() const;
    // The body the shape should be on.
    Rigidbody* FindAttachedRigidbody();

    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    PPtr<PhysicMaterial> GetSharedMaterial() const { return m_Material; }
    void SetSharedMaterial(PPtr<PhysicMaterial> material);
    // The material's index in the main scene; 0 (the scene's default) when
    // there is none.
    uint16_t GetMaterialIndex() const;
    // The collider's own copy of its material, made on the first call.
    PhysicMaterial* GetMaterialInstance();

    // World bounds; the transform's position with no extent without a shape.
    AABB GetBounds();
    // The nearest point of the world bounds; without a shape, the
    // transform's position.
    ClosestPointResult ClosestPointOnBounds(const Vector3f& position);
    // False, leaving outHit untouched, without a shape or a hit.
    bool Raycast(const Ray& ray, float distance, RaycastHit& outHit) const;

    Transform* GetTransform() const;

protected:
    // The shape's kind and size, for a new shape; false when there is
    // nothing to make a shape of.
    virtual bool DescribeShape(PhysicsShapeDesc& desc) = 0;
    // Resizes the live shape after the world scale changed.
    virtual void ScaleChanged() = 0;
    // Where the shape sits in the world: the centre carried up the
    // hierarchy and the world rotation, turned as the shape needs.
    virtual PhysicsPose GetShapeWorldPose() = 0;
    // Whether the layer should keep the material index DescribeShape chose.
    virtual bool KeepsOwnMaterial() const { return false; }
    // Runs at the end of Create, whether a shape was made or not, for what a
    // collider builds beside its shape.
    virtual void FinishCreate() {}

    // For colliders whose shape the layer makes with something else.
    void AdoptShape(PhysicsShapeHandle shape) { m_Shape = shape; }
    // Places the live shape again and, with the scale flag, resizes it.
    void OnTransformChanged(int changeFlags);
    // Stores a finite centre and places the live shape again; a centre that
    // is not finite is refused with an error.
    void SetCenterAndPlace(Vector3f& stored, const Vector3f& center);
    void OnLayersChanged();

private:
    void CreateShape(PhysicsShapeDesc& desc);
    // The shape's pose in the frame of the body's transform (its world
    // position and rotation, without scale); false with a value that is not
    // finite, which is logged.
    bool GetPoseRelativeTo(Transform& bodyTransform, PhysicsPose& outPose);

    PPtr<PhysicMaterial> m_Material;
    PhysicsShapeHandle m_Shape;
    bool m_IsTrigger = false;
};
