#pragma once

#include "Runtime/Dynamics/Collider.h"

// The colliders of one primitive shape each, sized from their fields and the
// world scale of their transform and placed at a centre given in the
// collider's own space. Sizes are kept positive: a negative value is stored
// as its size and one that is not finite is refused with an error (a file's
// is replaced by the default).

// A box of full edge lengths `size`.
class BoxCollider final : public Collider
{
    KORVA_SERIALIZED_CLASS(BoxCollider, Collider)
public:
    void ResetToDefaults() override;
    void CheckConsistency() override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

private:
    bool DescribeShape(PhysicsShapeDesc& desc) override;
    void ScaleChanged() override;
    PhysicsPose GetShapeWorldPose() override;
    Vector3f GetScaledHalfExtents();

    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    Vector3f m_Size{1.0f, 1.0f, 1.0f};
};

// A sphere; its radius follows the largest scale of the three axes.
class SphereCollider final : public Collider
{
    KORVA_SERIALIZED_CLASS(SphereCollider, Collider)
public:
    void ResetToDefaults() override;
    void CheckConsistency() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

private:
    bool DescribeShape(PhysicsShapeDesc& desc) override;
    void ScaleChanged() override;
    PhysicsPose GetShapeWorldPose() override;
    float GetScaledRadius();

    float m_Radius = 0.5f;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
};

// A capsule along local x, y or z (direction 0, 1, 2) whose height counts
// both caps. Its length follows the y scale and its radius the larger of the
// x and z scales, whatever the direction.
class CapsuleCollider final : public Collider
{
    KORVA_SERIALIZED_CLASS(CapsuleCollider, Collider)
public:
    void ResetToDefaults() override;
    void CheckConsistency() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

private:
    bool DescribeShape(PhysicsShapeDesc& desc) override;
    void ScaleChanged() override;
    PhysicsPose GetShapeWorldPose() override;
    float GetScaledRadius();
    float GetScaledHeight();

    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
};

// A ray of `length` down the collider's local -y axis: a thin swept capsule,
// thicker when it is a trigger (fixed when the shape is made).
class RaycastCollider final : public Collider
{
    KORVA_SERIALIZED_CLASS(RaycastCollider, Collider)
public:
    void ResetToDefaults() override;
    void CheckConsistency() override;

    float GetLength() const { return m_Length; }
    void SetLength(float length);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

private:
    bool DescribeShape(PhysicsShapeDesc& desc) override;
    void ScaleChanged() override;
    PhysicsPose GetShapeWorldPose() override;
    float GetScaledLength();

    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    float m_Length = 1.0f;
};
