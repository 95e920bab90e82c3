/*
 * Gives the physics tests a world, a manager and game objects, and turns engine messages into
 * lines they can compare. Set-up installs the recording layer or Bullet and then creates the
 * manager; teardown goes the other way, objects before manager, and leaves a fresh Bullet world
 * behind. A probe component writes what it hears to the fixture's log and hands collisions and
 * joint breaks to optional callbacks. Step moves the whole thing on by syncing transforms and
 * running fixed updates.
 */
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"
#include "Tests/Support/SceneTestSupport.h"

KORVA_IMPLEMENT_CLASS(PhysicsMessageProbe, &PhysicsMessageProbe::InitClass);

// Finds fields by the tree and not by the object's present layout, so the tree must describe
// exactly these bytes. The reader needs both the tree and the opened stream before the object is
// read.
void ReadThroughTree(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryBlockCache cache(bytes.data(), int(bytes.size()));
    SafeBinaryRead reader;
    reader.Init(tree, 0, int(bytes.size()), kTransferNoOptions);
    reader.GetStream().BeginRead(cache, 0, int(bytes.size()));
    object.ReadByTypeTree(reader);
    reader.GetStream().End();
}

void PhysicsMessageProbe::InitClass()
{
    RegisterMessage<&PhysicsMessageProbe::OnCollisionEnter>(EngineMessages::kOnCollisionEnter);
    RegisterMessage<&PhysicsMessageProbe::OnCollisionExit>(EngineMessages::kOnCollisionExit);
    RegisterMessage<&PhysicsMessageProbe::OnCollisionStay>(EngineMessages::kOnCollisionStay);
    RegisterMessage<&PhysicsMessageProbe::OnTriggerEnter>(EngineMessages::kOnTriggerEnter);
    RegisterMessage<&PhysicsMessageProbe::OnTriggerExit>(EngineMessages::kOnTriggerExit);
    RegisterMessage<&PhysicsMessageProbe::OnTriggerStay>(EngineMessages::kOnTriggerStay);
    RegisterMessage<&PhysicsMessageProbe::OnJointBreak>(EngineMessages::kOnJointBreak);
}

void PhysicsMessageProbe::OnJointBreak(float impulse)
{
    // The log and the callback are each optional. A probe added without AddProbe has no log unless
    // the test sets one.
    if (log != nullptr)
        log->push_back(GetGameObject().GetName() + " OnJointBreak");
    if (onJointBreak)
        onJointBreak(impulse);
}

// Gives lines such as "ball OnCollisionEnter side 0". The line is written before the callback
// runs.
void PhysicsMessageProbe::RecordCollision(const char* message, Collision* collision)
{
    if (log != nullptr)
        log->push_back(GetGameObject().GetName() + " " + message + " side " + std::to_string(collision->side));
    if (onCollision)
        onCollision(*collision);
}

void PhysicsMessageProbe::RecordTrigger(const char* message, Collider* other)
{
    if (log != nullptr)
        log->push_back(GetGameObject().GetName() + " " + message + " " + other->GetGameObject().GetName());
}

void PhysicsTestFixture::SetUp()
{
    if (m_UseRecording)
    {
        auto recording = std::make_unique<RecordingPhysicsSDK>();
        // The pointer is taken before the move, as the world owns the recorder afterwards.
        m_Recording = recording.get();
        InitializePhysicsWorld(std::move(recording));
    }
    else
    {
        InitializePhysicsWorld(std::make_unique<BulletPhysicsSDK>());
    }
    m_Managers.emplace(std::initializer_list<ManagersInSlots::Entry>{{PhysicsManager::kClassID, kPhysicsManagerSlot}});
}

void PhysicsTestFixture::TearDown()
{
    // Only roots are listed, so each tree is asked for once. The objects go while the manager
    // still exists.
    for (InstanceID id : m_GameObjects)
        DestroyObject(FindObjectByInstanceID(id));
    m_GameObjects.clear();
    m_Managers.reset();
    // Cleared before the world is replaced, so it does not outlast the recorder.
    m_Recording = nullptr;
    InitializePhysicsWorld(std::make_unique<BulletPhysicsSDK>());
}

GameObject& PhysicsTestFixture::MakeObject(const char* name, const Vector3f& position, Transform* father)
{
    GameObject* gameObject = MakeGameObjectWithTransform(name);
    Transform* transform = gameObject->GetComponent<Transform>();
    if (father != nullptr)
        transform->SetParent(father, false);
    // Set after the parent, so linking cannot shift the position asked for.
    transform->SetPosition(position);
    if (father == nullptr)
        m_GameObjects.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

PhysicsMessageProbe& PhysicsTestFixture::AddProbe(GameObject& gameObject)
{
    PhysicsMessageProbe& probe = Add<PhysicsMessageProbe>(gameObject);
    probe.log = &m_Log;
    return probe;
}

void PhysicsTestFixture::DestroyGameObject(GameObject& gameObject)
{
    // Forgets the ID first, or teardown would try to destroy the object again. A child was never
    // listed, and then nothing is erased.
    std::erase(m_GameObjects, gameObject.GetInstanceID());
    DestroyObject(&gameObject);
}

void PhysicsTestFixture::Step(int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Syncing first lets the step see transforms the test has just changed. Each round is 0.02
        // s, so a count of 50 makes one second.
        Manager().SyncRigidbodyTransforms();
        Manager().FixedUpdate(0.02f);
    }
}

PhysicsManager& PhysicsTestFixture::Manager()
{
    return *GetPhysicsManager();
}
