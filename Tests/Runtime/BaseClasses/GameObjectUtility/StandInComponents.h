#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Shaders/Material.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class MonoScript;

// Small classes registered under the ids and names of engine classes that
// are not built yet (physics, rendering, audio, scripting), so the
// requirement rules can be tested against the classes they name. They exist
// only in this test program and carry no behaviour of the real ones.
namespace StandIn
{
class Rigidbody : public Component
{
    KORVA_CLASS(Rigidbody, Component)
};

class Collider : public Component
{
    KORVA_CLASS(Collider, Component)
};

// Remembers each reset and whether it had a game object then.
class BoxCollider : public Collider
{
    KORVA_CLASS(BoxCollider, Collider)
public:
    void ResetToDefaults() override { resetsWithGameObject.push_back(GetGameObjectOrNull() != nullptr); }
    std::vector<bool> resetsWithGameObject;
};

class SphereCollider : public Collider
{
    KORVA_CLASS(SphereCollider, Collider)
};

class Joint : public Component
{
    KORVA_CLASS(Joint, Component)
};

class HingeJoint : public Joint
{
    KORVA_CLASS(HingeJoint, Joint)
};

class FixedJoint : public Joint
{
    KORVA_CLASS(FixedJoint, Joint)
};

class SpringJoint : public Joint
{
    KORVA_CLASS(SpringJoint, Joint)
};

class Renderer : public Component
{
    KORVA_CLASS(Renderer, Component)
};

class MeshRenderer : public Renderer
{
    KORVA_CLASS(MeshRenderer, Renderer)
};

class AudioSource : public Behaviour
{
    KORVA_CLASS(AudioSource, Behaviour)
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Registered abstract here, so a requirement that cannot be produced can be
// shown.
class Camera : public Behaviour
{
    KORVA_CLASS(Camera, Behaviour)
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class RenderLayer : public Behaviour
{
    KORVA_CLASS(RenderLayer, Behaviour)
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class GUILayer : public RenderLayer
{
    KORVA_CLASS(GUILayer, RenderLayer)
};

// A script component as the fake scripting host sees it.
class MonoBehaviour : public Behaviour
{
    KORVA_CLASS(MonoBehaviour, Behaviour)
    void AddToManager() override {}
    void RemoveFromManager() override {}

public:
    void AfterLoad(AfterLoadMode) override { events.push_back("after load"); }
    MonoScript* script = nullptr;
    bool hasInstance = true;
    std::vector<std::string> events;
};

// An asset, which is no component.
using Material = ::Material;
} // namespace StandIn

// Makes game objects and destroys whatever of them is still alive.
class GameObjectUtilityTest : public testing::Test
{
protected:
    void TearDown() override;

    GameObject& NewGameObject(const char* name);
    // Bypasses every rule, as loaded data can.
    Component& Attach(GameObject& gameObject, ClassID classID);
    // Class names in list order.
    static std::vector<std::string> ComponentNames(GameObject& gameObject);
    static size_t CountLiveObjects(ClassID classID) { return Object::FindAllDerivedObjects(classID, nullptr); }

private:
    std::vector<InstanceID> m_GameObjects;
};
