/*
 * Evaluates and edits curves made of keys joined by cubic Hermite segments. EvaluateAndFillCache
 * turns the segment around a time into polynomial coefficients in m_Cache, so that nearby times
 * need no new search, while EvaluateClamped computes its value directly and takes only a search
 * hint from the cache. Searching relies on keys sorted by finite times: AddKey keeps that order
 * and AfterRead restores it for keys that arrive in bulk. Code that changes keys or infinity modes
 * has to invalidate the cache, or evaluation would go on using old coefficients.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include "Runtime/Animation/AnimationTime.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Serves as the open end of a range or cached span, and as the slope that marks a stepped segment.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Spans this short count as zero in divisions.
constexpr float kSpanEpsilon = 0.00001f;
// Keys of a merged component curve closer than this count as one.
constexpr float kMergeDistance = 0.002f;
// The cached path stretches shorter segments to this length.
constexpr float kShortestCachedSegment = 0.0001f;
// How far back a clamped pre-infinity stays cached from the time that
// filled it.
constexpr float kClampedPreInfinityReach = 1000.0f;
// A slope made over a segment shorter than this stands for a vertical one.
constexpr float kShortestSlopeSegment = 1.7453293e-7f;
// Finite, so a key carrying it is not taken for a stepped one.
constexpr float kVerticalSlope = 5729578.0f;

// u runs from 0 at p0 to 1 at p1, and m0 and m1 are slopes already multiplied by the segment's
// length. Halfway, at u = 0.5, the weights are 0.5, 0.125, -0.125 and 0.5.
template <class T> T HermiteInterpolate(float u, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    return p0 * (2.0f * u3 - 3.0f * u2 + 1.0f) + m0 * (u3 - 2.0f * u2 + u) + m1 * (u3 - u2) +
           p1 * (3.0f * u2 - 2.0f * u3);
}

// The derivative is by u and not by time, so callers divide it by the segment's length. At u = 0
// only m0 is left, at u = 1 only m1.
template <class T> T HermiteDerivative(float u, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float u2 = u * u;
    return p0 * (6.0f * u2 - 6.0f * u) + m0 * (3.0f * u2 - 4.0f * u + 1.0f) + m1 * (3.0f * u2 - 2.0f * u) +
           p1 * (6.0f * u - 6.0f * u2);
}

// difference / span, or zero over a span too short to divide by.
template <class T> T GuardedDivide(const T& difference, float span)
{
    if (std::fabs(span) <= kSpanEpsilon)
        return CurveValueTraits<T>::Zero();
    return difference / span;
}

// A key's frame: time x rate rounded half away from zero, kept as a float so
// that any stored time has one.
float FrameOf(float time, float rate)
{
    return std::round(time * rate);
}

// A component whose slope out of k0 is +infinity holds k1's value over the
// whole segment, one whose slope into k1 is +infinity holds k0's. Rotations
// have no stepped segments. apply(component, held value) is called for each
// stepped component.
template <class T, class Apply> void ForEachSteppedComponent(const Keyframe<T>& k0, const Keyframe<T>& k1, Apply apply)
{
    if constexpr (!std::is_same_v<T, Quaternionf>)
    {
        using Traits = CurveValueTraits<T>;
        for (int i = 0; i < Traits::kComponentCount; ++i)
        {
            // Out of k0 is tested first, so when both slopes are +infinity k1's value is held. A
            // slope of -infinity does not count as a step.
            if (Traits::Component(k0.outSlope, i) == kInfinity)
                apply(i, Traits::Component(k1.value, i));
            else if (Traits::Component(k1.inSlope, i) == kInfinity)
                apply(i, Traits::Component(k0.value, i));
        }
    }
}

// Strictly less, so std::lower_bound stops at the first key at or after the time, an exact hit
// included.
template <class T> bool KeyTimeLess(const Keyframe<T>& key, float time)
{
    return key.time < time;
}
} // namespace

// Answers a time and leaves the cache covering a span around it where it can. Curves of no key or
// one key and mirrored times leave the cache untouched; repeated times cache a shifted segment,
// and clamped times cache a constant.
template <class T> T AnimationCurve<T>::EvaluateAndFillCache(float time)
{
    const size_t count = m_Curve.size();
    if (count == 0)
        return Traits::Zero();
    if (count == 1)
        return m_Curve[0].value;

    const float begin = m_Curve.front().time;
    const float end = m_Curve.back().time;
    const bool after = time > end;
    if (after || time < begin)
    {
        int32_t infinity = after ? m_PostInfinity : m_PreInfinity;
        // Repeating or mirroring nothing would divide by zero.
        if (!(end > begin))
            infinity = kCurveInfinityClamp;
        // A mirrored cycle runs through its segments backwards, which FillCache cannot express by
        // shifting a segment in time, so these times are computed directly.
        if (infinity == kCurveInfinityPingPong)
            return EvaluateClamped(time);
        if (infinity == kCurveInfinityRepeat)
        {
            // The cache is moved onto the repeated interval, so the next
            // calls of this cycle stay inside it.
            const float wrapped = RepeatTime(time, begin, end);
            // If time 6 wraps to 2 on keys at 1 and 3, the offset is 4 and the cached span becomes
            // 5 .. 7, which contains the unwrapped time.
            FillCache(FindSegment(m_Cache.segment, wrapped), time - wrapped);
            return EvaluateCachedSegment(time);
        }
        // EvaluateClamped is asked for the end itself, which it does not wrap, so the held value
        // is the one the curve really takes there, stepped segments included.
        if (after)
            FillCacheConstant(end, kInfinity, EvaluateClamped(end));
        else
            FillCacheConstant(time - kClampedPreInfinityReach, begin, EvaluateClamped(begin));
        // The other three coefficients are zero, so d alone is the value.
        return m_Cache.d;
    }
    FillCache(FindSegment(m_Cache.segment, time), 0.0f);
    return EvaluateCachedSegment(time);
}

// Needs keys at segment and segment + 1. With x the time since the span's start, the value is ((a
// * x + b) * x + c) * x + d. Keys (0, 0) and (2, 4) with flat slopes give a = -8 / 8 = -1 and b =
// 12 / 4 = 3, so x = 1 yields 2 and x = 2 yields 4.
template <class T> void AnimationCurve<T>::FillCache(int segment, float timeOffset)
{
    const Key& k0 = m_Curve[size_t(segment)];
    const Key& k1 = m_Curve[size_t(segment) + 1];
    m_Cache.segment = segment;
    // Only the span is shifted. The coefficients count from its start, so they are the same for
    // every repetition.
    m_Cache.start = k0.time + timeOffset;
    m_Cache.end = k1.time + timeOffset;

    float dt = k1.time - k0.time;
    // Keys of equal time would otherwise divide by zero below.
    if (dt < kShortestCachedSegment)
        dt = kShortestCachedSegment;
    const T dv = k1.value - k0.value;
    const T m0 = k0.outSlope * dt;
    const T m1 = k1.inSlope * dt;
    // One division: a segment change is the costly step of evaluation.
    const float inverseDt = 1.0f / dt;
    const float inverseDt2 = inverseDt * inverseDt;
    m_Cache.a = (m0 + m1 - dv * 2.0f) * (inverseDt2 * inverseDt);
    m_Cache.b = (dv * 3.0f - m0 * 2.0f - m1) * inverseDt2;
    m_Cache.c = k0.outSlope;
    m_Cache.d = k0.value;
    // Has to come last: an infinite slope has already spoiled a, b and c for its component, and
    // this overwrites them with a constant.
    ForEachSteppedComponent(k0, k1,
                            [this](int i, float held)
                            {
                                Traits::Component(m_Cache.a, i) = 0.0f;
                                Traits::Component(m_Cache.b, i) = 0.0f;
                                Traits::Component(m_Cache.c, i) = 0.0f;
                                Traits::Component(m_Cache.d, i) = held;
                            });
}

// Leaves m_Cache.segment alone, so the last real segment remains the hint for the next search.
template <class T> void AnimationCurve<T>::FillCacheConstant(float start, float end, const T& value)
{
    m_Cache.start = start;
    m_Cache.end = end;
    m_Cache.a = Traits::Zero();
    m_Cache.b = Traits::Zero();
    m_Cache.c = Traits::Zero();
    m_Cache.d = value;
}

// Maps a time outside the keys to one inside, by the mode of the side it lies on. Times within the
// keys come back unchanged. Needs at least one key.
template <class T> float AnimationCurve<T>::WrapTime(float time) const
{
    const float begin = m_Curve.front().time;
    const float end = m_Curve.back().time;
    int32_t infinity;
    if (time < begin)
        infinity = m_PreInfinity;
    else if (time > end)
        infinity = m_PostInfinity;
    else
        return time;
    // Keys that all share one time leave no period to repeat or mirror.
    if (!(end > begin))
        infinity = kCurveInfinityClamp;
    if (infinity == kCurveInfinityPingPong)
        return begin + PingPongTime(time - begin, end - begin);
    if (infinity == kCurveInfinityRepeat)
        return RepeatTime(time, begin, end);
    return time < begin ? begin : end;
}

// Despite its name it follows the infinity modes through WrapTime. It never writes the cache,
// which lets const callers use it.
template <class T> T AnimationCurve<T>::EvaluateClamped(float time) const
{
    const size_t count = m_Curve.size();
    if (count == 0)
        return Traits::Zero();
    if (count == 1)
        return m_Curve[0].value;

    const float wrapped = WrapTime(time);
    const int segment = FindSegment(m_Cache.segment, wrapped);
    const Key& k0 = m_Curve[size_t(segment)];
    const Key& k1 = m_Curve[size_t(segment) + 1];
    const float dt = k1.time - k0.time;
    // Keys of equal time (only a file can hold them) make a segment of no
    // length, which starts at its first key.
    const float u = dt > 0.0f ? (wrapped - k0.time) / dt : 0.0f;
    T value = HermiteInterpolate(u, k0.value, k0.outSlope * dt, k1.inSlope * dt, k1.value);
    // Replaces the components in which an infinite slope has made the interpolation meaningless.
    ForEachSteppedComponent(k0, k1, [&value](int i, float held) { Traits::Component(value, i) = held; });
    return value;
}

// Returns the segment whose first key lies before the time and whose second lies at or after it.
// For keys at 0, 1 and 2, time 1 gives segment 0. Times outside get the nearest end segment: 0
// gives 0 and 5 gives 1. With fewer than two keys the result is 0, though no such segment exists.
// The hint affects only the speed, never the result.
template <class T> int AnimationCurve<T>::FindSegment(int hint, float time) const
{
    const int count = GetKeyCount();
    if (count < 2)
        return 0;
    // The hint's segment and the two after it, or the three before it, are
    // tried before the bisection, as far as the keys reach.
    if (hint >= 0 && hint <= count - 2)
    {
        if (time > m_Curve[size_t(hint)].time)
        {
            const int lastTried = std::min(hint + 2, count - 2);
            for (int segment = hint; segment <= lastTried; ++segment)
            {
                if (time <= m_Curve[size_t(segment) + 1].time)
                    return segment;
            }
        }
        else
        {
            const int lastTried = std::max(hint - 3, 0);
            for (int segment = hint - 1; segment >= lastTried; --segment)
            {
                if (m_Curve[size_t(segment)].time < time)
                    return segment;
            }
        }
    }
    const auto found = std::lower_bound(m_Curve.begin(), m_Curve.end(), time, KeyTimeLess<T>);
    // The key found ends the segment, so the segment starts one earlier. This is -1 at or before
    // the first key, which the clamp turns into 0.
    const int segment = static_cast<int>(found - m_Curve.begin()) - 1;
    return std::clamp(segment, 0, count - 2);
}

// Unlike FindSegment it does not clamp: times at or beyond either end key give -1, as does a time
// that is not a number.
template <class T> int AnimationCurve<T>::FindSegmentInside(float time) const
{
    if (m_Curve.size() < 2 || !(time > m_Curve.front().time && time < m_Curve.back().time))
        return -1;
    return FindSegment(-1, time);
}

// Inserts at the sorted position and returns the new index. Returns -1, with the keys unchanged,
// for a time that is not finite or that a key already has exactly.
template <class T> int AnimationCurve<T>::AddKey(const Key& key)
{
    // A time that is not a number would break the order every search needs.
    if (!std::isfinite(key.time))
        return -1;
    InvalidateCache();
    const auto found = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time, KeyTimeLess<T>);
    if (found != m_Curve.end() && found->time == key.time)
        return -1;
    const int index = static_cast<int>(found - m_Curve.begin());
    m_Curve.insert(found, key);
    return index;
}

template <class T> int AnimationCurve<T>::AddKeySmooth(float time, const T& value)
{
    Key key;
    key.time = time;
    key.value = value;
    const int index = AddKey(key);
    if (index == -1)
        return -1;
    // The neighbours' slopes depend on the new key as well, so up to three keys are smoothed.
    if (index > 0)
        SmoothTangents(index - 1, 0.0f);
    SmoothTangents(index, 0.0f);
    if (index + 1 < GetKeyCount())
        SmoothTangents(index + 1, 0.0f);
    return index;
}

// An index out of range is ignored. The neighbours keep their slopes.
template <class T> void AnimationCurve<T>::RemoveKey(int index)
{
    if (index < 0 || index >= GetKeyCount())
        return;
    InvalidateCache();
    m_Curve.erase(m_Curve.begin() + index);
}

// Takes the key out, checks the wanted time against the remaining keys and inserts it again. On a
// collision the key keeps its old time but still takes the new value and slopes. The returned
// index can differ from the one passed in, since the key may pass others.
template <class T> int AnimationCurve<T>::MoveKey(int index, const Key& key)
{
    if (index < 0 || index >= GetKeyCount())
        return -1;
    const Key old = m_Curve[size_t(index)];
    m_Curve.erase(m_Curve.begin() + index);

    Key moved = key;
    const int count = GetKeyCount();
    const int segment = FindSegmentInside(moved.time);
    auto collides = [&](int i)
    {
        // Indices beyond the ends fold onto the end keys, so a segment of -1 tests the first key.
        // The count test below keeps this from running on an empty list, where the upper bound
        // would be -1.
        i = std::clamp(i, 0, count - 1);
        return std::fabs(m_Curve[size_t(i)].time - moved.time) <= kSpanEpsilon;
    };
    // The last key is tested separately because a time at or past it gives segment -1. With 0, 1
    // and 2, moving the key at 2 to 1 leaves 0 and 1, hits the last key and falls back to 2.
    if (count > 0 && (collides(segment - 1) || collides(segment) || collides(segment + 1) || collides(count - 1)))
        moved.time = old.time;

    const int result = AddKey(moved);
    if (result == -1)
    {
        // Never lose the key the caller meant to move.
        m_Curve.insert(m_Curve.begin() + index, old);
        InvalidateCache();
    }
    return result;
}

// Gives a key one slope on both sides, from the straight lines to its neighbours. Weight 0
// averages them, -1 takes only the line to the next key and 1 only that from the previous. Keys
// (0, 0), (1, 2) and (3, 2) give the middle one (0 + 2) / 2 = 1. End keys have one neighbour and
// ignore the weight.
template <class T> void AnimationCurve<T>::SmoothTangents(int index, float weight)
{
    const int count = GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    const size_t i = size_t(index);
    T slope;
    if (index == 0)
        slope = GuardedDivide(m_Curve[1].value - m_Curve[0].value, m_Curve[1].time - m_Curve[0].time);
    else if (index == count - 1)
        slope = GuardedDivide(m_Curve[i].value - m_Curve[i - 1].value, m_Curve[i].time - m_Curve[i - 1].time);
    else
        slope = GuardedDivide(m_Curve[i + 1].value - m_Curve[i].value, m_Curve[i + 1].time - m_Curve[i].time) *
                    ((1.0f - weight) * 0.5f) +
                GuardedDivide(m_Curve[i].value - m_Curve[i - 1].value, m_Curve[i].time - m_Curve[i - 1].time) *
                    ((1.0f + weight) * 0.5f);
    m_Curve[i].inSlope = slope;
    m_Curve[i].outSlope = slope;
    InvalidateCache();
}

// As SmoothTangents, but the ends look around the loop. With keys at 0, 1 and 4 the period is 4:
// the key before the first is the one at 1, seen at -3, and the key after the last is the same
// one, seen at 5.
template <class T> void AnimationCurve<T>::SmoothTangentsLooped(int index, float weight)
{
    const int count = GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    // The last key stands for the first one a period later, so the neighbour
    // taken around an end sits a period away.
    const float period = m_Curve.back().time - m_Curve.front().time;
    const Key& key = m_Curve[size_t(index)];
    const Key& previous = m_Curve[size_t(index == 0 ? count - 2 : index - 1)];
    const Key& next = m_Curve[size_t(index == count - 1 ? 1 : index + 1)];
    const float previousTime = index == 0 ? previous.time - period : previous.time;
    const float nextTime = index == count - 1 ? next.time + period : next.time;
    const T slope = GuardedDivide(next.value - key.value, nextTime - key.time) * ((1.0f - weight) * 0.5f) +
                    GuardedDivide(key.value - previous.value, key.time - previousTime) * ((1.0f + weight) * 0.5f);
    m_Curve[size_t(index)].inSlope = slope;
    m_Curve[size_t(index)].outSlope = slope;
    InvalidateCache();
}

// Every mode other than loop and ping-pong becomes a clamp.
template <class T> int32_t AnimationCurve<T>::InfinityOf(int32_t wrapMode)
{
    if (wrapMode == kWrapModeLoop)
        return kCurveInfinityRepeat;
    if (wrapMode == kWrapModePingPong)
        return kCurveInfinityPingPong;
    return kCurveInfinityClamp;
}

// Not a full inverse of InfinityOf: whatever mode led to a clamp comes back as clamp forever.
template <class T> int32_t AnimationCurve<T>::WrapModeOf(int32_t infinity)
{
    if (infinity == kCurveInfinityRepeat)
        return kWrapModeLoop;
    if (infinity == kCurveInfinityPingPong)
        return kWrapModePingPong;
    return kWrapModeClampForever;
}

template <class T> void AnimationCurve<T>::SetPreWrapMode(int32_t wrapMode)
{
    SetPreInfinity(InfinityOf(wrapMode));
}

template <class T> void AnimationCurve<T>::SetPostWrapMode(int32_t wrapMode)
{
    SetPostInfinity(InfinityOf(wrapMode));
}

template <class T> void AnimationCurve<T>::SetPreInfinity(int32_t infinity)
{
    m_PreInfinity = infinity;
    // The cached span may lie outside the keys, where it was built for the old mode.
    InvalidateCache();
}

template <class T> void AnimationCurve<T>::SetPostInfinity(int32_t infinity)
{
    m_PostInfinity = infinity;
    InvalidateCache();
}

template <class T> CurveTimeRange AnimationCurve<T>::GetRange() const
{
    // An inside-out range, so that merging it with others by minimum and maximum changes nothing.
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve.front().time, m_Curve.back().time};
}

template <class T> CurveTimeRange AnimationCurve<T>::GetWrappedRange() const
{
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    auto wraps = [](int32_t infinity)
    { return infinity == kCurveInfinityRepeat || infinity == kCurveInfinityPingPong; };
    // Each side is decided on its own: a curve that clamps before and repeats after, with keys at
    // 1 and 3, covers 1 to +infinity.
    return {wraps(m_PreInfinity) ? -kInfinity : m_Curve.front().time,
            wraps(m_PostInfinity) ? kInfinity : m_Curve.back().time};
}

template <class T> typename AnimationCurve<T>::Key AnimationCurve<T>::KeyAtTime(float time) const
{
    return KeyAtTime(FindSegment(-1, time), time);
}

// Makes a key lying on the curve at the given time without inserting it. A time outside the
// segment takes the value of the nearer key and no computed slope.
template <class T> typename AnimationCurve<T>::Key AnimationCurve<T>::KeyAtTime(int segment, float time) const
{
    Key key;
    key.time = time;
    if (m_Curve.size() < 2)
    {
        if (!m_Curve.empty())
            key.value = m_Curve[0].value;
        return key;
    }
    segment = std::clamp(segment, 0, GetKeyCount() - 2);
    const Key& k0 = m_Curve[size_t(segment)];
    const Key& k1 = m_Curve[size_t(segment) + 1];
    const float dt = k1.time - k0.time;
    const float s = dt > 0.0f ? (time - k0.time) / dt : 0.0f;
    // The tolerance applies to the fraction and not to the time, so a segment 2 long allows
    // 0.00002.
    if (s < -kSpanEpsilon)
    {
        key.value = k0.value;
        return key;
    }
    if (s > 1.0f + kSpanEpsilon)
    {
        key.value = k1.value;
        return key;
    }
    const T m0 = k0.outSlope * dt;
    const T m1 = k1.inSlope * dt;
    key.value = HermiteInterpolate(s, k0.value, m0, m1, k1.value);
    const T slope = dt > kShortestSlopeSegment ? HermiteDerivative(s, k0.value, m0, m1, k1.value) / dt
                                               : Traits::Filled(kVerticalSlope);
    // The same slope goes to both sides, so inserting the key splits the cubic without changing
    // its shape.
    key.inSlope = slope;
    key.outSlope = slope;
    return key;
}

// The key at or after frame (after = true) or at or before it: the first key
// not earlier than the frame's time when its frame passes the test, else the
// key before it when that one does.
template <class T> int AnimationCurve<T>::FindKeyNearFrame(float frame, float rate, bool after) const
{
    const int count = GetKeyCount();
    if (count == 0)
        return -1;
    auto passes = [&](int index)
    {
        const float keyFrame = FrameOf(m_Curve[size_t(index)].time, rate);
        return after ? keyFrame >= frame : keyFrame <= frame;
    };
    // The search compares times but the test compares rounded frames, so the key before may still
    // match. At rate 10 with keys at 0, 0.48 and 0.9, looking at or before frame 5 first lands on
    // 0.9, whose frame 9 fails, then accepts 0.48, which rounds to 5.
    const auto found = std::lower_bound(m_Curve.begin(), m_Curve.end(), frame / rate, KeyTimeLess<T>);
    if (found == m_Curve.end())
        return passes(count - 1) ? count - 1 : -1;
    const int index = static_cast<int>(found - m_Curve.begin());
    if (passes(index))
        return index;
    const int before = index > 0 ? index - 1 : 0;
    return passes(before) ? before : -1;
}

template <class T> int AnimationCurve<T>::FindKeyAtOrAfterFrame(float frame, float rate) const
{
    return FindKeyNearFrame(frame, rate, true);
}

template <class T> int AnimationCurve<T>::FindKeyAtOrBeforeFrame(float frame, float rate) const
{
    return FindKeyNearFrame(frame, rate, false);
}

// Keeps the part between two frames and moves it to start at time zero. The caller passes the
// frames in ascending order. At rate 10 with keys at 0, 0.4 and 1, frames 2 .. 8 give keys at 0.2,
// 0.4 and 0.8, moved to 0, 0.2 and 0.6.
template <class T> void AnimationCurve<T>::Crop(int firstFrame, int lastFrame, float rate)
{
    // Frames mean nothing without a rate; the keys stay as they are.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    if (m_Curve.size() < 2)
    {
        RemoveAllKeys();
        return;
    }
    const float firstKeyFrame = FrameOf(m_Curve.front().time, rate);
    const float lastKeyFrame = FrameOf(m_Curve.back().time, rate);
    const float first = Clamp(static_cast<float>(firstFrame), firstKeyFrame, lastKeyFrame);
    const float last = Clamp(static_cast<float>(lastFrame), firstKeyFrame, lastKeyFrame);
    // Nothing of any length is left, for example when keys on frames 0 .. 10 are cropped to 20 ..
    // 30 and both cuts clamp to 10.
    if (first == last)
    {
        RemoveAllKeys();
        return;
    }

    // The keys inside, with a key made on the curve at each cut that falls
    // between keys.
    const int i = FindKeyAtOrAfterFrame(first, rate);
    const int j = FindKeyAtOrBeforeFrame(last, rate);
    std::vector<Key> keys;
    if (i == -1 || FrameOf(m_Curve[size_t(i)].time, rate) != first)
        keys.push_back(KeyAtTime(first / rate));
    // When no key lies between the cuts, i is past j and only the two made keys remain.
    if (i != -1 && j != -1 && i <= j)
        keys.insert(keys.end(), m_Curve.begin() + i, m_Curve.begin() + j + 1);
    if (j == -1 || FrameOf(m_Curve[size_t(j)].time, rate) != last)
        keys.push_back(KeyAtTime(last / rate));
    const float startTime = first / rate;
    for (Key& key : keys)
        key.time -= startTime;
    // The new keys were gathered aside because KeyAtTime reads m_Curve while they are made.
    m_Curve = std::move(keys);
    InvalidateCache();
}

// Repeats the first key at frameCount so the curve ends where it began. The time should lie after
// the last key, since the smoothing below treats the last key as the copy of the first. Both ends
// then see the same neighbours around the loop and get matching slopes.
template <class T> void AnimationCurve<T>::AddLoopKey(int frameCount, float rate)
{
    if (m_Curve.size() < 2)
        return;
    Key key = m_Curve[0];
    key.time = static_cast<float>(frameCount) / rate;
    key.inSlope = key.outSlope;
    AddKey(key);
    SmoothTangentsLooped(0, 0.0f);
    SmoothTangentsLooped(GetKeyCount() - 1, 0.0f);
}

// Writes a float curve into one component. All components share one list of keys, so times missing
// here are added first, and then every key has the component rewritten. Other components keep
// their course, because added keys are taken from the curve itself.
template <class T> void AnimationCurve<T>::SetComponentCurve(const AnimationCurve<float>& curve, int component)
{
    if (component < 0 || component >= Traits::kComponentCount)
        return;
    auto writeComponent = [component](Key& key, const Keyframe<float>& source)
    {
        Traits::Component(key.value, component) = source.value;
        Traits::Component(key.inSlope, component) = source.inSlope;
        Traits::Component(key.outSlope, component) = source.outSlope;
    };
    InvalidateCache();
    // With no keys there is nothing to merge, and the source's order carries over. The other
    // components stay as a new key has them.
    if (m_Curve.empty())
    {
        for (const Keyframe<float>& source : curve.GetKeys())
        {
            Key key;
            key.time = source.time;
            writeComponent(key, source);
            m_Curve.push_back(key);
        }
        return;
    }

    // First every time the float curve has a key gets one here too.
    for (const Keyframe<float>& source : curve.GetKeys())
    {
        const float time = source.time;
        if (m_Curve.size() < 2)
        {
            // A single key means a constant curve, so a copy at the new time leaves the other
            // components constant. AddKey refuses the copy if the time is the same.
            Key key = m_Curve[0];
            key.time = time;
            AddKey(key);
            continue;
        }
        const int segment = FindSegment(-1, time);
        // A source key at 1.001 next to a key at 1 adds none; the existing key takes its value in
        // the second pass.
        if (std::fabs(time - m_Curve[size_t(segment)].time) >= kMergeDistance &&
            std::fabs(time - m_Curve[size_t(segment) + 1].time) >= kMergeDistance)
            AddKey(KeyAtTime(segment, time));
    }

    // Then every key takes the float curve's value and slopes at its time.
    const int sourceCount = curve.GetKeyCount();
    for (Key& key : m_Curve)
    {
        Keyframe<float> source;
        if (sourceCount == 1)
        {
            source = curve.GetKey(0);
        }
        else if (sourceCount >= 2)
        {
            const int segment = curve.FindSegment(-1, key.time);
            const Keyframe<float>& left = curve.GetKey(segment);
            const Keyframe<float>& right = curve.GetKey(segment + 1);
            // A nearby source key is copied whole, because KeyAtTime would give it one slope for
            // both sides and lose a corner or a step.
            if (std::fabs(key.time - left.time) < kMergeDistance)
                source = left;
            else if (std::fabs(key.time - right.time) < kMergeDistance)
                source = right;
            else
                source = curve.KeyAtTime(segment, key.time);
        }
        writeComponent(key, source);
    }
    InvalidateCache();
}

// A quaternion and its negation are the same rotation, but interpolating between keys of opposite
// sign takes the long way round. Each key is negated when its dot product with the one before is
// negative. For other value types nothing happens.
template <class T> void AnimationCurve<T>::MakeQuaternionKeysContinuous()
{
    if constexpr (std::is_same_v<T, Quaternionf>)
    {
        if (m_Curve.size() < 2)
            return;
        // The first key is compared with the last one, so the sign also follows on across the
        // loop.
        Quaternionf reference = m_Curve.back().value;
        for (Key& key : m_Curve)
        {
            if (Dot(reference, key.value) < 0.0f)
                key.value = -key.value;
            reference = key.value;
        }
        // Slopes are built from differences between neighbours, so they can be made only after all
        // signs are settled.
        for (int i = 0; i < GetKeyCount(); ++i)
            SmoothTangents(i, 0.0f);
    }
}

template <class T> void AnimationCurve<T>::MatchLastQuaternionKey()
{
    if constexpr (std::is_same_v<T, Quaternionf>)
    {
        const size_t count = m_Curve.size();
        if (count < 2)
            return;
        if (Dot(m_Curve[count - 1].value, m_Curve[count - 2].value) < 0.0f)
            m_Curve[count - 1].value = -m_Curve[count - 1].value;
        // The last key's slopes were made with its former sign and have to be computed again.
        SmoothTangentsLooped(static_cast<int>(count) - 1, 0.0f);
    }
}

template <class T> void AnimationCurve<T>::RemoveAllKeys()
{
    m_Curve.clear();
    InvalidateCache();
}

// Accepts keys in any order; AfterRead sorts them and drops those without a finite time.
template <class T> void AnimationCurve<T>::SetKeys(std::vector<Key> keys)
{
    m_Curve = std::move(keys);
    AfterRead();
}

template <class T> void AnimationCurve<T>::AfterRead()
{
    const auto kept =
        std::remove_if(m_Curve.begin(), m_Curve.end(), [](const Key& key) { return !std::isfinite(key.time); });
    // Counted before the erase, which invalidates the iterator.
    const long dropped = m_Curve.end() - kept;
    if (dropped > 0)
    {
        m_Curve.erase(kept, m_Curve.end());
        ErrorString(FormatString(
            "An animation curve held %ld keys whose time is not a finite number; they are left out", dropped));
    }
    auto earlier = [](const Key& a, const Key& b) { return a.time < b.time; };
    // Stable, so keys of equal time keep their given order; they are not merged.
    if (!std::is_sorted(m_Curve.begin(), m_Curve.end(), earlier))
        std::stable_sort(m_Curve.begin(), m_Curve.end(), earlier);
    InvalidateCache();
}

// The member templates are defined in this source file, so a further value type needs its own line
// here to link.
template class AnimationCurve<float>;
template class AnimationCurve<Vector3f>;
template class AnimationCurve<Quaternionf>;
