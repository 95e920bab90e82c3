#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"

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
    KORVA_CLASS(Rigidbody, Component, 54)
public:
    using Component::Component;
};

class Collider : public Component
{
    KORVA_CLASS(Collider, Component, 56)
public:
    using Component::Component;
};

// Remembers each reset and whether it had a game object then.
class BoxCollider : public Collider
{
    KORVA_CLASS(BoxCollider, Collider, 65)
public:
    using Collider::Collider;
    void ResetToDefaults() override { resetsWithGameObject.push_back(GetGameObjectOrNull() != nullptr); }
    std::vector<bool> resetsWithGameObject;
};

class SphereCollider : public Collider
{
    KORVA_CLASS(SphereCollider, Collider, 135)
public:
    using Collider::Collider;
};

class Joint : public Component
{
    KORVA_CLASS(Joint, Component, 57)
public:
    using Component::Component;
};

class HingeJoint : public Joint
{
    KORVA_CLASS(HingeJoint, Joint, 59)
public:
    using Joint::Joint;
};

class FixedJoint : public Joint
{
    KORVA_CLASS(FixedJoint, Joint, 138)
public:
    using Joint::Joint;
};

class SpringJoint : public Joint
{
    KORVA_CLASS(SpringJoint, Joint, 145)
public:
    using Joint::Joint;
};

class Renderer : public Component
{
    KORVA_CLASS(Renderer, Component, 25)
public:
    using Component::Component;
};

class MeshRenderer : public Renderer
{
    KORVA_CLASS(MeshRenderer, Renderer, 23)
public:
    using Renderer::Renderer;
};

class AudioSource : public Component
{
    KORVA_CLASS(AudioSource, Component, 82)
public:
    using Component::Component;
};

// Registered abstract here, so a requirement that cannot be produced can be
// shown.
class Camera : public Component
{
    KORVA_CLASS(Camera, Component, 20)
public:
    using Component::Component;
};

class RenderLayer : public Component
{
    KORVA_CLASS(RenderLayer, Component, 67)
public:
    using Component::Component;
};

class GUILayer : public RenderLayer
{
    KORVA_CLASS(GUILayer, RenderLayer, 92)
public:
    using RenderLayer::RenderLayer;
};

// A script component as the fake scripting host sees it.
class MonoBehaviour : public Component
{
    KORVA_CLASS(MonoBehaviour, Component, 114)
public:
    using Component::Component;
    void AfterLoad(AfterLoadMode) override { events.push_back("after load"); }
    MonoScript* script = nullptr;
    bool hasInstance = true;
    std::vector<std::string> events;
};

class Material : public NamedObject
{
    KORVA_CLASS(Material, NamedObject, 21)
public:
    using NamedObject::NamedObject;
};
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
