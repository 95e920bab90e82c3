#pragma once

#include "Runtime/Animation/AnimationCurve.h"

#include <cmath>
#include <cstdint>

// Floor without a library call, for any float: from 2^23 up every float is
// a whole number already (and a time read from a file may lie far outside
// the int range).
inline float FloorOf(float x)
{
    if (!(std::fabs(x) < 8388608.0f))
        return x;
    const float truncated = static_cast<float>(static_cast<int32_t>(x));
    return truncated > x ? truncated - 1.0f : truncated;
}

// time moved into [begin, end) by whole lengths; the span must not be empty.
inline float RepeatTime(float time, float begin, float end)
{
    const float length = end - begin;
    return begin + (time - begin) - length * FloorOf((time - begin) / length);
}

// time folded into [0, length], back and forth; length must be positive.
inline float PingPongTime(float time, float length)
{
    return length - std::fabs(time - 2.0f * length * FloorOf(time / (2.0f * length)) - length);
}

// The time a state plays at: inside the range unchanged; outside, held at
// the nearer end (once, clamp forever), repeated or mirrored. Any other mode
// leaves it alone. A range of one instant holds it, as repeating or
// mirroring nothing has no answer; an empty range (a clip without curves)
// leaves every time alone.
inline float WrapTime(float time, CurveTimeRange range, int32_t wrapMode)
{
    if ((time >= range.start && time <= range.end) || !(range.end >= range.start))
        return time;
    switch (wrapMode)
    {
    case kWrapModeOnce:
    case kWrapModeClampForever:
        return time > range.end ? range.end : range.start;
    case kWrapModeLoop:
        return range.end > range.start ? RepeatTime(time, range.start, range.end) : range.start;
    case kWrapModePingPong:
        return range.end > range.start ? range.start + PingPongTime(time - range.start, range.end - range.start)
                                       : range.start;
    default:
        return time;
    }
}
