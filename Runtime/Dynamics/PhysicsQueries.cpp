// The physics manager's ray casts, overlap tests and ignored pairs: all
// against the main scene, static and dynamic shapes alike.
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <limits>

namespace
{
// The layer takes the largest float as "no limit".
float LayerDistance(float distance)
{
    // Only positive infinity is swapped: a distance of 25 stays 25, and negative infinity or NaN
    // goes through as given.
    return std::isinf(distance) && distance > 0.0f ? std::numeric_limits<float>::max() : distance;
}
} // namespace

RaycastHit HitFromLayer(const PhysicsRaycastHit& hit)
{
    RaycastHit result;
    result.point = hit.point;
    result.normal = hit.normal;
    result.faceIndex = hit.faceIndex;
    result.distance = hit.distance;
    result.u = hit.u;
    result.v = hit.v;
    // The cast from the untyped pointer checks nothing, so a shape's user data must have been
    // stored as a Collider pointer.
    result.collider = static_cast<Collider*>(hit.userData);
    return result;
}

bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& outHit, uint32_t layerMask) const
{
    const PhysicsSDK* sdk = GetPhysicsSDK();
    PhysicsRaycastHit hit;
    // The caller's hit record is written only on a hit; on a miss or without a layer it keeps its
    // old contents.
    if (sdk == nullptr || !sdk->RaycastClosest(GetMainPhysicsScene(), ray, LayerDistance(distance), layerMask, hit))
        return false;
    outHit = HitFromLayer(hit);
    return true;
}

bool PhysicsManager::RaycastTest(const Ray& ray, float distance, uint32_t layerMask) const
{
    const PhysicsSDK* sdk = GetPhysicsSDK();
    return sdk != nullptr && sdk->RaycastAny(GetMainPhysicsScene(), ray, LayerDistance(distance), layerMask);
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, uint32_t layerMask)
{
    // Both lists are emptied before the layer is asked for, so a call without a layer returns an
    // empty list and not the hits of the call before.
    m_RaycastAllResults.clear();
    m_LayerHits.clear();
    if (const PhysicsSDK* sdk = GetPhysicsSDK())
        sdk->RaycastAll(GetMainPhysicsScene(), ray, LayerDistance(distance), layerMask, m_LayerHits);
    // The hits keep the order in which the layer gave them; nothing is sorted by distance here.
    for (const PhysicsRaycastHit& hit : m_LayerHits)
        m_RaycastAllResults.push_back(HitFromLayer(hit));
    return m_RaycastAllResults;
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& centre, float radius, uint32_t layerMask)
{
    m_OverlapResults.clear();
    m_LayerShapes.clear();
    const PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return m_OverlapResults;
    sdk->OverlapSphereShapes(GetMainPhysicsScene(), centre, radius, layerMask, m_LayerShapes);
    // The number of candidates is the upper bound: with five candidates of which three pass the
    // test below, room is made for five and three are returned.
    m_OverlapResults.reserve(m_LayerShapes.size());
    // The scene's test may go by bounds; each shape is asked itself.
    for (PhysicsShapeHandle shape : m_LayerShapes)
    {
        // A collider is added once for each of its shapes that passes, as duplicates are not
        // filtered.
        if (sdk->CheckShapeOverlapSphere(shape, centre, radius))
            m_OverlapResults.push_back(static_cast<Collider*>(sdk->GetShapeUserData(shape)));
    }
    return m_OverlapResults;
}

bool PhysicsManager::CheckSphere(const Vector3f& centre, float radius, uint32_t layerMask) const
{
    const PhysicsSDK* sdk = GetPhysicsSDK();
    // The layer answers yes or no directly, so the list that OverlapSphere shares with its callers
    // is left alone.
    return sdk != nullptr && sdk->CheckOverlapSphere(GetMainPhysicsScene(), centre, radius, layerMask);
}

bool PhysicsManager::CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, uint32_t layerMask) const
{
    const PhysicsSDK* sdk = GetPhysicsSDK();
    return sdk != nullptr && sdk->CheckOverlapCapsule(GetMainPhysicsScene(), start, end, radius, layerMask);
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    // A missing layer ends in the same error as a collider without a shape, and no flags are
    // changed.
    if (sdk == nullptr || !a.GetShape().IsValid() || !b.GetShape().IsValid())
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    // The flags belong to the pair of shapes, not to the colliders; passing 0 takes the ignore
    // flag off again.
    sdk->SetShapePairFlags(a.GetShape(), b.GetShape(), ignore ? kPhysicsIgnorePair : 0u);
}
