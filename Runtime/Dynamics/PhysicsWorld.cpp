/*
 * Holds the one rigid-body layer in use and its two scene handles in a single static record that
 * the accessors read. Taking a new layer into use first cleans up the old one, and cleanup
 * releases the scenes while their layer still exists. The main scene can also be replaced alone;
 * both paths build it through one helper, so it comes out with the same settings.
 */
#include "Runtime/Dynamics/PhysicsWorld.h"

#include "Runtime/BaseClasses/GameObject.h"

namespace
{
struct PhysicsWorld
{
    std::unique_ptr<PhysicsSDK> sdk;
    PhysicsSceneHandle mainScene;
    PhysicsSceneHandle secondScene;
};

// Kept outside PhysicsWorld because cleanup resets that record, and a count that fell back to 0
// would make old handles look current.
uint32_t s_Generation = 0;

PhysicsWorld& GetWorld()
{
    static PhysicsWorld world;
    return world;
}

// The contact events each actor group asks for; a pair gets what either
// side asks for.
constexpr uint32_t kGroupNotify[3] = {
    0,
    kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnEndTouch,
    kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnEndTouch | kPhysicsNotifyOnTouch,
};

// Layer 3 never collides with itself.
constexpr uint16_t kSelfIgnoringLayer = 3;

PhysicsSceneHandle CreateMainScene(PhysicsSDK& sdk)
{
    const PhysicsSceneHandle scene = sdk.CreateScene();
    if (!scene.IsValid())
        return scene;
    sdk.SetGravity(scene, {0.0f, -9.81f, 0.0f});
    for (uint16_t i = 0; i < 3; ++i)
    {
        // Groups 0 and 1 give start and end of touch, groups 1 and 2 add touching, and two of
        // group 0 give nothing.
        for (uint16_t j = 0; j < 3; ++j)
            sdk.SetActorGroupPairFlags(scene, i, j, kGroupNotify[i] | kGroupNotify[j]);
    }
    sdk.SetGroupCollisionFlag(scene, kSelfIgnoringLayer, kSelfIgnoringLayer, false);
    // Indices 1 and 2 of a fresh scene: a plain material and one without
    // friction, which wheels use.
    PhysicsMaterialDesc plain;
    // The order of the two creations decides the indices, so they must not be swapped.
    sdk.CreateMaterial(scene, plain);
    PhysicsMaterialDesc frictionless = plain;
    frictionless.flags = kPhysicsMaterialDisableFriction;
    sdk.CreateMaterial(scene, frictionless);
    return scene;
}
} // namespace

PhysicsSDK* GetPhysicsSDK()
{
    return GetWorld().sdk.get();
}

uint32_t GetPhysicsWorldGeneration()
{
    return s_Generation;
}

PhysicsSceneHandle GetMainPhysicsScene()
{
    return GetWorld().mainScene;
}

PhysicsSceneHandle GetSecondPhysicsScene()
{
    return GetWorld().secondScene;
}

void InitializePhysicsWorld(std::unique_ptr<PhysicsSDK> sdk)
{
    CleanupPhysicsWorld();
    PhysicsWorld& world = GetWorld();
    world.sdk = std::move(sdk);
    ++s_Generation;
    if (world.sdk == nullptr)
        return;
    world.secondScene = world.sdk->CreateScene();
    world.mainScene = CreateMainScene(*world.sdk);
}

void CleanupPhysicsWorld()
{
    PhysicsWorld& world = GetWorld();
    if (world.sdk == nullptr)
        return;
    if (world.mainScene.IsValid())
        world.sdk->ReleaseScene(world.mainScene);
    if (world.secondScene.IsValid())
        world.sdk->ReleaseScene(world.secondScene);
    // Assigning an empty record destroys the layer and clears both handles, hence the releases
    // above must come first.
    world = PhysicsWorld();
}

void RecreateMainPhysicsScene()
{
    PhysicsWorld& world = GetWorld();
    if (world.sdk == nullptr)
        return;
    if (world.mainScene.IsValid())
        world.sdk->ReleaseScene(world.mainScene);
    // The generation stays the same, as the layer does; it cannot show that handles into the
    // released scene are gone.
    world.mainScene = CreateMainScene(*world.sdk);
}

uint16_t ActorGroupForFeatureMask(int featureMask)
{
    // Stay is tested first because group 2 includes enter and exit: a mask with both bits must
    // give 2, not 1.
    if ((featureMask & kFeatureCollisionStay) != 0)
        return 2;
    if ((featureMask & kFeatureCollisionEnterExit) != 0)
        return 1;
    return 0;
}
