// The world collider on Bullet: particles bounce off a static box, lose
// energy and speed, die, and tell both game objects after the walk, where a
// handler may destroy a particle system.
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Support/ManagersInSlots.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Logs "<receiver> hit by <other>" for every particle collision its game
// object hears, then runs its action.
class ParticleCollisionProbe : public Component
{
    KORVA_CLASS(ParticleCollisionProbe, Component, 1970)
public:
    static void InitClass()
    {
        RegisterMessage<&ParticleCollisionProbe::OnParticleCollision>(EngineMessages::kOnParticleCollision);
    }

    std::vector<std::string>* log = nullptr;
    std::function<void()> action;

private:
    void OnParticleCollision(GameObject* other)
    {
        log->push_back(GetGameObject().GetName() + " hit by " + other->GetName());
        if (action)
            action();
    }
};
} // namespace
KORVA_IMPLEMENT_CLASS(ParticleCollisionProbe, &ParticleCollisionProbe::InitClass);

namespace
{
// A physics manager on Bullet, a floor whose top is y = 0, and the sparks'
// world-space emitter (not emitting by itself) with a collider.
class WorldParticleColliderTest : public ParticleSystemTest
{
protected:
    WorldParticleColliderTest()
    {
        GameObject* floor = MakeGameObjectWithTransform("Floor");
        m_Floor = floor->GetInstanceID();
        floor->GetComponent<Transform>()->SetPosition({0, -0.5f, 0});
        auto* box = CreateObject<BoxCollider>();
        box->ResetToDefaults();
        floor->AttachComponent(*box);
        box->SetSize({10, 1, 10});
        emitter = Add<EllipsoidParticleEmitter>();
        emitter->SetEmit(false);
        collider = Add<WorldParticleCollider>();
    }
    ~WorldParticleColliderTest() override { DestroyObject(FindObjectByInstanceID(m_Floor)); }

    GameObject& Floor() { return *static_cast<GameObject*>(FindObjectByInstanceID(m_Floor)); }

    ParticleCollisionProbe& Probe(GameObject& target)
    {
        auto* probe = CreateObject<ParticleCollisionProbe>();
        target.AttachComponent(*probe);
        probe->log = &log;
        return *probe;
    }

    // The player's layer on Bullet, whatever an earlier test left.
    struct BulletWorld
    {
        BulletWorld() { InitializePhysicsWorld(std::make_unique<BulletPhysicsSDK>()); }
    } world;
    ManagersInSlots managers{{PhysicsManager::kClassID, kPhysicsManagerSlot}};
    EllipsoidParticleEmitter* emitter = nullptr;
    WorldParticleCollider* collider = nullptr;
    std::vector<std::string> log;

private:
    InstanceID m_Floor = 0;
};

TEST_F(WorldParticleColliderTest, AFallingParticleBouncesOffTheFloorWithBothMessagesInOrder)
{
    collider->sendCollisionMessage = true;
    Probe(*gameObject);
    Probe(Floor());
    emitter->EmitOne({0, -0.5f, 0}, {0, -10, 0}, 2.0f, 1.0f, {255, 255, 255, 255});
    Frame(0.1f);
    ASSERT_EQ(emitter->GetParticleCount(), 1);
    // Half the speed, away from the floor, lifted by 1 % of its size.
    EXPECT_TRUE(ApproximatelyEqual(emitter->GetRecords()[0].velocity, {0, 5, 0}, 1e-4f));
    EXPECT_TRUE(ApproximatelyEqual(emitter->GetPositions()[0], {0, 0.02f, 0}, 1e-4f));
    EXPECT_EQ(log, (std::vector<std::string>{"Sparks hit by Floor", "Floor hit by Sparks"}));
}

TEST_F(WorldParticleColliderTest, BouncesTakeEnergyAndKillSlowParticles)
{
    struct Case
    {
        const char* what;
        float speed;
        float energy;
        float minKillVelocity;
        uint32_t layers;
        bool bounced;
        bool alive;
    };
    // Bounce factor 0.5: 1.8 leaves at 0.9, 2 at exactly 1.
    const Case cases[] = {
        {"fast enough", 2.0f, 1.0f, 1.0f, ~0u, true, true},
        {"too slow", 1.8f, 1.0f, 1.0f, ~0u, true, false},
        {"no energy left", 10.0f, 0.25f, 0.0f, ~0u, true, false},
        {"no layer", 10.0f, 1.0f, 0.0f, 0u, false, true},
    };
    collider->collisionEnergyLoss = 0.5f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        emitter->ClearParticles();
        collider->minKillVelocity = c.minKillVelocity;
        collider->collidesWith.m_Bits = c.layers;
        emitter->EmitOne({0, -0.5f, 0}, {0, -c.speed, 0}, 2.0f, c.energy, {255, 255, 255, 255});
        const int32_t before = emitter->GetRecords()[0].energy;
        Frame(1.0f / c.speed);
        ASSERT_EQ(emitter->GetParticleCount(), c.alive ? 1 : 0);
        if (c.alive)
        {
            EXPECT_EQ(emitter->GetRecords()[0].energy, c.bounced ? before - 512 : before);
        }
    }
}

TEST_F(WorldParticleColliderTest, AHandlerMayDestroyParticleSystemsAfterTheWalk)
{
    collider->sendCollisionMessage = true;
    // A second system that also bounces this frame.
    GameObject* other = MakeGameObjectWithTransform("Embers");
    const InstanceID otherID = other->GetInstanceID();
    auto* otherEmitter = CreateObject<EllipsoidParticleEmitter>();
    otherEmitter->ResetToDefaults();
    other->AttachComponent(*otherEmitter);
    otherEmitter->SetEmit(false);
    auto* otherCollider = CreateObject<WorldParticleCollider>();
    otherCollider->ResetToDefaults();
    otherCollider->sendCollisionMessage = true;
    other->AttachComponent(*otherCollider);
    otherEmitter->EmitOne({0, -0.5f, 0}, {0, -10, 0}, 2.0f, 1.0f, {255, 255, 255, 255});
    emitter->EmitOne({0, -0.5f, 0}, {0, -10, 0}, 2.0f, 1.0f, {255, 255, 255, 255});

    // The sparks' own handler destroys both systems at its first message.
    ParticleCollisionProbe& probe = Probe(*gameObject);
    probe.action = [&]
    {
        DestroyObject(FindObjectByInstanceID(otherID));
        DestroyObject(gameObject);
        gameObject = nullptr;
    };
    Probe(Floor());
    Frame(0.1f);
    // The messages for the destroyed systems are dropped.
    EXPECT_EQ(log, (std::vector<std::string>{"Sparks hit by Floor"}));
    EXPECT_FALSE(GameObjectAlive());
    EXPECT_EQ(FindObjectByInstanceID(otherID), nullptr);
    Frame(0.1f);
}
} // namespace
