/*
 * Builds small scene files by creating real engine objects, filling in their fields and passing
 * them to m_Writer. Objects refer to each other by local id, turned into an instance id the writer
 * can map back, so a link may name an object that is added later or not at all.
 * WriteTransformChain uses these steps to write a line of parented transforms in either order.
 */
#include "Tests/Support/SceneFileWriter/SceneFileWriter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"

#include <memory>

namespace
{
// The objects are written unregistered and never resolve their links: each
// link is cut before the object goes, so its destructor follows none.
struct Unlinked
{
    void operator()(Object* object) const { DestroyObject(object); }
};
} // namespace

// Gives the id for a link and registers it with the writer under file index 0: local id 3 becomes
// instance id 6, mapped to {0, 3}. Repeated calls for one local id yield the same pair.
InstanceID SceneFileWriter::StandIn(int32_t localID)
{
    // Instance ids are even; 0 stays null.
    const InstanceID id = static_cast<InstanceID>(localID) * 2;
    if (localID != 0)
        m_Writer.MapInstanceID(id, {0, localID});
    return id;
}

void SceneFileWriter::AddGameObject(int32_t localID, const std::string& name,
                                    const std::vector<ComponentEntry>& components)
{
    std::unique_ptr<GameObject, Unlinked> gameObject(CreateObject<GameObject>(0, kCreateObjectUnregistered));
    gameObject->SetName(name);
    for (const ComponentEntry& entry : components)
    {
        GameObject::ComponentPair pair(entry.classID, LazyObjectRef<Component>());
        pair.second.SetUnresolved(StandIn(entry.component));
        gameObject->GetComponentContainerInternal().push_back(pair);
    }
    // Called for the mapping alone; the returned id is not needed here.
    StandIn(localID);
    m_Writer.AddEngineObject(localID, *gameObject);
    gameObject->GetComponentContainerInternal().clear();
}

void SceneFileWriter::AddTransform(int32_t localID, int32_t gameObject, int32_t father,
                                   const std::vector<int32_t>& children, const Vector3f& localPosition)
{
    std::unique_ptr<Transform, Unlinked> transform(CreateObject<Transform>(0, kCreateObjectUnregistered));
    transform->ResetToDefaults();
    transform->SetLocalPosition(localPosition);
    transform->GetGameObjectRef().SetUnresolved(StandIn(gameObject));
    transform->GetFatherInternal().SetUnresolved(StandIn(father));
    for (int32_t child : children)
    {
        LazyObjectRef<Transform> link;
        link.SetUnresolved(StandIn(child));
        transform->GetChildrenInternal().push_back(link);
    }
    StandIn(localID);
    m_Writer.AddEngineObject(localID, *transform);
    transform->GetGameObjectRef().Clear();
    transform->GetFatherInternal().Clear();
    transform->GetChildrenInternal().clear();
}

void SceneFileWriter::AddComponent(int32_t localID, ClassID classID, int32_t gameObject)
{
    std::unique_ptr<Object, Unlinked> object(CreateObjectOfClass(classID, 0, kCreateObjectUnregistered));
    auto* component = ObjectCast<Component>(object.get());
    // A class that is not a component writes nothing, and the caller is not told. The created
    // object is still destroyed on return.
    if (component == nullptr)
        return;
    component->GetGameObjectRef().SetUnresolved(StandIn(gameObject));
    StandIn(localID);
    m_Writer.AddEngineObject(localID, *component);
    component->GetGameObjectRef().Clear();
}

SceneFileWriter WriteTransformChain(int32_t length, bool deepestFirst)
{
    SceneFileWriter writer;
    for (int32_t k = 0; k < length; ++k)
    {
        // Link k of the chain at depth k, or at depth length - 1 - k.
        const int32_t depth = deepestFirst ? length - 1 - k : k;
        // Ids follow writing order. For length 3 with deepestFirst, depth 2 gets 1 and 2, depth 1
        // gets 3 and 4, and the root gets 5 and 6, so each father link points forward in the file.
        // Otherwise the child links do.
        auto gameObjectID = [&](int32_t d) { return (deepestFirst ? length - 1 - d : d) * 2 + 1; };
        const int32_t transformID = gameObjectID(depth) + 1;
        const int32_t father = depth == 0 ? 0 : gameObjectID(depth - 1) + 1;
        std::vector<int32_t> children;
        if (depth + 1 < length)
            children.push_back(gameObjectID(depth + 1) + 1);
        writer.AddGameObject(gameObjectID(depth), "Link", {{Transform::kClassID, transformID}});
        writer.AddTransform(transformID, gameObjectID(depth), father, children, Vector3f{0.0f, 1.0f, 0.0f});
    }
    return writer;
}
