#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/FloatOrProperty.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// One texture stage of a fixed-function pass: the texture property it
// samples, an optional matrix property that replaces the texture's own
// matrix, the colour and alpha combines and the stage's constant colour.
struct ShaderTextureStage
{
    // Replace with this stage's texture.
    static constexpr TextureCombinerWord kDefaultColorCombiner = MakeCombinerWord(kCombinerSourceTexture, 0, 0, 1);
    // The same from the alpha channels.
    static constexpr TextureCombinerWord kDefaultAlphaCombiner =
        MakeCombinerWord(kCombinerSourceTexture | kCombinerArgumentAlpha, 0, kCombinerArgumentAlpha, 1);

    FastPropertyName texture;
    FastPropertyName matrix;
    TextureCombinerWord colorCombiner = kDefaultColorCombiner;
    TextureCombinerWord alphaCombiner = kDefaultAlphaCombiner;
    VectorOrProperty constantColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool hasConstantColor = false;
};

struct TexturePropertyInfo
{
    // -1 when the property is found in no scope.
    int dimension = -1;
    int texGen = -1;
};

// False for a property the hardware cannot sample with this dimension.
bool IsTexturePropertySupported(FastPropertyName name, TextureDimension dimension);
