#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

#include <cstring>

// The stored forms of the math records. Math types stay plain structs, so
// their one routine per type lives here.

// A record whose memory is its stored bytes: four-byte fields, no padding.
template <class T> struct PlainMathRecordTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsPlainStreamData = true;
    static constexpr int kMinimumStreamSize = sizeof(T);
};

template <> struct SerializeTraits<Vector2f> : PlainMathRecordTraits<Vector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction> static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template <> struct SerializeTraits<Vector3f> : PlainMathRecordTraits<Vector3f>
{
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction> static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.AddFlagsToCurrentField(kFieldFlagSimpleRecord);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

// Four floats "x", "y", "z", "w" as one simple record.
template <class T, class TransferFunction> void TransferFourFloatRecord(T& data, TransferFunction& transfer)
{
    transfer.AddFlagsToCurrentField(kFieldFlagSimpleRecord);
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}

template <> struct SerializeTraits<Quaternionf> : PlainMathRecordTraits<Quaternionf>
{
    static const char* GetTypeString() { return "Quaternionf"; }
    template <class TransferFunction> static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        TransferFourFloatRecord(data, transfer);
    }
};

// Also the routine of a four-float field stored under the type name
// "Vector3f" (TransferWithTypeName), as renderers store their lightmap
// tiling and offset.
template <> struct SerializeTraits<Vector4f> : PlainMathRecordTraits<Vector4f>
{
    static const char* GetTypeString() { return "Vector4f"; }
    template <class TransferFunction> static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        TransferFourFloatRecord(data, transfer);
    }
};

template <> struct SerializeTraits<ColorRGBA> : PlainMathRecordTraits<ColorRGBA>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> static void Transfer(ColorRGBA& data, TransferFunction& transfer)
    {
        transfer.AddFlagsToCurrentField(kFieldFlagSimpleRecord);
        transfer.Transfer(data.r, "r", kFieldFlagHidden);
        transfer.Transfer(data.g, "g", kFieldFlagHidden);
        transfer.Transfer(data.b, "b", kFieldFlagHidden);
        transfer.Transfer(data.a, "a", kFieldFlagHidden);
    }
};

// Stored as one UInt32 "rgba" whose four bytes keep their stored order in
// every kind and byte order: a reader that reversed the value reverses it
// back. The value is reversed before the read as well, so that a colour a
// by-name reader finds no stored value for comes back unchanged.
template <> struct SerializeTraits<ColorRGBA32> : PlainMathRecordTraits<ColorRGBA32>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.DeclareVersion(2);
        transfer.AddFlagsToCurrentField(kFieldFlagSimpleRecord);
        uint32_t rgba;
        std::memcpy(&rgba, &data, sizeof(rgba));
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.ReversesByteOrder())
                SwapEndianBytes(rgba);
        }
        transfer.Transfer(rgba, "rgba", kFieldFlagHidden);
        if constexpr (TransferFunction::IsReading())
        {
            if (transfer.ReversesByteOrder())
                SwapEndianBytes(rgba);
            std::memcpy(&data, &rgba, sizeof(rgba));
        }
    }
};

template <> struct SerializeTraits<Rectf> : PlainMathRecordTraits<Rectf>
{
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction> static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.DeclareVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

// Stored row by row ("e00", "e01", ... "e33") while memory is column-major:
// the element of row r and column c sits at index c * 4 + r.
template <> struct SerializeTraits<Matrix4x4f>
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction> static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
        }
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsPlainStreamData = false;
    static constexpr int kMinimumStreamSize = 64;
};

template <> struct SerializeTraits<AABB> : PlainMathRecordTraits<AABB>
{
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction> static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};
