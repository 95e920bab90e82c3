/*
 * Gives the math tests readable failure output and tolerant comparisons. GoogleTest finds the
 * PrintTo overloads by argument-dependent lookup, so they must stay in the namespace of the types
 * they print. The macros and MatricesNear all rest on ApproximatelyEqual with a tolerance chosen
 * by the caller.
 */
#pragma once

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iomanip>
#include <iterator>
#include <ostream>

// Readable failure output for the math records.
inline void PrintTo(const Vector3f& v, std::ostream* os)
{
    *os << std::setprecision(9) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
// Nine significant digits tell any two different floats apart, so a failed exact comparison does
// not print two values that look equal.
inline void PrintTo(const Quaternionf& q, std::ostream* os)
{
    *os << std::setprecision(9) << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(const Matrix3x3f& m, std::ostream* os)
{
    *os << std::setprecision(9);
    for (int row = 0; row < 3; ++row)
        *os << "[" << m.Get(row, 0) << " " << m.Get(row, 1) << " " << m.Get(row, 2) << "]";
}
inline void PrintTo(const Matrix4x4f& m, std::ostream* os)
{
    *os << std::setprecision(9);
    for (int row = 0; row < 4; ++row)
        *os << "[" << m.Get(row, 0) << " " << m.Get(row, 1) << " " << m.Get(row, 2) << " " << m.Get(row, 3) << "]";
}

inline constexpr float kTestEpsilon = 1e-5f;

// The lambda picks one overload of ApproximatelyEqual, since a bare overloaded name cannot be
// passed on as the predicate. Braced arguments containing commas need their own parentheses at the
// call, or the preprocessor splits them.
#define EXPECT_VECTOR_NEAR(expected, actual, epsilon)                                                                  \
    EXPECT_PRED3([](const Vector3f& e, const Vector3f& a, float eps) { return ApproximatelyEqual(e, a, eps); },        \
                 expected, actual, epsilon)

#define EXPECT_QUATERNION_NEAR(expected, actual, epsilon)                                                              \
    EXPECT_PRED3([](const Quaternionf& e, const Quaternionf& a, float eps) { return ApproximatelyEqual(e, a, eps); },  \
                 expected, actual, epsilon)

// Element-wise tolerant compare of two Matrix3x3f or two Matrix4x4f.
template <typename Matrix>
::testing::AssertionResult MatricesNear(const Matrix& expected, const Matrix& actual, float epsilon)
{
    // Stops at the first mismatch. The index counts down the columns: in a 4x4 matrix, element 12
    // is row 0, column 3.
    for (size_t i = 0; i < std::size(expected.data); ++i)
        if (!ApproximatelyEqual(expected.data[i], actual.data[i], epsilon))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << expected.data[i] << " vs " << actual.data[i];
    return ::testing::AssertionSuccess();
}
