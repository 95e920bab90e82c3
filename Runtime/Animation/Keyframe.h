#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <cstdint>

// What a curve needs of its value type besides + - and scaling by a float:
// a zero, and its float components one by one (for stepped segments,
// guarded divisions and curves built one component at a time).
template <class T> struct CurveValueTraits;

template <> struct CurveValueTraits<float>
{
    static constexpr int kComponentCount = 1;
    static float Zero() { return 0.0f; }
    static float Filled(float v) { return v; }
    static float& Component(float& value, int /*index*/) { return value; }
    static float Component(const float& value, int /*index*/) { return value; }
};

template <> struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponentCount = 3;
    static Vector3f Zero() { return Vector3f{0.0f, 0.0f, 0.0f}; }
    static Vector3f Filled(float v) { return Vector3f{v, v, v}; }
    static float& Component(Vector3f& value, int index) { return value.*kMembers[index]; }
    static float Component(const Vector3f& value, int index) { return value.*kMembers[index]; }

private:
    static constexpr float Vector3f::*kMembers[3] = {&Vector3f::x, &Vector3f::y, &Vector3f::z};
};

template <> struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponentCount = 4;
    static Quaternionf Zero() { return Quaternionf{0.0f, 0.0f, 0.0f, 0.0f}; }
    static Quaternionf Filled(float v) { return Quaternionf{v, v, v, v}; }
    static float& Component(Quaternionf& value, int index) { return value.*kMembers[index]; }
    static float Component(const Quaternionf& value, int index) { return value.*kMembers[index]; }

private:
    static constexpr float Quaternionf::*kMembers[4] = {&Quaternionf::x, &Quaternionf::y, &Quaternionf::z,
                                                        &Quaternionf::w};
};

// One key of a curve: its time in seconds, its value and the slopes (value
// per second) on either side. Stored under one type name for every value
// type, exactly as it lies in memory.
template <class T> struct Keyframe
{
    float time = 0.0f;
    T value = CurveValueTraits<T>::Zero();
    T inSlope = CurveValueTraits<T>::Zero();
    T outSlope = CurveValueTraits<T>::Zero();

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
    static constexpr bool kIsPlainStreamData = true;
    static constexpr int kMinimumStreamSize = sizeof(float) + 3 * sizeof(T);
    bool operator==(const Keyframe&) const = default;
};

static_assert(sizeof(Keyframe<float>) == 16 && sizeof(Keyframe<Vector3f>) == 40 && sizeof(Keyframe<Quaternionf>) == 52,
              "keys are read from streams as they lie in memory");
