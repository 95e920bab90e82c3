/*
 * Holds the project-wide physics settings and hands them to the physics layer. Gravity, the solver
 * iteration count and the default material reference are members, while the thresholds, sleep
 * velocities, maximum spin and skin width live only in the layer and are read back when asked for.
 * Loading fills both, and AfterLoad then sends gravity and the default material to the main scene.
 * The manager also receives that scene's reports, and it can rebuild the scene while it is empty,
 * carrying the materials over.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

KORVA_IMPLEMENT_CLASS(PhysicsManager, &PhysicsManager::InitClass);

namespace
{
constexpr Vector3f kDefaultGravity{0.0f, -9.81f, 0.0f};
constexpr float kDefaultSkinWidth = 0.01f;
constexpr int kDefaultSolverIterationCount = 6;
constexpr int kMinimumSolverIterationCount = 1;
constexpr int kMaximumSolverIterationCount = 100;

// The manager whose queues the main scene reports into.
PhysicsManager* s_ReportingManager = nullptr;

// Without a layer the value is 0, which the getters then report.
float GetLayerParameter(PhysicsParameter parameter)
{
    const PhysicsSDK* sdk = GetPhysicsSDK();
    return sdk != nullptr ? sdk->GetParameter(parameter) : 0.0f;
}

void SetLayerParameter(PhysicsParameter parameter, float value)
{
    if (PhysicsSDK* sdk = GetPhysicsSDK())
        sdk->SetParameter(parameter, value);
}

// The layer keeps the sleep velocities squared; a negative value would come
// back as its size, so it is kept at 0.
float SquareOfVelocity(float velocity)
{
    // A velocity of 0.15 is stored as 0.0225, and the getter's square root gives 0.15 back.
    return velocity > 0.0f ? velocity * velocity : 0.0f;
}
} // namespace

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", kFieldFlagSetting);
    transfer.Transfer(m_DefaultMaterialReference, "m_DefaultMaterial", kFieldFlagSetting);
    // These values have no member, so locals carry them: filled from the layer for writing, and
    // sent back to it after reading.
    float bounceThreshold = GetBounceThreshold();
    float sleepVelocity = GetSleepVelocity();
    float sleepAngularVelocity = GetSleepAngularVelocity();
    float maxAngularVelocity = GetMaxAngularVelocity();
    float skinWidth = GetMinPenetrationForPenalty();
    transfer.Transfer(bounceThreshold, "m_BounceThreshold");
    transfer.Transfer(sleepVelocity, "m_SleepVelocity");
    transfer.Transfer(sleepAngularVelocity, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngularVelocity, "m_MaxAngularVelocity");
    transfer.Transfer(skinWidth, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
    if constexpr (TransferFunction::IsReading())
    {
        // The layer refuses values that are not finite and keeps its own.
        SetLayerParameter(PhysicsParameter::BounceThreshold, -bounceThreshold);
        SetLayerParameter(PhysicsParameter::DefaultSleepLinearVelocitySquared, SquareOfVelocity(sleepVelocity));
        SetLayerParameter(PhysicsParameter::DefaultSleepAngularVelocitySquared, SquareOfVelocity(sleepAngularVelocity));
        SetLayerParameter(PhysicsParameter::MaxAngularVelocity, maxAngularVelocity);
        SetLayerParameter(PhysicsParameter::SkinWidth, skinWidth);
        // A stored 0 becomes 1 and a stored 250 becomes 100.
        m_SolverIterationCount =
            std::clamp(m_SolverIterationCount, kMinimumSolverIterationCount, kMaximumSolverIterationCount);
    }
}
KORVA_IMPLEMENT_TRANSFER(PhysicsManager);

void PhysicsManager::InitClass()
{
    // Data stored with the field spelled m_BounceTreshold is read into m_BounceThreshold, the name
    // that Transfer uses.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
}

PhysicsManager::PhysicsManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
{
    SetLayerParameter(PhysicsParameter::SkinWidth, kDefaultSkinWidth);
    // Gathers the collider classes, and the next line adds Rigidbody. SetTransformMessageEnabled
    // walks this list, so a class absent from it would keep hearing transform changes during the
    // write-back.
    GetClassRegistry().FindAllDerivedClasses(Collider::kClassID, m_PhysicsClasses, true);
    m_PhysicsClasses.push_back(Rigidbody::kClassID);
    ApplyDefaultMaterial();
    InstallReportReceiver();
}

PhysicsManager::~PhysicsManager()
{
    // Only the manager that installed itself last may remove the receiver; destroying another one
    // must not cut off its reports.
    if (s_ReportingManager != this)
        return;
    s_ReportingManager = nullptr;
    if (PhysicsSDK* sdk = GetPhysicsSDK())
        sdk->SetReportReceiver(GetMainPhysicsScene(), nullptr);
}

// Makes this manager the scene's receiver in place of any earlier one. It has to run again for
// each new main scene, as the registration belongs to the scene.
void PhysicsManager::InstallReportReceiver()
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    sdk->SetReportReceiver(GetMainPhysicsScene(), this);
    s_ReportingManager = this;
}

void PhysicsManager::ResetToDefaults()
{
    // Only stored here; AfterLoad passes it to the scene.
    m_Gravity = kDefaultGravity;
    m_SolverIterationCount = kDefaultSolverIterationCount;
    SetLayerParameter(PhysicsParameter::SkinWidth, kDefaultSkinWidth);
}

void PhysicsManager::CheckConsistency()
{
    // Runs on the stored value, so that a bad gravity is replaced before AfterLoad can send it.
    if (!IsFiniteValue(m_Gravity))
    {
        ErrorStringObject("The stored gravity is not finite; using (0, -9.81, 0).", this);
        m_Gravity = kDefaultGravity;
    }
    m_SolverIterationCount =
        std::clamp(m_SolverIterationCount, kMinimumSolverIterationCount, kMaximumSolverIterationCount);
}

void PhysicsManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (PhysicsSDK* sdk = GetPhysicsSDK())
        sdk->SetGravity(GetMainPhysicsScene(), m_Gravity);
    // The default material is applied only once a manager can be found in its slot.
    if (GetPhysicsManager() != nullptr)
        ApplyDefaultMaterial();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Refused before anything is stored, so the member and the scene both keep the old gravity.
    if (!IsFiniteValue(gravity))
    {
        ErrorStringObject("Gravity must be finite.", this);
        return;
    }
    m_Gravity = gravity;
    if (PhysicsSDK* sdk = GetPhysicsSDK())
        sdk->SetGravity(GetMainPhysicsScene(), gravity);
    SetDirty();
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    return GetLayerParameter(PhysicsParameter::SkinWidth);
}

void PhysicsManager::SetMinPenetrationForPenalty(float value)
{
    SetLayerParameter(PhysicsParameter::SkinWidth, value);
    SetDirty();
}

float PhysicsManager::GetBounceThreshold() const
{
    // The layer holds the threshold negated: 2 here is -2 there. The setter and Transfer flip the
    // sign in the same way.
    return -GetLayerParameter(PhysicsParameter::BounceThreshold);
}

void PhysicsManager::SetBounceThreshold(float value)
{
    SetLayerParameter(PhysicsParameter::BounceThreshold, -value);
    SetDirty();
}

float PhysicsManager::GetSleepVelocity() const
{
    return std::sqrt(GetLayerParameter(PhysicsParameter::DefaultSleepLinearVelocitySquared));
}

void PhysicsManager::SetSleepVelocity(float value)
{
    SetLayerParameter(PhysicsParameter::DefaultSleepLinearVelocitySquared, SquareOfVelocity(value));
    SetDirty();
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return std::sqrt(GetLayerParameter(PhysicsParameter::DefaultSleepAngularVelocitySquared));
}

void PhysicsManager::SetSleepAngularVelocity(float value)
{
    SetLayerParameter(PhysicsParameter::DefaultSleepAngularVelocitySquared, SquareOfVelocity(value));
    SetDirty();
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    return GetLayerParameter(PhysicsParameter::MaxAngularVelocity);
}

void PhysicsManager::SetMaxAngularVelocity(float value)
{
    SetLayerParameter(PhysicsParameter::MaxAngularVelocity, value);
    SetDirty();
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    m_SolverIterationCount = std::clamp(count, kMinimumSolverIterationCount, kMaximumSolverIterationCount);
    SetDirty();
}

void PhysicsManager::SetDefaultMaterial(PPtr<PhysicMaterial> material)
{
    m_DefaultMaterialReference = material;
    ApplyDefaultMaterial();
    SetDirty();
}

// Copies the default material's values into the scene's material 0. It is a copy, so it must run
// again after each change to that material, which PhysicMaterial::MirrorIntoDefault sees to.
void PhysicsManager::ApplyDefaultMaterial()
{
    m_DefaultMaterial = m_DefaultMaterialReference.Dereference();
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    PhysicsMaterialDesc desc;
    if (m_DefaultMaterial != nullptr)
    {
        desc = m_DefaultMaterial->GetLayerDesc();
    }
    else
    {
        // Used when no material is assigned or the reference leads to none. These 0.6 values
        // differ from the 0.4 that a reset PhysicMaterial gets.
        desc.dynamicFriction = 0.6f;
        desc.staticFriction = 0.6f;
    }
    sdk->SetMaterial(GetMainPhysicsScene(), 0, desc);
}

// Replaces the main scene with a new one and moves what belongs to it: the materials, the report
// receiver, gravity and material 0. Layer parameters are set without a scene handle and are not
// sent again.
void PhysicsManager::ResetEmptyScene()
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    const PhysicsSceneHandle scene = GetMainPhysicsScene();
    // Actors and static shapes are not carried over, so a scene that still has either is left as
    // it is.
    if (sdk->GetActorCount(scene) != 0 || sdk->GetStaticShapeCount(scene) != 0)
        return;

    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(PhysicMaterial::kClassID, &objects);
    std::vector<PhysicsMaterialDesc> descs;
    descs.reserve(objects.size());
    for (Object* object : objects)
    {
        auto* material = static_cast<PhysicMaterial*>(object);
        // Must come before the release: the values exist only in the scene material, and once the
        // index is 0 GetLayerDesc returns defaults.
        descs.push_back(material->GetLayerDesc());
        material->ReleaseLayerMaterial();
    }

    RecreateMainPhysicsScene();
    // The receiver was registered with the old scene, and without this the queues would stay empty
    // from here on.
    if (s_ReportingManager != nullptr)
        s_ReportingManager->InstallReportReceiver();

    for (size_t i = 0; i < objects.size(); ++i)
    {
        auto* material = static_cast<PhysicMaterial*>(objects[i]);
        // descs[i] was saved from objects[i], so both lists must keep their order. The material
        // gets a new index, and the old one means nothing in this scene.
        material->CreateLayerMaterial(descs[i]);
        material->AfterLoad(kAfterLoadDefault);
    }
    // Comes after the materials have their new indices, because the default material's values are
    // read through its index.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AfterLoad(kAfterLoadDefault);
}

void PhysicsManager::AddToDepthBucket(int depth, ListNode<Rigidbody>& node)
{
    if (depth >= kDepthBucketCount - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthBucketCount - 1;
    }
    // The bucket number is the order in which WriteBackPoses visits bodies, lowest first. A
    // negative depth goes into bucket 0.
    m_DepthBuckets[static_cast<size_t>(std::max(depth, 0))].PushBack(node);
}

// Switches transform messages for all the collider classes and Rigidbody at once. It sets a plain
// state and does not count calls, so each switch-off needs a switch-on on the same path.
void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    MessageHandler& handler = GetMessageHandler();
    for (ClassID classID : m_PhysicsClasses)
        handler.SetMessageEnabled(classID, EngineMessages::kOnTransformChanged.messageID, enabled);
}

// Callers test the result for null, since code here can run before the slot is filled.
PhysicsManager* GetPhysicsManager()
{
    return ObjectCast<PhysicsManager>(GetManager(kPhysicsManagerSlot));
}
