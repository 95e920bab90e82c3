#pragma once

#include "Runtime/Graphics/Transform.h"

// A registered game object with the given name and a transform at the
// origin (already reset to defaults).
inline GameObject* MakeGameObjectWithTransform(const char* name)
{
    GameObject* gameObject = static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID));
    gameObject->SetName(name);
    Transform* transform = static_cast<Transform*>(CreateObjectOfClass(Transform::kClassID));
    transform->ResetToDefaults();
    gameObject->AttachComponent(*transform);
    return gameObject;
}
