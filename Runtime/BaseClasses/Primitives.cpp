/*
 * Builds the built-in primitive objects from a constant table indexed by PrimitiveType.
 * CreatePrimitive looks up the row, creates a game object with the row's three components, then
 * sets the mesh, the collider and the material in that order. Mesh and material go through an
 * installed binder, held here as a plain pointer that this code does not delete.
 */
#include "Runtime/BaseClasses/Primitives.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"

namespace
{
PrimitiveResourceBinder* s_PrimitiveResourceBinder = nullptr;

// Rows must stay in PrimitiveType order, since the enum value is the index: 3 has to be the cube.
constexpr PrimitiveDescription kPrimitives[kPrimitiveTypeCount] = {
    {"Sphere", {"MeshFilter", "SphereCollider", "MeshRenderer"}, "New-Sphere.mb"},
    {"Capsule", {"MeshFilter", "CapsuleCollider", "MeshRenderer"}, "New-Capsule.mb"},
    {"Cylinder", {"MeshFilter", "CapsuleCollider", "MeshRenderer"}, "New-Cylinder.mb"},
    {"Cube", {"MeshFilter", "BoxCollider", "MeshRenderer"}, "Cube.mb"},
    {"Plane", {"MeshFilter", "MeshCollider", "MeshRenderer"}, "New-Plane.mb"},
};

// CreatePrimitive also passes base names such as "Collider", relying on the lookup to accept a
// derived class such as SphereCollider.
Component* FindComponentByClassName(GameObject& gameObject, std::string_view className)
{
    return gameObject.GetComponentOfClass(GetClassRegistry().ClassIDFromName(className));
}
} // namespace

const PrimitiveDescription* GetPrimitiveDescription(int primitive)
{
    if (primitive < 0 || primitive >= kPrimitiveTypeCount)
        return nullptr;
    return &kPrimitives[primitive];
}

PrimitiveResourceBinder* GetPrimitiveResourceBinder()
{
    return s_PrimitiveResourceBinder;
}

void SetPrimitiveResourceBinder(PrimitiveResourceBinder* binder)
{
    s_PrimitiveResourceBinder = binder;
}

GameObject* CreatePrimitive(int primitive)
{
    const PrimitiveDescription* description = GetPrimitiveDescription(primitive);
    if (description == nullptr)
        return nullptr;

    const char* const* names = description->componentNames;
    // Reads three names, the fixed size of componentNames, so a table row may not leave one out.
    GameObject& gameObject = CreateGameObjectWithComponents(description->name, {names[0], names[1], names[2]});
    PrimitiveResourceBinder* binder = GetPrimitiveResourceBinder();
    if (binder != nullptr)
    {
        if (Component* meshFilter = FindComponentByClassName(gameObject, "MeshFilter"))
            binder->SetSharedMesh(*meshFilter, description->meshName);
    }
    // The collider fits itself to the mesh just set.
    if (Component* collider = FindComponentByClassName(gameObject, "Collider"))
        collider->ResetToDefaults();
    if (binder != nullptr)
    {
        if (Component* renderer = FindComponentByClassName(gameObject, "Renderer"))
            binder->SetMaterial(*renderer, 0, kPrimitiveMaterialName);
    }
    return &gameObject;
}
