/*
 * Converts colours between byte and float channels, treating alpha like the others; byte 255
 * becomes 1.0 and returns as 255.
 */
#include "Runtime/Math/Color.h"

#include "Runtime/Math/MathUtility.h"

ColorRGBA ColorRGBA32::ToColorRGBA() const
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

ColorRGBA32 ColorRGBA32::FromColorRGBA(const ColorRGBA& color)
{
    return {NormalizedFloatToByte(color.r), NormalizedFloatToByte(color.g), NormalizedFloatToByte(color.b),
            NormalizedFloatToByte(color.a)};
}
