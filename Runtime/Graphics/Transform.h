#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <string_view>
#include <vector>

// Classification of a local scale; the same bits are the matrix type flags
// that bounds transforms take.
enum TransformScaleFlags : int
{
    kUnitScale = 0,
    kUniformScale = kUniformScaleMatrix,
    kNonUniformScale = kNonUniformScaleMatrix,
    kMirrorScale = kNegativeScaleMatrix,
};

// Which local values a change touched, as sent with "OnTransformChanged".
enum TransformChangeFlags : int
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kPositionAndRotationChanged = kPositionChanged | kRotationChanged,
    kAllTransformChanged = kPositionChanged | kRotationChanged | kScaleChanged,
};

// Places a game object in space and in the scene hierarchy. Only local
// values are stored; every world value is computed on demand by walking the
// fathers. Every change is announced with "OnTransformChanged" to this game
// object and (with the position bit added) to every game object below.
class Transform : public Component
{
    KORVA_SERIALIZED_CLASS(Transform, Component)
public:
    using TransformList = std::vector<LazyObjectRef<Transform>>;

    explicit Transform(ObjectCreationMode mode);
    ~Transform() override;

    void ResetToDefaults() override;
    void AfterLoad(AfterLoadMode mode) override;
    int GetFeatureMask() const override;
    void Activate(ActivationMode mode) override;

    // Local values.
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    int GetScaleFlags() const { return m_ScaleFlags; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    // Network state sync: all three at once, one notification.
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // World values, computed by walking the fathers.
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation);
    Matrix3x3f GetWorldRotationAndScale();
    Matrix3x3f GetWorldScaleMatrix3x3();
    Vector3f GetWorldScale();
    // Matrix and scale type flags; the mirror bit kept as the walk found it.
    int GetLocalToWorldMatrixAndType(Matrix4x4f& outMatrix);
    // As above, the mirror bit kept only for an odd number of mirrored axes.
    int GetLocalToWorldMatrixAndFlags(Matrix4x4f& outMatrix);
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixNoScale();
    Matrix4x4f GetWorldToLocalMatrixNoScale();
    int GetWorldScaleMatrix(Matrix4x4f& outMatrix);

    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformDirection(const Vector3f& direction);
    Vector3f TransformPoint(const Vector3f& point);
    Vector3f InverseTransformPoint(const Vector3f& point);

    // World setters.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationNormalized(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Silent setters neither notify nor mark the transform changed: for
    // systems that write many transforms each frame (physics write-back).
    void SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionSilently(const Vector3f& position);
    void SetWorldScaleMatrix(const Matrix3x3f& worldRotationAndScale);

    void RotateInParentSpace(const Vector3f& unitAxis, float radians);
    void RotateAroundLocalAxis(const Vector3f& axis, float radians);
    void RotateAroundWorldAxis(const Vector3f& axis, float radians);

    // Hierarchy.
    Transform* GetFather() { return m_Father.Get(); }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index) { return m_Children[static_cast<size_t>(index)].Get(); }
    TransformList& GetChildrenInternal() { return m_Children; }
    LazyObjectRef<Transform>& GetFatherInternal() { return m_Father; }
    // False (nothing changes) when newFather is this transform or below it.
    bool SetParent(Transform* newFather, bool keepWorldPose = true);
    Transform& GetRoot();
    int GetDepth();
    // Whether candidate is this transform or one of its ancestors.
    bool IsChildOf(const Transform& candidate);
    // Index of the child in the children list, -1 when absent.
    int FindChild(const Transform& child);
    // A descendant by "/"-separated names ("..": the father); null when none.
    Transform* Find(std::string_view path);
    void RemoveFromFather();

    // Messages.
    void SendTransformChanged(int changeFlags);
    // To this game object, then depth first to every game object below.
    void BroadcastMessage(const MessageIdentifier& message, MessageData data = MessageData());

    void UpdateScaleFlags();

private:
    Vector3f InverseScale() const;

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    int m_ScaleFlags = kUnitScale;
    TransformList m_Children;
    LazyObjectRef<Transform> m_Father;
};

// The transform of an active game object by path; a leading "/" anchors the
// first name to root transforms. Null when none matches.
Transform* FindActiveGameObjectByPath(std::string_view path);
