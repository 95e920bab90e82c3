/*
 * Checks the operations that edit the keys of an AnimationCurve: adding, moving, removing,
 * smoothing, cropping, looping, merging one component and turning quaternion keys. Each test
 * builds small curves, edits them and reads back key times, values and slopes, using
 * EvaluateClamped where a new key must lie on the existing curve. Two rules recur: keys stay in
 * ascending time order, and a refused add or move returns -1. Some tests evaluate a curve before
 * editing it, because the cache start must be infinity again afterwards.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include "Tests/Runtime/Animation/AnimationCurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Serves both as a key time that AddKey must refuse and as the cache start expected after an edit.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Keeps the stored order and sorts nothing, so comparing the result with an ascending list checks
// the order of the keys too.
std::vector<float> TimesOf(const AnimationCurve<float>& curve)
{
    std::vector<float> times;
    for (const Keyframe<float>& key : curve.GetKeys())
        times.push_back(key.time);
    return times;
}

TEST(AnimationCurveEdit, AddKeyKeepsTheTimeOrderAndRefusesATakenTime)
{
    AnimationCurve<float> curve;
    EXPECT_EQ(curve.AddKey({2.0f, 1.0f}), 0);
    // The returned index is the place the key took: time 0 goes in front of time 2, so both adds
    // return 0, and time 1 then lands between them at index 1.
    EXPECT_EQ(curve.AddKey({0.0f, 2.0f}), 0);
    EXPECT_EQ(curve.AddKey({1.0f, 3.0f}), 1);
    // Evaluating here, before the refused adds, gives the cache check at the end a curve that has
    // already been used.
    curve.Evaluate(0.5f);
    EXPECT_EQ(curve.AddKey({1.0f, 9.0f}), -1);
    EXPECT_EQ(curve.AddKey({std::nanf(""), 9.0f}), -1);
    EXPECT_EQ(curve.AddKey({kInf, 9.0f}), -1);
    EXPECT_EQ(TimesOf(curve), (std::vector<float>{0.0f, 1.0f, 2.0f}));
    // The refused add at time 1 carried the value 9, so a 3 here shows that the existing key was
    // not overwritten.
    EXPECT_EQ(curve.GetKey(1).value, 3.0f);
    EXPECT_EQ(curve.GetCache().start, kInf);
}

TEST(AnimationCurveEdit, MoveKeyKeepsTheOldTimeNextToAnotherKey)
{
    const struct
    {
        const char* what;
        int index;
        float newTime;
        // Index of the key after the move. A key that keeps its old time still returns its old
        // index; -1 is left for a bad index or a time that is not a number.
        int result;
        std::vector<float> times;
    } cases[] = {
        {"to a free time", 0, 1.5f, 1, {1.0f, 1.5f, 2.0f}},
        {"past the last key", 0, 4.0f, 2, {1.0f, 2.0f, 4.0f}},
        {"within 0.00001 of an inner key", 0, 1.000005f, 0, {0.0f, 1.0f, 2.0f}},
        {"within 0.00001 of the last key", 2, 1.000005f, 2, {0.0f, 1.0f, 2.0f}},
        {"onto the last key", 0, 2.0f, 0, {0.0f, 1.0f, 2.0f}},
        {"onto the first key", 2, 0.0f, 2, {0.0f, 1.0f, 2.0f}},
        {"to a time that is not a number", 1, std::nanf(""), -1, {0.0f, 1.0f, 2.0f}},
        {"an index past the keys", 3, 0.5f, -1, {0.0f, 1.0f, 2.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationCurve<float> curve = MakeCurve({{0.0f, 10.0f}, {1.0f, 11.0f}, {2.0f, 12.0f}});
        // The moved key keeps its own value, and the values 10, 11 and 12 differ, so the value at
        // the returned index tells which key it is. Index 3 has no key to read, hence the 0.
        const float movedValue = c.index < 3 ? curve.GetKey(c.index).value : 0.0f;
        EXPECT_EQ(curve.MoveKey(c.index, {c.newTime, movedValue, 0.0f, 0.0f}), c.result);
        EXPECT_EQ(TimesOf(curve), c.times);
        if (c.result >= 0)
        {
            EXPECT_EQ(curve.GetKey(c.result).value, movedValue);
        }
        ASSERT_EQ(curve.GetKeyCount(), 3) << "no key is ever lost";
    }
}

TEST(AnimationCurveEdit, RemoveKeyErasesOneKeyAndIgnoresIndicesOutside)
{
    AnimationCurve<float> curve = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}});
    curve.RemoveKey(1);
    curve.RemoveKey(-1);
    curve.RemoveKey(5);
    EXPECT_EQ(TimesOf(curve), (std::vector<float>{0.0f, 2.0f}));
}

TEST(AnimationCurveEdit, SmoothingTakesTheSlopesFromTheNeighbours)
{
    // AddKeySmooth smooths the new key and both neighbours each time.
    AnimationCurve<float> curve;
    EXPECT_EQ(curve.AddKeySmooth(0.0f, 0.0f), 0);
    EXPECT_EQ(curve.AddKeySmooth(2.0f, 0.0f), 1);
    EXPECT_EQ(curve.AddKeySmooth(1.0f, 1.0f), 1);
    EXPECT_EQ(curve.AddKeySmooth(1.0f, 5.0f), -1);
    // The end keys have one neighbour and take that side's slope, 1 and -1. The middle key takes
    // the mean, 0. Key 0 had slope 0 while its neighbour was the key at time 2, so the 1 shows it
    // was smoothed again.
    const float expected[] = {1.0f, 0.0f, -1.0f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(curve.GetKey(i).inSlope, expected[i]) << i;
        EXPECT_FLOAT_EQ(curve.GetKey(i).outSlope, expected[i]) << i;
    }

    // Weights lean on one neighbour: the next one at -1, the previous at 1.
    AnimationCurve<float> weighted = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {3.0f, 0.0f}});
    // The slope is 1 from the previous key and (0 - 1) / (3 - 1) = -0.5 towards the next.
    weighted.SmoothTangents(1, -1.0f);
    EXPECT_FLOAT_EQ(weighted.GetKey(1).outSlope, -0.5f);
    weighted.SmoothTangents(1, 1.0f);
    EXPECT_FLOAT_EQ(weighted.GetKey(1).outSlope, 1.0f);

    // Keys closer than 0.00001 divide by nothing: that side counts zero.
    AnimationCurve<float> close = MakeCurve({{0.0f, 0.0f}, {0.000005f, 1.0f}, {1.0f, 3.0f}});
    // The near side counts as 0 but still takes part in the mean: the far side gives about 2, so
    // the result is about 1.
    close.SmoothTangents(1, 0.0f);
    EXPECT_NEAR(close.GetKey(1).outSlope, 1.0f, 1.0e-4f);
    close.SmoothTangents(0, 0.0f);
    EXPECT_EQ(close.GetKey(0).outSlope, 0.0f);
}

TEST(AnimationCurveEdit, LoopedSmoothingMeetsAtBothEnds)
{
    // Around the loop key 0's previous neighbour is the key before the last
    // one, a period earlier; the last key's next is key 1, a period later.
    AnimationCurve<float> curve = MakeCurve({{0.0f, 0.0f}, {1.0f, 2.0f}, {3.0f, 0.0f}});
    // The period is 3, so key 1 also stands at time -2 with value 2. Key 0 then has slope -1
    // before it and 2 after it, mean 0.5. Key 2 sees key 1 again at time 4 and gets the same two
    // slopes.
    curve.SmoothTangentsLooped(0, 0.0f);
    curve.SmoothTangentsLooped(2, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 0.5f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, 0.5f);
    // Inner keys have neighbours of their own.
    curve.SmoothTangentsLooped(1, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, 0.5f);
}

TEST(AnimationCurveEdit, KeyAtTimeLiesOnTheCurve)
{
    AnimationCurve<float> curve = MakeCurve({{0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 4.0f, 3.0f, 0.0f}});
    const Keyframe<float> mid = curve.KeyAtTime(0.5f);
    EXPECT_EQ(mid.time, 0.5f);
    EXPECT_FLOAT_EQ(mid.value, curve.EvaluateClamped(0.5f));
    // A central difference over 0.002 stands in for the exact derivative, so the comparison below
    // needs a wide tolerance.
    const float slope = (curve.EvaluateClamped(0.501f) - curve.EvaluateClamped(0.499f)) / 0.002f;
    EXPECT_NEAR(mid.inSlope, slope, 1.0e-2f);
    EXPECT_EQ(mid.outSlope, mid.inSlope);

    const Keyframe<float> before = curve.KeyAtTime(-1.0f);
    EXPECT_EQ(before.value, 0.0f);
    // Outside the keys the curve is held flat: the slope is 0 although the first key leaves with
    // slope 1 and the last one arrives with slope 3.
    EXPECT_EQ(before.outSlope, 0.0f);
    const Keyframe<float> after = curve.KeyAtTime(5.0f);
    EXPECT_EQ(after.value, 4.0f);
    EXPECT_EQ(after.inSlope, 0.0f);

    AnimationCurve<float> steep = MakeCurve({{0.0f, 0.0f}, {1.0e-7f, 1.0f}});
    // A rise of 1 within 1.0e-7 has a mean slope of 10000000, so the expected value is a limit on
    // the slope and not the slope itself.
    EXPECT_EQ(steep.KeyAtTime(0.5e-7f).outSlope, 5729578.0f);
}

TEST(AnimationCurveEdit, FramesAreFoundAtOrAfterAndAtOrBefore)
{
    // Rate 10: keys at frames 0, 10 and 25.
    AnimationCurve<float> curve = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.5f, 0.0f}});
    const struct
    {
        float frame;
        int atOrAfter;
        // Both searches return a key index, or -1 when no key lies on that side. Frame 24 is time
        // 2.4, between key 1 at 1.0 and key 2 at 2.5.
        int atOrBefore;
    } cases[] = {{0, 0, 0}, {5, 1, 0}, {10, 1, 1}, {24, 2, 1}, {25, 2, 2}, {30, -1, 2}, {-3, 0, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(curve.FindKeyAtOrAfterFrame(c.frame, 10.0f), c.atOrAfter);
        EXPECT_EQ(curve.FindKeyAtOrBeforeFrame(c.frame, 10.0f), c.atOrBefore);
    }
}

TEST(AnimationCurveEdit, CropKeepsTheKeysInsideAndCutsOnTheCurve)
{
    const AnimationCurve<float> original = [&]
    {
        AnimationCurve<float> curve = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}});
        // Gives the keys slopes 1, 0 and -1, so a cut between keys has to follow a curve with
        // sloped ends.
        for (int i = 0; i < 3; ++i)
            curve.SmoothTangents(i, 0.0f);
        return curve;
    }();
    const struct
    {
        const char* what;
        int first;
        int last;
        // Times after the crop, moved so that the cut start becomes 0. Frames 5 to 15 keep the key
        // at 1.0 and add cuts at 0.5 and 1.5, which gives 0, 0.5 and 1.0. Frames are first limited
        // to the curve, so 30 to 40 shrinks to its last frame and leaves nothing.
        std::vector<float> times;
    } cases[] = {
        {"both cuts between keys", 5, 15, {0.0f, 0.5f, 1.0f}},
        {"cuts on keys", 0, 10, {0.0f, 1.0f}},
        {"the whole curve and beyond", -10, 40, {0.0f, 1.0f, 2.0f}},
        {"one cut on a key", 0, 15, {0.0f, 1.0f, 1.5f}},
        {"no key inside", 12, 18, {0.0f, 0.6f}},
        {"limited to one frame", 30, 40, {}},
        {"the same frame", 7, 7, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationCurve<float> curve = original;
        curve.Evaluate(1.2f);
        curve.Crop(c.first, c.last, 10.0f);
        ASSERT_EQ(curve.GetKeyCount(), int(c.times.size()));
        // Turns a cropped time back into a time on the original. A first frame before the curve
        // moves nothing, hence the lower bound of 0.
        const float start = std::max(0.0f, float(c.first) / 10.0f);
        for (int i = 0; i < curve.GetKeyCount(); ++i)
        {
            EXPECT_NEAR(curve.GetKey(i).time, c.times[size_t(i)], 1.0e-6f) << i;
            EXPECT_NEAR(curve.GetKey(i).value, original.EvaluateClamped(curve.GetKey(i).time + start), 1.0e-6f) << i;
        }
        EXPECT_EQ(curve.GetCache().start, kInf);
    }

    AnimationCurve<float> single = MakeCurve({{0.5f, 3.0f}});
    single.Crop(0, 100, 60.0f);
    // The key at 0.5 lies inside the frames, yet a curve of one key spans a single frame and so
    // ends up empty.
    EXPECT_EQ(single.GetKeyCount(), 0);

    // Frames mean nothing without a usable rate (a file may hold any).
    for (float rate : {0.0f, -10.0f, std::nanf(""), kInf})
    {
        AnimationCurve<float> curve = original;
        curve.Crop(5, 15, rate);
        EXPECT_EQ(curve.GetKeys(), original.GetKeys()) << rate;
    }
}

TEST(AnimationCurveEdit, ALoopKeyRepeatsTheFirstKeyAndSmoothsBothEnds)
{
    AnimationCurve<float> curve = MakeCurve({{0.0f, 0.0f, 0.0f, 3.0f}, {1.0f, 1.0f}});
    // Frame 2 at rate 1 is time 2. With that period key 1 also stands at time -1, so key 0 has
    // slopes -1 and 1 around it and its old slope of 3 becomes 0.
    curve.AddLoopKey(2, 1.0f);
    ASSERT_EQ(TimesOf(curve), (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(curve.GetKey(2).value, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, 0.0f);

    AnimationCurve<float> single = MakeCurve({{0.0f, 4.0f}});
    single.AddLoopKey(2, 1.0f);
    EXPECT_EQ(single.GetKeyCount(), 1);
}

TEST(AnimationCurveEdit, AComponentCurveMergesIntoItsComponent)
{
    // Into an empty curve: one key per float key, the other components 0.
    AnimationCurve<float> y = MakeCurve({{0.0f, 1.0f, 0.5f, 0.5f}, {1.0f, 2.0f, -1.0f, -1.0f}});
    AnimationCurve<Vector3f> position;
    position.SetComponentCurve(y, 1);
    ASSERT_EQ(position.GetKeyCount(), 2);
    EXPECT_EQ(position.GetKey(0).value, (Vector3f{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(position.GetKey(1).value, (Vector3f{0.0f, 2.0f, 0.0f}));
    EXPECT_EQ(position.GetKey(1).inSlope, (Vector3f{0.0f, -1.0f, 0.0f}));

    // A float key between two keys adds one lying on the curve; its own
    // component follows the float curve, every key's does.
    AnimationCurve<float> x = MakeCurve({{0.5f, 7.0f}, {0.501f, 8.0f}});
    position.SetComponentCurve(x, 0);
    ASSERT_EQ(position.GetKeyCount(), 3) << "keys closer than 0.002 count as one";
    EXPECT_EQ(position.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(position.GetKey(1).value.y, y.EvaluateClamped(0.5f));
    EXPECT_EQ(position.GetKey(1).value.x, 7.0f);
    // Key 0 lies before the first float key and key 2 after the last, so they take the held end
    // values 7 and 8.
    EXPECT_EQ(position.GetKey(0).value.x, 7.0f);
    EXPECT_EQ(position.GetKey(2).value.x, 8.0f);

    // Into a curve of one key: that key copied to each float key's time.
    AnimationCurve<Vector3f> single;
    single.AddKey({0.0f, Vector3f{1, 2, 3}, Vector3f{0, 0, 0}, Vector3f{0, 0, 0}});
    AnimationCurve<float> z = MakeCurve({{1.0f, 5.0f}, {2.0f, 6.0f}});
    single.SetComponentCurve(z, 2);
    ASSERT_EQ(single.GetKeyCount(), 3);
    EXPECT_EQ(single.GetKey(1).value, (Vector3f{1, 2, 5}));
    EXPECT_EQ(single.GetKey(2).value, (Vector3f{1, 2, 6}));
}

TEST(AnimationCurveEdit, QuaternionKeysTurnToTheSideOfTheirPredecessor)
{
    const Quaternionf a{0.0f, 0.0f, 0.0f, 1.0f};
    // The dot product with a is -0.8, so b lies on the opposite side and is negated. The last key
    // is compared with the turned -b, which gives 0.8, and stays as it is.
    const Quaternionf b{0.0f, 0.0f, 0.6f, -0.8f};
    AnimationCurve<Quaternionf> curve;
    curve.AddKey({0.0f, a, a, a});
    curve.AddKey({1.0f, b, a, a});
    curve.AddKey({2.0f, a, a, a});
    curve.MakeQuaternionKeysContinuous();
    EXPECT_EQ(curve.GetKey(0).value, a);
    EXPECT_EQ(curve.GetKey(1).value, -b);
    EXPECT_EQ(curve.GetKey(2).value, a);
    // Smoothed: the middle key's slope is the mean of both sides.
    EXPECT_EQ(curve.GetKey(1).outSlope, (Quaternionf{0.0f, 0.0f, 0.0f, 0.0f}));
    // The end key takes its only side: -b minus a over one second is -0.6 in z and 0.8 - 1 = -0.2
    // in w.
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope.z, -0.6f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope.w, -0.2f);

    AnimationCurve<Quaternionf> loop;
    loop.AddKey({0.0f, a, a, a});
    loop.AddKey({1.0f, b, a, a});
    // Turns the last key and leaves the first alone.
    loop.MatchLastQuaternionKey();
    EXPECT_EQ(loop.GetKey(1).value, -b);
    EXPECT_EQ(loop.GetKey(0).value, a);
}
} // namespace
