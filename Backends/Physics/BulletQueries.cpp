/*
 * Answers ray and overlap queries against a Bullet world, for a single shape or for a whole scene.
 * A ray is checked and normalised by PrepareRay, then SceneRay lets the broadphase pick candidate
 * objects, filters their shapes and passes them to RayAgainstGeometry, which solves boxes directly
 * and leaves other shapes to Bullet. Overlap queries build a temporary probe object, gather
 * candidates by bounds through SceneOverlap and confirm each with a contact test between the probe
 * and that one shape. Query state lives in local objects, and the callback structs must have their
 * fields filled in before the broadphase is asked. Raycasts write their output only when something
 * was hit.
 */
#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Backends/Physics/BulletRecords.h"
#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Rays without a limit (the largest float) end here: Bullet needs an end
// point, and distances are fractions of this length.
constexpr float kLongestRay = 1.0e6f;

// The modes differ in how SceneRay::Test goes on after a hit: Closest shortens the ray to the
// nearest hit so far, Any skips the shapes that remain, and All keeps testing at full length and
// collects the hits.
enum class RayMode
{
    Closest,
    Any,
    All,
};

bool AdmitsGroup(uint32_t groupMask, uint16_t group)
{
    // The range test must come first, because shifting a 32-bit value by 32 or more is undefined;
    // such groups are never admitted. A mask of 5 (binary 101) admits groups 0 and 2 and refuses
    // group 1.
    return group < 32 && ((groupMask >> group) & 1u) != 0;
}

// Collects one hit from rayTestSingle. Bullet may report several candidates for a concave shape,
// and each accepted one overwrites the last, so the fields end up describing the nearest.
struct ShapeRayResult final : btCollisionWorld::RayResultCallback
{
    explicit ShapeRayResult(const btTransform& shapeTransform)
        : transform(shapeTransform)
    {
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // Bullet compares later candidates with m_closestHitFraction, and hasHit() looks at
        // m_collisionObject, so both base fields have to be set here or the hit would go
        // unnoticed.
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        // Bullet hands over some normals in the shape's own space; those are only rotated, since a
        // direction must not pick up the transform's translation.
        normal = normalInWorldSpace ? result.m_hitNormalLocal : transform.getBasis() * result.m_hitNormalLocal;
        // There is no shape info for shapes without triangles, so -1 stands for "no triangle" and
        // FillFace tests for it.
        triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        return result.m_hitFraction;
    }

    // Held by reference: the transform passed in has to outlive this result.
    const btTransform& transform;
    btVector3 normal{0.0f, 0.0f, 0.0f};
    int triangle = -1;
};

// Barycentric weights of p's second and third corner in a triangle.
void Barycentric(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c, float& u, float& v)
{
    // Solves p = a + u * e1 + v * e2 by least squares, so a point slightly off the plane is
    // projected onto it. With a = (0,0,0), b = (2,0,0), c = (0,0,4) and p = (1,0,1), d11 = 4, d22
    // = 16, w1 = 2 and w2 = 4, giving u = 32/64 = 0.5 and v = 16/64 = 0.25. The first corner's
    // weight is 1 - u - v.
    const btVector3 e1 = b - a;
    const btVector3 e2 = c - a;
    const btVector3 w = p - a;
    const float d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2);
    const float w1 = w.dot(e1), w2 = w.dot(e2);
    const float denominator = d11 * d22 - d12 * d12;
    // A triangle without area gives zero here; the weights then fall back to the first corner
    // instead of dividing by zero.
    if (denominator == 0.0f)
    {
        u = v = 0.0f;
        return;
    }
    u = (d22 * w1 - d12 * w2) / denominator;
    v = (d11 * w2 - d12 * w1) / denominator;
}

// The face and weights of a hit on a mesh or height field, in the shape's
// own numbering: a height field's cell (row, column) holds faces 2k and
// 2k + 1, k = row x (columns - 1) + column, split along the field's
// diagonal as Bullet splits it.
void FillFace(const BulletShape& shape, const btVector3& worldPoint, int triangle, PhysicsRaycastHit& hit)
{
    if (shape.kind != PhysicsShapeKind::TriangleMesh && shape.kind != PhysicsShapeKind::HeightField)
    {
        return;
    }
    // Triangle corners and height field cells are laid out in the shape's own space, so the world
    // point is taken back through the shape's pose and the actor's.
    const btVector3 local = (ActorTransform(*shape.actor) * ToBullet(shape.localPose)).inverse() * worldPoint;
    // A missing or out-of-range triangle index leaves the face and weights as they were, rather
    // than reading past the index list.
    if (shape.kind == PhysicsShapeKind::TriangleMesh && triangle >= 0 &&
        size_t(triangle) * 3 + 2 < shape.Triangles().size())
    {
        const std::vector<Vector3f>& points = shape.Points();
        const int* corners = &shape.Triangles()[size_t(triangle) * 3];
        hit.faceIndex = uint32_t(triangle);
        Barycentric(local, ToBullet(points[corners[0]]), ToBullet(points[corners[1]]), ToBullet(points[corners[2]]),
                    hit.u, hit.v);
    }
    else if (shape.kind == PhysicsShapeKind::HeightField)
    {
        const PhysicsHeightFieldDesc& field = shape.heightField;
        const float rowPosition = local.x() / field.rowScale;
        const float columnPosition = local.z() / field.columnScale;
        // The clamp puts a point on the far edge, or just outside through rounding, into the last
        // cell. With 3 rows, a rowPosition of 2.0 gives row 1 and a = 1.0 instead of a row of
        // cells that does not exist. This relies on the field having at least two rows and two
        // columns.
        const float row = std::clamp(std::floor(rowPosition), 0.0f, float(field.rows - 2));
        const float column = std::clamp(std::floor(columnPosition), 0.0f, float(field.columns - 2));
        const float a = rowPosition - row;
        const float b = columnPosition - column;
        // The face comes from the position alone; the triangle index is not used for height
        // fields. With 4 columns, row position 1.25 and column position 2.5 give cell 1 * 3 + 2 =
        // 5, with a = 0.25 and b = 0.5.
        const uint32_t cell = uint32_t(row) * (field.columns - 1) + uint32_t(column);
        if (field.splitFromFirstCorner)
        {
            // Here the diagonal is the line a = b. In the example above b >= a, so the face is 10
            // with u = 0.25 and v = 0.25. The corner that u and v refer to changes with the face:
            // the diagonal's far corner is weighted by v in the first face and by u in the second.
            const bool first = b >= a;
            hit.faceIndex = 2 * cell + (first ? 0 : 1);
            hit.u = first ? b - a : b;
            hit.v = first ? a : a - b;
        }
        else if (a + b <= 1.0f)
        {
            hit.faceIndex = 2 * cell;
            hit.u = b;
            hit.v = a;
        }
        else
        {
            hit.faceIndex = 2 * cell + 1;
            hit.u = 1.0f - a;
            hit.v = a + b - 1.0f;
        }
    }
}

// A box's faces are planes, so the ray meets them in closed form: Bullet's
// convex cast would iterate towards the same point (and is most of a ray's
// cost on a scene of boxes). A ray that starts inside the box or on its
// surface does not hit it, as with the convex cast.
bool RayAgainstBox(const btVector3& halfExtents, const btTransform& transform, const btVector3& from,
                   const btVector3& direction, float limit, float& outDistance, btVector3& outNormal)
{
    const btMatrix3x3& basis = transform.getBasis();
    // A vector times the basis multiplies by its transpose, which for a rotation is the inverse.
    // The box is then axis-aligned around the origin, and distances along the ray are unchanged.
    const btVector3 origin = (from - transform.getOrigin()) * basis;
    const btVector3 along = direction * basis;
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = along[axis];
        const float o = origin[axis];
        const float half = halfExtents[axis];
        // A ray parallel to this pair of faces never crosses them: it misses if it runs outside
        // them, and otherwise they put no limit on it. This also avoids dividing by nearly zero.
        if (std::fabs(d) < 1e-12f)
        {
            if (o < -half || o > half)
            {
                return false;
            }
            continue;
        }
        float t0 = (-half - o) / d;
        float t1 = (half - o) / d;
        if (t0 > t1)
        {
            std::swap(t0, t1);
        }
        // The ray is inside the box only once it has passed into all three pairs of faces, so the
        // latest entry is the hit and its axis gives the face. On an exact edge the strict
        // comparison keeps the lower axis.
        if (t0 > enter)
        {
            enter = t0;
            enterAxis = axis;
        }
        leave = std::min(leave, t1);
    }
    // The ray has to enter before it leaves, in front of its start and within the limit. For a
    // half extent of 1 and a start at -5 heading along +x, the entry is at 4 and the exit at 6, so
    // the hit is at distance 4; from a start at 0 the entry is -1 and there is no hit.
    if (enterAxis < 0 || enter > leave || enter <= 0.0f || enter > limit)
    {
        return false;
    }
    outDistance = enter;
    // The face that is entered looks against the ray, so the normal's sign is opposite to the
    // ray's on that axis.
    outNormal = basis.getColumn(enterAxis) * (along[enterAxis] > 0.0f ? -1.0f : 1.0f);
    return true;
}

// One shape against the ray from `from` along the unit `direction`, up to
// `limit`. The ray is first cut to the shape's bounds, so a long ray loses no
// precision in Bullet's tests.
bool RayAgainstGeometry(const BulletShape& shape, btCollisionObject* owner, const btTransform& transform,
                        const btVector3& min, const btVector3& max, const btVector3& from, const btVector3& direction,
                        float limit, PhysicsRaycastHit& outHit)
{
    if (shape.collisionShape->getShapeType() == BOX_SHAPE_PROXYTYPE)
    {
        float distance = 0.0f;
        btVector3 normal;
        const auto& box = static_cast<const btBoxShape&>(*shape.collisionShape);
        // Bullet stores a box's extents without its collision margin; the getter with margin gives
        // back the full size.
        if (!RayAgainstBox(box.getHalfExtentsWithMargin(), transform, from, direction, limit, distance, normal))
        {
            return false;
        }
        // Resetting the hit first leaves the face index and weights at their defaults, as a box
        // has no triangles to name.
        outHit = PhysicsRaycastHit{};
        outHit.shape = PhysicsShapeHandle{shape.id};
        outHit.userData = shape.userData;
        outHit.point = FromBullet(from + direction * distance);
        outHit.normal = FromBullet(normal);
        outHit.distance = distance;
        return true;
    }
    // Starting at zero drops the part of the bounds behind the ray's start, and starting at the
    // limit drops what lies beyond its reach.
    float enter = 0.0f;
    float leave = limit;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = direction[axis];
        if (std::fabs(d) < 1e-12f)
        {
            if (from[axis] < min[axis] || from[axis] > max[axis])
            {
                return false;
            }
            continue;
        }
        float t0 = (min[axis] - from[axis]) / d;
        float t1 = (max[axis] - from[axis]) / d;
        if (t0 > t1)
        {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
        {
            return false;
        }
    }
    // Bullet's convex cast finds no hit when the ray starts within about two
    // margins of the surface: start well outside the bounds.
    constexpr float kPadding = 0.5f;
    const float start = std::max(0.0f, enter - kPadding);
    const float end = std::min(limit, leave + kPadding);
    // Only a limit of zero leaves an empty piece, which has no direction to cast along.
    if (end <= start)
    {
        return false;
    }
    ShapeRayResult result(transform);
    // The owner does not place the shape, as the transform is given separately, but it must not be
    // null: Bullet stores it in the result, and hasHit() tests that pointer.
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from + direction * start),
                                    btTransform(btQuaternion::getIdentity(), from + direction * end), owner,
                                    shape.collisionShape.get(), transform, result);
    if (!result.hasHit())
    {
        return false;
    }
    // The fraction refers to the cut piece, not to the whole ray. For bounds met between 100 and
    // 102 the piece runs from 99.5 to 102.5, so a fraction of 0.5 means 99.5 + 0.5 * 3 = 101.
    const float distance = start + result.m_closestHitFraction * (end - start);
    // Guards against rounding in the line above, which could carry a hit at the very end just past
    // the limit.
    if (distance > limit)
    {
        return false;
    }
    const btVector3 point = from + direction * distance;
    outHit = PhysicsRaycastHit{};
    outHit.shape = PhysicsShapeHandle{shape.id};
    outHit.userData = shape.userData;
    outHit.point = FromBullet(point);
    // A normal of nearly zero length is passed on as it is, since normalising it would divide by
    // almost zero.
    outHit.normal = FromBullet(result.normal.fuzzyZero() ? result.normal : result.normal.normalized());
    outHit.distance = distance;
    FillFace(shape, point, result.triangle, outHit);
    return true;
}

// For a shape queried on its own: the transform and bounds, which SceneRay takes from the
// broadphase visit, are worked out here from the shape.
bool RayAgainstShape(const BulletShape& shape, btCollisionObject* owner, const btVector3& from,
                     const btVector3& direction, float limit, PhysicsRaycastHit& outHit)
{
    const btTransform transform = ShapeGeometryTransform(shape);
    btVector3 min, max;
    shape.collisionShape->getAabb(transform, min, max);
    return RayAgainstGeometry(shape, owner, transform, min, max, from, direction, limit, outHit);
}

// Visits the objects whose bounds the ray crosses, in Bullet's broadphase,
// and tests each of their shapes of ours here. The broadphase is asked
// directly: the world's own ray walk would only wrap each visit in one more
// call that tests the object with Bullet's narrow phase, which the shapes
// here never use.
struct SceneRay final : btBroadphaseRayCallback
{
    void Cast(btCollisionWorld& world)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // The same inverse and signs Bullet's own ray walk sets up.
            m_rayDirectionInverse[axis] = direction[axis] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[axis];
            m_signs[axis] = m_rayDirectionInverse[axis] < 0.0f;
        }
        // With a unit direction the ray's parameter is a distance, so the limit is also its
        // largest value. It is not lowered after a hit; Test shortens the reach itself.
        m_lambda_max = limit;
        world.getBroadphase()->rayTest(from, from + direction * limit, *this);
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const int kind = object->getUserIndex();
        // The user index says what the user pointer refers to, so other kinds of object must be
        // turned away before any cast.
        if (kind != kBulletShapeObject && kind != kBulletActorBody)
        {
            return false;
        }
        const auto* actor =
            kind == kBulletActorBody ? static_cast<const BulletActor*>(object->getUserPointer()) : nullptr;
        if (actor == nullptr || !actor->UsesCompound())
        {
            // One shape: Bullet already keeps its transform and bounds.
            const auto* shape = static_cast<const BulletShape*>(object->getCollisionShape()->getUserPointer());
            // The ray is cut to the bounds passed here, so they have to enclose the shape. The
            // object's collision shape must carry its BulletShape as user pointer, as must each
            // child of a compound below.
            Test(*shape, object, object->getWorldTransform(), proxy->m_aabbMin, proxy->m_aabbMax);
            return true;
        }
        const btCompoundShape& compound = *actor->compound;
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
        {
            // The broadphase knows only the bounds of the whole compound, so each child gets its
            // own transform and bounds, and its hit names that child's shape.
            const btTransform transform = object->getWorldTransform() * compound.getChildTransform(i);
            btVector3 min, max;
            compound.getChildShape(i)->getAabb(transform, min, max);
            Test(*static_cast<const BulletShape*>(compound.getChildShape(i)->getUserPointer()), object, transform, min,
                 max);
        }
        return true;
    }

    void Test(const BulletShape& shape, btCollisionObject* owner, const btTransform& transform, const btVector3& min,
              const btVector3& max)
    {
        // process does not ask the broadphase to stop, so this is what makes the remaining visits
        // of an Any ray cheap.
        if (found && mode == RayMode::Any)
        {
            return;
        }
        if (!AdmitsGroup(groupMask, shape.group) || shape.actor == ignoredActor || (solidOnly && shape.IsTrigger()))
        {
            return;
        }
        // After a hit at 10, later shapes are tested only up to 10, so one at 14 is rejected
        // early.
        const float reach = mode == RayMode::Closest && found ? closest.distance : limit;
        PhysicsRaycastHit hit;
        if (!RayAgainstGeometry(shape, owner, transform, min, max, from, direction, reach, hit))
        {
            return;
        }
        if (mode == RayMode::All)
        {
            all->push_back(hit);
        }
        else if (!found || hit.distance < closest.distance)
        {
            closest = hit;
        }
        found = true;
    }

    RayMode mode = RayMode::Closest;
    // These two and limit must be set before Cast, and the direction must have unit length,
    // because distances are measured along it.
    btVector3 from;
    btVector3 direction;
    float limit = 0.0f;
    uint32_t groupMask = 0;
    // A wheel's ray passes through its own actor and through triggers.
    const BulletActor* ignoredActor = nullptr;
    bool solidOnly = false;
    bool found = false;
    PhysicsRaycastHit closest;
    // Must point to a list when the mode is All; the other modes do not touch it. The list belongs
    // to the caller.
    std::vector<PhysicsRaycastHit>* all = nullptr;
};

// Returns false when there is nothing to cast, in which case the outputs may be only partly
// written and must not be used.
bool PrepareRay(const Ray& ray, float maxDistance, const char* operation, btVector3& from, btVector3& direction,
                float& limit)
{
    // An infinite maxDistance is accepted and shortened below; only NaN is refused, since it would
    // slip through the comparisons that follow.
    if (!IsFiniteValue(ray.origin) || !IsFiniteValue(ray.direction) || std::isnan(maxDistance))
    {
        ReportInvalidPhysicsParameter(operation);
        return false;
    }
    from = ToBullet(ray.origin);
    direction = ToBullet(ray.direction);
    const float length = direction.length();
    // A ray without direction or with a negative length is treated as a plain miss and is not
    // reported as an invalid parameter.
    if (length == 0.0f || maxDistance < 0.0f)
    {
        return false;
    }
    // Makes maxDistance a length in world units whatever the direction's own length: (0,0,2) with
    // a maxDistance of 5 reaches 5 units, not 10.
    direction /= length;
    limit = std::min(maxDistance, kLongestRay);
    return true;
}

struct OverlapResult final : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        // Contact distance is positive for a gap, zero for touching and negative for penetration,
        // so touching counts as overlap. One such point is enough, and later points cannot undo
        // it.
        overlapping = overlapping || point.getDistance() <= 0.0f;
        return 0.0f;
    }
    bool overlapping = false;
};

// Wraps the one shape in a temporary object at its own pose, so a shape inside a compound is
// tested without its siblings. The object is never added to the world, and it only borrows the
// collision shape.
bool ProbeOverlapsShape(btCollisionWorld& world, btCollisionObject& probe, const BulletShape& shape)
{
    btCollisionObject target;
    target.setCollisionShape(shape.collisionShape.get());
    target.setWorldTransform(ShapeGeometryTransform(shape));
    OverlapResult result;
    world.contactPairTest(&probe, &target, result);
    return result.overlapping;
}

struct SceneOverlap final : btBroadphaseAabbCallback
{
    bool process(const btBroadphaseProxy* proxy) override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == kBulletShapeObject)
        {
            Test(*static_cast<const BulletShape*>(object->getUserPointer()));
        }
        else if (object->getUserIndex() == kBulletActorBody)
        {
            for (const BulletShape* shape : static_cast<const BulletActor*>(object->getUserPointer())->shapes)
            {
                // Through the body only shapes with a childIndex of zero or more are tested;
                // others can be reached only through an object of their own, in the branch above.
                if (shape->childIndex >= 0)
                {
                    Test(*shape);
                }
            }
        }
        return true;
    }

    void Test(const BulletShape& shape)
    {
        // The visits go on after a first hit, so this check saves the costly contact tests once
        // one answer is enough.
        if ((stopAtFirst && !shapes.empty()) || !AdmitsGroup(groupMask, shape.group))
        {
            return;
        }
        if (ProbeOverlapsShape(*world, *probe, shape))
        {
            shapes.push_back(PhysicsShapeHandle{shape.id});
        }
    }

    btCollisionWorld* world = nullptr;
    btCollisionObject* probe = nullptr;
    uint32_t groupMask = 0;
    bool stopAtFirst = false;
    std::vector<PhysicsShapeHandle> shapes;
};

std::vector<PhysicsShapeHandle> Overlap(btCollisionWorld& world, btCollisionObject& probe, uint32_t groupMask,
                                        bool stopAtFirst)
{
    SceneOverlap overlap;
    overlap.world = &world;
    overlap.probe = &probe;
    overlap.groupMask = groupMask;
    overlap.stopAtFirst = stopAtFirst;
    btVector3 min, max;
    probe.getCollisionShape()->getAabb(probe.getWorldTransform(), min, max);
    world.getBroadphase()->aabbTest(min, max, overlap);
    // The broadphase visits objects in no useful order; sorting by handle makes the result
    // independent of it.
    std::sort(overlap.shapes.begin(), overlap.shapes.end());
    return overlap.shapes;
}

// The probe keeps only a pointer to the sphere, so the sphere must live as long as the probe is
// used.
void PlaceSphereProbe(btCollisionObject& probe, btSphereShape& sphere, const Vector3f& centre)
{
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(centre)));
}
} // namespace

bool BulletPhysicsSDK::RaycastShape(PhysicsShapeHandle shapeHandle, const Ray& ray, float maxDistance,
                                    PhysicsRaycastHit& outHit) const
{
    const BulletShape* shape = FindShape(shapeHandle, "RaycastShape");
    btVector3 from, direction;
    float limit = 0.0f;
    if (shape == nullptr || !PrepareRay(ray, maxDistance, "RaycastShape", from, direction, limit))
    {
        return false;
    }
    // A shape without a collision object of its own is attached to its actor's body, which then
    // stands as the owner of the hit.
    btCollisionObject* owner = shape->object != nullptr ? shape->object.get() : shape->actor->body.get();
    PhysicsRaycastHit hit;
    if (!RayAgainstShape(*shape, owner, from, direction, limit, hit))
    {
        return false;
    }
    outHit = hit;
    return true;
}

bool BulletPhysicsSDK::CheckShapeOverlapSphere(PhysicsShapeHandle shapeHandle, const Vector3f& centre,
                                               float radius) const
{
    const BulletShape* shape = FindShape(shapeHandle, "CheckShapeOverlapSphere");
    if (shape == nullptr)
    {
        return false;
    }
    if (!IsFiniteValue(centre) || !IsFiniteValue(radius) || radius < 0.0f)
    {
        ReportInvalidPhysicsParameter("CheckShapeOverlapSphere");
        return false;
    }
    btSphereShape sphere(radius);
    btCollisionObject probe;
    PlaceSphereProbe(probe, sphere, centre);
    // The shape is tested directly, without broadphase or group mask. The world is needed only to
    // run the contact test.
    return ProbeOverlapsShape(*shape->actor->scene->world, probe, *shape);
}

bool BulletPhysicsSDK::RaycastClosest(PhysicsSceneHandle sceneHandle, const Ray& ray, float maxDistance,
                                      uint32_t groupMask, PhysicsRaycastHit& outHit) const
{
    const BulletScene* scene = FindScene(sceneHandle, "RaycastClosest");
    SceneRay query;
    if (scene == nullptr || !PrepareRay(ray, maxDistance, "RaycastClosest", query.from, query.direction, query.limit))
    {
        return false;
    }
    query.mode = RayMode::Closest;
    query.groupMask = groupMask;
    query.Cast(*scene->world);
    if (query.found)
    {
        outHit = query.closest;
    }
    return query.found;
}

// The ray skips PrepareRay, so the caller must pass a unit direction and a finite limit that is
// not negative.
bool BulletPhysicsSDK::CastSolidRay(const BulletActor& owner, const btVector3& from, const btVector3& direction,
                                    float limit, uint32_t groupMask, PhysicsRaycastHit& outHit) const
{
    SceneRay query;
    query.mode = RayMode::Closest;
    query.from = from;
    query.direction = direction;
    query.limit = limit;
    query.groupMask = groupMask;
    query.ignoredActor = &owner;
    query.solidOnly = true;
    query.Cast(*owner.scene->world);
    if (query.found)
    {
        outHit = query.closest;
    }
    return query.found;
}

bool BulletPhysicsSDK::RaycastAny(PhysicsSceneHandle sceneHandle, const Ray& ray, float maxDistance,
                                  uint32_t groupMask) const
{
    const BulletScene* scene = FindScene(sceneHandle, "RaycastAny");
    SceneRay query;
    if (scene == nullptr || !PrepareRay(ray, maxDistance, "RaycastAny", query.from, query.direction, query.limit))
    {
        return false;
    }
    query.mode = RayMode::Any;
    query.groupMask = groupMask;
    query.Cast(*scene->world);
    return query.found;
}

void BulletPhysicsSDK::RaycastAll(PhysicsSceneHandle sceneHandle, const Ray& ray, float maxDistance, uint32_t groupMask,
                                  std::vector<PhysicsRaycastHit>& outHits) const
{
    const BulletScene* scene = FindScene(sceneHandle, "RaycastAll");
    SceneRay query;
    if (scene == nullptr || !PrepareRay(ray, maxDistance, "RaycastAll", query.from, query.direction, query.limit))
    {
        return;
    }
    // Hits are gathered and sorted in a list of their own, so entries already in outHits keep
    // their place and the new ones follow them.
    std::vector<PhysicsRaycastHit> hits;
    query.mode = RayMode::All;
    query.groupMask = groupMask;
    query.all = &hits;
    query.Cast(*scene->world);
    // Equal distances are ordered by shape handle, so the result does not depend on the order of
    // the broadphase's visits.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const PhysicsRaycastHit& a, const PhysicsRaycastHit& b)
                     { return a.distance < b.distance || (a.distance == b.distance && a.shape < b.shape); });
    outHits.insert(outHits.end(), hits.begin(), hits.end());
}

void BulletPhysicsSDK::OverlapSphereShapes(PhysicsSceneHandle sceneHandle, const Vector3f& centre, float radius,
                                           uint32_t groupMask, std::vector<PhysicsShapeHandle>& outShapes) const
{
    const BulletScene* scene = FindScene(sceneHandle, "OverlapSphereShapes");
    if (scene == nullptr)
    {
        return;
    }
    if (!IsFiniteValue(centre) || !IsFiniteValue(radius) || radius < 0.0f)
    {
        ReportInvalidPhysicsParameter("OverlapSphereShapes");
        return;
    }
    btSphereShape sphere(radius);
    btCollisionObject probe;
    PlaceSphereProbe(probe, sphere, centre);
    const std::vector<PhysicsShapeHandle> shapes = Overlap(*scene->world, probe, groupMask, false);
    // Appends to what the caller already has; only the newly added part is sorted.
    outShapes.insert(outShapes.end(), shapes.begin(), shapes.end());
}

bool BulletPhysicsSDK::CheckOverlapSphere(PhysicsSceneHandle sceneHandle, const Vector3f& centre, float radius,
                                          uint32_t groupMask) const
{
    const BulletScene* scene = FindScene(sceneHandle, "CheckOverlapSphere");
    if (scene == nullptr)
    {
        return false;
    }
    if (!IsFiniteValue(centre) || !IsFiniteValue(radius) || radius < 0.0f)
    {
        ReportInvalidPhysicsParameter("CheckOverlapSphere");
        return false;
    }
    btSphereShape sphere(radius);
    btCollisionObject probe;
    PlaceSphereProbe(probe, sphere, centre);
    return !Overlap(*scene->world, probe, groupMask, true).empty();
}

bool BulletPhysicsSDK::CheckOverlapCapsule(PhysicsSceneHandle sceneHandle, const Vector3f& start, const Vector3f& end,
                                           float radius, uint32_t groupMask) const
{
    const BulletScene* scene = FindScene(sceneHandle, "CheckOverlapCapsule");
    if (scene == nullptr)
    {
        return false;
    }
    if (!IsFiniteValue(start) || !IsFiniteValue(end) || !IsFiniteValue(radius) || radius < 0.0f)
    {
        ReportInvalidPhysicsParameter("CheckOverlapCapsule");
        return false;
    }
    // Bullet's capsule runs along its y axis: turn y onto the segment.
    const btVector3 axis = ToBullet(end) - ToBullet(start);
    const float length = axis.length();
    btQuaternion rotation = btQuaternion::getIdentity();
    // Points this close together give no usable direction. The rotation then stays at identity,
    // and the capsule is practically a sphere.
    if (length > 1e-6f)
    {
        btVector3 up(0.0f, 1.0f, 0.0f);
        btVector3 direction = axis / length;
        // Bullet's function takes both vectors by non-const reference and normalises them in
        // place, so they have to be local variables that can change.
        rotation = shortestArcQuatNormalize2(up, direction);
    }
    // Bullet's capsule height is the distance between the centres of its end spheres, without the
    // caps. From (0,0,0) to (0,0,4) with radius 1 the height is 4, the centre (0,0,2) and the full
    // extent 6, from z = -1 to z = 5.
    btCapsuleShape capsule(radius, length);
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    probe.setWorldTransform(btTransform(rotation, (ToBullet(start) + ToBullet(end)) * 0.5f));
    return !Overlap(*scene->world, probe, groupMask, true).empty();
}
