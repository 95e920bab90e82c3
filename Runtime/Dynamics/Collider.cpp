/*
 * Manages the life of one collision shape, from its creation out of a subclass's description to
 * its release. Create drops the old shape, asks DescribeShape for a new one and puts it either on
 * the actor of the nearest usable Rigidbody or on a static actor of its own. The actor's user data
 * tells the two cases apart afterwards: it leads to the body, or is null for a static actor. Later
 * changes of transform, layer, trigger flag or material are pushed to the live shape through
 * m_Shape, and without a shape they only reach the fields or do nothing.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <limits>

KORVA_IMPLEMENT_ABSTRACT_CLASS(Collider, &Collider::InitClass);

namespace
{
// Null until a query is installed, and setting null removes it again, so whoever gets the query
// has to check it before calling.
ColliderFittingBounds s_FittingBounds = nullptr;
} // namespace

void SetColliderFittingBounds(ColliderFittingBounds query)
{
    s_FittingBounds = query;
}

ColliderFittingBounds GetColliderFittingBounds()
{
    return s_FittingBounds;
}

template <class TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", kFieldFlagSetting);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", kFieldFlagSetting);
    if constexpr (TransferFunction::IsReading())
    {
        SetDirty();
        // A live shape takes the trigger flag at once; the material just read reaches it when
        // AfterLoad makes the shape again.
        if (m_Shape.IsValid())
            GetPhysicsSDK()->SetShapeFlag(m_Shape, kPhysicsTriggerEnable, m_IsTrigger);
    }
}
KORVA_IMPLEMENT_TRANSFER(Collider);

void Collider::InitClass()
{
    RegisterMessage<&Collider::OnLayersChanged>(EngineMessages::kOnLayersChanged);
    // Create is virtual and registered by member pointer, so the message runs a subclass's
    // override where there is one.
    RegisterMessage<&Collider::Create>(EngineMessages::kForceRecreateCollider);
    RegisterMessage<&Collider::OnTransformChanged>(EngineMessages::kOnTransformChanged);
}

Collider::~Collider()
{
    // The subclass part is already destroyed here, so no override of ReleaseShape can run. A
    // subclass that owns more than the shape has to release it in its own destructor.
    Collider::ReleaseShape();
}

void Collider::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The loaded fields may describe another shape, so an active collider makes its shape again
    // and an inactive one gives up any it still has.
    if (IsActive())
        Create();
    else
        ReleaseShape();
}

void Collider::Activate(ActivationMode mode)
{
    Super::Activate(mode);
    Create();
}

void Collider::Deactivate(ActivationMode mode)
{
    ReleaseShape();
    Super::Deactivate(mode);
}

void Collider::OnFeatureMaskChanged(int mask)
{
    // Only a static actor takes its group from this collider's game object; an actor shared
    // through a body is left alone.
    if (!m_Shape.IsValid() || GetAttachedRigidbody() != nullptr)
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    sdk.SetActorGroup(sdk.GetShapeActor(m_Shape), ActorGroupForFeatureMask(mask));
}

Transform* Collider::GetTransform() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
}

void Collider::Create()
{
    // Releasing first lets Create be called again at any time to replace the shape, and leaves
    // m_Shape empty if nothing new can be made.
    ReleaseShape();
    if (GetPhysicsSDK() == nullptr || GetTransform() == nullptr)
        return;
    PhysicsShapeDesc desc;
    if (DescribeShape(desc))
        CreateShape(desc);
    FinishCreate();
}

void Collider::CreateShape(PhysicsShapeDesc& desc)
{
    PhysicsSDK& sdk = *GetPhysicsSDK();
    GameObject& gameObject = GetGameObject();
    if (m_IsTrigger)
        desc.flags |= kPhysicsTriggerEnable;
    desc.userData = this;
    if (!KeepsOwnMaterial())
        desc.materialIndex = GetMaterialIndex();
    desc.group = static_cast<uint16_t>(gameObject.GetLayer());

    if (Rigidbody* body = FindAttachedRigidbody())
    {
        // The shape is created on the body's actor, so the body is told to create before GetActor
        // is read.
        body->Create(true);
        Transform* bodyTransform = body->GetTransform();
        if (bodyTransform != nullptr && GetPoseRelativeTo(*bodyTransform, desc.localPose))
            m_Shape = sdk.CreateShape(body->GetActor(), desc);
        // A trigger weighs nothing; a solid shape shares the body's mass.
        if (!m_IsTrigger)
            body->UpdateMassFromShapesKeepingMass();
        return;
    }

    PhysicsActorDesc actorDesc;
    actorDesc.shapes.push_back(desc);
    const PhysicsActorHandle actor = sdk.CreateActor(GetMainPhysicsScene(), actorDesc);
    if (!actor.IsValid())
        return;
    // The shape was made together with its actor, so its handle has to be fetched from there. An
    // actor that ends up with no shape is released at once, since no handle would be left to find
    // it by.
    const std::vector<PhysicsShapeHandle> shapes = sdk.GetActorShapes(actor);
    if (shapes.empty())
    {
        sdk.ReleaseActor(actor);
        return;
    }
    m_Shape = shapes.front();
    // The descriptor's local pose is not filled in for a static shape; the world pose is set on
    // the finished shape instead. If that pose is not finite the shape stays where it was made and
    // an error is logged.
    const PhysicsPose pose = GetShapeWorldPose();
    if (IsValidPose(pose))
        sdk.SetShapeGlobalPose(m_Shape, pose);
    else
        ErrorStringObject("Invalid parameter because it was infinity or nan.", this);
    sdk.SetActorGroup(actor, ActorGroupForFeatureMask(gameObject.GetSupportedFeatureMask()));
}

void Collider::ReleaseShape()
{
    if (!m_Shape.IsValid())
        return;
    PhysicsSDK* sdk = GetPhysicsSDK();
    // The handle is copied and the member cleared before anything else, so the collider holds no
    // stale handle even when the SDK is already gone.
    const PhysicsShapeHandle shape = m_Shape;
    m_Shape = {};
    if (sdk == nullptr)
        return;
    const PhysicsActorHandle actor = sdk->GetShapeActor(shape);
    // A body's actor outlives the shape and may carry others, so only the shape goes. A static
    // actor was made for this one shape and is released whole.
    if (sdk->GetActorUserData(actor) != nullptr)
        sdk->ReleaseShape(shape);
    else
        sdk->ReleaseActor(actor);
}

void Collider::RecreateAfterBodyRelease(bool bodyBeingDestroyed)
{
    if (IsActive() && !bodyBeingDestroyed)
        Create();
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    if (!m_Shape.IsValid())
        return nullptr;
    const PhysicsSDK& sdk = *GetPhysicsSDK();
    // Tells where the shape is now, which can differ from FindAttachedRigidbody's answer until the
    // next Create.
    return static_cast<Rigidbody*>(sdk.GetActorUserData(sdk.GetShapeActor(m_Shape)));
}

Rigidbody* Collider::FindAttachedRigidbody()
{
    auto usable = [](GameObject* gameObject) -> Rigidbody*
    {
        if (gameObject == nullptr || !gameObject->IsActive())
            return nullptr;
        auto* body = gameObject->GetComponent<Rigidbody>();
        // A body being released is passed over and the search goes on upwards. With such a body on
        // the parent and a usable one on the grandparent, the shape goes to the grandparent's
        // body.
        return body != nullptr && !body->IsBeingReleased() ? body : nullptr;
    };
    if (Rigidbody* own = usable(GetGameObjectOrNull()))
        return own;
    Transform* transform = GetTransform();
    for (Transform* father = transform != nullptr ? transform->GetFather() : nullptr; father != nullptr;
         father = father->GetFather())
    {
        if (Rigidbody* body = usable(father->GetGameObjectOrNull()))
            return body;
    }
    return nullptr;
}

bool Collider::GetPoseRelativeTo(Transform& bodyTransform, PhysicsPose& outPose)
{
    const PhysicsPose shapePose = GetShapeWorldPose();
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    // The conjugate is the inverse only for a unit quaternion. With the body at (10, 0, 0) turned
    // 90 degrees about z and the shape at (10, 2, 0), the offset (0, 2, 0) is turned back to the
    // local position (2, 0, 0).
    const Quaternionf inverse = Conjugate(bodyRotation);
    outPose.position = RotateVector(inverse, shapePose.position - bodyPosition);
    outPose.rotation = inverse * shapePose.rotation;
    if (!IsValidPose(outPose))
    {
        ErrorStringObject("Invalid parameter because it was infinity or nan.", this);
        return false;
    }
    return true;
}

void Collider::OnTransformChanged(int changeFlags)
{
    if (!m_Shape.IsValid())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    if (Rigidbody* body = GetAttachedRigidbody())
    {
        PhysicsPose pose;
        Transform* bodyTransform = body->GetTransform();
        // On a failed pose the shape keeps its last placement; GetPoseRelativeTo has already
        // logged the error.
        if (bodyTransform != nullptr && GetPoseRelativeTo(*bodyTransform, pose))
            sdk.SetShapeLocalPose(m_Shape, pose);
    }
    else
    {
        const PhysicsPose pose = GetShapeWorldPose();
        if (IsValidPose(pose))
            sdk.SetShapeGlobalPose(m_Shape, pose);
        else
            ErrorStringObject("Invalid parameter because it was infinity or nan.", this);
    }
    // The pose is set again whatever the flags say, but resizing is left to the subclass and done
    // only for a change of scale.
    if ((changeFlags & kScaleChanged) != 0)
        ScaleChanged();
}

void Collider::SetCenterAndPlace(Vector3f& stored, const Vector3f& center)
{
    if (!IsFiniteValue(center))
    {
        ErrorStringObject("A collider centre must be finite.", this);
        return;
    }
    stored = center;
    SetDirty();
    OnTransformChanged(kPositionAndRotationChanged);
}

void Collider::OnLayersChanged()
{
    if (m_Shape.IsValid())
        GetPhysicsSDK()->SetShapeGroup(m_Shape, static_cast<uint16_t>(GetGameObject().GetLayer()));
}

void Collider::SetIsTrigger(bool trigger)
{
    SetDirty();
    m_IsTrigger = trigger;
    if (m_Shape.IsValid())
        GetPhysicsSDK()->SetShapeFlag(m_Shape, kPhysicsTriggerEnable, trigger);
}

void Collider::SetSharedMaterial(PPtr<PhysicMaterial> material)
{
    SetDirty();
    m_Material = material;
    if (m_Shape.IsValid())
        GetPhysicsSDK()->SetShapeMaterial(m_Shape, GetMaterialIndex());
}

uint16_t Collider::GetMaterialIndex() const
{
    const PhysicMaterial* material = m_Material.Dereference();
    return material != nullptr ? material->GetMaterialIndex() : 0;
}

PhysicMaterial* Collider::GetMaterialInstance()
{
    PhysicMaterial* shared = m_Material.Dereference();
    PhysicMaterial* instance = PhysicMaterial::GetInstance(shared, *this);
    // Only a different material is stored, so getting back the one already held neither marks the
    // collider dirty nor touches the shape.
    if (instance != nullptr && instance != shared)
        SetSharedMaterial(PPtr<PhysicMaterial>(instance));
    return instance;
}

AABB Collider::GetBounds()
{
    if (m_Shape.IsValid())
    {
        const PhysicsBounds bounds = GetPhysicsSDK()->GetShapeWorldBounds(m_Shape);
        return AABB::FromMinMax(bounds.min, bounds.max);
    }
    Transform* transform = GetTransform();
    return {transform != nullptr ? transform->GetPosition() : kZeroVector3f, kZeroVector3f};
}

ClosestPointResult Collider::ClosestPointOnBounds(const Vector3f& position)
{
    if (m_Shape.IsValid())
        return ClosestPointOnAABB(position, GetBounds());
    Transform* transform = GetTransform();
    const Vector3f point = transform != nullptr ? transform->GetPosition() : kZeroVector3f;
    return {point, SqrMagnitude(point - position)};
}

bool Collider::Raycast(const Ray& ray, float distance, RaycastHit& outHit) const
{
    if (!m_Shape.IsValid())
        return false;
    // Positive infinity is replaced by the largest finite float before it reaches the layer; a
    // distance of 100 goes through unchanged.
    const float layerDistance = std::isinf(distance) && distance > 0.0f ? std::numeric_limits<float>::max() : distance;
    PhysicsRaycastHit hit;
    if (!GetPhysicsSDK()->RaycastShape(m_Shape, ray, layerDistance, hit))
        return false;
    outHit = HitFromLayer(hit);
    return true;
}
