#pragma once

// How the Bullet side reads its contact manifolds: which shape of ours a
// manifold point belongs to, whether two shapes may collide, and the
// materials' combination on every point.

#include "Backends/Physics/BulletRecords.h"

// The shape of `object` that a contact point or pair names: the object's own
// shape, or the child `childIndex` of a body's compound. Null for objects
// that are not ours.
BulletShape* FindContactShape(const btCollisionObject* object, int childIndex);
BulletActor* FindObjectActor(const btCollisionObject* object);

// The shapes of ours a manifold's points name on each side: a plain
// object's one shape is found once for all of them, a compound body's child
// point by point.
class ManifoldShapes
{
public:
    explicit ManifoldShapes(const btPersistentManifold& manifold);
    BulletShape* Shape0(const btManifoldPoint& point) const
    {
        return m_PerPoint0 ? FindContactShape(m_Body0, point.m_index0) : m_Whole0;
    }
    BulletShape* Shape1(const btManifoldPoint& point) const
    {
        return m_PerPoint1 ? FindContactShape(m_Body1, point.m_index1) : m_Whole1;
    }

private:
    const btCollisionObject* m_Body0;
    const btCollisionObject* m_Body1;
    bool m_PerPoint0;
    bool m_PerPoint1;
    BulletShape* m_Whole0;
    BulletShape* m_Whole1;
};

// Collision groups, ignored pairs and triggers, for one pair of shapes.
bool ShapesMayCollide(const BulletShape& a, const BulletShape& b);

// Bullet's narrow phase for one pair of the broadphase, the dispatcher's
// near callback: a pair with a trigger is tested afresh every step.
void BulletNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

// Filters pairs of whole objects before Bullet looks at their shapes, and
// installs the per-child filters of compound shapes (once per process).
btOverlapFilterCallback* CreateBulletPairFilter();

// A dynamics world that sets the friction and restitution of every contact
// point from the two shapes' materials before each solve.
btDiscreteDynamicsWorld* CreateBulletWorld(BulletScene& scene);

// Works out what every object of the scene carries for the default material
// (see BulletScene::objectsCarryDefaultMaterial) and gives it to each.
// Called when the default material changes.
void UpdateObjectMaterials(BulletScene& scene);
// Gives a new object of the scene what the others carry.
void ApplyObjectMaterial(const BulletScene& scene, btCollisionObject& object);
