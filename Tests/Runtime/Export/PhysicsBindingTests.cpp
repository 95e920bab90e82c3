#include "Player/EngineSubsystems.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <initializer_list>

// The Physics bindings as scripts use them (Tests/Runtime/Export/Scripts),
// on the rigid-body layer on Bullet, with collision messages converted for
// scripts as the player does.
namespace
{
// Runs the suites in a child process with the physics manager in its slot.
void ExpectPhysicsSuitesPass(std::initializer_list<const char*> suites)
{
    RunInChildProcess(
        [suites]
        {
            // Bodies and colliders run on Bullet, as in the player; the child
            // process ends with it.
            GetEngineSubsystem(EngineLink::kPhysicsWorld).install();
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ManagersInSlots physics{{PhysicsManager::kClassID, kPhysicsManagerSlot}};
            GetEngineSubsystem(EngineLink::kScriptCollisions).install();
            for (const char* suite : suites)
                ExpectScriptSuitePasses(suite);
            GetEngineSubsystem(EngineLink::kScriptCollisions).uninstall();
        });
}

// Hits and collision records carry colliders into script memory: these run
// under the collector's stress too.
TEST(PhysicsBindings, QueriesBodiesAndCollisionsSuitePasses)
{
    ExpectPhysicsSuitesPass({"KorvaEngine.Tests.PhysicsBindings"});
}

TEST(PhysicsBindings, ColliderAndJointSuitesPass)
{
    ExpectPhysicsSuitesPass({"KorvaEngine.Tests.ColliderBindings", "KorvaEngine.Tests.JointBindings"});
}
} // namespace
