#pragma once

#include "Runtime/Animation/Keyframe.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

// What a curve does before its first key (pre-infinity) and after its last
// (post-infinity). Stored values; anything else read from a file acts as
// clamp.
enum CurveInfinity : int32_t
{
    kCurveInfinityPingPong = 0,
    kCurveInfinityRepeat = 1,
    kCurveInfinityClamp = 2,
};

// The wrap modes scripts and animation states speak; a curve maps them onto
// its infinities.
enum AnimationWrapMode : int32_t
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

// Start and end time of a curve or clip; (+infinity, -infinity) when there
// is nothing to span.
struct CurveTimeRange
{
    float start;
    float end;
};

// A keyframed curve of float, Vector3f or Quaternionf values: keys sorted by
// time, cubic Hermite segments between them, and a rule for each side
// beyond the keys. Evaluate keeps the coefficients of the segment it last
// used, so consecutive evaluations inside one segment cost one polynomial;
// that makes Evaluate a mutating call: one curve is never evaluated from two
// threads at once. Quaternion results are not normalised here.
//
// A curve without keys evaluates to zero and one with a single key to that
// key's value. Errors are never reported: AddKey answers -1 for a time that
// is taken, MoveKey keeps the old time instead of colliding.
template <class T> class AnimationCurve
{
public:
    using Key = Keyframe<T>;
    using Traits = CurveValueTraits<T>;

    // Within (start, end), both strict, the value at t is
    // ((a u + b) u + c) u + d with u = t - start in seconds. Invalid while
    // start is +infinity.
    struct Cache
    {
        int32_t segment = 0;
        float start = std::numeric_limits<float>::infinity();
        float end = -std::numeric_limits<float>::infinity();
        T a = Traits::Zero();
        T b = Traits::Zero();
        T c = Traits::Zero();
        T d = Traits::Zero();
    };

    static const char* GetTypeString() { return "AnimationCurve"; }
    // Keys as a "set" of "Keyframe", then the two infinities. Reading drops
    // keys whose time is not finite (with one log line), restores the time
    // order and invalidates the cache.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static constexpr int kMinimumStreamSize = 12;

    // The value at time; updates the cache. Allocates nothing.
    T Evaluate(float time)
    {
        if (m_Cache.start < time && time < m_Cache.end)
            return EvaluateCachedSegment(time);
        return EvaluateAndFillCache(time);
    }
    // The value at time without touching the cache.
    T EvaluateClamped(float time) const;

    // The index of the inserted key, or -1 when a key of exactly that time
    // exists or the time is not finite (nothing changes then).
    int AddKey(const Key& key);
    // AddKey of a key with flat slopes, then the key and its neighbours
    // smoothed.
    int AddKeySmooth(float time, const T& value);
    // An index outside the keys changes nothing.
    void RemoveKey(int index);
    // Replaces key index by key, whose time falls back to the old one when it
    // lies within 0.00001 of another key; the key's new index. When the new
    // key cannot be placed the old one is put back and -1 is answered.
    int MoveKey(int index, const Key& key);
    // Both slopes of key index from its neighbours; weight -1 .. 1 leans on
    // the previous or the next one.
    void SmoothTangents(int index, float weight);
    // As SmoothTangents, with the neighbours of the ends taken around the
    // loop (the last key stands for the first one a period later).
    void SmoothTangentsLooped(int index, float weight);

    void SetPreWrapMode(int32_t wrapMode);
    void SetPostWrapMode(int32_t wrapMode);
    int32_t GetPreWrapMode() const { return WrapModeOf(m_PreInfinity); }
    int32_t GetPostWrapMode() const { return WrapModeOf(m_PostInfinity); }
    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int32_t infinity);
    void SetPostInfinity(int32_t infinity);

    // (first key time, last key time).
    CurveTimeRange GetRange() const;
    // As GetRange, with an end that repeats or ping-pongs infinite.
    CurveTimeRange GetWrappedRange() const;

    // A new key lying on the curve at time, from the segment that holds it
    // (or the given one); the curve needs two keys.
    Key KeyAtTime(float time) const;
    Key KeyAtTime(int segment, float time) const;

    // The segment (keys i and i + 1) for time: a time equal to a key's
    // selects the segment ending there, or segment 0 for the first key. The
    // hint (-1 for none) is where the search starts. Needs two keys.
    int FindSegment(int hint, float time) const;
    // -1 unless time lies strictly between the first and the last key.
    int FindSegmentInside(float time) const;
    // Key index or -1; a key's frame is its time times rate, rounded half
    // away from zero.
    int FindKeyAtOrAfterFrame(float frame, float rate) const;
    int FindKeyAtOrBeforeFrame(float frame, float rate) const;

    // Keeps frames firstFrame .. lastFrame (limited to the keys), moved to
    // start at 0: the keys inside, and a key made on the curve at each cut
    // that falls between keys. A curve of fewer than two keys, or cut to one
    // frame, ends empty.
    void Crop(int firstFrame, int lastFrame, float rate);
    // A key frameCount frames after 0 repeating key 0, smoothed as a loop.
    void AddLoopKey(int frameCount, float rate);

    // Merges a float curve into one component (0 .. 2 or 0 .. 3): keys are
    // added where the float curve has keys the curve lacks, and every key's
    // component takes the float curve's value and slopes at its time.
    void SetComponentCurve(const AnimationCurve<float>& curve, int component);
    // Rotation curves only (nothing on others). Turns every key to the same
    // side as its predecessor (q and -q are one rotation), so interpolation
    // takes the short way, then smooths all.
    void MakeQuaternionKeysContinuous();
    // Rotation curves only. Turns the last key to the side of the one before
    // it and smooths it as a loop.
    void MatchLastQuaternionKey();

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[size_t(index)]; }
    const std::vector<Key>& GetKeys() const { return m_Curve; }
    void RemoveAllKeys();
    // Takes the keys as the curve's own, as reading does: keys whose time is
    // not finite are dropped (logged), the rest put in time order.
    void SetKeys(std::vector<Key> keys);
    const Cache& GetCache() const { return m_Cache; }
    void InvalidateCache()
    {
        m_Cache.segment = 0;
        m_Cache.start = std::numeric_limits<float>::infinity();
    }

private:
    static int32_t WrapModeOf(int32_t infinity);
    int FindKeyNearFrame(float frame, float rate, bool after) const;
    static int32_t InfinityOf(int32_t wrapMode);

    T EvaluateCachedSegment(float time) const
    {
        const float u = time - m_Cache.start;
        return ((m_Cache.a * u + m_Cache.b) * u + m_Cache.c) * u + m_Cache.d;
    }
    T EvaluateAndFillCache(float time);
    void FillCache(int segment, float timeOffset);
    void FillCacheConstant(float start, float end, const T& value);
    // time moved into the key range by the infinity of its side.
    float WrapTime(float time) const;
    void AfterRead();

    Cache m_Cache;
    std::vector<Key> m_Curve;
    int32_t m_PreInfinity = kCurveInfinityClamp;
    int32_t m_PostInfinity = kCurveInfinityClamp;
};

extern template class AnimationCurve<float>;
extern template class AnimationCurve<Vector3f>;
extern template class AnimationCurve<Quaternionf>;
