/*
 * Checks how a curve finds its value at a time, both through its cache and without it. Evaluate
 * leaves a cubic in the cache together with the bounds between which it holds; EvaluateClamped
 * must give the same value and serves as the yardstick. The tests build small curves with known
 * answers, evaluate them and often read GetCache to see which way was taken. A cache start of
 * infinity marks it invalid, since no time is greater than that. Order matters within a test,
 * because an evaluation can meet the cache the one before it left.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include "Tests/Runtime/Animation/AnimationCurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// On the ease curve over 0 .. 1, repeat takes 2.25 to 0.25 and moves the cached bounds to 2 .. 3,
// so later times of the same pass can hit the cache. Ping-pong takes 1.25 to 0.75 and fills
// nothing. A clamped time before the keys caches from 1000 below itself, so -3 gives -1003. At
// 3.0e9 neighbouring floats lie 256 apart, so start and start + 1 round to one number and the
// cached bounds are empty.
TEST(AnimationCurveEvaluate, WrapModesGiveTheValueAndLeaveTheCacheAsSet)
{
    const struct
    {
        const char* what;
        int32_t pre;
        int32_t post;
        float time;
        float value;
        // False for ping-pong, where the cache has to stay invalid; the case's bounds and segment
        // are then not compared.
        bool cacheTouched;
        float cacheStart;
        float cacheEnd;
        int32_t segment;
    } cases[] = {
        {"inside", kCurveInfinityClamp, kCurveInfinityClamp, 0.25f, Ease(0.25f), true, 0.0f, 1.0f, 0},
        {"repeat after", kCurveInfinityClamp, kCurveInfinityRepeat, 2.25f, Ease(0.25f), true, 2.0f, 3.0f, 0},
        {"repeat before", kCurveInfinityRepeat, kCurveInfinityClamp, -1.75f, Ease(0.25f), true, -2.0f, -1.0f, 0},
        {"repeat far past the int range", kCurveInfinityClamp, kCurveInfinityRepeat, 3.0e9f, 0.0f, true, 3.0e9f, 3.0e9f,
         0},
        {"ping-pong after", kCurveInfinityClamp, kCurveInfinityPingPong, 1.25f, Ease(0.75f), false, 0, 0, 0},
        {"ping-pong before", kCurveInfinityPingPong, kCurveInfinityClamp, -0.25f, Ease(0.25f), false, 0, 0, 0},
        {"ping-pong on the way back", kCurveInfinityClamp, kCurveInfinityPingPong, 2.25f, Ease(0.25f), false, 0, 0, 0},
        {"clamped after", kCurveInfinityClamp, kCurveInfinityClamp, 7.0f, 1.0f, true, 1.0f, kInf, 0},
        {"clamped before", kCurveInfinityClamp, kCurveInfinityClamp, -3.0f, 0.0f, true, -1003.0f, 0.0f, 0},
        {"an unknown infinity clamps", kCurveInfinityClamp, 7, 3.0f, 1.0f, true, 1.0f, kInf, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new curve for each case starts without a usable cache, so what is found below comes
        // from this time alone.
        AnimationCurve<float> curve = MakeEaseCurve(c.pre, c.post);
        EXPECT_FLOAT_EQ(curve.Evaluate(c.time), c.value);
        EXPECT_FLOAT_EQ(curve.EvaluateClamped(c.time), c.value);
        // Read after both calls, so the bounds must also survive EvaluateClamped.
        const AnimationCurve<float>::Cache& cache = curve.GetCache();
        if (c.cacheTouched)
        {
            EXPECT_EQ(cache.segment, c.segment);
            EXPECT_FLOAT_EQ(cache.start, c.cacheStart);
            EXPECT_FLOAT_EQ(cache.end, c.cacheEnd);
        }
        else
        {
            EXPECT_EQ(cache.start, kInf) << "ping-pong leaves the cache invalid";
        }
    }
}

TEST(AnimationCurveEvaluate, ClampedEndsAreCachedAsConstants)
{
    AnimationCurve<float> curve = MakeCurve({{0.0f, 2.0f}, {1.0f, 5.0f}});
    EXPECT_EQ(curve.Evaluate(3.0f), 5.0f);
    const AnimationCurve<float>::Cache& cache = curve.GetCache();
    // A constant is the same cubic with a, b and c at zero, so a clamped time can be served from
    // the cache like one inside a segment.
    EXPECT_EQ(cache.a, 0.0f);
    EXPECT_EQ(cache.b, 0.0f);
    EXPECT_EQ(cache.c, 0.0f);
    EXPECT_EQ(cache.d, 5.0f);
    // Every later time is inside now and gives the last value.
    EXPECT_EQ(curve.Evaluate(1.0e6f), 5.0f);
    EXPECT_EQ(curve.GetCache().start, 1.0f);

    // -10 lies outside the cached 1 .. infinity, so the cache is filled again, from -10 - 1000 =
    // -1010 up to the first key.
    EXPECT_EQ(curve.Evaluate(-10.0f), 2.0f);
    EXPECT_FLOAT_EQ(curve.GetCache().start, -1010.0f);
    EXPECT_EQ(curve.GetCache().end, 0.0f);
    // -1009 is inside -1010 .. 0. A second fill would have moved the start to -2009.
    EXPECT_EQ(curve.Evaluate(-1009.0f), 2.0f);
    EXPECT_FLOAT_EQ(curve.GetCache().start, -1010.0f) << "still inside the reach of the first fill";
}

TEST(AnimationCurveEvaluate, ATimeOnAKeySelectsTheSegmentEndingThere)
{
    AnimationCurve<float> curve = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 4.0f}, {3.0f, 9.0f}});
    // One curve serves the cases in turn, so each time meets the cache of the case before. Time 1
    // belongs to segment 0, which ends there, not to segment 1; time 0 has no segment before it
    // and takes segment 0. At 1.5 the flat slopes give the middle of 1 and 4, which is 2.5.
    const struct
    {
        float time;
        int32_t segment;
        float value;
    } cases[] = {{0.0f, 0, 0.0f}, {1.0f, 0, 1.0f}, {2.0f, 1, 4.0f}, {3.0f, 2, 9.0f}, {1.5f, 1, 2.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        EXPECT_FLOAT_EQ(curve.Evaluate(c.time), c.value);
        EXPECT_EQ(curve.GetCache().segment, c.segment);
        // The bounds are strict: a key's own time is never inside.
        if (c.time != 1.5f)
        {
            EXPECT_FALSE(curve.GetCache().start < c.time && c.time < curve.GetCache().end);
        }
    }
}

TEST(AnimationCurveEvaluate, TheCacheHoldsTheSegmentPolynomialInSeconds)
{
    // Keys two seconds apart with slopes: u runs 0 .. 2, not 0 .. 1.
    AnimationCurve<float> curve = MakeCurve({{1.0f, 1.0f, 0.0f, 0.5f}, {3.0f, 2.0f, -1.0f, 0.0f}});
    // Only the filled cache is wanted, so the value is dropped. With u = 1 it is -0.375 + 0.75 +
    // 0.5 + 1 = 1.875.
    curve.Evaluate(2.0f);
    const AnimationCurve<float>::Cache& cache = curve.GetCache();
    // m0 = 1, m1 = -2, dv = 1: a = (1 - 2 - 2) / 8, b = (3 - 2 + 2) / 4.
    EXPECT_FLOAT_EQ(cache.a, -0.375f);
    EXPECT_FLOAT_EQ(cache.b, 0.75f);
    EXPECT_FLOAT_EQ(cache.c, 0.5f);
    EXPECT_FLOAT_EQ(cache.d, 1.0f);
    EXPECT_FLOAT_EQ(cache.start, 1.0f);
    EXPECT_FLOAT_EQ(cache.end, 3.0f);
}

// An infinite slope put into the cubic would give infinite or NaN values, so the segment is held
// constant instead. The side decides which key is held: a slope out of the first key holds the
// second key's 7, a slope into the second key holds the first key's 3.
TEST(AnimationCurveEvaluate, AnInfiniteSlopeHoldsTheSegmentAtOneKey)
{
    const struct
    {
        const char* what;
        AnimationCurve<float> curve;
        float held;
    } cases[] = {
        {"out of the first key", MakeCurve({{0.0f, 3.0f, 0.0f, kInf}, {1.0f, 7.0f}, {2.0f, 0.0f}}), 7.0f},
        {"into the second key", MakeCurve({{0.0f, 3.0f}, {1.0f, 7.0f, kInf, 0.0f}, {2.0f, 0.0f}}), 3.0f},
    };
    // Each case is copied, so that evaluating fills the copy's cache and leaves the const table
    // alone.
    for (auto c : cases)
    {
        SCOPED_TRACE(c.what);
        // Times close to both keys show that the hold covers the segment from end to end.
        for (float time : {0.001f, 0.5f, 0.999f})
        {
            EXPECT_EQ(c.curve.Evaluate(time), c.held);
            EXPECT_EQ(c.curve.EvaluateClamped(time), c.held);
        }
        EXPECT_FALSE(std::isnan(c.curve.Evaluate(1.5f))) << "the next segment is a plain one";
    }
}

TEST(AnimationCurveEvaluate, CurvesOfNoOrOneKeyNeverReadPastTheirKeys)
{
    AnimationCurve<float> empty;
    // Both infinities ask for wrapping, yet one key has no range to wrap over and gives its own
    // value.
    AnimationCurve<float> single = MakeCurve({{2.0f, 4.5f}}, kCurveInfinityRepeat, kCurveInfinityPingPong);
    AnimationCurve<Vector3f> emptyVector;
    AnimationCurve<Quaternionf> emptyRotation;
    // NaN is tried because every ordered comparison with it is false, so a check against the range
    // alone would not catch it.
    for (float time : {-5.0f, 0.0f, 2.0f, 9.0f, kInf, std::nanf("")})
    {
        SCOPED_TRACE(time);
        EXPECT_EQ(empty.Evaluate(time), 0.0f);
        EXPECT_EQ(empty.EvaluateClamped(time), 0.0f);
        EXPECT_EQ(single.Evaluate(time), 4.5f);
        EXPECT_EQ(single.EvaluateClamped(time), 4.5f);
        EXPECT_EQ(emptyVector.Evaluate(time), (Vector3f{0, 0, 0}));
        // No keys give four zeros, not the identity rotation, whose w would be 1.
        EXPECT_EQ(emptyRotation.Evaluate(time), (Quaternionf{0, 0, 0, 0}));
    }
    // The range of no keys runs backwards, from infinity to -infinity, so no time lies inside it.
    EXPECT_EQ(empty.GetRange().start, kInf);
    EXPECT_EQ(empty.GetRange().end, -kInf);
    EXPECT_EQ(empty.GetWrappedRange().start, kInf);
}

// Wrapping counts how often the length of the range fits into the time. Here that length is 1 - 1
// = 0, so both modes have to fall back to a clamp.
TEST(AnimationCurveEvaluate, RepeatAndPingPongOverAZeroLengthRangeClamp)
{
    for (int32_t infinity : {kCurveInfinityRepeat, kCurveInfinityPingPong})
    {
        SCOPED_TRACE(infinity);
        AnimationCurve<float> curve = CurveOfZeroLengthRange(infinity);
        ASSERT_EQ(curve.GetKeyCount(), 2);
        for (float time : {-4.0f, 0.5f, 1.0f, 3.0f, 1.0e9f})
        {
            SCOPED_TRACE(time);
            const float value = curve.Evaluate(time);
            EXPECT_TRUE(std::isfinite(value));
            EXPECT_EQ(curve.EvaluateClamped(time), value);
        }
        // Before and after the keys alike the value is 2, that of the first stored key, and not 3.
        EXPECT_EQ(curve.Evaluate(-4.0f), 2.0f);
        EXPECT_EQ(curve.Evaluate(5.0f), 2.0f);
    }
}

TEST(AnimationCurveEvaluate, CachedEvaluationAgreesWithTheUncachedOneInAnyOrder)
{
    // Twenty keys of uneven spacing and slopes, each way out of the keys.
    for (int32_t infinity : {kCurveInfinityClamp, kCurveInfinityRepeat, kCurveInfinityPingPong})
    {
        SCOPED_TRACE(infinity);
        AnimationCurve<float> curve;
        for (int i = 0; i < 20; ++i)
        {
            Keyframe<float> key;
            // The gaps between keys run 0.6, 0.6, 0.3 and over again, and the last key lies at
            // 9.6.
            key.time = float(i) * 0.5f + float(i % 3) * 0.1f;
            key.value = float((i * 7) % 5) - 2.0f;
            key.inSlope = float(i % 4) - 1.5f;
            key.outSlope = float(i % 3) - 1.0f;
            curve.AddKey(key);
        }
        curve.SetPreInfinity(infinity);
        curve.SetPostInfinity(infinity);
        std::vector<float> times;
        // Three orders stress the cache differently: small steps forward from -2 to 12.95, which
        // often stay in one segment, larger steps back, and jumps of about 4 or 8 seconds. Each
        // order leaves the keys at both ends.
        for (int i = -40; i < 260; ++i)
            times.push_back(float(i) * 0.05f);
        for (int i = 260; i > -40; i -= 7)
            times.push_back(float(i) * 0.05f + 0.013f);
        for (int i = 0; i < 60; ++i)
            times.push_back(float((i * 37) % 113) * 0.11f - 1.3f);
        // The two ways round differently, hence the tolerance; a stale cache would be off by far
        // more.
        for (float time : times)
            ASSERT_NEAR(curve.Evaluate(time), curve.EvaluateClamped(time), 2.0e-4f) << "at " << time;
    }
}

TEST(AnimationCurveEvaluate, VectorAndRotationCurvesEvaluateEachComponentAsAFloatCurve)
{
    // Both curves have keys at 0 and 2, because the components of one vector or rotation key share
    // its time.
    AnimationCurve<float> x = MakeCurve({{0.0f, 1.0f, 0.0f, 2.0f}, {2.0f, -1.0f, 0.5f, 0.0f}});
    AnimationCurve<float> y = MakeCurve({{0.0f, 0.0f, 0.0f, -1.0f}, {2.0f, 3.0f, 1.0f, 0.0f}});
    AnimationCurve<Vector3f> vector;
    AnimationCurve<Quaternionf> rotation;
    vector.SetComponentCurve(x, 0);
    vector.SetComponentCurve(y, 1);
    // Components count x, y, z, w from 0, so 3 is w and 2 is z. Those never set stay 0, as checked
    // below.
    rotation.SetComponentCurve(x, 3);
    rotation.SetComponentCurve(y, 2);
    for (float time : {0.0f, 0.3f, 1.0f, 1.7f, 2.0f, 3.0f})
    {
        SCOPED_TRACE(time);
        const Vector3f v = vector.Evaluate(time);
        EXPECT_FLOAT_EQ(v.x, x.EvaluateClamped(time));
        EXPECT_FLOAT_EQ(v.y, y.EvaluateClamped(time));
        EXPECT_EQ(v.z, 0.0f);
        const Quaternionf q = rotation.Evaluate(time);
        EXPECT_FLOAT_EQ(q.w, x.EvaluateClamped(time));
        EXPECT_FLOAT_EQ(q.z, y.EvaluateClamped(time));
        EXPECT_EQ(q.x, 0.0f);
    }
}

TEST(AnimationCurveEvaluate, SegmentSearchStartsAtTheHint)
{
    AnimationCurve<float> curve;
    for (int i = 0; i < 10; ++i)
        curve.AddKey({float(i), 0.0f, 0.0f, 0.0f});
    // Ten keys make segments 0 to 8. The hint may be right, one off, far off or no segment at all
    // (-1, 50), and must not change the answer. Time 4 gives segment 3, which ends there, and
    // times outside the keys give the first or last segment.
    const struct
    {
        int hint;
        float time;
        int segment;
    } cases[] = {
        {2, 3.5f, 3},  {2, 2.5f, 2},  {2, 4.0f, 3}, {5, 5.0f, 4},  {5, 3.5f, 3},  {5, 1.5f, 1},
        {-1, 8.5f, 8}, {50, 6.5f, 6}, {7, 9.0f, 8}, {0, -2.0f, 0}, {3, 12.0f, 8}, {-1, 0.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(curve.FindSegment(c.hint, c.time), c.segment) << "hint " << c.hint << " time " << c.time;
    // Here a time outside the open range gives -1 instead of the nearest segment; the first and
    // last key times count as outside.
    EXPECT_EQ(curve.FindSegmentInside(0.0f), -1);
    EXPECT_EQ(curve.FindSegmentInside(9.0f), -1);
    EXPECT_EQ(curve.FindSegmentInside(4.5f), 4);
}

// The way back is not exact: 0, 1 and the unknown 3 all become a clamp, and a clamp reads back as
// 8.
TEST(AnimationCurveEvaluate, WrapModesMapOntoInfinitiesAndBack)
{
    const struct
    {
        int32_t set;
        int32_t infinity;
        int32_t got;
    } cases[] = {{0, kCurveInfinityClamp, 8},    {1, kCurveInfinityClamp, 8}, {2, kCurveInfinityRepeat, 2},
                 {4, kCurveInfinityPingPong, 4}, {8, kCurveInfinityClamp, 8}, {3, kCurveInfinityClamp, 8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.set);
        AnimationCurve<float> curve = MakeEaseCurve();
        // Fills the cache first, as otherwise the check for an invalid one would prove nothing.
        curve.Evaluate(0.5f);
        curve.SetPreWrapMode(c.set);
        EXPECT_EQ(curve.GetCache().start, kInf) << "changing a wrap mode invalidates the cache";
        curve.SetPostWrapMode(c.set);
        EXPECT_EQ(curve.GetPreInfinity(), c.infinity);
        EXPECT_EQ(curve.GetPostInfinity(), c.infinity);
        EXPECT_EQ(curve.GetPreWrapMode(), c.got);
        EXPECT_EQ(curve.GetPostWrapMode(), c.got);
    }
}

// GetRange stays at the keys, 0.5 .. 2, whatever the infinities; only the wrapped range grows, and
// only on the side that repeats or ping-pongs.
TEST(AnimationCurveEvaluate, WrappedRangesOpenTheEndsThatRepeat)
{
    const struct
    {
        int32_t pre;
        int32_t post;
        float start;
        float end;
    } cases[] = {{kCurveInfinityClamp, kCurveInfinityClamp, 0.5f, 2.0f},
                 {kCurveInfinityRepeat, kCurveInfinityClamp, -kInf, 2.0f},
                 {kCurveInfinityClamp, kCurveInfinityPingPong, 0.5f, kInf}};
    for (const auto& c : cases)
    {
        AnimationCurve<float> curve = MakeCurve({{0.5f, 1.0f}, {2.0f, 0.0f}}, c.pre, c.post);
        EXPECT_EQ(curve.GetRange().start, 0.5f);
        EXPECT_EQ(curve.GetRange().end, 2.0f);
        EXPECT_EQ(curve.GetWrappedRange().start, c.start);
        EXPECT_EQ(curve.GetWrappedRange().end, c.end);
    }
}
} // namespace
