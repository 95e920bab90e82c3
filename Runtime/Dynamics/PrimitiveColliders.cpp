/*
 * Implements box, sphere, capsule and ray colliders, which keep their sizes and centre in local
 * units and work out the scaled values whenever the layer needs them. A setter checks the value,
 * stores it, marks the object changed and updates the shape if one is live. Shape creation, scale
 * changes and placement read the same stored fields, so a field must be written before the layer
 * is told. The ray is built as a thin capsule, since it too has to be a shape of the layer.
 */
#include "Runtime/Dynamics/PrimitiveColliders.h"

#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

KORVA_IMPLEMENT_CLASS(BoxCollider);
KORVA_IMPLEMENT_CLASS(SphereCollider);
KORVA_IMPLEMENT_CLASS(CapsuleCollider);
KORVA_IMPLEMENT_CLASS(RaycastCollider);

namespace
{
// The layer's shapes need some size.
constexpr float kMinimumShapeSize = 0.00001f;
constexpr float kTriggerRayRadius = 0.05f;

// Sizes are kept as their magnitude; a value that is not finite is refused.
bool AcceptSize(float& stored, float value, Object* owner)
{
    // A refused value leaves the stored size as it was, and the false result makes the setters
    // return before they mark the object or touch the shape. A value of -2 is accepted and kept as
    // 2.
    if (!std::isfinite(value))
    {
        ErrorStringObject("A collider size must be finite.", owner);
        return false;
    }
    stored = std::fabs(value);
    return true;
}

// The stored value, or the default when a file held one that is not finite.
void CheckStoredSize(float& stored, float fallback, Object* owner)
{
    // The finite test comes first because the magnitude of NaN or infinity is still not finite.
    if (!std::isfinite(stored))
    {
        ErrorStringObject(FormatString("The stored collider size is not finite; using %g.", fallback), owner);
        stored = fallback;
    }
    stored = std::fabs(stored);
}

void CheckStoredVector(Vector3f& stored, const Vector3f& fallback, Object* owner)
{
    if (!IsFiniteValue(stored))
    {
        ErrorStringObject("A stored collider vector is not finite; using the default.", owner);
        // The whole vector is replaced, not just the component that is not finite.
        stored = fallback;
    }
}

Vector3f WorldScale(Collider& collider)
{
    Transform* transform = collider.GetTransform();
    // Without a transform the scale is one, so the stored sizes reach the layer unscaled.
    return transform != nullptr ? transform->GetWorldScale() : Vector3f{1.0f, 1.0f, 1.0f};
}

// The centre carried up the hierarchy and the world rotation turned by
// `turn`.
PhysicsPose PoseAt(Collider& collider, const Vector3f& localPoint, const Quaternionf& turn)
{
    Transform* transform = collider.GetTransform();
    if (transform == nullptr)
        return kIdentityPhysicsPose;
    // The turn stands on the right, so it acts in the shape's own space before the world rotation.
    // The point must be local and unscaled, because the transform applies the scale of the
    // hierarchy.
    return {transform->TransformPoint(localPoint), transform->GetRotation() * turn};
}

bool GetLocalBounds(Collider& collider, AABB& outBounds)
{
    GameObject* gameObject = collider.GetGameObjectOrNull();
    const ColliderFittingBounds query = GetColliderFittingBounds();
    // False when there is no game object, no query is installed or the query finds no bounds; in
    // each case the callers fall back to fixed sizes. The order of the tests keeps the query from
    // being called without an object.
    return gameObject != nullptr && query != nullptr && query(*gameObject, outBounds);
}
} // namespace

// Box

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.AlignTo4();
    if constexpr (TransferFunction::IsReadingByName())
    {
        if (!transfer.StoredVersionIs(2))
        {
            // Older boxes stored half sizes.
            Vector3f extents = m_Size * 0.5f;
            // Half sizes of (0.5, 1, 2) become a size of (1, 2, 4). The local starts from the
            // current size, so if the read leaves it untouched the size comes out unchanged.
            transfer.Transfer(extents, "m_Extents");
            m_Size = extents * 2.0f;
            // The centre is read here as well because the return skips the common path below.
            transfer.Transfer(m_Center, "m_Center");
            return;
        }
    }
    transfer.Transfer(m_Size, "m_Size", kFieldFlagSetting);
    transfer.Transfer(m_Center, "m_Center");
}
KORVA_IMPLEMENT_TRANSFER(BoxCollider);

void BoxCollider::ResetToDefaults()
{
    AABB bounds;
    if (GetLocalBounds(*this, bounds))
    {
        // The bounds hold half sizes, so an extent of (1, 2, 3) gives a size of (2, 4, 6). Going
        // through the setters also updates a live shape.
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize({1.0f, 1.0f, 1.0f});
    SetCenter(kZeroVector3f);
}

void BoxCollider::CheckConsistency()
{
    // The fields are repaired in place, without the setters, so this neither marks the object
    // changed nor updates a shape.
    CheckStoredVector(m_Size, {1.0f, 1.0f, 1.0f}, this);
    m_Size = Abs(m_Size);
    CheckStoredVector(m_Center, kZeroVector3f, this);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (!IsFiniteValue(size))
    {
        ErrorStringObject("A collider size must be finite.", this);
        return;
    }
    // Must be stored before the shape is updated, since the half extents are computed from this
    // field.
    m_Size = Abs(size);
    SetDirty();
    if (GetShape().IsValid())
        GetPhysicsSDK()->SetBoxDimensions(GetShape(), GetScaledHalfExtents());
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    SetCenterAndPlace(m_Center, center);
}

Vector3f BoxCollider::GetScaledHalfExtents()
{
    // The magnitude is taken after scaling, so a mirrored axis still gives a positive size: (2, 1,
    // 4) under scale (-1, 2, 0.5) gives half extents of (1, 1, 1).
    return Abs(Scale(m_Size, WorldScale(*this))) * 0.5f;
}

bool BoxCollider::DescribeShape(PhysicsShapeDesc& desc)
{
    desc.kind = PhysicsShapeKind::Box;
    desc.boxHalfExtents = GetScaledHalfExtents();
    return true;
}

void BoxCollider::ScaleChanged()
{
    // Needs a layer and a live shape; unlike the setters, it tests for neither.
    GetPhysicsSDK()->SetBoxDimensions(GetShape(), GetScaledHalfExtents());
}

PhysicsPose BoxCollider::GetShapeWorldPose()
{
    return PoseAt(*this, m_Center, kIdentityQuaternionf);
}

// Sphere

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    // No alignment: the radius follows the one-byte trigger flag directly.
    transfer.Transfer(m_Radius, "m_Radius", kFieldFlagSetting);
    // The order of these calls is the order of the stored fields, so moving one changes the layout
    // of data that is not read by name.
    transfer.Transfer(m_Center, "m_Center");
}
KORVA_IMPLEMENT_TRANSFER(SphereCollider);

void SphereCollider::ResetToDefaults()
{
    AABB bounds;
    if (GetLocalBounds(*this, bounds))
    {
        const Vector3f& e = bounds.m_Extent;
        // The longest half side becomes the radius: an extent of (1, 2, 0.5) gives 2. The sphere
        // reaches the faces on that axis, though corners of the bounds may stick out.
        SetRadius(std::max({e.x, e.y, e.z}));
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(kZeroVector3f);
}

void SphereCollider::CheckConsistency()
{
    CheckStoredSize(m_Radius, 0.5f, this);
    CheckStoredVector(m_Center, kZeroVector3f, this);
}

void SphereCollider::SetRadius(float radius)
{
    if (!AcceptSize(m_Radius, radius, this))
        return;
    SetDirty();
    if (GetShape().IsValid())
        GetPhysicsSDK()->SetSphereRadius(GetShape(), GetScaledRadius());
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    SetCenterAndPlace(m_Center, center);
}

float SphereCollider::GetScaledRadius()
{
    const Vector3f s = Abs(WorldScale(*this));
    // A sphere cannot be stretched, so the largest axis scale counts: radius 0.5 under scale (1,
    // -3, 2) gives 1.5. The minimum keeps a zero radius or scale from giving a shape without size.
    return std::max(std::fabs(m_Radius * std::max({s.x, s.y, s.z})), kMinimumShapeSize);
}

bool SphereCollider::DescribeShape(PhysicsShapeDesc& desc)
{
    desc.kind = PhysicsShapeKind::Sphere;
    desc.radius = GetScaledRadius();
    return true;
}

void SphereCollider::ScaleChanged()
{
    GetPhysicsSDK()->SetSphereRadius(GetShape(), GetScaledRadius());
}

PhysicsPose SphereCollider::GetShapeWorldPose()
{
    return PoseAt(*this, m_Center, kIdentityQuaternionf);
}

// Capsule

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.AlignTo4();
    transfer.Transfer(m_Radius, "m_Radius", kFieldFlagSetting);
    transfer.Transfer(m_Height, "m_Height", kFieldFlagSetting);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}
KORVA_IMPLEMENT_TRANSFER(CapsuleCollider);

void CapsuleCollider::ResetToDefaults()
{
    // Set before the sizes, which are fitted for an upright capsule: the height comes from y and
    // the radius from the wider of x and z. An extent of (0.5, 1, 0.3) gives radius 0.5 and height
    // 2.
    m_Direction = 1;
    AABB bounds;
    if (GetLocalBounds(*this, bounds))
    {
        const Vector3f& e = bounds.m_Extent;
        SetRadius(std::max(e.x, e.z));
        SetHeight(e.y * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(kZeroVector3f);
}

void CapsuleCollider::CheckConsistency()
{
    // The direction is not checked here, because the pose treats anything other than 0 and 2 as
    // the y axis.
    CheckStoredSize(m_Radius, 0.5f, this);
    CheckStoredSize(m_Height, 1.0f, this);
    CheckStoredVector(m_Center, kZeroVector3f, this);
}

void CapsuleCollider::SetRadius(float radius)
{
    if (!AcceptSize(m_Radius, radius, this))
        return;
    SetDirty();
    if (GetShape().IsValid())
        GetPhysicsSDK()->SetCapsuleRadius(GetShape(), GetScaledRadius());
}

void CapsuleCollider::SetHeight(float height)
{
    if (!AcceptSize(m_Height, height, this))
        return;
    SetDirty();
    if (GetShape().IsValid())
        GetPhysicsSDK()->SetCapsuleHeight(GetShape(), GetScaledHeight());
}

// Not marked changed: the direction is how the capsule is shown, and moving
// it places the live shape again at once.
void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    OnTransformChanged(0);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    SetCenterAndPlace(m_Center, center);
}

float CapsuleCollider::GetScaledRadius()
{
    const Vector3f s = WorldScale(*this);
    // The cross-section stays round, so the larger of the x and z scales is used: radius 0.5 under
    // scale (2, 1, -3) gives 1.5.
    return std::max(m_Radius * std::max(std::fabs(s.z), std::fabs(s.x)), kMinimumShapeSize);
}

// The layer's capsule height is the distance between the cap centres; a
// capsule shorter than its two caps becomes a sphere.
float CapsuleCollider::GetScaledHeight()
{
    const Vector3f s = WorldScale(*this);
    const float radius = m_Radius * std::max(std::fabs(s.z), std::fabs(s.x));
    // At scale 1, height 2 with radius 0.5 leaves 1 between the cap centres; height 1 leaves
    // nothing and is raised to the minimum.
    return std::max(std::max(std::fabs(m_Height * s.y), kMinimumShapeSize) - 2.0f * radius, kMinimumShapeSize);
}

bool CapsuleCollider::DescribeShape(PhysicsShapeDesc& desc)
{
    desc.kind = PhysicsShapeKind::Capsule;
    desc.radius = GetScaledRadius();
    desc.height = GetScaledHeight();
    return true;
}

void CapsuleCollider::ScaleChanged()
{
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // Both values are sent because the x and z scales change the radius and, through the caps
    // taken off, the height too.
    sdk.SetCapsuleRadius(GetShape(), GetScaledRadius());
    sdk.SetCapsuleHeight(GetShape(), GetScaledHeight());
}

// The layer's capsule runs along its y axis.
PhysicsPose CapsuleCollider::GetShapeWorldPose()
{
    Quaternionf turn;
    // A quarter turn about z lays the y axis along x, and one about x lays it along z. The half
    // turn in the last case only swaps the two ends, which look the same on a capsule.
    if (m_Direction == 0)
        turn = AxisAngleToQuaternion({0.0f, 0.0f, 1.0f}, kPi * 0.5f);
    else if (m_Direction == 2)
        turn = AxisAngleToQuaternion({1.0f, 0.0f, 0.0f}, kPi * 0.5f);
    else
        turn = AxisAngleToQuaternion({1.0f, 0.0f, 0.0f}, kPi);
    return PoseAt(*this, m_Center, turn);
}

// Ray

template <class TransferFunction> void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.AlignTo4();
    transfer.Transfer(m_Center, "m_Center", kFieldFlagSetting);
    transfer.Transfer(m_Length, "m_Length", kFieldFlagSetting);
}
KORVA_IMPLEMENT_TRANSFER(RaycastCollider);

void RaycastCollider::ResetToDefaults()
{
    AABB bounds;
    if (GetLocalBounds(*this, bounds))
    {
        // Half the height of the bounds is enough, because the ray starts at their centre and runs
        // down: with the centre at y = 1 and an extent of 1 it ends at 0, the bottom.
        SetLength(bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
        return;
    }
    SetLength(1.0f);
    SetCenter(kZeroVector3f);
}

void RaycastCollider::CheckConsistency()
{
    CheckStoredSize(m_Length, 1.0f, this);
    CheckStoredVector(m_Center, kZeroVector3f, this);
}

void RaycastCollider::SetLength(float length)
{
    if (!AcceptSize(m_Length, length, this))
        return;
    SetDirty();
    if (GetShape().IsValid())
        GetPhysicsSDK()->SetCapsuleHeight(GetShape(), GetScaledLength());
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    SetCenterAndPlace(m_Center, center);
}

float RaycastCollider::GetScaledLength()
{
    // Only the y scale counts, as the ray runs along local y.
    return std::max(std::fabs(m_Length * WorldScale(*this).y), kMinimumShapeSize);
}

bool RaycastCollider::DescribeShape(PhysicsShapeDesc& desc)
{
    desc.kind = PhysicsShapeKind::Capsule;
    // The radius does not depend on the scale, which is why ScaleChanged sends the height alone.
    desc.radius = GetIsTrigger() ? kTriggerRayRadius : kMinimumShapeSize;
    // The layer measures between cap centres, so the full length is passed and the caps reach
    // slightly beyond both ends.
    desc.height = GetScaledLength();
    return true;
}

void RaycastCollider::ScaleChanged()
{
    GetPhysicsSDK()->SetCapsuleHeight(GetShape(), GetScaledLength());
}

// The ray hangs from the centre down the local -y axis.
PhysicsPose RaycastCollider::GetShapeWorldPose()
{
    // The layer places a capsule by its middle, hence half the length: a ray of length 2 from a
    // centre at 0 has its middle at -1 and covers 0 to -2. The offset uses the unscaled length
    // because PoseAt applies the scale.
    return PoseAt(*this, m_Center + Vector3f{0.0f, -m_Length * 0.5f, 0.0f},
                  AxisAngleToQuaternion({1.0f, 0.0f, 0.0f}, kPi));
}
