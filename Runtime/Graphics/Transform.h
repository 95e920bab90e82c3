#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix3x4.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/InlineVector.h"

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

// Places a game object in space and in the scene hierarchy. Local values are
// stored, with the local matrix built from them kept until one of them
// changes; every world value is computed on demand by walking the fathers.
// Every change is announced with "OnTransformChanged" to this game object
// and (with the position bit added) to every game object below.
class Transform : public Component
{
    KORVA_SERIALIZED_CLASS(Transform, Component)
public:
    // Most transforms have no child or one: a single child is kept inside
    // the transform, more take a heap block.
    using TransformList = InlineVector<LazyObjectRef<Transform>, 1>;

    // Most ancestors a transform read from a file may have; a deeper link is
    // cut when it is loaded, so walks up and down stay short.
    static constexpr int kMaxLoadedDepth = 1000;

    explicit Transform(ObjectCreationMode mode);
    // From the transforms' own pool: transforms made one after another lie
    // next to each other, so a walk over a hierarchy stays in few cache lines.
    static void* operator new(size_t size);
    static void operator delete(void* object, size_t size);
    // Destroys the game objects below, last child first, each with its whole
    // subtree, without recursing once per level.
    ~Transform() override;

    // Checks the hierarchy links against the transforms already in memory,
    // without loading any: a father or child that does not name this
    // transform back, itself as father or child, a repeated child, a cycle
    // and a chain deeper than kMaxLoadedDepth are each cut with a log line.
    // A link to a transform not yet loaded is checked when that one loads.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AfterLoad(AfterLoadMode mode) override;
    int GetFeatureMask() const override;
    void Activate(ActivationMode mode) override;

    // Local values.
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    Vector3f GetLocalPosition() const { return LocalPosition(); }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    int GetScaleFlags() const { return m_ScaleFlags; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    // Silent local setters for systems that write many transforms and tell
    // them once afterwards (animation): neither notify nor mark changed.
    void SetLocalPositionSilently(const Vector3f& position) { StoreLocalPosition(position); }
    void SetLocalRotationSilently(const Quaternionf& rotation)
    {
        m_LocalRotation = rotation;
        LocalValuesChanged();
    }
    void SetLocalScaleSilently(const Vector3f& scale)
    {
        m_LocalScale = scale;
        UpdateScaleFlags();
    }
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
    // Resolving a stored link checks that both ends name each other; one
    // that does not is logged and cut (a child's link is left null).
    Transform* GetFather() { return m_Father.IsResolved() ? m_Father.Get() : ResolveFather(); }
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index)
    {
        LazyObjectRef<Transform>& link = m_Children[static_cast<size_t>(index)];
        return link.IsResolved() ? link.Get() : ResolveChild(static_cast<size_t>(index));
    }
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
    // T·R, or T·R·S with a scale; built on first use after a change.
    const Matrix3x4f& GetLocalMatrix() const { return m_LocalMatrixValid ? m_LocalMatrix : BuildLocalMatrix(); }
    const Matrix3x4f& BuildLocalMatrix() const;
    // Every write of the local rotation or scale ends here.
    void LocalValuesChanged() { m_LocalMatrixValid = false; }
    // The local position is the kept matrix's translation column.
    Vector3f LocalPosition() const
    {
        return Vector3f{m_LocalMatrix.data[9], m_LocalMatrix.data[10], m_LocalMatrix.data[11]};
    }
    void StoreLocalPosition(const Vector3f& position)
    {
        m_LocalMatrix.data[9] = position.x;
        m_LocalMatrix.data[10] = position.y;
        m_LocalMatrix.data[11] = position.z;
    }
    void DestroyChildren();
    Matrix4x4f GetInverseLocalMatrix() const;
    Transform* ResolveFather();
    Transform* ResolveChild(size_t index);
    // The father or a child when it is in memory and names this transform
    // back, the link stored resolved then; null otherwise. Never loads.
    Transform* LoadedFather();
    // The unresolved father link's target in memory, kept (and returned) when
    // it lists this transform back; null otherwise.
    Transform* AcceptFather(Transform* father);
    Transform* LoadedChild(size_t index);
    bool ListsChild(const Transform& child) const;
    void CutFatherLink(const char* reason);
    void CutChildLink(size_t index, const char* reason);
    // Levels below this transform among transforms in memory, counting at
    // most limit + 1.
    int LoadedHeightBelow(int limit);

    // What a world-matrix walk reads of each father, side by side in 64 bytes.
    LazyObjectRef<Transform> m_Father;
    int m_ScaleFlags = kUnitScale;
    mutable bool m_LocalMatrixValid = false;
    // T·R, or T·R·S with a scale. The translation column is where the local
    // position lives, always current; the valid flag covers the rotation and
    // scale columns only. Keeping the position once, with the small children
    // list, brings the transform to 152 bytes: the heap's size class below
    // 168.
    mutable Matrix3x4f m_LocalMatrix{};
    TransformList m_Children;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalScale;

    static std::vector<InstanceID>* s_PendingDestructions;
};

// The transform of an active game object by path; a leading "/" anchors the
// first name to root transforms. Null when none matches.
Transform* FindActiveGameObjectByPath(std::string_view path);
