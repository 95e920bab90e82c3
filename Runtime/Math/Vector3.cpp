/*
 * Steps a point towards a target and derives a perpendicular vector, both without keeping state.
 */
#include "Runtime/Math/Vector3.h"

Vector3f Vector3MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistanceDelta)
{
    const Vector3f delta = target - current;
    const float sqrDistance = SqrMagnitude(delta);
    // A negative delta whose square reaches the distance also arrives.
    if (!(maxDistanceDelta * maxDistanceDelta < sqrDistance))
        return target;
    // The root is taken only when the target is out of reach.
    const float distance = Sqrt(sqrDistance);
    if (distance <= 0.00001f)
        return current;
    return current + (delta / distance) * maxDistanceDelta;
}

Vector3f OrthoNormalVector(const Vector3f& n)
{
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float length = Sqrt(n.y * n.y + n.z * n.z);
        // Swapping two components and negating one cancels the dot product: (0, 3, 4) gives (0,
        // -0.8, 0.6).
        return {0.0f, -n.z / length, n.y / length};
    }
    const float length = Sqrt(n.x * n.x + n.y * n.y);
    return {-n.y / length, n.x / length, 0.0f};
}
