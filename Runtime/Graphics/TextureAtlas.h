#pragma once

#include "Runtime/Math/Rect.h"

#include <span>

class Texture2D;

// Packs textures into one atlas texture and answers where each went, in
// texture coordinates (0..1). Inputs are placed largest first; the atlas
// starts near the square root of their total area and grows in powers of
// two up to the largest power of two not above maximumSize, beyond which
// the inputs are halved. DXT1 and DXT5 inputs are copied block by block into
// a compressed atlas when all of them allow it (same mip presence, no
// halving); otherwise the atlas is ARGB32. padding pixels stay free to the
// right of and above each input (negative counts as 0).
//
// False when the inputs cannot be made to fit or the atlas takes no pixels;
// outRects is then unchanged. The atlas is filled but not uploaded. Main
// thread only.
bool PackTextures(Texture2D& atlas, int maximumSize, std::span<Texture2D* const> textures, std::span<Rectf> outRects,
                  int padding);

// The scripts' entry point: inputs may be null (rectangle (0, 0, 0, 0)) or
// repeated (packed once, every copy gets its rectangle); the maximum is at
// most the device's texture size. On success the atlas is applied (DXT
// atlases keep the mip levels filled block by block).
bool PackTexturesUnique(Texture2D& atlas, int maximumSize, std::span<Texture2D* const> textures,
                        std::span<Rectf> outRects, int padding);
