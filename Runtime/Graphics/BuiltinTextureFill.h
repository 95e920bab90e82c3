#pragma once

#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstdint>

class Cubemap;
class Texture2D;
class Texture3D;
class TextureRect;

// Writes one texel at its address; x runs along a row, y over the rows and
// z over the slices (the face for cube maps), in sizes width, height, depth.
using TexelGenerator = void (*)(uint8_t* texel, int x, int y, int z, int width, int height, int depth);

// Visit every texel of every image (rows outer, slices or faces outermost),
// advancing by the format's bytes per texel. Textures without pixels or of a
// block format are left alone.
void FillTexture2D(Texture2D& texture, TexelGenerator generator);
void FillTexture3D(Texture3D& texture, TexelGenerator generator);
void FillCubemap(Cubemap& texture, TexelGenerator generator);

// A run-time texture that is never saved (hide flags 13), without mips,
// filled and uploaded; null (logged by the texture) when the size or format
// is refused. The cube map samples clamped.
Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, TexelGenerator generator);
Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, TexelGenerator generator);
// The same for a volume whose texels depend on one another's axes: fill
// writes the whole image at once.
Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, void (*fill)(Texture3D&));
Cubemap* CreateBuiltinCubemap(int size, TextureFormat format, TexelGenerator generator);
TextureRect* CreateBuiltinTextureRect(int width, int height, TextureFormat format, TexelGenerator generator);

// The cube map whose texels hold the unit direction towards them, each
// component c stored as (c / 2 + 0.5) x 255: 256 x 256 RGB24 faces.
Cubemap* CreateNormalizationCubemap();
