#pragma once

#include "Runtime/GfxDevice/ImageSurface.h"

#include <cstdint>

struct BlitConverter;

enum BlitScaleMode
{
    // Only the top-left overlap of the two surfaces is copied.
    kBlitScaleNone = 0,
    // The whole source is resized to the destination.
    kBlitScaleNearest = 1,
    kBlitScaleBilinear = 2,
};

// Every copy of pixels between layouts: conversion channel by channel,
// resizing, filling and flipping. A surface whose rows do not fit its buffer
// is refused with a logged error and nothing is written; an empty surface,
// formats the converters cannot use (not integer, more than 32 bits, no
// whole pixel size) leave the destination untouched. Converters are prepared
// once per pair of formats and kept. Main thread only.
class ImageBlitter
{
public:
    // Converting and resizing always samples the nearest pixel; bilinear
    // filtering needs both surfaces in one format.
    static void Blit(const ImageSurface& destination, const ImageSurface& source, BlitScaleMode scaleMode);

    enum FillChannels
    {
        kFillColor = 1,
        kFillAlpha = 2,
    };
    // color is A8R8G8B8 (alpha in the top byte); channels not named keep their bits.
    static void Fill(const ImageSurface& surface, uint32_t color, int channels);

    // Reverses the order of the rows in place.
    static void FlipVertical(const ImageSurface& surface);

    // The cached converter for the mode (see BlitConverterMode) and formats,
    // prepared on first use; null when the formats cannot be converted.
    static const BlitConverter* GetConverter(int mode, const PixelFormat& destination, const PixelFormat& source);
};
