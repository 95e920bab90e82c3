#pragma once

#include "Runtime/Math/Vector3.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

// The margin every shape of the benchmarks' scenes gets, in the player's
// layer and in raw Bullet alike.
inline constexpr float kMargin = 0.01f;

// Bullet used directly, as the reference scenes of the physics benchmarks
// set it up: a discrete dynamics world with gravity, four solver iterations
// and the solver mode the layer gives its scenes (a fresh order each
// iteration, friction along two directions), owning its shapes and bodies.
struct RawWorld
{
    RawWorld()
        : dispatcher(&configuration)
        , world(&dispatcher, &broadphase, &solver, &configuration)
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        world.getSolverInfo().m_numIterations = 4;
        world.getSolverInfo().m_solverMode |= SOLVER_RANDMIZE_ORDER | SOLVER_USE_2_FRICTION_DIRECTIONS;
    }
    ~RawWorld()
    {
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
        {
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
        }
    }

    btRigidBody& Add(std::unique_ptr<btCollisionShape> shape, float mass, const Vector3f& position)
    {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f)
        {
            shape->calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(position.x, position.y, position.z));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        shapes.push_back(std::move(shape));
        world.addRigidBody(bodies.back().get());
        return *bodies.back();
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

inline std::unique_ptr<btCollisionShape> RawBox(float hx, float hy, float hz)
{
    auto box = std::make_unique<btBoxShape>(btVector3(hx, hy, hz));
    box->setMargin(kMargin);
    return box;
}
