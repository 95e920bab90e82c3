/*
 * Moves a game object by driving a controller that lives in the physics SDK and writing its
 * position back to the transform. Create builds the controller from the settings and the world
 * scale, and ReleaseShape takes it down; the setters adjust a live one or build it again.
 * SimpleMove adds gravity and calls Move, and UpdateAllControllers later places the transforms
 * with a message to other components. The controller sits at the transform's position plus the
 * scaled centre, so code that goes from one to the other adds or subtracts that centre. Hits met
 * in a move reach scripts through HitReport.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ReusedSnapshot.h"

#include <algorithm>
#include <cmath>
#include <vector>

KORVA_IMPLEMENT_CLASS(CharacterController, &CharacterController::InitClass);

namespace
{
constexpr float kMinimumSize = 0.00001f;
constexpr uint32_t kAllGroups = 0xffffffffu;
// Kept as the library the component was written for was told.
constexpr uint32_t kInteractionFlag = 2;

const ControllerHitConverter* s_HitConverter = nullptr;

IntrusiveList<CharacterController>& LiveControllers()
{
    static IntrusiveList<CharacterController> controllers;
    return controllers;
}

// The controllers one update moves, by id: moving one may destroy another.
ReusedSnapshot<InstanceID>& ControllerUpdateWalk()
{
    static ReusedSnapshot<InstanceID> walk;
    return walk;
}
} // namespace

void SetControllerHitConverter(const ControllerHitConverter* converter)
{
    s_HitConverter = converter;
}

template <class TransferFunction> void CharacterController::Transfer(TransferFunction& transfer)
{
    // The component part only: a controller stores neither a material nor
    // a trigger flag.
    Component::Transfer(transfer);
    transfer.AlignTo4();
    transfer.Transfer(m_Height, "m_Height", kFieldFlagSetting);
    transfer.Transfer(m_Radius, "m_Radius", kFieldFlagSetting);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kFieldFlagSetting);
    transfer.Transfer(m_StepOffset, "m_StepOffset", kFieldFlagSetting);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", kFieldFlagSetting);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}
KORVA_IMPLEMENT_TRANSFER(CharacterController);

void CharacterController::InitClass()
{
    RegisterMessage<&CharacterController::OnControllerTransformChanged>(EngineMessages::kOnTransformChanged);
}

CharacterController::~CharacterController()
{
    ReleaseShape();
}

void CharacterController::ResetToDefaults()
{
    float radius = 0.5f;
    AABB bounds;
    GameObject* gameObject = GetGameObjectOrNull();
    const ColliderFittingBounds query = GetColliderFittingBounds();
    if (gameObject != nullptr && query != nullptr && query(*gameObject, bounds))
    {
        const Vector3f& b = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        radius = std::max(b.x + e.x, b.z + e.z);
        SetRadius(radius);
        SetHeight(2.0f * (b.y + e.y));
    }
    else
    {
        SetRadius(radius);
        SetHeight(2.0f);
    }
    m_MinMoveDistance = 0.0f;
    // The radius here is the fitted one or 0.5; 0.5 gives a skin of 0.08, and below a radius of
    // 0.0625 the floor of 0.01 applies.
    m_SkinWidth = std::max(0.16f * radius, 0.01f);
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_SlopeLimit = 90.0f;
    m_Center = {0.0f, 0.0f, 0.0f};
}

Vector3f CharacterController::GetScaledCenter()
{
    Transform* transform = GetTransform();
    const Vector3f scale = transform != nullptr ? transform->GetWorldScale() : Vector3f{1.0f, 1.0f, 1.0f};
    return {m_Center.x * scale.x, m_Center.y * scale.y, m_Center.z * scale.z};
}

Vector3f CharacterController::GetWorldCenter()
{
    Transform* transform = GetTransform();
    return (transform != nullptr ? transform->GetPosition() : Vector3f{0.0f, 0.0f, 0.0f}) + GetScaledCenter();
}

void CharacterController::GetScaledSize(float& outRadius, float& outHeight)
{
    Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetWorldScale() : Vector3f{1.0f, 1.0f, 1.0f};
    // A radius of 0.5 and a height of 2 under scale (1, 2, 3) give a radius of 0.5 * 3 = 1.5 and a
    // height between the caps of 4 - 3 = 1. Where the caps use up the whole height, kMinimumSize
    // keeps it above zero; mirrored scales count by their size.
    const float radius = m_Radius * std::max(std::fabs(s.z), std::fabs(s.x));
    outRadius = std::max(radius, kMinimumSize);
    outHeight = std::max(std::max(std::fabs(m_Height * s.y), kMinimumSize) - 2.0f * radius, kMinimumSize);
}

void CharacterController::Create()
{
    ReleaseShape();
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr || GetTransform() == nullptr)
        return;
    // One report serves all controllers, as it holds no state and finds its owner through
    // userData.
    static HitReport report;
    PhysicsControllerDesc desc;
    desc.position = GetWorldCenter();
    // The SDK is given the cosine of the angle: 45 degrees becomes about 0.707, 90 about 0.
    desc.slopeLimit = std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.1415927f);
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.hitReceiver = &report;
    desc.interactionFlag = kInteractionFlag;
    desc.userData = this;
    desc.group = static_cast<uint16_t>(GetGameObject().GetLayer());
    GetScaledSize(desc.radius, desc.height);
    m_Controller = sdk->CreateController(GetMainPhysicsScene(), desc);
    if (!m_Controller.IsValid())
        return;
    const std::vector<PhysicsShapeHandle> shapes = sdk->GetActorShapes(sdk->GetControllerActor(m_Controller));
    if (!shapes.empty())
        AdoptShape(shapes.front());
    // The description does not carry this flag, so it is applied again to each new controller.
    sdk->SetControllerCollision(m_Controller, m_DetectCollisions);
    LiveControllers().PushBack(m_ControllerNode);
}

void CharacterController::ReleaseShape()
{
    m_ControllerNode.RemoveFromList();
    ClearShape();
    // The member is cleared before the SDK releases the controller, so anything reading it in the
    // meantime finds none, and a Move under way sees that its handle has changed.
    const PhysicsControllerHandle controller = m_Controller;
    m_Controller = {};
    if (PhysicsSDK* sdk = GetPhysicsSDK(); sdk != nullptr && controller.IsValid())
        sdk->ReleaseController(controller);
}

uint32_t CharacterController::Move(const Vector3f& displacement)
{
    if (!m_Controller.IsValid())
        return 0;
    if (!IsFiniteValue(displacement))
    {
        ErrorStringObject("CharacterController.Move: the motion is not finite.", this);
        return 0;
    }
    PhysicsSDK& sdk = *GetPhysicsSDK();
    const PhysicsControllerHandle controller = m_Controller;
    const Vector3f old = sdk.GetControllerPosition(controller);
    // Hit handlers run inside the move and may destroy this component.
    const DestructionWatch watch(this);
    const uint32_t flags = sdk.MoveController(controller, displacement, kAllGroups, m_MinMoveDistance);
    // The watch is asked first, as m_Controller cannot be read once this component is gone; the
    // flags are a local and can still be returned. A different handle means a handler released the
    // controller or built another one.
    if (watch.IsDestroyed() || m_Controller != controller)
        return flags;
    m_CollisionFlags = flags;
    // On the ground the falling speed starts over, otherwise gravity from SimpleMove would pile up
    // from call to call.
    if ((flags & kPhysicsControllerCollisionDown) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const Vector3f now = sdk.GetControllerPosition(controller);
    const float deltaTime = GetGameClock().GetDeltaTime();
    // Taken from the distance really covered, not the one asked for: 0.1 units in 0.02 seconds is
    // 5 per second.
    m_Velocity = deltaTime > 0.0f ? (now - old) * (1.0f / deltaTime) : Vector3f{0.0f, 0.0f, 0.0f};
    // A change message would come back to OnControllerTransformChanged, which places the
    // controller again and clears m_VerticalSpeed, so a fall could not gather speed.
    if (Transform* transform = GetTransform())
        transform->SetPositionSilently(now - GetScaledCenter());
    return flags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    const float deltaTime = GetGameClock().GetDeltaTime();
    const PhysicsManager* physics = GetPhysicsManager();
    // Gravity is added on the ground too: from rest, with -9.81 and a step of 0.02, the speed is
    // about -0.196 and the move about 0.004 downwards, which lets it meet the ground again and
    // report it.
    m_VerticalSpeed += deltaTime * (physics != nullptr ? physics->GetGravity().y : 0.0f);
    // The flags are those of the last Move. Before a first contact with the ground
    // m_LastSimpleVelocity is zero, so the controller just falls. The y of the speed passed in is
    // ignored.
    if (IsGrounded())
        m_LastSimpleVelocity = {speed.x, m_VerticalSpeed, speed.z};
    const Vector3f velocity{m_LastSimpleVelocity.x, m_VerticalSpeed, m_LastSimpleVelocity.z};
    if (!m_Controller.IsValid())
        return IsGrounded();
    // The returned flags are used rather than IsGrounded, because a handler may have destroyed
    // this component during Move.
    return (Move(velocity * deltaTime) & kPhysicsControllerCollisionDown) != 0;
}

void CharacterController::SetSlopeLimit(float degrees)
{
    SetDirty();
    m_SlopeLimit = degrees;
    // The limit reaches the SDK through the description in Create, hence the rebuild.
    if (m_Controller.IsValid())
        Create();
}

void CharacterController::SetStepOffset(float offset)
{
    SetDirty();
    m_StepOffset = offset;
    if (m_Controller.IsValid())
        GetPhysicsSDK()->SetControllerStepOffset(m_Controller, offset);
}

void CharacterController::SetCenter(const Vector3f& center)
{
    if (!IsFiniteValue(center))
    {
        ErrorStringObject("A collider centre must be finite.", this);
        return;
    }
    m_Center = center;
    if (m_Controller.IsValid())
        Create();
    SetDirty();
}

void CharacterController::SetRadius(float radius)
{
    SetDirty();
    m_Radius = radius;
    // Passes on the height as well, because the length between the caps depends on the radius.
    ScaleChanged();
}

void CharacterController::SetHeight(float height)
{
    SetDirty();
    m_Height = height;
    ScaleChanged();
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Transfer does not store this field, so the component is not marked dirty; Create reads it
    // again for a new controller.
    m_DetectCollisions = detect;
    if (m_Controller.IsValid())
        GetPhysicsSDK()->SetControllerCollision(m_Controller, detect);
}

void CharacterController::ScaleChanged()
{
    if (!m_Controller.IsValid())
        return;
    float radius, height;
    GetScaledSize(radius, height);
    PhysicsSDK& sdk = *GetPhysicsSDK();
    sdk.SetControllerRadius(m_Controller, radius);
    sdk.SetControllerHeight(m_Controller, height);
}

void CharacterController::OnControllerTransformChanged(int changeFlags)
{
    if (!m_Controller.IsValid())
        return;
    if ((changeFlags & kScaleChanged) != 0)
        ScaleChanged();
    if ((changeFlags & kPositionChanged) != 0)
    {
        // The transform was moved from outside, so the controller follows it and a fall under way
        // starts again from zero.
        GetPhysicsSDK()->SetControllerPosition(m_Controller, GetWorldCenter());
        m_VerticalSpeed = 0.0f;
    }
}

void CharacterController::UpdateAllControllers()
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    // The transforms follow their controllers without telling the
    // controllers, which would place themselves again.
    MessageHandler& handler = GetMessageHandler();
    // Switched off for the whole class, so control must reach the call that switches it on again;
    // a return added in between would leave controllers deaf to transform changes.
    handler.SetMessageEnabled(kClassID, EngineMessages::kOnTransformChanged.messageID, false);
    ReusedSnapshot<InstanceID>::Walk walk(ControllerUpdateWalk());
    std::vector<InstanceID>& live = walk.Items();
    // Ids are gathered first because SetPosition tells other components, whose handlers may
    // destroy controllers or change the live list. A controller gone by its turn is not found or
    // has no valid handle, and is skipped.
    LiveControllers().ForEach([&](CharacterController& controller) { live.push_back(controller.GetInstanceID()); });
    for (InstanceID id : live)
    {
        auto* controller = dynamic_cast<CharacterController*>(FindObjectByInstanceID(id));
        if (controller == nullptr || !controller->m_Controller.IsValid())
            continue;
        if (Transform* transform = controller->GetTransform())
            transform->SetPosition(sdk->GetControllerFilteredPosition(controller->m_Controller) -
                                   controller->GetScaledCenter());
    }
    handler.SetMessageEnabled(kClassID, EngineMessages::kOnTransformChanged.messageID, true);
}

PhysicsControllerAction CharacterController::HitReport::OnShapeHit(const PhysicsControllerShapeHit& hit)
{
    auto* owner = static_cast<CharacterController*>(hit.controllerUserData);
    if (owner == nullptr || s_HitConverter == nullptr)
        return PhysicsControllerAction::None;
    ControllerColliderHit record;
    record.controller = owner;
    record.collider = static_cast<Collider*>(hit.shapeUserData);
    record.point = hit.point;
    record.normal = hit.normal;
    record.moveDirection = hit.direction;
    record.moveLength = hit.length;
    const DestructionWatch watch(owner);
    MonoObject* object = s_HitConverter->toScript(record);
    // The owner may be gone once the script object has been made, so the watch is asked before its
    // game object is used.
    if (object == nullptr || watch.IsDestroyed())
        return PhysicsControllerAction::None;
    owner->GetGameObject().SendMessage(
        EngineMessages::kOnControllerColliderHit,
        MessageData::FromPointer(EngineMessages::kOnControllerColliderHit.parameterType, object));
    // Reads the script object alone, so it does not matter here whether a handler destroyed the
    // owner.
    return s_HitConverter->readPush(object) ? PhysicsControllerAction::Push : PhysicsControllerAction::None;
}
