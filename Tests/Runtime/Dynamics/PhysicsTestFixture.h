#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsRecords.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Support/ManagersInSlots.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Collider;
class Object;
class PhysicsManager;
class RecordingPhysicsSDK;
class Rigidbody;
class TypeTree;

// Reads an object through a stored type tree, as a file of another layout
// is read.
void ReadThroughTree(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes);

// A native receiver of the physics messages: each delivery becomes one line
// "<game object> <message> <detail>" in the shared log, the detail being the
// collision record's side or the other collider's game object (none for a
// joint break).
class PhysicsMessageProbe : public Component
{
    KORVA_CLASS(PhysicsMessageProbe, Component, 1931)
public:
    static void InitClass();
    int GetFeatureMask() const override { return kFeatureCollisionStay | kFeatureCollisionEnterExit; }

    std::vector<std::string>* log = nullptr;
    // The relative speed each "OnCollisionEnter" carried.
    std::vector<float> enterSpeeds;
    // Runs inside each collision message, after its log line.
    std::function<void(const Collision& collision)> onCollision;
    // Runs inside the joint-break message, after its log line.
    std::function<void(float impulse)> onJointBreak;

private:
    void RecordCollision(const char* message, Collision* collision);
    void RecordTrigger(const char* message, Collider* other);
    void OnCollisionEnter(Collision* collision)
    {
        enterSpeeds.push_back(Magnitude(collision->relativeVelocity));
        RecordCollision("OnCollisionEnter", collision);
    }
    void OnCollisionExit(Collision* collision) { RecordCollision("OnCollisionExit", collision); }
    void OnCollisionStay(Collision* collision) { RecordCollision("OnCollisionStay", collision); }
    void OnTriggerEnter(Collider* other) { RecordTrigger("OnTriggerEnter", other); }
    void OnTriggerExit(Collider* other) { RecordTrigger("OnTriggerExit", other); }
    void OnTriggerStay(Collider* other) { RecordTrigger("OnTriggerStay", other); }
    void OnJointBreak(float impulse);
};

// A fresh rigid-body layer (the recording one or the one on Bullet) with a
// physics manager in its slot for each test; game objects made through the
// fixture are destroyed before the layer goes, and the player's layer on
// Bullet is back afterwards.
class PhysicsTestFixture : public testing::Test
{
protected:
    explicit PhysicsTestFixture(bool recording)
        : m_UseRecording(recording)
    {
    }
    void SetUp() override;
    void TearDown() override;

    GameObject& MakeObject(const char* name, const Vector3f& position = {0.0f, 0.0f, 0.0f},
                           Transform* father = nullptr);
    // Attaches a new component of T, reset to its defaults.
    template <class T> T& Add(GameObject& gameObject)
    {
        T* component = CreateObject<T>();
        component->ResetToDefaults();
        gameObject.AttachComponent(*component);
        return *component;
    }
    PhysicsMessageProbe& AddProbe(GameObject& gameObject);
    void DestroyGameObject(GameObject& gameObject);

    // A fixed step of 0.02 s as the frame loop makes it.
    void Step(int count = 1);

    PhysicsManager& Manager();
    RecordingPhysicsSDK& Recording() { return *m_Recording; }

    std::vector<std::string> m_Log;

private:
    bool m_UseRecording;
    RecordingPhysicsSDK* m_Recording = nullptr;
    std::optional<ManagersInSlots> m_Managers;
    std::vector<InstanceID> m_GameObjects;
};

class RecordingPhysicsTest : public PhysicsTestFixture
{
protected:
    RecordingPhysicsTest()
        : PhysicsTestFixture(true)
    {
    }
};

class BulletPhysicsTest : public PhysicsTestFixture
{
protected:
    BulletPhysicsTest()
        : PhysicsTestFixture(false)
    {
    }
};
