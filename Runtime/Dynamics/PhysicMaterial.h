#pragma once

#include "Backends/Physics/PhysicsTypes.h"
#include "Runtime/BaseClasses/NamedObject.h"

#include <functional>

class Collider;

// Friction and bounce of the colliders that use it. Each material owns one
// material of the main scene for its whole life and keeps no copy of its
// values: they are read from the scene's material whenever they are needed.
// When it is the physics manager's default material, every change is copied
// into the scene's material 0, which colliders without a material use.
// Main thread only.
class PhysicMaterial final : public NamedObject
{
    KORVA_SERIALIZED_CLASS(PhysicMaterial, NamedObject)
public:
    explicit PhysicMaterial(ObjectCreationMode mode);
    ~PhysicMaterial() override;

    void ResetToDefaults() override;
    void AfterLoad(AfterLoadMode mode) override;

    float GetDynamicFriction() const { return GetLayerDesc().dynamicFriction; }
    void SetDynamicFriction(float value);
    float GetStaticFriction() const { return GetLayerDesc().staticFriction; }
    void SetStaticFriction(float value);
    float GetBouncyness() const { return GetLayerDesc().restitution; }
    void SetBouncyness(float value);
    float GetDynamicFriction2() const { return GetLayerDesc().dynamicFrictionV; }
    void SetDynamicFriction2(float value);
    float GetStaticFriction2() const { return GetLayerDesc().staticFrictionV; }
    void SetStaticFriction2(float value);
    int GetFrictionCombine() const { return static_cast<int>(GetLayerDesc().frictionCombineMode); }
    void SetFrictionCombine(int mode);
    int GetBounceCombine() const { return static_cast<int>(GetLayerDesc().restitutionCombineMode); }
    void SetBounceCombine(int mode);
    // Shorter than 0.1 means no anisotropic friction.
    const Vector3f& GetFrictionDirection2() const { return m_FrictionDirection2; }
    void SetFrictionDirection2(const Vector3f& direction);

    // The scene material's index; 0 while it has none.
    uint16_t GetMaterialIndex() const { return m_MaterialIndex; }
    PhysicsMaterialDesc GetLayerDesc() const;
    // For a fresh main scene: the material leaves the old one and takes a
    // new material made from desc.
    void ReleaseLayerMaterial();
    void CreateLayerMaterial(const PhysicsMaterialDesc& desc);

    // The collider's own material: the shared one when the collider already
    // owns it, else a new copy of it named "<name> (Instance)", or without a
    // shared material a new default one named "Default (Instance)".
    static PhysicMaterial* GetInstance(PhysicMaterial* shared, Collider& owner);
    InstanceID GetOwner() const { return m_Owner; }

private:
    // Changes the scene material's values and tells whoever mirrors this
    // material.
    void ChangeLayerDesc(const std::function<void(PhysicsMaterialDesc&)>& change);
    void MirrorIntoDefault();
    void ApplyFrictionDirection2();

    Vector3f m_FrictionDirection2{0.0f, 0.0f, 0.0f};
    uint16_t m_MaterialIndex = 0;
    InstanceID m_Owner = 0;
};
