#pragma once

// Two-dimensional gradient noise: the improved noise in the plane z = 0,
// mirrored about both axes (it is taken on |x| and |y|) and repeating every
// 256 units. The raw value is 0 at integer points; callers that want about
// 0..1 map it with (n + 0.69) / 1.483. Non-finite inputs give NaN.
float PerlinNoise(float x, float y);

// The gradient of a corner hash (its low 4 bits) at the offset (u, v).
float PerlinGradient2D(int hash, float u, float v);
