#pragma once

// What the generated bodies of the Graphics bindings reach: the engine
// headers of the classes they forward to and a few helpers of their own.

#include "Runtime/Camera/RenderLayers/Skybox.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"

// Hands the device the border colour of the texture; nothing without a
// device.
void SetTextureBorderColor(const Texture& texture, const ColorRGBA& color);

// Whether ReadPixels turns what it reads upside down: only while the device
// renders into textures upside down, and only for game data made by an
// engine version that expects it (older games were made before the flip and
// correct for it themselves).
bool ShouldFlipReadPixels();
