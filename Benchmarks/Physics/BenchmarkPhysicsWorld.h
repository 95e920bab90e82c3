#pragma once

#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Benchmarks/Physics/RawBulletWorld.h"
#include "Runtime/Dynamics/PhysicsWorld.h"

#include <memory>

// The physics world the player installs at start-up (the layer on Bullet
// with its two scenes and the benchmarks' margin), installed by a benchmark
// for itself and taken down after it: a benchmark that borrowed a world
// another one left behind would measure nothing when run alone.
class BenchmarkPhysicsWorld
{
public:
    BenchmarkPhysicsWorld()
    {
        InitializePhysicsWorld(std::make_unique<BulletPhysicsSDK>());
        GetPhysicsSDK()->SetParameter(PhysicsParameter::SkinWidth, kMargin);
    }
    ~BenchmarkPhysicsWorld() { CleanupPhysicsWorld(); }

    BenchmarkPhysicsWorld(const BenchmarkPhysicsWorld&) = delete;
    BenchmarkPhysicsWorld& operator=(const BenchmarkPhysicsWorld&) = delete;
};
