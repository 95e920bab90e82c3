#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/LazyObjectRefTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <algorithm>
#include <cmath>

KORVA_IMPLEMENT_CLASS(Transform);

// The hierarchy links are skipped on request, except when remapping: a
// clone's father and children must always be rewritten.
template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kFieldFlagSetting);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kFieldFlagSetting);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kFieldFlagSetting);
    if (TransferFunction::IsRemappingPointers() || !transfer.HasOption(kTransferSkipHierarchyLinks))
    {
        transfer.Transfer(m_Children, "m_Children", kFieldFlagsOwnedHierarchyLink);
        transfer.Transfer(m_Father, "m_Father", kFieldFlagsFatherLink);
    }
    UpdateScaleFlags();
}
KORVA_IMPLEMENT_TRANSFER(Transform);

namespace
{
constexpr float kScaleEpsilon = 1e-6f;
constexpr float kInverseScaleEpsilon = 0.00001f;
constexpr float kAxisEpsilon = 0.00001f;

Matrix3x3f RotationScaleMatrix(const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f scaleMatrix;
    scaleMatrix.SetScale(scale);
    Matrix3x3f result = QuaternionToMatrix3x3(rotation);
    result.MultiplyInPlace(scaleMatrix);
    return result;
}
} // namespace

Transform::Transform(ObjectCreationMode mode)
    : Component(mode)
    , m_LocalRotation(kIdentityQuaternionf)
    , m_LocalPosition(Vector3f{0.0f, 0.0f, 0.0f})
    , m_LocalScale(Vector3f{1.0f, 1.0f, 1.0f})
{
}

Transform::~Transform()
{
    if (!IsPersistent())
    {
        // Children go from the last to the first, each with its whole subtree.
        while (!m_Children.empty())
        {
            const size_t countBefore = m_Children.size();
            Transform* child = m_Children.back().Get();
            GameObject* childObject = child != nullptr ? child->GetGameObjectOrNull() : nullptr;
            if (childObject == nullptr)
            {
                // A link that does not resolve cannot remove itself: drop it.
                m_Children.pop_back();
                continue;
            }
            DestroyObject(childObject);
            if (m_Children.size() == countBefore)
                m_Children.pop_back();
        }
        RemoveFromFather();
    }
}

void Transform::ResetToDefaults()
{
    m_LocalRotation = kIdentityQuaternionf;
    m_LocalPosition = Vector3f{0.0f, 0.0f, 0.0f};
    m_LocalScale = Vector3f{1.0f, 1.0f, 1.0f};
    UpdateScaleFlags();
}

void Transform::AfterLoad(AfterLoadMode mode)
{
    Component::AfterLoad(mode);
    if ((mode & kAfterLoadFromFile) == 0)
        SendTransformChanged(kAllTransformChanged);
    UpdateScaleFlags();
}

int Transform::GetFeatureMask() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && gameObject->HasReceiverFor(EngineMessages::kOnTransformChanged))
        return kFeatureTransformChanged;
    return 0;
}

void Transform::Activate(ActivationMode)
{
    SendTransformChanged(kAllTransformChanged);
}

void Transform::UpdateScaleFlags()
{
    const Vector3f& s = m_LocalScale;
    if (std::fabs(s.x - s.y) < kScaleEpsilon && std::fabs(s.y - s.z) < kScaleEpsilon)
    {
        if (std::fabs(s.x - 1.0f) < kScaleEpsilon)
            m_ScaleFlags = kUnitScale;
        else
            m_ScaleFlags = s.x < 0.0f ? kUniformScale | kMirrorScale : kUniformScale;
        return;
    }
    const bool mirrored = s.x < 0.0f || s.y < 0.0f || s.z < 0.0f;
    m_ScaleFlags = mirrored ? kNonUniformScale | kMirrorScale : kNonUniformScale;
}

Vector3f Transform::InverseScale() const
{
    auto inverse = [](float s) { return std::fabs(s) > kInverseScaleEpsilon ? 1.0f / s : 0.0f; };
    return Vector3f{inverse(m_LocalScale.x), inverse(m_LocalScale.y), inverse(m_LocalScale.z)};
}

// Local setters

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SetDirty();
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafe(rotation);
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    UpdateScaleFlags();
    SetDirty();
    SendTransformChanged(kAllTransformChanged);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                              const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalScale = scale;
    UpdateScaleFlags();
    SendTransformChanged(kAllTransformChanged);
}

// World values

Vector3f Transform::GetPosition()
{
    Vector3f position = m_LocalPosition;
    for (Transform* ancestor = GetFather(); ancestor != nullptr; ancestor = ancestor->GetFather())
        position = RotateVector(ancestor->m_LocalRotation, Scale(position, ancestor->m_LocalScale)) +
                   ancestor->m_LocalPosition;
    return position;
}

Quaternionf Transform::GetRotation()
{
    Quaternionf rotation = m_LocalRotation;
    for (Transform* ancestor = GetFather(); ancestor != nullptr; ancestor = ancestor->GetFather())
        rotation = ancestor->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& outPosition, Quaternionf& outRotation)
{
    Vector3f position = m_LocalPosition;
    Quaternionf rotation = m_LocalRotation;
    for (Transform* ancestor = GetFather(); ancestor != nullptr; ancestor = ancestor->GetFather())
    {
        position = RotateVector(ancestor->m_LocalRotation, Scale(position, ancestor->m_LocalScale)) +
                   ancestor->m_LocalPosition;
        rotation = ancestor->m_LocalRotation * rotation;
    }
    outPosition = position;
    outRotation = rotation;
}

Matrix3x3f Transform::GetWorldRotationAndScale()
{
    const Matrix3x3f local = RotationScaleMatrix(m_LocalRotation, m_LocalScale);
    Transform* father = GetFather();
    if (father == nullptr)
        return local;
    Matrix3x3f result = father->GetWorldRotationAndScale();
    result.MultiplyInPlace(local);
    return result;
}

Matrix3x3f Transform::GetWorldScaleMatrix3x3()
{
    Matrix3x3f result = QuaternionToMatrix3x3(Conjugate(GetRotation()));
    result.MultiplyInPlace(GetWorldRotationAndScale());
    return result;
}

Vector3f Transform::GetWorldScale()
{
    const Matrix3x3f m = GetWorldScaleMatrix3x3();
    return Vector3f{m.Get(0, 0), m.Get(1, 1), m.Get(2, 2)};
}

int Transform::GetLocalToWorldMatrixAndType(Matrix4x4f& outMatrix)
{
    Matrix4x4f local;
    if (m_ScaleFlags & (kUniformScale | kNonUniformScale))
        local.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    else
        local.SetTR(m_LocalPosition, m_LocalRotation);
    int flags = m_ScaleFlags;
    if (Transform* father = GetFather())
    {
        Matrix4x4f fatherMatrix;
        flags |= father->GetLocalToWorldMatrixAndFlags(fatherMatrix);
        local = MultiplyMatrices4x4(fatherMatrix, local);
    }
    outMatrix = local;
    return flags;
}

int Transform::GetLocalToWorldMatrixAndFlags(Matrix4x4f& outMatrix)
{
    int flags = GetLocalToWorldMatrixAndType(outMatrix);
    if (flags & kMirrorScale)
    {
        // An even number of mirrored axes is a rotation: no mirror after all.
        const Matrix3x3f scale = GetWorldScaleMatrix3x3();
        const bool x = scale.Get(0, 0) < 0.0f;
        const bool y = scale.Get(1, 1) < 0.0f;
        const bool z = scale.Get(2, 2) < 0.0f;
        if ((x != y) == z)
            flags &= ~kMirrorScale;
    }
    return flags;
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f matrix;
    GetLocalToWorldMatrixAndFlags(matrix);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    Matrix4x4f matrix;
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_ScaleFlags & (kUniformScale | kNonUniformScale))
    {
        Matrix4x4f scale;
        scale.SetScale(InverseScale());
        matrix = MultiplyMatrices4x4(scale, matrix);
    }
    if (Transform* father = GetFather())
        matrix = MultiplyMatrices4x4(matrix, father->GetWorldToLocalMatrix());
    return matrix;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTRInverse(position, rotation);
    return matrix;
}

int Transform::GetWorldScaleMatrix(Matrix4x4f& outMatrix)
{
    Matrix4x4f localToWorld;
    const int flags = GetLocalToWorldMatrixAndFlags(localToWorld);
    if (flags & (kUniformScale | kNonUniformScale))
    {
        localToWorld.Get(0, 3) = 0.0f;
        localToWorld.Get(1, 3) = 0.0f;
        localToWorld.Get(2, 3) = 0.0f;
        outMatrix = MultiplyMatrices4x4(GetWorldToLocalMatrixNoScale(), localToWorld);
    }
    else
    {
        outMatrix.SetIdentity();
    }
    return flags;
}

Vector3f Transform::TransformDirection(const Vector3f& direction)
{
    return RotateVector(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    return RotateVector(Conjugate(GetRotation()), direction);
}

Vector3f Transform::TransformPoint(const Vector3f& point)
{
    Vector3f result = point;
    for (Transform* each = this; each != nullptr; each = each->GetFather())
        result = RotateVector(each->m_LocalRotation, Scale(result, each->m_LocalScale)) + each->m_LocalPosition;
    return result;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point)
{
    Vector3f result = point;
    if (Transform* father = GetFather())
        result = father->InverseTransformPoint(result);
    result = RotateVector(Conjugate(m_LocalRotation), result - m_LocalPosition);
    if (m_ScaleFlags != kUnitScale)
        result = Scale(result, InverseScale());
    return result;
}

// World setters

void Transform::SetPositionSilently(const Vector3f& position)
{
    Transform* father = GetFather();
    m_LocalPosition = father != nullptr ? father->InverseTransformPoint(position) : position;
}

void Transform::SetPosition(const Vector3f& position)
{
    SetPositionSilently(position);
    SetDirty();
    SendTransformChanged(kPositionChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    Transform* father = GetFather();
    m_LocalRotation = father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation;
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationNormalized(const Quaternionf& rotation)
{
    Transform* father = GetFather();
    m_LocalRotation = NormalizeSafe(father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation);
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

void Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    Transform* father = GetFather();
    if (father != nullptr)
    {
        m_LocalPosition = father->InverseTransformPoint(position);
        m_LocalRotation = NormalizeSafe(Conjugate(father->GetRotation()) * rotation);
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
    }
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationSilently(position, rotation);
    SetDirty();
    SendTransformChanged(kPositionAndRotationChanged);
}

void Transform::SetWorldScaleMatrix(const Matrix3x3f& worldRotationAndScale)
{
    m_LocalScale = Vector3f{1.0f, 1.0f, 1.0f};
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.InvertFull();
    inverse.MultiplyInPlace(worldRotationAndScale);
    m_LocalScale = Vector3f{inverse.Get(0, 0), inverse.Get(1, 1), inverse.Get(2, 2)};
    UpdateScaleFlags();
    SetDirty();
    SendTransformChanged(kAllTransformChanged);
}

void Transform::RotateInParentSpace(const Vector3f& unitAxis, float radians)
{
    const float halfSin = std::sin(radians * 0.5f);
    const Quaternionf q{unitAxis.x * halfSin, unitAxis.y * halfSin, unitAxis.z * halfSin, std::cos(radians * 0.5f)};
    const Quaternionf rotated = q * m_LocalRotation;
    m_LocalRotation = rotated / Magnitude(rotated);
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAroundLocalAxis(const Vector3f& axis, float radians)
{
    if (SqrMagnitude(axis) <= kAxisEpsilon)
        return;
    RotateInParentSpace(Normalize(axis), radians);
}

void Transform::RotateAroundWorldAxis(const Vector3f& axis, float radians)
{
    const Vector3f localAxis = RotateVector(Conjugate(GetRotation()), axis);
    if (SqrMagnitude(localAxis) <= kAxisEpsilon)
        return;
    m_LocalRotation = NormalizeSafe(m_LocalRotation * AxisAngleToQuaternion(Normalize(localAxis), radians));
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

// Hierarchy

bool Transform::SetParent(Transform* newFather, bool keepWorldPose)
{
    for (Transform* each = newFather; each != nullptr; each = each->GetFather())
    {
        if (each == this)
            return false;
    }

    Vector3f worldPosition;
    Quaternionf worldRotation;
    GetPositionAndRotation(worldPosition, worldRotation);
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    RemoveFromFather();
    if (newFather != nullptr)
    {
        LazyObjectRef<Transform> link;
        link.Set(this);
        newFather->m_Children.push_back(link);
        newFather->SetDirty();
    }
    m_Father.Set(newFather);

    if (keepWorldPose)
    {
        SetRotationNormalized(worldRotation);
        SetPosition(worldPosition);
        SetWorldScaleMatrix(worldRotationAndScale);
    }
    else
    {
        SendTransformChanged(kAllTransformChanged);
    }
    SetDirty();
    return true;
}

void Transform::RemoveFromFather()
{
    Transform* father = GetFather();
    if (father == nullptr)
        return;
    const int index = father->FindChild(*this);
    if (index >= 0)
        father->m_Children.erase(father->m_Children.begin() + index);
    father->SetDirty();
    m_Father.Clear();
}

Transform& Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* father = root->GetFather())
        root = father;
    return *root;
}

int Transform::GetDepth()
{
    int depth = 0;
    for (Transform* each = GetFather(); each != nullptr; each = each->GetFather())
        ++depth;
    return depth;
}

bool Transform::IsChildOf(const Transform& candidate)
{
    for (Transform* each = this; each != nullptr; each = each->GetFather())
    {
        if (each == &candidate)
            return true;
    }
    return false;
}

int Transform::FindChild(const Transform& child)
{
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i].Get() == &child)
            return static_cast<int>(i);
    }
    return -1;
}

Transform* Transform::Find(std::string_view path)
{
    Transform* current = this;
    std::string_view rest = path;
    while (current != nullptr)
    {
        if (!rest.empty() && rest.front() == '/')
            return FindActiveGameObjectByPath(rest);
        const size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        const bool isLast = slash == std::string_view::npos;
        Transform* next = nullptr;
        if (name == "..")
        {
            next = current->GetFather();
        }
        else
        {
            for (LazyObjectRef<Transform>& link : current->m_Children)
            {
                Transform* child = link.Get();
                GameObject* childObject = child != nullptr ? child->GetGameObjectOrNull() : nullptr;
                if (childObject != nullptr && childObject->GetName() == name)
                {
                    next = child;
                    break;
                }
            }
        }
        if (isLast || next == nullptr)
            return next;
        current = next;
        rest = rest.substr(slash + 1);
    }
    return nullptr;
}

// Messages

void Transform::SendTransformChanged(int changeFlags)
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && (gameObject->GetSupportedFeatureMask() & kFeatureTransformChanged))
        gameObject->SendMessage(EngineMessages::kOnTransformChanged,
                                MessageData::FromInt(MessageParameter::kInt, changeFlags));
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
            child->SendTransformChanged(changeFlags | kPositionChanged);
    }
}

void Transform::BroadcastMessage(const MessageIdentifier& message, MessageData data)
{
    if (GameObject* gameObject = GetGameObjectOrNull())
        gameObject->SendMessage(message, data);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
            child->BroadcastMessage(message, data);
    }
}

namespace
{
Transform* MatchGameObjectPath(GameObject& candidate, std::string_view first, bool anchored, bool hasRest,
                               std::string_view rest)
{
    if (candidate.GetName() != first)
        return nullptr;
    Transform* transform = candidate.GetComponent<Transform>();
    if (transform == nullptr || (anchored && transform->GetFather() != nullptr))
        return nullptr;
    if (!hasRest)
        return candidate.IsActive() ? transform : nullptr;
    Transform* found = transform->Find(rest);
    if (found == nullptr)
        return nullptr;
    GameObject* foundObject = found->GetGameObjectOrNull();
    return foundObject != nullptr && foundObject->IsActive() ? found : nullptr;
}
} // namespace

Transform* FindActiveGameObjectByPath(std::string_view path)
{
    const bool anchored = !path.empty() && path.front() == '/';
    if (anchored)
        path.remove_prefix(1);
    if (path.empty())
        return nullptr;
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const bool hasRest = slash != std::string_view::npos;
    const std::string_view rest = hasRest ? path.substr(slash + 1) : std::string_view();

    for (IntrusiveList<GameObject>* list : {&GameObject::GetTaggedActiveList(), &GameObject::GetUntaggedActiveList()})
    {
        for (ListNode<GameObject>* node = list->First(); node != nullptr; node = list->Next(*node))
        {
            if (Transform* found = MatchGameObjectPath(*node->GetOwner(), first, anchored, hasRest, rest))
                return found;
        }
    }
    return nullptr;
}
