/*
 * Turns and blends vectors by splitting each into a length and a unit direction, and builds
 * perpendicular unit vectors. Both turning functions take the same path: measure the lengths, hand
 * too-short or nearly parallel pairs to a linear fallback, pick an axis and angle, then rotate the
 * unit direction and scale it. The length limits guard the divisions, and the cosine limits keep
 * cross products too short to normalize out of the general branch.
 */
#include "Runtime/Math/VectorRotation.h"

#include "Runtime/Math/Matrix3x3.h"

#include <cmath>

namespace
{
Vector3f RotateAboutAxis(const Vector3f& axis, float angle, const Vector3f& v)
{
    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    return rotation.MultiplyVector(v);
}

// a becomes unit length, or (1, 0, 0) when it is too short to have a direction.
void NormalizeOrUnitX(Vector3f& a)
{
    const float length = Magnitude(a);
    a = length > 0.00001f ? a / length : Vector3f{1.0f, 0.0f, 0.0f};
}
} // namespace

Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float lengthA = Magnitude(a);
    const float lengthB = Magnitude(b);
    if (lengthA < 0.00001f || lengthB < 0.00001f)
        return Lerp(a, b, t);

    // Length and direction blend separately: (2, 0, 0) and (0, 4, 0) at t = 0.5 give length 3,
    // turned 45 degrees.
    const float length = lengthA * (1.0f - t) + lengthB * t;
    // Rounding can push this just past 1 or -1; the two limits below catch that before acos.
    const float cosine = Dot(a, b) / (lengthA * lengthB);
    if (cosine > 0.99999f)
        return Lerp(a, b, t);

    const Vector3f directionA = a / lengthA;
    Vector3f axis;
    float angle;
    if (cosine < -0.99999f)
    {
        // Opposite vectors have a cross product near zero, so a perpendicular has to supply the
        // axis.
        axis = OrthoNormalVector(directionA);
        angle = t * kPi;
    }
    else
    {
        axis = Normalize(CrossProduct(a, b));
        angle = t * std::acos(cosine);
    }
    return RotateAboutAxis(axis, angle, directionA) * length;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    const float lengthA = Magnitude(current);
    const float lengthB = Magnitude(target);
    // Negated so that a NaN length also takes the fallback.
    if (!(lengthA > 0.00001f && lengthB > 0.00001f))
        return Vector3MoveTowards(current, target, maxMagnitudeDelta);

    const Vector3f a = current / lengthA;
    const Vector3f b = target / lengthB;
    const float d = Dot(a, b);
    if (d > 0.99999f)
        return Vector3MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f axis;
    float angle;
    if (d < -0.99999f)
    {
        axis = OrthoNormalVector(a);
        angle = maxRadiansDelta;
    }
    else
    {
        angle = std::acos(d);
        // Stops at the target: 90 degrees apart, a step of 30 turns 30 and a step of 120 turns 90.
        if (!(maxRadiansDelta > angle))
            angle = maxRadiansDelta;
        axis = Normalize(CrossProduct(a, b));
    }
    const Vector3f direction = RotateAboutAxis(axis, angle, a);
    return direction * MoveTowardsValue(lengthA, lengthB, maxMagnitudeDelta);
}

void OrthoNormalize2(Vector3f& a, Vector3f& b)
{
    NormalizeOrUnitX(a);
    // Removes b's part along a, which needs a at unit length: a = (1, 0, 0) and b = (3, 4, 0)
    // leave (0, 4, 0).
    b = b - a * Dot(a, b);
    const float length = Magnitude(b);
    b = length < 0.00001f ? OrthoNormalVector(a) : b / length;
}

void OrthoNormalize3(Vector3f& a, Vector3f& b, Vector3f& c)
{
    NormalizeOrUnitX(a);
    b = b - a * Dot(a, b);
    const float lengthB = Magnitude(b);
    b = lengthB > 0.00001f ? b / lengthB : OrthoNormalVector(a);

    const float dotA = Dot(a, c);
    const float dotB = Dot(b, c);
    c = c - a * dotA - b * dotB;
    const float lengthC = Magnitude(c);
    // A c in the plane of a and b leaves nothing to normalize; the cross product of two
    // perpendicular unit vectors already has unit length.
    c = lengthC > 0.00001f ? c / lengthC : CrossProduct(a, b);
}
