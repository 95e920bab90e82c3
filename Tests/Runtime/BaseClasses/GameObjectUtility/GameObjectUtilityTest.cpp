#include "Tests/Runtime/BaseClasses/GameObjectUtility/GameObjectUtilityTest.h"

namespace StandIn
{
KORVA_IMPLEMENT_ABSTRACT_CLASS(Renderer);
KORVA_IMPLEMENT_CLASS(MeshRenderer);
KORVA_IMPLEMENT_CLASS(MonoBehaviour);

// Registered abstract against its class table row, which the implement lines
// refuse, so that a required component that cannot be produced can be shown.
void Camera::RegisterClass()
{
    RegisterClassWithBase<Camera, true>();
}
ClassID Camera::QueryClassID() const
{
    return kClassID;
}
const ClassCallbacksRegistration s_CameraRegistration(Camera::kClassID, &Camera::RegisterClass);
} // namespace StandIn

void GameObjectUtilityTest::TearDown()
{
    // Ids are kept rather than pointers because a test may have destroyed a game object itself,
    // and a stored pointer would then dangle.
    for (InstanceID id : m_GameObjects)
        DestroyObject(FindObjectByInstanceID(id));
}

GameObject& GameObjectUtilityTest::NewGameObject(const char* name)
{
    GameObject& gameObject = *CreateObject<GameObject>();
    gameObject.SetName(name);
    m_GameObjects.push_back(gameObject.GetInstanceID());
    return gameObject;
}

Component& GameObjectUtilityTest::Attach(GameObject& gameObject, ClassID classID)
{
    // The cast is unchecked, so the class ID must name a component class that can be instantiated.
    Component& component = *static_cast<Component*>(CreateObjectOfClass(classID));
    gameObject.AttachComponent(component);
    return component;
}

std::vector<std::string> GameObjectUtilityTest::ComponentNames(GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(GetClassRegistry().ClassIDToName(gameObject.GetComponentClassIDAtIndex(i)));
    return names;
}
