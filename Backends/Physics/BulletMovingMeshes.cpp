/*
 * Gives each pair with a GImpact mesh one contact manifold that lasts from step to step. Bullet's
 * own GImpact algorithm finds the contacts, which are then merged into the kept manifold and
 * cleared from its own. Points that match keep their solver impulses, so a resting mesh does not
 * start from nothing each step. Registration puts this in place for GImpact shapes against every
 * shape type.
 */
#include "Backends/Physics/BulletMovingMeshes.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>

#include <new>
#include <utility>

namespace
{
// The same point seen from the other object.
btManifoldPoint Swapped(const btManifoldPoint& point)
{
    btManifoldPoint swapped = point;
    std::swap(swapped.m_localPointA, swapped.m_localPointB);
    std::swap(swapped.m_positionWorldOnA, swapped.m_positionWorldOnB);
    std::swap(swapped.m_partId0, swapped.m_partId1);
    std::swap(swapped.m_index0, swapped.m_index1);
    // The normal points from B towards A, so it turns round when the two change places.
    swapped.m_normalWorldOnB = -point.m_normalWorldOnB;
    return swapped;
}

class KeptMovingMeshAlgorithm final : public btActivatingCollisionAlgorithm
{
public:
    KeptMovingMeshAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                            const btCollisionObjectWrapper* body1)
        : btActivatingCollisionAlgorithm(info, body0, body1)
    {
        // The memory comes from the dispatcher, so the destructor has to destroy and free the
        // inner algorithm by hand.
        void* memory = m_dispatcher->allocateCollisionAlgorithm(sizeof(btGImpactCollisionAlgorithm));
        m_Fresh = new (memory) btGImpactCollisionAlgorithm(info, body0, body1);
    }

    ~KeptMovingMeshAlgorithm() override
    {
        m_Fresh->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(m_Fresh);
        if (m_Kept != nullptr)
            m_dispatcher->releaseManifold(m_Kept);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* result) override
    {
        m_Fresh->processCollision(body0, body1, dispatchInfo, result);
        const btCollisionObject* object0 = body0->getCollisionObject();
        const btCollisionObject* object1 = body1->getCollisionObject();
        if (m_Kept == nullptr)
            m_Kept = m_dispatcher->getNewManifold(object0, object1);
        m_FreshManifolds.resize(0);
        m_Fresh->getAllContactManifolds(m_FreshManifolds);
        for (int i = 0; i < m_FreshManifolds.size(); ++i)
        {
            btPersistentManifold& fresh = *m_FreshManifolds[i];
            // The inner algorithm may list the bodies the other way round, and points must be
            // swapped before they are compared.
            const bool sameOrder = fresh.getBody0() == m_Kept->getBody0();
            for (int p = 0; p < fresh.getNumContacts(); ++p)
            {
                const btManifoldPoint point = sameOrder ? fresh.getContactPoint(p) : Swapped(fresh.getContactPoint(p));
                const int entry = m_Kept->getCacheEntry(point);
                // Replacing keeps the impulses gathered so far; a point added as new starts
                // without them.
                if (entry >= 0)
                    m_Kept->replaceContactPoint(point, entry);
                else
                    m_Kept->addManifoldPoint(point);
            }
            // The dispatcher still knows this manifold, so points left in it would be solved a
            // second time.
            fresh.clearManifold();
        }
        // Drops old points that have parted or slid too far, which merging alone would leave
        // behind.
        m_Kept->refreshContactPoints(m_Kept->getBody0()->getWorldTransform(), m_Kept->getBody1()->getWorldTransform());
        result->setPersistentManifold(m_Kept);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        // Reports no impact within the step, so this algorithm gives no continuous collision.
        return 1.0f;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        if (m_Kept != nullptr)
            manifolds.push_back(m_Kept);
    }

    struct CreateFunc final : btCollisionAlgorithmCreateFunc
    {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override
        {
            void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(KeptMovingMeshAlgorithm));
            return new (memory) KeptMovingMeshAlgorithm(info, body0, body1);
        }
    };

private:
    btCollisionAlgorithm* m_Fresh = nullptr;
    // Made at the first collision and given back to the dispatcher in the destructor.
    btPersistentManifold* m_Kept = nullptr;
    btManifoldArray m_FreshManifolds;
};
} // namespace

void RegisterMovingMeshes(btCollisionDispatcher& dispatcher)
{
    // Static, because the dispatcher stores the pointer.
    static KeptMovingMeshAlgorithm::CreateFunc create;
    for (int type = 0; type < MAX_BROADPHASE_COLLISION_TYPES; ++type)
    {
        // Both orders are registered, as the mesh may be either body of a pair.
        dispatcher.registerCollisionCreateFunc(GIMPACT_SHAPE_PROXYTYPE, type, &create);
        dispatcher.registerCollisionCreateFunc(type, GIMPACT_SHAPE_PROXYTYPE, &create);
    }
}
