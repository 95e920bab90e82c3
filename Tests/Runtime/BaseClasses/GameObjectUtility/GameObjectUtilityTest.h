#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Support/StandIns/StandInRenderLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class MonoScript;

// Stand-ins of engine classes that exist but live in libraries this test
// program does not link (rendering, scripting), so the requirement rules can
// be tested against the classes they name. They carry no behaviour of the
// real ones.
namespace StandIn
{
class Renderer : public Component
{
    KORVA_CLASS(Renderer, Component)
};

class MeshRenderer : public Renderer
{
    KORVA_CLASS(MeshRenderer, Renderer)
};

// Registered abstract by hand (GameObjectUtilityTest.cpp), so a requirement
// that cannot be produced can be shown.
class Camera : public Behaviour
{
    KORVA_CLASS(Camera, Behaviour)
    void AddToManager() override {}
    void RemoveFromManager() override {}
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
