#include "Tools/BuiltinResources/SpotCookie.h"

#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kSize = 64;
// Distances from the middle, in half the square's side: full light within
// the first, none from the second on.
constexpr float kFullRadius = 0.6f;
constexpr float kDarkRadius = 0.95f;
} // namespace

// No mip levels: a level small enough to average the rim into the middle
// would light beyond the cone where the cookie is seen at a slant.
void DrawSpotCookie(Texture2D& texture)
{
    texture.InitTexture(kSize, kSize, kTexFormatAlpha8, false, 1);
    texture.SetWrapMode(kTexWrapClamp);
    constexpr float half = kSize * 0.5f;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const float dx = (float(x) + 0.5f - half) / half;
            const float dy = (float(y) + 0.5f - half) / half;
            const float t =
                std::clamp((kDarkRadius - std::sqrt(dx * dx + dy * dy)) / (kDarkRadius - kFullRadius), 0.0f, 1.0f);
            // Smooth at both ends of the fade.
            const float alpha = t * t * (3.0f - 2.0f * t);
            texture.SetPixel(0, x, y, ColorRGBA{1.0f, 1.0f, 1.0f, alpha});
        }
    }
    texture.Apply();
}
