// The rigid-body layer on Bullet beside Bullet used directly on the same
// scenes with the same settings: one step per Simulate without sub-steps,
// four solver iterations in the layer's solver mode, margins of 0.01,
// reports read from the manifolds.
// Last, the physics manager's whole fixed step over game objects beside the
// same pile in raw Bullet.

#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Benchmarks/Physics/RawBulletWorld.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Benchmarks/Support/BenchmarkPhysicsWorld.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Tests/Support/SceneTestSupport.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr float kStep = 0.02f;
constexpr int kPileSteps = 300;
constexpr int kPileSide = 10;
constexpr int kPileLayers = 10;
constexpr float kBoxHalf = 0.25f;
constexpr int kRayCount = 100000;
// Rays without a limit go this far in both (the layer's own cut).
constexpr float kRayLength = 1.0e6f;

Vector3f PileBoxPosition(int index)
{
    const int layer = index / (kPileSide * kPileSide);
    const int row = (index / kPileSide) % kPileSide;
    const int column = index % kPileSide;
    // Each layer shifted a little so the pile topples instead of stacking.
    const float shift = 0.05f * float(layer % 3);
    return {float(row) * 0.6f + shift, 1.0f + float(layer) * 0.6f, float(column) * 0.6f - shift};
}

// A receiver that only counts, as the physics components only queue.
class CountingReceiver final : public PhysicsReportReceiver
{
public:
    void OnTrigger(PhysicsShapeHandle, PhysicsShapeHandle, uint32_t) override { ++triggers; }
    void OnContact(const PhysicsContactReport& report) override { points += report.points.size(); }
    bool OnJointBreak(float, void*) override { return true; }
    size_t triggers = 0;
    size_t points = 0;
};

PhysicsShapeDesc BoxShape(const Vector3f& halfExtents)
{
    PhysicsShapeDesc shape;
    shape.kind = PhysicsShapeKind::Box;
    shape.boxHalfExtents = halfExtents;
    return shape;
}

void BM_LayerPileOf1000Boxes(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        BulletPhysicsSDK sdk;
        sdk.SetParameter(PhysicsParameter::SkinWidth, kMargin);
        const PhysicsSceneHandle scene = sdk.CreateScene();
        sdk.SetGravity(scene, {0.0f, -9.81f, 0.0f});
        sdk.SetActorGroupPairFlags(scene, 2, 2,
                                   kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnTouch | kPhysicsNotifyOnEndTouch);
        sdk.SetActorGroupPairFlags(scene, 0, 2,
                                   kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnTouch | kPhysicsNotifyOnEndTouch);
        CountingReceiver receiver;
        sdk.SetReportReceiver(scene, &receiver);
        // Bullet's default friction of 0.5 on both sides multiplies to 0.25.
        PhysicsMaterialDesc material;
        material.dynamicFriction = 0.25f;
        material.staticFriction = 0.25f;
        sdk.SetMaterial(scene, 0, material);
        PhysicsActorDesc ground;
        ground.globalPose = {{2.7f, -0.5f, 2.7f}, kIdentityQuaternionf};
        ground.shapes.push_back(BoxShape({50.0f, 0.5f, 50.0f}));
        sdk.CreateActor(scene, ground);
        for (int i = 0; i < kPileSide * kPileSide * kPileLayers; ++i)
        {
            PhysicsActorDesc box;
            box.globalPose = {PileBoxPosition(i), kIdentityQuaternionf};
            box.hasBody = true;
            box.body.massSpaceInertia = kZeroVector3f;
            box.body.angularDamping = 0.0f;
            box.group = 2;
            box.shapes.push_back(BoxShape({kBoxHalf, kBoxHalf, kBoxHalf}));
            sdk.CreateActor(scene, box);
        }
        state.ResumeTiming();
        for (int step = 0; step < kPileSteps; ++step)
        {
            sdk.Simulate(scene, kStep);
        }
        benchmark::DoNotOptimize(receiver.points);
        state.PauseTiming();
        state.counters["contact points"] = double(receiver.points);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerPileOf1000Boxes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawBulletPileOf1000Boxes(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        RawWorld raw;
        raw.Add(RawBox(50.0f, 0.5f, 50.0f), 0.0f, {2.7f, -0.5f, 2.7f});
        for (int i = 0; i < kPileSide * kPileSide * kPileLayers; ++i)
        {
            raw.Add(RawBox(kBoxHalf, kBoxHalf, kBoxHalf), 1.0f, PileBoxPosition(i)).setDamping(0.0f, 0.0f);
        }
        size_t points = 0;
        state.ResumeTiming();
        for (int step = 0; step < kPileSteps; ++step)
        {
            raw.world.stepSimulation(kStep, 0, kStep);
            // What a caller reads to learn about contacts.
            for (int m = 0; m < raw.dispatcher.getNumManifolds(); ++m)
            {
                points += size_t(raw.dispatcher.getManifoldByIndexInternal(m)->getNumContacts());
            }
        }
        benchmark::DoNotOptimize(points);
        state.PauseTiming();
        state.counters["contact points"] = double(points);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawBulletPileOf1000Boxes)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a caller of Bullet reads to hand out what the layer's reports carry:
// each body's velocity as the step begins, and after it each touching
// pair's bodies, velocity difference, summed normal and friction forces and
// its points' positions, normals and separations, copied out.
struct RawContactPoint
{
    btVector3 position;
    btVector3 normal;
    float separation;
};

struct RawContactReader
{
    void NoteVelocities(const RawWorld& raw)
    {
        velocities.resize(raw.bodies.size());
        for (size_t i = 0; i < raw.bodies.size(); ++i)
        {
            velocities[i] = raw.bodies[i]->getLinearVelocity();
        }
    }

    void Read(RawWorld& raw, float invStep)
    {
        for (int m = 0; m < raw.dispatcher.getNumManifolds(); ++m)
        {
            const btPersistentManifold& manifold = *raw.dispatcher.getManifoldByIndexInternal(m);
            if (manifold.getNumContacts() == 0)
                continue;
            points.clear();
            btVector3 normalForce(0.0f, 0.0f, 0.0f);
            btVector3 frictionForce(0.0f, 0.0f, 0.0f);
            for (int p = 0; p < manifold.getNumContacts(); ++p)
            {
                const btManifoldPoint& point = manifold.getContactPoint(p);
                points.push_back({point.getPositionWorldOnB(), point.m_normalWorldOnB, point.getDistance()});
                normalForce += point.m_normalWorldOnB * (point.m_appliedImpulse * invStep);
                frictionForce += (point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                  point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2) *
                                 invStep;
            }
            const btVector3 relativeVelocity =
                VelocityBefore(*manifold.getBody0()) - VelocityBefore(*manifold.getBody1());
            checksum += normalForce.y() + frictionForce.x() + relativeVelocity.y() + points.back().separation;
            pointCount += points.size();
        }
    }

    btVector3 VelocityBefore(const btCollisionObject& object) const
    {
        const int index = object.getUserIndex();
        return index >= 0 ? velocities[size_t(index)] : btVector3(0.0f, 0.0f, 0.0f);
    }

    std::vector<btVector3> velocities;
    std::vector<RawContactPoint> points;
    size_t pointCount = 0;
    float checksum = 0.0f;
};

void BM_RawBulletPileOf1000BoxesReportsRead(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        RawWorld raw;
        raw.Add(RawBox(50.0f, 0.5f, 50.0f), 0.0f, {2.7f, -0.5f, 2.7f}).setUserIndex(-1);
        for (int i = 0; i < kPileSide * kPileSide * kPileLayers; ++i)
        {
            btRigidBody& box = raw.Add(RawBox(kBoxHalf, kBoxHalf, kBoxHalf), 1.0f, PileBoxPosition(i));
            box.setDamping(0.0f, 0.0f);
            box.setUserIndex(int(raw.bodies.size() - 1));
        }
        RawContactReader reader;
        state.ResumeTiming();
        for (int step = 0; step < kPileSteps; ++step)
        {
            reader.NoteVelocities(raw);
            raw.world.stepSimulation(kStep, 0, kStep);
            reader.Read(raw, 1.0f / kStep);
        }
        benchmark::DoNotOptimize(reader.checksum);
        state.PauseTiming();
        state.counters["contact points"] = double(reader.pointCount);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawBulletPileOf1000BoxesReportsRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1 000 static boxes on a grid and rays straight down onto it, spread over
// the grid and the gaps between boxes.
Vector3f RayGridBox(int index)
{
    return {float(index % 32) * 2.0f, 0.0f, float(index / 32) * 2.0f};
}

Vector3f RayOrigin(int index)
{
    const int cell = (index * 7919) % (64 * 64);
    return {float(cell % 64) + 0.3f, 50.0f, float(cell / 64) + 0.3f};
}

void BM_LayerRaycastClosest(benchmark::State& state)
{
    BulletPhysicsSDK sdk;
    sdk.SetParameter(PhysicsParameter::SkinWidth, kMargin);
    const PhysicsSceneHandle scene = sdk.CreateScene();
    for (int i = 0; i < 1000; ++i)
    {
        PhysicsActorDesc box;
        box.globalPose = {RayGridBox(i), kIdentityQuaternionf};
        box.shapes.push_back(BoxShape({0.5f, 0.5f, 0.5f}));
        sdk.CreateActor(scene, box);
    }
    // Both worlds take one step, which settles Bullet's broadphase trees.
    sdk.Simulate(scene, kStep);
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kRayCount; ++i)
        {
            PhysicsRaycastHit hit;
            hits += sdk.RaycastClosest(scene, {RayOrigin(i), {0.0f, -1.0f, 0.0f}}, std::numeric_limits<float>::max(),
                                       0xffffffffu, hit)
                        ? 1
                        : 0;
        }
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
}
BENCHMARK(BM_LayerRaycastClosest)->Unit(benchmark::kMillisecond);

void BM_RawBulletRayTest(benchmark::State& state)
{
    RawWorld raw;
    for (int i = 0; i < 1000; ++i)
    {
        raw.Add(RawBox(0.5f, 0.5f, 0.5f), 0.0f, RayGridBox(i));
    }
    raw.world.stepSimulation(kStep, 0, kStep);
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kRayCount; ++i)
        {
            const Vector3f origin = RayOrigin(i);
            const btVector3 from(origin.x, origin.y, origin.z);
            const btVector3 to = from + btVector3(0.0f, -kRayLength, 0.0f);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            raw.world.rayTest(from, to, result);
            hits += result.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
        state.counters["hits"] = hits;
    }
}
BENCHMARK(BM_RawBulletRayTest)->Unit(benchmark::kMillisecond);

// A chain of 100 links hanging from the world on hinges whose axes cross in
// turn, let go from the horizontal. Goal: the layer within 1.1 times raw
// Bullet with the same hinge constraints.
constexpr int kChainLinks = 100;
constexpr int kChainSteps = 300;
constexpr float kLinkHalf = 0.1f;

Vector3f LinkPosition(int index)
{
    return {float(index) * 2.0f * kLinkHalf, 10.0f, 0.0f};
}

Vector3f LinkAxis(int index)
{
    return index % 2 == 0 ? Vector3f{0.0f, 0.0f, 1.0f} : Vector3f{0.0f, 1.0f, 0.0f};
}

void BM_LayerChainOf100Hinges(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        BulletPhysicsSDK sdk;
        const PhysicsSceneHandle scene = sdk.CreateScene();
        sdk.SetGravity(scene, {0.0f, -9.81f, 0.0f});
        PhysicsActorHandle previous;
        for (int i = 0; i < kChainLinks; ++i)
        {
            PhysicsActorDesc link;
            link.globalPose = {LinkPosition(i), kIdentityQuaternionf};
            link.hasBody = true;
            link.body.massSpaceInertia = kZeroVector3f;
            link.body.angularDamping = 0.0f;
            link.shapes.push_back(BoxShape({kLinkHalf, kLinkHalf * 0.5f, kLinkHalf * 0.5f}));
            const PhysicsActorHandle actor = sdk.CreateActor(scene, link);
            // The hinge sits at the link's end towards the previous one (or
            // the world).
            PhysicsJointDesc joint;
            joint.kind = PhysicsJointKind::Revolute;
            joint.actors = {actor, previous};
            joint.localAnchor = {Vector3f{-kLinkHalf, 0.0f, 0.0f},
                                 previous.IsValid() ? Vector3f{kLinkHalf, 0.0f, 0.0f}
                                                    : LinkPosition(i) - Vector3f{kLinkHalf, 0.0f, 0.0f}};
            joint.localAxis = {LinkAxis(i), LinkAxis(i)};
            joint.localNormal = {Vector3f{1.0f, 0.0f, 0.0f}, Vector3f{1.0f, 0.0f, 0.0f}};
            sdk.CreateJoint(scene, joint);
            previous = actor;
        }
        state.ResumeTiming();
        for (int step = 0; step < kChainSteps; ++step)
            sdk.Simulate(scene, kStep);
        benchmark::DoNotOptimize(sdk.GetGlobalPose(previous));
    }
}
BENCHMARK(BM_LayerChainOf100Hinges)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hinge's frame: z along the axis, x along the normal (+x).
btTransform RawHingeFrame(const Vector3f& anchor, const Vector3f& axis)
{
    const btVector3 z(axis.x, axis.y, axis.z);
    const btVector3 x(1.0f, 0.0f, 0.0f);
    const btVector3 y = z.cross(x);
    return btTransform(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()),
                       btVector3(anchor.x, anchor.y, anchor.z));
}

void BM_RawBulletChainOf100Hinges(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        RawWorld raw;
        std::vector<std::unique_ptr<btHingeConstraint>> hinges;
        btRigidBody* previous = nullptr;
        for (int i = 0; i < kChainLinks; ++i)
        {
            btRigidBody& link = raw.Add(RawBox(kLinkHalf, kLinkHalf * 0.5f, kLinkHalf * 0.5f), 1.0f, LinkPosition(i));
            link.setDamping(0.0f, 0.0f);
            const btTransform own = RawHingeFrame({-kLinkHalf, 0.0f, 0.0f}, LinkAxis(i));
            const btTransform other =
                RawHingeFrame(previous != nullptr ? Vector3f{kLinkHalf, 0.0f, 0.0f}
                                                  : LinkPosition(i) - Vector3f{kLinkHalf, 0.0f, 0.0f},
                              LinkAxis(i));
            hinges.push_back(std::make_unique<btHingeConstraint>(
                link, previous != nullptr ? *previous : btTypedConstraint::getFixedBody(), own, other, false));
            raw.world.addConstraint(hinges.back().get(), true);
            previous = &link;
        }
        state.ResumeTiming();
        for (int step = 0; step < kChainSteps; ++step)
            raw.world.stepSimulation(kStep, 0, kStep);
        benchmark::DoNotOptimize(previous->getWorldTransform());
        state.PauseTiming();
        for (auto& hinge : hinges)
            raw.world.removeConstraint(hinge.get());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawBulletChainOf100Hinges)->Unit(benchmark::kMillisecond)->Iterations(3);

// The physics manager's frame over the same pile of 1 000 boxes, each a game
// object with a body that interpolates, a box collider and a native
// receiver counting its "OnCollisionStay" messages: poses synced, the step,
// the write-back into the transforms, the messages delivered, then the
// interpolated poses written halfway to the next step. The bodies and their
// material are set as raw Bullet's below (no angular drag, the pair's
// friction 0.25, the layer's sleep speeds on both sides), so both piles come
// to rest alike and each side reports how many stay messages it handled and
// how many bodies sleep at the end: the work both times stand for. Goal:
// within 1.2x of raw Bullet doing the same with plain arrays.
class StayCounter : public Component
{
    KORVA_CLASS(StayCounter, Component, 1993)
public:
    static void InitClass();
    int GetFeatureMask() const override { return kFeatureCollisionStay | kFeatureCollisionEnterExit; }
    static inline size_t s_Stays = 0;

private:
    void OnCollisionStay(Collision* /*collision*/) { ++s_Stays; }
};

KORVA_IMPLEMENT_CLASS(StayCounter, &StayCounter::InitClass);

void StayCounter::InitClass()
{
    RegisterMessage<&StayCounter::OnCollisionStay>(EngineMessages::kOnCollisionStay);
}

// The layer's own sleep speeds, which the manager's bodies keep; raw
// Bullet's bodies are given the same.
constexpr float kSleepLinearVelocity = 0.15f;
constexpr float kSleepAngularVelocity = 0.14f;

GameObject* MakePhysicsObject(const Vector3f& position)
{
    GameObject* gameObject = MakeGameObjectWithTransform("");
    gameObject->GetComponent<Transform>()->SetPosition(position);
    return gameObject;
}

template <class T> T& AddComponent(GameObject& gameObject)
{
    T* component = CreateObject<T>();
    component->ResetToDefaults();
    gameObject.AttachComponent(*component);
    return *component;
}

// Sized before it is attached, as a loaded collider is: the body's mass
// properties come from the shape it is made with.
void AddBoxCollider(GameObject& gameObject, const Vector3f& size)
{
    auto* collider = CreateObject<BoxCollider>();
    collider->ResetToDefaults();
    collider->SetSize(size);
    gameObject.AttachComponent(*collider);
}

// A fresh world, manager and pile for each repetition: the solver draws its
// order from the scene's own seed, so every repetition steps the same pile.
class ManagerPile
{
public:
    ManagerPile()
    {
        m_Manager = CreateObject<PhysicsManager>();
        GetManagerTable().managers[kPhysicsManagerSlot] = m_Manager;
        m_Manager->SetSolverIterationCount(4);
        PhysicsMaterialDesc material;
        material.dynamicFriction = 0.25f;
        material.staticFriction = 0.25f;
        if (PhysicsSDK* sdk = GetPhysicsSDK())
            sdk->SetMaterial(GetMainPhysicsScene(), 0, material);
        GameObject* ground = MakePhysicsObject({2.7f, -0.5f, 2.7f});
        AddBoxCollider(*ground, {100.0f, 1.0f, 100.0f});
        m_Objects.push_back(ground);
        for (int i = 0; i < kPileSide * kPileSide * kPileLayers; ++i)
        {
            GameObject* box = MakePhysicsObject(PileBoxPosition(i));
            AddComponent<StayCounter>(*box);
            Rigidbody& body = AddComponent<Rigidbody>(*box);
            body.SetInterpolation(kRigidbodyInterpolate);
            body.SetAngularDrag(0.0f);
            AddBoxCollider(*box, {2.0f * kBoxHalf, 2.0f * kBoxHalf, 2.0f * kBoxHalf});
            m_Bodies.push_back(&body);
            m_Objects.push_back(box);
        }
    }

    ~ManagerPile()
    {
        for (GameObject* object : m_Objects)
            DestroyObject(object);
        GetManagerTable().managers[kPhysicsManagerSlot] = nullptr;
        DestroyObject(m_Manager);
    }

    ManagerPile(const ManagerPile&) = delete;
    ManagerPile& operator=(const ManagerPile&) = delete;

    PhysicsManager& GetManager() { return *m_Manager; }

    size_t CountSleeping() const
    {
        size_t sleeping = 0;
        for (const Rigidbody* body : m_Bodies)
            sleeping += body->IsSleeping() ? 1 : 0;
        return sleeping;
    }

private:
    BenchmarkPhysicsWorld m_World;
    PhysicsManager* m_Manager = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<Rigidbody*> m_Bodies;
};

void BM_ManagerFixedStepOf1000Bodies(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    std::optional<ManagerPile> pile;
    size_t sleeping = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        pile.emplace();
        PhysicsManager& manager = pile->GetManager();
        StayCounter::s_Stays = 0;
        state.ResumeTiming();
        for (int step = 0; step < kPileSteps; ++step)
        {
            manager.SyncRigidbodyTransforms();
            manager.FixedUpdate(kStep);
            manager.InterpolateBodies(0.5f * kStep, kStep);
        }
        state.PauseTiming();
        sleeping = pile->CountSleeping();
        pile.reset();
        state.ResumeTiming();
    }
    state.counters["stay messages"] = double(StayCounter::s_Stays);
    state.counters["asleep at the end"] = double(sleeping);
    if (StayCounter::s_Stays == 0)
        state.SkipWithError("the pile delivered no stay messages: it was never stepped");
}
BENCHMARK(BM_ManagerFixedStepOf1000Bodies)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reference: the same pile stepped by Bullet, each body's pose copied out
// after the step, a count per touching pair and each pose blended halfway
// from the one before.
void BM_RawBulletFixedStepOf1000Bodies(benchmark::State& state)
{
    constexpr int kBodies = kPileSide * kPileSide * kPileLayers;
    size_t stays = 0;
    size_t sleeping = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        RawWorld raw;
        raw.world.getSolverInfo().m_numIterations = 4;
        raw.Add(RawBox(50.0f, 0.5f, 50.0f), 0.0f, {2.7f, -0.5f, 2.7f});
        std::vector<btRigidBody*> bodies;
        for (int i = 0; i < kBodies; ++i)
        {
            btRigidBody& body = raw.Add(RawBox(kBoxHalf, kBoxHalf, kBoxHalf), 1.0f, PileBoxPosition(i));
            body.setSleepingThresholds(kSleepLinearVelocity, kSleepAngularVelocity);
            bodies.push_back(&body);
        }
        std::vector<btTransform> previous(kBodies), current(kBodies), shown(kBodies);
        for (int i = 0; i < kBodies; ++i)
            current[size_t(i)] = bodies[size_t(i)]->getWorldTransform();
        stays = 0;
        state.ResumeTiming();
        for (int step = 0; step < kPileSteps; ++step)
        {
            previous.swap(current);
            raw.world.stepSimulation(kStep, 0, kStep);
            for (int i = 0; i < kBodies; ++i)
                current[size_t(i)] = bodies[size_t(i)]->getWorldTransform();
            for (int m = 0; m < raw.dispatcher.getNumManifolds(); ++m)
            {
                const btPersistentManifold* manifold = raw.dispatcher.getManifoldByIndexInternal(m);
                // A message to each box of a touching pair; the ground has no receiver.
                if (manifold->getNumContacts() > 0)
                    stays += (manifold->getBody0()->isStaticObject() ? 0 : 1) +
                             (manifold->getBody1()->isStaticObject() ? 0 : 1);
            }
            for (int i = 0; i < kBodies; ++i)
            {
                const btTransform& a = previous[size_t(i)];
                const btTransform& b = current[size_t(i)];
                shown[size_t(i)].setOrigin(a.getOrigin().lerp(b.getOrigin(), 0.5f));
                shown[size_t(i)].setRotation(a.getRotation().slerp(b.getRotation(), 0.5f));
            }
        }
        benchmark::DoNotOptimize(shown.data());
        state.PauseTiming();
        sleeping = 0;
        for (const btRigidBody* body : bodies)
            sleeping += body->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["stay messages"] = double(stays);
    state.counters["asleep at the end"] = double(sleeping);
}
BENCHMARK(BM_RawBulletFixedStepOf1000Bodies)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
