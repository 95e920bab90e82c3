#pragma once

#include <vector>

class GameObject;
class Material;
class Object;

// The game objects and assets a test made. Destroys the game objects
// first, brings the scene nodes up to date, then the assets they drew
// with, so that no renderer is left holding a destroyed material.
class MadeObjects
{
public:
    MadeObjects() = default;
    ~MadeObjects() { DestroyAll(); }
    MadeObjects(const MadeObjects&) = delete;
    MadeObjects& operator=(const MadeObjects&) = delete;

    void AddGameObject(GameObject& gameObject) { m_GameObjects.push_back(&gameObject); }
    // A material with a shader of its own made from the text.
    Material& MakeMaterial(const char* shaderText);
    void DestroyAll();

private:
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Assets;
};
