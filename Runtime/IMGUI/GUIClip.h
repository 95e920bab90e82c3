#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class Material;
class Texture;
class Texture2D;

// Clipping of the immediate-mode GUI without the device's scissor: clipped
// draws multiply their alpha with a 16 x 16 clip texture (opaque inside a
// one-texel transparent border) whose coordinates the device generates from
// eye-space positions through "_GUIClipTextureMatrix", which maps the clip
// rectangle onto the opaque texels. The GUI draws with a pixel matrix, so
// eye space is screen pixels, y growing downwards. The texture and the two
// clip materials are made once and kept for the run. Main thread only.
namespace GUIClip
{
// The texture matrix that maps rect onto the opaque texels, from 1/16 to
// 15/16. A rectangle without area maps every point onto the border, so it
// hides everything.
Matrix4x4f MakeClipTextureMatrix(const Rectf& rect);
void SetClipRect(const Rectf& rect);
Rectf GetClipRect();
// Makes the clip texture once and shows it under "_GUIClipTexture" in the
// global scope 0; later calls only show it again where the sheet lost it.
void InitializeClipTexture();
Texture2D* GetClipTexture();
// The clipped image and text materials; null when they cannot be made.
Material* GetImageClipMaterial();
Material* GetTextClipMaterial();
// Draws the whole texture into rect (GUI pixels) with the borders (pixels,
// truncated) kept unscaled, tinted by color and clipped.
void DrawTextureClipped(const ColorRGBA& color, const Rectf& rect, Texture* texture, float left, float right, float top,
                        float bottom);
// Destroys the texture and the materials (made again when needed); for the
// end of tests.
void Release();
} // namespace GUIClip
