#pragma once

#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsWorld.h"

#include <memory>

// The physics world the player installs at start-up (the layer on Bullet
// with its two scenes), installed by a benchmark for itself and taken down
// after it: a benchmark that borrowed a world another one left behind would
// measure nothing when run alone. The physics manager a benchmark makes
// sets the layer's skin width.
class BenchmarkPhysicsWorld
{
public:
    BenchmarkPhysicsWorld() { InitializePhysicsWorld(std::make_unique<BulletPhysicsSDK>()); }
    ~BenchmarkPhysicsWorld() { CleanupPhysicsWorld(); }

    BenchmarkPhysicsWorld(const BenchmarkPhysicsWorld&) = delete;
    BenchmarkPhysicsWorld& operator=(const BenchmarkPhysicsWorld&) = delete;
};
