/*
 * Connects primitive creation to the built-in resources: a single binder looks up a mesh or
 * material by name and assigns it to the component it is given.
 */
#include "Runtime/Misc/PrimitiveResources.h"

#include "Runtime/BaseClasses/Primitives.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Misc/BuiltinResources.h"

namespace
{
class BuiltinPrimitiveBinder final : public PrimitiveResourceBinder
{
public:
    void SetSharedMesh(Component& meshFilter, std::string_view builtinMeshName) override
    {
        if (auto* filter = ObjectCast<MeshFilter>(&meshFilter))
            filter->SetMesh(ObjectCast<Mesh>(GetBuiltinMesh(builtinMeshName)));
    }

    void SetMaterial(Component& renderer, int index, std::string_view builtinMaterialName) override
    {
        auto* target = ObjectCast<Renderer>(&renderer);
        if (target == nullptr || index < 0)
            return;
        // Slots are added but not removed: index 2 on a renderer with one slot makes three.
        if (index >= target->GetMaterialCount())
            target->SetMaterialCount(index + 1);
        const Object* material = GetBuiltinMaterial(builtinMaterialName);
        // A material that was not found is stored as id 0.
        target->SetMaterial(material != nullptr ? material->GetInstanceID() : 0, index);
    }
};
} // namespace

void InstallPrimitiveResourceBinder()
{
    // Static because its address is handed over and must outlive this call.
    static BuiltinPrimitiveBinder s_Binder;
    SetPrimitiveResourceBinder(&s_Binder);
}
