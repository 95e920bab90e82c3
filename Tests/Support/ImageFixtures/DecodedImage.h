#pragma once

#include "Runtime/Graphics/ImageDecoding.h"

// Keeps what an image decoder asked for in an image of its own.
struct DecodedImage : DecodedImageTarget
{
    Image image;

    ImageReference PrepareImage(int width, int height, TextureFormat format) override
    {
        image = Image(width, height, format);
        return image;
    }
};
