#include "Backends/Physics/BulletContacts.h"

#include "Backends/Physics/BulletSleep.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

BulletShape* FindContactShape(const btCollisionObject* object, int childIndex)
{
    if (object->getUserIndex() == kBulletShapeObject)
    {
        return static_cast<BulletShape*>(object->getUserPointer());
    }
    if (object->getUserIndex() != kBulletActorBody)
    {
        return nullptr;
    }
    const BulletActor& actor = *static_cast<BulletActor*>(object->getUserPointer());
    if (!actor.UsesCompound())
    {
        return actor.solidShape;
    }
    const btCompoundShape& compound = *actor.compound;
    const int count = compound.getNumChildShapes();
    if (count == 0)
    {
        return nullptr;
    }
    // Pairs with a shape that is not a child (a sphere against a plain box)
    // carry no index; a body of one child means that child.
    const int index = childIndex >= 0 && childIndex < count ? childIndex : 0;
    return static_cast<BulletShape*>(compound.getChildShape(index)->getUserPointer());
}

namespace
{
// A body collides with its compound or, when it has one solid shape on its
// centre of mass, with that shape, which the actor keeps: the actor's record
// is read for the pair's report anyway, Bullet's shape would be one more
// object to fetch.
bool IsCompoundBody(const btCollisionObject& object)
{
    return object.getUserIndex() == kBulletActorBody &&
           static_cast<const BulletActor*>(object.getUserPointer())->UsesCompound();
}

BulletShape* WholeObjectShape(const btCollisionObject& object)
{
    if (object.getUserIndex() == kBulletShapeObject)
    {
        return static_cast<BulletShape*>(object.getUserPointer());
    }
    if (object.getUserIndex() != kBulletActorBody)
    {
        return nullptr;
    }
    return static_cast<const BulletActor*>(object.getUserPointer())->solidShape;
}
} // namespace

ManifoldShapes::ManifoldShapes(const btPersistentManifold& manifold)
    : m_Body0(manifold.getBody0())
    , m_Body1(manifold.getBody1())
    , m_PerPoint0(IsCompoundBody(*m_Body0))
    , m_PerPoint1(IsCompoundBody(*m_Body1))
    , m_Whole0(m_PerPoint0 ? nullptr : WholeObjectShape(*m_Body0))
    , m_Whole1(m_PerPoint1 ? nullptr : WholeObjectShape(*m_Body1))
{
}

BulletActor* FindObjectActor(const btCollisionObject* object)
{
    if (object->getUserIndex() == kBulletActorBody)
    {
        return static_cast<BulletActor*>(object->getUserPointer());
    }
    if (object->getUserIndex() == kBulletShapeObject)
    {
        return static_cast<BulletShape*>(object->getUserPointer())->actor;
    }
    return nullptr;
}

bool ShapesMayCollide(const BulletShape& a, const BulletShape& b)
{
    if (a.actor == b.actor || (a.IsTrigger() && b.IsTrigger()))
    {
        return false;
    }
    const BulletScene& scene = *a.actor->scene;
    if (!scene.GroupsCollide(a.group, b.group))
    {
        return false;
    }
    return scene.ignoredShapePairs.empty() || scene.ignoredShapePairs.count(std::minmax(a.id, b.id)) == 0;
}

namespace
{
// Children of compounds meet here one pair at a time; shapes that are not
// ours (another world in the same process) always pass.
bool ChildShapesMayCollide(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    const auto* a = static_cast<const BulletShape*>(shape0->getUserPointer());
    const auto* b = static_cast<const BulletShape*>(shape1->getUserPointer());
    return a == nullptr || b == nullptr || ShapesMayCollide(*a, *b);
}

bool IsMovingBody(const BulletActor& actor)
{
    return actor.IsDynamic() && !actor.IsKinematic();
}

class BulletPairFilter final : public btOverlapFilterCallback
{
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        const BulletActor* actor0 = FindObjectActor(object0);
        const BulletActor* actor1 = FindObjectActor(object1);
        if (actor0 == nullptr || actor1 == nullptr)
        {
            return false;
        }
        if (actor0 == actor1 || ((actor0->actorFlags | actor1->actorFlags) & kPhysicsActorDisableCollision) != 0)
        {
            return false;
        }
        // The one shape of an object, or null for a compound (whose children
        // meet the shape filter one by one).
        const BulletShape* shape0 =
            actor0->UsesCompound() && object0 == actor0->body.get() ? nullptr : FindContactShape(object0, -1);
        const BulletShape* shape1 =
            actor1->UsesCompound() && object1 == actor1->body.get() ? nullptr : FindContactShape(object1, -1);
        // A body whose shapes are all triggers has an empty compound.
        if ((shape0 == nullptr && object0 == actor0->body.get() && actor0->compound->getNumChildShapes() == 0) ||
            (shape1 == nullptr && object1 == actor1->body.get() && actor1->compound->getNumChildShapes() == 0))
        {
            return false;
        }
        const bool trigger = (shape0 != nullptr && shape0->IsTrigger()) || (shape1 != nullptr && shape1->IsTrigger());
        // Static against static never meets; a kinematic body meets static
        // shapes only through triggers.
        if (!actor0->IsDynamic() && !actor1->IsDynamic())
        {
            return false;
        }
        if (!IsMovingBody(*actor0) && !IsMovingBody(*actor1) && !trigger)
        {
            return false;
        }
        if (shape0 != nullptr && shape1 != nullptr)
        {
            return ShapesMayCollide(*shape0, *shape1);
        }
        return true;
    }
};

// A released or unknown index falls back to the scene's default.
const PhysicsMaterialDesc& ShapeMaterial(const BulletScene& scene, const BulletShape& shape)
{
    const auto& materials = scene.materials;
    if (shape.materialIndex < materials.size() && materials[shape.materialIndex].first)
    {
        return materials[shape.materialIndex].second;
    }
    return materials[0].second;
}

float Combine(float a, float b, PhysicsCombineMode modeA, PhysicsCombineMode modeB)
{
    switch (std::max(modeA, modeB))
    {
    case PhysicsCombineMode::Min:
        return std::min(a, b);
    case PhysicsCombineMode::Multiply:
        return a * b;
    case PhysicsCombineMode::Max:
        return std::max(a, b);
    case PhysicsCombineMode::Average:
        break;
    }
    return (a + b) * 0.5f;
}

float CombinedFriction(const PhysicsMaterialDesc& a, const PhysicsMaterialDesc& b)
{
    if (((a.flags | b.flags) & kPhysicsMaterialDisableFriction) != 0)
    {
        return 0.0f;
    }
    return Combine(a.dynamicFriction, b.dynamicFriction, a.frictionCombineMode, b.frictionCombineMode);
}

float CombinedStaticFriction(const PhysicsMaterialDesc& a, const PhysicsMaterialDesc& b)
{
    if (((a.flags | b.flags) & kPhysicsMaterialDisableFriction) != 0)
    {
        return 0.0f;
    }
    return Combine(a.staticFriction, b.staticFriction, a.frictionCombineMode, b.frictionCombineMode);
}

// Bullet's solver knows one friction coefficient per point. Two surfaces
// whose points slide over each other slower than this (metres a second) as
// the step begins count as sticking, and the static friction holds them;
// faster, the dynamic friction slows them. A body settling on a slope
// rocks at a few centimetres a second at its corners: it must still stick.
constexpr float kStickingSpeed = 0.05f;

btVector3 PointVelocity(const btCollisionObject& object, const btVector3& point)
{
    const btRigidBody* body = btRigidBody::upcast(&object);
    if (body == nullptr)
    {
        return btVector3(0.0f, 0.0f, 0.0f);
    }
    return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

// The speed along the surface at which the point's two sides pass each
// other. Bullet adds the step's gravity and forces inside its solver, so
// the bodies still move as the last step left them.
float SlidingSpeed(const btManifoldPoint& point, const btCollisionObject& body0, const btCollisionObject& body1)
{
    const btVector3 relative =
        PointVelocity(body0, point.getPositionWorldOnA()) - PointVelocity(body1, point.getPositionWorldOnB());
    const btVector3& normal = point.m_normalWorldOnB;
    return (relative - normal * normal.dot(relative)).length();
}

float CombinedRestitution(const PhysicsMaterialDesc& a, const PhysicsMaterialDesc& b)
{
    return Combine(a.restitution, b.restitution, a.restitutionCombineMode, b.restitutionCombineMode);
}

// A value whose square in single precision is `product` to the bit, so that
// Bullet's product of two objects carrying it is exactly the combination.
bool FindExactSquareRoot(float product, float& outRoot)
{
    if (!(product >= 0.0f))
    {
        return false;
    }
    const float root = std::sqrt(product);
    for (const float candidate : {root, std::nextafter(root, 0.0f), std::nextafter(root, HUGE_VALF)})
    {
        if (std::bit_cast<uint32_t>(candidate * candidate) == std::bit_cast<uint32_t>(product))
        {
            outRoot = candidate;
            return true;
        }
    }
    return false;
}

// Bullet clamps its product of frictions to this.
constexpr float kBulletMaxFriction = 10.0f;

// Whether the points Bullet made this step hold what the materials pass
// would write, and the points it kept from steps before still hold what
// that pass wrote then.
bool BulletPointsHoldMaterials(const BulletScene& scene)
{
    return scene.objectsCarryDefaultMaterial && !scene.materialsChanged && !scene.shapesWearOtherMaterials;
}

// Wheels never touch anything through Bullet's manifolds; every other shape
// may.
bool ShapesWearOtherMaterials(const BulletScene& scene)
{
    const PhysicsMaterialDesc& fallback = scene.materials[0].second;
    for (const auto& [id, actor] : scene.actors)
    {
        for (const BulletShape* shape : actor->shapes)
        {
            if (shape->kind != PhysicsShapeKind::Wheel && &ShapeMaterial(scene, *shape) != &fallback)
            {
                return true;
            }
        }
    }
    return false;
}

class BulletWorld final : public btDiscreteDynamicsWorld
{
public:
    BulletWorld(BulletScene& scene)
        : btDiscreteDynamicsWorld(scene.dispatcher.get(), scene.broadphase.get(), scene.solver.get(),
                                  scene.configuration.get())
        , m_Scene(scene)
    {
    }

protected:
    void solveConstraints(btContactSolverInfo& solverInfo) override
    {
        if (!BulletPointsHoldMaterials(m_Scene))
        {
            CombineMaterials();
            if (m_Scene.materialsChanged)
            {
                m_Scene.shapesWearOtherMaterials = ShapesWearOtherMaterials(m_Scene);
                m_Scene.materialsChanged = false;
            }
        }
        btDiscreteDynamicsWorld::solveConstraints(solverInfo);
    }

    void updateActivationState(btScalar timeStep) override { UpdateSleepCounts(m_Scene, timeStep); }

private:
    // Bullet fixes a point's friction and restitution when the point is
    // made; materials of shapes (and their changes) apply to every point of
    // every step.
    void CombineMaterials()
    {
        btDispatcher& dispatcher = *getDispatcher();
        const int manifoldCount = dispatcher.getNumManifolds();
        for (int i = 0; i < manifoldCount; ++i)
        {
            btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
            // Consecutive points mostly touch the same two shapes: combine
            // once per pair of shapes met in a row.
            const BulletShape* lastA = nullptr;
            const BulletShape* lastB = nullptr;
            float friction = 0.0f;
            float staticFriction = 0.0f;
            float restitution = 0.0f;
            const int pointCount = manifold.getNumContacts();
            if (pointCount == 0)
            {
                continue;
            }
            const ManifoldShapes shapes(manifold);
            for (int p = 0; p < pointCount; ++p)
            {
                btManifoldPoint& point = manifold.getContactPoint(p);
                const BulletShape* a = shapes.Shape0(point);
                const BulletShape* b = shapes.Shape1(point);
                if (a == nullptr || b == nullptr)
                {
                    continue;
                }
                if (a != lastA || b != lastB)
                {
                    lastA = a;
                    lastB = b;
                    const PhysicsMaterialDesc& ma = ShapeMaterial(m_Scene, *a);
                    const PhysicsMaterialDesc& mb = ShapeMaterial(m_Scene, *b);
                    friction = CombinedFriction(ma, mb);
                    staticFriction = CombinedStaticFriction(ma, mb);
                    restitution = CombinedRestitution(ma, mb);
                }
                const bool sticking = staticFriction != friction &&
                                      SlidingSpeed(point, *manifold.getBody0(), *manifold.getBody1()) < kStickingSpeed;
                point.m_combinedFriction = sticking ? staticFriction : friction;
                point.m_combinedRestitution = restitution;
            }
        }
    }

    BulletScene& m_Scene;
};
} // namespace

namespace
{
bool IsTriggerObject(const btCollisionObject& object)
{
    return object.getUserIndex() == kBulletShapeObject &&
           static_cast<const BulletShape*>(object.getUserPointer())->IsTrigger();
}
} // namespace

void BulletNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    if (pair.m_algorithm != nullptr &&
        (IsTriggerObject(*static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject)) ||
         IsTriggerObject(*static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject))))
    {
        // A manifold keeps a point while its depth along the normal it was
        // made with stays within reach, and a body crossing a trigger only
        // goes deeper along the normal it entered by: kept points would hold
        // the pair together until the broadphase lets it go, steps later. A
        // trigger's manifold starts empty every step, so its points are this
        // step's overlap alone.
        static thread_local btManifoldArray manifolds;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i)
        {
            manifolds[i]->clearManifold();
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

btOverlapFilterCallback* CreateBulletPairFilter()
{
    gCompoundChildShapePairCallback = ChildShapesMayCollide;
    gCompoundCompoundChildShapePairCallback = ChildShapesMayCollide;
    return new BulletPairFilter();
}

btDiscreteDynamicsWorld* CreateBulletWorld(BulletScene& scene)
{
    return new BulletWorld(scene);
}

void UpdateObjectMaterials(BulletScene& scene)
{
    const PhysicsMaterialDesc& material = scene.materials[0].second;
    const float friction = CombinedFriction(material, material);
    float frictionRoot = 0.0f;
    float restitutionRoot = 0.0f;
    // A default whose static friction differs has each point's friction
    // chosen by how fast it slides, step by step.
    scene.objectsCarryDefaultMaterial = CombinedStaticFriction(material, material) == friction &&
                                        std::abs(friction) <= kBulletMaxFriction &&
                                        FindExactSquareRoot(friction, frictionRoot) &&
                                        FindExactSquareRoot(CombinedRestitution(material, material), restitutionRoot);
    // Otherwise the objects keep Bullet's own defaults, and the materials
    // pass sets every point.
    const btCollisionObject bulletDefaults;
    scene.objectFriction = scene.objectsCarryDefaultMaterial ? frictionRoot : bulletDefaults.getFriction();
    scene.objectRestitution = scene.objectsCarryDefaultMaterial ? restitutionRoot : bulletDefaults.getRestitution();
    scene.materialsChanged = true;
    const btCollisionObjectArray& objects = scene.world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
    {
        ApplyObjectMaterial(scene, *objects[i]);
    }
}

void ApplyObjectMaterial(const BulletScene& scene, btCollisionObject& object)
{
    object.setFriction(scene.objectFriction);
    object.setRestitution(scene.objectRestitution);
}
