#include "Runtime/BaseClasses/SceneQueries.h"

#include "Runtime/BaseClasses/GameObject.h"

#include <algorithm>

GameObject* FindGameObjectWithTag(uint32_t tag)
{
    const IntrusiveList<GameObject>& list = GameObject::GetTaggedActiveList();
    for (auto* node = list.First(); node != nullptr; node = list.Next(*node))
    {
        if (node->GetOwner()->GetTag() == tag)
            return node->GetOwner();
    }
    return nullptr;
}

void FindGameObjectsWithTag(uint32_t tag, std::vector<GameObject*>& out)
{
    out.clear();
    GameObject::GetTaggedActiveList().ForEach(
        [&](GameObject& gameObject)
        {
            if (gameObject.GetTag() == tag)
                out.push_back(&gameObject);
        });
}

void SendMessageToAllGameObjects(const MessageIdentifier& message, MessageData data)
{
    // Receivers may destroy other game objects: hold ids, not pointers. The
    // registry's order is a hash map's: ascending ids make the order the
    // same on every run.
    std::vector<InstanceID> gameObjects;
    Object::FindAllDerivedObjects(GameObject::kClassID, &gameObjects);
    std::sort(gameObjects.begin(), gameObjects.end());
    for (InstanceID id : gameObjects)
    {
        GameObject* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(id));
        if (gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessage(message, data);
    }
}
