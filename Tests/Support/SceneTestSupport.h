#pragma once

#include "Runtime/Graphics/Transform.h"

// A registered game object with the given name and a transform at the
// origin (already reset to defaults).
inline GameObject* MakeGameObjectWithTransform(const char* name)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->SetName(name);
    Transform* transform = CreateObject<Transform>();
    transform->ResetToDefaults();
    gameObject->AttachComponent(*transform);
    return gameObject;
}
