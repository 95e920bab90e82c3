#pragma once

#include "Backends/Physics/PhysicsSDK.h"

#include <memory>

// The rigid-body layer the physics components talk to and its two scenes:
// the main scene, which holds every shape, every body of an active game
// object and is the only one stepped and queried, and the second scene,
// which only parks the bodies of inactive game objects. Both exist from the
// physics manager's class initialisation to its cleanup, whether or not a
// physics manager is loaded. Main thread only.

// Null before initialisation and after cleanup.
PhysicsSDK* GetPhysicsSDK();
// Counts the layers taken into use, so a holder of handles can tell those
// of the layer in use from those of one that is gone.
uint32_t GetPhysicsWorldGeneration();
PhysicsSceneHandle GetMainPhysicsScene();
PhysicsSceneHandle GetSecondPhysicsScene();

// Takes the layer into use and makes both scenes; a layer already in use is
// cleaned up first. Tests hand in a recording layer; the player the one on
// Bullet. Objects that hold handles of the old layer must be gone.
void InitializePhysicsWorld(std::unique_ptr<PhysicsSDK> sdk);
// Releases both scenes and the layer.
void CleanupPhysicsWorld();

// Releases the main scene and makes a fresh one with the engine's scene
// settings (gravity, actor-group pair flags, collision groups and the two
// fixed materials); the second scene stays. Nothing without a layer.
void RecreateMainPhysicsScene();

// Which collision messages a game object's scripts want, as an actor group:
// 0 none, 1 enter and exit, 2 enter, exit and stay.
uint16_t ActorGroupForFeatureMask(int featureMask);
