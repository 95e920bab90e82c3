#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/LazyObjectRefTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/InlineVector.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <algorithm>
#include <array>
#include <cmath>

KORVA_IMPLEMENT_CLASS(Transform);
// Large pages: a walk up many hierarchies made one after another runs over
// long stretches of transforms.
KORVA_IMPLEMENT_POOLED_ALLOCATION(Transform, 400)

// The hierarchy links are skipped on request, except when remapping: a
// clone's father and children must always be rewritten.
template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kFieldFlagSetting);
    Vector3f position = LocalPosition();
    transfer.Transfer(position, "m_LocalPosition", kFieldFlagSetting);
    if constexpr (TransferFunction::IsReading())
        StoreLocalPosition(position);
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

// The object a link names when it is in memory; never loads and never
// resolves the link.
Object* FindLoadedTarget(const LazyObjectRef<Transform>& link)
{
    if (link.IsNull())
        return nullptr;
    if (link.IsResolved())
        return const_cast<LazyObjectRef<Transform>&>(link).Get();
    return FindObjectByInstanceID(link.GetInstanceID());
}

// True when two links name the same id. A level's roots may have thousands
// of children: the ids are compared through a sorted copy, not pair by pair.
bool AnyIDListedTwice(const Transform::TransformList& links)
{
    if (links.size() < 2)
        return false;
    std::vector<InstanceID> ids;
    ids.reserve(links.size());
    for (const LazyObjectRef<Transform>& link : links)
        ids.push_back(link.GetInstanceID());
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) != ids.end();
}

// Where a wide father's children sit in its list, by id, for children that
// load in an order the hint in ListsChild does not follow. Made for one
// father at a time; every answer is checked against the list itself, so one
// left behind by a changed list is never believed. It is made again only
// after enough look-ups to pay for the sort: a list that keeps changing
// costs a scan per look-up, as without it. It keeps its memory for the next
// wide father.
class ChildPlaces
{
public:
    static constexpr size_t kUsedFrom = 64;

    size_t Find(const Transform& father, const Transform::TransformList& children, const Transform& child)
    {
        if (m_Father != &father || m_FatherID != father.GetInstanceID())
            Build(father, children);
        size_t found = Lookup(children, child);
        if (found == LazyObjectRefBase::kNotFound && m_LookupsSinceBuild >= m_ByID.size() / 8)
        {
            Build(father, children);
            found = Lookup(children, child);
        }
        ++m_LookupsSinceBuild;
        return found;
    }

private:
    void Build(const Transform& father, const Transform::TransformList& children)
    {
        m_Father = &father;
        m_FatherID = father.GetInstanceID();
        m_LookupsSinceBuild = 0;
        m_ByID.clear();
        m_ByID.reserve(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            m_ByID.emplace_back(children[i].GetInstanceID(), uint32_t(i));
        std::sort(m_ByID.begin(), m_ByID.end());
    }

    size_t Lookup(const Transform::TransformList& children, const Transform& child) const
    {
        const InstanceID id = child.GetInstanceID();
        auto at = std::lower_bound(m_ByID.begin(), m_ByID.end(), std::pair<InstanceID, uint32_t>(id, 0));
        for (; at != m_ByID.end() && at->first == id; ++at)
        {
            if (at->second < children.size() && children[at->second].Names(&child, id))
                return at->second;
        }
        return LazyObjectRefBase::kNotFound;
    }

    const Transform* m_Father = nullptr;
    InstanceID m_FatherID = 0;
    size_t m_LookupsSinceBuild = 0;
    std::vector<std::pair<InstanceID, uint32_t>> m_ByID;
};

// The fathers of a transform from its own up to the root: world values are
// folded from the root down, in the order the matrices were always
// multiplied, so results keep every bit. Short chains stay on the stack.
class AncestorChain
{
public:
    explicit AncestorChain(Transform* father)
        : AncestorChain(father, [](const Transform&) {})
    {
    }
    // found is called with each father as soon as its address is known.
    template <class Found> AncestorChain(Transform* father, const Found& found)
    {
        for (Transform* each = father; each != nullptr; each = each->GetFather())
        {
            found(*each);
            if (m_Size < m_Inline.size())
                m_Inline[m_Size] = each;
            else
                m_Overflow.push_back(each);
            ++m_Size;
        }
    }
    size_t Size() const { return m_Size; }
    // 0 is the father, Size() - 1 the root.
    Transform* operator[](size_t index) const
    {
        return index < m_Inline.size() ? m_Inline[index] : m_Overflow[index - m_Inline.size()];
    }

private:
    // Left unset: only the first m_Size entries are ever read, and a walk
    // runs for every world value asked for.
    std::array<Transform*, 32> m_Inline;
    std::vector<Transform*> m_Overflow;
    size_t m_Size = 0;
};

// The mirror bit of a world matrix's flags survives only for an odd number
// of mirrored axes: an even number is a rotation.
int KeepOddMirror(Transform& transform, int flags)
{
    if ((flags & kMirrorScale) == 0)
        return flags;
    const Matrix3x3f scale = transform.GetWorldScaleMatrix3x3();
    const bool x = scale.Get(0, 0) < 0.0f;
    const bool y = scale.Get(1, 1) < 0.0f;
    const bool z = scale.Get(2, 2) < 0.0f;
    if ((x != y) == z)
        flags &= ~kMirrorScale;
    return flags;
}

// A depth-first walk below a transform, each child's subtree before the next
// child, with an explicit stack so a deep hierarchy cannot exhaust the call
// stack. The children count is read again at each step: visitors may change
// the lists. Every moved parent walks its children, so the stack lives on the
// call stack for all but very deep hierarchies, and a visitor that moves
// another hierarchy gets a walk of its own.
template <class Visit> void VisitDescendants(Transform& top, const Visit& visit)
{
    if (top.GetChildrenCount() == 0)
        return;
    struct Frame
    {
        Transform* transform;
        int nextChild;
    };
    constexpr uint32_t kInlineDepth = 32;
    InlineVector<Frame, kInlineDepth> stack{{&top, 0}};
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.nextChild >= frame.transform->GetChildrenCount())
        {
            stack.pop_back();
            continue;
        }
        Transform* child = frame.transform->GetChild(frame.nextChild++);
        if (child == nullptr)
            continue;
        visit(*child);
        stack.push_back({child, 0});
    }
}
} // namespace

Transform::Transform(ObjectCreationMode mode)
    : Component(mode)
    , m_LocalRotation(kIdentityQuaternionf)
    , m_LocalScale(Vector3f{1.0f, 1.0f, 1.0f})
{
}

// The game objects whose destruction the outermost transform destructor has
// taken over, as a stack: the top is destroyed next. Main thread only.
std::vector<InstanceID>* Transform::s_PendingDestructions = nullptr;

Transform::~Transform()
{
    if (!IsPersistent())
    {
        DestroyChildren();
        RemoveFromFather();
    }
}

void Transform::DestroyChildren()
{
    // Children go from the last to the first, each with its whole subtree.
    // A transform destroyed inside another one's destruction hands its
    // children to the outermost destructor instead of destroying them
    // itself, so a deep hierarchy does not nest one destructor per level.
    std::vector<InstanceID> local;
    std::vector<InstanceID>& pending = s_PendingDestructions != nullptr ? *s_PendingDestructions : local;
    // Pushed first to last: the last child comes off the stack first.
    for (int i = 0; i < GetChildrenCount(); ++i)
    {
        Transform* child = GetChild(i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectOrNull() : nullptr;
        if (child != nullptr)
            child->m_Father.Clear();
        // A game object already being destroyed (this one's, or one listing
        // transforms on two levels) takes its own transforms.
        if (childObject == nullptr || childObject->IsBeingDestroyed())
            continue;
        if (childObject->GetInstanceID() == 0)
            DestroyObject(childObject);
        else
            pending.push_back(childObject->GetInstanceID());
    }
    m_Children.clear();
    if (&pending != &local)
        return;
    s_PendingDestructions = &local;
    while (!local.empty())
    {
        const InstanceID id = local.back();
        local.pop_back();
        DestroyObject(FindObjectByInstanceID(id));
    }
    s_PendingDestructions = nullptr;
}

void Transform::ResetToDefaults()
{
    m_LocalRotation = kIdentityQuaternionf;
    StoreLocalPosition(Vector3f{0.0f, 0.0f, 0.0f});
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

void Transform::CheckConsistency()
{
    Component::CheckConsistency();
    const InstanceID self = GetInstanceID();
    // An unregistered copy holds links it does not own.
    if (self == 0)
        return;

    // Links that are wrong on their own. What the father link names in
    // memory is looked up once: a level's transforms all come through here.
    Object* namedFather = FindLoadedTarget(m_Father);
    if (m_Father.GetInstanceID() == self)
    {
        CutFatherLink("it is its own father");
        namedFather = nullptr;
    }
    else if (namedFather != nullptr && ObjectCast<Transform>(namedFather) == nullptr)
    {
        CutFatherLink("its father is not a transform");
        namedFather = nullptr;
    }
    // Cutting links never adds a repeat, so the pairs are compared only when
    // the list as read has one.
    const bool anyListedTwice = AnyIDListedTwice(m_Children);
    // A father is usually read before its children: when none of them is in
    // memory, the checks below that need a loaded child have nothing to do.
    bool anyChildLoaded = false;
    for (size_t i = 0; i < m_Children.size();)
    {
        const InstanceID id = m_Children[i].GetInstanceID();
        Object* namedChild = FindLoadedTarget(m_Children[i]);
        anyChildLoaded |= namedChild != nullptr;
        const char* reason = nullptr;
        if (id == 0)
            reason = "a child is missing";
        else if (id == self)
            reason = "it is its own child";
        else if (namedChild != nullptr && ObjectCast<Transform>(namedChild) == nullptr)
            reason = "a child is not a transform";
        for (size_t earlier = 0; anyListedTwice && reason == nullptr && earlier < i; ++earlier)
        {
            if (m_Children[earlier].GetInstanceID() == id)
                reason = "a child is listed twice";
        }
        if (reason == nullptr)
        {
            ++i;
            continue;
        }
        CutChildLink(i, reason);
    }

    // Links to transforms in memory must be named back; those that are stay
    // resolved. Links to transforms not loaded yet are checked when those
    // load, or when the link is resolved.
    if (namedFather != nullptr && !m_Father.IsResolved() &&
        AcceptFather(static_cast<Transform*>(namedFather)) == nullptr)
        CutFatherLink("its father does not list it as a child");
    for (size_t i = 0; anyChildLoaded && i < m_Children.size();)
    {
        if (ObjectCast<Transform>(FindLoadedTarget(m_Children[i])) != nullptr && LoadedChild(i) == nullptr)
        {
            CutChildLink(i, "a child names another father");
            continue;
        }
        ++i;
    }

    // A cycle through this transform closes when its last member loads: the
    // walk up from here comes back. The same walk bounds the depth.
    int depth = 0;
    for (Transform* each = LoadedFather(); each != nullptr; each = each->LoadedFather())
    {
        if (each == this)
        {
            CutFatherLink("its fathers form a cycle");
            depth = 0;
            break;
        }
        if (++depth > kMaxLoadedDepth)
        {
            CutFatherLink("its hierarchy is too deep");
            depth = 0;
            break;
        }
    }
    for (size_t i = 0; anyChildLoaded && i < m_Children.size();)
    {
        Transform* child = LoadedChild(i);
        const int room = kMaxLoadedDepth - depth - 1;
        if (child != nullptr && (room < 0 || child->LoadedHeightBelow(room) > room))
        {
            CutChildLink(i, "its hierarchy is too deep");
            continue;
        }
        ++i;
    }
}

bool Transform::ListsChild(const Transform& child) const
{
    // A level's children usually load one by one in their father's order, so
    // the entry after the one found last for this father is tried first.
    thread_local InstanceID lastFather = 0;
    thread_local size_t nextEntry = 0;
    const InstanceID self = GetInstanceID();
    const bool sameFather = self != 0 && self == lastFather;
    if (sameFather && nextEntry < m_Children.size() && m_Children[nextEntry].Names(&child, child.GetInstanceID()))
    {
        ++nextEntry;
        return true;
    }
    // Children of a wide father that come in another order are found by id,
    // so such a father is not scanned once per child. The first child of a
    // father takes the scan, which usually finds it first in the list.
    size_t found = LazyObjectRefBase::kNotFound;
    if (sameFather && m_Children.size() >= ChildPlaces::kUsedFrom)
    {
        thread_local ChildPlaces places;
        found = places.Find(*this, m_Children, child);
    }
    // Siblings already linked are compared by pointer: reading each one's id
    // would touch every sibling. The scan is also the answer when the places
    // do not know the child.
    if (found == LazyObjectRefBase::kNotFound)
        found = LazyObjectRefBase::FindNamed(m_Children, &child, child.GetInstanceID());
    if (found == LazyObjectRefBase::kNotFound)
        return false;
    lastFather = self;
    nextEntry = found + 1;
    return true;
}

Transform* Transform::LoadedFather()
{
    if (m_Father.IsResolved())
        return m_Father.Get();
    return AcceptFather(ObjectCast<Transform>(FindLoadedTarget(m_Father)));
}

Transform* Transform::AcceptFather(Transform* father)
{
    if (father == nullptr || father == this || !father->ListsChild(*this))
        return nullptr;
    m_Father.Set(father);
    return father;
}

Transform* Transform::LoadedChild(size_t index)
{
    LazyObjectRef<Transform>& link = m_Children[index];
    if (link.IsResolved())
        return link.Get();
    auto* child = ObjectCast<Transform>(FindLoadedTarget(link));
    if (child == nullptr || child == this || child->m_Father.GetInstanceID() != GetInstanceID())
        return nullptr;
    link.Set(child);
    return child;
}

Transform* Transform::ResolveFather()
{
    // Resolve a copy: loading the father runs its checks, which may cut this
    // link.
    LazyObjectRef<Transform> link = m_Father;
    Transform* father = link.Get();
    if (m_Father.IsResolved())
        return m_Father.Get();
    if (father != nullptr && GetInstanceID() != 0 && (father == this || !father->ListsChild(*this)))
    {
        CutFatherLink("its father does not list it as a child");
        return nullptr;
    }
    m_Father.Set(father);
    return father;
}

Transform* Transform::ResolveChild(size_t index)
{
    LazyObjectRef<Transform> link = m_Children[index];
    const InstanceID id = link.GetInstanceID();
    Transform* child = link.Get();
    // Loading the child runs its checks, which may change this list.
    if (index >= m_Children.size() || m_Children[index].GetInstanceID() != id)
        return nullptr;
    LazyObjectRef<Transform>& stored = m_Children[index];
    if (stored.IsResolved())
        return stored.Get();
    if (child != nullptr && GetInstanceID() != 0 &&
        (child == this || child->m_Father.GetInstanceID() != GetInstanceID()))
    {
        // Left as a null entry: walks may be running over this list.
        ErrorString(FormatString("The transform %d cannot keep its link to the child %d: %s; the link is cut",
                                 GetInstanceID(), id, "a child names another father"));
        stored.Clear();
        return nullptr;
    }
    stored.Set(child);
    return child;
}

void Transform::CutFatherLink(const char* reason)
{
    ErrorString(FormatString("The transform %d cannot keep its link to the father %d: %s; the link is cut",
                             GetInstanceID(), m_Father.GetInstanceID(), reason));
    auto* father = ObjectCast<Transform>(FindLoadedTarget(m_Father));
    if (father != nullptr && father != this)
    {
        const InstanceID self = GetInstanceID();
        erase_if(father->m_Children,
                 [self](const LazyObjectRef<Transform>& link) { return link.GetInstanceID() == self; });
    }
    m_Father.Clear();
}

void Transform::CutChildLink(size_t index, const char* reason)
{
    LazyObjectRef<Transform>& link = m_Children[index];
    ErrorString(FormatString("The transform %d cannot keep its link to the child %d: %s; the link is cut",
                             GetInstanceID(), link.GetInstanceID(), reason));
    auto* child = ObjectCast<Transform>(FindLoadedTarget(link));
    if (child != nullptr && child != this && child->m_Father.GetInstanceID() == GetInstanceID())
        child->m_Father.Clear();
    m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(index));
}

int Transform::LoadedHeightBelow(int limit)
{
    struct Frame
    {
        Transform* transform;
        int depth;
    };
    int height = 0;
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty() && height <= limit)
    {
        const Frame frame = stack.back();
        stack.pop_back();
        height = std::max(height, frame.depth);
        if (frame.depth > limit)
            break;
        for (size_t i = 0; i < frame.transform->m_Children.size(); ++i)
        {
            if (Transform* child = frame.transform->LoadedChild(i))
                stack.push_back({child, frame.depth + 1});
        }
    }
    return height;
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
    LocalValuesChanged();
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
    StoreLocalPosition(position);
    SetDirty();
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafe(rotation);
    LocalValuesChanged();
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
    StoreLocalPosition(position);
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalScale = scale;
    UpdateScaleFlags();
    SendTransformChanged(kAllTransformChanged);
}

// World values

Vector3f Transform::GetPosition()
{
    Vector3f position = LocalPosition();
    for (Transform* ancestor = GetFather(); ancestor != nullptr; ancestor = ancestor->GetFather())
        position = RotateVector(ancestor->m_LocalRotation, Scale(position, ancestor->m_LocalScale)) +
                   ancestor->LocalPosition();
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
    Vector3f position = LocalPosition();
    Quaternionf rotation = m_LocalRotation;
    for (Transform* ancestor = GetFather(); ancestor != nullptr; ancestor = ancestor->GetFather())
    {
        position = RotateVector(ancestor->m_LocalRotation, Scale(position, ancestor->m_LocalScale)) +
                   ancestor->LocalPosition();
        rotation = ancestor->m_LocalRotation * rotation;
    }
    outPosition = position;
    outRotation = rotation;
}

Matrix3x3f Transform::GetWorldRotationAndScale()
{
    const Matrix3x3f local = RotationScaleMatrix(m_LocalRotation, m_LocalScale);
    const AncestorChain ancestors(GetFather());
    if (ancestors.Size() == 0)
        return local;
    const Transform& root = *ancestors[ancestors.Size() - 1];
    Matrix3x3f result = RotationScaleMatrix(root.m_LocalRotation, root.m_LocalScale);
    for (size_t i = ancestors.Size() - 1; i-- > 0;)
        result.MultiplyInPlace(RotationScaleMatrix(ancestors[i]->m_LocalRotation, ancestors[i]->m_LocalScale));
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

const Matrix3x4f& Transform::BuildLocalMatrix() const
{
    if (m_ScaleFlags & (kUniformScale | kNonUniformScale))
        m_LocalMatrix.SetTRS(LocalPosition(), m_LocalRotation, m_LocalScale);
    else
        m_LocalMatrix.SetTR(LocalPosition(), m_LocalRotation);
    m_LocalMatrixValid = true;
    return m_LocalMatrix;
}

int Transform::GetLocalToWorldMatrixAndType(Matrix4x4f& outMatrix)
{
    Transform* father = GetFather();
    if (father == nullptr)
    {
        outMatrix = GetLocalMatrix().ToMatrix4x4();
        return m_ScaleFlags;
    }
    // The end of each father's matrix may sit on the cache line after its
    // link: asked for as soon as the father is known, it arrives while the
    // walk goes on up. Matrices are built here, so the fold below makes no
    // call and keeps the product in registers.
    const AncestorChain ancestors(father,
                                  [](const Transform& each)
                                  {
                                      __builtin_prefetch(&each.m_LocalMatrix.data[11]);
                                      each.GetLocalMatrix();
                                  });
    const Matrix3x4f& local = GetLocalMatrix();
    // Folded from the root down, in the order the matrices were always
    // multiplied, so the values keep every bit.
    const size_t rootIndex = ancestors.Size() - 1;
    const Transform& root = *ancestors[rootIndex];
    AffineProduct matrix(root.m_LocalMatrix);
    int anyFatherFlags = root.m_ScaleFlags;
    for (size_t i = rootIndex; i-- > 0;)
    {
        const Transform& ancestor = *ancestors[i];
        matrix.MultiplyBy(ancestor.m_LocalMatrix);
        anyFatherFlags |= ancestor.m_ScaleFlags;
    }
    matrix.MultiplyBy(local);
    matrix.Store(outMatrix);
    // Each father adds its flags with the mirror bit kept only for an odd
    // number of mirrored axes; without a mirror anywhere that is a plain OR.
    if ((anyFatherFlags & kMirrorScale) == 0)
        return m_ScaleFlags | anyFatherFlags;
    int fatherFlags = KeepOddMirror(*ancestors[rootIndex], ancestors[rootIndex]->m_ScaleFlags);
    for (size_t i = rootIndex; i-- > 0;)
        fatherFlags = KeepOddMirror(*ancestors[i], ancestors[i]->m_ScaleFlags | fatherFlags);
    return m_ScaleFlags | fatherFlags;
}

int Transform::GetLocalToWorldMatrixAndFlags(Matrix4x4f& outMatrix)
{
    return KeepOddMirror(*this, GetLocalToWorldMatrixAndType(outMatrix));
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f matrix;
    GetLocalToWorldMatrixAndFlags(matrix);
    return matrix;
}

Matrix4x4f Transform::GetInverseLocalMatrix() const
{
    Matrix4x4f matrix;
    matrix.SetTRInverse(LocalPosition(), m_LocalRotation);
    if (m_ScaleFlags & (kUniformScale | kNonUniformScale))
    {
        Matrix4x4f scale;
        scale.SetScale(InverseScale());
        matrix = MultiplyMatrices4x4(scale, matrix);
    }
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    const AncestorChain ancestors(GetFather());
    if (ancestors.Size() == 0)
        return GetInverseLocalMatrix();
    Matrix4x4f matrix = ancestors[ancestors.Size() - 1]->GetInverseLocalMatrix();
    for (size_t i = ancestors.Size() - 1; i-- > 0;)
        matrix = MultiplyMatrices4x4(ancestors[i]->GetInverseLocalMatrix(), matrix);
    return MultiplyMatrices4x4(GetInverseLocalMatrix(), matrix);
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
        // Rotation and scale, turned back by the rotation alone: the world-
        // to-local matrix's translation would move the result away from the
        // object's origin.
        outMatrix = MultiplyMatrices4x4(GetWorldToLocalMatrixNoScale(), localToWorld);
        outMatrix.Get(0, 3) = 0.0f;
        outMatrix.Get(1, 3) = 0.0f;
        outMatrix.Get(2, 3) = 0.0f;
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
        result = RotateVector(each->m_LocalRotation, Scale(result, each->m_LocalScale)) + each->LocalPosition();
    return result;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point)
{
    // From the root down to this transform, each undoing its local values.
    auto undoLocal = [](const Transform& each, const Vector3f& value)
    {
        Vector3f result = RotateVector(Conjugate(each.m_LocalRotation), value - each.LocalPosition());
        if (each.m_ScaleFlags != kUnitScale)
            result = Scale(result, each.InverseScale());
        return result;
    };
    const AncestorChain ancestors(GetFather());
    Vector3f result = point;
    for (size_t i = ancestors.Size(); i-- > 0;)
        result = undoLocal(*ancestors[i], result);
    return undoLocal(*this, result);
}

// World setters

void Transform::SetPositionSilently(const Vector3f& position)
{
    Transform* father = GetFather();
    StoreLocalPosition(father != nullptr ? father->InverseTransformPoint(position) : position);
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
    LocalValuesChanged();
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationNormalized(const Quaternionf& rotation)
{
    Transform* father = GetFather();
    m_LocalRotation = NormalizeSafe(father != nullptr ? Conjugate(father->GetRotation()) * rotation : rotation);
    LocalValuesChanged();
    SetDirty();
    SendTransformChanged(kRotationChanged);
}

void Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    Transform* father = GetFather();
    if (father != nullptr)
    {
        StoreLocalPosition(father->InverseTransformPoint(position));
        m_LocalRotation = NormalizeSafe(Conjugate(father->GetRotation()) * rotation);
    }
    else
    {
        StoreLocalPosition(position);
        m_LocalRotation = NormalizeSafe(rotation);
    }
    LocalValuesChanged();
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
    LocalValuesChanged();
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
    LocalValuesChanged();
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
    // Compared without resolving: a link not yet resolved names the child by
    // its id.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        LazyObjectRef<Transform>& link = m_Children[i];
        const bool same = link.IsResolved()
                              ? link.Get() == &child
                              : child.GetInstanceID() != 0 && link.GetInstanceID() == child.GetInstanceID();
        if (same)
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
            for (int i = 0; i < current->GetChildrenCount(); ++i)
            {
                Transform* child = current->GetChild(i);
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
    auto notify = [](Transform& each, int flags)
    {
        GameObject* gameObject = each.GetGameObjectOrNull();
        if (gameObject != nullptr && (gameObject->GetSupportedFeatureMask() & kFeatureTransformChanged))
            gameObject->SendMessage(EngineMessages::kOnTransformChanged,
                                    MessageData::FromInt(MessageParameter::kInt, flags));
    };
    notify(*this, changeFlags);
    VisitDescendants(*this, [&notify, changeFlags](Transform& each) { notify(each, changeFlags | kPositionChanged); });
}

void Transform::BroadcastMessage(const MessageIdentifier& message, MessageData data)
{
    auto send = [&message, data](Transform& each)
    {
        if (GameObject* gameObject = each.GetGameObjectOrNull())
            gameObject->SendMessage(message, data);
    };
    send(*this);
    VisitDescendants(*this, send);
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
