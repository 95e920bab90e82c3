#pragma once

#include <string_view>

class Component;
class GameObject;

// Main thread only.

// The built-in primitive objects.
enum PrimitiveType : int
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveTypeCount = 5,
};

struct PrimitiveDescription
{
    const char* name;
    const char* componentNames[3];
    const char* meshName; // a built-in mesh
};

constexpr const char* kPrimitiveMaterialName = "Default-Diffuse.mat";

// Null outside 0 to 4.
const PrimitiveDescription* GetPrimitiveDescription(int primitive);

// Hands the built-in mesh and material to a new primitive's mesh filter and
// renderer; installed by the mesh and renderer code. Without it primitives
// get their components but no mesh or material.
class PrimitiveResourceBinder
{
public:
    virtual ~PrimitiveResourceBinder() = default;
    virtual void SetSharedMesh(Component& meshFilter, std::string_view builtinMeshName) = 0;
    virtual void SetMaterial(Component& renderer, int index, std::string_view builtinMaterialName) = 0;
};

PrimitiveResourceBinder* GetPrimitiveResourceBinder();
void SetPrimitiveResourceBinder(PrimitiveResourceBinder* binder);

// A new active game object for the primitive, null for any other number.
GameObject* CreatePrimitive(int primitive);
