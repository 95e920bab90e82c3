#include "Runtime/Math/Matrix3x4.h"

#include "Tests/Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
struct Placement
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// Turned, scaled unevenly, mirrored, flattened and far away: the affine forms
// must give the full matrices' values in every case.
const Placement kPlacements[] = {
    {{0, 0, 0}, kIdentityQuaternionf, {1, 1, 1}},
    {{1, -2, 3}, Normalize(Quaternionf{0.3f, -0.5f, 0.2f, 0.8f}), {2, 0.5f, 3}},
    {{-7.5f, 0.25f, 12}, Normalize(Quaternionf{-0.7f, 0.1f, 0.6f, -0.2f}), {-1, 1, 1}},
    {{1e5f, -3e4f, 0.001f}, Normalize(Quaternionf{0.1f, 0.9f, -0.3f, 0.3f}), {0.001f, 0, 40}},
};

TEST(Matrix3x4, BuildersGiveTheFullMatricesUpperRows)
{
    for (const Placement& p : kPlacements)
    {
        Matrix4x4f tr, trs;
        tr.SetTR(p.position, p.rotation);
        trs.SetTRS(p.position, p.rotation, p.scale);
        Matrix3x4f affineTR, affineTRS;
        EXPECT_EQ(tr, affineTR.SetTR(p.position, p.rotation).ToMatrix4x4());
        EXPECT_EQ(trs, affineTRS.SetTRS(p.position, p.rotation, p.scale).ToMatrix4x4());
    }
}

TEST(Matrix3x4, AffineProductEqualsTheFullProduct)
{
    for (const Placement& a : kPlacements)
        for (const Placement& b : kPlacements)
        {
            Matrix3x4f affineA, affineB;
            affineA.SetTRS(a.position, a.rotation, a.scale);
            affineB.SetTRS(b.position, b.rotation, b.scale);
            const Matrix4x4f full = MultiplyMatrices4x4(affineA.ToMatrix4x4(), affineB.ToMatrix4x4());
            EXPECT_EQ(full, MultiplyAffine(affineA, affineB).ToMatrix4x4());
        }
}

// A running product carries its translation column from one factor to the
// next: every prefix of a long chain equals the full products to the bit.
TEST(Matrix3x4, RunningProductEqualsTheFullProductsAtEveryStep)
{
    Matrix3x4f first;
    first.SetTRS(kPlacements[1].position, kPlacements[1].rotation, kPlacements[1].scale);
    AffineProduct product(first);
    Matrix4x4f full = first.ToMatrix4x4();
    for (int step = 0; step < 12; ++step)
    {
        const Placement& p = kPlacements[step % std::size(kPlacements)];
        Matrix3x4f next;
        next.SetTRS(p.position, p.rotation, p.scale);
        product.MultiplyBy(next);
        full = MultiplyMatrices4x4(full, next.ToMatrix4x4());
        Matrix4x4f stored;
        product.Store(stored);
        EXPECT_EQ(full, stored) << "step " << step;
        EXPECT_EQ(full, product.Get().ToMatrix4x4()) << "step " << step;
    }
}
} // namespace
