/*
 * Makes Bullet treat height fields as solid ground, in two independent ways that share
 * GetHeightFieldSurface as their measure of the surface. During collision, each registered pair of
 * a convex shape and a field gets an algorithm that either runs Bullet's own triangle test or, for
 * a body whose middle is under the surface, replaces it with one upward contact. Around a step,
 * HeightFieldCrossings records bodies above a field in Before and puts those that passed through
 * back on the surface in After. Before must therefore run ahead of the step and After behind it,
 * with the recorded actors and fields still alive.
 */
#include "Backends/Physics/BulletHeightFields.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// The field of an object of ours, or null.
const BulletShape* FieldOf(const btCollisionObject& object)
{
    // The user index tells what the user pointer points to, so it has to be checked before the
    // cast.
    if (object.getUserIndex() != kBulletShapeObject)
        return nullptr;
    const auto* shape = static_cast<const BulletShape*>(object.getUserPointer());
    return shape->kind == PhysicsShapeKind::HeightField ? shape : nullptr;
}

float Sample(const BulletShape& field, int row, int column)
{
    // Samples lie column after column, with rows running along x: in a field of 5 rows, row 2 of
    // column 3 is sample 17.
    return float(field.bulletSamples[size_t(column) * field.heightField.rows + size_t(row)]);
}

// The lowest point of a convex shape along the field's down axis, and the
// middle of its bounds: the body is under the surface when its middle is.
struct ConvexBelow
{
    btVector3 lowest;
    btVector3 middle;
};

ConvexBelow FindConvexBelow(const btCollisionObjectWrapper& wrapper, const btVector3& down)
{
    const auto& convex = static_cast<const btConvexShape&>(*wrapper.getCollisionShape());
    const btTransform& transform = wrapper.getWorldTransform();
    // A vector times the basis is the transposed product, which turns the world direction into the
    // shape's own frame, where the support point is looked up.
    const btVector3 lowest = transform * convex.localGetSupportingVertex(down * transform.getBasis());
    btVector3 min, max;
    convex.getAabb(transform, min, max);
    return {lowest, (min + max) * 0.5f};
}

// Bullet's convex-against-triangles test for the surface, and beside it a
// contact of its own for a body under the surface.
class HeightFieldVolumeAlgorithm final : public btActivatingCollisionAlgorithm
{
public:
    HeightFieldVolumeAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                               const btCollisionObjectWrapper* body1, bool fieldFirst)
        : btActivatingCollisionAlgorithm(info, body0, body1)
        , m_FieldFirst(fieldFirst)
    {
        // Bullet's algorithms live in the dispatcher's memory, so the inner one is built in place
        // and the destructor must destroy it and give the memory back in two separate steps.
        void* memory = m_dispatcher->allocateCollisionAlgorithm(sizeof(btConvexConcaveCollisionAlgorithm));
        m_Surface = new (memory) btConvexConcaveCollisionAlgorithm(info, body0, body1, fieldFirst);
    }

    ~HeightFieldVolumeAlgorithm() override
    {
        m_Surface->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(m_Surface);
        if (m_Below != nullptr)
            m_dispatcher->releaseManifold(m_Below);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* result) override
    {
        const btCollisionObjectWrapper& fieldWrapper = m_FieldFirst ? *body0 : *body1;
        const btCollisionObjectWrapper& bodyWrapper = m_FieldFirst ? *body1 : *body0;
        const BulletShape* field = FieldOf(*fieldWrapper.getCollisionObject());
        if (field == nullptr || !MeetFromBelow(*field, fieldWrapper, bodyWrapper, result))
        {
            // Both manifolds are reported to Bullet, so a contact from below left over from an
            // earlier step would go on pushing beside the triangles' contacts.
            if (m_Below != nullptr)
                m_Below->clearManifold();
            m_Surface->processCollision(body0, body1, dispatchInfo, result);
        }
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        // A fraction of 1 reports no impact within the motion; fast bodies are dealt with by
        // HeightFieldCrossings instead.
        return 1.0f;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        m_Surface->getAllContactManifolds(manifolds);
        if (m_Below != nullptr)
            manifolds.push_back(m_Below);
    }

    struct CreateFunc final : btCollisionAlgorithmCreateFunc
    {
        // The base class's swapped flag carries whether the field is the first object of the pair.
        explicit CreateFunc(bool fieldFirst) { m_swapped = fieldFirst; }
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override
        {
            void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(HeightFieldVolumeAlgorithm));
            return new (memory) HeightFieldVolumeAlgorithm(info, body0, body1, m_swapped);
        }
    };

private:
    // The contact from below when the body's middle lies under the surface,
    // within the field and above its base; the surface's own triangles would
    // push such a body down.
    bool MeetFromBelow(const BulletShape& field, const btCollisionObjectWrapper& fieldWrapper,
                       const btCollisionObjectWrapper& bodyWrapper, btManifoldResult* result)
    {
        // The tests run in the field's frame, where y is the height, while the contact itself is
        // given in world space. A middle exactly on the surface counts as above it and is left to
        // the triangles.
        const btTransform& fieldTransform = fieldWrapper.getWorldTransform();
        const btVector3 up = fieldTransform.getBasis().getColumn(1);
        const ConvexBelow below = FindConvexBelow(bodyWrapper, -up);
        const btVector3 middle = fieldTransform.invXform(below.middle);
        float surface = 0.0f;
        if (!GetHeightFieldSurface(field, middle.x(), middle.z(), surface) || middle.y() >= surface ||
            middle.y() < GetHeightFieldFrame(field).base)
            return false;
        const btVector3 lowest = fieldTransform.invXform(below.lowest);
        // If the lowest point lies outside the field, the call leaves this value alone, and the
        // height over the body's middle serves instead.
        float above = surface;
        GetHeightFieldSurface(field, lowest.x(), lowest.z(), above);
        const btVector3 onSurface = fieldTransform * btVector3(lowest.x(), above, lowest.z());
        // Negative while the point is under the surface, as Bullet expects of a penetration:
        // lowest point at 1.5 under a surface at 3 gives -1.5.
        const float depth = lowest.y() - above;
        // The triangles' contacts from earlier steps would still push the body down against the
        // new contact, so they are emptied here. The array is a member so that its memory is
        // reused.
        m_SurfaceManifolds.resize(0);
        m_Surface->getAllContactManifolds(m_SurfaceManifolds);
        for (int i = 0; i < m_SurfaceManifolds.size(); ++i)
            m_SurfaceManifolds[i]->clearManifold();
        // Made on first need and kept until the destructor releases it. The objects go in the same
        // order as the pair's, which the contact points below rely on.
        if (m_Below == nullptr)
        {
            const btCollisionObject* field0 = fieldWrapper.getCollisionObject();
            const btCollisionObject* body0 = bodyWrapper.getCollisionObject();
            m_Below = m_FieldFirst ? m_dispatcher->getNewManifold(field0, body0)
                                   : m_dispatcher->getNewManifold(body0, field0);
        }
        result->setPersistentManifold(m_Below);
        // Bullet's points name the second object's point and the normal
        // towards the first.
        if (m_FieldFirst)
            result->addContactPoint(-up, below.lowest, depth);
        else
            result->addContactPoint(up, onSurface, depth);
        // Brings the kept points up to date with the current transforms and drops those that have
        // come apart.
        result->refreshContactPoints();
        return true;
    }

    // Owned by this object, in memory from the dispatcher.
    btCollisionAlgorithm* m_Surface = nullptr;
    btPersistentManifold* m_Below = nullptr;
    btManifoldArray m_SurfaceManifolds;
    bool m_FieldFirst;
};
} // namespace

// Bullet centres the geometry, so each value is measured from the middle. For 5 rows at scale 2,
// halfX is 4. For a range of -100 to 300 at height scale 0.01, zero is -1 and base is -2, half the
// total height of 4 below the middle.
HeightFieldFrame GetHeightFieldFrame(const BulletShape& field)
{
    const PhysicsHeightFieldDesc& desc = field.heightField;
    HeightFieldFrame frame;
    frame.halfX = float(desc.rows - 1) * desc.rowScale * 0.5f;
    frame.halfZ = float(desc.columns - 1) * desc.columnScale * 0.5f;
    frame.zero = -float(field.heightRangeMin + field.heightRangeMax) * desc.heightScale * 0.5f;
    frame.base = float(field.heightRangeMin) * desc.heightScale + frame.zero;
    return frame;
}

bool GetHeightFieldSurface(const BulletShape& field, float x, float z, float& outHeight)
{
    const PhysicsHeightFieldDesc& desc = field.heightField;
    const HeightFieldFrame frame = GetHeightFieldFrame(field);
    // Position in cells from the field's first corner: x = -halfX gives 0 and x = halfX gives rows
    // - 1.
    const float u = (x + frame.halfX) / desc.rowScale;
    const float v = (z + frame.halfZ) / desc.columnScale;
    // Written as a negated test so that a NaN coordinate is also turned away before it is
    // converted to an index.
    if (!(u >= 0.0f && v >= 0.0f && u <= float(desc.rows - 1) && v <= float(desc.columns - 1)))
        return false;
    // The far edge belongs to the last cell, as row + 1 must still be a sample: with 5 rows, u = 4
    // gives row 3 and a = 1. This needs at least two rows and two columns.
    const int row = std::min(int(u), int(desc.rows) - 2);
    const int column = std::min(int(v), int(desc.columns) - 2);
    const float a = u - float(row);
    const float b = v - float(column);
    const float h00 = Sample(field, row, column);
    const float h10 = Sample(field, row + 1, column);
    const float h01 = Sample(field, row, column + 1);
    const float h11 = Sample(field, row + 1, column + 1);
    // Each branch starts at one corner and adds the slope along two sides of its triangle. With
    // the split from the first corner, a = 0.25, b = 0.5 and h00, h01, h11 = 0, 4, 8 give 0 + 2 +
    // 1 = 3. The two branches of a split agree on its diagonal, so the surface has no step there.
    float height;
    // The cell's two triangles as Bullet splits it.
    if (desc.splitFromFirstCorner)
        height = b >= a ? h00 + b * (h01 - h00) + a * (h11 - h01) : h00 + a * (h10 - h00) + b * (h11 - h10);
    else if (a + b <= 1.0f)
        height = h00 + a * (h10 - h00) + b * (h01 - h00);
    else
        height = h11 + (1.0f - a) * (h01 - h11) + (1.0f - b) * (h10 - h11);
    outHeight = height * desc.heightScale + frame.zero;
    return true;
}

void RegisterHeightFieldVolumes(btCollisionDispatcher& dispatcher)
{
    // The dispatcher keeps plain pointers to these, so they are static to outlive it, and every
    // dispatcher can share them as they hold nothing but the order flag.
    static HeightFieldVolumeAlgorithm::CreateFunc bodyFirst(false);
    static HeightFieldVolumeAlgorithm::CreateFunc fieldFirst(true);
    // The types below this marker are the convex ones, which is what lets FindConvexBelow cast the
    // shape. Bullet looks pairs up by ordered types, so both orders are registered.
    for (int type = 0; type < CONCAVE_SHAPES_START_HERE; ++type)
    {
        dispatcher.registerCollisionCreateFunc(type, TERRAIN_SHAPE_PROXYTYPE, &bodyFirst);
        dispatcher.registerCollisionCreateFunc(TERRAIN_SHAPE_PROXYTYPE, type, &fieldFirst);
    }
}

void HeightFieldCrossings::Before(const BulletScene& scene)
{
    m_Watched.clear();
    if (scene.heightFields.empty())
        return;
    for (BulletActor* actor : scene.bodies)
    {
        const btRigidBody& body = *actor->body;
        // Kinematic bodies are not moved by the solver and sleeping ones do not move, so neither
        // can fall through.
        if (actor->IsKinematic() || !body.isActive())
            continue;
        for (const BulletShape* field : scene.heightFields)
        {
            const btCollisionObject& object = *field->object;
            const btVector3 centre = object.getWorldTransform().invXform(body.getCenterOfMassPosition());
            float surface = 0.0f;
            // A centre already under the surface is left to the contact from below. A body is
            // watched against one field at most, the first in the list that it is above.
            if (GetHeightFieldSurface(*field, centre.x(), centre.z(), surface) && centre.y() >= surface)
            {
                m_Watched.push_back({actor, field, body.getCenterOfMassPosition()});
                break;
            }
        }
    }
}

void HeightFieldCrossings::After(const BulletScene& scene)
{
    for (const Watched& watched : m_Watched)
    {
        btRigidBody& body = *watched.actor->body;
        const btCollisionObject& object = *watched.field->object;
        const btTransform& fieldTransform = object.getWorldTransform();
        const btVector3 to = fieldTransform.invXform(body.getCenterOfMassPosition());
        // A body that left the field over its side goes on its way.
        float surface = 0.0f;
        if (!GetHeightFieldSurface(*watched.field, to.x(), to.z(), surface) || to.y() >= surface)
            continue;
        // Where the path of the centre met the surface.
        btCollisionWorld::ClosestRayResultCallback ray(watched.centre, body.getCenterOfMassPosition());
        // Tests the ray against this one field alone, without searching the world.
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), watched.centre),
                                        btTransform(btQuaternion::getIdentity(), body.getCenterOfMassPosition()),
                                        const_cast<btCollisionObject*>(&object), object.getCollisionShape(),
                                        fieldTransform, ray);
        // Without a hit there is no crossing to return to, so the body stays where the step left
        // it.
        if (!ray.hasHit())
            continue;
        const btVector3 from = fieldTransform.invXform(watched.centre);
        // The hit fraction is the share of the path covered: 0.25 of the way from height 4 to -4
        // is height 2.
        btVector3 crossing = from + (to - from) * ray.m_closestHitFraction;
        // The body's lowest point goes onto the surface there (fields stand
        // upright: their up is the world's).
        btVector3 min, max;
        body.getCollisionShape()->getAabb(body.getWorldTransform(), min, max);
        // How far the bounds reach below the centre: a sphere of radius 0.5 over a surface at 2
        // has its centre set to 2.5.
        const float below = body.getCenterOfMassPosition().y() - min.y();
        if (GetHeightFieldSurface(*watched.field, crossing.x(), crossing.z(), surface))
            crossing.setY(surface + below);
        // Only the position changes; rotation and velocities stay as the step left them.
        btTransform placed = body.getWorldTransform();
        placed.setOrigin(fieldTransform * crossing);
        body.setWorldTransform(placed);
        // Bullet derives the motion state's pose from the interpolation transform, so it has to
        // move too, and the broadphase needs the new bounds to find pairs at the new place.
        body.setInterpolationWorldTransform(placed);
        scene.world->updateSingleAabb(&body);
    }
    // The pointers are not held beyond the step they were taken for.
    m_Watched.clear();
}
