#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/IntrusiveList.h"

struct MonoObject;

// What "OnControllerColliderHit" tells scripts about a shape a controller
// met while it moved; a handler sets `push` to have the controller push
// the shape's body.
struct ControllerColliderHit
{
    Collider* controller = nullptr;
    Collider* collider = nullptr;
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    Vector3f moveDirection{0.0f, 0.0f, 0.0f};
    float moveLength = 0.0f;
    bool push = false;
};

// Makes the scripts' object for a hit and, after the message, reads back
// whether a handler asked for a push. The engine's wiring installs the
// scripting runtime's; without it the message is not sent.
struct ControllerHitConverter
{
    MonoObject* (*toScript)(const ControllerColliderHit& hit);
    bool (*readPush)(MonoObject* object);
};
void SetControllerHitConverter(const ControllerHitConverter* converter);

// Moves a game object as an upright capsule that slides along what it
// meets, climbs steps up to its step offset and slopes up to its slope
// limit, and tells the game object's scripts of every shape it meets,
// without being a rigid body. Its capsule is its collider shape, on a
// kinematic actor of its own, so rays, triggers and contacts see it. The
// capsule's size follows the world scale (radius the larger of x and z,
// height y); its centre is scaled but not rotated. Main thread only.
class CharacterController final : public Collider
{
    KORVA_SERIALIZED_CLASS(CharacterController, Collider)
public:
    static void InitClass();
    ~CharacterController() override;

    void ResetToDefaults() override;
    void Create() override;
    void ReleaseShape() override;

    // Moves by the displacement; the collision flags of the move (1 sides,
    // 2 above, 4 below), 0 without a controller. "OnControllerColliderHit"
    // handlers run inside it and may destroy or move anything.
    uint32_t Move(const Vector3f& displacement);
    // Moves at the horizontal speed with gravity; in the air it keeps the
    // horizontal speed of the last grounded call. True on the ground.
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_CollisionFlags & kPhysicsControllerCollisionDown) != 0; }
    uint32_t GetCollisionFlags() const { return m_CollisionFlags; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    float GetSlopeLimit() const { return m_SlopeLimit; }
    // Makes a live controller again.
    void SetSlopeLimit(float degrees);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    const Vector3f& GetCenter() const { return m_Center; }
    // Makes a live controller again.
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);

    PhysicsControllerHandle GetController() const { return m_Controller; }

    // Once a frame: every live controller's transform goes where its
    // controller is, telling every component but the controllers.
    static void UpdateAllControllers();

private:
    class HitReport final : public PhysicsControllerHitReceiver
    {
    public:
        PhysicsControllerAction OnShapeHit(const PhysicsControllerShapeHit& hit) override;
    };

    bool DescribeShape(PhysicsShapeDesc&) override { return false; }
    void ScaleChanged() override;
    PhysicsPose GetShapeWorldPose() override { return kIdentityPhysicsPose; }
    void OnControllerTransformChanged(int changeFlags);
    Vector3f GetScaledCenter();
    // The controller's radius and height between its caps.
    void GetScaledSize(float& outRadius, float& outHeight);
    Vector3f GetWorldCenter();

    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    float m_SlopeLimit = 90.0f;
    float m_StepOffset = 0.3f;
    float m_SkinWidth = 0.08f;
    float m_MinMoveDistance = 0.0f;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};

    PhysicsControllerHandle m_Controller;
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastSimpleVelocity{0.0f, 0.0f, 0.0f};
    uint32_t m_CollisionFlags = 0;
    ListNode<CharacterController> m_ControllerNode{this};
};
