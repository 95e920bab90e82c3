/*
 * Keeps a material's friction and bounce values in the physics scene and edits them there. A
 * change reads the whole description from the scene material, alters it and writes it back, so
 * values it does not touch survive. The friction direction is the exception: it is stored raw in
 * the object, and the scene gets a normalized copy with a flag derived from it. After a change the
 * values are mirrored into the manager's default material when this object is that default.
 * Without a physics layer or a material index, reads give a default description and writes to the
 * scene are skipped.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

KORVA_IMPLEMENT_CLASS(PhysicMaterial);

namespace
{
constexpr float kAnisotropyThreshold = 0.1f;
constexpr uint32_t kAnisotropicFlag = 1;

PhysicsCombineMode CombineModeFrom(int32_t value)
{
    // Clamping before the cast keeps stored or script-supplied numbers inside the enum: -3 becomes
    // 0, and anything above Max becomes Max.
    return static_cast<PhysicsCombineMode>(
        std::clamp<int32_t>(value, 0, static_cast<int32_t>(PhysicsCombineMode::Max)));
}
} // namespace

template <class TransferFunction> void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Starts from the scene's present values, so the anisotropy direction and flags, which are not
    // transferred, go back unchanged in the SetMaterial call below.
    PhysicsMaterialDesc desc = GetLayerDesc();
    int32_t frictionCombine = static_cast<int32_t>(desc.frictionCombineMode);
    int32_t bounceCombine = static_cast<int32_t>(desc.restitutionCombineMode);
    transfer.Transfer(desc.dynamicFriction, "dynamicFriction", kFieldFlagSetting);
    transfer.Transfer(desc.staticFriction, "staticFriction", kFieldFlagSetting);
    transfer.Transfer(desc.restitution, "bouncyness", kFieldFlagSetting);
    transfer.Transfer(frictionCombine, "frictionCombine");
    transfer.Transfer(bounceCombine, "bounceCombine");
    // Read straight into the member; the scene material only learns of it when AfterLoad runs
    // ApplyFrictionDirection2.
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
    transfer.Transfer(desc.dynamicFrictionV, "dynamicFriction2");
    transfer.Transfer(desc.staticFrictionV, "staticFriction2");
    if constexpr (TransferFunction::IsReading())
    {
        desc.frictionCombineMode = CombineModeFrom(frictionCombine);
        desc.restitutionCombineMode = CombineModeFrom(bounceCombine);
        // One value that is not finite rejects the whole description, so the scene material never
        // takes half of a stored set.
        if (!IsFiniteValue(desc.dynamicFriction) || !IsFiniteValue(desc.staticFriction) ||
            !IsFiniteValue(desc.restitution) || !IsFiniteValue(desc.dynamicFrictionV) ||
            !IsFiniteValue(desc.staticFrictionV))
            ErrorStringObject("A stored physic material value is not finite; the material keeps its values.", this);
        else if (PhysicsSDK* sdk = GetPhysicsSDK(); sdk != nullptr && m_MaterialIndex != 0)
            sdk->SetMaterial(GetMainPhysicsScene(), m_MaterialIndex, desc);
    }
}
KORVA_IMPLEMENT_TRANSFER(PhysicMaterial);

PhysicMaterial::PhysicMaterial(ObjectCreationMode mode)
    : NamedObject(mode)
{
    CreateLayerMaterial(PhysicsMaterialDesc());
}

PhysicMaterial::~PhysicMaterial()
{
    ReleaseLayerMaterial();
}

PhysicsMaterialDesc PhysicMaterial::GetLayerDesc() const
{
    const PhysicsSDK* sdk = GetPhysicsSDK();
    // Index 0 means that this object has no scene material. Returning defaults here keeps callers
    // from reading the scene's shared material 0 as if it were their own.
    if (sdk == nullptr || m_MaterialIndex == 0)
        return PhysicsMaterialDesc();
    return sdk->GetMaterial(GetMainPhysicsScene(), m_MaterialIndex);
}

void PhysicMaterial::ReleaseLayerMaterial()
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    // The index test also protects the scene's material 0, which this object does not own.
    if (sdk != nullptr && m_MaterialIndex != 0)
        sdk->ReleaseMaterial(GetMainPhysicsScene(), m_MaterialIndex);
    // Cleared even without a layer, so a second release does nothing and later reads fall back to
    // defaults.
    m_MaterialIndex = 0;
}

void PhysicMaterial::CreateLayerMaterial(const PhysicsMaterialDesc& desc)
{
    // Releasing first keeps the object to one scene material at a time. If there is no layer to
    // create a new one, the index stays 0.
    ReleaseLayerMaterial();
    if (PhysicsSDK* sdk = GetPhysicsSDK())
        m_MaterialIndex = sdk->CreateMaterial(GetMainPhysicsScene(), desc);
}

void PhysicMaterial::ChangeLayerDesc(const std::function<void(PhysicsMaterialDesc&)>& change)
{
    PhysicsMaterialDesc desc = GetLayerDesc();
    change(desc);
    if (PhysicsSDK* sdk = GetPhysicsSDK(); sdk != nullptr && m_MaterialIndex != 0)
        sdk->SetMaterial(GetMainPhysicsScene(), m_MaterialIndex, desc);
    MirrorIntoDefault();
    SetDirty();
}

void PhysicMaterial::MirrorIntoDefault()
{
    PhysicsManager* manager = GetPhysicsManager();
    // Compares instance IDs rather than pointers. The test against 0 keeps an object without an ID
    // from matching an empty reference, whose ID would be 0 too.
    if (manager != nullptr && manager->GetDefaultMaterialReference().GetInstanceID() == GetInstanceID() &&
        GetInstanceID() != 0)
        manager->ApplyDefaultMaterial();
}

void PhysicMaterial::ResetToDefaults()
{
    PhysicsMaterialDesc desc;
    desc.dynamicFriction = 0.4f;
    desc.staticFriction = 0.4f;
    if (PhysicsSDK* sdk = GetPhysicsSDK(); sdk != nullptr && m_MaterialIndex != 0)
        sdk->SetMaterial(GetMainPhysicsScene(), m_MaterialIndex, desc);
    m_FrictionDirection2 = kZeroVector3f;
    // Clears the anisotropy, since the direction is now zero, and refreshes the default material,
    // so neither is repeated here.
    AfterLoad(kAfterLoadDefault);
}

void PhysicMaterial::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    ApplyFrictionDirection2();
    MirrorIntoDefault();
}

// Derives the scene's unit direction and anisotropic flag from the raw direction. For example (0,
// 0, 2) has length 2 and gives (0, 0, 1) with the flag set, while (0.05, 0, 0) is below 0.1 and
// gives a zero direction with the flag cleared.
void PhysicMaterial::ApplyFrictionDirection2()
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr || m_MaterialIndex == 0)
        return;
    PhysicsMaterialDesc desc = GetLayerDesc();
    // A stored direction that is not finite counts as length 0, so it ends in the isotropic branch
    // and never reaches the division.
    const float length = IsFiniteValue(m_FrictionDirection2) ? Magnitude(m_FrictionDirection2) : 0.0f;
    if (length < kAnisotropyThreshold)
    {
        desc.dirOfAnisotropy = kZeroVector3f;
        desc.flags &= ~kAnisotropicFlag;
    }
    else
    {
        desc.dirOfAnisotropy = m_FrictionDirection2 / length;
        desc.flags |= kAnisotropicFlag;
    }
    sdk->SetMaterial(GetMainPhysicsScene(), m_MaterialIndex, desc);
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    ChangeLayerDesc([&](PhysicsMaterialDesc& desc) { desc.dynamicFriction = value; });
}

void PhysicMaterial::SetStaticFriction(float value)
{
    ChangeLayerDesc([&](PhysicsMaterialDesc& desc) { desc.staticFriction = value; });
}

void PhysicMaterial::SetBouncyness(float value)
{
    ChangeLayerDesc([&](PhysicsMaterialDesc& desc) { desc.restitution = value; });
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    ChangeLayerDesc([&](PhysicsMaterialDesc& desc) { desc.dynamicFrictionV = value; });
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    ChangeLayerDesc([&](PhysicsMaterialDesc& desc) { desc.staticFrictionV = value; });
}

void PhysicMaterial::SetFrictionCombine(int mode)
{
    ChangeLayerDesc([&](PhysicsMaterialDesc& desc) { desc.frictionCombineMode = CombineModeFrom(mode); });
}

void PhysicMaterial::SetBounceCombine(int mode)
{
    ChangeLayerDesc([&](PhysicsMaterialDesc& desc) { desc.restitutionCombineMode = CombineModeFrom(mode); });
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    // Checked before the member is assigned, so a refused direction leaves the old one in force.
    if (!IsFiniteValue(direction))
    {
        ErrorStringObject("A friction direction must be finite.", this);
        return;
    }
    m_FrictionDirection2 = direction;
    ApplyFrictionDirection2();
    MirrorIntoDefault();
    SetDirty();
}

PhysicMaterial* PhysicMaterial::GetInstance(PhysicMaterial* shared, Collider& owner)
{
    if (shared != nullptr && shared->m_Owner == owner.GetInstanceID())
        return shared;
    auto* instance = CreateObject<PhysicMaterial>();
    if (instance == nullptr)
        return nullptr;
    if (shared != nullptr)
    {
        instance->SetName(shared->GetName() + " (Instance)");
        // Copies the values, not the index: each instance keeps its own scene material, and later
        // edits to it leave the shared one alone.
        if (PhysicsSDK* sdk = GetPhysicsSDK(); sdk != nullptr && instance->m_MaterialIndex != 0)
            sdk->SetMaterial(GetMainPhysicsScene(), instance->m_MaterialIndex, shared->GetLayerDesc());
        instance->m_FrictionDirection2 = shared->m_FrictionDirection2;
        // Runs after the direction is copied, because the anisotropy is derived from it again
        // here.
        instance->AfterLoad(kAfterLoadDefault);
    }
    else
    {
        instance->ResetToDefaults();
        instance->SetName("Default (Instance)");
    }
    // The owner mark is what lets a later call with this instance and the same collider return it
    // instead of copying again.
    instance->m_Owner = owner.GetInstanceID();
    return instance;
}
