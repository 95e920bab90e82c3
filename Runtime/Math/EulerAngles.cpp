/*
 * Converts between Euler angles, quaternions and rotation matrices. The way back reads x from
 * matrix entry (1, 2), which is minus its sine, and wraps the angles last.
 */
#include "Runtime/Math/EulerAngles.h"

#include <cmath>
#include <initializer_list>

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const Quaternionf qx{std::sin(euler.x * 0.5f), 0.0f, 0.0f, std::cos(euler.x * 0.5f)};
    const Quaternionf qy{0.0f, std::sin(euler.y * 0.5f), 0.0f, std::cos(euler.y * 0.5f)};
    const Quaternionf qz{0.0f, 0.0f, std::sin(euler.z * 0.5f), std::cos(euler.z * 0.5f)};
    return (qy * qx) * qz;
}

bool Matrix3x3ToEuler(const Matrix3x3f& m, Vector3f& outEuler)
{
    const float m12 = m.Get(1, 2);
    bool regular;
    // At 0.999 x is about 87.4 degrees. Beyond that its cosine, a factor in the entries read for y
    // and z, is nearly zero.
    if (m12 > -0.999f && m12 < 0.999f)
    {
        outEuler = {Asin(-m12), Atan2(m.Get(0, 2), m.Get(2, 2)), Atan2(m.Get(1, 0), m.Get(1, 1))};
        regular = true;
    }
    else if (m12 <= -0.999f)
    {
        // Here the two entries are the sine and cosine of y - z, so only that difference can be
        // recovered; the other pole yields y + z.
        outEuler = {kHalfPi, Atan2(m.Get(0, 1), m.Get(0, 0)), 0.0f};
        regular = false;
    }
    else
    {
        // m12 >= 0.999, or NaN.
        outEuler = {-kHalfPi, Atan2(-m.Get(0, 1), m.Get(0, 0)), 0.0f};
        regular = false;
    }
    WrapEulerAngles(outEuler);
    return regular;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Vector3f euler;
    Matrix3x3ToEuler(QuaternionToMatrix3x3(q), euler);
    return euler;
}

void WrapEulerAngles(Vector3f& euler)
{
    for (float* angle : {&euler.x, &euler.y, &euler.z})
    {
        // -0.5 becomes about 5.783, while -0.00005 stays, so rounding noise near zero does not
        // jump to almost 2π.
        if (*angle < -0.0001f)
            *angle += kTwoPi;
        else if (*angle > 6.2830853f)
            *angle -= kTwoPi;
    }
}
