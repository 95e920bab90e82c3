// Run by hand: cmake --build build/release --target MathBenchmarks && ./build/release/Benchmarks/Math/MathBenchmarks
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Random.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

// Each engine routine is measured beside a plain loop doing the same job.

namespace
{
// Builds an affine test matrix from a translation, a rotation and the uneven scales 2, 0.5 and 3.
// None of the scales is zero, so the matrix can be inverted, which the inverse benchmarks rely on.
// The seed moves the translation and the rotation's y, so two seeds give two different operands.
Matrix4x4f MakeTransform(float seed)
{
    Matrix4x4f m;
    // The raw quaternion is not of unit length, hence Normalize: with seed 0.3 its y is -0.2 and
    // its squared length 0.09 + 0.04 + 0.04 + 0.64 = 0.81.
    m.SetTRS({seed, 2.0f * seed, -seed}, Normalize(Quaternionf{0.3f, -0.5f + seed, 0.2f, 0.8f}), {2.0f, 0.5f, 3.0f});
    return m;
}

// Fills count points with coordinates drawn between -100 and 100. The generator starts from the
// same state on each call, so an engine routine and its reference loop work on identical points,
// and runs can be compared with each other.
std::vector<Vector3f> MakePoints(size_t count)
{
    RandomState state{1};
    std::vector<Vector3f> points(count);
    for (Vector3f& p : points)
        p = {RandomRangeFloat(state, -100, 100), RandomRangeFloat(state, -100, 100),
             RandomRangeFloat(state, -100, 100)};
    return points;
}

// The timing loop of the single-value benchmarks: the input is hidden from
// the optimiser each time, so the work cannot be hoisted out of the loop, and
// the result is kept.
template <class Input, class Operation>
void TimeOnOpaqueInput(benchmark::State& state, Input input, const Operation& operation)
{
    // The input parameter is a copy owned by this function and not const, so the compiler has to
    // assume that the call below may have changed it before the operation reads it.
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(input);
        auto result = operation(input);
        benchmark::DoNotOptimize(result);
    }
}

void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    const Matrix4x4f b = MakeTransform(0.2f);
    // Only the left operand goes through the opaque input; b is built once, before the timing
    // starts, and captured by reference.
    TimeOnOpaqueInput(state, MakeTransform(0.1f), [&](const Matrix4x4f& a) { return MultiplyMatrices4x4(a, b); });
}
BENCHMARK(BM_MultiplyMatrices4x4);

// Multiplies two column-major matrices, where the element at a row and column sits at column * 4 +
// row. The operands come from the same seeds as in the engine benchmark above, so the two timings
// can be set side by side.
void BM_MultiplyMatrices4x4_PlainLoop(benchmark::State& state)
{
    const Matrix4x4f b = MakeTransform(0.2f);
    const auto work = [&](const Matrix4x4f& a)
    {
        std::array<float, 16> product;
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
            {
                float sum = 0.0f;
                // Row of a times column of b: for row 1 and column 1 this gives product[5] = a[1]
                // * b[4] + a[5] * b[5] + a[9] * b[6] + a[13] * b[7].
                for (int k = 0; k < 4; ++k)
                    sum += a.data[k * 4 + row] * b.data[column * 4 + k];
                product[static_cast<size_t>(column * 4 + row)] = sum;
            }
        return product;
    };
    TimeOnOpaqueInput(state, MakeTransform(0.1f), work);
}
BENCHMARK(BM_MultiplyMatrices4x4_PlainLoop);

// Goal: no slower than the plain cofactor inverse below.
void BM_InvertMatrix4x4(benchmark::State& state)
{
    const auto work = [](const Matrix4x4f& m)
    {
        Matrix4x4f inverse;
        // The return value is kept as well as the matrix, so the work that produces it stays in
        // the measured time.
        benchmark::DoNotOptimize(InvertMatrix4x4(m, inverse));
        return inverse;
    };
    TimeOnOpaqueInput(state, MakeTransform(0.3f), work);
}
BENCHMARK(BM_InvertMatrix4x4);

// Uses the same seed as the full inverses, so all three invert the same matrix. The affine routine
// may be given it because a translation, rotation and scale leave the bottom row at 0, 0, 0, 1.
void BM_InvertAffineMatrix(benchmark::State& state)
{
    const auto work = [](const Matrix4x4f& m)
    {
        Matrix4x4f inverse;
        benchmark::DoNotOptimize(InvertAffineMatrix(m, inverse));
        return inverse;
    };
    TimeOnOpaqueInput(state, MakeTransform(0.3f), work);
}
BENCHMARK(BM_InvertAffineMatrix);

// Reference: the textbook cofactor inverse of the full 4x4 (no pivoting).
void BM_Invert4x4_PlainCofactors(benchmark::State& state)
{
    // Fills inv with the transposed cofactors, takes the determinant from four of them, then
    // divides all sixteen by it. For a diagonal of 2, 0.5, 3, 1, inv[0] starts as 0.5 * 3 * 1 =
    // 1.5, the determinant is 2 * 1.5 = 3, and inv[0] ends as 0.5, the inverse of 2.
    const auto work = [](const Matrix4x4f& source)
    {
        const float* m = source.data;
        std::array<float, 16> inv;
        inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
                 m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
        // The transpose is built into the indices: inv[4] is row 0, column 1 of the result, so it
        // leaves out row 1 and column 0 of the source. Its sign is flipped because row plus column
        // is odd.
        inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
                 m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
        inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
                 m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
        inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
                  m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
        inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
                 m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
        inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
                 m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
        inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
                 m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
        inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
                  m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
        inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
                 m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
        inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
                 m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
        inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
                  m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
        inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
                  m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
        inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
                 m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
        inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
                 m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
        inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
                  m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
        inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
                  m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
        // Expands along the source's first column, m[0] to m[3], with the first row of inv. This
        // has to come before the scaling loop, since it needs the cofactors undivided.
        const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
        // There is no test for zero, so the source must be invertible. The timed matrix has the
        // determinant 2 * 0.5 * 3 = 3, up to rounding.
        const float reciprocal = 1.0f / determinant;
        for (float& element : inv)
            element *= reciprocal;
        return inv;
    };
    TimeOnOpaqueInput(state, MakeTransform(0.3f), work);
}
BENCHMARK(BM_Invert4x4_PlainCofactors);

// The timing loop of the point benchmarks: transformAll(m, in, out, count)
// over state.range(0) random points.
template <class TransformAll> void TimePointTransforms(benchmark::State& state, const TransformAll& transformAll)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Vector3f> in = MakePoints(count);
    // Sized before the loop, so that no allocation is timed and transformAll can write straight to
    // out[0] up to out[count - 1].
    std::vector<Vector3f> out(count);
    const Matrix4x4f m = MakeTransform(0.4f);
    for (auto _ : state)
    {
        transformAll(m, in.data(), out.data(), count);
        benchmark::ClobberMemory();
    }
    // Makes the report give points per second, which lets the two sizes be compared: 10 iterations
    // over 1024 points count as 10240 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Goal: no slower than the plain loops below.
void BM_TransformPoints3x4(benchmark::State& state)
{
    TimePointTransforms(state, TransformPoints3x4);
}
BENCHMARK(BM_TransformPoints3x4)->Arg(1024)->Arg(65536);

void BM_TransformPoints_PlainLoop(benchmark::State& state)
{
    const auto work = [](const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            // The fourth component of 1 is what adds the translation in data[12] to data[14]. Only
            // three rows are computed and nothing is divided by w, so the matrix must be affine.
            const float p[4] = {in[i].x, in[i].y, in[i].z, 1.0f};
            float r[3];
            for (int row = 0; row < 3; ++row)
                r[row] = m.data[row] * p[0] + m.data[4 + row] * p[1] + m.data[8 + row] * p[2] + m.data[12 + row] * p[3];
            out[i] = {r[0], r[1], r[2]};
        }
    };
    TimePointTransforms(state, work);
}
BENCHMARK(BM_TransformPoints_PlainLoop)->Arg(1024)->Arg(65536);

// Reference: the same loop with the twelve elements of the matrix held in
// locals, the fastest plain form (the compiler need not reload them).
void BM_TransformPoints_PlainLoopMatrixInLocals(benchmark::State& state)
{
    const auto work = [](const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
    {
        // Elements 3, 7, 11 and 15 are the bottom row and are not needed for an affine matrix. The
        // copies matter because out holds floats as the matrix does, so a store to out might
        // otherwise change an element as far as the compiler can tell.
        const float m0 = m.data[0], m1 = m.data[1], m2 = m.data[2], m4 = m.data[4], m5 = m.data[5], m6 = m.data[6],
                    m8 = m.data[8], m9 = m.data[9], m10 = m.data[10], m12 = m.data[12], m13 = m.data[13],
                    m14 = m.data[14];
        for (size_t i = 0; i < count; ++i)
        {
            const float x = in[i].x, y = in[i].y, z = in[i].z;
            out[i] = {m0 * x + m4 * y + m8 * z + m12, m1 * x + m5 * y + m9 * z + m13, m2 * x + m6 * y + m10 * z + m14};
        }
    };
    TimePointTransforms(state, work);
}
BENCHMARK(BM_TransformPoints_PlainLoopMatrixInLocals)->Arg(1024)->Arg(65536);

// Shared by the three quaternion benchmarks. It must be of unit length: the reference forms use
// the conjugate as the inverse and take 1 - (yy + zz) for a diagonal element, and both hold only
// for unit quaternions.
const Quaternionf kSomeRotation = Normalize(Quaternionf{0.3f, -0.5f, 0.2f, 0.8f});

// Goal: no slower than the closed-form reference below.
void BM_QuaternionToMatrix4x4(benchmark::State& state)
{
    TimeOnOpaqueInput(state, kSomeRotation, [](const Quaternionf& q) { return QuaternionToMatrix4x4(q); });
}
BENCHMARK(BM_QuaternionToMatrix4x4);

// Reference: the rotation built by rotating the three unit axes with q·v·q*.
void BM_QuaternionToMatrix4x4_PlainAxisRotation(benchmark::State& state)
{
    const auto work = [](const Quaternionf& q)
    {
        // Starts at zero because the loop writes only the upper 3x3; elements 3, 7, 11 and 12 to
        // 14 keep that zero.
        std::array<float, 16> m = {};
        const Quaternionf conjugate = Conjugate(q);
        for (size_t axis = 0; axis < 3; ++axis)
        {
            // A unit axis as a quaternion with w = 0. Its rotated image is one column of the
            // matrix: axis 1 is (0, 1, 0) and lands in m[4] to m[6].
            const Quaternionf v{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, 0.0f};
            const Quaternionf r = q * v * conjugate;
            m[axis * 4 + 0] = r.x;
            m[axis * 4 + 1] = r.y;
            m[axis * 4 + 2] = r.z;
        }
        m[15] = 1.0f;
        return m;
    };
    TimeOnOpaqueInput(state, kSomeRotation, work);
}
BENCHMARK(BM_QuaternionToMatrix4x4_PlainAxisRotation);

// Reference: the closed form written out into the sixteen floats.
void BM_QuaternionToMatrix4x4_PlainClosedForm(benchmark::State& state)
{
    const auto work = [](const Quaternionf& q)
    {
        // Doubling first saves multiplications later. For a quarter turn about z, z = w = 0.7071,
        // so zz and wz are both 1 and the first column becomes (0, 1, 0): the x axis turns onto y.
        const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
        const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
        const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
        const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
        // clang-format off
        return std::array<float, 16>{1.0f - (yy + zz), xy + wz, xz - wy, 0.0f,
                                     xy - wz, 1.0f - (xx + zz), yz + wx, 0.0f,
                                     xz + wy, yz - wx, 1.0f - (xx + yy), 0.0f,
                                     0.0f, 0.0f, 0.0f, 1.0f};
        // clang-format on
    };
    TimeOnOpaqueInput(state, kSomeRotation, work);
}
BENCHMARK(BM_QuaternionToMatrix4x4_PlainClosedForm);

// Puts a box around each of the repeatable random points. The second vector holds half sizes, so
// every box measures 2 by 4 by 1.
std::vector<AABB> MakeBoxes(size_t count)
{
    const std::vector<Vector3f> centers = MakePoints(count);
    std::vector<AABB> boxes(count);
    for (size_t i = 0; i < count; ++i)
        boxes[i] = {centers[i], {1.0f, 2.0f, 0.5f}};
    return boxes;
}

FrustumPlanes MakeCameraPlanes()
{
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 120.0f);
    view.SetTRInverse({0, 0, 50}, kIdentityQuaternionf);
    // Projection times view takes world positions to clip space, so the extracted planes are in
    // world space, where the boxes are. Without the view factor they would be relative to the
    // camera.
    return ExtractProjectionPlanes(MultiplyMatrices4x4(projection, view));
}

// The timing loop of the culling benchmarks: counts the boxes isVisible(box,
// planes) keeps, over 4096 boxes and a camera's six planes.
template <class IsVisible> void TimeBoxCulling(benchmark::State& state, const IsVisible& isVisible)
{
    const std::vector<AABB> boxes = MakeBoxes(4096);
    const FrustumPlanes planes = MakeCameraPlanes();
    for (auto _ : state)
    {
        // Counting gives each verdict a use; the total is then kept, so the tests cannot be
        // dropped as dead code.
        int visible = 0;
        for (const AABB& box : boxes)
            visible += isVisible(box, planes) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}

// Goal: within 1.2 of the plain centre-extent loop below.
void BM_IntersectAABBFrustum(benchmark::State& state)
{
    // 63 is binary 111111, one bit for each of the six planes, so all of them are tested. A
    // nonzero result counts as visible.
    const auto isVisible = [](const AABB& box, const FrustumPlanes& planes)
    { return IntersectAABBPlaneMask(box, planes.data(), 63); };
    TimeBoxCulling(state, isVisible);
}
BENCHMARK(BM_IntersectAABBFrustum);

// Reference: a box is culled when all eight corners lie behind one plane.
void BM_IntersectAABBFrustum_PlainCorners(benchmark::State& state)
{
    // A box outside the frustum is still kept when no single plane has all its corners behind it.
    // A corner exactly on a plane, at distance 0, is not behind.
    const auto isVisible = [](const AABB& box, const FrustumPlanes& planes)
    {
        const std::array<Vector3f, 8> corners = box.GetCorners();
        bool culled = false;
        for (const Plane& plane : planes)
        {
            bool allBehind = true;
            for (const Vector3f& corner : corners)
                allBehind = allBehind && plane.GetDistanceToPoint(corner) < 0.0f;
            culled = culled || allBehind;
        }
        return !culled;
    };
    TimeBoxCulling(state, isVisible);
}
BENCHMARK(BM_IntersectAABBFrustum_PlainCorners);

// Reference: the centre-extent test of each box against the six planes in a
// plain loop, the cheapest exact test of a box against planes.
void BM_IntersectAABBFrustum_PlainCenterExtent(benchmark::State& state)
{
    // The planes are unpacked once, outside the timing, and the absolute normals are stored so
    // that no box pays for fabs. The lambda ignores its planes argument and reads these arrays,
    // which match because MakeCameraPlanes takes no input and gives the same planes again.
    const FrustumPlanes cameraPlanes = MakeCameraPlanes();
    float normals[6][3], absNormals[6][3], distances[6];
    for (int i = 0; i < 6; ++i)
    {
        const float n[3] = {cameraPlanes[i].normal.x, cameraPlanes[i].normal.y, cameraPlanes[i].normal.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            normals[i][axis] = n[axis];
            absNormals[i][axis] = std::fabs(n[axis]);
        }
        distances[i] = cameraPlanes[i].d;
    }
    const auto isVisible = [&](const AABB& box, const FrustumPlanes&)
    {
        const float cx = box.m_Center.x, cy = box.m_Center.y, cz = box.m_Center.z;
        const float ex = box.m_Extent.x, ey = box.m_Extent.y, ez = box.m_Extent.z;
        bool inside = true;
        // Stops at the first plane that rejects the box, so culled boxes cost less than visible
        // ones.
        for (int i = 0; i < 6 && inside; ++i)
        {
            // The centre's signed distance plus the reach of the extents along the normal is the
            // distance of the farthest corner; if that is negative, all eight are behind. With
            // normal (1, 0, 0), d = 0 and x extent 1, a centre at x = -0.5 gives -0.5 + 1 = 0.5
            // and stays, while x = -3 gives -2 and is culled.
            const float distance = normals[i][0] * cx + normals[i][1] * cy + normals[i][2] * cz + distances[i];
            const float reach = absNormals[i][0] * ex + absNormals[i][1] * ey + absNormals[i][2] * ez;
            inside = distance + reach >= 0.0f;
        }
        return inside;
    };
    TimeBoxCulling(state, isVisible);
}
BENCHMARK(BM_IntersectAABBFrustum_PlainCenterExtent);
} // namespace
